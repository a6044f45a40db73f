// Saving a list of entities to bytes and restoring it from them, through a temporary file, in
// either file form.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "solcore/entity_list.hxx"
#include "solcore/outcome.hxx"
#include "solcore/save_restore.hxx"

inline std::string save_list(const ENTITY_LIST& list, bool text) {
    std::FILE* fp = std::tmpfile();
    outcome result = api_save_entity_list(fp, text, list);
    EXPECT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
    std::fflush(fp);
    std::rewind(fp);
    std::string bytes;
    int c;
    while ((c = std::fgetc(fp)) != EOF) bytes.push_back(static_cast<char>(c));
    std::fclose(fp);
    return bytes;
}

inline outcome restore_list(const std::string& bytes, bool text, ENTITY_LIST& list) {
    std::FILE* fp = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), fp);
    std::rewind(fp);
    outcome result = api_restore_entity_list(fp, text, list);
    std::fclose(fp);
    return result;
}
