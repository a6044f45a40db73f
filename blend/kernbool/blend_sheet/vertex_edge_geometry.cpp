// Edge-blend geometry at blended vertices. A spine parameter t is -t on the left spring and t
// on the right; a coedge starting at the vertex has its own face on the counter-clockwise (cc)
// side, whose winged coedge is its previous, and its partner's face on the clockwise (cw)
// side, whose winged coedge follows the partner. A forward coedge has the blend's left side on
// the cc side.
#include "rondix/vertex_edge_geometry.hxx"

#include <cmath>
#include <memory>

#include "crossor/intersections.hxx"
#include "crossor/surf_surf.hxx"
#include "rondix/blend_attrib.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/blend_geometry.hxx"
#include "rondix/blend_one.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/ffblend_attrib.hxx"
#include "rondix/segment_records.hxx"
#include "rondix/var_blend_attrib.hxx"
#include "rondix/const_round.hxx"
#include "solcore/attrib.hxx"
#include "solcore/blend_splines.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/options.hxx"
#include "curvix/bs2_curve.hxx"
#include "solcore/par_int_interp.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/spline.hxx"
#include "solcore/straight.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_differentials.hxx"

namespace {

bool tracing(int level) { return blend1_module_header.on(level); }
const char* fr(bool fwd) { return fwd ? "fwd" : "rev"; }

// A null coedge or one without a loop gives a null face, so a coedge without a partner can be
// passed straight in.
FACE* face_of(const COEDGE* c) { return c != nullptr && c->loop() != nullptr ? c->loop()->face() : nullptr; }
bool forward(const COEDGE* c) { return c->sense() == FORWARD; }

// Owns one reference on a geometry and gives it up with remove() on reset or destruction, so the
// many early returns below need no clean-up. reset() takes over a reference that the caller
// already owns and adds none. A copy would call remove() twice for one reference, so ownership is
// handed on through release().
struct held {
    ffblend_geom* g = nullptr;
    ~held() { reset(nullptr); }
    void reset(ffblend_geom* n) {
        if (g != nullptr) g->remove();
        g = n;
    }
    ffblend_geom* release() {
        ffblend_geom* r = g;
        g = nullptr;
        return r;
    }
};

// A blend counts here only if it is in the list and is a face-face blend. An edge whose blend is
// of another kind or absent from the list gives null, and its neighbours then treat it as
// unblended.
ATTRIB_FFBLEND* list_blend(EDGE* e, const ENTITY_LIST& blends) {
    ATTRIB_BLEND* b = blended_in_list(e, blends);
    return b != nullptr && is_ATTRIB_FFBLEND(b) ? static_cast<ATTRIB_FFBLEND*>(b) : nullptr;
}

// The geometry of the edge's blend with the edge's open ends; the edge's curve without one.
ffblend_geom* edge_geometry(EDGE* e, ATTRIB_FFBLEND* b, const ENTITY_LIST& blends) {
    // A zero blend has no width, so the edge's own curve serves as spine and as both springs. The
    // result may be null if the edge has no curve, and the callers test for that.
    if (b == nullptr || b->is_zero()) return edge_curve_ffblend_geom(e);
    double size = b->blend_size(1);
    return make_ffblend_geometry(b, open_extrem(e, size, start_extremity, blends),
                                 open_extrem(e, size, end_extremity, blends), nullptr, nullptr);
}

// Works on a copy, so turning the normal to agree with the face's sense leaves the face's stored
// surface untouched.
std::unique_ptr<surface> oriented_surface(FACE* f) {
    std::unique_ptr<surface> s(f->geometry()->equation().make_copy());
    if (f->sense() == REVERSED) s->negate();
    return s;
}

// Refuses a hit if the curve lies in the surface on either side of it: such a hit is an end of an
// overlap, not an isolated crossing that could fix where a spring stops.
bool relation_allowed(const curve_surf_int* r) {
    auto bad = [](curve_surf_rel x) { return x == curve_coincident || x == curve_dummy_coin; };
    return !bad(r->low_rel) && !bad(r->high_rel);
}

}  // namespace

// Puts the edge's curve in all three places with no blend surface. Callers tell this case by the
// null blend_surf. The new geometry belongs to the caller, who drops it with remove().
ffblend_geom* edge_curve_ffblend_geom(EDGE* edge) {
    if (edge == nullptr || edge->geometry() == nullptr || !edge->geometry()->has_equation()) return nullptr;
    // The curve is turned for a reversed edge, so it runs in the edge's direction and its
    // parameters can be compared with the edge's start and end parameters.
    std::unique_ptr<curve> c(edge->geometry()->trans_curve(nullptr, edge->sense() == REVERSED));
    point_cur pc(*c);
    return new ffblend_geom(pc, pc, pc, nullptr);
}

