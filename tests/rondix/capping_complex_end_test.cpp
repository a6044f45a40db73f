// A concave round whose end runs over the planar end face and on into a cylindrical face: the
// L-shape with a vertical cylindrical notch cut into its end face beside the concave corner,
// capped over the two surfaces by the capping search as by the builder's own end processing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "blended_body_checks.hxx"
#include "mass_checks.hxx"
#include "restored_bodies.hxx"
#include "blend_test_support.hxx"
#include "toplix/euler_ops.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/bounded_walks.hxx"
#include "rondix/capping_assembly.hxx"
#include "rondix/capping_search.hxx"
#include "rondix/capping_states.hxx"
#include "rondix/capping_int_state.hxx"
#include "crossor/intersections.hxx"
#include "crossor/surf_surf.hxx"
#include "setrix/face_face_attrib.hxx"
#include "setrix/face_face_intersection.hxx"
#include "face_lookup.hxx"
#include "makrin/construction_faces.hxx"
#include "rondix/blending_api.hxx"
#include "rondix/blending_startup.hxx"
#include "rondix/sheet_face_from_segment.hxx"
#include "solcore/cone.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "solcore/history.hxx"
#include "solcore/options.hxx"

namespace {

class capping_complex_end : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(initialize_blending(), 1);
        live_at_start = external_cap_state::live_count();
    }
    void TearDown() override { terminate_blending(); }
    // The external capping states alive before the test: every search frees all of its own.
    int live_at_start = 0;
};

// The L-shape less a vertical cylinder of radius 1.5 about (2, -5): the notch takes the end
// face and the base's top beside the concave corner, so the round's lower spring ends on the
// notch's cylinder and its upper one on the planar end face.
BODY* notched_l_shape() {
    BODY* b = l_shaped_block();
    BODY* tool = nullptr;
    EXPECT_TRUE(api_solid_cylinder_cone(position(2, -5, -6), position(2, -5, 6), 1.5, 1.5, 1.5, nullptr, tool).ok());
    EXPECT_TRUE(api_subtract(tool, b).ok());
    return b;
}

// The notched L with a second notch, the mirror image of the first, in the end face at y = 5.
BODY* twice_notched_l_shape() {
    BODY* b = notched_l_shape();
    BODY* tool = nullptr;
    EXPECT_TRUE(api_solid_cylinder_cone(position(2, 5, -6), position(2, 5, 6), 1.5, 1.5, 1.5, nullptr, tool).ok());
    EXPECT_TRUE(api_subtract(tool, b).ok());
    return b;
}

// Rounds the notched L's concave edge with the capping search on or off; the body is returned
// for the caller to check and delete.
outcome round_concave_edge(BODY* b, int new_capping) {
    ENTITY_LIST one;
    one.add(concave_edge_of(b));
    bl_new_capping.push(new_capping);
    outcome got = api_blend_edges(one, 1.0);
    bl_new_capping.pop();
    return got;
}


// The material the round adds: its section 1 - pi/4 along the whole length 10, less what
// lies inside the notch. Over x in [0.5, 1] the section's height above the base's top is
// h(x) = 1 - sqrt(x (2 - x)) and the notch reaches w(x) = sqrt(2.25 - (x - 2)^2) into the
// round; with x = 2 - 1.5 cos t, w = 1.5 sin t and dx = 1.5 sin t dt, so the notch takes
// the integral of h 2.25 sin^2 t over t in [0, acos(2/3)] (smooth: Simpson's rule).
double taken_by_notch();
double added_by_round() { return 10.0 * (1.0 - M_PI / 4.0) - taken_by_notch(); }
double taken_by_notch() {
    const int n = 2000;
    const double t1 = std::acos(2.0 / 3.0);
    auto integrand = [](double t) {
        double x = 2.0 - 1.5 * std::cos(t);
        return (1.0 - std::sqrt(x * (2.0 - x))) * 2.25 * std::sin(t) * std::sin(t);
    };
    double sum = integrand(0.0) + integrand(t1);
    for (int i = 1; i < n; ++i) sum += (i % 2 == 1 ? 4.0 : 2.0) * integrand(t1 * i / n);
    return sum * t1 / (3.0 * n);
}

// How many faces of the body lie on a cylinder of the given radius.
int faces_on_cylinders_of_radius(BODY* b, double radius) {
    ENTITY_LIST faces;
    get_faces(b, faces);
    int n = 0;
    for (int i = 0; i < faces.count(); ++i) {
        const surface& s = static_cast<FACE*>(faces[i])->geometry()->equation();
        if (s.type() == cone_type) n += std::fabs(static_cast<const cone&>(s).major_axis().len() - radius) < 1e-9;
    }
    return n;
}

