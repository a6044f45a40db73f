// Shared by the test programs: runs changes inside a public-function frame that then fails, so
// that the history rolls them back and a test can check the model is as it was.
#pragma once

#include "solcore/api_frame.hxx"

#include <gtest/gtest.h>

template <class Changes>
void run_and_fail(Changes&& changes) {
    outcome result = api_frame("api_change_then_fail", [&] {
        changes();
        sys_error(kernel_api_errmod.message_code(0));
    });
    EXPECT_FALSE(result.ok());
}
