// Shared by the faceter's tests: text save and restore through strings, so that a test can
// look at a record or feed a hand-written one, and capture of what a writer prints.
#pragma once

#include "../support/attribute_test_models.hxx"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// The text save of the entity (and what it reaches) at the given version.
inline std::string save_text(ENTITY* entity, int version) {
    const int previous = get_save_version();
    EXPECT_TRUE(set_save_version(version));
    std::FILE* fp = std::tmpfile();
    ENTITY_LIST list;
    list.add(entity);
    EXPECT_TRUE(api_save_entity_list(fp, true, list).ok());
    set_save_version(previous);
    std::rewind(fp);
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, fp) != nullptr) text += buffer;
    std::fclose(fp);
    return text;
}

// Restores a text save; the listed entities go to `restored`.
inline outcome restore_text(const std::string& text, ENTITY_LIST& restored) {
    std::FILE* fp = std::tmpfile();
    std::fputs(text.c_str(), fp);
    std::rewind(fp);
    outcome result = api_restore_entity_list(fp, true, restored);
    std::fclose(fp);
    return result;
}

// What a writer prints to a file.
template <class Write>
std::string written(Write&& write) {
    return printed(std::forward<Write>(write));
}
