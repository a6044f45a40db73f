// Umbrella header of the makrin library: includes every public header it exports.
#pragma once
