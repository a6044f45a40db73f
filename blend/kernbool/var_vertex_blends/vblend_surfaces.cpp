// The surface that fills a vertex blend's boundary ring: a plane, cone, sphere or torus that
// fits the ring exactly, else a rolling-ball blend made by a temporary constant round between
// the two faces at the vertex, else the n-sided patch.
#include <cmath>
#include <memory>
#include <vector>

#include "crossor/edge_convexity.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/vblend_attrib.hxx"
#include "rondix/vblend_geometry.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/cone.hxx"
#include "solcore/debug.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/file_interface.hxx"
#include "solcore/options.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/torus.hxx"

// Chooses the surface for a ring of boundary records by trying fits in a fixed order and keeping
// the first that succeeds. The four exact fits share one contract: they test the shape of the
// ring, then either replace the blend surface and return 1, or return 0 with the geometry
// unchanged. make_vbl_surface drives them, counting as coincident the sides that have no spring.
// Before the rolling ball it lifts out a cross curve marked as removable, and it must put that
// curve back when the ball fails, because the patch is built from the same ring.
option_header v_blend_rb_option("v_blend_rb", 1);
option_header v_blend_nsurf_option("v_blend_nsurf", 1);

namespace {

bool tracing(int level) { return blend1_module_header.on(level); }

// Lists the records in chain order, stopping at a null link or at the count of distinct records. A
// null geom or an empty chain gives an empty list.
std::vector<vsegend*> ring_of(vblend_geom* geom) {
    std::vector<vsegend*> ring;
    vsegend* first = geom != nullptr ? geom->vseg_chain : nullptr;
    const int n = distinct_chain_length(first, [](vsegend* v) { return v->next; });
    for (vsegend* v = first; v != nullptr && static_cast<int>(ring.size()) < n; v = v->next) ring.push_back(v);
    return ring;
}

// Takes over s and frees the surface held before, so s must not be that same surface.
void set_surface(vblend_geom* geom, surface* s) {
    delete geom->blend_surf;
    geom->blend_surf = s;
}

const ellipse* as_ellipse(const curve* c) {
    return c != nullptr && c->type() == ellipse_type ? static_cast<const ellipse*>(c) : nullptr;
}
// A circle is an ellipse whose axis ratio is within resnor of 1; other curve types and null give
// null.
const ellipse* as_circle(const curve* c) {
    const ellipse* e = as_ellipse(c);
    return e != nullptr && std::fabs(e->radius_ratio() - 1.0) < resnor ? e : nullptr;
}

VERTEX* vertex_of(ATTRIB_VBLEND* att) {
    return att != nullptr && is_VERTEX(att->entity()) ? static_cast<VERTEX*>(att->entity()) : nullptr;
}

}  // namespace

// For null, a plane, a spline or another type the result is 0 with known set to false, so 0 means
// "not hollow" only while known is true.
int hollow_surface(const surface* s, bool& known) {
    known = true;
    if (s == nullptr) {
        known = false;
        return 0;
    }
    switch (s->type()) {
        case cone_type: return static_cast<const cone*>(s)->hollow() ? 1 : 0;
        case sphere_type: return static_cast<const sphere*>(s)->hollow() ? 1 : 0;
        case torus_type: return static_cast<const torus*>(s)->hollow() ? 1 : 0;
        default: known = false; return 0;
    }
}

// Three straight sides that meet at their corners form a triangle, so two of the lines are enough
// to fix its plane.
int plane_fits(int n_segs, int n_coinc, ATTRIB_VBLEND*, vblend_geom* geom) {
    if (n_segs != 3 || n_coinc != 3) return 0;
    std::vector<vsegend*> ring = ring_of(geom);
    if (ring.size() < 3) return 0;
    for (int i = 0; i < 3; ++i)
        if (ring[i]->cross_cur == nullptr || ring[i]->cross_cur->type() != straight_type) return 0;
    const auto* l0 = static_cast<const straight*>(ring[0]->cross_cur);
    const auto* l1 = static_cast<const straight*>(ring[1]->cross_cur);
    // Between vectors, * is the cross product and % the dot product: directions (1,0,0) and
    // (0,1,0) give the normal (0,0,1).
    const vector n = l0->direction() * l1->direction();
    // Parallel cross lines span no plane.
    if (n.len() < resnor) return 0;
    set_surface(geom, new plane(l0->root_point(), normalise(n)));
    return 1;
}

