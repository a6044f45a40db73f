// Which side of the blank a two-entity blend's sheet keeps where its ball rests on an edge of
// the blank: from the ball's side (the help position chose it), the convexity of the request and
// the edge's two faces. The blending library's Boolean and capping read the sheet's convexity as
// material removed (convex) or added (concave); where the ball rests on an edge that is decided
// here, and where it rests on a vertex all round its spring (docs/blending.md, "Blends resting on
// edges or vertices").
#include "rondext/abl_errors.hxx"
#include "rondext/blend_geom.hxx"
#include "rondext/blend_geometries.hxx"
#include "rondext/blend_segments.hxx"
#include "rondext/entity_blend.hxx"
#include "rondext/interferences.hxx"
#include "rondext/sheet_convexity_split.hxx"
#include "rondext/spring_curves.hxx"
#include "rondext/supports.hxx"
#include "crossor/surf_surf.hxx"
#include "rondix/blending_errors.hxx"
#include "solcore/blend_splines.hxx"
#include "solcore/cone.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/plane.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"
#include "solcore/torus.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"
#include "vertex_fan.hxx"

#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace {

enum class side { inside, outside, undecided };

[[noreturn]] void not_covered() { sys_error(blending_error_code(BL_NOT_IMPLEM)); }

// The blank round a point of an edge, in the section across the edge: the two faces' outward
// normals and their directions into the faces. The material of a convex edge lies below both
// faces' planes, that of a concave edge below either; a direction within resnor of a face's
// plane where that plane decides is undecided.
struct edge_wedge {
    vector normal[2];
    vector into[2];
    bool convex = true;

    side of(const vector& w) const {
        const double a = w % normal[0], b = w % normal[1];
        if (convex) {
            if (a < -resnor && b < -resnor) return side::inside;
            if (a > resnor || b > resnor) return side::outside;
        } else {
            if (a < -resnor || b < -resnor) return side::inside;
            if (a > resnor && b > resnor) return side::outside;
        }
        return side::undecided;
    }
};

// The wedge at the middle of an edge with two faces; false for any other edge.
bool wedge_at_middle(EDGE* e, edge_wedge& wedge) {
    COEDGE* c = e ? e->coedge() : nullptr;
    COEDGE* p = c ? c->partner() : nullptr;
    if (c == nullptr || p == nullptr || p == c || p->partner() != c || c->loop() == nullptr || p->loop() == nullptr)
        return false;
    COEDGE* sides[2] = {c, p};
    for (int k = 0; k < 2; ++k) {
        const unit_vector n = coedge_mid_norm(sides[k]);
        if (n.len() < 0.5) return false;
        wedge.normal[k] = n;
        // The face of a coedge lies on its left: the normal crossed with the coedge's direction.
        wedge.into[k] = n * coedge_mid_dir(sides[k]);
    }
    wedge.convex = wedge.into[0] % wedge.normal[1] < 0.0;
    return true;
}

// The sheet convexity that an edge support asks for. The blend changes the region between its
// sheet and the faces of the blank that lie between its springs; at the edge, that region lies
// between the sheet and the face of the edge that runs towards the other spring. Where the sheet
// leaves the edge into the blank's material the region is taken away, and the body's material
// lies across the sheet from it; where the sheet leaves outside the material the region is added,
// and the material lies on its side. The sheet's normal (away from the ball for a convex request,
// towards it for a concave one) is the body's outward normal there, so it must point into a
// region taken away and out of one added; otherwise no body bounded by the sheet replaces the
// blank round the edge (the block's top edges, convex with the ball above them, kept only the
// segment between the arc and the top), and the blend is not covered. The answer: convex where
// the region is taken away, concave where it is added.
// The edge support's decision at the middle of its edge: the sheet convexity asked for (unknown
// where the rule does not cover the blend), the face of the edge that runs towards the other
// spring, and the two contacts there.
struct edge_decision {
    bl_convexity asked = bl_convexity_unknown;
    FACE* towards_other = nullptr;
    position contact, other_contact;
};