// The notched L's round as the builder closes it (the caller has the capping search off), with
// the two capping faces at y = -5 (on the end plane and on the notch) taken off and the round's
// two end arcs there made one open coedge: the sheet has no outer side. Gives the sheet, its
// round face and the open coedge (null when the sheet is not so made).
BODY* open_notched_end(BODY* b, FACE*& round, COEDGE*& open) {
    open = nullptr;
    BODY* sheet = sheet_of_round(concave_edge_of(b));
    ENTITY_LIST fs;
    get_faces(sheet, fs);
    round = nullptr;
    for (int i = 0; i < fs.count(); ++i) {
        auto* f = static_cast<FACE*>(fs[i]);
        if (get_face_box(f).high().y() > 4) {
            if (f->geometry()->equation().type() == cone_type && get_face_box(f).low().y() < -4) round = f;
            continue;
        }
        kf(f, /*delete_free_edges=*/1);
    }
    if (round == nullptr) return sheet;
    // The round's two coedges at y = -5 that lost their partners, one after the other.
    std::vector<COEDGE*> arcs;
    walk_loop(round->loop()->start(), blending_error_code(BL_NON_MAN_EDVERT), [&](COEDGE* c) {
        if (c->partner() == nullptr && get_edge_box(c->edge()).high().y() < -3) arcs.push_back(c);
        return true;
    });
    if (arcs.size() != 2u) return sheet;
    COEDGE* first = arcs[0]->next() == arcs[1] ? arcs[0] : arcs[1];
    COEDGE* second = first == arcs[0] ? arcs[1] : arcs[0];
    if (first->next() != second) return sheet;
    VERTEX* middle = first->end();
    auto* edge = new EDGE(first->start(), second->end(), nullptr, FORWARD);
    open = new COEDGE(edge, FORWARD);
    open->set_owner(first->loop());
    open->set_previous(first->previous());
    first->previous()->set_next(open);
    open->set_next(second->next());
    second->next()->set_previous(open);
    if (first->loop()->start() == first || first->loop()->start() == second) first->loop()->set_start(open);
    for (COEDGE* c : {first, second}) {
        for (VERTEX* v : {c->start(), c->end()})
            if (v->edge_linked(c->edge())) v->delete_edge(c->edge());
        EDGE* e = c->edge();
        c->lose();
        e->lose();
    }
    middle->lose();
    open->start()->add_edge(edge);
    open->end()->add_edge(edge);
    return sheet;
}

// Runs `use` in a frame on the notched L's open end (open_notched_end, the builder's own end
// processing closing the round first); the sheet goes afterwards.
outcome on_open_notched_end(BODY* b, const std::function<void(BODY* sheet, FACE* round, COEDGE* open)>& use) {
    bl_new_capping.push(0);
    outcome got = api_frame("open end", [&] {
        FACE* round = nullptr;
        COEDGE* open = nullptr;
        BODY* sheet = open_notched_end(b, round, open);
        ASSERT_NE(open, nullptr);
        use(sheet, round, open);
        sheet->lose();
    });
    bl_new_capping.pop();
    return got;
}

// The intercept capping's box for the notched L's open end.
const box notched_end_region(position(-2, -10.66, 3), position(3, 1.77, 8));

// Expands a root intersection capping state at P on face, under start (its other face and the
// search's start face), into a fresh capping body over the notched end's region; `use` reads the
// state before the state and the body go.
void expand_state_at(BODY* b, BODY* sheet, FACE* round, int acwise, const position& P, FACE* face, FACE* start,
                     const std::function<void(int_state*)>& use) {
    BODY* cap_body = new BODY(new LUMP(new SHELL(new FACE())));
    int_cap_info info(b, sheet, start, round, acwise, 0, notched_end_region, nullptr, cap_body);
    auto* state = new int_state(P, face, start, &info, nullptr);
    ++*state;
    state->solution();
    use(state);
    --*state;
    cap_delete_body(cap_body);
}

}  // namespace

