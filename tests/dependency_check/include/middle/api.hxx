// Public header of the fixture's middle library, which upper does not link.
#pragma once
inline int middle_value() { return 2; }