// The type test has to come first, as the static cast is valid only for a spline surface. The
// functions below use the answer to withhold parameter guesses from point inversions on such a
// blend's spine.
int is_rb_blend_surface(const surface* s) {
    if (s == nullptr || s->type() != spline_type) return 0;
    return dynamic_cast<const rb_blend_spl_sur*>(&static_cast<const spline*>(s)->get_spl_sur()) != nullptr ? 1 : 0;
}

// Returns the geometry of this coedge's edge, with the record at the coedge's starting end telling
// where the cc spring meets the winged edge's spring. A non-null result does not mean a crossing
// was found: the record can be known yet empty, so callers test found(). Null comes from lacking
// geometry, from an own spring that is no curve, or from two springs that are the same curve.
ffblend_geom* find_cc_spring_cur_int(COEDGE* this_coedge, const ENTITY_LIST& blends) {
    bool fwd = forward(this_coedge);
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\nfind_cc_spring_cur_int: this_coedge (%s) ", fr(fwd));
    EDGE* edge = this_coedge->edge();
    ATTRIB_FFBLEND* a = list_blend(edge, blends);
    held geom;
    geom.reset(edge_geometry(edge, a, blends));
    if (geom.g == nullptr) return nullptr;
    cc_x_info& record = fwd ? geom.g->start : geom.g->end;
    COEDGE* winged = this_coedge->previous();
    // A loop of one coedge has itself as previous, so there is no second spring to cross. The
    // record is then marked known without a position, which reads later as searched and not found.
    if (record.known() || winged == this_coedge || winged == nullptr) {
        if (!record.known()) record.set_cc_x_info();
        if (tracing(30))
            vorn_fprintf(debug_file_ptr, winged == this_coedge ? "\nno different prev coedge\n"
                                                               : "\nspring curve intersection already stored\n");
        return geom.release();
    }
    // Known before the search, so a failed search is never repeated.
    record.set_cc_x_info();
    const point_cur& own_spring = fwd ? geom.g->left_spring : geom.g->right_spring;
    // A spring that is only a point cannot be intersected. Null makes bl_vertedge_geom keep the
    // plain geometry it built before the call.
    if (!own_spring.is_curve()) return nullptr;
    std::unique_ptr<curve> spring(own_spring.cur()->make_copy());
    bool setback = a != nullptr && (fwd ? a->setback_at_start() : a->setback_at_end()) > 0;
    bool winged_fwd = forward(winged);
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "\ncc winged coedge (%s) ", fr(winged_fwd));
    ATTRIB_FFBLEND* b = list_blend(winged->edge(), blends);
    box region;
    std::unique_ptr<curve> other_spine, other_spring;
    held other;
    // An unblended neighbour has no springs, so its edge curve stands for both spine and spring,
    // and the search is confined to the box of that edge. The crossing is then where our spring
    // runs into the edge itself.
    if (b == nullptr || b->is_zero()) {
        held edge_geom;
        edge_geom.reset(edge_curve_ffblend_geom(winged->edge()));
        if (edge_geom.g == nullptr) return nullptr;
        // Copies are needed because edge_geom gives up its geometry at the end of this block,
        // while both curves are used until the end of the method.
        other_spine.reset(edge_geom.g->spine.cur()->make_copy());
        other_spring.reset(edge_geom.g->spine.cur()->make_copy());
        region = get_edge_box(winged->edge());
    } else {
        other.reset(edge_geometry(winged->edge(), b, blends));
        if (other.g == nullptr) return nullptr;
        // The winged coedge is in the same loop as ours, so the wanted spring is the one on its
        // own face: the left one if it is forward, the right one if it is reversed.
        const point_cur& ws = winged_fwd ? other.g->left_spring : other.g->right_spring;
        if (!ws.is_curve() || !other.g->spine.is_curve()) return geom.release();
        other_spine.reset(other.g->spine.cur()->make_copy());
        other_spring.reset(ws.cur()->make_copy());
        // With a positive setback the search is kept to the stretch of the neighbour's spring that
        // matches its spine's range. A left spring runs with -t, so a spine range of 2 to 5
        // becomes -5 to -2, with the ends swapped to keep the interval ascending.
        if (setback) {
            interval r = other.g->spine.range();
            if (winged_fwd) r = interval(-r.end_pt(), -r.start_pt());
            region = other_spring->bound(r);
        }
        // Turns a left spring to run with its spine. This must follow the bounding above, which
        // relies on the spring's parameter still being -t.
        if (winged_fwd) other_spring->negate();
    }
    std::unique_ptr<curve> negated(other_spring->make_copy());
    negated->negate();
    // Springs that are the same curve in either direction have no single crossing point, and
    // intersecting them would give an overlap. Both directions are compared because the two
    // springs may run opposite ways.
    if (*other_spring == *spring || *negated == *spring) {
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\tcurves the same - no intn.");
        return nullptr;
    }
    FACE* f = face_of(this_coedge);
    std::unique_ptr<surface> fs = oriented_surface(f);
    // The crossing of two curves is sought as a curve-surface intersection: x is built from the
    // other spring and the face's surface, and takes that spring's place in the search.
    std::unique_ptr<surface> x(cross_surface(*other_spring, *fs));
    if (x == nullptr) return geom.release();
    position v = this_coedge->start()->geometry()->coords();
    // The region is still empty for a blended neighbour without a setback, and the face's box then
    // limits the search.
    if (region.empty()) region = get_face_box(f);
    curve_surf_int* hits = int_cur_sur(*spring, *x, curve_bounds(*spring), region);
    unit_vector t = coedge_start_dir(this_coedge);
    const curve_surf_int* best = nullptr;
    double best_d = 0.0, best_ang = 0.0;
    for (const curve_surf_int* h = hits; h != nullptr; h = h->next) {
        if (!relation_allowed(h)) continue;
        vector off = h->int_point - v;
        double d = off.len();
        // The value compared is the sine of half the angle between the coedge's start direction
        // and the way to the hit. It grows from 0 straight ahead to 1 straight behind; at 60
        // degrees dot is 0.5 and ang is sqrt(0.25) = 0.5. A hit at the vertex has no direction and
        // counts as straight ahead.
        double dot = d > 0 ? std::min(1.0, (off / d) % t) : 1.0;  // clamped: never above 1
        double ang = std::sqrt(std::max(0.0, (1 - dot) * 0.5));
        // The nearest hit to the vertex wins. Within resabs the distances count as equal and the
        // smaller angle decides, so a hit slightly further off can still replace one that lies
        // behind the coedge.
        if (best == nullptr || d < best_d - resabs || (d < best_d + resabs && ang < best_ang)) {
            best = h;
            best_d = d;
            best_ang = ang;
        }
    }
    if (best != nullptr) {
        position cc_pos = best->int_point;
        double s = best->param;
        const point_cur& spine = geom.g->spine;
        // The guess is withheld for an elliptical spine and for a rolling-ball blend surface;
        // there the perpendicular foot is found without a starting parameter.
        bool use_guess = !(spine.cur()->type() == ellipse_type) && !is_rb_blend_surface(geom.g->blend_surf);
        // s is a parameter of our own spring. On the left spring it is the negated spine
        // parameter, so s = -3 gives a spine guess of 3.
        double guess = fwd ? -s : s;
        position foot;
        double x_param = 0.0;
        spine.cur()->point_perp(cc_pos, foot, use_guess ? &guess : nullptr, &x_param);
        // The winged coedge ends at this vertex, so the guess on its spine is the edge's end
        // parameter if it is forward and the start parameter if it is reversed.
        double cc_guess = winged_fwd ? winged->edge()->end_param() : winged->edge()->start_param();
        bool other_guess = other_spine->type() != ellipse_type && !(other.g != nullptr && is_rb_blend_surface(other.g->blend_surf));
        double cc_param = 0.0;
        // The foot on the neighbour's spine is stored as well. When bl_vertedge_geom works on the
        // neighbour's edge, it reads this value as the guess for the same crossing on its own
        // spine.
        other_spine->point_perp(cc_pos, foot, other_guess ? &cc_guess : nullptr, &cc_param);
        par_pos uv;
        bool has_uv = false;
        if (fs->parametric() && own_spring.other_pcur() != nullptr) {
            // The spring's curve in the face's parameter space gives the inversion a starting
            // point near the spring. It is evaluated at the spring's parameter, so the spine
            // parameter is negated again for the left spring.
            par_pos g = own_spring.other_pcur()->eval_position(fwd ? -x_param : x_param);
            uv = fs->param(cc_pos, &g);
            has_uv = true;
        }
        if (has_uv)
            record.set_cc_x_info(cc_pos, x_param, cc_param, uv);
        else
            record.set_cc_x_info(cc_pos, x_param, cc_param, NULL_REF);
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\nSaving result from find_cc_spring_cur_int:");
    }
    // best points into this list, so the list can be freed only after its position and parameter
    // have been read.
    delete_curve_surf_ints(hits);
    return geom.release();
}

