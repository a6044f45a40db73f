// Umbrella header of the rondix library: includes every public header it exports.
#pragma once
