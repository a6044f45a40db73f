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

// Values that a save must carry bit for bit: -0, the smallest subnormal, a subnormal with many
// digits, and reals that need all 17 digits.
inline constexpr double minus_zero = -0.0;
inline constexpr double smallest_subnormal = 4.9406564584124654e-324;
inline constexpr double long_subnormal = 2.2250738585072009e-308;
inline constexpr double third = 1.0 / 3.0;
inline constexpr double seventeen_digits = 0.30000000000000004;

// Saves the list, restores the bytes and saves what was restored, in both forms: the second
// save must give the bytes of the first. `lose` disposes of each restored list.
template <class Lose>
void expect_save_restore_save_identical(const ENTITY_LIST& list, Lose&& lose) {
    for (bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        const std::string first = save_bytes(list, text);
        ENTITY_LIST restored;
        const outcome result = restore_bytes(first, text, restored);
        ASSERT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
        EXPECT_EQ(save_bytes(restored, text), first);
        lose(restored);
    }
}
