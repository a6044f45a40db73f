// Umbrella header of the shadix platform layer: includes every public header it exports.
#pragma once
