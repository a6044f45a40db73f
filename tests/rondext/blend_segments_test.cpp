// Blend segments and their rings: the split at an interference, the rings made from the
// supports' interferences, the sheet-making call's early returns, its support check and its
// clean-up on failure, and the split of a built coedge in either sense.
#include "rondext_models.hxx"
#include "rondext/blend_segments.hxx"
#include "rondext/segment_marker.hxx"
#include "makrin/construction.hxx"
#include "makrin/edges.hxx"
#include "makrin/wires.hxx"
#include "rondix/blend_attrib.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/capping_markers.hxx"
#include "solcore/attrib.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/options.hxx"

#include <algorithm>
#include <string>

namespace {

// The constant-radius request with the sheet-making steps reachable; the rings are left as
// the supports' runs make them (the two-entity processing that cuts them is tested on
// `processed_blend`).
struct probe_blend : ATT_BL_CR {
    using ATT_BL_CR::ATT_BL_CR;
    using ATT_BL_ENT::make_segments;
    using ATT_BL_ENT::make_support_run;
    void process_segment() override {}
    using ATT_BL_ENT::set_dead;
    using ATT_BL_ENT::sheet_faces_made;
};

// The 10-cube's round between its top and its face x = 10 (convex, radius 2), its supports
// imprinted.
struct cube_round {
    block cube;
    probe_blend* att = nullptr;
    explicit cube_round(bool imprint = true) {
        FACE* top = cube.face_at(position(5, 5, 10));
        FACE* side = cube.face_at(position(10, 5, 5));
        att = new probe_blend(cube.body, bl_convexity_convex, position(9, 5, 9), 2.0);
        EXPECT_EQ(att->set_entities(top, side), 1);
        EXPECT_EQ(catch_error([&] { att->make_blend_geom(); }), 0);
        if (imprint)
            for (support_entity* s = att->support(); s != nullptr; s = s->next()) s->imprint();
    }
};

int count_ints(const support_entity* s) {
    int n = 0;
    for (blend_int* i = s->interferences(); i != nullptr; i = i->next()) ++n;
    return n;
}

// The kinds of a ring from its first segment: 'p' spring, 's' side cap, 'e' end cap, 'x' cross.
std::string ring_kinds(blend_seg* first) {
    std::string kinds;
    for_each_in_ring(first, [&](blend_seg* s) {
        kinds += s->spring() ? 'p' : s->sidecap() ? 's' : s->endcap() ? 'e' : 'x';
    });
    return kinds;
}

}  // namespace

TEST(BlendSegments, RingIsRunOneEndCapRunTwoEndCap) {
    cube_round m;
    ASSERT_GT(count_ints(m.att->support()), 0);
    ASSERT_GT(count_ints(m.att->support()->next()), 0);
    m.att->make_segments();
    bl_segment* g = m.att->segments();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->next(), nullptr);
    ASSERT_NE(g->seg_chain(), nullptr);
    EXPECT_EQ(g->seg_chain()->next(), nullptr);
    blend_seg* first = g->seg_chain()->seg();
    // Each support's run starts with its spring; every segment points at the ring's chain.
    const std::string kinds = ring_kinds(first);
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.front(), 'p');
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 'e'), 2) << kinds;
    for_each_in_ring(first, [&](blend_seg* s) {
        EXPECT_EQ(s->seg_chain(), g->seg_chain());
        EXPECT_EQ(s->next()->prev(), s);
    });
    // The order: the first support's segments, an end cap, the second's, an end cap.
    support_entity* s1 = m.att->support();
    bool seen_cap = false;
    for_each_in_ring(first, [&](blend_seg* s) {
        if (s->endcap()) seen_cap = true;
        else EXPECT_EQ(s->support(), seen_cap ? s1->next() : s1) << kinds;
    });
    EXPECT_TRUE(first->prev()->endcap());
    m.att->end_sheet_making();
    EXPECT_EQ(m.att->segments(), nullptr);
}

struct processed_blend : ATT_BL_CR {
    using ATT_BL_CR::ATT_BL_CR;
    using ATT_BL_ENT::make_segments;
};

