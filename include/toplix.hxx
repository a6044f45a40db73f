// Umbrella header of the toplix library: includes every public header it exports.
#pragma once