TEST_F(capping_complex_end, concave_round_ending_over_a_plane_and_a_cylinder) {
    // The round's end starts on the end plane and ends on the notch's cylinder. The capping
    // search traces the capping face on the notch's cylinder from the lower spring (its rim,
    // up the notch's line beyond both faces to the round, the round's curve back); its side
    // child at the rim's end turns onto the end plane round the vertex there, whose capping
    // face (along the base's top, up the wall, the round's section back, down the same line)
    // is traced as a step of its own and laid into the capping sheet along the line.
    // The cap is those two faces, divided by the plane's edge with the cylinder carried up to
    // the round; the Booleans take them into the end plane and the notch. Both end
    // processings give the same body.
    double volumes[2] = {0.0, 0.0};
    for (int new_capping : {1, 0}) {
        SCOPED_TRACE(new_capping ? "capping search" : "builder's own end");
        BODY* b = notched_l_shape();
        ASSERT_TRUE(count_body(b) == (body_counts{10, 24, 16}));
        double volume = body_volume(b);
        outcome got;
        std::string trace = captured_trace("blend1", 30, [&] { got = round_concave_edge(b, new_capping); });
        ASSERT_TRUE(got.ok()) << got.error_ident();
        // Both ends' caps are the search's own traced capping faces, laid in by the
        // capping-body merge: the plain end's one face on the end plane, the notched end's a
        // face on the notch's cylinder traced from the lower spring and, laid into its capping
        // sheet along the notch's line, a face on the end plane traced from the rim's end.
        EXPECT_EQ(occurrences(trace, "cap laid in by the capping-body merge"), 2 * new_capping);
        EXPECT_EQ(occurrences(trace, "cap laid in by the chain merge"), 0);
        EXPECT_EQ(occurrences(trace, "capping step onto a face round the vertex: its capping face laid in"), new_capping);
        EXPECT_EQ(occurrences(trace, "capping step onto the next surface"), 0);
        EXPECT_EQ(external_cap_state::live_count(), live_at_start);
        // The round adds a face, three edges and two vertices: its two springs and its curve
        // on the notch are new, its section on the end plane takes the place of the end
        // plane's edge with the base's top, the notch's upright edge runs up to the round.
        EXPECT_TRUE(count_body(b) == (body_counts{11, 27, 18}));
        EXPECT_EQ(faces_on_cylinders_of_radius(b, 1.5), 1);
        EXPECT_EQ(edges_without_geometry(b), 0);
        volumes[new_capping] = body_volume(b);
        expect_blended(b, volume + added_by_round(), "notched L", 1e-6);
        expect_restored_alike(b, [&](BODY* copy) {
            EXPECT_TRUE(count_body(copy) == (body_counts{11, 27, 18}));
            EXPECT_NEAR(body_volume(copy), volume + added_by_round(), 1e-6);
        });
        delete_body(b);
    }
    // The traced cap's edges are the trace's intersection curves, not pieces of the blank's
    // edges: the bodies agree to the Booleans' accuracy.
    EXPECT_NEAR(volumes[1], volumes[0], 1e-7);
}

TEST_F(capping_complex_end, concave_round_between_two_notched_end_faces) {
    // Both ends run onto a notch: each cap is traced over its notch's cylinder and, turning
    // round the vertex at the rim's end, its end plane, the second face laid into the capping
    // sheet along the notch's line.
    for (int new_capping : {1, 0}) {
        SCOPED_TRACE(new_capping ? "capping search" : "builder's own end");
        BODY* b = twice_notched_l_shape();
        ASSERT_EQ(count_body(b), (body_counts{12, 30, 20}));
        double volume = body_volume(b);
        outcome got;
        std::string trace = captured_trace("blend1", 30, [&] { got = round_concave_edge(b, new_capping); });
        EXPECT_EQ(occurrences(trace, "cap laid in by the capping-body merge"), 2 * new_capping);
        EXPECT_EQ(occurrences(trace, "cap laid in by the chain merge"), 0);
        EXPECT_EQ(occurrences(trace, "capping step onto a face round the vertex: its capping face laid in"), 2 * new_capping);
        ASSERT_TRUE(got.ok()) << got.error_ident();
        EXPECT_EQ(count_body(b), (body_counts{13, 33, 22}));
        EXPECT_EQ(faces_on_cylinders_of_radius(b, 1.5), 2);
        EXPECT_EQ(edges_without_geometry(b), 0);
        expect_blended(b, volume + 10.0 * (1.0 - M_PI / 4.0) - 2.0 * taken_by_notch(), "twice notched L", 1e-6);
        delete_body(b);
    }
}

// The notched L's round as the builder closes it, with the two capping faces at y = -5 (on the
// end plane and on the notch) taken off and the round's two end arcs there made one open
// coedge: the sheet has no outer side. In a box reaching below the notch's bottom the trace down
// the notch's edge meets a crossing there and nothing turns, so the cap found over the end plane
// and the notch is the walks': it needs a capping face on each surface split off an outer face,
// so it is refused before the sheet changes (with the intercept capping's box the traced cap is
// laid in instead, below).
TEST_F(capping_complex_end, cap_over_two_surfaces_on_a_sheet_without_an_outer_side_is_refused) {
    // Counted with the history and the library's edge-face records emptied, which otherwise keep
    // what was lost.
    auto live_entities = [] {
        init_attrib_efint_list(1);
        EXPECT_TRUE(api_delete_all_states().ok());
        flush_lost_entities();
        return live_entity_count();
    };
    const long live_before = live_entities();
    BODY* b = notched_l_shape();
    int result = -1, found = -1, faces = -1, bare = -1, edges_before = -1, edges_after = -1;
    std::string trace;
    outcome got = on_open_notched_end(b, [&](BODY* sheet, FACE* round, COEDGE* open) {
        // From the upper spring on the end plane, the end whose coedge of the L faces along y.
        int acwise = open->start_pos().z() > open->end_pos().z() ? 1 : 0;
        position p = acwise ? open->start_pos() : open->end_pos();
        COEDGE* body_coedge = coedge_through_facing(b, p, vector(0, 1, 0));
        ASSERT_NE(body_coedge, nullptr);
        ENTITY_LIST before;
        get_edges(sheet, before);
        edges_before = before.iteration_count();
        cap_info info(b, sheet, nullptr, round, acwise, 0, box(position(-30, -30, -30), position(30, 30, 30)), nullptr);
        cap_scorer any;
        ENTITY_LIST coedges;
        trace = captured_trace("blend1", 30, [&] { result = cap_open_coedge(open, body_coedge, &info, &any, coedges); });
        found = coedges.count();
        ENTITY_LIST after, faces_after;
        get_edges(sheet, after);
        get_faces(sheet, faces_after);
        edges_after = after.iteration_count();
        faces = faces_after.iteration_count();
        bare = edges_without_geometry(sheet);
    });
    b->lose();
    // The refused search leaves nothing behind: its step bodies go whole, a coedge its trace
    // relinked out of every loop ring included (before, such an edge with its vertices, curve
    // and capping records was left to nobody).
    EXPECT_EQ(live_entities(), live_before);
    ASSERT_TRUE(got.ok()) << got.error_ident();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(faces, 2);
    EXPECT_EQ(edges_after, edges_before);
    EXPECT_EQ(bare, 1);
    EXPECT_EQ(occurrences(trace, "turns back beyond both faces"), 0);
    EXPECT_EQ(external_cap_state::live_count(), live_at_start);
}

