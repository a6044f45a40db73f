// Trace output: named debug switches with levels, the debug file, and the writers that saved
// classes use to print themselves. Levels go in tens: 10 banners, 20 details, 30 and 40 dumps.
#pragma once

#include "solcore/export.hxx"

#include <cstdarg>
#include <cstdio>

// A named switch, registered when made; its level starts at 0 (silent). Switches are meant to
// live at namespace scope for the whole run.
class SOLCORE_API module_debug {
public:
    explicit module_debug(const char* name);
    ~module_debug();
    module_debug(const module_debug&) = delete;
    module_debug& operator=(const module_debug&) = delete;

    const char* name() const { return name_; }
    int level() const { return level_; }
    void set_level(int level) { level_ = level; }
    // Whether output at `threshold` (10, 20, ...) is switched on.
    bool on(int threshold) const { return level_ >= threshold; }

private:
    const char* name_;
    int level_ = 0;
};

// The switch with this name, or null.
SOLCORE_API module_debug* find_module_debug(const char* name);
// Sets the level of a named switch; returns false when there is none.
SOLCORE_API bool set_module_debug(const char* name, int level);

// The kernel's API switch, which gates the frame's "calling" and "leaving" lines.
extern SOLCORE_API module_debug api_module_header;

// The debug file: standard error unless set. Setting null goes back to standard error.
extern SOLCORE_API FILE* debug_file_ptr;
SOLCORE_API void set_debug_file(FILE* fp);

// Formatted output; a null file writes nothing. `vorn_printf` writes to the debug file.
SOLCORE_API int vorn_fprintf(FILE* fp, const char* format, ...) __attribute__((format(printf, 2, 3)));
SOLCORE_API int vorn_vfprintf(FILE* fp, const char* format, va_list args);
SOLCORE_API int vorn_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The debug input, read by interactive debug pauses: standard input unless set. Setting null
// goes back to standard input. `vorn_getchar` reads one character from it (EOF at its end).
extern SOLCORE_API FILE* debug_input_ptr;
SOLCORE_API void set_debug_input(FILE* fp);
SOLCORE_API int vorn_getchar();

// Writers used by the classes' debug prints. `debug_title` writes a label padded so that values
// line up, and the caller writes the rest of the line; the others write a whole labelled line
// ("title value\n"). The file defaults to the debug file; a null file writes nothing.
SOLCORE_API void debug_title(const char* title, FILE* fp = debug_file_ptr);
SOLCORE_API void debug_newline(FILE* fp = debug_file_ptr);
SOLCORE_API void debug_string(const char* title, const char* value, FILE* fp = debug_file_ptr);
SOLCORE_API void debug_int(const char* title, int value, FILE* fp = debug_file_ptr);
SOLCORE_API void debug_real(const char* title, double value, FILE* fp = debug_file_ptr);
// A pointer as printed by "%p"; null prints "(nil)" the same on every system.
SOLCORE_API void debug_pointer(const void* pointer, FILE* fp = debug_file_ptr);
// Pointers to entities already printed ("old") and to be printed next ("new"), with a label.
SOLCORE_API void debug_old_pointer(const char* title, const void* pointer, FILE* fp = debug_file_ptr);
SOLCORE_API void debug_new_pointer(const char* title, const void* pointer, FILE* fp = debug_file_ptr);
