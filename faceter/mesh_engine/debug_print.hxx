// Debug printers of the mesh engine. Each writes to log_file and does nothing while it is
// null; the library never sets it, so an application that wants the trace opens the file.
#pragma once

#include "meshor/export.hxx"

#include <cstdio>

#include "mesh_engine/par_values.hxx"
#include "solcore/values.hxx"

extern FILE* log_file;

void put_flush();
void put(const char* s);
void put(int i);
void put_(int i);
void put_(const char* s);
void put_(double d);
void put_(void* p);
void put_(const position& p);
void put_(const PAR_POS& p);
void put_(const par_pos& p);
void put_(const INTERVAL& range);
void put(const char* s, const char* t);
void put(const char* s, const PAR_POS& p);
void put(const char* s, int i, double d, const PAR_POS& p);
void put(const char* s, const PAR_POS& p, PAR_POS& q);
void put(const char* s, const position& p);
void put(const char* s, const vector& v);
void put(const char* s, double d);
void put(const char* s, int i);
void put(const char* s, int i, int j);
void put(const char* s, int i, char* t, int j, char* last);
void put_fraction(const char* s, int a, int b);
void put(const char* s, double d, double e);
void put(const char* s, const position& p, const char* t, double d);
void put();