// From the round's lower spring on the notch's cylinder, the step over the cylinder traces its
// capping face with the base's top and then down the notch's upright edge, out to the region's
// bottom. With a region whose top stops short of the round above the notch's line (z = 5.1
// under 6 - sqrt(0.75)), the trace cannot turn up the line either: a dead end there could only
// be closed by an edge without curve, so the step gives no body at once, without the trace the
// other way from the spring (the round with the cylinder, the dearest intersection of the
// search).
TEST_F(capping_complex_end, step_traced_out_to_the_region_boundary_gives_no_body) {
    BODY* b = notched_l_shape();
    int made = -1;
    std::string trace;
    outcome got = on_open_notched_end(b, [&](BODY* sheet, FACE* round, COEDGE* open) {
        // The lower spring: the open coedge's end on the base's top, z = 5.
        int acwise = open->start_pos().z() < open->end_pos().z() ? 1 : 0;
        position p = acwise ? open->start_pos() : open->end_pos();
        ASSERT_LT(std::fabs(p.z() - 5), 1e-6);
        FACE* notch = face_through(b, cone_type, p);
        FACE* top = face_through(b, plane_type, p);
        ASSERT_NE(notch, nullptr);
        ASSERT_NE(top, nullptr);
        // The intercept capping's box for this end, its top brought down below the round.
        box low(notched_end_region.low(), position(notched_end_region.high().x(), notched_end_region.high().y(), 5.1));
        cap_info info(b, sheet, nullptr, round, acwise, 0, low, nullptr);
        external_cap_state root(p, top, notch, &info, nullptr, nullptr);
        BODY* step = nullptr;
        trace = captured_trace("blend1", 30, [&] { step = cap_make_step_body(&root); });
        made = step != nullptr;
        if (step != nullptr) cap_delete_body(step);
    });
    b->lose();
    ASSERT_TRUE(got.ok()) << got.error_ident();
    EXPECT_EQ(made, 0);
    EXPECT_NE(trace.find("the trace ran out to the region's boundary"), std::string::npos);
}

// At the notch's corner on the base's top, (0.5, -5, 5), the trace of the end plane's capping
// face meets the notch's cylinder. The end plane cuts it in the upright line x = 0.5, which
// runs up (the two normals' cross product) and has the part of the plane towards the wall on its
// left, inside the cylinder's solid: the same sides as the wall's line at x = 0, which the trace
// rightly follows down. So the relations choose down here too, along the notch's existing edge.
// The way up, along the edge's extension to the round, runs outside the notch's face: a state
// whose face lies in the blank may not take it whichever way the relations turned, and the cap
// needs a new capping face on the notch's surface there instead.
TEST_F(capping_complex_end, state_at_the_notch_corner_follows_the_notch_edge_down_and_not_up_its_extension) {
    BODY* b = notched_l_shape();
    int type = -1, dir = 0, up = 0, beyond_up = -1, beyond_down = -1, chosen = 0;
    double edge_end_z = 99.0;
    outcome got = on_open_notched_end(b, [&](BODY* sheet, FACE* round, COEDGE* open) {
        const position P(0.5, -5, 5);
        int acwise = open->start_pos().z() > open->end_pos().z() ? 1 : 0;
        FACE* notch = face_through(b, cone_type, P);
        FACE* end_plane = face_through(b, plane_type, position(0.2, -5, 4));
        ASSERT_NE(notch, nullptr);
        ASSERT_NE(end_plane, nullptr);
        expand_state_at(b, sheet, round, acwise, P, notch, end_plane, [&](int_state* state) {
            type = state->type();
            if (state->coedge() != nullptr)
                edge_end_z = (acwise ? state->coedge()->end_pos() : state->coedge()->start_pos()).z();
            ATTRIB_FACEINT* kept = find_faceint(end_plane, notch);
            ASSERT_NE(kept, nullptr);
            auto* list5 = new ff_header();
            face_face_int* first = nullptr;
            surf_surf_int* cv = cap_select_int_curve(state, kept->int_list, 1, list5, &first, dir);
            if (cv != nullptr && first != nullptr) {
                chosen = 1;
                position at;
                vector along;
                cv->cur->eval(cv->cur->param(P), at, &along);
                up = along.z() > 0.0 ? 1 : -1;
                beyond_up = cap_ff_containment(first, 0, up);
                beyond_down = cap_ff_containment(first, 0, -up);
            }
            cap_delete_ff_header(list5);
        });
    });
    b->lose();
    ASSERT_TRUE(got.ok()) << got.error_ident();
    EXPECT_EQ(type, int_state_on_blank);
    ASSERT_EQ(chosen, 1);
    EXPECT_EQ(up, 1);
    EXPECT_EQ(dir, -up);
    EXPECT_EQ(beyond_down, cont_on);
    EXPECT_EQ(beyond_up, cont_out);
    // The state built its edge down the notch's upright edge (99 when it built none).
    EXPECT_LT(edge_end_z, 5.0 - 1e-3);
}

