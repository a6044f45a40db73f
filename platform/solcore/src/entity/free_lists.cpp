// Class-level free lists and the registry of entity type identifiers.
#include "solcore/entity.hxx"

#include <cstring>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer, discarded blocks go straight back to the allocator; keeping them
// for reuse would hide accesses to freed objects.
#define SOLCORE_REUSE_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test is nested because a compiler without __has_feature could not parse it in the same
// condition as defined().
#define SOLCORE_REUSE_BLOCKS 0
#endif
#endif
#ifndef SOLCORE_REUSE_BLOCKS
#define SOLCORE_REUSE_BLOCKS 1
#endif

namespace {
// Being a function-local static, the head is ready even for a list constructed during static
// initialisation of another source.
free_list_desc*& registered_lists() {
    static free_list_desc* head = nullptr;
    return head;
}
}  // namespace

// The size is raised to at least a free_block, since a held block stores its link inside itself.
// The name is not copied here and find() reads it later, so its text must outlive the list.
free_list_desc::free_list_desc(const char* name, std::size_t size)
    : name_(name), size_(size < sizeof(free_block) ? sizeof(free_block) : size) {
    next_registered_ = registered_lists();
    registered_lists() = this;
}

free_list_desc::~free_list_desc() {
    release();
    // Walking the links rather than the nodes lets the head and a middle node be unlinked by the
    // same assignment.
    for (free_list_desc** link = &registered_lists(); *link; link = &(*link)->next_registered_) {
        if (*link == this) {
            *link = next_registered_;
            break;
        }
    }
}

void* free_list_desc::allocate(std::size_t size) {
    // A request of another size, such as from a larger derived class, bypasses the list and its
    // counts. The second half admits sizes that the constructor raised: if a free_block takes 8
    // bytes, a 4-byte class has size_ 8 and its requests for 4 still match.
    if (size != size_ && !(size < sizeof(free_block) && size_ == sizeof(free_block)))
        return ::operator new(size);
    ++in_use_;
    if (head_ != nullptr) {
        free_block* block = head_;
        head_ = block->next;
        --held_;
        return block;
    }
    return ::operator new(size_);
}

void free_list_desc::discard(void* block, std::size_t size) {
    if (block == nullptr) return;
    // This must stay the same test as in allocate(), and callers must pass the size they allocated
    // with, or in_use_ drifts and wrongly sized blocks enter the list.
    if (size != size_ && !(size < sizeof(free_block) && size_ == sizeof(free_block))) {
        ::operator delete(block);
        return;
    }
    --in_use_;
    if (!SOLCORE_REUSE_BLOCKS) {
        ::operator delete(block);
        return;
    }
    // The link overwrites the start of the block, so the object must already be destroyed. The
    // last block discarded is the first reused.
    auto* freed = static_cast<free_block*>(block);
    freed->next = head_;
    head_ = freed;
    ++held_;
}

void free_list_desc::release() {
    while (head_ != nullptr) {
        free_block* block = head_;
        head_ = block->next;
        ::operator delete(block);
    }
    held_ = 0;
}

free_list_desc* free_list_desc::find(const char* name) {
    // New lists are put at the head, so among equal names the newest is found.
    for (free_list_desc* list = registered_lists(); list; list = list->next_registered_)
        if (std::strcmp(list->name_, name) == 0) return list;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Type identifiers are handed out in registration order from 1.

namespace {
// The record at index i describes type i + 1, which leaves 0 free to mean no type.
struct type_record {
    const char* class_name;
    int parent;
    int level;
    entity_exchange_fn exchange = nullptr;
};
std::vector<type_record>& type_records() {
    static std::vector<type_record> records;
    return records;
}
}  // namespace

int register_entity_type(const char* class_name, int parent_type, int level) {
    auto& records = type_records();
    records.push_back({class_name, parent_type, level, nullptr});
    return static_cast<int>(records.size());
}

const char* entity_type_class_name(int type) {
    auto& records = type_records();
    if (type < 1 || type > static_cast<int>(records.size())) return nullptr;
    return records[type - 1].class_name;
}

// The 0 returned for an unknown type also ends a walk up the parents.
int entity_type_parent(int type) {
    auto& records = type_records();
    if (type < 1 || type > static_cast<int>(records.size())) return 0;
    return records[type - 1].parent;
}

int register_entity_exchange(int type, entity_exchange_fn exchange) {
    auto& records = type_records();
    if (type < 1 || type > static_cast<int>(records.size())) return 0;
    records[type - 1].exchange = exchange;
    return 1;
}

// Null means either an unknown type or one with no exchange function registered.
entity_exchange_fn find_entity_exchange(int type) {
    auto& records = type_records();
    if (type < 1 || type > static_cast<int>(records.size())) return nullptr;
    return records[type - 1].exchange;
}
