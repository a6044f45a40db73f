// The bytes the process holds from the allocator now, for tests that bound what the history
// keeps: the address sanitiser's own count under the sanitiser, the C library's otherwise.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define FAMILY_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FAMILY_TEST_ASAN 1
#endif
#endif

#ifdef FAMILY_TEST_ASAN
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

inline std::size_t allocated_bytes() {
#ifdef FAMILY_TEST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}
