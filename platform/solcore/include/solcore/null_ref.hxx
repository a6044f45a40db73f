// The omitted reference: a caller passes NULL_REF for a reference argument it has no value
// for (an optional input) or wants no value in (an optional output); the callee asks
// is_null_ref(argument) before using it. NULL_REF binds to one sentinel object per type, so a
// reference through a null pointer is never made.
#pragma once

#include <new>
#include <type_traits>

namespace null_ref_detail {

// The sentinel of type T. Types that can be made empty get a real object (a careless write to
// an omitted output then lands harmlessly in it); abstract and other types get storage of the
// right size and alignment that is only ever compared by address.
template <class T>
T& sentinel() {
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
        static T object{};
        return object;
    } else {
        alignas(T) static unsigned char storage[sizeof(T)];
        return *std::launder(reinterpret_cast<T*>(storage));
    }
}

}  // namespace null_ref_detail

struct null_ref_type {
    template <class T>
    operator T&() const {
        return null_ref_detail::sentinel<std::remove_cv_t<T>>();
    }
};

inline constexpr null_ref_type NULL_REF{};

// Whether `argument` was passed as NULL_REF.
template <class T>
bool is_null_ref(const T& argument) {
    return &argument == &null_ref_detail::sentinel<std::remove_cv_t<T>>();
}
