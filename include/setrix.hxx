// Umbrella header of the setrix library: includes every public header it exports.
#pragma once
