// Small models for the Boolean attribute tests: the shared attribute-test owners, save and
// restore round trip and print capture, and a typed lookup of a system attribute; the code or
// the detail of the error a call raises; and a body without lumps.
#pragma once

#include "attribute_test_models.hxx"
#include "setrix.hxx"
#include "solcore/errors.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"
#include "makrin/primitives.hxx"

#include <gtest/gtest.h>

#include <string>

using attrib_models = attribute_models;

template <class T>
T* find_sys_attrib(const ENTITY* owner, int type) {
    return static_cast<T*>(find_attrib(owner, ATTRIB_SYS_TYPE, type, -1, -1));
}

// The code of the error the call raises, -1 when it returns normally.
template <class F>
err_mess_type raised(F&& f) {
    try {
        f();
    } catch (const error_exception& e) {
        return e.code();
    }
    return -1;
}

// The detail of the INTERNAL_INCONS error the call raises, or "no error".
template <class Call>
std::string detail_of(Call&& call) {
    try {
        call();
    } catch (const error_exception& e) {
        EXPECT_STREQ(find_err_ident(e.code()), "INTERNAL_INCONS");
        return e.detail();
    }
    return "no error";
}

// A ball of the radius about the origin, and a torus about the z axis.
inline BODY* made_sphere(double radius) {
    BODY* b = nullptr;
    api_make_sphere(radius, b);
    return b;
}

inline BODY* made_torus(double major, double minor) {
    BODY* b = nullptr;
    api_make_torus(major, minor, b);
    return b;
}

// A body without lumps (an empty result), made from a unit block whose lump is deleted; the
// caller deletes the body.
inline BODY* empty_body() {
    BODY* empty = nullptr;
    EXPECT_TRUE(api_make_cuboid(1, 1, 1, empty).ok());
    for (LUMP* l = empty->lump(); l != nullptr;) {
        LUMP* next = l->next();
        delete_lump(l);
        l = next;
    }
    empty->set_lump(nullptr);
    return empty;
}
