// Shared by the faceter's tests: text save and restore through strings, so that a test can
// look at a record or feed a hand-written one, and a failing public function for roll backs.
#pragma once

#include "attribute_test_models.hxx"
#include "failing_frame.hxx"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// The text save of the entity (and what it reaches) at the given version.
inline std::string save_text(ENTITY* entity, int version) {
    const int previous = get_save_version();
    EXPECT_TRUE(set_save_version(version));
    ENTITY_LIST list;
    list.add(entity);
    const std::string text = printed([&](std::FILE* fp) { EXPECT_TRUE(api_save_entity_list(fp, true, list).ok()); });
    set_save_version(previous);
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