edge_decision decide_edge_support(support_edge* s, const support_entity* other, const surface& sheet) {
    edge_decision d;
    EDGE* e = s->edge();
    edge_wedge wedge;
    bl_point_curve* spring = s->spring_point_curve();
    bl_point_curve* other_spring = other ? other->spring_point_curve() : nullptr;
    // A spring that is one point (a ball turning about the edge) is not covered.
    if (!wedge_at_middle(e, wedge) || spring == nullptr || spring->crv() == nullptr || other_spring == nullptr)
        return d;
    double t = 0.0;
    spring->closest_point(edge_mid_pos(e), d.contact, NULL_REF, t);
    d.other_contact = other_spring->eval_position(t);
    const vector chord = d.other_contact - d.contact;
    const unit_vector normal = sheet.point_normal(d.contact);
    const vector leaving = chord - (chord % normal) * normal;
    if (normal.len() < 0.5 || leaving.len() < resabs) return d;
    // The face of the edge that runs towards the other spring.
    const double towards[2] = {wedge.into[0] % chord, wedge.into[1] % chord};
    if (std::fabs(towards[0] - towards[1]) < resnor * chord.len()) return d;
    const int between_side = towards[0] > towards[1] ? 0 : 1;
    const vector& between = wedge.into[between_side];
    const double facing = normal % between;
    const side sheet_side = wedge.of(normalise(leaving));
    if (sheet_side == side::undecided || std::fabs(facing) < resnor) return d;
    const bool taken_away = sheet_side == side::inside;
    if ((facing > 0.0) != taken_away) return d;
    COEDGE* c = between_side == 0 ? e->coedge() : e->coedge()->partner();
    d.towards_other = c->loop()->face();
    d.asked = taken_away ? bl_convexity_convex : bl_convexity_concave;
    return d;
}

bl_convexity edge_support_sheet_convexity(support_edge* s, const support_entity* other, const surface& sheet) {
    const edge_decision d = decide_edge_support(s, other, sheet);
    if (d.asked == bl_convexity_unknown) not_covered();
    return d.asked;
}

// What comes near a vertex rest's sheet besides the vertex's own faces and the support face, in
// the frame of the axis (the contact circle's centre `foot` on the support face's plane, the
// axis n along z, the vertex at height `v_height`): the box of the contact circle of radius
// `major` and the vertex against every other face's box. A face whose box meets it and reaches
// over the plane towards the vertex blocks the ball (a pedestal under the spike poking through
// the sheet, another face overhanging it), and the sheet would cut faces that the blend never
// touches. A plane face that lies wholly beyond the support face's plane and faces away from the
// axis (the plate's sides below its top) meets the sheet only along the support face's outer
// boundary, where the contact circle runs off the face: the sheet is capped there by that face's
// plane grown over it. Where the region is a pit's void, a plane side of the plate that falls
// from the support face's boundary past the vertex's level and faces away from the axis cuts the
// sheet inside the plate (the flare breaks out through it). Any other face blocks it: one in the
// support face's own plane (a neighbour the contact would roll onto), a curved one, or one facing
// the axis.
enum class rest_surroundings { clear, runs_off_face, blocked };

// Whether f is a plane face whose outward normal points away from `foot` (foot lies strictly on
// the material's side of its plane): a side of the plate round the axis, not the far wall of a
// hole or a notch the contact circle would reach over.
bool plane_face_facing_away(FACE* f, const position& foot) {
    if (f->geometry() == nullptr || f->geometry()->equation().type() != plane_type) return false;
    const auto& face_plane = static_cast<const plane&>(f->geometry()->equation());
    const unit_vector outward = zq_get_face_normal(f, foot);
    return outward.len() > 0.5 && (foot - face_plane.root_point()) % outward < -resabs;
}

// Whether f meets `face` along an edge of face's boundary (the kernel's bounded loop walks).
bool faces_share_edge(FACE* f, FACE* face) {
    bool shared = false;
    for (LOOP* l = face->loop(); l != nullptr && !shared; l = l->next())
        walk_loop(l->start(), rondext_abl_errmod.message_code(ABL_INCONS_SEGMS), [&](COEDGE* c) {
            const COEDGE* p = c->partner();
            shared = p != nullptr && p->loop() != nullptr && p->loop()->face() == f;
            return !shared;
        });
    return shared;
}

