// Public header of the fixture's lowest library.
#pragma once
inline int lower_value() { return 1; }
