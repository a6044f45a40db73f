// The two last steps of the vertex-blend surface choice: the rolling-ball vertex blend (a
// (3, 2) ring whose two cross circles are equal: a ball of their radius rolls on from one
// round's end to the other's between the face they share and the odd round's sheet face) and
// the n-sided patch (docs/blending.md, "Vertex-blend geometry").
#include <cmath>
#include <memory>
#include <vector>

#include "rondix/blend_debug.hxx"
#include "rondix/blend_geometry.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/const_round.hxx"
#include "rondix/segment_records.hxx"
#include "rondix/vblend_attrib.hxx"
#include "rondix/vblend_geometry.hxx"
#include "rondix/vertex_mates.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/options.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

// Fills a three-sided vertex ring with the surface of a temporary constant-radius round, or fits a
// spline patch to the ring. rolling_ball_fits gives the three records their roles, starting from
// the one without a cross curve, lets the round find its geometry between two end segends, and
// copies springs, pcurves and surface into the ring before the round goes. Its possible flag tells
// the caller whether a failure came after the shape had already qualified. vertex_surface_fits
// works from the chain and the bulge alone, and replaces the surface only on success.
extern option_header v_blend_rb_option;
extern option_header v_blend_nsurf_option;

namespace {

bool tracing(int level) { return blend1_module_header.on(level); }
FACE* face_of(const COEDGE* c) { return c != nullptr && c->loop() != nullptr ? c->loop()->face() : nullptr; }

// Everything the attempt makes, freed on every path: the two segends, the temporary round
// (which drops its cached geometry as it goes) and the use of the round's geometry.
struct rolling_ball_work {
    segend* start = nullptr;
    segend* end = nullptr;
    ATTRIB_CONST_ROUND* round = nullptr;
    ffblend_geom* geom = nullptr;
    // The use of the geometry is given back before the round that produced it is lost.
    ~rolling_ball_work() {
        delete start;
        delete end;
        if (geom != nullptr) geom->remove();
        if (round != nullptr) round->lose();
    }
};

// The parameters of the face at the start (or end) of a coedge: its pcurve there, (0, 0)
// without one.
par_pos face_pars_at(const COEDGE* c, bool at_start) {
    if (c == nullptr || c->geometry() == nullptr || !c->geometry()->has_equation()) return par_pos(0, 0);
    const pcurve& pc = c->geometry()->equation();
    const interval range = pc.param_range();
    // Start means the low end of the pcurve's own range, so the pcurve is taken to run the same
    // way as the coedge.
    return pc.eval_position(at_start ? range.start_pt() : range.end_pt());
}

// Puts the right intercept inside the face at uv; its position and direction keep their former
// values.
void point_right_intercept_at(segend* s, FACE* face, const par_pos& uv) {
    s->right_intercept.si_rel = si_in_face;
    s->right_intercept.si_ent = face;
    s->right_intercept.face_pars = uv;
}

// A copy of the spring's pcurve on the blend surface (index 1: given directly, else the
// intcurve's first parameter curve) or on the face beyond (index 2: directly, else the
// intcurve's second); null without one.
pcurve* spring_pcurve_of(const point_cur& spring, int index, const char** how) {
    // A non-null result is a new pcurve that the caller owns. The text in how is written only in
    // that case, so after a null result it may still hold the answer of an earlier call.
    const pcurve* direct = index == 1 ? spring.bl_pcur() : spring.other_pcur();
    if (direct != nullptr) {
        *how = "direct";
        return new pcurve(*direct);
    }
    const curve* c = spring.cur();
    if (c != nullptr && c->type() == intcurve_type && static_cast<const intcurve*>(c)->pcur_present(index)) {
        *how = index == 1 ? "as intcur->pcur(1)" : "as right_intcur->pcur(2)";
        return new pcurve(*static_cast<const intcurve*>(c), index);
    }
    return nullptr;
}

void trace_pcurve(const char* label, const pcurve* p) {
    if (!tracing(30)) return;
    vorn_fprintf(debug_file_ptr, "%s", label);
    if (p == nullptr)
        vorn_fprintf(debug_file_ptr, "null");
    else
        p->debug("\t", debug_file_ptr);
}

// The round's springs and surface go into the ring: its right spring (on the odd round's sheet)
// is the cross side that was taken away, its left spring (on the shared face) the spring side
// between the two equal rounds.
void take_rolling_ball_geometry(const ffblend_geom& rb, vsegend* right_vs, vsegend* end_vs, vblend_geom* geom) {
    // The ring receives copies, because rb belongs to a round that ends with the attempt. The
    // caller must have checked that both springs are curves and that the surface exists: none of
    // the three is tested here.
    const point_cur& right = rb.right_spring;
    const point_cur& left = rb.left_spring;
    delete right_vs->cross_cur;
    right_vs->cross_cur = right.cur()->make_copy();
    const char* how = "";
    // Both cross pcurves are replaced even when the spring has none, since an old one would
    // describe the cross curve that was there before.
    delete right_vs->cross_bl_pcur;
    right_vs->cross_bl_pcur = spring_pcurve_of(right, 1, &how);
    if (right_vs->cross_bl_pcur != nullptr && tracing(30))
        vorn_fprintf(debug_file_ptr, "\n\tright_vs->cross_bl_pcur set %s", how);
    trace_pcurve("\n\tright_vs->cross_bl_pcur ", right_vs->cross_bl_pcur);
    delete right_vs->cross_other_pcur;
    right_vs->cross_other_pcur = spring_pcurve_of(right, 2, &how);
    if (right_vs->cross_other_pcur != nullptr && tracing(30))
        vorn_fprintf(debug_file_ptr, "\n\tright_vs->cross_other_pcur set %s", how);
    trace_pcurve("\n\tright_vs->cross_other_pcur ", right_vs->cross_other_pcur);
    if (right.aux_surf() != nullptr) {
        delete right_vs->cross_aux_surf;
        right_vs->cross_aux_surf = right.aux_surf()->make_copy();
    }

    delete end_vs->spring_cur;
    end_vs->spring_cur = left.cur()->make_copy();
    // On the spring side a missing pcurve leaves the record's former one in place, unlike the
    // cross side above.
    if (pcurve* p = spring_pcurve_of(left, 1, &how)) {
        delete end_vs->spring_bl_pcur;
        end_vs->spring_bl_pcur = p;
    }
    if (pcurve* p = spring_pcurve_of(left, 2, &how)) {
        delete end_vs->spring_other_pcur;
        end_vs->spring_other_pcur = p;
    }
    if (left.aux_surf() != nullptr) {
        delete end_vs->spring_aux_surf;
        end_vs->spring_aux_surf = left.aux_surf()->make_copy();
    }
    delete geom->blend_surf;
    geom->blend_surf = rb.blend_surf->make_copy();
}

}  // namespace

