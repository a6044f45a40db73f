// The registry of options and the option values with their push stack.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "solcore/options.hxx"

namespace {

// Options add themselves to one shared list when constructed and leave it when destroyed, and
// find_option searches that list in registration order. An option holds a default, a current value
// and a stack of saved values; set passes what it is given through convert, so the value is stored
// in the form the option's type needs. push saves the current value around a set and pop restores
// it, while reset goes back to the default. The list is a function-local static, so global options
// in other source files can register whatever the order of initialisation.
std::vector<option_header*>& registry() {
    static std::vector<option_header*> list;
    return list;
}

// Reads a whole string as a number; false when it is not one.
bool parse_number(const char* text, double& number) {
    if (!text || !*text) return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, hence the reset first. "2.5mm"
    // fails because end stops at the m, "1e999" because it overflows, and "inf" because it is not
    // finite.
    errno = 0;
    number = std::strtod(text, &end);
    return errno == 0 && end && *end == '\0' && std::isfinite(number);
}

}  // namespace

option_header::option_header(const char* name, int default_value)
    : registered_name_(name ? name : ""), type_(option_type::int_option) {
    default_.integer = default_value;
    default_.real = default_value;
    reset();
    // A '#' marks where the shortest accepted abbreviation ends and is not part of the name:
    // "abc#def" gives the full name "abcdef" and shortest_ 3, so "abc" and "abcde" match but "ab"
    // does not. Without a '#' the whole name is required.
    std::size_t mark = registered_name_.find('#');
    full_name_ = registered_name_;
    if (mark != std::string::npos) full_name_.erase(mark, 1);
    shortest_ = mark == std::string::npos ? full_name_.size() : mark;
    registry().push_back(this);
}

option_header::option_header(const char* name, double default_value) : option_header(name, 0) {
    type_ = option_type::real_option;
    default_.integer = static_cast<long long>(default_value);
    default_.real = default_value;
    // The delegated constructor has already copied an integer 0 into value_, so the current value
    // must be taken again from the real default.
    reset();
}

option_header::option_header(const char* name, const char* default_value)
    : option_header(name, 0) {
    type_ = option_type::string_option;
    default_.text = default_value ? default_value : "";
    reset();
}

option_header::~option_header() {
    std::vector<option_header*>& list = registry();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (*it == this) {
            list.erase(it);
            break;
        }
}

bool option_header::matches(const char* candidate) const {
    if (!candidate) return false;
    std::size_t length = std::strlen(candidate);
    return length >= shortest_ && length <= full_name_.size() &&
           full_name_.compare(0, length, candidate) == 0;
}

bool option_header::on() const {
    switch (type_) {
    case option_type::int_option: return value_.integer != 0;
    case option_type::real_option: return value_.real != 0.0;
    case option_type::string_option: return !value_.text.empty();
    }
    return false;
}

int option_header::value() const {
    return type_ == option_type::string_option ? 0 : static_cast<int>(value_.integer);
}

double option_header::real_value() const {
    if (type_ == option_type::string_option) return 0.0;
    return type_ == option_type::real_option ? value_.real : static_cast<double>(value_.integer);
}

const char* option_header::string_value() const { return value_.text.c_str(); }

option_header::stored_value option_header::convert(const stored_value& given,
                                                   option_type given_type) const {
    stored_value result;
    double number = given_type == option_type::real_option ? given.real
                                                           : static_cast<double>(given.integer);
    if (type_ == option_type::string_option) {
        result.text = given_type == option_type::string_option ? given.text
                      : given_type == option_type::int_option ? std::to_string(given.integer)
                                                              : std::to_string(given.real);
        return result;
    }
    // Both numeric fields are filled, but the accessors read the one that fits type_: 2.7 set on
    // an integer option stores integer 2, and real_value() then returns 2.0.
    result.real = number;
    result.integer = static_cast<long long>(number);
    return result;
}

void option_header::set(int value) {
    stored_value given;
    given.integer = value;
    value_ = convert(given, option_type::int_option);
}

void option_header::set(double value) {
    stored_value given;
    given.real = value;
    value_ = convert(given, option_type::real_option);
}

bool option_header::set(const char* value) {
    stored_value given;
    if (type_ == option_type::string_option) {
        given.text = value ? value : "";
        value_ = convert(given, option_type::string_option);
        return true;
    }
    double number = 0.0;
    if (!parse_number(value, number)) return false;
    given.real = number;
    value_ = convert(given, option_type::real_option);
    return true;
}

void option_header::reset() {
    value_ = default_;
    // Saved values go too, so a pop after a reset returns false and cannot bring an older value
    // back.
    stack_.clear();
}

void option_header::push(int value) {
    stack_.push_back(value_);
    set(value);
}

void option_header::push(double value) {
    stack_.push_back(value_);
    set(value);
}

bool option_header::push(const char* value) {
    // The old value goes on the stack only once the text has been accepted, so a push that returns
    // false must not be paired with a pop.
    stored_value kept = value_;
    if (!set(value)) return false;
    stack_.push_back(kept);
    return true;
}

bool option_header::pop() {
    if (stack_.empty()) return false;
    value_ = stack_.back();
    stack_.pop_back();
    return true;
}

option_header* find_option(const char* name) {
    if (!name || !*name) return nullptr;
    // A full name wins over an abbreviation of a longer name registered earlier.
    for (option_header* option : registry())
        if (std::strcmp(option->name(), name) == 0) return option;
    // When an abbreviation fits several options, the one registered first is returned.
    for (option_header* option : registry())
        if (option->matches(name)) return option;
    return nullptr;
}

std::vector<option_header*> all_options() { return registry(); }
