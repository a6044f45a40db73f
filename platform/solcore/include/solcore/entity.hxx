// The kernel's entity pattern: the base class ENTITY of every saved model object, its type
// identifiers and identity levels, class-level free lists, named-method tables, losing and
// the declare/implement macros through which every entity and attribute class is written.
// How to declare a class, the virtual slot order and what lose/backup/use counts guarantee
// are described in docs/entities.md.
#pragma once

#include <cstddef>
#include <cstdio>

// The implement macro builds lists in its copy operations, so every class source needs them.
#include "solcore/entity_list.hxx"

class ENTITY;
class ATTRIB;
class transf;

// The kind of change a history record describes; passed to roll_notify.
enum BULLETIN_TYPE { NO_BULLETIN = 0, CREATE_BULLETIN = 1, CHANGE_BULLETIN = 2, DELETE_BULLETIN = 3 };

// Why a model is being scanned or copied.
enum SCAN_TYPE { SCAN_COPY = 0, SCAN_DELETE = 1, SCAN_DISTRIBUTE = 2 };

// ---------------------------------------------------------------------------------------------
// Free lists: each class allocates its objects from its own list, named after the class's
// saved identifier. Freed blocks of the class's size are kept for reuse; blocks of another
// size (a subclass that did not declare its own list) go straight to the system allocator.
// Under the address sanitiser no block is reused, so that a use after delete is still caught.
// ---------------------------------------------------------------------------------------------
class free_list_desc {
public:
    free_list_desc(const char* name, std::size_t size);
    ~free_list_desc();
    free_list_desc(const free_list_desc&) = delete;
    free_list_desc& operator=(const free_list_desc&) = delete;

    void* allocate(std::size_t size);
    void discard(void* block, std::size_t size);

    const char* name() const { return name_; }
    std::size_t block_size() const { return size_; }
    long in_use() const { return in_use_; }   // blocks handed out and not yet discarded
    long held() const { return held_; }       // discarded blocks kept for reuse

    // The list of the given name (null when none is registered).
    static free_list_desc* find(const char* name);
    // Returns every kept block to the system.
    void release();

private:
    struct free_block {
        free_block* next;
    };
    const char* name_;
    std::size_t size_;
    free_block* head_ = nullptr;
    long in_use_ = 0;
    long held_ = 0;
    free_list_desc* next_registered_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Type identifiers. Each class's identifier is assigned when its library loads; identifiers
// are positive, 0 means "not yet assigned" and -1 "no such level".
// ---------------------------------------------------------------------------------------------
int register_entity_type(const char* class_name, int parent_type, int level);
// The class name of a registered identifier (null when unknown).
const char* entity_type_class_name(int type);
// The identifier of the class one level up (0 for a root class or an unknown identifier).
int entity_type_parent(int type);

// ---------------------------------------------------------------------------------------------
// Named methods: an entity class may carry a table of functions called by name, each taking a
// block of arguments whose type is named by the block itself.
// ---------------------------------------------------------------------------------------------
class METHOD_ARGS {
public:
    // The name of the block's type; a method runs only on a block of the type it expects.
    virtual const char* type_name() const = 0;
    virtual ~METHOD_ARGS();
};

class METHOD_ID {
public:
    METHOD_ID(const char* name, const char* arg_type);
    const char* name() const { return name_; }
    const char* arg_id() const { return arg_id_; }
    bool operator==(const METHOD_ID& other) const;

private:
    const char* name_;
    const char* arg_id_;
};

using METHOD_FN = int (*)(ENTITY* entity, const METHOD_ARGS& args);

class METHOD_TABLE {
public:
    METHOD_TABLE() = default;
    ~METHOD_TABLE();
    METHOD_TABLE(const METHOD_TABLE&) = delete;
    METHOD_TABLE& operator=(const METHOD_TABLE&) = delete;
    // Enters or replaces the function of a method; returns 1.
    int add(const METHOD_ID& id, METHOD_FN fn);
    // The function entered for the method (name and argument type), or null.
    METHOD_FN find(const METHOD_ID& id) const;
    int count() const { return count_; }

private:
    struct entry {
        const char* name;
        const char* arg_id;
        METHOD_FN fn;
    };
    entry* entries_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
};

// The level-0 identifier shared by every entity.
extern int ENTITY_TYPE;

// ---------------------------------------------------------------------------------------------
// ENTITY. The virtual operations are declared in the fixed slot order every derived class
// follows: roll_notify, make_copy, destructor, identity, type_name, size, debug_ent, save,
// copy_scan, copy_data, fix_pointers, call_method, lose, owner, deletable, lookup,
// apply_transform.
// ---------------------------------------------------------------------------------------------
class ENTITY {
public:
    ENTITY();
    ENTITY(const ENTITY&) = delete;
    ENTITY& operator=(const ENTITY&) = delete;

