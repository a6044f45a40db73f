// Debug switches, the debug file and the writers of debug prints.
#include <cstring>
#include <vector>

#include "solcore/debug.hxx"

namespace {

// Keeps a registry of named debug switches and writes labelled values to a given stream. Each
// switch enters the registry in its constructor and leaves it in its destructor, and is found by
// name to have its level set. The list is a local static, so it exists before the first switch
// registers, whatever the order of static initialisation. Printing ends in vorn_vfprintf, which
// turns a null stream or format into no output.
std::vector<module_debug*>& switches() {
    static std::vector<module_debug*> list;
    return list;
}

// Width of the label column of the debug writers.
constexpr int label_width = 24;

// Pads on the right but never cuts: a 3-character title gets 21 spaces, while one of 24 or more
// runs straight into the value.
void write_label(const char* title, FILE* fp) {
    vorn_fprintf(fp, "%-*s", label_width, title ? title : "");
}

}  // namespace

FILE* debug_file_ptr = stderr;

void set_debug_file(FILE* fp) { debug_file_ptr = fp ? fp : stderr; }

FILE* debug_input_ptr = stdin;

void set_debug_input(FILE* fp) { debug_input_ptr = fp ? fp : stdin; }

int vorn_getchar() { return std::fgetc(debug_input_ptr); }

module_debug::module_debug(const char* name) : name_(name ? name : "") {
    switches().push_back(this);
}

module_debug::~module_debug() {
    std::vector<module_debug*>& list = switches();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (*it == this) {
            list.erase(it);
            // The erase invalidates the iterator, so the loop must end here.
            break;
        }
}

// Names must match exactly, and of two switches with one name the first registered is returned.
module_debug* find_module_debug(const char* name) {
    if (!name) return nullptr;
    for (module_debug* candidate : switches())
        if (std::strcmp(candidate->name(), name) == 0) return candidate;
    return nullptr;
}

bool set_module_debug(const char* name, int level) {
    module_debug* found = find_module_debug(name);
    if (!found) return false;
    found->set_level(level);
    return true;
}

module_debug api_module_header("api");

int vorn_vfprintf(FILE* fp, const char* format, va_list args) {
    if (!fp || !format) return 0;
    return std::vfprintf(fp, format, args);
}

int vorn_fprintf(FILE* fp, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int written = vorn_vfprintf(fp, format, args);
    va_end(args);
    return written;
}

int vorn_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int written = vorn_vfprintf(debug_file_ptr, format, args);
    va_end(args);
    return written;
}

void debug_title(const char* title, FILE* fp) { write_label(title, fp); }

void debug_newline(FILE* fp) { vorn_fprintf(fp, "\n"); }

void debug_string(const char* title, const char* value, FILE* fp) {
    write_label(title, fp);
    // Passing null to %s is undefined, hence the substitute text.
    vorn_fprintf(fp, "%s\n", value ? value : "(null)");
}

void debug_int(const char* title, int value, FILE* fp) {
    write_label(title, fp);
    vorn_fprintf(fp, "%d\n", value);
}

void debug_real(const char* title, double value, FILE* fp) {
    write_label(title, fp);
    // With 15 significant digits 0.1 prints as 0.1; 17 would give 0.10000000000000001.
    vorn_fprintf(fp, "%.*g\n", 15, value);
}

void debug_pointer(const void* pointer, FILE* fp) {
    if (pointer)
        vorn_fprintf(fp, "%p", pointer);
    else
        vorn_fprintf(fp, "(nil)");
}

void debug_old_pointer(const char* title, const void* pointer, FILE* fp) {
    write_label(title, fp);
    debug_pointer(pointer, fp);
    vorn_fprintf(fp, "\n");
}

void debug_new_pointer(const char* title, const void* pointer, FILE* fp) {
    write_label(title, fp);
    debug_pointer(pointer, fp);
    vorn_fprintf(fp, " (new)\n");
}