// The cube round ends at the front and back faces, where the blend meets sharp edges and is to
// be capped: one ring of the two springs and an end cap across each end, from one spring's end
// to the other's, the parts of the springs beyond the faces discarded.
TEST(BlendSegments, CubeRoundIsCutAcrossAtBothEnds) {
    block cube;
    auto* att = new processed_blend(cube.body, bl_convexity_convex, position(9, 5, 9), 2.0);
    ASSERT_EQ(att->set_entities(cube.face_at(position(5, 5, 10)), cube.face_at(position(10, 5, 5))), 1);
    ASSERT_EQ(catch_error([&] { att->make_blend_geom(); }), 0);
    for (support_entity* s = att->support(); s != nullptr; s = s->next()) s->imprint();
    ASSERT_EQ(catch_error([&] { att->make_segments(); }), 0);
    int faces = 0;
    std::string kinds;
    for (bl_segment* g = att->segments(); g != nullptr; g = g->next()) {
        ++faces;
        kinds += ring_kinds(g->seg_chain()->seg()) + "|";
    }
    EXPECT_EQ(faces, 1) << kinds;
    EXPECT_TRUE(kinds == "pepe|" || kinds == "epep|") << kinds;
    for_each_in_ring(att->segments()->seg_chain()->seg(), [&](blend_seg* s) {
        ASSERT_NE(s->start(), nullptr);
        ASSERT_NE(s->end(), nullptr);
        if (!s->endcap()) return;
        // Across one end: from (8, y, 10) to (10, y, 8) or back, at y = 0 or y = 10.
        const position a = s->start()->point(), b = s->end()->point();
        EXPECT_NEAR(a.y(), b.y(), 1e-9);
        EXPECT_TRUE(std::fabs(a.y()) < 1e-9 || std::fabs(a.y() - 10) < 1e-9) << a.y();
        EXPECT_NEAR((a - b).len(), std::sqrt(8.0), 1e-9);
    });
    att->end_sheet_making();
}

TEST(BlendSegments, SupportWithoutInterferencesGivesOneSideCap) {
    cube_round m(/*imprint=*/false);
    support_entity* s = m.att->support();
    ASSERT_EQ(count_ints(s), 0);
    blend_seg* last = nullptr;
    blend_seg* first = m.att->make_support_run(s, 0, last);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, last);
    EXPECT_TRUE(first->sidecap());
    EXPECT_EQ(first->start(), nullptr);
    EXPECT_EQ(first->end(), nullptr);
    delete first;
}

TEST(BlendSegments, SplitAtTheStartGivesTheSegmentAtTheEndTheNext) {
    cube_round m;
    m.att->make_segments();
    blend_seg* spring = m.att->segments()->seg_chain()->seg();
    ASSERT_TRUE(spring->spring());
    ASSERT_NE(spring->start(), nullptr);
    ASSERT_NE(spring->end(), nullptr);
    EXPECT_EQ(spring->split(spring->start()), spring);
    EXPECT_EQ(spring->split(spring->end()), spring->next());
    // Inside: a new spring piece from the interference on, linked after it.
    support_entity* s = spring->support();
    const double mid = 0.5 * (spring->start()->param() + spring->end()->param());
    blend_int* inside = s->request_int(mid);
    ASSERT_NE(inside, nullptr);
    blend_seg* old_next = spring->next();
    EXPECT_TRUE(spring->contains(inside));
    blend_seg* piece = spring->split(inside);
    ASSERT_NE(piece, spring);
    EXPECT_TRUE(piece->spring());
    EXPECT_EQ(spring->end(), inside);
    EXPECT_EQ(piece->start(), inside);
    EXPECT_EQ(spring->next(), piece);
    EXPECT_EQ(piece->next(), old_next);
    EXPECT_FALSE(spring->contains(piece->end()) && piece->end() != inside);
    m.att->end_sheet_making();
}

