// Umbrella header of the shadix platform layer: includes every public header it exports.
#pragma once

#include "shadix/backends.hxx"
#include "shadix/errors.hxx"
#include "shadix/image_output.hxx"
#include "shadix/scene.hxx"
#include "shadix/scene_entities.hxx"
