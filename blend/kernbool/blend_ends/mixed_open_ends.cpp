// Mixed-convexity open ends: capping faces on the body faces beyond the end.
#include "rondix/open_ends.hxx"

int process_mixed_open_end(COEDGE*, COEDGE*, ffsegment*, int, bl_ed_convexity, bool, bool, FACE*, FACE*, int&, int&) {
    return 0;
}