// Whether f is a plane face whose plane leaves every corner of `frame_box` (a box in the frame
// that `from_frame` maps to model space) strictly on one side: the face lies in its plane, so it
// cannot reach into the box. A plane face tilted against the frame has a box there much larger
// than itself (the end disc of a cone beside a spike standing on its side, some 20 from the
// sheet), which meets the sheet's box although the face keeps far from it.
bool plane_misses_box(FACE* f, const box& frame_box, const transf& from_frame) {
    if (f->geometry() == nullptr || f->geometry()->equation().type() != plane_type) return false;
    const auto& face_plane = static_cast<const plane&>(f->geometry()->equation());
    int above = 0, below = 0;
    for (int k = 0; k < 8; ++k) {
        const position corner((k & 1 ? frame_box.high() : frame_box.low()).x(),
                              (k & 2 ? frame_box.high() : frame_box.low()).y(),
                              (k & 4 ? frame_box.high() : frame_box.low()).z());
        const double d = (corner * from_frame - face_plane.root_point()) % face_plane.normal();
        if (d > resabs) ++above;
        else if (d < -resabs) ++below;
    }
    return above == 8 || below == 8;
}

// A support face that is not a plane has its contacts spread over `face_spread` along the axis,
// from the level of `foot` away from the vertex: the sheet's box reaches over that spread too.
rest_surroundings faces_near_vertex_rest_sheet(support_vertex* s, FACE* face, const position& foot,
                                               const unit_vector& n, const unit_vector& across, double major,
                                               bool region_is_void, double face_spread = 0.0) {
    const transf from_axis_frame = coordinate_transf(foot, across, normalise(vector(n * across)));
    const transf to_axis_frame = from_axis_frame.inverse();
    const double v_height = (s->pos() - foot) % n;
    const box sheet_box(position(-major, -major, std::min(0.0, v_height) - (v_height > 0.0 ? face_spread : 0.0)),
                        position(major, major, std::max(0.0, v_height) + (v_height > 0.0 ? 0.0 : face_spread)));
    std::set<FACE*> allowed{face};
    for_each_coedge_leaving(s->vertex(), [&](COEDGE* k) { allowed.insert(k->loop() ? k->loop()->face() : nullptr); });
    ENTITY_LIST faces;
    get_faces(s->att() ? s->att()->entity() : nullptr, faces);
    if (faces.count() == 0) return rest_surroundings::blocked;
    rest_surroundings found = rest_surroundings::clear;
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        if (allowed.count(f) != 0) continue;
        const box face_box = get_face_box(f, &to_axis_frame);
        if (!(face_box && sheet_box) || plane_misses_box(f, sheet_box, from_axis_frame)) continue;
        // Beyond the plane: the box ends at the plane and reaches away from the vertex, both by
        // more than the face boxes' own growth of resabs.
        const double slack = 2.0 * resabs;
        const bool beyond = v_height > 0.0 ? face_box.high().z() < slack && face_box.low().z() < -slack
                                           : face_box.low().z() > -slack && face_box.high().z() > slack;
        // Through the sheet: where the region is the void of a pit, a side of the plate that
        // falls from the support face's outer boundary on the vertex's side of its plane, past
        // the vertex's level, cuts the sheet (the flare breaks out through it) and bounds the
        // body there; the sheet beyond it lies in the void outside the plate.
        const bool through = region_is_void && faces_share_edge(f, face) &&
                             (v_height > 0.0 ? face_box.low().z() > -slack && face_box.high().z() > v_height + slack
                                             : face_box.high().z() < slack && face_box.low().z() < v_height - slack);
        if (!(beyond || through) || !plane_face_facing_away(f, foot)) return rest_surroundings::blocked;
        found = rest_surroundings::runs_off_face;
    }
    return found;
}

// The fan of edges round a vertex: each edge's direction from the vertex and the outward normal
// of the face on its left there; false where the fan does not close. At the apex of a circular
// cone face (a vertex whose one edge has no curve and one coedge, on the cone) the fan is the
// cone's generators, sampled: `between` bounds how far (c - V) . d rises between neighbouring
// samples, per unit of |c - V| (0 for the edges of a fan).
struct vertex_fan_directions {
    std::vector<unit_vector> edges, normals;
    double between = 0.0;
};

