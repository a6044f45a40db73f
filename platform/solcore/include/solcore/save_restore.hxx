// Saving and restoring entities: the save and restore version numbers, the free write_ and
// read_ functions that entity classes call from save_common and restore_common, the restore
// definitions that map saved identifiers to classes, and the public save and restore
// functions. The record contract is described in docs/save-files.md.
#pragma once

#include "solcore/export.hxx"

#include "solcore/file_interface.hxx"
#include "solcore/values.hxx"

#include <cstdint>
#include <string>

class ENTITY;

// The newest save version this kernel writes and the oldest it reads. The boundaries that
// change records are 105, 107, 108, 200 (enumerations by name) and 202.
inline constexpr int SAVE_VERSION_CURRENT = 202;
inline constexpr int SAVE_VERSION_OLDEST = 100;

// The version being written (set for the length of a save) and the version of the data being
// read (taken from the header for the length of a restore). Classes choose their fields by
// these two numbers.
extern SOLCORE_API int save_version_number;
extern SOLCORE_API int restore_version_number;

// Chooses the version that later saves write; false (and no change) outside the range
// SAVE_VERSION_OLDEST to SAVE_VERSION_CURRENT.
SOLCORE_API bool set_save_version(int version);
SOLCORE_API int get_save_version();

// ---------------------------------------------------------------------------------------------
// Restore definitions. Each saved class registers one when its library loads:
//   restore_def NAME_def(PARENT_subclasses, "saved_id", &NAME_TYPE, restore_NAME, NAME_subclasses);
// The lists are constant-initialised, so definitions in any translation unit may register
// in any order during static initialisation.

using restore_function = ENTITY* (*)();

class restore_def;

class SOLCORE_API subclass_list {
public:
    constexpr subclass_list() = default;
    // The definition of `id` directly in this list, or null.
    restore_def* find(const char* id) const;
    restore_def* first() const { return first_; }

private:
    friend class restore_def;
    restore_def* first_ = nullptr;
};

class SOLCORE_API restore_def {
public:
    // Registers `id` under `parent`. `type_id` is the class's type-identifier variable, read
    // when a record is restored (it may be filled in after this definition registers).
    restore_def(subclass_list& parent, const char* id, int* type_id, restore_function restore, subclass_list& own);
    ~restore_def();
    restore_def(const restore_def&) = delete;
    restore_def& operator=(const restore_def&) = delete;

    const char* id() const { return id_; }
    int type_id() const { return type_id_ ? *type_id_ : 0; }
    restore_function restore() const { return restore_; }
    subclass_list& subclasses() const { return *own_; }
    restore_def* next() const { return next_; }

private:
    subclass_list* parent_;
    const char* id_;
    int* type_id_;
    restore_function restore_;
    subclass_list* own_;
    restore_def* next_ = nullptr;
};

// The root list: level-1 classes (bodies, faces, attributes, curves, ...) register here.
extern SOLCORE_API subclass_list ENTITY_subclasses;

// Finds the deepest known class for a chain of saved identifiers, most derived first (as
// written by write_id_level); `known_depth` receives how many of the chain were known from
// the base end (0 when not even the base class is known).
SOLCORE_API const restore_def* find_restore_def(const std::string* ids, int count, int& known_depth);

// ---------------------------------------------------------------------------------------------
// The stream a save or restore is using; the free write_ and read_ functions go through it.
// Set for the length of api_save_entity_list / api_restore_entity_list; null otherwise.
SOLCORE_API FileInterface* current_save_file();
SOLCORE_API FileInterface* current_restore_file();

// Writers, for save_common. A field written by one of these is read back by its partner.
SOLCORE_API void write_id_level(const char* id, int level);
SOLCORE_API void write_int(int value);
SOLCORE_API void write_long(long value);
SOLCORE_API void write_short(short value);
SOLCORE_API void write_char(char value);
SOLCORE_API void write_real(double value);
SOLCORE_API void write_float(float value);
SOLCORE_API void write_logical(bool value, const char* false_word = "F", const char* true_word = "T");
SOLCORE_API void write_enum(int value, const enum_table* table);
SOLCORE_API void write_string(const char* text);
SOLCORE_API void write_literal_string(const char* text);
SOLCORE_API void write_position(const position& point);
SOLCORE_API void write_vector(const vector& direction);
SOLCORE_API void write_interval(double low, double high);
SOLCORE_API void write_newline(int count = 1);
SOLCORE_API void write_subtype_start();
SOLCORE_API void write_subtype_end();
SOLCORE_API void write_data(const void* data, std::size_t length);

// Readers, for restore_common. Each raises a kernel error on damaged data.
SOLCORE_API int read_int();
SOLCORE_API long read_long();
SOLCORE_API short read_short();
SOLCORE_API char read_char();
SOLCORE_API double read_real();
SOLCORE_API float read_float();
SOLCORE_API bool read_logical(const char* false_word = "F", const char* true_word = "T");
SOLCORE_API int read_enum(const enum_table* table);
// Reads into a buffer of `size` bytes; a longer string is an error. Returns nonzero while
// data remain (the length read plus one), 0 at the end of the record.
SOLCORE_API int read_string(char* buffer, std::size_t size);
SOLCORE_API std::string read_string();
SOLCORE_API position read_position();
SOLCORE_API vector read_vector();
SOLCORE_API void read_interval(double& low, double& high);
SOLCORE_API void read_subtype_start();
SOLCORE_API void read_subtype_end();
SOLCORE_API void read_data(void* data, std::size_t length);
// A count of items, each taking at least `min_item_bytes` of the data; raises when the
// count is negative or larger than what remains.
SOLCORE_API long read_count(std::size_t min_item_bytes = 1);
// An integer in [low, high]; raises (naming `what`) otherwise.
SOLCORE_API int read_int_in_range(int low, int high, const char* what);

