// Umbrella header of the rondext library: includes every public header it exports.
#pragma once