// From the round's corner on the notch's upright line, (0.5, -5, 6 - sqrt(0.75)), the segment
// down to the base's top lies beyond both the end plane's face and the notch's: a state on
// either face, with the other as start face, builds no edge down it (arriving at the face from
// outside). The state on the end plane goes up instead, away from the cap, to the region's top.
TEST_F(capping_complex_end, state_on_the_notch_edge_extension_builds_no_edge_down_from_the_round) {
    BODY* b = notched_l_shape();
    int down[2] = {-1, -1}, types[2] = {-1, -1};
    outcome got = on_open_notched_end(b, [&](BODY* sheet, FACE* round, COEDGE* open) {
        const position P(0.5, -5, 6 - std::sqrt(0.75));
        int acwise = open->start_pos().z() > open->end_pos().z() ? 1 : 0;
        FACE* notch = face_through(b, cone_type, position(0.5, -5, 5));
        FACE* end_plane = face_through(b, plane_type, position(0.2, -5, 4));
        ASSERT_NE(notch, nullptr);
        ASSERT_NE(end_plane, nullptr);
        FACE* faces[2][2] = {{notch, end_plane}, {end_plane, notch}};
        for (int i = 0; i < 2; ++i)
            expand_state_at(b, sheet, round, acwise, P, faces[i][0], faces[i][1], [&](int_state* state) {
                types[i] = state->type();
                COEDGE* c = state->coedge();
                down[i] = c != nullptr && std::min(c->start_pos().z(), c->end_pos().z()) < P.z() - 1e-6;
            });
    });
    b->lose();
    ASSERT_TRUE(got.ok()) << got.error_ident();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "on the notch under the end plane" : "on the end plane under the notch");
        EXPECT_EQ(types[i], int_state_on_blank);
        EXPECT_EQ(down[i], 0);
    }
}

namespace {

// The area a loop of edges encloses in the plane coordinates that `flat` gives its points (the
// loop's sense ignored), from points along each edge.
double loop_area(LOOP* loop, const std::function<std::pair<double, double>(const position&)>& flat) {
    double twice = 0.0;
    walk_loop(loop->start(), blending_error_code(BL_NON_MAN_EDVERT), [&](COEDGE* c) {
        const curve& cur = c->edge()->geometry()->equation();
        // From the coedge's start to its end over the edge's parameters (the curve's, negated
        // on an edge against its curve).
        double a = c->edge()->start_param(), b = c->edge()->end_param();
        if (c->sense() == REVERSED) std::swap(a, b);
        double to_curve = c->edge()->sense() == REVERSED ? -1.0 : 1.0;
        const int n = 400;
        for (int i = 0; i < n; ++i) {
            auto [pu, pv] = flat(cur.eval_position(to_curve * (a + (b - a) * i / n)));
            auto [qu, qv] = flat(cur.eval_position(to_curve * (a + (b - a) * (i + 1) / n)));
            twice += pu * qv - qu * pv;
        }
        return true;
    });
    return 0.5 * std::fabs(twice);
}

// The capping face of a step body: its one face with a surface.
FACE* capping_face_of(BODY* step) {
    ENTITY_LIST faces;
    get_faces(step, faces);
    FACE* found = nullptr;
    for (int i = 0; i < faces.count(); ++i)
        if (static_cast<FACE*>(faces[i])->geometry() != nullptr) {
            if (found != nullptr) return nullptr;
            found = static_cast<FACE*>(faces[i]);
        }
    return found;
}

// The area between the base's top and the round over the notch's cylinder from the end plane
// (t = 0, x = 0.5) to the lower spring (x = 1): the cylinder unrolled, x = 2 - 1.5 cos t, the
// height 1 - sqrt(1 - (x - 1)^2) over arc length 1.5 dt (Simpson's rule).
double cap_area_on_notch() {
    const int n = 2000;
    const double t1 = std::acos(2.0 / 3.0);
    auto height = [](double t) {
        double x = 2.0 - 1.5 * std::cos(t);
        return 1.5 * (1.0 - std::sqrt(1.0 - (x - 1.0) * (x - 1.0)));
    };
    double sum = height(0.0) + height(t1);
    for (int i = 1; i < n; ++i) sum += (i % 2 == 1 ? 4.0 : 2.0) * height(t1 * i / n);
    return sum * t1 / (3.0 * n);
}

}  // namespace

