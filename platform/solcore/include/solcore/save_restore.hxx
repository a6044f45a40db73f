// Saving and restoring entities: the save and restore version numbers, the free write_ and
// read_ functions that entity classes call from save_common and restore_common, the restore
// definitions that map saved identifiers to classes, and the public save and restore
// functions. The record contract is described in docs/save-files.md.
#pragma once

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
extern int save_version_number;
extern int restore_version_number;

// Chooses the version that later saves write; false (and no change) outside the range
// SAVE_VERSION_OLDEST to SAVE_VERSION_CURRENT.
bool set_save_version(int version);
int get_save_version();

// ---------------------------------------------------------------------------------------------
// Restore definitions. Each saved class registers one when its library loads:
//   restore_def NAME_def(PARENT_subclasses, "saved_id", &NAME_TYPE, restore_NAME, NAME_subclasses);
// The lists are constant-initialised, so definitions in any translation unit may register
// in any order during static initialisation.

using restore_function = ENTITY* (*)();

class restore_def;

class subclass_list {
public:
    constexpr subclass_list() = default;
    // The definition of `id` directly in this list, or null.
    restore_def* find(const char* id) const;
    restore_def* first() const { return first_; }

private:
    friend class restore_def;
    restore_def* first_ = nullptr;
};

class restore_def {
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
extern subclass_list ENTITY_subclasses;

// Finds the deepest known class for a chain of saved identifiers, most derived first (as
// written by write_id_level); `known_depth` receives how many of the chain were known from
// the base end (0 when not even the base class is known).
const restore_def* find_restore_def(const std::string* ids, int count, int& known_depth);

// ---------------------------------------------------------------------------------------------
// The stream a save or restore is using; the free write_ and read_ functions go through it.
// Set for the length of api_save_entity_list / api_restore_entity_list; null otherwise.
FileInterface* current_save_file();
FileInterface* current_restore_file();

// Writers, for save_common. A field written by one of these is read back by its partner.
void write_id_level(const char* id, int level);
void write_int(int value);
void write_long(long value);
void write_short(short value);
void write_char(char value);
void write_real(double value);
void write_float(float value);
void write_logical(bool value, const char* false_word = "F", const char* true_word = "T");
void write_enum(int value, const enum_table* table);
void write_string(const char* text);
void write_literal_string(const char* text);
void write_position(const position& point);
void write_vector(const vector& direction);
void write_interval(double low, double high);
void write_newline(int count = 1);
void write_subtype_start();
void write_subtype_end();
void write_data(const void* data, std::size_t length);

// Readers, for restore_common. Each raises a kernel error on damaged data.
int read_int();
long read_long();
short read_short();
char read_char();
double read_real();
float read_float();
bool read_logical(const char* false_word = "F", const char* true_word = "T");
int read_enum(const enum_table* table);
// Reads into a buffer of `size` bytes; a longer string is an error. Returns nonzero while
// data remain (the length read plus one).
int read_string(char* buffer, std::size_t size);
std::string read_string();
position read_position();
vector read_vector();
void read_interval(double& low, double& high);
void read_subtype_start();
void read_subtype_end();
void read_data(void* data, std::size_t length);
// A count of items, each taking at least `min_item_bytes` of the data; raises when the
// count is negative or larger than what remains.
long read_count(std::size_t min_item_bytes = 1);
// An integer in [low, high]; raises (naming `what`) otherwise.
int read_int_in_range(int low, int high, const char* what);

// Makes `file` the current save stream (or, with `restoring`, the current restore stream) at
// `version` for the life of the scope; the previous stream and version come back after it.
class save_stream_scope {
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
