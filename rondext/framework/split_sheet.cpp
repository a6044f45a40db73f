// The crossing of an edge-face round's sheet with the face it rises over, imprinted on that face
// as an edge: the round then falls into an edge-edge piece (the edge and the crossing's edge,
// adding material) and an edge-face piece (the crossing's edge and the face, taking it away),
// each an ordinary blend of one sheet convexity (docs/blending.md, "Blends resting on edges or
// vertices").
#include "rondext/sheet_convexity_split.hxx"

#include <memory>
#include <vector>

#include "crossor/intersections.hxx"
#include "rondext/abl_errors.hxx"
#include "rondext/blend_segments.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "toplix/euler_ops.hxx"

namespace {

// Where the crossing passes through the inside of one boundary edge of the face: the coedge of
// the face's loop and the point.
struct boundary_crossing {
    COEDGE* coedge = nullptr;
    position point;
    double param = 0.0;  // on the crossing
};

bool strictly_inside_edge(EDGE* e, const position& p) {
    return (p - e->start_pos()).len() > 10.0 * resabs && (p - e->end_pos()).len() > 10.0 * resabs;
}

}  // namespace

EDGE* imprint_sheet_convexity_split(const sheet_convexity_split& split) {
    FACE* face = split.crossed;
    if (face == nullptr || split.crossing == nullptr || face->geometry() == nullptr || face->loop() == nullptr ||
        face->loop()->next() != nullptr)
        return nullptr;
    std::vector<boundary_crossing> found;
    bool through_vertex = false;
    walk_loop(face->loop()->start(), rondext_abl_errmod.message_code(ABL_INCONS_SEGMS), [&](COEDGE* c) {
        EDGE* e = c->edge();
        if (e->geometry() == nullptr) return true;
        std::unique_ptr<curve> along(e->geometry()->equation().make_copy());
        const double lo = e->sense() == REVERSED ? -e->end_param() : e->start_param();
        const double hi = e->sense() == REVERSED ? -e->start_param() : e->end_param();
        along->limit(interval(lo, hi));
        curve_curve_int* meets = int_cur_cur(*along, *split.crossing, get_edge_box(e).enlarged(10.0 * resabs));
        for (curve_curve_int* m = meets; m != nullptr; m = m->next) {
            if (!split.range.bounded() || (m->param2 > split.range.start_pt() - resabs &&
                                           m->param2 < split.range.end_pt() + resabs)) {
                if (!strictly_inside_edge(e, m->int_point)) through_vertex = true;
                else found.push_back({c, m->int_point, m->param2});
            }
        }
        delete_curve_curve_ints(meets);
        return true;
    });
    // The crossing enters and leaves the face once, through the inside of two edges.
    if (through_vertex || found.size() != 2 || found[0].coedge->edge() == found[1].coedge->edge()) return nullptr;
    const boundary_crossing& first = found[0].param < found[1].param ? found[0] : found[1];
    const boundary_crossing& second = found[0].param < found[1].param ? found[1] : found[0];
    // The edge runs along the crossing from its first meeting to its second: from the end of the
    // coedge before the first point to the start of the coedge after the second.
    COEDGE* into_first = abl_split_coedge(first.coedge, first.point);
    COEDGE* before_first = into_first->previous();
    COEDGE* after_second = abl_split_coedge(second.coedge, second.point);
    std::unique_ptr<curve> crossing(split.crossing->make_copy());
    crossing->limit(interval(first.param, second.param));
    EDGE* made = nullptr;
    // aded joins prev's end to next's start and splits the loop: the new face takes the surface.
    COEDGE* c = aded(before_first, after_second, make_curve(*crossing), face->geometry(), nullptr, nullptr, 0);
    made = c ? c->edge() : nullptr;
    (void)into_first;
    return made;
}