TEST(SheetMaking, MadeOrDeadBlendsReturnOneAndChangeNothing) {
    for (bool dead : {false, true}) {
        cube_round m(/*imprint=*/false);
        BODY* sheet = new BODY();
        ENTITY_LIST blends, deletions;
        blends.add(m.att);
        if (dead) m.att->set_dead();
        else {
            // A first call builds and caps the sheet face and marks the blend made.
            EXPECT_EQ(catch_error([&] { m.att->make_sheet_faces(blends, 0, 1, sheet, deletions); }), 0);
        }
        const int deleted_before = deletions.count();
        int result = 0;
        EXPECT_EQ(catch_error([&] { result = m.att->make_sheet_faces(blends, 0, 1, sheet, deletions); }), 0);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(m.att->sheet_faces_made(), dead ? 0 : 1);
        EXPECT_EQ(deletions.count(), deleted_before);
        EXPECT_EQ(sheet->lump() == nullptr, dead);
        sheet->lose();
    }
}

TEST(SheetMaking, AttachIntsOnADeadBlendRecordsNothingAndNeedsMadeFaces) {
    cube_round m(/*imprint=*/false);
    EXPECT_EQ(catch_error([&] { m.att->attach_ints(nullptr, m.cube.body); }), abl_code(ABL_ATTRIB_BAD_PROC));
    m.att->set_dead();
    int result = 0;
    EXPECT_EQ(catch_error([&] { result = m.att->attach_ints(nullptr, m.cube.body); }), 0);
    EXPECT_EQ(result, 1);
}

// With capping off the cube round's sheet face is made: the cylinder quarter bounded by the two
// springs (with curves) and the two end caps (without, left for capping), its coedges and
// corners marked; no capping extension goes on the supports' faces.
TEST(SheetMaking, CubeRoundSheetFaceWithCapsOff) {
    option_setting no_caps(abl_caps_option, 0);
    block cube;
    auto* att = new processed_blend(cube.body, bl_convexity_convex, position(9, 5, 9), 2.0);
    FACE* top = cube.face_at(position(5, 5, 10));
    FACE* side = cube.face_at(position(10, 5, 5));
    ASSERT_EQ(att->set_entities(top, side), 1);
    BODY* sheet = new BODY();
    ENTITY_LIST blends, deletions;
    blends.add(att);
    int made = 0;
    const err_mess_type raised = catch_error([&] { made = att->make_sheet_faces(blends, 0, 1, sheet, deletions); });
    ASSERT_EQ(raised, 0) << find_err_ident(raised);
    EXPECT_EQ(made, 1);
    ASSERT_EQ(att->nfaces(), 1);
    FACE* f = att->sheet_face(0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->geometry()->equation().type(), cone_type);
    EXPECT_EQ(f->loop()->next(), nullptr);
    int edges = 0, with_curves = 0, spring_markers = 0;
    COEDGE* c = f->loop()->start();
    do {
        ++edges;
        if (c->edge()->geometry() != nullptr) ++with_curves;
        if (ATT_BL_SEG* m = find_seg_attrib(c)) spring_markers += m->spring();
        EXPECT_NE(find_seg_attrib(c->start()), nullptr);
        c = c->next();
    } while (c != f->loop()->start() && edges < 10);
    EXPECT_EQ(edges, 4);
    EXPECT_EQ(with_curves, 2);
    EXPECT_EQ(spring_markers, 2);
    EXPECT_EQ(find_cap_ext(top), nullptr);
    EXPECT_EQ(find_cap_ext(side), nullptr);
    // The minimal lump's face on the far side of the loop is to be deleted.
    EXPECT_GE(deletions.count(), 1);
    EXPECT_EQ(att->segments(), nullptr);
    EXPECT_EQ(ATT_BL_ENT::sheet_body(), nullptr);
    sheet->lose();
}