bool cone_apex_fan(VERTEX* v, vertex_fan_directions& fan) {
    EDGE* e = v ? v->edge() : nullptr;
    COEDGE* c = e ? e->coedge() : nullptr;
    if (c == nullptr || e->geometry() != nullptr || c->partner() != nullptr || e->start() != v || e->end() != v ||
        c->loop() == nullptr || c->loop()->face() == nullptr)
        return false;
    FACE* f = c->loop()->face();
    if (f->geometry() == nullptr || f->geometry()->equation().type() != cone_type) return false;
    const auto& apex_cone = static_cast<const cone&>(f->geometry()->equation());
    if (apex_cone.cylinder() || !apex_cone.circular() || (apex_cone.apex() - v->geometry()->coords()).len() > 10.0 * resabs)
        return false;
    // A generator's point one unit of u from the apex, on the side the cone opens to.
    const double apex_u = apex_cone.apex_param();
    const interval u_range = apex_cone.param_range_u();
    const double u = u_range.bounded_below() && std::fabs(u_range.start_pt() - apex_u) < resnor ? apex_u + 1.0 : apex_u - 1.0;
    constexpr int generators = 720;
    for (int k = 0; k < generators; ++k) {
        position q;
        apex_cone.eval(par_pos(u, -M_PI + 2.0 * M_PI * k / generators), q);
        const unit_vector d = normalise(q - v->geometry()->coords());
        const unit_vector outward = zq_get_face_normal(f, q);
        if (d.len() < 0.5 || outward.len() < 0.5) return false;
        fan.edges.push_back(d);
        fan.normals.push_back(outward);
    }
    // (c - V) . d round the generators is A cos(angle - a0) + B with A <= |c - V|; between
    // samples pi / generators from the nearest it rises by at most A (1 - cos(pi / generators)).
    fan.between = 1.0 - std::cos(M_PI / generators);
    return true;
}

bool fan_directions(VERTEX* v, vertex_fan_directions& fan) {
    if (cone_apex_fan(v, fan)) return true;
    return for_each_coedge_leaving(v, [&](COEDGE* k) {
        fan.edges.push_back(coedge_start_dir(k));
        fan.normals.push_back(coedge_start_norm(k));
    });
}

// Whether the region between the sheet and the vertex's faces, lying along `away` from the
// vertex, is material to add (every face's outward normal against `away`: a spike inside the
// sheet's cone) rather than a void to take away (every one along it: a pit). Faces on both
// sides, or one whose normal is within resnor of square to `away`, leave no side to choose:
// not covered.
bool region_added_at_vertex(const vertex_fan_directions& fan, const unit_vector& away) {
    int along = 0, against = 0;
    for (const unit_vector& outward : fan.normals) {
        const double a = outward % away;
        if (a > resnor) ++along;
        else if (a < -resnor) ++against;
        else not_covered();
    }
    if ((along > 0) == (against > 0)) not_covered();
    return against > 0;
}

// The region added needs the sheet's normal at a contact pointing out of it, towards the ball
// (concave); the region taken away needs it pointing into it, away from the ball (convex).
bl_convexity rest_sheet_convexity(const surface& sheet, const position& contact, const position& ball, bool added) {
    const unit_vector normal = sheet.point_normal(contact);
    const double towards_ball = normal % (ball - contact);
    if (std::fabs(towards_ball) < resabs) not_covered();
    if ((towards_ball > 0.0) != added) not_covered();
    return added ? bl_convexity_concave : bl_convexity_convex;
}

