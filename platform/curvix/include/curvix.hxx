// Umbrella header of the curvix platform layer: includes every public header it exports.
#pragma once
