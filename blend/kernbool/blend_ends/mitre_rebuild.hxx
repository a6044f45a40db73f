// The rebuild of a mitred sheet end once its corners, gaps, capping corners and cross curve
// are decided: what the decision hands over and the step that rebuilds the end. Internal to
// the mitre sources.
#pragma once

#include <memory>

#include "crossor/surf_surf.hxx"
#include "solcore/values.hxx"

class COEDGE;
class FACE;
class PCURVE;
class surface;

// One side of the mitre: its corner, the gap edge (from the corner to the gap end along the
// gap curve) and the triangular capping face on the lateral face.
struct mitre_side {
    position corner;
    bool gap = false;
    position gap_end;
    std::unique_ptr<surf_surf_int> gap_curve;
    PCURVE* gap_pcurve = nullptr;  // not owned: a spring coedge's, shared by the gap edge
    bool cap = false;
    position cap_corner;
    FACE* lateral = nullptr;  // null when both blends lie on one face on this side
};

struct mitre_rebuild {
    mitre_side left, right;
    std::unique_ptr<surf_surf_int> cross, second_cross;
    bool two_pieces = false;
    position junction;
    COEDGE* this_sc = nullptr;
    COEDGE* this_coedge = nullptr;
    COEDGE* this_partner = nullptr;
    COEDGE* l2 = nullptr;
    COEDGE* r2 = nullptr;
    const surface* s2 = nullptr;
    bool univex = false;
    bool cvx = false;
};

// Replaces the old cross edge by the gap, cross and capping edges; returns the new cross sheet
// coedge (in the sheet's outer region).
COEDGE* rebuild_mitred_end(mitre_rebuild& b);