namespace {

// The feet of a point on the spine: parameter, position and direction.
struct spine_point {
    double par = 0.0;
    position pos;
    unit_vector dir;
};

// A null guess asks for the foot without a starting parameter; callers pass null where no_guess
// holds.
spine_point foot_on(const curve* spine, const position& p, const double* guess) {
    spine_point sp;
    spine->point_perp(p, sp.pos, sp.dir, guess, &sp.par);
    return sp;
}

// Tells whether p lies on the curve's range, widened by tol at both ends. On a closed curve p is
// first moved by whole periods and is changed for the caller even when the answer is false. With
// range 0 to 6.28, -1 becomes 5.28 and 6.28 itself becomes 0. The cap of 1000 steps keeps an
// extreme parameter from looping without end.
bool param_in_pc_range(const point_cur& pc, double tol, double& p) {
    interval r = pc.range();
    if (r.empty()) return false;
    double period = pc.cur()->param_period();
    if (period > 0) {
        for (int k = 0; k < 1000 && p < r.start_pt(); ++k) p += period;
        for (int k = 0; k < 1000 && p >= r.end_pt() - resmch; ++k) p -= period;
    }
    return r.start_pt() - tol < p && p < r.end_pt() + tol;
}

// Argument 1 of blend_size is the edge's start and 0 its end. The start of a reversed coedge is
// the edge's end, so it asks for 0. An edge without a blend gives 0.0, which then drops out of the
// maximum taken by the caller.
double coedge_blend_size(COEDGE* c, int at_start) {
    ATTRIB_FFBLEND* b = find_ffblend(c->edge());
    if (b == nullptr) return 0.0;
    return b->blend_size((at_start != 0) == forward(c) ? 1 : 0);
}

// "v_blend_rb" belongs to the vertex blends; looked up by name, an absent option is off.
bool rolling_ball_vertex_blends_on() {
    option_header* rb = find_option("v_blend_rb");
    return rb != nullptr && rb->on();
}

// Whether c's blend is the odd one of the three constant or variable rounds at its start
// vertex, so that a rolling-ball vertex blend can be made there.
bool is_odd_bl_edge_at_rb_bl(COEDGE* c, const ENTITY_LIST& blends) {
    if (c == nullptr || c->partner() == nullptr || c->previous() == nullptr) return false;
    // c, cw and cc all start at the vertex, and the sizes are read at that end of each edge. One
    // missing, unlisted or other kind of blend among the three rules the configuration out.
    COEDGE* cw = c->partner()->next();
    COEDGE* cc = c->previous()->partner();
    if (cw == nullptr || cc == nullptr) return false;
    ATTRIB_FFBLEND* b[3] = {nullptr, nullptr, nullptr};
    double size[3] = {0, 0, 0};
    COEDGE* at[3] = {c, cw, cc};
    for (int k = 0; k < 3; ++k) {
        ATTRIB_BLEND* x = blended_in_list(at[k]->edge(), blends);
        if (x == nullptr || !(is_ATTRIB_CONST_ROUND(x) || is_ATTRIB_VAR_BLEND(x))) return false;
        b[k] = static_cast<ATTRIB_FFBLEND*>(x);
        size[k] = b[k]->blend_size(forward(at[k]) ? 1 : 0);
    }
    if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\tblend sizes this %g cw %g cc %g", size[0], size[1], size[2]);
    // The two rounds other than c's have to be of equal size within resabs; without that c is not
    // the odd one, whatever its own size.
    if (std::fabs(size[1] - size[2]) >= resabs) return false;
    // In the univex case c's round must be larger than both others, or all three must be equal:
    // sizes 5, 3, 3 and 3, 3, 3 pass, while 2, 3, 3 fails. In the other case size no longer
    // matters, and c is odd if its convexity differs from the one the other two share.
    if (vertex_univex(c->start()))
        return (size[0] - resabs > size[1] && size[0] - resabs > size[2]) ||
               (std::fabs(size[1] - size[0]) < resabs && std::fabs(size[2] - size[0]) < resabs);
    return b[1]->convex() == b[2]->convex() && b[0]->convex() != b[1]->convex();
}

}  // namespace