    // History has rolled this entity over a change of the given kind; other is the version on
    // the other side of the change.
    virtual void roll_notify(BULLETIN_TYPE type, ENTITY* other);
    // The copy kept by history to restore this entity's fields.
    virtual ENTITY* make_copy() const;
    virtual ~ENTITY();
    // Level 0 gives the class's own identifier; a level at or above 1 gives the identifier of
    // the class at that depth of the class tree (-1 below the leaf); a negative level counts
    // up from the leaf.
    virtual int identity(int level = 0) const;
    virtual const char* type_name() const;
    virtual int size() const;
    virtual void debug_ent(FILE* fp) const;
    virtual void save(ENTITY_LIST& list) const;
    virtual void copy_scan(ENTITY_LIST& list, SCAN_TYPE reason = SCAN_COPY) const;
    virtual ENTITY* copy_data(ENTITY_LIST& list, SCAN_TYPE reason = SCAN_COPY) const;
    virtual void fix_pointers(ENTITY* array[], SCAN_TYPE reason = SCAN_COPY);
    virtual int call_method(const METHOD_ID& id, const METHOD_ARGS& args);
    virtual void lose();
    virtual ENTITY* owner() const;
    virtual int deletable() const;
    // This entity's index in the list, -1 when it is not there.
    virtual int lookup(const ENTITY_LIST& list) const;
    virtual void apply_transform(const transf& t, ENTITY_LIST& done);

    // Records the entity in the current change before a field changes (docs/entities.md).
    void backup();

    // Lost entities stay readable until the current operation ends (flush_lost_entities).
    bool is_lost() const { return lost_; }
    // The serial number given when the entity was made: deterministic, never reused.
    long tag() const { return tag_; }

    // The attribute chain: the first attribute, each linking to the next.
    ATTRIB* attrib() const { return attrib_; }
    void set_attrib(ATTRIB* first);
    // Links an attribute at the end of the chain / unlinks it (neither loses anything).
    void add_attrib(ATTRIB* attribute);
    void remove_attrib(ATTRIB* attribute);
    // Loses every attribute of the entity.
    void lose_attrib();

