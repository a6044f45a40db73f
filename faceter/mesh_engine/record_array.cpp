// The record array over the library-wide buffer pool, the keyed min-heap, the counter array
// and the stage timer. The pool's block layout is described in docs/faceting.md.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "mesh_engine/containers.hxx"

namespace {

// Recycles memory blocks through free lists by size class and builds growable arrays of
// equal-sized records on them, with a min-heap, bounds-checked counters and a timer alongside. A
// request takes the head of its class's list or allocates, then marks the header; a release reads
// the class back from the header and puts the block at the head again. Record arrays move to
// another buffer when they outgrow their own, so a record pointer holds only until the next
// growth. The heap keeps its records in such an array and fetches them by index at each step.
constexpr std::uintptr_t in_use_marker = 0x3DEE3DEE;

// Ahead of every buffer: the in-use marker or the next free block, then the lower bound of the
// block's size class (classes 1 to 4) or the block's total size (unpooled blocks).
struct block_header {
    std::uintptr_t link;
    std::size_t bound;
};
// A buffer starts right after its header, so a 16-byte header keeps the alignment malloc gave the
// block. A target with 4-byte pointers and sizes fails to build here.
static_assert(sizeof(block_header) == 16, "buffers must stay 16-byte aligned");

constexpr int pooled_classes = 4;
constexpr std::size_t class_lower[pooled_classes] = {0, 32768, 65536, 131072};
constexpr std::size_t class_block[pooled_classes] = {32768, 65536, 131072, 262144};
block_header* free_heads[pooled_classes + 1] = {nullptr, nullptr, nullptr, nullptr, nullptr};

int size_class_of(std::size_t bytes) {
    for (int c = 0; c < pooled_classes; ++c)
        if (bytes < class_block[c]) return c;
    return pooled_classes;
}

}  // namespace

// The buffer's contents are not cleared, and a recycled block still holds old data. A request of 0
// bytes gets a block of the smallest class.
void* yf_sarr_get_buffer(std::size_t bytes) {
    int c = size_class_of(bytes);
    block_header* block = nullptr;
    if (c < pooled_classes) {
        block = free_heads[c];
        if (block != nullptr) {
            // A recycled block keeps the bound written when it was first allocated; only its link
            // changes.
            free_heads[c] = reinterpret_cast<block_header*>(block->link);
        } else {
            block = static_cast<block_header*>(std::malloc(sizeof(block_header) + class_block[c]));
            if (block == nullptr) throw std::bad_alloc();
            block->bound = class_lower[c];
        }
    } else {
        block = static_cast<block_header*>(std::malloc(sizeof(block_header) + bytes));
        if (block == nullptr) throw std::bad_alloc();
        // An unpooled request is at least 262144 bytes, so this total exceeds every value in
        // class_lower and the release cannot take the block for a pooled one.
        block->bound = bytes + sizeof(block_header);
    }
    block->link = in_use_marker;
    return block + 1;
}

void yf_sarr_release_buffer(void* buffer) {
    if (buffer == nullptr) return;
    block_header* block = static_cast<block_header*>(buffer) - 1;
    for (int c = 0; c < pooled_classes; ++c) {
        if (block->bound == class_lower[c]) {
            block->link = reinterpret_cast<std::uintptr_t>(free_heads[c]);
            free_heads[c] = block;
            return;
        }
    }
    // No class matched, so the block is unpooled and goes straight back to the heap.
    std::free(block);
}

// Classes are numbered from 1 here, while free_heads counts from 0; a number outside 1 to 4 gives
// 0.
int yf_sarr_free_count(int size_class) {
    if (size_class < 1 || size_class > pooled_classes) return 0;
    int n = 0;
    for (const block_header* b = free_heads[size_class - 1];
         b != nullptr && b->link != in_use_marker; b = reinterpret_cast<block_header*>(b->link))
        ++n;
    return n;
}

// Only blocks on the free lists are freed. Buffers still held stay valid, and releasing them later
// starts the lists anew.
void yf_sarr_free_storage() {
    for (int c = 0; c < pooled_classes; ++c) {
        block_header* block = free_heads[c];
        while (block != nullptr && block->link != in_use_marker) {
            // The link lives inside the block, so it must be read before the block is freed.
            block_header* next = reinterpret_cast<block_header*>(block->link);
            std::free(block);
            block = next;
        }
    }
    for (block_header*& head : free_heads) head = nullptr;
}

// Records are whole even numbers of 4-byte words, so every record is a multiple of 8 bytes.
YF_STRUCT_ARRAY::YF_STRUCT_ARRAY(int record_bytes, int growth_increment)
    : words_((((record_bytes < 0 ? 0 : record_bytes) + 3) / 4 + 1) / 2 * 2),
      growth_(growth_increment < 16 ? 16 : growth_increment),
      capacity_(growth_),
      buffer_(static_cast<char*>(yf_sarr_get_buffer(static_cast<std::size_t>(capacity_) *
                                                    static_cast<std::size_t>(words_) * 4))) {}

YF_STRUCT_ARRAY::~YF_STRUCT_ARRAY() { yf_sarr_release_buffer(buffer_); }

