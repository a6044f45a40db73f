// Small models for the blend attribute tests: the shared attribute-test owners, save and
// restore round trip and print capture, and a lookup of the blend attribute.
#pragma once

#include "../support/attribute_test_models.hxx"
#include "rondix.hxx"

using blend_models = attribute_models;

inline ATTRIB_BLEND* find_blend(const ENTITY* owner) {
    return static_cast<ATTRIB_BLEND*>(find_attrib(owner, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, -1, -1));
}
