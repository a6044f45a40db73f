// Pinch points of a face's surface and the sheets of the coedges that leave one
// (pinch_points.hxx).
#include "pinch_points.hxx"

#include "graph_spokes.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

#include <cmath>
#include <unordered_set>
#include <vector>

using namespace graph_spokes;

namespace {

// Samples along the collapsed line, and round the point on a sheet.
constexpr int line_samples = 16;
// How far into a sheet (a fraction of the closing period) its normals are taken, and how far
// along a leaving coedge (a fraction of its edge's range) its sheet is read.
constexpr double sheet_step = 1e-3;

// Puts a pair given as (closing, across) into the surface's (u, v) order: for direction 1, closing
// 0.2 and across 5 become u = 5, v = 0.2.
par_pos at(int direction, double closing, double across) {
    return direction == 0 ? par_pos(closing, across) : par_pos(across, closing);
}

// Null when the face, its geometry or its equation is missing, so callers test one pointer.
const surface* surface_of(const FACE* face) {
    return face != nullptr && face->geometry() != nullptr && face->geometry()->has_equation()
               ? &face->geometry()->equation()
               : nullptr;
}

interval across_range(const surface& s, int direction) {
    return direction == 0 ? s.param_range_v() : s.param_range_u();
}

}  // namespace

bool in_working_space(FACE* face) {
    const transf* t = get_owner_transf_ptr(face);
    return t == nullptr || t->identity();
}

// Tries u before v and writes `pinch` only on success; a failed call leaves the caller's value as
// it was.
bool find_pinch_point(const FACE* face, const position& p, pinch_point& pinch) {
    const surface* s = surface_of(face);
    if (s == nullptr || !s->parametric()) return false;
    for (int direction : {0, 1}) {
        const bool periodic = direction == 0 ? s->periodic_u() : s->periodic_v();
        if (!periodic) continue;
        const interval closing = direction == 0 ? s->param_range_u() : s->param_range_v();
        const interval across = across_range(*s, direction);
        // Both ranges must be bounded: the seam is read from one, and the samples are interpolated
        // over the other.
        if (!closing.finite() || !across.finite()) continue;
        // Takes 17 points along the seam line, both ends included, and stops at the first one
        // farther than resabs from p. One match is not enough, since an ordinary seam may merely
        // pass through p.
        bool collapsed = true;
        for (int i = 0; i <= line_samples && collapsed; ++i)
            collapsed = (s->eval_position(at(direction, closing.start_pt(), across.interpolate(double(i) / line_samples))) - p)
                            .len() <= resabs;
        if (!collapsed) continue;
        pinch = {face, direction, closing.start_pt(), closing.length()};
        return true;
    }
    return false;
}

int sheet_of_leaving_coedge(const pinch_point& pinch, const COEDGE* leaving) {
    const surface* s = surface_of(pinch.face);
    const EDGE* e = leaving->edge();
    if (s == nullptr || e == nullptr || e->geometry() == nullptr || !e->geometry()->has_equation()) return -1;
    const interval range = e->param_range();
    // The negated test turns away a NaN length as well as zero or a negative one.
    if (!(range.length() > 0.0)) return -1;
    // The edge's parameter a little way from the coedge's start, towards its end.
    const double t = leaving->sense() == FORWARD ? range.start_pt() + sheet_step * range.length()
                                                 : range.end_pt() - sheet_step * range.length();
    // The curve's parameter is the edge's, negated on a reversed edge. With range 0 to 10, a
    // forward coedge is read at 0.01 and a reversed one at 9.99; a reversed edge evaluates its
    // curve at -0.01 or -9.99.
    const position q = e->geometry()->equation().eval_position(e->sense() == REVERSED ? -t : t);
    const par_pos uv = s->param(q);
    // Brings the offset from the seam into one period, since fmod keeps the sign. With seam 0 and
    // period 6, a parameter of -0.01 becomes 5.99, past the half period of 3, hence sheet 1; 0.01
    // gives sheet 0.
    double offset = std::fmod((pinch.direction == 0 ? uv.u : uv.v) - pinch.seam, pinch.period);
    if (offset < 0.0) offset += pinch.period;
    return offset < 0.5 * pinch.period ? 0 : 1;
}

