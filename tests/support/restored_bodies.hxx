// A body through save and restore, text and binary: the restored copy is handed to the test's
// own checks, must save to the same bytes as the body, and is lost afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "save_bytes.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/topology.hxx"

template <class Check>
void expect_restored_alike(BODY* body, Check&& check) {
    ENTITY_LIST list;
    list.add(body);
    for (bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        const std::string saved = save_bytes(list, text);
        ENTITY_LIST restored;
        outcome got = restore_bytes(saved, text, restored);
        ASSERT_TRUE(got.ok()) << got.error_ident() << " " << got.detail();
        ASSERT_EQ(restored.count(), 1);
        auto* copy = static_cast<BODY*>(restored[0]);
        check(copy);
        EXPECT_EQ(save_bytes(restored, text), saved);
        copy->lose();
    }
}
