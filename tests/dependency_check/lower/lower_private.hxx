// Private header of the fixture's lowest library.
#pragma once
inline int lower_secret() { return 3; }
