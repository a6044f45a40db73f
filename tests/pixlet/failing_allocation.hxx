// Makes the program's allocations fail, for tests of what code does when it runs out of
// memory: while a scope is alive, every request of at least the given bytes throws
// std::bad_alloc. The replacement operators are in failing_allocation.cpp.
#pragma once

#include <cstddef>

void set_failing_allocation_threshold(std::size_t bytes);  // 0: none fails

class failing_allocation_scope {
public:
    explicit failing_allocation_scope(std::size_t at_least) { set_failing_allocation_threshold(at_least); }
    ~failing_allocation_scope() { set_failing_allocation_threshold(0); }
    failing_allocation_scope(const failing_allocation_scope&) = delete;
    failing_allocation_scope& operator=(const failing_allocation_scope&) = delete;
};