// From either spring of the notched end, the step over the blank face there traces its capping
// face: from the upper spring down the wall and along the base's top to the notch's corner, from
// the lower spring along the notch's rim to that corner. The end plane meets the notch's
// cylinder there along the notch's upright edge; down it the trace would run out to the
// region's bottom, so it turns up the edge's extension, beyond both faces, to the round's
// surface at (0.5, -5, 6 - sqrt(0.75)). The trace the other way from the spring, along the
// round, meets it there: the capping face closes on the blank face's own surface, its area the
// piece of that surface between the blank's edges, the notch's line and the round.
TEST_F(capping_complex_end, step_turns_up_the_notch_line_to_the_round) {
    struct spring_case {
        const char* name;
        bool upper;
        int edges;
        double area;
    };
    const spring_case cases[] = {
        // The piece x in [0, 0.5] between z = 5 and the section z = 6 - sqrt(1 - (x - 1)^2).
        {"upper spring, over the end plane", true, 4, 0.5 - M_PI / 6.0 + std::sqrt(3.0) / 8.0},
        {"lower spring, over the notch", false, 3, cap_area_on_notch()},
    };
    for (const spring_case& sc : cases) {
        SCOPED_TRACE(sc.name);
        BODY* b = notched_l_shape();
        int made = -1, edges = -1, on_surface = -1, bare = -1, divider = 0;
        double area = -1.0;
        std::string trace;
        outcome got = on_open_notched_end(b, [&](BODY* sheet, FACE* round, COEDGE* open) {
            int acwise = (open->start_pos().z() > open->end_pos().z()) == sc.upper ? 1 : 0;
            position p = acwise ? open->start_pos() : open->end_pos();
            FACE* face = nullptr;
            FACE* other = nullptr;
            std::function<std::pair<double, double>(const position&)> flat;
            if (sc.upper) {
                ASSERT_LT((p - position(0, -5, 6)).len(), 1e-6);
                face = face_holding(b, position(0, -3, 8));     // the wall
                other = face_holding(b, position(-1, -5, 3));   // the end plane
                flat = [](const position& q) { return std::make_pair(q.x(), q.z()); };
            } else {
                ASSERT_LT(std::fabs(p.z() - 5), 1e-6);
                face = face_through(b, plane_type, p);           // the base's top
                other = face_through(b, cone_type, p);           // the notch
                flat = [](const position& q) {
                    return std::make_pair(1.5 * std::atan2(q.y() + 5.0, 2.0 - q.x()), q.z());
                };
            }
            ASSERT_NE(face, nullptr);
            ASSERT_NE(other, nullptr);
            cap_info info(b, sheet, nullptr, round, acwise, 0, notched_end_region, nullptr);
            external_cap_state root(p, face, other, &info, nullptr, nullptr);
            BODY* step = nullptr;
            trace = captured_trace("blend1", 30, [&] { step = cap_make_step_body(&root); });
            made = step != nullptr;
            if (step == nullptr) return;
            FACE* cap = capping_face_of(step);
            if (cap != nullptr) {
                on_surface = cap->geometry() == other->geometry();
                ENTITY_LIST es;
                get_edges(cap, es);
                edges = es.iteration_count();
                bare = 0;
                for (int i = 0; i < es.count(); ++i) {
                    auto* e = static_cast<EDGE*>(es[i]);
                    if (e->geometry() == nullptr) {
                        ++bare;
                        continue;
                    }
                    position lo = e->start_pos(), hi = e->end_pos();
                    if (lo.z() > hi.z()) std::swap(lo, hi);
                    divider += (lo - position(0.5, -5, 5)).len() < 1e-6 &&
                               (hi - position(0.5, -5, 6 - std::sqrt(0.75))).len() < 1e-6;
                }
                if (bare == 0) area = loop_area(cap->loop(), flat);
            }
            cap_delete_body(step);
        });
        b->lose();
        ASSERT_TRUE(got.ok()) << got.error_ident();
        ASSERT_EQ(made, 1) << trace;
        EXPECT_NE(trace.find("turns back beyond both faces"), std::string::npos) << trace;
        EXPECT_EQ(on_surface, 1);
        EXPECT_EQ(edges, sc.edges);
        EXPECT_EQ(bare, 0);
        EXPECT_EQ(divider, 1);
        EXPECT_NEAR(area, sc.area, 1e-4);
    }
}