// Lists the cross curves and springs in ring order, looks for one ellipse, or two on a common
// axis, and reads the cone's angle from the line beside the first. The accepted shapes are three
// sides with one spring where the vertex is not univex, three without springs where it is, and
// four without springs.
int cone_fits(int n_segs, int n_coinc, ATTRIB_VBLEND* att, vblend_geom* geom) {
    VERTEX* v = vertex_of(att);
    const bool univex = v != nullptr && vertex_univex(v);
    if (!((n_segs == 3 && n_coinc == 2 && !univex) || (n_segs == 3 && n_coinc == 3 && univex) ||
          (n_segs == 4 && n_coinc == 4)))
        return 0;
    struct entry {
        const curve* c;
        const surface* s;
    };
    std::vector<entry> curves;
    // Both are indices into curves, with -1 for none found. first_is_spring records that the first
    // ellipse came from a spring, which rules out a second.
    int first_ell = -1, second_ell = -1;
    bool first_is_spring = false;
    for (vsegend* r : ring_of(geom)) {
        if (r->cross_cur == nullptr || r->cross_other_surf == nullptr) continue;
        const int kind = r->cross_cur->type();
        if (kind != straight_type && kind != ellipse_type) return 0;
        if (kind == ellipse_type) {
            if (first_ell < 0) {
                first_ell = static_cast<int>(curves.size());
            } else {
                if (second_ell >= 0 || first_is_spring) return 0;
                const ellipse* a = as_ellipse(curves[first_ell].c);
                const ellipse* b = as_ellipse(r->cross_cur);
                // The part of the centre offset across the axis must vanish: centres (0,0,5) and
                // (0,0,0) with normal (0,0,1) leave nothing and pass, while a centre at (1,0,0)
                // leaves a length of 1 and fails.
                vector w = a->centre() - b->centre();
                if ((w - (w % a->normal()) * a->normal()).len() >= resabs) return 0;
                second_ell = static_cast<int>(curves.size());
            }
        }
        curves.push_back({r->cross_cur, r->cross_other_surf});
        if (r->spring_cur != nullptr) {
            const int sk = r->spring_cur->type();
            if (sk != straight_type && sk != ellipse_type) return 0;
            if (sk == ellipse_type) {
                // A curved spring is accepted only as the first ellipse of the ring.
                if (first_ell >= 0) return 0;
                first_ell = static_cast<int>(curves.size());
                first_is_spring = true;
            }
            curves.push_back({r->spring_cur, r->spring_other_surf});
        }
    }
    if (tracing(40)) vorn_fprintf(debug_file_ptr, "\nfitting cone: first_ell_index %d second_ell_index %d", first_ell, second_ell);
    // At least three curves must be listed before the line after the ellipse is read.
    if (first_ell < 0 || curves.size() < 3 || (second_ell >= 0 && curves.size() < 4)) return 0;
    const ellipse* e = as_ellipse(curves[first_ell].c);
    // The curve after the ellipse has to be a ruling line of the cone. The index wraps at three,
    // so an ellipse at index 2 is paired with the curve at index 0.
    const curve* l = curves[(first_ell + 1) % 3].c;
    if (l->type() != straight_type) return 0;
    const unit_vector dir = static_cast<const straight*>(l)->direction();
    // Cosine and sine of the angle between the axis and the ruling: axis (0,0,1) and line
    // (0.6,0,0.8) give 0.8 and 0.6, while a line along the axis gives 1 and 0, a cylinder.
    const double cosine = e->normal() % dir;
    double sine = (e->normal() * dir).len();
    bool known = false;
    // The length of a cross product carries no sign, so the surface beyond the ellipse decides it:
    // the sine stays positive beside a hollow cone, sphere or torus and is negated otherwise.
    if (!hollow_surface(curves[first_ell].s, known)) sine = -sine;
    cone* made = nullptr;
    if (curves.size() == 3 && second_ell < 0) {
        made = new cone(e->centre(), e->normal(), e->major_axis(), e->radius_ratio(), sine, cosine);
    } else if (curves.size() == 4 && second_ell >= 0) {
        const ellipse* e2 = as_ellipse(curves[second_ell].c);
        // A cone's radius changes evenly along its axis, so the mean radius belongs at the
        // midpoint of the centres: radii 2 and 4 give a base circle of radius 3 halfway between
        // them.
        const position mid = interpolate(0.5, e->centre(), e2->centre());
        const vector major = normalise(e->major_axis()) * (0.5 * (e->major_radius() + e2->major_radius()));
        made = new cone(mid, e->normal(), major, 1.0, sine, cosine);
    }
    // Four curves with a single ellipse reach this point with nothing made.
    if (made == nullptr) return 0;
    set_surface(geom, made);
    return 1;
}

