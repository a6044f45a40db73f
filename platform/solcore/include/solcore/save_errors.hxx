// The error module of saving and restoring, "solcore/save". Its entries, in order:
// 0 SAVE_TRUNCATED, 1 SAVE_WRONG_TYPE, 2 SAVE_BAD_IDENT, 3 SAVE_BAD_ENUM, 4 SAVE_BAD_POINTER,
// 5 SAVE_BAD_COUNT, 6 SAVE_BAD_STRING, 7 SAVE_CYCLE, 8 SAVE_BAD_HEADER, 9 SAVE_BAD_VERSION,
// 10 SAVE_BAD_VALUE, 11 SAVE_WRITE_FAILED. A failed restore's outcome detail names the record
// ("record 12 (face)") and what was wrong.
#pragma once

#include "solcore/export.hxx"

#include "solcore/errors.hxx"

extern SOLCORE_API message_module kernel_save_errmod;

inline constexpr int SAVE_TRUNCATED = 0;
inline constexpr int SAVE_WRONG_TYPE = 1;
inline constexpr int SAVE_BAD_IDENT = 2;
inline constexpr int SAVE_BAD_ENUM = 3;
inline constexpr int SAVE_BAD_POINTER = 4;
inline constexpr int SAVE_BAD_COUNT = 5;
inline constexpr int SAVE_BAD_STRING = 6;
inline constexpr int SAVE_CYCLE = 7;
inline constexpr int SAVE_BAD_HEADER = 8;
inline constexpr int SAVE_BAD_VERSION = 9;
inline constexpr int SAVE_BAD_VALUE = 10;
inline constexpr int SAVE_WRITE_FAILED = 11;
