// Umbrella header of the gapsor library: includes every public header it exports.
#pragma once
