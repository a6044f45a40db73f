// Options: named behaviour switches with an integer, real or string value and a default, looked
// up by name. In a registered name a "#" marks where the shortest accepted abbreviation ends:
// "bl_rem#ote_ints" is found as "bl_rem", "bl_remo", ... "bl_remote_ints" but not as "bl_re".
#pragma once

#include "solcore/export.hxx"

#include <string>
#include <vector>

enum class option_type { int_option, real_option, string_option };

class SOLCORE_API option_header {
public:
    option_header(const char* name, int default_value);
    option_header(const char* name, double default_value);
    option_header(const char* name, const char* default_value);
    ~option_header();
    option_header(const option_header&) = delete;
    option_header& operator=(const option_header&) = delete;

    // The name as registered (with its "#") and the full name (without it).
    const char* registered_name() const { return registered_name_.c_str(); }
    const char* name() const { return full_name_.c_str(); }
    option_type type() const { return type_; }
    // Whether `candidate` names this option: the full name or an abbreviation of it that is at
    // least as long as the part before the "#".
    bool matches(const char* candidate) const;

    // Nonzero integer or real, non-empty string.
    bool on() const;
    // The value as an integer (a real is truncated; a string gives 0), as a real and as text.
    int value() const;
    int count() const { return value(); }
    double real_value() const;
    const char* string_value() const;

    // Setting converts between integer and real; text given to a numeric option must be a
    // number, otherwise nothing changes and false is returned.
    void set(int value);
    void set(double value);
    bool set(const char* value);
    void reset();  // back to the default; the push stack is emptied

    // Keeps the current value on a stack and sets a new one; `pop` puts back the last kept
    // value and returns false when nothing was kept.
    void push(int value);
    void push(double value);
    bool push(const char* value);
    bool pop();

private:
    struct stored_value {
        long long integer = 0;
        double real = 0.0;
        std::string text;
    };
    stored_value convert(const stored_value& given, option_type given_type) const;

    std::string registered_name_;
    std::string full_name_;
    std::size_t shortest_ = 0;  // length of the shortest accepted abbreviation
    option_type type_;
    stored_value value_;
    stored_value default_;
    std::vector<stored_value> stack_;
};

// The option named by `name`, or null when none matches: an option whose full name it is, else
// the first registered option of which it is an accepted abbreviation.
SOLCORE_API option_header* find_option(const char* name);
// Every registered option, in order of registration.
SOLCORE_API std::vector<option_header*> all_options();