// Works out where the blend on c's edge ends at the vertex. Candidates are the spring crossings on
// the cc and cw sides and the setback points; one is chosen, and the side intercepts and cross
// curve are built from it. The caller owns the segend. Null means no usable blend or geometry; if
// the period checks discard the last candidate an error is raised instead.
segend* bl_vertedge_geom(ATTRIB* vb, const ENTITY_LIST& blends, COEDGE* c) {
    if (vb == nullptr || c == nullptr || !is_VERTEX(vb->entity())) return nullptr;
    bool fwd = forward(c);
    EDGE* edge = c->edge();
    ATTRIB_FFBLEND* att = find_ffblend(edge);
    if (att == nullptr) return nullptr;
    held geom;
    geom.reset(edge_geometry(edge, att, blends));
    if (geom.g == nullptr) return nullptr;
    // A negative setback means none was given, while 0 counts as one.
    double sb = fwd ? att->setback_at_start() : att->setback_at_end();
    bool has_setback = sb >= 0.0;
    // Without a set difference the end may be oblique and both side setbacks are 0. Otherwise the
    // difference is split evenly: a setback of 4 with a difference of 1 gives 3.5 on the left and
    // 4.5 on the right.
    bool oblique = !(fwd ? att->sbdiff_set_at_start() : att->sbdiff_set_at_end());
    double diff = fwd ? att->setback_diff_at_start() : att->setback_diff_at_end();
    double left_sb = oblique ? 0.0 : sb - 0.5 * diff;
    double right_sb = oblique ? 0.0 : sb + 0.5 * diff;
    FACE* cc_face = face_of(c);
    FACE* cw_face = face_of(c->partner());
    COEDGE* cw = c->partner() != nullptr ? c->partner()->next() : nullptr;
    const point_cur& cc_spring = fwd ? geom.g->left_spring : geom.g->right_spring;
    // A zero-size end with a setback: one on-edge intercept at the spring point.
    if (has_setback && geom.g->blend_surf == nullptr && cc_spring.is_point()) {
        interval r = cc_spring.range();
        // The point stands for a whole parameter range, and its middle is used as the edge
        // parameter; an unbounded range falls back to 0.
        double t = r.finite() ? 0.5 * (r.start_pt() + r.end_pt()) : 0.0;
        intercept on(c, cc_spring.pos(), t, unit_vector(0, 0, 0));
        on.si_rel = si_on_edge;
        on.face_pars = par_pos();
        return new segend(t, cc_spring.pos(), edge_param_dir(edge, t), on, on, nullptr, edge, c->start());
    }
    held with_cc;
    with_cc.reset(find_cc_spring_cur_int(c, blends));
    // The search rebuilds this edge's geometry with the crossing recorded in it, so its result
    // takes the place of the plain one. After a null result the plain geometry stays and no
    // crossing is found.
    if (with_cc.g != nullptr) geom.reset(with_cc.release());
    held cw_geom;
    // Our cw side is the cc side of the next coedge round the vertex, whose previous is our
    // partner. The same search made from there yields the crossing of our other spring.
    if (cw != nullptr) cw_geom.reset(find_cc_spring_cur_int(cw, blends));
    const point_cur& spine = geom.g->spine;
    if (!spine.is_curve()) return nullptr;
    const curve* sc = spine.cur();
    bool no_guess = sc->type() == ellipse_type || is_rb_blend_surface(geom.g->blend_surf);
    const cc_x_info& own = fwd ? geom.g->start : geom.g->end;
    bool cc_found = own.found();
    bool cw_found = false;
    if (cw_geom.g != nullptr) cw_found = (forward(cw) ? cw_geom.g->start : cw_geom.g->end).found();
    spine_point ccp, cwp;
    position cc_pos, cw_pos;
    if (cc_found) {
        cc_pos = own.cc_x_pos();
        double g = own.x_param();
        ccp = foot_on(sc, cc_pos, no_guess ? nullptr : &g);
    }
    if (cw_found) {
        const cc_x_info& r = forward(cw) ? cw_geom.g->start : cw_geom.g->end;
        cw_pos = r.cc_x_pos();
        // Seen from the cw coedge our edge is the winged one, so cc_param is the parameter on our
        // spine; x_param would belong to the other edge's spine.
        double g = r.cc_param();
        cwp = foot_on(sc, cw_pos, no_guess ? nullptr : &g);
    }
    cw_geom.reset(nullptr);
    // A rolling-ball vertex blend: three rounds at the vertex, one of them odd, whose springs
    // cross their neighbours'.
    bool odd_bl_edge_at_rb_bl = false;
    if (rolling_ball_vertex_blends_on() && num_edges_at_vertex(c->start()) == 3 && !cuspate(c->start()) && !oblique) {
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "Examining vertex for rolling ball vb configuration\n");
        COEDGE* previous_partner = c->previous() != nullptr ? c->previous()->partner() : nullptr;
        COEDGE* odd = nullptr;
        for (COEDGE* x : {c, cw, previous_partner})
            if (odd == nullptr && is_odd_bl_edge_at_rb_bl(x, blends)) odd = x;
        if (odd != nullptr) {
            if (tracing(30)) vorn_fprintf(debug_file_ptr, "Rolling ball vbl could be possible\n");
            COEDGE* odd_cw = odd->partner() != nullptr ? odd->partner()->next() : nullptr;
            held g1, g2;
            g1.reset(find_cc_spring_cur_int(odd, blends));
            if (odd_cw != nullptr) g2.reset(find_cc_spring_cur_int(odd_cw, blends));
            if (g1.g != nullptr && g2.g != nullptr) {
                if ((forward(odd) ? g1.g->start : g1.g->end).known() && (forward(odd_cw) ? g2.g->start : g2.g->end).known()) {
                    odd_bl_edge_at_rb_bl = is_odd_bl_edge_at_rb_bl(c, blends);
                    if (tracing(30)) vorn_fprintf(debug_file_ptr, "Rolling ball_vbl will work\n");
                    if (find_leaf_attrib(vb, ATTRIB_SYS_TYPE) != nullptr) {
                        if (tracing(30)) vorn_fprintf(debug_file_ptr, "Rolling ball vb will be made regardless of setbacks\n");
                        // Dropping the setback here lets the choice below fall on the two
                        // crossings, which the rolling ball needs.
                        has_setback = false;
                    }
                } else if (tracing(30)) {
                    vorn_fprintf(debug_file_ptr, "Missing spring curve intersections\n");
                }
            } else if (tracing(30)) {
                vorn_fprintf(debug_file_ptr, "Geometries were missing\n");
            }
        }
    }
    // Setback points on the spine.
    spine_point lsb, rsb;
    auto setback_points = [&]() {
        double ep = fwd ? edge->start_param() : edge->end_param();
        std::unique_ptr<curve> ec(edge->geometry()->trans_curve(nullptr, edge->sense() == REVERSED));
        double speed = ec->eval_deriv(ep).len();
        // A zero speed at the edge's end would divide by zero below, so the setback length is then
        // used directly as a parameter step.
        if (speed <= 0) speed = 1.0;
        for (int side = 0; side < 2; ++side) {
            // Turns a setback length into a parameter step by the curve's speed at the vertex:
            // length 3 at speed 2 gives 1.5. A forward coedge steps up from the edge's start and a
            // reversed one steps down from its end.
            double step = (side == 0 ? left_sb : right_sb) / speed;
            double np = ep + (fwd ? step : -step);
            position p = ec->eval_position(np);
            (side == 0 ? lsb : rsb) = foot_on(sc, p, no_guess ? nullptr : &np);
        }
    };
    if (has_setback) setback_points();
    if (!cc_found && !cw_found && !has_setback) {
        // Invented setback: 1.5 times the largest blend size round the vertex.
        double big = std::max({0.0, coedge_blend_size(c, 1), cw != nullptr ? coedge_blend_size(cw, 1) : 0.0,
                               c->previous() != nullptr ? coedge_blend_size(c->previous(), 0) : 0.0});
        if (tracing(30))
            vorn_fprintf(debug_file_ptr, "\nFound neither cc_pos nor cw_pos, and no setback present either - inventing one!\nLargest blend size: %g\n", big);
        if (big < resabs) return nullptr;
        left_sb = right_sb = 1.5 * big;
        has_setback = true;
        setback_points();
    }
    double av = cc_found && cw_found ? 0.5 * (ccp.par + cwp.par) : cc_found ? ccp.par : cw_found ? cwp.par
                                                                  : 0.5 * (lsb.par + rsb.par);
    double speed_at = sc->eval_deriv(av).len();
    // Converts the distance tolerance into a parameter tolerance at the candidates, so that
    // parameters can be compared directly.
    double par_tol = speed_at > 0 ? resabs / speed_at : resabs;
    double period = sc->param_period();
    if (period > 0) {
        // On a closed spine each parameter is first brought into the spine's range, and a
        // candidate that stays outside is discarded. This may leave none, which is why the check
        // for an error follows.
        if (cc_found && !param_in_pc_range(spine, par_tol, ccp.par)) cc_found = false;
        if (cw_found && !param_in_pc_range(spine, par_tol, cwp.par)) cw_found = false;
        if (has_setback && (!param_in_pc_range(spine, par_tol, lsb.par) || !param_in_pc_range(spine, par_tol, rsb.par)))
            has_setback = false;
        if (has_setback) {
            // Setback parameters are moved to the turn that lies nearest their own side's
            // crossing, or else nearest the other side's value. With period 6.28, a crossing at
            // 0.2 and a setback at 6.18, the setback becomes -0.1; without this it would look
            // almost a full turn ahead.
            double& near_cc = fwd ? lsb.par : rsb.par;
            double& near_cw = fwd ? rsb.par : lsb.par;
            if (cc_found) near_cc = move_param_near(near_cc, period, ccp.par);
            if (cw_found) near_cw = move_param_near(near_cw, period, cwp.par);
            if (!cc_found) near_cc = move_param_near(near_cc, period, near_cw);
            if (!cw_found) near_cw = move_param_near(near_cw, period, near_cc);
        }
    }
    if (!cc_found && !cw_found && !has_setback) sys_error(blending_error_code(BL_NO_SPR_CUR_INT));
    enum choice { ch_cc, ch_cw, ch_setback, ch_oblique, ch_rolling_ball, ch_none } this_choice;
    // False only if both crossings share one spine parameter within tolerance. Both then lie on
    // the same cross-section, and neither side has to be projected afresh below.
    bool distinct = !(cc_found && cw_found) || std::fabs(ccp.par - cwp.par) > par_tol;
    bool cusp = cuspate(c->start()) != 0;
    bool same_mid_cvx = c->previous() != nullptr && cw != nullptr &&
                        bl_edge_mid_cvx(c->previous()->edge()) == bl_edge_mid_cvx(cw->edge());
    // An oblique end needs two separate crossings, no setback or set difference, no cusp, and
    // neighbours of equal mid-edge convexity. The simple cases are settled in this chain; whatever
    // is left goes to the contest by distance.
    if (cc_found && cw_found && distinct && !has_setback && oblique && !cusp && same_mid_cvx)
        this_choice = ch_oblique;
    else if (!cc_found && !cw_found)
        this_choice = ch_setback;
    else if (cw_found && !cc_found && !has_setback)
        this_choice = ch_cw;
    else if (cc_found && !cw_found && !has_setback)
        this_choice = ch_cc;
    else if (cc_found && cw_found && !(has_setback && sb != 0.0) && !oblique && !cusp && odd_bl_edge_at_rb_bl &&
             rolling_ball_vertex_blends_on())
        this_choice = ch_rolling_ball;
    else
        this_choice = ch_none;
    if (this_choice == ch_none) {
        // The candidate furthest from the vertex along the spine wins.
        double cc_c = ccp.par, cw_c = cwp.par, l_c = lsb.par, r_c = rsb.par;
        if (period > 0) {
            double vals[4] = {cc_c, cw_c, l_c, r_c};
            bool use[4] = {cc_found, cw_found, has_setback, has_setback};
            bool far = false;
            for (int i = 0; i < 4; ++i)
                for (int j = i + 1; j < 4; ++j)
                    if (use[i] && use[j] && std::fabs(vals[i] - vals[j]) > 0.5 * period) far = true;
            // Two values more than half a period apart have the seam between them, and their order
            // is the wrong way round. With range 0 to 6, the values 0.5 and 5.5 become 3.5 and
            // 2.5, so 0.5 now rightly counts as further along. Only the copies used for comparing
            // are shifted.
            if (far) {
                interval r = sc->param_range();
                double mid = 0.5 * (r.start_pt() + r.end_pt());
                for (double* v : {&cc_c, &cw_c, &l_c, &r_c}) *v += *v < mid ? 0.5 * period : -0.5 * period;
            }
        }
        double cc_sb = fwd ? l_c : r_c, cw_sb = fwd ? r_c : l_c;
        // Away from the vertex means a growing parameter for a forward coedge and a falling one
        // for a reversed coedge.
        auto further = [&](double x, double y) { return fwd ? x > y : x < y; };
        if (cc_found && cw_found && has_setback)
            this_choice = further(cc_c, cw_c) && further(cc_c, cc_sb) ? ch_cc : further(cw_c, cw_sb) ? ch_cw : ch_setback;
        else if (cc_found && cw_found)
            this_choice = (cc_c > cw_c) == fwd ? ch_cc : ch_cw;
        else if (cc_found)
            this_choice = (cc_c > cc_sb) == fwd ? ch_cc : ch_setback;
        else
            this_choice = (cw_c > cw_sb) == fwd ? ch_cw : ch_setback;
    }
    std::unique_ptr<surface> cc_surf = oriented_surface(cc_face);
    std::unique_ptr<surface> cw_surf = oriented_surface(cw_face);
    par_pos cc_uv, cw_uv;
    spine_point left_sp, right_sp;
    auto project = [](const surface& s, const position& p, position& out, par_pos& uv) {
        s.point_perp(p, out, nullptr, &uv);
    };
    switch (this_choice) {
    case ch_cc:
        // One crossing fixes the section, and the other side's point is the foot of the spine
        // point on its face. If both crossings lie on that same section, the cw crossing found
        // earlier is kept.
        if (!(cc_found && cw_found && !distinct)) project(*cw_surf, ccp.pos, cw_pos, cw_uv);
        left_sp = right_sp = ccp;
        break;
    case ch_cw:
        if (!(cc_found && cw_found && !distinct)) project(*cc_surf, cwp.pos, cc_pos, cc_uv);
        left_sp = right_sp = cwp;
        break;
    // Each side has its own setback, so each face receives the projection of its own spine point,
    // and the left and right spine points may differ.
    case ch_setback: {
        const spine_point& cc_sb = fwd ? lsb : rsb;
        const spine_point& cw_sb = fwd ? rsb : lsb;
        project(*cw_surf, cw_sb.pos, cw_pos, cw_uv);
        project(*cc_surf, cc_sb.pos, cc_pos, cc_uv);
        left_sp = lsb;
        right_sp = rsb;
        break;
    }
    // Oblique and rolling-ball ends keep both crossings as they are, each side with its own spine
    // point.
    default:
        left_sp = fwd ? ccp : cwp;
        right_sp = fwd ? cwp : ccp;
        break;
    }
    VERTEX* v = static_cast<VERTEX*>(vb->entity());
    intercept cc_i(cc_pos, cc_face, unit_vector(0, 0, 0), cc_uv);
    intercept cw_i(cw_pos, cw_face, unit_vector(0, 0, 0), cw_uv);
    const intercept& left_i = fwd ? cc_i : cw_i;
    const intercept& right_i = fwd ? cw_i : cc_i;
    segend* result = nullptr;
    // When the two spine points differ by more than resabs, no single plane across the spine holds
    // both side points, so a setback with unequal sides is built in the same way as an oblique
    // end.
    if (this_choice == ch_oblique || (left_sp.pos - right_sp.pos).len() > resabs) {
        // An oblique end: a curve across the blend surface between the two side points; the
        // surfaces built here carry no parameter-space spring guesses.
        std::unique_ptr<curve> cross;
        std::unique_ptr<pcurve> cross_pc;
        const surface* bs = geom.g->blend_surf;
        if (bs != nullptr && bs->type() == plane_type) {
            cross = std::make_unique<straight>(interpolate(0.5, cc_pos, cw_pos), normalise(cw_pos - cc_pos));
        } else if (bs != nullptr) {
            // Guesses from the springs' curves on the blend surface at the crossings' spine
            // parameters (negated on the left spring); a setback end made oblique has none.
            auto guess_at = [&](const point_cur& spring, double t, bool left, par_pos& out) {
                if (!bs->parametric() || this_choice == ch_setback || spring.bl_pcur() == nullptr) return false;
                out = spring.bl_pcur()->eval_position(left ? -t : t);
                return true;
            };
            const point_cur& cw_spring = fwd ? geom.g->right_spring : geom.g->left_spring;
            par_pos ga, gb;
            bool has_a = guess_at(cc_spring, ccp.par, fwd, ga);
            bool has_b = guess_at(cw_spring, cwp.par, !fwd, gb);
            par_pos ua = bs->param(cc_pos, has_a ? &ga : nullptr);
            par_pos ub = bs->param(cw_pos, has_b ? &gb : nullptr);
            // The cross curve is a straight line in the blend surface's parameter space, run from
            // 0 to 1 and fitted to a space curve within resfit. It therefore stays on the blend
            // surface between the two side points. Without a line the segend gets no cross curve.
            bs2_curve line = bs2_curve_make_line(ua, ub);
            if (line != nullptr) {
                bs2_curve_reparam(line, 0.0, 1.0);
                cross_pc = std::make_unique<pcurve>(line, 0.0, *bs);
                cross.reset(par_int_interp(*cross_pc, 5, interval(0.0, 1.0), resfit, 0));
            }
        }
        // An end with two spine points has no single spine position, so parameter, position and
        // direction are passed as zeros and must not be read as a place on the spine.
        result = new segend(0.0, position(0, 0, 0), unit_vector(0, 0, 0), left_i, right_i, cross.get(), edge, v);
        if (cross_pc != nullptr && bs->parametric()) result->cross_pcurve = new pcurve(*cross_pc);
    } else {
        // Both sides share one spine point here, so the cross curve is the blend's section in the
        // plane through that point and perpendicular to the spine. The region covers both side
        // points.
        plane cross_plane(left_sp.pos, left_sp.dir);
        box region = box(cc_pos, left_sp.pos) | box(cw_pos, left_sp.pos);
        position left_p = fwd ? cc_pos : cw_pos;
        position right_p = fwd ? cw_pos : cc_pos;
        position spine_p = left_sp.pos;
        std::unique_ptr<curve> cross(att->find_ffblend_cross_curve(geom.g, cross_plane, region, left_p, right_p, spine_p));
        if (cross != nullptr && !fwd) cross->negate();
        result = new segend(left_sp.par, left_sp.pos, left_sp.dir, left_i, right_i, cross.get(), edge, v);
        if (geom.g->blend_surf != nullptr && geom.g->blend_surf->type() == spline_type && cross != nullptr)
            make_cross_pcurve(result, geom.g, fwd ? 0 : 1);
    }
    // The odd round's end at a rolling-ball corner is provisional: the vertex blend replaces
    // its cross curve with the rolling ball's contact with this round.
    result->rem_cross_cur = this_choice == ch_rolling_ball;
    // geom gives up its reference when this method returns, so the segend takes one of its own
    // with add(). Any other geometry it already held is released first.
    if (result->cross_ffbl_geom != geom.g) {
        if (result->cross_ffbl_geom != nullptr) result->cross_ffbl_geom->remove();
        result->cross_ffbl_geom = geom.g->add();
    }
    return result;
}