// `pinch` must come from a successful find_pinch_point, as the surface is dereferenced without a
// test. The normals are taken slightly off the seam, at 0.001 or 0.999 of the period, because at
// the point itself there is none.
unit_vector sheet_normal(const pinch_point& pinch, int sheet) {
    const surface& s = *surface_of(pinch.face);
    const interval across = across_range(s, pinch.direction);
    const double closing = pinch.seam + (sheet == 0 ? sheet_step : 1.0 - sheet_step) * pinch.period;
    vector sum(0, 0, 0);
    // Samples sit mid-interval, from 1/32 to 31/32 of the range, so a range that closes on itself
    // does not count its seam twice. The sum needs no division, being normalised at the end.
    for (int i = 0; i < line_samples; ++i)
        sum = sum + vector(s.eval_normal(at(pinch.direction, closing, across.interpolate((i + 0.5) / line_samples))));
    if (pinch.face->sense() == REVERSED) sum = -sum;
    return normalise(sum);
}

// Walks the spokes round the vertex, compares each spoke's sheet with that of its recorded corner,
// and changes the attribute's body coedge only where they differ and one replacement is certain.
void assign_pinch_point_corners(VERTEX* graph_vertex) {
    EDGE* listed = graph_vertex->edge();
    if (listed == nullptr || graph_vertex->geometry() == nullptr) return;
    const position p = graph_vertex->geometry()->coords();
    // The walk needs a coedge that leaves this vertex and has a previous link; when the ring has
    // none, `first` is null and nothing is changed.
    COEDGE* first = find_in_partner_ring(listed->coedge(), false, [graph_vertex](COEDGE* x) {
        return x->start() == graph_vertex && x->previous() != nullptr;
    });
    std::unordered_set<const COEDGE*> seen;
    // The `seen` set ends the walk on return to any spoke already visited, not just the first.
    for (COEDGE* spoke = first; spoke != nullptr && seen.insert(spoke).second; spoke = next_spoke_or_null(spoke)) {
        ATTRIB_INTCOED* a = intcoed(spoke);
        // A spoke along a body edge names the edge's coedge it runs with, not a corner.
        COEDGE* corner = a != nullptr && a->type() != coedge_edge ? a->body_coedge() : nullptr;
        if (corner == nullptr || corner->loop() == nullptr || corner->start() == nullptr) continue;
        FACE* face = corner->loop()->face();
        pinch_point pinch;
        // p is in the graph's space while the pinch test uses the face's untransformed surface, so
        // a face with a real transform is skipped.
        if (face == nullptr || face != a->face() || !in_working_space(face) || !find_pinch_point(face, p, pinch))
            continue;
        const int sheet = sheet_of_leaving_coedge(pinch, spoke);
        // A spoke whose sheet cannot be told is left alone, but a corner giving -1 counts as
        // differing from the spoke's sheet.
        if (sheet < 0 || sheet_of_leaving_coedge(pinch, corner) == sheet) continue;
        // The face's corners at the body vertex on the spoke's sheet.
        std::vector<COEDGE*> on_sheet;
        // Searches every loop of the face, since the corner on the other sheet may belong to a
        // different loop from the recorded one.
        for (LOOP* l = face->loop(); l != nullptr; l = l->next()) {
            COEDGE* c = l->start();
            std::unordered_set<const COEDGE*> walked;
            for (; c != nullptr && walked.insert(c).second; c = c->next())
                if (c->start() == corner->start() && sheet_of_leaving_coedge(pinch, c) == sheet) on_sheet.push_back(c);
        }
        // With no corner on the sheet, or several, the choice would be arbitrary, so the recorded
        // corner stays.
        if (on_sheet.size() != 1) continue;
        trace_pointer("\tpinch point: spoke ", spoke, " goes into the corner before coedge ");
        trace_pointer("", on_sheet.front(), "\n");
        a->set_body_coedge(on_sheet.front());
    }
}