    static constexpr int class_level() { return 0; }
    static int class_type();
    static int add_method(const METHOD_ID& id, METHOD_FN fn);
    static METHOD_TABLE& method_table();

protected:
    // Called first by every destructor: the entity must have been lost through the kernel.
    void check_destroy();
    // Helpers behind save, copy and debug; each class's own calls its base's first.
    void save_common(ENTITY_LIST& list) const;
    void restore_common();
    void copy_common(ENTITY_LIST& list, const ENTITY* from, SCAN_TYPE reason = SCAN_COPY);
    void copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const;
    void fix_common(ENTITY* array[], SCAN_TYPE reason);
    void debug_common(FILE* fp) const;
    void fixup_copy(ENTITY* copy) const;

private:
    ATTRIB* attrib_ = nullptr;
    long tag_ = 0;
    bool lost_ = false;
    bool destroy_checked_ = false;
    friend void flush_lost_entities();
    friend class entity_history;   // the history's access to the bookkeeping above
};

// Puts a lost entity on the list of entities deleted at the next flush.
void queue_lost_entity(ENTITY* entity);
// Deletes every entity lost since the last flush. The public-function frame calls it when the
// outermost operation ends; destructors must therefore never follow pointers to other
// entities, which may already be gone.
void flush_lost_entities();
// Entities lost and not yet deleted.
long lost_entity_count();
// Entities alive (made and not yet deleted).
long live_entity_count();
// Destructions of entities that had not been lost (a fault in the caller; counted, reported
// to stderr once, and never raised from a destructor).
long bad_destroy_count();

inline constexpr int ENTITY_LEVEL = 0;
inline bool is_ENTITY(const ENTITY* e) { return e != nullptr; }

// Prints an entity reference as "$tag" (or "$-1" for null) for debug output.
void debug_pointer(const char* title, const ENTITY* e, FILE* fp);
// Writes an entity's debug print (its own lines and its attributes').
void debug_entity(const ENTITY* e, FILE* fp);

// ---------------------------------------------------------------------------------------------
// The declare/implement pattern. Inside a class body:
//     ENTITY_FUNCTIONS(CLASS, BASE)
// declares the type-pattern slots (make_copy, identity, type_name, size, debug_ent, save,
// copy_scan, copy_data, fix_pointers, call_method), the free-list operator new/delete, the
// method table and the helpers save_common, restore_common, copy_common, copy_scan_common,
// fix_common, debug_common, which the class writes. Next to the class, at namespace scope:
//     ENTITY_TYPE_DECL(CLASS)
// declares CLASS_TYPE and is_CLASS. In one source file:
//     ENTITY_IMPLEMENT(CLASS, BASE, "saved identifier")
// defines the slots, the type identifier, the level and the free list. A class with no fields
// of its own may add ENTITY_DEFAULT_HELPERS(CLASS, BASE) instead of writing the helpers.
// The class's level is one more than its base's (ENTITY is level 0).
// ---------------------------------------------------------------------------------------------
#define ENTITY_FUNCTIONS(CLASS, BASE)                                                          \
public:                                                                                        \
    using base_class = BASE;                                                                   \
    static constexpr int class_level() { return BASE::class_level() + 1; }                    \
    static int class_type();                                                                   \
    static const char* class_type_name();                                                      \
    static free_list_desc& free_list();                                                        \
    static METHOD_TABLE& method_table();                                                       \
    static int add_method(const METHOD_ID& id, METHOD_FN fn);                                  \
    static void* operator new(std::size_t size);                                               \
    static void operator delete(void* block, std::size_t size);                                \
    ENTITY* make_copy() const override;                                                        \
    int identity(int level = 0) const override;                                                \
    const char* type_name() const override;                                                    \
    int size() const override;                                                                 \
    void debug_ent(FILE* fp) const override;                                                   \
    void save(ENTITY_LIST& list) const override;                                               \
    void copy_scan(ENTITY_LIST& list, SCAN_TYPE reason = SCAN_COPY) const override;            \
    ENTITY* copy_data(ENTITY_LIST& list, SCAN_TYPE reason = SCAN_COPY) const override;         \
    void fix_pointers(ENTITY* array[], SCAN_TYPE reason = SCAN_COPY) override;                 \
    int call_method(const METHOD_ID& id, const METHOD_ARGS& args) override;                    \
                                                                                               \
protected:                                                                                     \
    void save_common(ENTITY_LIST& list) const;                                                 \
    void copy_common(ENTITY_LIST& list, const CLASS* from, SCAN_TYPE reason = SCAN_COPY);      \
    void copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const;                          \
    void fix_common(ENTITY* array[], SCAN_TYPE reason);                                        \
    void debug_common(FILE* fp) const;                                                         \
    void fixup_copy(CLASS* copy) const;                                                        \
                                                                                               \
public:                                                                                        \
    void restore_common();                                                                     \
                                                                                               \
private:

#define ENTITY_TYPE_DECL(CLASS)                                                                \
    extern int CLASS##_TYPE;                                                                   \
    inline constexpr int CLASS##_LEVEL = CLASS::class_level();                                 \
    inline bool is_##CLASS(const ENTITY* e) {                                                  \
        return e != nullptr && e->identity(CLASS##_LEVEL) == CLASS::class_type();              \
    }

// Defines the helpers of a class with no fields of its own: each only calls its base's.
#define ENTITY_DEFAULT_HELPERS(CLASS, BASE)                                                    \
    void CLASS::save_common(ENTITY_LIST& list) const { BASE::save_common(list); }              \
    void CLASS::restore_common() { BASE::restore_common(); }                                   \
    void CLASS::copy_common(ENTITY_LIST& list, const CLASS* from, SCAN_TYPE reason) {          \
        BASE::copy_common(list, from, reason);                                                 \
    }                                                                                          \
    void CLASS::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {                  \
        BASE::copy_scan_common(list, reason);                                                  \
    }                                                                                          \
    void CLASS::fix_common(ENTITY* array[], SCAN_TYPE reason) { BASE::fix_common(array, reason); } \
    void CLASS::debug_common(FILE* fp) const { BASE::debug_common(fp); }                       \
    void CLASS::fixup_copy(CLASS* copy) const { BASE::fixup_copy(copy); }

// make_copy and copy_data build the new object with the class's default constructor, which
// every entity class provides (it links nothing).
#define ENTITY_IMPLEMENT(CLASS, BASE, SAVED_ID)                                                \
    int CLASS::class_type() {                                                                  \
        static const int type = register_entity_type(#CLASS, BASE::class_type(), class_level()); \
        return type;                                                                           \
    }                                                                                          \
    int CLASS##_TYPE = CLASS::class_type();                                                    \
    const char* CLASS::class_type_name() { return SAVED_ID; }                                  \
    free_list_desc& CLASS::free_list() {                                                       \
        static free_list_desc list(SAVED_ID, sizeof(CLASS));                                   \
        return list;                                                                           \
    }                                                                                          \
    METHOD_TABLE& CLASS::method_table() {                                                      \
        static METHOD_TABLE table;                                                             \
        return table;                                                                          \
    }                                                                                          \
    int CLASS::add_method(const METHOD_ID& id, METHOD_FN fn) { return method_table().add(id, fn); } \
    void* CLASS::operator new(std::size_t size) { return free_list().allocate(size); }         \
    void CLASS::operator delete(void* block, std::size_t size) { free_list().discard(block, size); } \
    ENTITY* CLASS::make_copy() const {                                                         \
        CLASS* copy = new CLASS;                                                               \
        ENTITY_LIST scratch;                                                                   \
        copy->copy_common(scratch, this, SCAN_COPY);                                           \
        fixup_copy(copy);                                                                      \
        return copy;                                                                           \
    }                                                                                          \
    int CLASS::identity(int level) const {                                                     \
        if (level == 0 || level == class_level()) return class_type();                         \
        if (level < 0) return BASE::identity(level + 1);                                       \
        if (level > class_level()) return -1;                                                  \
        return BASE::identity(level);                                                          \
    }                                                                                          \
    const char* CLASS::type_name() const { return SAVED_ID; }                                  \
    int CLASS::size() const { return static_cast<int>(sizeof(CLASS)); }                        \
    void CLASS::debug_ent(FILE* fp) const { debug_common(fp); }                                \
    void CLASS::save(ENTITY_LIST& list) const { save_common(list); }                           \
    void CLASS::copy_scan(ENTITY_LIST& list, SCAN_TYPE reason) const {                         \
        copy_scan_common(list, reason);                                                        \
    }                                                                                          \
    ENTITY* CLASS::copy_data(ENTITY_LIST& list, SCAN_TYPE reason) const {                      \
        CLASS* copy = new CLASS;                                                               \
        copy->copy_common(list, this, reason);                                                 \
        return copy;                                                                           \
    }                                                                                          \
    void CLASS::fix_pointers(ENTITY* array[], SCAN_TYPE reason) { fix_common(array, reason); } \
    int CLASS::call_method(const METHOD_ID& id, const METHOD_ARGS& args) {                     \
        if (args.type_name() == nullptr || id.arg_id() == nullptr) return 0;                   \
        if (!method_id_matches_args(id, args)) return 0;                                       \
        if (METHOD_FN fn = method_table().find(id)) return fn(this, args);                     \
        return BASE::call_method(id, args);                                                    \
    }

// Whether the argument block is of the type the method expects.
bool method_id_matches_args(const METHOD_ID& id, const METHOD_ARGS& args);
