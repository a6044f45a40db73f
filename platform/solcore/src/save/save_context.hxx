// What a restore in progress is reading, for error messages.
#pragma once

#include <string>

// "record 12 (face)" while a record is being read, "" otherwise.
std::string current_restore_record_label();
// Set by the entity-list reader around each record; an index below 0 clears the label.
void set_current_restore_record(long index, const std::string& id);

class ENTITY;
// Sets every reference of the given restored entities to null through their fix_pointers, so
// that entities whose references were never fixed (a restore that failed) can be rolled back
// and freed without anything following an index as if it were a pointer. Every entity is tried;
// returns "" when all were cleared, else how many were not and the first error met, for the
// outcome of the failed restore.
std::string clear_restored_references(ENTITY* const* entities, long count);