// The vertex rest over a face that is not a plane (a spline, a cylinder, a cone, a sphere, a
// torus): the rolling-ball spline between the vertex and the face, closed round the vertex.
// The torus's conditions are taken section by section over samples of the closed run: the ball
// touches the vertex in every section (no other contact takes over), none of V's edges
// ((c - V) . d below minus the largest step between neighbouring samples' centres, so that no
// touch between samples is missed), and V lies strictly between the centre and the face's
// contact along the contact's normal line (the arc of each section from V to the face keeps
// off the others'). The region's side is taken along `away` from the centres' mean to V, and
// nothing but V's faces and the support face may come near the sheet (a contact running off
// the face is not covered on such a face: past a spline face the ball cannot be carried on,
// and over the boundary of a cylinder, cone, sphere or torus face the capping by the faces
// beyond is not built).
bl_convexity spline_vertex_rest_convexity(support_vertex* s, const support_entity* other, const surface& sheet) {
    auto* geom = s->att() ? dynamic_cast<blend_geom_spl*>(s->att()->geometry()) : nullptr;
    auto* bl = geom ? dynamic_cast<rb_blend_spl_sur*>(geom->bl_sur()) : nullptr;
    if (bl == nullptr || !bl->periodic_v()) not_covered();
    const position v = s->pos();
    const interval range = bl->param_range_v();
    constexpr int samples = 256;
    std::vector<position> centres, contacts;
    vector mean(0, 0, 0);
    for (int i = 0; i < samples; ++i) {
        rb_section section;
        bl->compute_section(range.interpolate(static_cast<double>(i) / samples), 0, 0, 0, section, 0);
        const int at_vertex = (section.contact[0] - v).len() < (section.contact[1] - v).len() ? 0 : 1;
        if ((section.contact[at_vertex] - v).len() > 10.0 * resabs) not_covered();
        centres.push_back(section.centre);
        contacts.push_back(section.contact[1 - at_vertex]);
        mean += section.centre - v;
    }
    mean /= samples;
    if (mean.len() < resabs) not_covered();
    const unit_vector away = normalise(-mean);
    double step = 0.0, nearest = INFINITY, farthest = -INFINITY, major = 0.0;
    for (int i = 0; i < samples; ++i) {
        step = std::max(step, (centres[(i + 1) % samples] - centres[i]).len());
        const vector to_ball = centres[i] - contacts[i];
        const double r = to_ball.len();
        if (r < resabs) not_covered();
        const double level = (v - contacts[i]) % (to_ball / r);
        if (level < resabs || level > r - resabs) not_covered();
        const vector from_v = contacts[i] - v;
        const double along = from_v % away;
        nearest = std::min(nearest, along);
        farthest = std::max(farthest, along);
        major = std::max(major, (from_v - along * away).len());
    }
    if (nearest < resabs) not_covered();
    vertex_fan_directions fan;
    if (!fan_directions(s->vertex(), fan)) not_covered();
    for (const unit_vector& d : fan.edges)
        for (const position& c : centres)
            if ((c - v) % d > -(resabs + step + fan.between * (c - v).len())) not_covered();
    const bool added = region_added_at_vertex(fan, away);
    const vector radial = (contacts[0] - v) - ((contacts[0] - v) % away) * away;
    if (radial.len() < resabs) not_covered();
    const rest_surroundings near =
        faces_near_vertex_rest_sheet(s, static_cast<FACE*>(other->entity()), v + nearest * away, away,
                                     normalise(radial), major, /*region_is_void=*/!added, farthest - nearest);
    if (near != rest_surroundings::clear) not_covered();
    return rest_sheet_convexity(sheet, contacts[0], centres[0], added);
}