// With capping on the supports' faces get their capping extension and both end edges of the
// cube round's sheet face are cut from the end faces y = 0 and y = 10: quarter circles of
// radius 2 about (8, y, 8), ending at the springs.
TEST(SheetMaking, CubeRoundWithCapsOnCapsBothEnds) {
    block cube;
    auto* att = new processed_blend(cube.body, bl_convexity_convex, position(9, 5, 9), 2.0);
    FACE* top = cube.face_at(position(5, 5, 10));
    ASSERT_EQ(att->set_entities(top, cube.face_at(position(10, 5, 5))), 1);
    BODY* sheet = new BODY();
    ENTITY_LIST blends, deletions;
    blends.add(att);
    const err_mess_type raised = catch_error([&] { att->make_sheet_faces(blends, 0, 1, sheet, deletions); });
    ASSERT_EQ(raised, 0) << find_err_ident(raised);
    EXPECT_NE(find_cap_ext(top), nullptr);
    ASSERT_EQ(att->nfaces(), 1);
    FACE* f = att->sheet_face(0);
    int edges = 0, ends = 0;
    COEDGE* c = f->loop()->start();
    do {
        ++edges;
        ASSERT_NE(c->edge()->geometry(), nullptr);
        const position a = c->start_pos(), b = c->end_pos();
        if (std::fabs(a.y() - b.y()) < 1e-9) {
            ++ends;
            const position mid = c->edge()->mid_pos();
            EXPECT_NEAR((mid - position(8, a.y(), 8)).len(), 2.0, 1e-9);
            EXPECT_NEAR(std::fabs(a.y() - 5.0), 5.0, 1e-9);
        }
        c = c->next();
    } while (c != f->loop()->start() && edges < 10);
    EXPECT_EQ(edges, 4);
    EXPECT_EQ(ends, 2);
    sheet->lose();
}

// A round of the cube's top with its bottom fails once the statics are stored (there is no
// blend between parallel faces): nothing of the call is left behind.
TEST(SheetMaking, FailureFreesTheSegmentsAndClearsTheStatics) {
    block cube;
    auto* att = new probe_blend(cube.body, bl_convexity_convex, position(9, 5, 9), 2.0);
    ASSERT_EQ(att->set_entities(cube.face_at(position(5, 5, 10)), cube.face_at(position(5, 5, 0))), 1);
    struct {
        probe_blend* att;
    } m{att};
    BODY* sheet = new BODY();
    ENTITY_LIST blends, deletions;
    blends.add(m.att);
    EXPECT_EQ(catch_error([&] { m.att->make_sheet_faces(blends, 0, 1, sheet, deletions); }), abl_code(ABL_NO_GEOM_FF));
    sheet->lose();
    EXPECT_EQ(m.att->segments(), nullptr);
    EXPECT_EQ(ATT_BL_ENT::attributes(), nullptr);
    EXPECT_EQ(ATT_BL_ENT::faces_to_delete(), nullptr);
    // A spine lookup outside the call has no list to read.
    curve* spine = nullptr;
    bs2_curve p1 = nullptr, p2 = nullptr;
    int swapped = 0;
    EXPECT_EQ(m.att->cached_spine(spine, p1, p2, swapped), 0);
}

// A support the blend never reaches: the round of the cube's top with a face far away.
TEST(SheetMaking, SupportTouchedNowhereIsOffSupportUnlessTheOptionIsOff) {
    for (int require : {1, 0}) {
        option_setting setting(abl_require_on_support_option, require);
        block cube;
        block far_block(position(0, 0, 100), position(10, 10, 110));
        FACE* top = cube.face_at(position(5, 5, 10));
        FACE* side = cube.face_at(position(10, 5, 5));
        (void)side;
        // The far block's face x = 10 lies in the plane of the cube's: the blend's spring on
        // it (x = 10, z = 8) misses the face, which spans z 100 to 110.
        FACE* away = far_block.face_at(position(10, 5, 105));
        ASSERT_NE(away, nullptr);
        auto* att = new probe_blend(cube.body, bl_convexity_convex, position(9, 5, 9), 2.0);
        ASSERT_EQ(att->set_entities(top, away), 1);
        BODY* sheet = new BODY();
        ENTITY_LIST blends, deletions;
        blends.add(att);
        const err_mess_type raised = catch_error([&] { att->make_sheet_faces(blends, 0, 1, sheet, deletions); });
        sheet->lose();
        if (require) EXPECT_EQ(raised, abl_code(ABL_OFF_SUPPORT));
        else EXPECT_NE(raised, abl_code(ABL_OFF_SUPPORT));
    }
}

