// The growable pointer array, the circular list and the chained hash table of the mesh engine.
#include <cstdlib>
#include <cstdint>
#include <cstring>

#include "mesh_engine/containers.hxx"

// Keeps untyped pointers in three containers: an array that grows by a set step, a circular list
// known by its last cell, and a hash table with a set number of chained buckets. Array and list
// store the pointers without freeing what they point to; the table passes its members to
// free_member when its chains go. A successful search in the array or list also places the
// traversal cursor, so that the next read_traversal returns the item found. Array and list match
// by address, while the table asks compare.
YF_PTR_ARRAY::YF_PTR_ARRAY(int initial_capacity)
    : growth_(initial_capacity < 16 ? 16 : initial_capacity),
      capacity_(growth_),
      items_(new void*[static_cast<std::size_t>(growth_)]) {}

YF_PTR_ARRAY::~YF_PTR_ARRAY() { delete[] items_; }

// Grows by growth_ slots, or straight to n if that is more: a full array of 16 with growth_ 16 is
// asked for 17 and gets 32. The count_ slots in use are copied before the old block is freed.
void YF_PTR_ARRAY::expand(int n) {
    int new_capacity = capacity_ + growth_;
    if (n > new_capacity) new_capacity = n;
    void** grown = new void*[static_cast<std::size_t>(new_capacity)];
    if (count_ > 0) std::memcpy(grown, items_, sizeof(void*) * static_cast<std::size_t>(count_));
    delete[] items_;
    items_ = grown;
    capacity_ = new_capacity;
}

void YF_PTR_ARRAY::add(void* p, YF_ADD_MODE mode) {
    // A refused duplicate still moves the cursor, because search sets it on the match.
    if (mode == YF_ADD_UNIQUE && search(p)) return;
    if (count_ == capacity_) expand(capacity_ + 1);
    items_[count_++] = p;
}

int YF_PTR_ARRAY::search(void* p) {
    for (int i = 0; i < count_; ++i) {
        if (items_[i] == p) {
            traversal_ = i;
            return 1;
        }
    }
    return 0;
}

int YF_PTR_ARRAY::found(void* p) const {
    for (int i = 0; i < count_; ++i)
        if (items_[i] == p) return 1;
    return 0;
}

int YF_PTR_ARRAY::read(int i, void*& p) const {
    if (i < 0 || i >= count_) {
        p = nullptr;
        return 0;
    }
    p = items_[i];
    return 1;
}

int YF_PTR_ARRAY::replace(int i, void* p) {
    if (i < 0 || i >= count_) return 0;
    items_[i] = p;
    return 1;
}

int YF_PTR_ARRAY::read_traversal(void*& p) {
    if (traversal_ < 0 || traversal_ >= count_) {
        p = nullptr;
        return 0;
    }
    p = items_[traversal_++];
    return 1;
}

int YF_PTR_ARRAY::choose_and_remove(void*& p) {
    if (count_ == 0) {
        p = nullptr;
        return 0;
    }
    p = items_[--count_];
    return 1;
}

void YF_PTR_ARRAY::sort(int (*compare)(const void*, const void*)) {
    // qsort hands compare the addresses of two slots, so it must dereference once to reach the
    // stored pointers.
    if (count_ > 1) std::qsort(items_, static_cast<std::size_t>(count_), sizeof(void*), compare);
}

void YF_LIST_HEADER::clear() {
    if (last_ == nullptr) return;
    YF_LIST_CELL* cell = last_->next;
    // Opens the ring, so that the walk below ends at null instead of coming back to a deleted
    // cell.
    last_->next = nullptr;
    while (cell != nullptr) {
        YF_LIST_CELL* next = cell->next;
        delete cell;
        cell = next;
    }
    last_ = nullptr;
    cursor_ = nullptr;
}

void YF_LIST_HEADER::add(void* p, YF_ADD_MODE mode) {
    if (mode == YF_ADD_UNIQUE && search(p)) return;
    YF_LIST_CELL* cell = new YF_LIST_CELL(p);
    if (last_ == nullptr)
        last_ = cell;
    else
        swap_successors(last_, cell);  // links the cell in as the first
    // The new cell already stands between last and first, so moving last_ decides its place:
    // adding C to A, B gives C, A, B, or A, B, C with YF_ADD_END.
    if (mode == YF_ADD_END) last_ = cell;
}

int YF_LIST_HEADER::search(void* p) {
    if (last_ == nullptr) return 0;
    YF_LIST_CELL* before = last_;
    do {
        if (before->next->item == p) {
            // The cursor rests on the cell before the match because read_traversal steps before it
            // reads.
            cursor_ = before;
            return 1;
        }
        before = before->next;
    } while (before != last_);
    return 0;
}