// The sheet convexity that a vertex support asks for, covered where the ball rests on the
// vertex all round a torus about the vertex's normal line to a plane face (the plane form of
// the vertex-face blend): the ball's centres run round the circle of centre C and radius R
// about the axis n through the vertex V. The ball rests on V, touching none of V's edges, while
// (c - V) . d < 0 for every edge direction d at V; all round the circle that is
// R |d - (d . n) n| + (C - V) . d < 0. V must lie between the circle's plane and the face's, so
// that the arc of the ball's section from V to the face keeps off the axis (otherwise the torus
// is a spindle there and the sheet crosses its own continuation). The sheet then leaves V as a
// cone about the axis round V's edges, and the region between the sheet and V's faces lies
// along the axis from V away from the centres (a). Where every face at V has its outward normal
// against a, the material lies there (a spike inside the sheet's cone): the region is added and
// the sheet's normal must point out of it, towards the ball (concave). Where every face's normal
// is along a, the region is the void of a pit in the material: it is taken away and the normal
// must point into it, away from the ball (convex). Anything else is not covered: a ball that
// touches an edge of V somewhere leaves the vertex there for the edge, where the sheet would
// end in no face of the body (the blend would go on as an edge blend), and faces on both sides
// of a leave no side to choose. Over a face that is not a plane the same is asked of the
// rolling-ball spline (spline_vertex_rest_convexity).
bl_convexity vertex_support_sheet_convexity(support_vertex* s, const support_entity* other, const surface& sheet,
                                            bool& runs_off_face) {
    if (other == nullptr || !is_FACE(other->entity())) not_covered();
    const bl_point_curve* face_spring = other->spring_point_curve();
    if (face_spring == nullptr || face_spring->crv() == nullptr) not_covered();
    // Over any face that is not a plane (a spline, a cylinder, a cone, a sphere, a torus) the
    // sheet is the rolling-ball spline.
    if (sheet.type() != torus_type) return spline_vertex_rest_convexity(s, other, sheet);
    const auto& tor = static_cast<const torus&>(sheet);
    const unit_vector n = tor.normal();
    const position c = tor.centre();
    const double major = tor.major_radius();
    const position v = s->pos();
    const double v_height = (v - c) % n;
    const position contact = face_spring->crv()->eval_position(face_spring->crv()->param_range().start_pt());
    const double face_height = (contact - c) % n;
    // V strictly between the centres' plane and the face's, along the axis.
    if (v_height * face_height <= 0.0 || std::fabs(v_height) > std::fabs(face_height) - resabs) not_covered();
    const unit_vector away = normalise(v_height > 0.0 ? vector(n) : vector(-n));
    vertex_fan_directions fan;
    if (!fan_directions(s->vertex(), fan)) not_covered();
    for (const unit_vector& d : fan.edges) {
        const vector across = d - (d % n) * n;
        if (major * across.len() + ((c - v) % d) > -(resabs + fan.between * std::fabs(tor.minor_radius())))
            not_covered();
    }
    const bool added = region_added_at_vertex(fan, away);
    // The ball touching the face at the contact: its centre on the circle, radially out from the
    // axis at the contact's side.
    const vector radial = (contact - c) - ((contact - c) % n) * n;
    if (radial.len() < resabs) not_covered();
    const rest_surroundings near = faces_near_vertex_rest_sheet(s, static_cast<FACE*>(other->entity()),
                                                                c + face_height * n, n, normalise(radial), major,
                                                                /*region_is_void=*/!added);
    if (near == rest_surroundings::blocked) not_covered();
    runs_off_face = near == rest_surroundings::runs_off_face;
    return rest_sheet_convexity(sheet, contact, c + major * normalise(radial), added);
}

// Of the blend surface's meetings with the crossed face's surface near the sheet, the one
// strictly between the two contacts: not the edge's own line (the sheet leaves the edge in the
// face's plane), the nearest to the chord's middle.
bool crossing_between_contacts(const surface& sheet, FACE* crossed, const edge_decision& d, EDGE* e,
                               sheet_convexity_split& split) {
    if (crossed->geometry() == nullptr) return false;
    const double reach = (d.other_contact - d.contact).len();
    const box region = (get_edge_box(e) | box(d.other_contact)).enlarged(reach);
    std::unique_ptr<surface> crossed_surface(crossed->geometry()->equation().make_copy());
    surf_surf_int* found = int_surf_surf(sheet, nullptr, nullptr, *crossed_surface, nullptr, nullptr, region);
    const position middle = interpolate(0.5, d.contact, d.other_contact);
    double best = INFINITY;
    for (surf_surf_int* r = found; r != nullptr; r = r->next) {
        if (r->cur == nullptr) continue;
        position on_edge_side, foot;
        r->cur->point_perp(d.contact, on_edge_side);
        if ((on_edge_side - d.contact).len() < 10.0 * resabs) continue;
        r->cur->point_perp(middle, foot);
        if ((foot - middle).len() >= best) continue;
        best = (foot - middle).len();
        split.crossing.reset(r->cur->make_copy());
        split.range = interval(r->start_param, r->end_param);
    }
    zq_delete_ss_list(found);
    if (split.crossing == nullptr) return false;
    split.crossed = crossed;
    return true;
}

}  // namespace

