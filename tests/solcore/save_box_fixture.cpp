// The test attribute classes of save_box_fixture.hxx: fields saved and restored by version,
// copied, and backed up before each change.
#include "save_box_fixture.hxx"

#include "solcore/entity_list.hxx"

#include <cstring>

// These words go into save files, so changing one makes files already written with it unreadable.
// The enum_table_end entry must stay last, as it marks where the table stops. A new side also
// needs the upper bound 3 in restore_common raised.
const enum_table label_side_table[] = {{side_unknown, "unknown"},
                                       {side_inside, "inside"},
                                       {side_outside, "outside"},
                                       {side_symmetric, "symmetric"},
                                       {enum_table_end, nullptr}};

ENTITY_IMPLEMENT(ATTRIB_TEST_LABEL, ATTRIB_SYS, "test_label")
ENTITY_RESTORE_DEF(ATTRIB_TEST_LABEL, ATTRIB_SYS_subclasses)

ATTRIB_TEST_LABEL::ATTRIB_TEST_LABEL(ENTITY* owner, int number, double weight, label_side side, const char* name)
    : ATTRIB_SYS(owner), number_(number), weight_(weight), side_(side), name_(name, name + std::strlen(name)) {}

// backup() must come before the assignment: it records the attribute's state for the history, and
// a later call would record the new number instead of the old one.
void ATTRIB_TEST_LABEL::set_number(int number) {
    backup();
    number_ = number;
}

void ATTRIB_TEST_LABEL::set_side(label_side side) {
    backup();
    side_ = side;
}

// Each class writes its own name and level before calling its base, so the heads run from leaf to
// root, as in "test_label 3 sys 2 attrib 1", while the fields follow from root to leaf.
// restore_common must read the fields in this same order.
void ATTRIB_TEST_LABEL::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ATTRIB_SYS::save_common(list);
    write_int(number_);
    write_real(weight_);
    if (save_version_number >= 200) write_enum(side_, label_side_table);
    else write_int(side_);
    write_string(name().c_str());
}

void ATTRIB_TEST_LABEL::restore_common() {
    ATTRIB_SYS::restore_common();
    number_ = read_int();
    weight_ = read_real();
    // Below 200 the file holds a bare integer, so its range is checked before the cast: 3 becomes
    // side_symmetric, while 9 is an error.
    side_ = static_cast<label_side>(restore_version_number >= 200 ? read_enum(label_side_table)
                                                                  : read_int_in_range(0, 3, "label side"));
    std::string text = read_string();
    name_.assign(text.begin(), text.end());
}

void ATTRIB_TEST_LABEL::copy_common(ENTITY_LIST& list, const ATTRIB_TEST_LABEL* from, SCAN_TYPE reason) {
    ATTRIB_SYS::copy_common(list, from, reason);
    number_ = from->number_;
    weight_ = from->weight_;
    side_ = from->side_;
    name_ = from->name_;
}
void ATTRIB_TEST_LABEL::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_SYS::copy_scan_common(list, reason);
}
void ATTRIB_TEST_LABEL::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATTRIB_SYS::fix_common(array, reason); }
void ATTRIB_TEST_LABEL::debug_common(FILE* fp) const { ATTRIB_SYS::debug_common(fp); }
void ATTRIB_TEST_LABEL::fixup_copy(ATTRIB_TEST_LABEL* copy) const { ATTRIB_SYS::fixup_copy(copy); }

// No restore definition: a reader does not know this class.
ENTITY_IMPLEMENT(ATTRIB_TEST_UNKNOWN, ATTRIB_TEST_LABEL, "test_unknown")

ATTRIB_TEST_UNKNOWN::ATTRIB_TEST_UNKNOWN(ENTITY* owner, double extra)
    : ATTRIB_TEST_LABEL(owner, 11, 0.5, side_inside, "unknown kind"), extra_(extra) {}

// The two extra items come after the label's own fields, so a reader that knows just the label can
// restore it up to the name and then skip to the end of the record.
void ATTRIB_TEST_UNKNOWN::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ATTRIB_TEST_LABEL::save_common(list);
    write_real(extra_);
    write_string("more data the reader skips");
}
void ATTRIB_TEST_UNKNOWN::restore_common() {
    ATTRIB_TEST_LABEL::restore_common();
    extra_ = read_real();
}
void ATTRIB_TEST_UNKNOWN::copy_common(ENTITY_LIST& list, const ATTRIB_TEST_UNKNOWN* from, SCAN_TYPE reason) {
    ATTRIB_TEST_LABEL::copy_common(list, from, reason);
    extra_ = from->extra_;
}
void ATTRIB_TEST_UNKNOWN::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_TEST_LABEL::copy_scan_common(list, reason);
}
void ATTRIB_TEST_UNKNOWN::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATTRIB_TEST_LABEL::fix_common(array, reason); }
void ATTRIB_TEST_UNKNOWN::debug_common(FILE* fp) const { ATTRIB_TEST_LABEL::debug_common(fp); }
void ATTRIB_TEST_UNKNOWN::fixup_copy(ATTRIB_TEST_UNKNOWN* copy) const { ATTRIB_TEST_LABEL::fixup_copy(copy); }
