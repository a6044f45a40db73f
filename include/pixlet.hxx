// Umbrella header of the pixlet library: includes every public header it exports.
#pragma once