// The notched L's open end on a sheet without an outer side, capped from either spring with the
// intercept capping's box: the capping face traced over the blank face at the spring and the one
// over the next surface, traced from the other spring and laid into the capping sheet along the
// notch's line, are laid into the sheet by the capping-body merge. The sheet keeps its round and
// its far end's cap and gains the two capping faces, one on the end plane and one on the notch's
// cylinder, with no edge left without curve and the sheet sound.
TEST_F(capping_complex_end, cap_over_two_surfaces_is_traced_and_laid_into_a_sheet_without_an_outer_side) {
    for (bool upper : {true, false}) {
        SCOPED_TRACE(upper ? "from the upper spring" : "from the lower spring");
        BODY* b = notched_l_shape();
        int result = -1, found = -1, faces = -1, bare = -1, on_plane = 0, on_notch = 0;
        std::string fault = "not run", trace;
        outcome got = on_open_notched_end(b, [&](BODY* sheet, FACE* round, COEDGE* open) {
            int acwise = (open->start_pos().z() > open->end_pos().z()) == upper ? 1 : 0;
            position p = acwise ? open->start_pos() : open->end_pos();
            // The body coedge at p on the blank face beside the cap's first face.
            COEDGE* body_coedge = upper ? coedge_through_facing(b, p, vector(0, 1, 0))
                                        : coedge_through_facing(b, p, vector(0, 0, 1))->partner();
            ASSERT_NE(body_coedge, nullptr);
            cap_info info(b, sheet, nullptr, round, acwise, 0, notched_end_region, nullptr);
            cap_scorer any;
            ENTITY_LIST coedges;
            trace = captured_trace("blend1", 30, [&] { result = cap_open_coedge(open, body_coedge, &info, &any, coedges); });
            found = coedges.count();
            ENTITY_LIST fs;
            get_faces(sheet, fs);
            faces = fs.iteration_count();
            for (int i = 0; i < fs.count(); ++i) {
                auto* f = static_cast<FACE*>(fs[i]);
                if (f->geometry() == nullptr || get_face_box(f).low().y() > -4) continue;
                on_plane += f->geometry()->equation().type() == plane_type;
                on_notch += f->geometry()->equation().type() == cone_type && f != round;
            }
            bare = edges_without_geometry(sheet);
            fault = sheet_fault(sheet);
        });
        b->lose();
        ASSERT_TRUE(got.ok()) << got.error_ident();
        EXPECT_EQ(result, 1) << trace;
        EXPECT_EQ(found, 2);
        EXPECT_EQ(faces, 4);
        EXPECT_EQ(on_plane, 1);
        EXPECT_EQ(on_notch, 1);
        EXPECT_EQ(bare, 0);
        EXPECT_EQ(fault, "");
        EXPECT_EQ(occurrences(trace, "cap laid in by the capping-body merge"), 1);
        // The root's first child, the turn round the vertex at the rim's end onto the other
        // surface, is refused; its second, across the next coedge, gives the cap, before the
        // walks.
        EXPECT_EQ(occurrences(trace, "capping step onto a face round the vertex: none"), 1);
        EXPECT_EQ(occurrences(trace, "capping step onto the next surface: its capping face laid in"), 1);
        EXPECT_EQ(occurrences(trace, "capping step along the boundary"), 0);
        EXPECT_EQ(external_cap_state::live_count(), live_at_start);
    }
}

namespace {

// The L-shape less a box notch [x0, x0 + 3] x [-6, -5 + depth] x [-6, 6]: the notch takes the
// end face and the base's top beside the concave corner, so the round's lower spring ends on
// the notch's back face y = -5 + depth and its upper one on the end face; at the notch's inner
// corner (x0, -5 + depth, 5) the cap turns from the back face onto the notch's side wall x = x0
// round a vertex of the blank rather than across the next coedge.
BODY* box_notched_l_shape(double x0, double depth, bool both_ends = false) {
    BODY* b = l_shaped_block();
    for (double side : {-1.0, 1.0}) {
        if (side > 0.0 && !both_ends) break;
        BODY* tool = nullptr;
        EXPECT_TRUE(api_make_cuboid(3, depth + 1.0, 12, tool).ok());
        EXPECT_TRUE(api_apply_transf(tool, translate_transf(vector(x0 + 1.5, side * (6.0 - (depth + 1.0) / 2.0), 0))).ok());
        EXPECT_TRUE(api_subtract(tool, b).ok());
    }
    return b;
}

// What a box notch takes of the round's material: over its depth, the part of the round's
// section beyond x = x0, the integral of 1 - sqrt(1 - u^2) over u in [0, 1 - x0].
double taken_by_box_notch(double x0, double depth) {
    double u = 1.0 - x0;
    return depth * (u - (u * std::sqrt(1.0 - u * u) + std::asin(u)) / 2.0);
}

// The rounded box-notched L: its counts, no edge without curve, the body check with its
// volume, and the same after save and restore.
void expect_rounded_box_notched_l(BODY* b, double volume, const body_counts& counts, const char* what) {
    EXPECT_TRUE(count_body(b) == counts);
    EXPECT_EQ(edges_without_geometry(b), 0);
    expect_blended(b, volume, what, 1e-6);
    expect_restored_alike(b, [&](BODY* copy) {
        EXPECT_TRUE(count_body(copy) == counts);
        EXPECT_NEAR(body_volume(copy), volume, 1e-6);
    });
}

}  // namespace