TEST(SheetCoedgeSplit, BothSensesKeepTheLoopsConsistent) {
    for (bool against : {false, true}) {
        block cube;
        EDGE* e = cube.edge_at(position(5, 0, 10));
        ASSERT_NE(e, nullptr);
        COEDGE* c = e->coedge();
        if ((c->sense() == REVERSED) != against) c = c->partner();
        ASSERT_EQ(c->sense() == REVERSED, against);
        const position from = c->start_pos(), to = c->end()->geometry()->coords();
        COEDGE* old_next = c->next();
        COEDGE* d = c->partner();
        COEDGE* d_prev = d->previous();
        const position p(3, 0, 10);
        COEDGE* c2 = abl_split_coedge(c, p);
        ASSERT_NE(c2, nullptr);
        // c runs from its old start to p, c2 from p to c's old end, in that order.
        EXPECT_EQ(c->next(), c2);
        EXPECT_EQ(c2->previous(), c);
        EXPECT_EQ(c2->next(), old_next);
        EXPECT_EQ(old_next->previous(), c2);
        EXPECT_NEAR((c->start_pos() - from).len(), 0.0, 1e-12);
        EXPECT_NEAR((c->end()->geometry()->coords() - p).len(), 0.0, 1e-12);
        EXPECT_NEAR((c2->start_pos() - p).len(), 0.0, 1e-12);
        EXPECT_NEAR((c2->end()->geometry()->coords() - to).len(), 0.0, 1e-12);
        EXPECT_EQ(c2->sense(), c->sense());
        // The partner side: its new piece runs from c's old end to p, just before d.
        COEDGE* d2 = c2->partner();
        ASSERT_NE(d2, nullptr);
        EXPECT_EQ(d2->partner(), c2);
        EXPECT_EQ(d2->next(), d);
        EXPECT_EQ(d2->previous(), d_prev);
        EXPECT_EQ(d->partner(), c);
        EXPECT_EQ(d2->start(), c2->end());
        EXPECT_EQ(d2->end(), c2->start());
        EXPECT_EQ(d->start(), c->end());
        // The cube still checks out: 13 edges, 9 vertices.
        ENTITY_LIST edges, vertices;
        get_edges(cube.body, edges);
        get_vertices(cube.body, vertices);
        EXPECT_EQ(edges.count(), 13);
        EXPECT_EQ(vertices.count(), 9);
    }
}

TEST(SegmentMarker, SavingABodyHoldingOneIsRefused) {
    cube_round m;
    COEDGE* c = m.cube.face_at(position(5, 5, 10))->loop()->start();
    blend_int* a = m.att->support()->interferences();
    ASSERT_NE(a, nullptr);
    auto* marker = new ATT_BL_SEG(c, a, a->next(), bl_convexity_convex, 1, nullptr);
    EXPECT_EQ(find_seg_attrib(c), marker);
    EXPECT_EQ(marker->coedge(), c);
    EXPECT_EQ(marker->spring(), a->next() != nullptr);
    for (bool text : {true, false}) {
        std::FILE* fp = std::tmpfile();
        ASSERT_NE(fp, nullptr);
        ENTITY_LIST saved;
        saved.add(m.cube.body);
        const outcome result = api_save_entity_list(fp, text, saved);
        std::fclose(fp);
        EXPECT_EQ(result.error_number(), abl_code(ABL_ATTRIB_BAD_PROC)) << text;
    }
    marker->lose();
    EXPECT_EQ(find_seg_attrib(c), nullptr);
}

TEST(SegmentMarker, VertexLookupBySupport) {
    cube_round m;
    VERTEX* v = m.cube.face_at(position(5, 5, 10))->loop()->start()->start();
    support_entity* s1 = m.att->support();
    support_entity* s2 = s1->next();
    ASSERT_TRUE(s1->interferences() && s2->interferences());
    auto* first = new ATT_BL_SEG(v, s1->interferences(), nullptr, bl_convexity_convex);
    auto* second = new ATT_BL_SEG(v, s2->interferences(), nullptr, bl_convexity_convex);
    EXPECT_EQ(find_seg_attrib(v, s2), second);
    EXPECT_EQ(find_seg_attrib(v, s1), first);
    EXPECT_EQ(find_seg_attrib(v, static_cast<support_entity*>(nullptr)), first);
    EXPECT_EQ(find_seg_attrib(v, static_cast<ATT_BL_ENT*>(m.att)), first);
    first->lose();
    second->lose();
}