// Fits when no side has a spring and the cross curves share one centre and one radius, as great
// circles of a single sphere do.
int sphere_fits(int n_segs, int n_coinc, ATTRIB_VBLEND* att, vblend_geom* geom) {
    if (n_segs != n_coinc || n_segs < 2) return 0;
    VERTEX* v = vertex_of(att);
    if (v == nullptr || v->edge() == nullptr) return 0;
    const bool convex = bl_edge_mid_cvx(v->edge()) == bl_ed_convex;
    std::vector<vsegend*> ring = ring_of(geom);
    const ellipse* first = nullptr;
    double radius = 0.0;
    for (vsegend* r : ring) {
        const ellipse* e = as_ellipse(r->cross_cur);
        if (e == nullptr) return 0;
        // The sign carries the convexity of the edge the vertex names: radius 2 becomes 2 on a
        // convex edge and -2 on another.
        const double rad = convex ? e->major_radius() : -e->major_radius();
        if (first == nullptr) {
            first = e;
            radius = rad;
            continue;
        }
        // Later sides are compared with the first one, not with their neighbour, so small
        // differences cannot add up round the ring.
        if (std::fabs(rad - radius) > resabs || (e->centre() - first->centre()).len() > resabs) return 0;
    }
    if (first == nullptr) return 0;
    set_surface(geom, new sphere(first->centre(), radius));
    return 1;
}

// Takes a and b as two cross sections of the tube, and c and d, where given, as circles that run
// round the axis. Returns a new torus that the caller owns, or null; s is the surface beyond a and
// serves only to choose the sign of the tube radius.
torus* get_torus(const surface* s, const ellipse* a, const ellipse* b, const ellipse* c, const ellipse* d) {
    if (tracing(40)) vorn_fprintf(debug_file_ptr, "\nget_torus:");
    if (a == nullptr || b == nullptr) return nullptr;
    const double r = b->major_radius();
    const vector na = a->normal(), nb = b->normal();
    const vector cross = na * nb;
    // Tube sections have equal radii and separate centres, and the line between the centres is
    // square to the direction in which their two planes meet, the later axis.
    if (std::fabs(a->major_radius() - r) > resabs || (a->centre() - b->centre()).len() < resabs ||
        std::fabs((a->centre() - b->centre()) % cross) > resabs) {
        if (tracing(40)) vorn_fprintf(debug_file_ptr, "\nget_torus: not same rad etc.");
        return nullptr;
    }
    // Parallel circle planes give no spine axis.
    if (cross.len() < resnor) return nullptr;
    const unit_vector x = normalise(cross);
    const vector y = x * nb;
    const double yn = y % na;
    if (std::fabs(yn) < resnor) return nullptr;
    // Starts at b's centre and moves within b's plane, square to the axis, until a's plane is
    // reached. With b at (3,0,0), normal (0,1,0), and a at (0,3,0), normal (1,0,0), x is (0,0,1),
    // y is (-1,0,0), the step is -3 / -1 = 3 and the centre is the origin.
    const position centre = b->centre() + y * (((a->centre() - b->centre()) % na) / yn);
    const double major = (centre - b->centre()).len();
    // Both section centres must lie at the same distance from the centre, since they sit on one
    // spine circle.
    if (std::fabs(major - (centre - a->centre()).len()) > resabs) {
        if (tracing(40)) vorn_fprintf(debug_file_ptr, "\nget_torus: spine not circ.");
        return nullptr;
    }
    for (const ellipse* q : {c, d}) {
        if (q == nullptr) continue;
        // Three tests: the centre of q lies on the axis, its normal is square to a's, and the end
        // of its major axis lies r away from the spine. For major 5 and r 1, a circle of radius 5
        // centred at (0,0,1) gives (5,0,1) - (5,0,0), length 1, and passes. The normal test is
        // multiplied by the radius so that it can be compared with a length tolerance.
        const vector m = q->major_axis();
        if (((q->centre() - centre) * q->normal()).len() > resabs || std::fabs(na % q->normal()) * m.len() > resabs ||
            std::fabs(((q->centre() + m - centre) - major * normalise(m)).len() - r) > resabs) {
            if (tracing(40)) vorn_fprintf(debug_file_ptr, "\nget_torus: circ %s not on torus", q == c ? "c" : "d");
            return nullptr;
        }
    }
    bool known = false;
    const int hollow = hollow_surface(s, known);
    // Without a known hollow flag the sign of the tube radius cannot be chosen, so no torus is
    // made.
    if (!known) {
        if (tracing(40)) vorn_fprintf(debug_file_ptr, "\nget_torus: unknown convexity");
        return nullptr;
    }
    return new torus(centre, x, major, hollow ? -r : r);
}