TEST_F(capping_complex_end, concave_round_ending_in_a_box_notch_is_capped_by_the_traced_search) {
    // The cap needs three faces: on the notch's back face, on its side wall (a turn round the
    // vertex at the notch's inner corner) and on the end plane (a turn round the vertex where
    // the side wall meets it). The traced search's first capping face, on the back face, runs
    // on across the base's top to the wall and comes to the sheet short of the open coedge's
    // far end; its side child at the inner corner turns onto the side wall, whose capping face
    // is traced as a step of its own and laid in along the divider up the notch's edge line,
    // cutting the back face's capping face there; the side wall's step turns likewise onto the
    // end plane, whose capping face reaches the far end. The capping-body merge lays in the
    // three faces, the walks are not needed. With "cap_preference" "min" the across child
    // comes first: at the inner corner it goes on across the base's top and comes to nothing
    // before the turn is tried; by default the turn is tried first and that across child is
    // never expanded. The round adds
    // its section 1 - pi/4 along the whole length 10, less, over the notch's depth, the part of
    // the section beyond x = x0 (taken_by_box_notch).
    struct notch { double x0, depth; const char* preference; };
    for (notch n : {notch{0.5, 1.5, "old"}, notch{0.5, 0.5, "old"}, notch{0.7, 1.5, "old"}, notch{0.5, 1.5, "min"}}) {
        SCOPED_TRACE(::testing::Message() << "notch at x = " << n.x0 << ", depth " << n.depth << ", " << n.preference);
        BODY* b = box_notched_l_shape(n.x0, n.depth);
        ASSERT_TRUE(count_body(b) == (body_counts{12, 30, 20}));
        double volume = body_volume(b);
        outcome got;
        cap_preference_option.push(n.preference);
        std::string trace = captured_trace("blend1", 30, [&] { got = round_concave_edge(b, 1); });
        cap_preference_option.pop();
        ASSERT_TRUE(got.ok()) << got.error_ident();
        EXPECT_EQ(occurrences(trace, "cap laid in by the capping-body merge"), 2);
        EXPECT_EQ(occurrences(trace, "cap laid in by the chain merge"), 0);
        // By default both corners turn round their vertex; with "min" the second corner's
        // across child (up the divider to the round) comes first and the end plane's capping
        // face is laid in from the far end as the next surface.
        bool min = std::string(n.preference) == "min";
        EXPECT_EQ(occurrences(trace, "capping step onto a face round the vertex: its capping face laid in"), min ? 1 : 2);
        EXPECT_EQ(occurrences(trace, "capping step onto the next surface: its capping face laid in"), min ? 1 : 0);
        EXPECT_EQ(occurrences(trace, "capping step along the boundary"), 0);
        EXPECT_EQ(external_cap_state::live_count(), live_at_start);
        char across_base[96];
        std::snprintf(across_base, sizeof across_base, "from (%g, %g, 5) to (0, %g, 5)", n.x0, n.depth - 5.0, n.depth - 5.0);
        size_t across = trace.find(across_base);
        size_t turn = trace.find("capping step onto a face round the vertex");
        if (min) {
            EXPECT_NE(across, std::string::npos);
            EXPECT_LT(across, turn);
        } else {
            EXPECT_EQ(across, std::string::npos);
        }
        expect_rounded_box_notched_l(b, volume + 10.0 * (1.0 - M_PI / 4.0) - taken_by_box_notch(n.x0, n.depth),
                                     body_counts{13, 33, 22}, "box-notched L");
        delete_body(b);
    }
}

TEST_F(capping_complex_end, concave_round_between_two_box_notched_end_faces) {
    // Both ends run into a box notch, the second the mirror image of the first: each cap turns
    // round the vertices at its notch's two corners, from its back face onto its side wall and
    // on onto its end plane, the search starting from the lower spring at either end, so the
    // two ends' caps run opposite ways round the open coedges. The round adds its section along
    // the whole length less what each notch takes.
    const double x0 = 0.5, depth = 1.5;
    BODY* b = box_notched_l_shape(x0, depth, true);
    ASSERT_TRUE(count_body(b) == (body_counts{16, 42, 28}));
    double volume = body_volume(b);
    outcome got;
    std::string trace = captured_trace("blend1", 30, [&] { got = round_concave_edge(b, 1); });
    ASSERT_TRUE(got.ok()) << got.error_ident();
    EXPECT_EQ(occurrences(trace, "cap laid in by the capping-body merge"), 2);
    EXPECT_EQ(occurrences(trace, "cap laid in by the chain merge"), 0);
    EXPECT_EQ(occurrences(trace, "capping step onto a face round the vertex: its capping face laid in"), 4);
    EXPECT_EQ(occurrences(trace, "capping step along the boundary"), 0);
    EXPECT_EQ(external_cap_state::live_count(), live_at_start);
    expect_rounded_box_notched_l(b, volume + 10.0 * (1.0 - M_PI / 4.0) - 2.0 * taken_by_box_notch(x0, depth),
                                 body_counts{17, 45, 30}, "twice box-notched L");
    delete_body(b);
}