// Makes `file` the current save stream (or, with `restoring`, the current restore stream) at
// `version` for the life of the scope; the previous stream and version come back after it.
class SOLCORE_API save_stream_scope {
public:
    save_stream_scope(FileInterface& file, bool restoring, int version);
    ~save_stream_scope();
    save_stream_scope(const save_stream_scope&) = delete;
    save_stream_scope& operator=(const save_stream_scope&) = delete;

private:
    bool restoring_;
    FileInterface* previous_file_;
    int previous_version_;
};

// The framing a class's save puts around its save_common: save_begin(0), save_common(list),
// save_end(list). The entity-list writer numbers and ends each record itself, so these only
// check that a save is in progress.
class ENTITY_LIST;
SOLCORE_API void save_begin(int flag);
SOLCORE_API void save_end(ENTITY_LIST& list);

// ---------------------------------------------------------------------------------------------
// Entity references. Saving writes a reference as the entity's index in the save list (adding
// the entity when it is not there yet, so that everything reachable is saved); copying and
// restoring keep an index in the pointer field until fix_pointers replaces it by the entity in
// the array of copies or restored entities. An index is stored as index + 1, so null stays null.

class ENTITY_LIST;

SOLCORE_API void write_ptr(const ENTITY* entity, ENTITY_LIST& list);
SOLCORE_API ENTITY* read_ptr();

SOLCORE_API ENTITY* index_to_ptr(long index);
SOLCORE_API long ptr_to_index(const ENTITY* encoded);
// The encoded index of `entity` in `list` (null when the entity is null or not listed).
SOLCORE_API ENTITY* copy_ptr(const ENTITY* entity, const ENTITY_LIST& list);

// The array fix_pointers works on, for range checks: set for the length of a fix phase.
class SOLCORE_API fix_array_scope {
public:
    // `listed`: how many of the first records a restore hands to its caller (-1: all of them,
    // as for a copy).
    fix_array_scope(ENTITY** array, long count, long listed = -1);
    ~fix_array_scope();
    fix_array_scope(const fix_array_scope&) = delete;
    fix_array_scope& operator=(const fix_array_scope&) = delete;

private:
    ENTITY** previous_array_;
    long previous_count_;
    long previous_listed_;
};

// Whether `entity` is, in the fix phase over `array`, a restored record that the restore does
// not hand to its caller: a use-counted entity then holds no use for the caller.
SOLCORE_API bool fixing_unlisted_record(const ENTITY* entity, ENTITY* array[]);

// The entity an encoded index names; raises SAVE_BAD_POINTER (naming `field`) for an index
// outside the array or, with `test`, for an entity of the wrong class.
SOLCORE_API ENTITY* read_array(ENTITY* array[], const ENTITY* encoded, bool (*test)(const ENTITY*) = nullptr,
                               const char* field = "reference");

template <class T>
SOLCORE_API T* fix_ptr(ENTITY* array[], T* encoded, bool (*test)(const ENTITY*), const char* field) {
    return static_cast<T*>(read_array(array, reinterpret_cast<const ENTITY*>(encoded), test, field));
}

// ---------------------------------------------------------------------------------------------
// Subclass lists of the kernel's saved bases, for the restore definitions of derived classes.
extern SOLCORE_API subclass_list ATTRIB_subclasses;
extern SOLCORE_API subclass_list ATTRIB_SYS_subclasses;
extern SOLCORE_API subclass_list CURVE_subclasses;
extern SOLCORE_API subclass_list SURFACE_subclasses;

// Defines CLASS_subclasses, the restore function (a default-constructed object that reads its
// fields with restore_common) and the restore definition of CLASS under PARENT_LIST. Use once
// per saved class, in one source file of its library, at namespace scope.
#define ENTITY_RESTORE_DEF(CLASS, PARENT_LIST)                                                 \
    subclass_list CLASS##_subclasses;                                                          \
    static ENTITY* restore_##CLASS() {                                                         \
        CLASS* restored = new CLASS;                                                           \
        restored->restore_common();                                                            \
        return restored;                                                                       \
    }                                                                                          \
    static restore_def CLASS##_restore_def(PARENT_LIST, CLASS::class_type_name(), &CLASS##_TYPE, \
                                           restore_##CLASS, CLASS##_subclasses);

// ---------------------------------------------------------------------------------------------
// The public save and restore functions. A save writes the listed entities and everything they
// reach at the version chosen by set_save_version; a restore gives back the listed entities
// (the rest come with them). A failed restore leaves the model as it was and names the record
// and the fault in the outcome's detail.
class outcome;
SOLCORE_API outcome api_save_entity_list(std::FILE* stream, bool text_mode, const ENTITY_LIST& list);
SOLCORE_API outcome api_restore_entity_list(std::FILE* stream, bool text_mode, ENTITY_LIST& list);
SOLCORE_API outcome api_save_entity_list_file(FileInterface* file, const ENTITY_LIST& list);
SOLCORE_API outcome api_restore_entity_list_file(FileInterface* file, ENTITY_LIST& list);

// The workers of the public functions, for callers already inside a public function.
SOLCORE_API void save_entity_list(FileInterface& file, const ENTITY_LIST& list);
SOLCORE_API void restore_entity_list(FileInterface& file, ENTITY_LIST& list);
