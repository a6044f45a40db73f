// Umbrella header of the crossor platform layer: includes every public header it exports.
#pragma once
