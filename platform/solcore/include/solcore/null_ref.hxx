// The omitted reference: a caller passes NULL_REF for a reference argument it has no value
// for (an optional input) or wants no value in (an optional output); the callee asks
// is_null_ref(argument) before using it. NULL_REF binds to one sentinel object per type, so a
// reference through a null pointer is never made.
#pragma once

#include "solcore/export.hxx"

#include <cstddef>
#include <new>
#include <type_traits>
#include <typeinfo>

namespace null_ref_detail {

// The one sentinel of the type named `type_name` in the process, made by `make` in storage of
// `size` bytes aligned to `alignment` on the first request from any library. Keyed by the
// type's name rather than held in a template's static object: a library built with hidden
// symbols holds its own copy of every template instance, and a NULL_REF passed across its
// boundary must still be recognised (docs/layout.md, "Public and internal headers").
SOLCORE_API void* shared_sentinel(const char* type_name, std::size_t size, std::size_t alignment, void (*make)(void*));

// The sentinel of type T. Types that can be made empty get a real object (a careless write to
// an omitted output then lands harmlessly in it); abstract and other types get storage of the
// right size and alignment that is only ever compared by address.
template <class T>
SOLCORE_API T& sentinel() {
    static T* const object = static_cast<T*>(shared_sentinel(typeid(T).name(), sizeof(T), alignof(T), [](void* at) {
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) ::new (at) T{};
    }));
    return *object;
}

}  // namespace null_ref_detail

struct SOLCORE_API null_ref_type {
    template <class T>
    operator T&() const {
        return null_ref_detail::sentinel<std::remove_cv_t<T>>();
    }
};

inline constexpr null_ref_type NULL_REF{};

// Whether `argument` was passed as NULL_REF.
template <class T>
SOLCORE_API bool is_null_ref(const T& argument) {
    return &argument == &null_ref_detail::sentinel<std::remove_cv_t<T>>();
}