void YF_STRUCT_ARRAY::expand(int n) {
    if (capacity_ >= n) return;
    // Grows by one increment, or straight to n if that is more: from capacity 16 with increment
    // 16, n = 17 gives 32 and n = 40 gives 40.
    int new_capacity = capacity_ + growth_;
    if (n > new_capacity) new_capacity = n;
    const std::size_t record = static_cast<std::size_t>(words_) * 4;
    char* grown =
        static_cast<char*>(yf_sarr_get_buffer(static_cast<std::size_t>(new_capacity) * record));
    // Records move as raw bytes, without constructors, so they must be types that can be copied
    // that way. The old buffer is released only after this copy.
    if (count_ > 0) std::memcpy(grown, buffer_, static_cast<std::size_t>(count_) * record);
    yf_sarr_release_buffer(buffer_);
    buffer_ = grown;
    capacity_ = new_capacity;
}

// Returns the index of the first new record, whose bytes are left unset; k of zero or less adds
// nothing and returns the current count.
int YF_STRUCT_ARRAY::add_members(int k) {
    int first = count_;
    if (k <= 0) return first;
    expand(count_ + k);
    count_ += k;
    return first;
}

void* YF_STRUCT_ARRAY::add_member() {
    int index = add_members(1);
    return buffer_ + static_cast<std::size_t>(index) * static_cast<std::size_t>(words_) * 4;
}

void* YF_STRUCT_ARRAY::get_member_pointer(int i) const {
    if (i < 0 || i >= count_) return nullptr;
    return buffer_ + static_cast<std::size_t>(i) * static_cast<std::size_t>(words_) * 4;
}

// On an empty array the index is -1, which gives null.
void* YF_STRUCT_ARRAY::get_last_member_pointer() const { return get_member_pointer(count_ - 1); }

void YF_STRUCT_ARRAY::sort(int (*compare)(const void*, const void*)) {
    if (count_ > 1 && words_ > 0)
        std::qsort(buffer_, static_cast<std::size_t>(count_),
                   static_cast<std::size_t>(words_) * 4, compare);
}

void YF_STRUCT_ARRAY::apply(void (*fn)(void* record, void* data), void* data) {
    // The count and the pointer are read afresh each round, so records that fn appends are visited
    // too.
    for (int i = 0; i < count_; ++i) fn(get_member_pointer(i), data);
}

namespace {
// Both heap methods read and write records through this layout, so the array's records must be at
// least this large.
struct heap_record {
    double key;
    void* datum;
};
}  // namespace

void YF_HEAP_ARRAY::add(double key, void* datum) {
    records_.add_member();
    int i = records_.get_last_member_index();
    auto at = [this](int k) { return static_cast<heap_record*>(records_.get_member_pointer(k)); };
    while (i > 0) {
        int parent = (i - 1) / 2;
        // Larger parents slide down into the hole until the new key fits; an equal parent stays
        // put. Adding 1 to keys 2, 5, 4 moves 5 to index 3 and 2 to index 1, and 1 lands at the
        // root.
        if (!(at(parent)->key > key)) break;
        *at(i) = *at(parent);
        i = parent;
    }
    *at(i) = heap_record{key, datum};
}

int YF_HEAP_ARRAY::remove_min(double& key, void*& datum) {
    if (records_.count() == 0) {
        // With nothing to remove, key is left as the caller had it.
        datum = nullptr;
        return 0;
    }
    auto at = [this](int k) { return static_cast<heap_record*>(records_.get_member_pointer(k)); };
    key = at(0)->key;
    datum = at(0)->datum;
    // The last record is copied out before its slot goes, and then looks for a new place from the
    // root down.
    heap_record moving = *at(records_.get_last_member_index());
    records_.delete_last_member();
    const int n = records_.count();
    if (n == 0) return 1;
    int i = 0;
    for (;;) {
        int left = 2 * i + 1, right = left + 1;
        int child = -1;
        double smallest = moving.key;
        if (left < n && at(left)->key < smallest) {
            child = left;
            smallest = at(left)->key;
        }
        // The right child must beat the smaller of the moving key and the left child, so the hole
        // takes the smallest. Removing 1 from keys 1, 2, 4, 5 lifts 2 to the root and puts 5 at
        // index 1.
        if (right < n && at(right)->key < smallest) child = right;
        if (child < 0) break;
        *at(i) = *at(child);
        i = child;
    }
    *at(i) = moving;
    return 1;
}

YF_COUNTER_ARRAY::YF_COUNTER_ARRAY(char* name, int n)
    : counters_(new int[static_cast<std::size_t>(n > 0 ? n : 0)]()), n_(n > 0 ? n : 0),
      name_(name) {}

YF_COUNTER_ARRAY::~YF_COUNTER_ARRAY() { delete[] counters_; }

// An index outside the range is tallied in overflow_ instead of being dropped.
void YF_COUNTER_ARRAY::increment(int i) {
    if (i >= 0 && i < n_)
        ++counters_[i];
    else
        ++overflow_;
}

int yf_timer_report_level = 0;

YF_TIMER::YF_TIMER(char* name, int mode) : name_(name), mode_(mode) { set_base_time(); }

// The parent is kept by pointer and must still exist when report(double) runs at level 2.
YF_TIMER::YF_TIMER(YF_TIMER* parent, int mode) : parent_(parent), mode_(mode) {
    set_base_time();
}

void YF_TIMER::reset() {
    accumulated_ = 0.0;
    set_base_time();
}

// Brings the total up to date and hands it out without resetting it; a null out only updates.
void YF_TIMER::report(double* out) {
    update_active_time();
    if (out != nullptr) *out = accumulated_;
}

void YF_TIMER::report(double) {
    update_active_time();
    if (yf_timer_report_level == 2) {
        reset();
        // Only the direct parent restarts with this timer, as reset does not climb further.
        if (parent_ != nullptr) parent_->reset();
    }
}
