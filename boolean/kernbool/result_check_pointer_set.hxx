// A set of pointers held in one array (open addressing, linear probing): the result check meets
// every face, loop and edge of a body on each Boolean, and a node allocated for each (as a
// standard hash set makes) cost more than the walks that fill it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace result_check {

class pointer_set {
public:
    explicit pointer_set(std::size_t expected = 0) {
        while ((std::size_t{1} << bits_) < 2 * expected) ++bits_;
        slots_.assign(std::size_t{1} << bits_, nullptr);
    }
    // Whether the pointer was not held before; it is held now. Null is never held.
    bool insert(const void* p) {
        if (p == nullptr) return false;
        if (2 * (count_ + 1) > slots_.size()) grow();
        return place(p);
    }
    template <class It>
    void insert(It first, It last) {
        for (; first != last; ++first) insert(*first);
    }
    bool contains(const void* p) const {
        if (p == nullptr) return false;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = slot_of(p); slots_[i] != nullptr; i = (i + 1) & mask)
            if (slots_[i] == p) return true;
        return false;
    }
    std::size_t size() const { return count_; }

private:
    std::size_t slot_of(const void* p) const {
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(p) * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
    }
    bool place(const void* p) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = slot_of(p);
        for (; slots_[i] != nullptr; i = (i + 1) & mask)
            if (slots_[i] == p) return false;
        slots_[i] = p;
        ++count_;
        return true;
    }
    void grow() {
        std::vector<const void*> old(std::move(slots_));
        ++bits_;
        slots_.assign(std::size_t{1} << bits_, nullptr);
        count_ = 0;
        for (const void* p : old)
            if (p != nullptr) place(p);
    }
    std::vector<const void*> slots_;
    std::size_t count_ = 0;
    int bits_ = 4;
};

}  // namespace result_check
