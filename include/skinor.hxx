// Umbrella header of the skinor library: includes every public header it exports.
#pragma once
