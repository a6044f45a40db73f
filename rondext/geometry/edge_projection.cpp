// The projected edge: an edge's curve, extended past its ends, projected along a direction
// onto a plane beyond the body, offset within that plane, swept back through the body into a
// sheet and imprinted on the face beside the edge.
#include <cmath>
#include <memory>
#include <utility>

#include "curvix/bs3_curve.hxx"
#include "glidex/sweeping.hxx"
#include "makrin/edges.hxx"
#include "rondext/edge_sheets.hxx"
#include "rondix/blending_api.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/var_vertex_blend_api.hxx"
#include "setrix/staged_booleans.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/copy.hxx"
#include "solcore/curve.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/debug.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_differentials.hxx"

namespace {

constexpr int projection_samples = 100;

// Owns a spline curve of the spline library.
struct bs3_holder {
    bs3_curve c = nullptr;
    explicit bs3_holder(bs3_curve made) : c(made) {}
    ~bs3_holder() { bs3_curve_delete(c); }
    bs3_holder(const bs3_holder&) = delete;
    bs3_holder& operator=(const bs3_holder&) = delete;
};

void debug_curve(const bs3_holder& b, const char* leader) {
    if (!blending_module_header.on(30) || b.c == nullptr) return;
    bs3_curve_debug(b.c, leader, debug_file_ptr);
    vorn_fprintf(debug_file_ptr, "\n________________\n");
}

// The length of the interval the box covers along u.
double box_extent_along(const box& b, const unit_vector& u) {
    double lo = 0.0, hi = 0.0;
    const interval axes[3] = {b.x_range(), b.y_range(), b.z_range()};
    const double d[3] = {u.x(), u.y(), u.z()};
    for (int i = 0; i < 3; ++i) {
        const double a = axes[i].start_pt() * d[i], c = axes[i].end_pt() * d[i];
        lo += std::min(a, c);
        hi += std::max(a, c);
    }
    return hi - lo;
}

COEDGE* wire_coedge(BODY* b) {
    if (b->wire()) return b->wire()->coedge();
    LUMP* l = b->lump();
    SHELL* s = l ? l->shell() : nullptr;
    return s && s->wire() ? s->wire()->coedge() : nullptr;
}

// A copy of the curve the blending library makes of the edge's smooth sequence (the caller's),
// or null; the CURVE it made is lost either way.
curve* smooth_sequence_curve(EDGE* edge) {
    ENTITY_LIST sequence;
    if (!api_smooth_edge_seq(edge, sequence).ok() || sequence.count() == 0) return nullptr;
    CURVE* joined = nullptr;
    EDGE* first = nullptr;
    EDGE* last = nullptr;
    const bool made = api_smooth_edges_to_curve(sequence, joined, first, last).ok();
    curve* copy = made && joined && joined->has_equation() ? joined->equation().make_copy() : nullptr;
    if (joined) joined->lose();
    return copy;
}

}  // namespace

int qel_project(BODY* body, EDGE* edge, int smooth, double offset, int side, vector dir) {
    COEDGE* c = edge ? edge->coedge() : nullptr;
    if (c == nullptr || edge->geometry() == nullptr) return 0;
    if (c->sense() == REVERSED && c->partner()) c = c->partner();
    if (side == 0 && c->partner()) c = c->partner();
    FACE* f = c->loop() ? c->loop()->face() : nullptr;
    if (f == nullptr || f->geometry() == nullptr) return 0;
    // The direction must leave the face: its outward normal, the surface's turned round for a
    // face reversed on its surface (the surface's own would refuse the outward direction there
    // and take an inward one, which sends the offset out of the face).
    const unit_vector na = zq_get_face_normal(f, edge->start()->geometry()->coords());
    const unit_vector nb = zq_get_face_normal(f, edge->end()->geometry()->coords());
    if (na % dir < 0.1 || nb % dir < 0.1) {
        vorn_printf(" Bad outward pointing vector \n");
        return 0;
    }
    std::unique_ptr<curve> own(edge->geometry()->equation().make_copy());
    if (edge->sense() == REVERSED) own->negate();
    const interval range = edge->param_range();
    double t0 = range.start_pt(), t1 = range.end_pt();
    // The extension is a quarter of the edge's own length, with or without the sequence.
    const double length = std::fabs(t1 - t0);
    if (smooth) {
        // The curve of the edge's smooth sequence; without one the request fails, freeing
        // what was made.
        std::unique_ptr<curve> chain(smooth_sequence_curve(edge));
        if (!chain) return 0;
        own = std::move(chain);
        t0 = own->param_range().start_pt();
        t1 = own->param_range().end_pt();
    }
    const double tm = 0.5 * (t0 + t1);
    const interval grown(t0 - 0.25 * length, t1 + 0.25 * length);
    std::unique_ptr<curve> extended(extended_curve(*own, &grown));
    position points[projection_samples];
    const double step = grown.length() / projection_samples;
    for (int i = 0; i < projection_samples; ++i) points[i] = extended->eval_position(grown.start_pt() + i * step);
    bs3_holder b1(bs3_curve_interp(projection_samples, points, nullptr, nullptr));
    debug_curve(b1, "curve 1>>");
    if (b1.c == nullptr) return 0;
    const unit_vector u(dir);
    const double h = box_extent_along(get_body_box(body, nullptr), u);
    const position m = own->eval_position(tm);
    bs3_holder b2(bs3_curve_project(b1.c, m + h * u, u, u));
    debug_curve(b2, "curve 2>>");
    if (b2.c == nullptr) return 0;
    // The spline library offsets to the left of the curve looking down u for a nonzero side:
    // with the curve running like the edge, that is into the forward coedge's face (side 1),
    // and to the right into its partner's face (side 0).
    bs3_holder b3(bs3_curve_offset_by_dist(b2.c, offset, side != 0 ? 1 : 0, u));
    debug_curve(b3, "curve 3>>");
    if (b3.c == nullptr) return 0;
    EDGE* projected = make_edge_bs3_curve(b3.c, NULL_REF, NULL_REF);
    BODY* wire = nullptr;
    if (!api_make_ewire(1, &projected, wire).ok() || wire == nullptr) return 0;
    auto* sheet = static_cast<BODY*>(copy_entity_from_entity(wire));
    wire->lose();
    // The curve was made in the body's own space: the sheet stands where the body does.
    if (sheet && body->transform()) sheet->set_transform(new TRANSFORM(body->transform()->transform()));
    COEDGE* start = sheet ? wire_coedge(sheet) : nullptr;
    const int ok = start ? zq_sw_chain_vec(start, 0, -2.0 * h * vector(u), 0.0, 0, 1) : 0;
    if (!ok) {
        if (sheet) sheet->lose();
        return 0;
    }
    FACE* g = sheet->lump()->shell()->face();
    // Each step reports in its own frame; a refused imprint has left the body as it was and
    // is reported, not passed off as made.
    const bool imprinted = api_boolean_start(body, sheet).ok() && api_selectively_intersect(1, &f, &g).ok() &&
                           api_imprint_complete(body, sheet).ok();
    if (!sheet->is_lost()) sheet->lose();
    return imprinted ? 1 : 0;
}

outcome api_qel_edge_project(BODY* body, EDGE* edge, int smooth, double offset, int side, vector dir) {
    return api_frame(
        "api_qel_edge_project",
        [&] {
            check_body(body);
            check_edge(edge);
        },
        [&] { return qel_project(body, edge, smooth, offset, side, dir); });
}