// With from_edge set the cross curve keeps the direction bl_vertedge_geom gave it, and without it
// the curve is turned round. find_edge_mate passes 1 and find_vertex_mate passes 0.
segend* segend_for_uneval_bl_edgevert(ATTRIB* vb, const ENTITY_LIST& blends, COEDGE* c, int from_edge) {
    segend* s = bl_vertedge_geom(vb, blends, c);
    if (s == nullptr || s->cross_curve == nullptr) return s;
    if ((s->left_intercept.pos - s->right_intercept.pos).len() >= resabs) {
        if (!from_edge) s->cross_curve->negate();
        return s;
    }
    // The side points coincide, so the cross curve has no length. Both intercepts become the same
    // point on the edge, and the curve is deleted and cleared so that later code takes the end for
    // a point.
    EDGE* e = c->edge();
    double guess = forward(c) ? e->start_param() : e->end_param();
    double t = e->geometry()->equation().param(s->left_intercept.pos, &guess);
    intercept on(c, s->left_intercept.pos, t, unit_vector(0, 0, 0));
    on.si_rel = si_on_edge;
    on.face_pars = par_pos();
    on.sheet_vtx = nullptr;
    s->left_intercept = on;
    s->right_intercept = on;
    delete s->cross_curve;
    s->cross_curve = nullptr;
    return s;
}