int YF_LIST_HEADER::read_traversal(void*& p) {
    if (cursor_ == nullptr) {
        p = nullptr;
        return 0;
    }
    cursor_ = cursor_->next;
    p = cursor_->item;
    // A null cursor marks the end, so the read after the last item returns 0.
    if (cursor_ == last_) cursor_ = nullptr;
    return 1;
}

int YF_LIST_HEADER::count() const {
    if (last_ == nullptr) return 0;
    int n = 0;
    const YF_LIST_CELL* cell = last_;
    do {
        ++n;
        cell = cell->next;
    } while (cell != last_);
    return n;
}

void YF_LIST_HEADER::swap_successors(YF_LIST_CELL* a, YF_LIST_CELL* b) {
    if (a == nullptr || b == nullptr) return;
    // Exchanging successors joins two separate rings into one, and splits a ring when both cells
    // lie in it.
    YF_LIST_CELL* t = a->next;
    a->next = b->next;
    b->next = t;
}

YF_IHASH_HEADER::YF_IHASH_HEADER(unsigned bucket_count, unsigned hash_parameter)
    : bucket_count_(bucket_count),
      parameter_(hash_parameter),
      buckets_(std::make_shared<std::vector<YF_LIST_CELL*>>(bucket_count, nullptr)) {}

// Tables that share buckets through a copy free them once, when the last of them goes.
YF_IHASH_HEADER::~YF_IHASH_HEADER() { free_chains(); }

void YF_IHASH_HEADER::free_chains() {
    if (buckets_.use_count() != 1) return;
    for (YF_LIST_CELL*& first : *buckets_) {
        while (first != nullptr) {
            YF_LIST_CELL* next = first->next;
            free_member(first->item);
            delete first;
            first = next;
        }
    }
}

unsigned long YF_IHASH_HEADER::hash(const void* key, unsigned) {
    return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(key));
}

int YF_IHASH_HEADER::compare(const void* key, const void* member) {
    auto a = reinterpret_cast<std::uintptr_t>(key);
    auto b = reinterpret_cast<std::uintptr_t>(member);
    return a < b ? -1 : (a > b ? 1 : 0);
}

void YF_IHASH_HEADER::free_member(void*) {}

int YF_IHASH_HEADER::search(const void* key, void*& out) {
    if (bucket_count_ == 0) return 0;
    // One chain is searched, so members equal under compare must also hash alike; out keeps its
    // old value on a miss.
    for (YF_LIST_CELL* cell = (*buckets_)[hash(key, parameter_) % bucket_count_]; cell != nullptr;
         cell = cell->next) {
        if (compare(key, cell->item) == 0) {
            out = cell->item;
            return 1;
        }
    }
    return 0;
}

void YF_IHASH_HEADER::add(void* member) {
    if (bucket_count_ == 0) return;
    YF_LIST_CELL*& first = (*buckets_)[hash(member, parameter_) % bucket_count_];
    // There is no duplicate check; the newest member goes to the front of its chain, so search
    // meets it before an older equal one.
    first = new YF_LIST_CELL(first, member);
}

int YF_IHASH_HEADER::get_bucket(unsigned i, YF_LIST_CELL*& first) const {
    if (i >= bucket_count_) {
        first = nullptr;
        return 0;
    }
    first = (*buckets_)[i];
    return 1;
}

int YF_IHASH_HEADER::count() const {
    int n = 0;
    for (const YF_LIST_CELL* first : *buckets_)
        for (const YF_LIST_CELL* cell = first; cell != nullptr; cell = cell->next) ++n;
    return n;
}

void YF_IHASH_HEADER::reset_traversal() {
    traversal_bucket_ = -1;
    traversal_cell_ = nullptr;
}

int YF_IHASH_HEADER::read_traversal(void*& out) {
    while (traversal_cell_ == nullptr) {
        ++traversal_bucket_;
        if (traversal_bucket_ >= static_cast<int>(bucket_count_)) {
            // Holding the index at bucket_count_ makes further calls return 0 until
            // reset_traversal.
            traversal_bucket_ = static_cast<int>(bucket_count_);
            out = nullptr;
            return 0;
        }
        traversal_cell_ = (*buckets_)[static_cast<std::size_t>(traversal_bucket_)];
    }
    out = traversal_cell_->item;
    traversal_cell_ = traversal_cell_->next;
    return 1;
}
