// Debug printers of the mesh engine. Each writes to log_file and does nothing while it is
// null; the library never sets it, so an application that wants the trace opens the file.
#pragma once

#include "meshor/export.hxx"

#include <cstdio>

#include "meshor/par_values.hxx"
#include "solcore/values.hxx"

extern MESHOR_API FILE* log_file;

MESHOR_API void put_flush();
MESHOR_API void put(const char* s);
MESHOR_API void put(int i);
MESHOR_API void put_(int i);
MESHOR_API void put_(const char* s);
MESHOR_API void put_(double d);
MESHOR_API void put_(void* p);
MESHOR_API void put_(const position& p);
MESHOR_API void put_(const PAR_POS& p);
MESHOR_API void put_(const par_pos& p);
MESHOR_API void put_(const INTERVAL& range);
MESHOR_API void put(const char* s, const char* t);
MESHOR_API void put(const char* s, const PAR_POS& p);
MESHOR_API void put(const char* s, int i, double d, const PAR_POS& p);
MESHOR_API void put(const char* s, const PAR_POS& p, PAR_POS& q);
MESHOR_API void put(const char* s, const position& p);
MESHOR_API void put(const char* s, const vector& v);
MESHOR_API void put(const char* s, double d);
MESHOR_API void put(const char* s, int i);
MESHOR_API void put(const char* s, int i, int j);
MESHOR_API void put(const char* s, int i, char* t, int j, char* last);
MESHOR_API void put_fraction(const char* s, int a, int b);
MESHOR_API void put(const char* s, double d, double e);
MESHOR_API void put(const char* s, const position& p, const char* t, double d);
MESHOR_API void put();
