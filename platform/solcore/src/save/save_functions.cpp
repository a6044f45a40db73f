// The free write_ and read_ functions over the current save or restore stream, the version
// numbers, and the restore-definition registry.
#include "solcore/save_restore.hxx"

#include "save_context.hxx"
#include "save_errors.hxx"

#include <cstring>
#include <limits>

// Gives restore and save code free functions that forward each item to whichever stream is
// current. A save_stream_scope installs a stream with its version number and puts the former pair
// back when it ends; with no scope open, reads and writes raise a fault. The saving and the
// restoring side have separate globals, so one of each can be current at once. The code also keeps
// the tree of restore definitions, searched from the base class down, and the label of the record
// being read, which raise_save_fault puts in front of its messages.
int save_version_number = SAVE_VERSION_CURRENT;
int restore_version_number = SAVE_VERSION_CURRENT;

namespace {
// The version asked for through set_save_version. It is kept apart from save_version_number
// because a save scope replaces that one with the version of its own stream, while
// get_save_version goes on reporting the choice.
int chosen_save_version = SAVE_VERSION_CURRENT;
FileInterface* save_file = nullptr;
FileInterface* restore_file = nullptr;

// The writers reach the stream through here, so a write outside a save scope ends in a fault and
// not in a null dereference.
FileInterface& writer() {
    if (save_file == nullptr) raise_save_fault(save_fault::write_failed, "no save in progress");
    return *save_file;
}

FileInterface& reader() {
    if (restore_file == nullptr) raise_save_fault(save_fault::truncated, "no restore in progress");
    return *restore_file;
}
}  // namespace

// A version outside the supported range returns false and leaves both numbers as they were. Call
// it outside a save scope: the scope's destructor puts back the save_version_number it found on
// entry, which would undo half of a change made inside it.
bool set_save_version(int version) {
    if (version < SAVE_VERSION_OLDEST || version > SAVE_VERSION_CURRENT) return false;
    chosen_save_version = version;
    save_version_number = version;
    return true;
}

int get_save_version() { return chosen_save_version; }

FileInterface* current_save_file() { return save_file; }
FileInterface* current_restore_file() { return restore_file; }

// Keeps only the address of the stream, so the stream must outlive the scope. The previous stream
// and version are stored in the scope itself, which lets scopes nest without a separate stack.
save_stream_scope::save_stream_scope(FileInterface& file, bool restoring, int version) : restoring_(restoring) {
    if (restoring_) {
        previous_file_ = restore_file;
        previous_version_ = restore_version_number;
        restore_file = &file;
        restore_version_number = version;
    } else {
        previous_file_ = save_file;
        previous_version_ = save_version_number;
        save_file = &file;
        save_version_number = version;
    }
}

// Scopes of the same kind must end in the reverse order of their start, since each one puts back
// what it found and not what is current now.
save_stream_scope::~save_stream_scope() {
    if (restoring_) {
        restore_file = previous_file_;
        restore_version_number = previous_version_;
    } else {
        save_file = previous_file_;
        save_version_number = previous_version_;
    }
}

// ---- restore definitions ----------------------------------------------------------------

subclass_list ENTITY_subclasses;

// Walks the list from the newest definition. If two definitions share an identifier, the one
// registered last is found until it is destroyed, after which the older one shows again.
restore_def* subclass_list::find(const char* id) const {
    for (restore_def* def = first_; def != nullptr; def = def->next())
        if (std::strcmp(def->id(), id) == 0) return def;
    return nullptr;
}

// Links the definition itself into the parent's list, at the front, with no copy made. The object
// must stay at its address while it is registered, and both the parent list and its own list are
// held by address too.
restore_def::restore_def(subclass_list& parent, const char* id, int* type_id, restore_function restore, subclass_list& own)
    : parent_(&parent), id_(id), type_id_(type_id), restore_(restore), own_(&own) {
    next_ = parent_->first_;
    parent_->first_ = this;
}

restore_def::~restore_def() {
    // Unloading a library removes its classes from the table.
    for (restore_def** link = &parent_->first_; *link != nullptr; link = &(*link)->next_) {
        // Here link points at the pointer that leads to this definition, be it the list head or a
        // neighbour's next_, so removing the first entry needs no special case. With A, B, C in
        // the list, removing B stores C in A's next_.
        if (*link == this) {
            *link = next_;
            break;
        }
    }
}

// Returns the deepest known class and sets known_depth to the number of levels matched from the
// base. With three identifiers of which only ids[2] and ids[1] are known, it returns the
// definition of ids[1] and a depth of 2, leaving one level unknown to the caller. A count of zero
// or an unknown base-most identifier gives null and depth 0.
const restore_def* find_restore_def(const std::string* ids, int count, int& known_depth) {
    known_depth = 0;
    const restore_def* found = nullptr;
    const subclass_list* list = &ENTITY_subclasses;
    // The chain is written most derived first; walk it from the base.
    for (int i = count - 1; i >= 0; --i) {
        const restore_def* def = list->find(ids[i].c_str());
        // The lists are nested, so below an unknown class there is no list to search, even if a
        // more derived identifier is registered elsewhere.
        if (def == nullptr) break;
        found = def;
        ++known_depth;
        list = &def->subclasses();
    }
    return found;
}

// ---- writers --------------------------------------------------------------------------------