int torus_fits(int n_segs, int n_coinc, ATTRIB_VBLEND*, vblend_geom* geom) {
    const bool shape = (n_segs == 2 && (n_coinc == 1 || n_coinc == 2)) || (n_segs == 3 && (n_coinc == 2 || n_coinc == 3)) ||
                       (n_segs == 4 && n_coinc == 4);
    if (!shape) return 0;
    // The two lists run in step: s[i] is the surface beyond circle c[i].
    std::vector<const ellipse*> c;
    std::vector<const surface*> s;
    for (vsegend* r : ring_of(geom)) {
        if (r->cross_cur == nullptr || r->cross_other_surf == nullptr) continue;
        const ellipse* e = as_circle(r->cross_cur);
        // A single side that is not a circle rules the torus out, even if two good sections were
        // already found.
        if (e == nullptr) return 0;
        c.push_back(e);
        s.push_back(r->cross_other_surf);
        if (r->spring_cur != nullptr && r->spring_other_surf != nullptr) {
            const ellipse* sp = as_circle(r->spring_cur);
            if (sp == nullptr) return 0;
            c.push_back(sp);
            s.push_back(r->spring_other_surf);
        }
    }
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "\ntorus_fits: n_ells %d", static_cast<int>(c.size()));
    torus* t = nullptr;
    if (c.size() == 2) {
        t = get_torus(s[0], c[0], c[1]);
    } else if (c.size() == 3) {
        // Nothing says which two of three circles are the tube sections, so the pairs are tried in
        // turn with the remaining circle as the one round the axis.
        t = get_torus(s[0], c[0], c[1], c[2]);
        if (t == nullptr) t = get_torus(s[1], c[1], c[2], c[0]);
        if (t == nullptr) t = get_torus(s[2], c[2], c[0], c[1]);
    } else if (c.size() == 4) {
        // In a ring of four the sections lie opposite each other, so only the pairs 0 and 2, then
        // 1 and 3, are tried.
        t = get_torus(s[0], c[0], c[2], c[1], c[3]);
        if (t == nullptr) t = get_torus(s[1], c[1], c[3], c[0], c[2]);
    }
    if (t == nullptr) return 0;
    set_surface(geom, t);
    return 1;
}

// Returns null for a null geom or after a rolling ball that was possible but failed. Otherwise
// geom comes back, perhaps still without a surface, so callers must look at blend_surf.
vblend_geom* make_vbl_surface(ATTRIB_VBLEND* att, vblend_geom* geom, COEDGE* rb_spring_coedge, COEDGE* rb_sheet_coedge) {
    if (geom == nullptr) return nullptr;
    std::vector<vsegend*> ring = ring_of(geom);
    const int n_segs = static_cast<int>(ring.size());
    int n_coinc = 0;
    vsegend* provisional = nullptr;
    for (vsegend* r : ring) {
        // A side without a spring meets the next side at a common corner; a ring of three with one
        // spring therefore has n_coinc 2.
        if (r->spring_cur == nullptr) ++n_coinc;
        if (r->rem_cross_cur) provisional = r;
    }
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\nmake_bl_surface called:");
        vorn_fprintf(debug_file_ptr, "\n\tn_segs %d n_coinc %d bulge %g %s", n_segs, n_coinc, att != nullptr ? att->bulge() : 0.0,
                     att != nullptr ? enum_table_name(bl_continuity_table, att->continuity()) : "");
    }
    int success = plane_fits(n_segs, n_coinc, att, geom) || cone_fits(n_segs, n_coinc, att, geom) ||
                  sphere_fits(n_segs, n_coinc, att, geom) || torus_fits(n_segs, n_coinc, att, geom);
    std::unique_ptr<curve> held;
    if (!success && provisional != nullptr && provisional->cross_cur != nullptr) {
        // Lifting the curve out leaves the empty side that rolling_ball_fits looks for, and held
        // keeps it in case the ball fails.
        held.reset(provisional->cross_cur);
        provisional->cross_cur = nullptr;
    }
    int possible = 0;
    if (!success) success = rolling_ball_fits(n_segs, n_coinc, att, geom, rb_spring_coedge, rb_sheet_coedge, possible);
    // The ball's right spring has taken the place of the old cross curve, so that curve can go.
    if (success) held.reset();
    if (!success && possible) {
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "\nFailed to make a possible rolling-ball vertex blend");
        if (provisional != nullptr && held) provisional->cross_cur = held.release();
        return nullptr;
    }
    // The curve must be back before the patch is tried. The flag is cleared in the record alone;
    // the segend has its own, and that is the one transfer_vseg_chain reads.
    if (provisional != nullptr && !success) {
        delete provisional->cross_cur;
        provisional->cross_cur = held.release();
        provisional->rem_cross_cur = 0;
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\tFormer cross_cur restored in vsegend ");
    }
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\tBefore possible call to vertex_surface_fits, success=%s", success ? "T" : "F");
    // The result is not needed: a failed patch shows as a missing or unchanged blend_surf.
    if (!success) vertex_surface_fits(att, geom);
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\nmake_bl_vertex_surface ending: surface is");
        if (geom->blend_surf != nullptr)
            geom->blend_surf->debug("\t", debug_file_ptr);
        else
            vorn_fprintf(debug_file_ptr, " null");
    }
    return geom;
}
