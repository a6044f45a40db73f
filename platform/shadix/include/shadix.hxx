// Umbrella header of the shadix platform layer: includes every public header it exports.
#pragma once

#include "shadix/errors.hxx"
#include "shadix/image_output.hxx"
