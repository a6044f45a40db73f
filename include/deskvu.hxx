// Umbrella header of the deskvu library: includes every public header it exports.
#pragma once
