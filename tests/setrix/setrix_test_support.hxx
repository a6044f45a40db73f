// Small models for the Boolean attribute tests: the shared attribute-test owners, save and
// restore round trip and print capture, and a typed lookup of a system attribute.
#pragma once

#include "../support/attribute_test_models.hxx"
#include "setrix.hxx"

using attrib_models = attribute_models;

template <class T>
T* find_sys_attrib(const ENTITY* owner, int type) {
    return static_cast<T*>(find_attrib(owner, ATTRIB_SYS_TYPE, type, -1, -1));
}
