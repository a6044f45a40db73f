// The program's operators new and delete, on malloc and free, with the failing threshold of
// failing_allocation.hxx. Every unaligned form is replaced, so that no block made by one
// allocator is freed by another.
#include "failing_allocation.hxx"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> failing_from{0};

void* allocate(std::size_t size) {
    const std::size_t threshold = failing_from.load(std::memory_order_relaxed);
    if (threshold != 0 && size >= threshold) return nullptr;
    return std::malloc(size != 0 ? size : 1);
}
}  // namespace

void set_failing_allocation_threshold(std::size_t bytes) { failing_from.store(bytes, std::memory_order_relaxed); }

void* operator new(std::size_t size) {
    if (void* block = allocate(size)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* block = allocate(size)) return block;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
