// Saving a list of entities to bytes and restoring it from bytes, through a temporary file, in
// either form and at a chosen version; shared by the save and history tests.
#pragma once

#include "solcore/entity_list.hxx"
#include "solcore/outcome.hxx"
#include "solcore/save_restore.hxx"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// The bytes of the list saved at `version` (the version is set back to the current one after).
inline std::string save_bytes(const ENTITY_LIST& list, bool text, int version = SAVE_VERSION_CURRENT) {
    EXPECT_TRUE(set_save_version(version));
    std::FILE* fp = std::tmpfile();
    outcome result = api_save_entity_list(fp, text, list);
    set_save_version(SAVE_VERSION_CURRENT);
    EXPECT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
    std::fflush(fp);
    std::rewind(fp);
    std::string bytes;
    for (int c; (c = std::fgetc(fp)) != EOF;) bytes.push_back(static_cast<char>(c));
    std::fclose(fp);
    return bytes;
}

inline outcome restore_bytes(const std::string& bytes, bool text, ENTITY_LIST& list) {
    std::FILE* fp = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), fp);
    std::rewind(fp);
    outcome result = api_restore_entity_list(fp, text, list);
    std::fclose(fp);
    return result;
}