bool find_sheet_convexity_split(ATT_BL_ENT_ENT* att, sheet_convexity_split& split) {
    split = sheet_convexity_split();
    const surface* sheet = att && att->geometry() ? att->geometry()->blend_surface() : nullptr;
    support_entity* first = att ? att->support() : nullptr;
    support_entity* second = first ? first->next() : nullptr;
    if (sheet == nullptr || second == nullptr ||
        (att->convexity() != bl_convexity_convex && att->convexity() != bl_convexity_concave))
        return false;
    support_entity* edge_support = is_EDGE(first->entity()) ? first : is_EDGE(second->entity()) ? second : nullptr;
    support_entity* face_support = is_FACE(first->entity()) ? first : is_FACE(second->entity()) ? second : nullptr;
    if (edge_support == nullptr || face_support == nullptr) return false;
    auto* on_edge = static_cast<support_edge*>(edge_support);
    const edge_decision d = decide_edge_support(on_edge, face_support, *sheet);
    if (d.asked == bl_convexity_unknown || d.asked == att->convexity() || d.towards_other == nullptr) return false;
    if (!crossing_between_contacts(*sheet, d.towards_other, d, on_edge->edge(), split)) return false;
    split.edge_side = d.asked;
    split.face_side = att->convexity();
    return true;
}

void ATT_BL_ENT::decide_sheet_sides() {
    int steps = 0;
    for (const support_entity* s = support(); s != nullptr && steps < ring_walk_bound; s = s->next(), ++steps)
        if (is_EDGE(s->entity()) || is_VERTEX(s->entity())) not_covered();
}

void ATT_BL_ENT_ENT::decide_sheet_sides() {
    sheet_convexity_ = bl_convexity_unknown;
    rests_on_vertex_ = false;
    rest_runs_off_face_ = false;
    bl_convexity decided = bl_convexity_unknown;
    const surface* sheet = geometry() ? geometry()->blend_surface() : nullptr;
    support_entity* first = support();
    support_entity* second = first ? first->next() : nullptr;
    int steps = 0;
    for (support_entity* s = first; s != nullptr && steps < ring_walk_bound; s = s->next(), ++steps) {
        bl_convexity asked = convexity();
        // A ball resting on a vertex or an edge needs the sheet and a request that is convex or
        // concave to decide the sheet's side.
        if ((is_VERTEX(s->entity()) || is_EDGE(s->entity())) &&
            (sheet == nullptr || (convexity() != bl_convexity_convex && convexity() != bl_convexity_concave)))
            not_covered();
        if (is_VERTEX(s->entity())) {
            bool runs_off_face = false;
            asked = vertex_support_sheet_convexity(static_cast<support_vertex*>(s), s == first ? second : first, *sheet,
                                                   runs_off_face);
            rest_runs_off_face_ = rest_runs_off_face_ || runs_off_face;
            rests_on_vertex_ = true;
        }
        if (is_EDGE(s->entity()))
            asked = edge_support_sheet_convexity(static_cast<support_edge*>(s), s == first ? second : first, *sheet);
        // One sheet takes material away or adds it, never both.
        if (decided != bl_convexity_unknown && asked != decided) not_covered();
        decided = asked;
    }
    if (decided != convexity()) sheet_convexity_ = decided;
}

void ATT_BL_ENT_ENT::check_sheet_sides_imprinted() {
    if (!rests_on_vertex_) return;
    int steps = 0;
    for (const support_entity* s = support(); s != nullptr && steps < ring_walk_bound; s = s->next(), ++steps) {
        // Where plane faces beyond the support face's plane come near the sheet, the contact
        // circle runs off the face over them and the face support's spring is capped there.
        if (rest_runs_off_face_ && is_FACE(s->entity())) continue;
        int ints = 0;
        for (const blend_int* i = s->interferences(); i != nullptr && ints < ring_walk_bound; i = i->next(), ++ints)
            if (i->global_change() || i->global_before().out() || i->global_after().out()) not_covered();
    }
}