// Returns 1 with the ring and surface filled in, or 0. With 0, possible separates two cases: 0
// means the ring has the wrong shape and the caller may try something else, 1 means two equal
// circles were found but the ball could not be made, and make_vbl_surface then gives up instead of
// going on to the patch.
int rolling_ball_fits(int n_segs, int n_coinc, ATTRIB_VBLEND*, vblend_geom* geom, COEDGE* spring_coedge,
                      COEDGE* sheet_coedge, int& possible) {
    possible = 0;
    if (tracing(30))
        vorn_fprintf(debug_file_ptr, "\n\trolling_ball_fits called: n_segs=%d n_coinc=%d", n_segs, n_coinc);
    if (!v_blend_rb_option.on() || n_segs != 3 || n_coinc != 2 || geom == nullptr) return 0;
    std::vector<vsegend*> ring;
    // The walk ends at a null link or when the count is reached, so a chain that closes on itself
    // is still listed once.
    const int n = distinct_chain_length(geom->vseg_chain, [](vsegend* v) { return v->next; });
    for (vsegend* v = geom->vseg_chain; v != nullptr && static_cast<int>(ring.size()) < n; v = v->next) ring.push_back(v);
    int right = -1;
    // The side without a cross curve is where the ball's right spring will go. make_vbl_surface
    // makes this gap beforehand by lifting out the cross curve marked as removable.
    for (int i = 0; i < static_cast<int>(ring.size()); ++i)
        if (ring[i]->cross_cur == nullptr) {
            right = i;
            break;
        }
    if (right < 0) {
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\tx_vs not set");
        return 0;
    }
    // The other two records follow in ring order: with right = 2 in a ring of three, end_vs is
    // ring[0] and start_vs is ring[1].
    vsegend* right_vs = ring[right];
    vsegend* end_vs = ring[(right + 1) % ring.size()];
    vsegend* start_vs = ring[(right + 2) % ring.size()];
    // The odd side must touch both neighbours, while the far ends of those neighbours must be
    // apart. That gap between end_vs and start_vs is what the left spring has to bridge on the
    // shared face.
    if ((start_vs->end_pos - right_vs->start_pos).len() >= resabs || (end_vs->start_pos - right_vs->end_pos).len() >= resabs ||
        (end_vs->end_pos - start_vs->start_pos).len() < resabs) {
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\tx_vs not set");
        return 0;
    }
    const curve* a = start_vs->cross_cur;
    const curve* b = end_vs->cross_cur;
    if (a == nullptr || b == nullptr || a->type() != ellipse_type || b->type() != ellipse_type ||
        static_cast<const ellipse*>(a)->radius_ratio() == 0.0 || static_cast<const ellipse*>(b)->radius_ratio() == 0.0) {
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\tnot circles");
        return 0;
    }
    const auto* start_circle = static_cast<const ellipse*>(a);
    const auto* end_circle = static_cast<const ellipse*>(b);
    if (std::fabs(start_circle->major_radius() - end_circle->major_radius()) >= resabs) {
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\tnot equal circles");
        return 0;
    }
    // Set before the coedges and blends are looked up, so a failure in those lookups also counts
    // as a possible ball that was not made.
    possible = 1;
    if (spring_coedge == nullptr || sheet_coedge == nullptr) return 0;
    // The previous coedge ends at the vertex, so its partner starts there: this is the next coedge
    // round the vertex, the same step that vertex_blend_vsegment calls nc.
    COEDGE* c_start = spring_coedge->previous() != nullptr ? spring_coedge->previous()->partner() : nullptr;
    if (c_start == nullptr) return 0;
    ATTRIB_FFBLEND* a_end = find_ffblend(spring_coedge->edge());
    ATTRIB_FFBLEND* a_start = find_ffblend(c_start->edge());
    if (a_end == nullptr || a_start == nullptr || a_end->sheet_face(0) == nullptr || a_start->sheet_face(0) == nullptr)
        return 0;
    // Declared before the first allocation, so the early returns below need no cleanup of their
    // own.
    rolling_ball_work work;
    work.start = ext_segend_of_eval_bl_edge(a_start, c_start, c_start->sense() == REVERSED);
    work.end = ext_segend_of_eval_bl_edge(a_end, spring_coedge, spring_coedge->sense() == FORWARD);
    if (work.start == nullptr || work.end == nullptr) return 0;

    FACE* spring_face = face_of(spring_coedge);
    FACE* sheet_face = face_of(sheet_coedge);
    // The face shared by the two equal rounds is given first and the odd round's sheet second,
    // which is why the left spring is later taken as the shared-face side and the right spring as
    // the sheet side.
    work.round = new ATTRIB_CONST_ROUND(nullptr, start_circle->major_radius(), 0.0, 0.0, spring_face, sheet_face, 0.0,
                                        0.0, 1, 1, bl_how_default);
    // The defining plane stands midway along the roll and faces from start to end: centres (0,0,0)
    // and (4,0,0) give the point (2,0,0) and the normal (1,0,0).
    const position mid = interpolate(0.5, start_circle->centre(), end_circle->centre());
    work.round->set_def_plane(plane(mid, normalise(end_circle->centre() - start_circle->centre())));
    work.round->set_cvxty(a_end->cvxty());
    // The next coedge starts where sheet_coedge ends, and the previous one ends where it starts.
    // The two parameter points are therefore the ends of sheet_coedge, read from the pcurves of
    // its neighbours.
    point_right_intercept_at(work.start, sheet_face, face_pars_at(sheet_coedge->next(), /*at_start=*/true));
    point_right_intercept_at(work.end, sheet_face, face_pars_at(sheet_coedge->previous(), /*at_start=*/false));
    if (tracing(40)) {
        vorn_fprintf(debug_file_ptr, "\n\trevised start_segend:\n");
        work.start->debug(debug_file_ptr);
        vorn_fprintf(debug_file_ptr, "\n\trevised end_segend:\n");
        work.end->debug(debug_file_ptr);
    }
    // A result without a surface, or with a spring that is no curve, is refused before the ring is
    // touched, so the ring is still as it was when 0 is returned here.
    work.geom = work.round->find_ffblend_geometry(0, 0, work.start, work.end, NULL_REF);
    if (work.geom == nullptr || work.geom->blend_surf == nullptr || !work.geom->left_spring.is_curve() ||
        !work.geom->right_spring.is_curve()) {
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\tfailed to find rb_vb geom (rb_possible T)");
        return 0;
    }
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\n\trb_vb geom found is\n");
        work.geom->debug(debug_file_ptr);
    }
    take_rolling_ball_geometry(*work.geom, right_vs, end_vs, geom);
    // The cross pcurves are made on the two temporary segends, which are freed on return; that is
    // why the ring gets copies of them below.
    make_cross_pcurve(work.start, work.geom, 0);
    make_cross_pcurve(work.end, work.geom, 1);
    // If no cross pcurve was made, the record keeps the one it had.
    if (work.start->cross_pcurve != nullptr) {
        delete start_vs->cross_bl_pcur;
        start_vs->cross_bl_pcur = new pcurve(*work.start->cross_pcurve);
    }
    if (work.end->cross_pcurve != nullptr) {
        delete end_vs->cross_bl_pcur;
        end_vs->cross_bl_pcur = new pcurve(*work.end->cross_pcurve);
    }
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\trb_vb geom found");
    return 1;
}

// The last resort. On failure the existing surface stays, and the caller sees the outcome in
// blend_surf as well as in the return value.
int vertex_surface_fits(ATTRIB_VBLEND* att, vblend_geom* geom) {
    if (!v_blend_nsurf_option.on() || att == nullptr || geom == nullptr) return 0;
    surface* made = make_vertex_spline_surface(geom->vseg_chain, att->bulge(), 0.0);
    if (made == nullptr) return 0;
    delete geom->blend_surf;
    geom->blend_surf = made;
    return 1;
}