void write_id_level(const char* id, int level) { writer().write_id(id, level); }
// Integers share the stream form of longs; read_int checks the range when narrowing them again.
void write_int(int value) { writer().write_long(value); }
void write_long(long value) { writer().write_long(value); }
void write_short(short value) { writer().write_short(value); }
void write_char(char value) { writer().write_char(value); }
void write_real(double value) { writer().write_double(value); }
void write_float(float value) { writer().write_float(value); }
void write_logical(bool value, const char* false_word, const char* true_word) {
    writer().write_logical(value, false_word, true_word);
}
// Before version 200 enumerations were saved as their integer values; a caller that asks for
// a name at an older version gets the integer, so both forms stay readable.
void write_enum(int value, const enum_table* table) {
    if (save_version_number < 200) {
        // The older form carries only the number, so a value without a name is refused here, just
        // as read_enum would refuse it on the way back.
        if (enum_table_name(table, value) == nullptr)
            raise_save_fault(save_fault::bad_enum, "value " + std::to_string(value) + " is not in its enumeration table");
        writer().write_long(value);
    } else {
        writer().write_enum(value, table);
    }
}
void write_string(const char* text) { writer().write_string(text); }
void write_literal_string(const char* text) { writer().write_literal_string(text); }

void write_position(const position& point) {
    double xyz[3] = {point.x(), point.y(), point.z()};
    writer().write_position(xyz);
}

void write_vector(const vector& direction) {
    double xyz[3] = {direction.x(), direction.y(), direction.z()};
    writer().write_vector(xyz);
}

// The two ends go out as plain reals, low first, and read_interval relies on that order. Nothing
// checks that low is below high.
void write_interval(double low, double high) {
    writer().write_double(low);
    writer().write_double(high);
}

void write_newline(int count) { writer().write_newline(count); }
void write_subtype_start() { writer().write_subtype_start(); }
void write_subtype_end() { writer().write_subtype_end(); }
void write_data(const void* data, std::size_t length) { writer().write_data(data, length); }

// ---- readers --------------------------------------------------------------------------------

int read_int() {
    long value = reader().read_long();
    // Where long is wider than int, a value such as 3000000000 reads well as a long and would
    // change its value in the cast.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        raise_save_fault(save_fault::bad_value, "integer " + std::to_string(value) + " out of range");
    return static_cast<int>(value);
}

long read_long() { return reader().read_long(); }
short read_short() { return reader().read_short(); }
char read_char() { return reader().read_char(); }
double read_real() { return reader().read_double(); }
float read_float() { return reader().read_float(); }
bool read_logical(const char* false_word, const char* true_word) { return reader().read_logical(false_word, true_word); }
// The form is chosen by the version of the data being read, not by the version chosen for saving:
// names from 200 on, integers before.
int read_enum(const enum_table* table) {
    if (restore_version_number >= 200) return reader().read_enum(table);
    long value = reader().read_long();
    // The range test must come before the cast. With a 64-bit long, 4294967297 would otherwise
    // narrow to 1 and could pass as a valid enumeration value.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max() ||
        enum_table_name(table, static_cast<int>(value)) == nullptr)
        raise_save_fault(save_fault::bad_enum, "value " + std::to_string(value) + " is not in its enumeration table");
    return static_cast<int>(value);
}

// Returns the length plus one, so that an empty string, which gives 1, differs from the end of the
// record, which gives 0. The string "abc" returns 4.
int read_string(char* buffer, std::size_t size) {
    // At the end of the record there is nothing more to read: 0, and an empty buffer.
    if (reader().read_type() == save_data_terminator) {
        if (buffer != nullptr && size > 0) buffer[0] = '\0';
        return 0;
    }
    return static_cast<int>(reader().read_string(buffer, size)) + 1;
}

std::string read_string() { return reader().read_string(); }

position read_position() {
    double xyz[3];
    reader().read_position(xyz);
    return position(xyz[0], xyz[1], xyz[2]);
}

vector read_vector() {
    double xyz[3];
    reader().read_vector(xyz);
    return vector(xyz[0], xyz[1], xyz[2]);
}

void read_interval(double& low, double& high) {
    low = reader().read_double();
    high = reader().read_double();
}

void read_subtype_start() { reader().read_subtype_start(); }
void read_subtype_end() { reader().read_subtype_end(); }
void read_data(void* data, std::size_t length) { reader().read_data(data, length); }
long read_count(std::size_t min_item_bytes) { return reader().read_count(min_item_bytes); }

// Both bounds are allowed values. A value of 9 read with bounds 0 and 5 and the name "degree"
// fails with "degree 9 out of range 0 to 5".
int read_int_in_range(int low, int high, const char* what) {
    int value = read_int();
    if (value < low || value > high)
        raise_save_fault(save_fault::bad_value, std::string(what) + " " + std::to_string(value) + " out of range " +
                                                    std::to_string(low) + " to " + std::to_string(high));
    return value;
}

// ---- the record being read, for error messages ----------------------------------------------

namespace {
// Below 0 means that no record is being read, and the label is then empty.
long record_index = -1;
std::string record_id;
}  // namespace

std::string current_restore_record_label() {
    if (record_index < 0) return {};
    return "record " + std::to_string(record_index) + (record_id.empty() ? "" : " (" + record_id + ")");
}

// Must be cleared with a negative index once reading is over, or later faults would still name the
// last record.
void set_current_restore_record(long index, const std::string& id) {
    record_index = index;
    record_id = index < 0 ? std::string() : id;
}