// A cross coedge's marker goes unchanged onto the split-off piece; a spring coedge's markers
// meet at a new interference with a vertex marker there.
TEST(SegmentMarker, FollowsItsCoedgeThroughASplit) {
    for (bool cross : {true, false}) {
        cube_round m;
        support_entity* s1 = m.att->support();
        const curve* k = s1->spring_point_curve()->crv();
        // A wire along the top's spring (x = 8, z = 10) from y = 0 to y = 10.
        EDGE* e = nullptr;
        ASSERT_TRUE(api_curve_line(position(8, 0, 10), position(8, 10, 10), e).ok());
        BODY* wire = nullptr;
        ASSERT_TRUE(api_make_ewire(1, &e, wire).ok());
        COEDGE* c = e->coedge();
        ASSERT_NE(c, nullptr);
        blend_int* i0 = s1->request_int(k->param(position(8, 0, 10)));
        blend_int* i1 = cross ? s1->next()->interferences() : s1->request_int(k->param(position(8, 10, 10)));
        auto* marker = new ATT_BL_SEG(c, i0, i1, bl_convexity_convex);
        COEDGE* c2 = abl_split_coedge(c, position(8, 4, 10));
        ATT_BL_SEG* on_piece = find_seg_attrib(c2);
        ASSERT_NE(on_piece, nullptr) << cross;
        if (cross) {
            EXPECT_EQ(on_piece->start(), i0);
            EXPECT_EQ(on_piece->end(), i1);
            EXPECT_EQ(find_seg_attrib(c->end()), nullptr);
        } else {
            blend_int* meeting = marker->end();
            ASSERT_NE(meeting, i1);
            EXPECT_NEAR((meeting->point() - position(8, 4, 10)).len(), 0.0, 1e-9);
            EXPECT_EQ(marker->start(), i0);
            EXPECT_EQ(on_piece->start(), meeting);
            EXPECT_EQ(on_piece->end(), i1);
            ATT_BL_SEG* corner = find_seg_attrib(c->end());
            ASSERT_NE(corner, nullptr);
            EXPECT_EQ(corner->start(), meeting);
            EXPECT_EQ(corner->end(), nullptr);
        }
        wire->lose();
    }
}

namespace {

// A straight wire of ten unit edges along x, its coedges in order from x = 0.
struct ten_edge_wire {
    BODY* wire = nullptr;
    std::vector<COEDGE*> coedges;
    ten_edge_wire() {
        position points[11];
        for (int i = 0; i <= 10; ++i) points[i] = position(i, 0, 0);
        EXPECT_TRUE(api_make_wire(nullptr, 11, points, wire).ok());
        ENTITY_LIST edges;
        get_edges(wire, edges);
        coedges.assign(10, nullptr);
        for (int i = 0; i < edges.count(); ++i) {
            auto* e = static_cast<EDGE*>(edges[i]);
            const int k = static_cast<int>(std::floor(e->mid_pos().x()));
            if (k >= 0 && k < 10) coedges[k] = e->coedge();
        }
    }
    ~ten_edge_wire() {
        if (wire) wire->lose();
    }
    capping_goal goal_on(int k) const {
        COEDGE* c = coedges[k];
        const double t = 0.5 * (c->edge()->start_param() + c->edge()->end_param());
        return {c, t, c->edge()->geometry()->equation().eval_position(t)};
    }
};

}  // namespace

TEST(CappingEdgeWalk, ReachesGoalsUpToFourEdgesOnAndNeverFiveOrMore) {
    ten_edge_wire w;
    for (COEDGE* c : w.coedges) ASSERT_NE(c, nullptr);
    // The wire's coedges run from x = 0 on, each the next of the one before.
    for (int k = 0; k + 1 < 10; ++k) ASSERT_EQ(w.coedges[k]->next(), w.coedges[k + 1]) << k;
    COEDGE* c0 = w.coedges[0];
    const double t0 = c0->sense() == FORWARD ? c0->edge()->start_param() : c0->edge()->end_param();
    const capping_goal nowhere{nullptr, 0.0, position(0, 0, 0)};
    struct {
        int edge;
        int expected;
    } cases[] = {{0, 1}, {1, 1}, {4, 1}, {5, -1}, {9, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(capping_edge_walk(c0, t0, position(0, 0, 0), w.goal_on(c.edge), nowhere, 1), c.expected) << c.edge;
    // Of two goals the nearer is reached first and the farther is then dropped; walking the
    // other way from the wire's start reaches neither.
    EXPECT_EQ(capping_edge_walk(c0, t0, position(0, 0, 0), w.goal_on(3), w.goal_on(1), 1), 0);
    EXPECT_EQ(capping_edge_walk(c0, t0, position(0, 0, 0), w.goal_on(1), w.goal_on(3), 1), 1);
    EXPECT_EQ(capping_edge_walk(c0, t0, position(0, 0, 0), w.goal_on(1), w.goal_on(3), 0), -1);
    // Both goals at the same place on the same coedge: A wins.
    EXPECT_EQ(capping_edge_walk(c0, t0, position(0, 0, 0), w.goal_on(2), w.goal_on(2), 1), 1);
}

TEST(BlendSegments, FindEndcapOfASegmentThatIsNoSideCapIsNull) {
    cube_round m;
    m.att->make_segments();
    bl_segment* g = m.att->segments();
    blend_seg* spring = g->seg_chain()->seg();
    ASSERT_TRUE(spring->spring());
    EXPECT_EQ(g->find_endcap(spring, 1), nullptr);
    EXPECT_EQ(g->find_endcap(spring->next(), 0), nullptr);  // an end cap
    // The first and last interferences of the top's run are its spring's ends.
    EXPECT_EQ(g->first_int(spring->support()), spring->start());
    EXPECT_EQ(g->last_int(spring->support()), spring->end());
    m.att->end_sheet_making();
}

namespace {

struct walking_blend : ATT_BL_CR {
    using ATT_BL_CR::ATT_BL_CR;
    using ATT_BL_ENT_ENT::walk_to_blend_end;
};

}  // namespace

// The levelling walk from an end cap whose cursor runs off the end of an open spring before it
// is level with the other: the walk along the support that follows needs that cursor and
// stops with ABL_INCONS_SEGMS instead of stepping on from nothing.
TEST(SegmentProcessing, CursorRunningOffAnOpenSpringIsInconsistent) {
    block cube;
    auto* att = new walking_blend(cube.body, bl_convexity_convex, position(9, 5, 9), 2.0);
    ASSERT_EQ(att->set_entities(cube.face_at(position(5, 5, 10)), cube.face_at(position(10, 5, 5))), 1);
    ASSERT_EQ(catch_error([&] { att->make_blend_geom(); }), 0);
    support_entity* s1 = att->support();
    support_entity* s2 = s1->next();
    // Three interferences on the first spring, taken in the order the walk steps them; the
    // second's only interference lies before them all, so the first cursor never comes level.
    const double t0 = s1->spring_point_curve()->crv()->param(position(8, 1, 10));
    const double t1 = s1->spring_point_curve()->crv()->param(position(8, 2, 10));
    const double step = s1->fwd() ? std::fabs(t1 - t0) : -std::fabs(t1 - t0);
    blend_int* i1 = s1->request_int(t0);
    blend_int* i2 = s1->request_int(t0 + step);
    blend_int* i3 = s1->request_int(t0 + 2 * step);
    blend_int* q = s2->request_int(t0 - 5 * step);
    ASSERT_TRUE(i1 && i2 && i3 && q);
    auto* cap = new endcap_seg(i1, i2, nullptr);
    // The spring runs on from i2 to the open end of its support.
    auto* spring = new spring_seg(s1, i2, nullptr, nullptr);
    cap->set_next(spring);
    spring->set_next(cap);
    auto* chain = new bl_seg_chain(nullptr, cap);
    auto* g = new bl_segment(att, chain);
    EXPECT_EQ(catch_error([&] { att->walk_to_blend_end(cap, cap, i1, q); }), abl_code(ABL_INCONS_SEGMS));
    delete g;
}
