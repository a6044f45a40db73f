// Supports: the interference list, vertex change points on a torus blend, edge and face
// supports and the interferences they make.
#include "rondext_models.hxx"
#include "solcore/torus.hxx"
#include "solcore/var_blend_surface.hxx"

namespace {
// A vertex support's list on a blend attribute owned by a bare body, with a parameter geometry.
struct list_fixture {
    blend_models models;
    BODY* body = models.body();
    VERTEX* vertex = models.vertex();
    ATT_BL_ENT_ENT* att = new ATT_BL_ENT_ENT(body, bl_convexity_convex, position());
    support_vertex* support = nullptr;
    // The support exists only once set_entities has run, so it is fetched afterwards, and the
    // geometry is set last. The cast picks the base form taking a count and an array, since a
    // single vertex does not fit the form taking two entities.
    list_fixture() {
        ENTITY* v[] = {vertex};
        EXPECT_EQ(static_cast<ATT_BL_ENT*>(att)->set_entities(1, v), 1);
        support = static_cast<support_vertex*>(att->support());
        att->set_geometry(new blend_geom_par(att, cylinder_along_y(0, 0, 1), 0, resabs));
    }
    // Returns null when the new interference went into the list, which then keeps it. Otherwise
    // returns the one already there within tolerance, and the rejected new one is deleted here
    // because the list did not take it.
    blend_int* add(double t) {
        auto* n = new blend_int_vertex(support, bl_containment::in_cont, bl_containment::in_cont, t, nullptr);
        blend_int* existing = support->add_int(n);
        if (existing) delete n;
        return existing;
    }
    // Walks the plain next() links, which end in null even on a periodic support. Using next_int()
    // here could go round for ever, as it wraps from the last to the second.
    int count() const {
        int n = 0;
        for (blend_int* i = support->interferences(); i; i = i->next()) ++n;
        return n;
    }
};

// The top front edge of the block as the only support of an entity blend on the body.
struct edge_support_model {
    block b;
    // The initialiser reads b, so the block has to stay declared before the edge.
    EDGE* edge = b.edge_at(position(5, 0, 10));
    support_edge* support = nullptr;
    edge_support_model() {
        auto* att = new ATT_BL_ENT(b.body);
        ENTITY* v[] = {edge};
        // The support stays null if the entity is refused, so each test using this model checks it
        // before going on.
        if (att->set_entities(1, v)) support = static_cast<support_edge*>(att->support());
    }
};
}  // namespace

TEST(SupportList, WithinToleranceIsTheSameExactlyToleranceAboveIsNew) {
    list_fixture f;
    ASSERT_DOUBLE_EQ(f.support->tolerance(), resabs);
    // From 0 the parameters are exact: resabs above 0 is exactly the tolerance away.
    EXPECT_EQ(f.add(0.0), nullptr);
    // Half a tolerance from 0 matches the entry at 0, while a full tolerance does not: the
    // comparison is strict. The list then holds 0 and resabs, and -1 goes in front of both, which
    // shows that entries are kept in parameter order and not in order of arrival.
    EXPECT_NE(f.add(0.5 * resabs), nullptr);
    EXPECT_EQ(f.count(), 1);
    EXPECT_EQ(f.add(resabs), nullptr);
    EXPECT_EQ(f.count(), 2);
    EXPECT_EQ(f.add(-1.0), nullptr);
    EXPECT_DOUBLE_EQ(f.support->interferences()->param(), -1.0);
    EXPECT_DOUBLE_EQ(f.support->last_int()->param(), resabs);
}

TEST(SupportList, LookupReportsOutsideNeighboursOfAMatch) {
    list_fixture f;
    for (double t : {0.0, 1.0, 2.0}) f.add(t);
    blend_int* before = nullptr;
    blend_int* after = nullptr;
    // On a match, before and after are the neighbours on either side of the found entry, not the
    // entry itself: 0 and 2 for a lookup of 1.
    blend_int* found = f.support->lookup(1.0, before, after);
    ASSERT_NE(found, nullptr);
    EXPECT_DOUBLE_EQ(found->param(), 1.0);
    EXPECT_DOUBLE_EQ(before->param(), 0.0);
    EXPECT_DOUBLE_EQ(after->param(), 2.0);
    // remove_int only unlinks: it joins the neighbours to each other in both directions and leaves
    // the interference to the caller, who deletes it below.
    f.support->remove_int(found);
    EXPECT_EQ(f.count(), 2);
    EXPECT_EQ(f.support->interferences()->next()->prev(), f.support->interferences());
    delete found;
}

TEST(SupportList, PeriodicSpringGetsItsCopyAtTheOtherEnd) {
    list_fixture f;
    f.support->set_spring(new bl_point_curve(position(), interval(0, 10), 1), 0);
    f.add(0.0);
    // The range is 0 to 10 and only the start has an interference, so the missing end gets a copy
    // at 10 and the count goes from one to two.
    f.support->canonicalise_interferences();
    ASSERT_EQ(f.count(), 2);
    EXPECT_DOUBLE_EQ(f.support->last_int()->param(), 10.0);
    // The two ends of a periodic list are one interference; the last one's successor is the
    // second.
    blend_int* first = f.support->interferences();
    blend_int* last = f.support->last_int();
    EXPECT_TRUE(*first == *last);
    // The list is now 0, 4, 10. Going on from 10 skips 0, its twin, and gives 4; going back from 0
    // skips 10 and gives 4 as well. Without the skip a walk would meet the same interference
    // twice.
    f.add(4.0);
    EXPECT_DOUBLE_EQ(f.support->last_int()->next_int()->param(), 4.0);
    EXPECT_DOUBLE_EQ(f.support->interferences()->prev_int()->param(), 4.0);
}

TEST(SupportList, OpenSpringHasNoWrap) {
    list_fixture f;
    f.support->set_spring(new bl_point_curve(position(), interval(0, 10), 0), 0);
    // Starting from an empty list, the open spring gets one interference at each end of its range.
    // They stay distinct, so the last has no successor.
    f.support->canonicalise_interferences();
    ASSERT_EQ(f.count(), 2);
    EXPECT_EQ(f.support->last_int()->next_int(), nullptr);
    EXPECT_FALSE(*f.support->interferences() == *f.support->last_int());
}

// The spine is a circle of radius 5 about the origin, and the plane through the vertex square to
// its edge is x = 3. They meet where 5 cos t = 3, so at t = acos(0.6), about 0.927, on either side
// of zero. With the two ends of the range that makes four interferences.
TEST(VertexSupport, TorusChangePointsWhereTheSpineCrossesTheVertexPlane) {
    blend_models models;
    BODY* body = models.body();
    VERTEX* a = new VERTEX(new APOINT(3, 0, 0));
    VERTEX* b = new VERTEX(new APOINT(4, 0, 0));
    auto* e = new EDGE(a, b, make_curve(straight(position(3, 0, 0), unit_vector(1, 0, 0))));
    models.keep(new COEDGE(e));
    auto* att = new ATT_BL_ENT_ENT(body, bl_convexity_convex, position());
    ENTITY* v[] = {a};
    ASSERT_EQ(static_cast<ATT_BL_ENT*>(att)->set_entities(1, v), 1);
    att->set_geometry(new blend_geom_par(att, new torus(position(0, 0, 0), unit_vector(0, 0, 1), 5, 1), 1, resabs));
    support_entity* s = att->support();
    const double pi = rounded_half_turn;
    s->set_spring(new bl_point_curve(position(3, 0, 0), interval(-pi, pi), 1), 0);
    s->imprint();
    std::vector<blend_int*> list;
    for (blend_int* i = s->interferences(); i; i = i->next()) list.push_back(i);
    ASSERT_EQ(list.size(), 4u);
    const double change = std::acos(0.6);
    EXPECT_NEAR(list[1]->param(), -change, 1e-9);
    // Between the crossings the spine has x above 3, for example 5 at t = 0. That is the side the
    // edge runs to, so the vertex is no longer the nearest point and the contact counts as out.
    // Beyond the crossings, x is below 3 and the contact is in.
    EXPECT_TRUE(list[1]->before().in());
    EXPECT_TRUE(list[1]->after().out());
    EXPECT_NEAR(list[2]->param(), change, 1e-9);
    EXPECT_TRUE(list[2]->before().out());
    EXPECT_TRUE(list[2]->after().in());
    // The change is recorded against the coedge, not the edge, although the interception below
    // hands back the edge itself.
    EXPECT_EQ(static_cast<blend_int_vertex*>(list[1])->ent(), e->coedge());
    // A vertex interference onto a coedge goes on along its edge from the edge's start.
    ENTITY* next = nullptr;
    bl_par_info par;
    EXPECT_EQ(list[1]->intercepted(1.0, next, par), bl_trans_rollon);
    EXPECT_EQ(next, e);
    EXPECT_TRUE(par.param());
    EXPECT_DOUBLE_EQ(par.t(), e->start_param());
}

TEST(EdgeSupport, RangeContainmentAtTheEnds) {
    interval range(0, 10);
    struct edge_case {
        double t;
        point_support_containment expected;
    };
    // The boundary band is open: half of resabs from an end, on either side, is boundary, but
    // exactly resabs inside the start already counts as inside. Two resabs beyond either end is
    // outside.
    const edge_case cases[] = {{-2 * resabs, psc_outside}, {resabs, psc_inside},        {0.5 * resabs, psc_boundary},
                               {5, psc_inside},            {10 + 0.5 * resabs, psc_boundary}, {10 + 2 * resabs, psc_outside}};
    for (const edge_case& c : cases)
        EXPECT_EQ(support_edge::edge_range_containment(c.t, range), c.expected) << c.t;
}

TEST(EdgeSupport, InterferencesRollOnUnlessAnInstructionSays) {
    block b;
    EDGE* e = b.edge_at(position(5, 0, 10));
    FACE* top = b.face_at(position(5, 5, 10));
    auto* att = new ATT_BL_ENT_ENT(b.body, bl_convexity_convex, position());
    ASSERT_EQ(att->set_entities(e, top), 1);
    auto* s = static_cast<support_edge*>(att->support());
    s->set_edge_dir(bl_ed_with);
    // The spring starts at x = 0 and runs along x with unit speed, so a spring parameter equals
    // the x coordinate: 4.0 means the point (4, 0, 10).
    s->set_spring(straight_spring(position(0, 0, 10), unit_vector(1, 0, 0)), 0);
    // The direction and the spring are already set when the geometry arrives, and the interior
    // coedge and lateral face are read only after all three.
    att->set_geometry(new blend_geom_par(att, cylinder_along_y(8, 8, 2), 0, resabs));
    ASSERT_NE(s->interior_coed(), nullptr);
    FACE* own_side = s->lateral_face();
    ASSERT_NE(own_side, nullptr);

    // Without a boundary the blend rolls on, onto the support itself at its own parameter.
    blend_int* plain = s->make_int(4.0);
    ENTITY* next = nullptr;
    bl_par_info par;
    EXPECT_EQ(plain->intercepted(1.0, next, par), bl_trans_rollon);
    EXPECT_EQ(next, e);
    ASSERT_TRUE(par.param());
    // par.t() belongs to the edge's curve, which need not share the spring's parameter, so the
    // check compares points instead of numbers.
    EXPECT_NEAR((s->crv()->eval_position(par.t()) - position(4, 0, 10)).len(), 0.0, 1e-9);

    // Built with the interior coedge as its boundary, this interference leads onto the face beside
    // the edge instead of back onto the support. It is in no support's list, so the test deletes
    // it at the end.
    auto* onto_face = new blend_int_edge(s, position(6, 0, 10), 6.0, s->interior_coed(), ed_cont_info(),
                                         ed_cont_info(), 0);
    EXPECT_EQ(onto_face->intercepted(1.0, next, par), bl_trans_rollon);
    EXPECT_EQ(next, own_side);
    // The cap instruction names no position, and the answer stays roll-on. The runout instruction
    // is placed at (6, 0, 10), the interference's own point, and it decides the answer even though
    // the other is still on the face.
    new ATT_BL_INST(own_side, bl_trans_cap);
    EXPECT_EQ(onto_face->intercepted(1.0, NULL_REF, NULL_REF), bl_trans_rollon);
    new ATT_BL_INST(own_side, bl_trans_runout, position(6, 0, 10));
    EXPECT_EQ(onto_face->intercepted(1.0, next, par), bl_trans_runout);
    delete onto_face;
}

TEST(EdgeSupport, AcrossEdgeHasNoInteriorCoedge) {
    edge_support_model m;
    support_edge* s = m.support;
    ASSERT_NE(s, nullptr);
    // An interior coedge and a lateral face need a spring that runs along the edge. For one that
    // crosses it neither side can be singled out, so callers must be ready for null from both.
    s->set_edge_dir(bl_ed_across);
    EXPECT_EQ(s->interior_coed(), nullptr);
    EXPECT_EQ(s->lateral_face(), nullptr);
}

TEST(EdgeSupport, PointNearAnEndTakesTheEndParameter) {
    edge_support_model m;
    EDGE* e = m.edge;
    support_edge* s = m.support;
    ASSERT_NE(s, nullptr);
    s->set_edge_dir(bl_ed_with);
    position start = e->start_pos();
    vector along = e->end_pos() - start;
    s->set_spring(straight_spring(start, normalise(along)), 0);
    // The parameter lies within tolerance of the start, so the point is moved onto the vertex. The
    // check for a distance of exactly 0.0 holds only because the vertex position is taken over and
    // not computed from the spring.
    auto* i = static_cast<blend_int_edge*>(s->make_int(0.5 * resabs));
    EXPECT_DOUBLE_EQ(i->before_info().param, e->start_param());
    EXPECT_TRUE((i->point() - start).len() == 0.0);
    // The local containment before the vertex is not settled and stays unknown, whereas the global
    // one is already in. Code that reads only the local value must allow for the unknown.
    EXPECT_TRUE(i->before().unk());
    EXPECT_TRUE(i->global_before().in());
}

TEST(EdgeSupport, VertexPointsOfASpringAlongTheEdge) {
    edge_support_model m;
    EDGE* e = m.edge;
    support_edge* s = m.support;
    ASSERT_NE(s, nullptr);
    s->set_edge_dir(bl_ed_with);
    position start = e->start_pos();
    vector along = e->end_pos() - start;
    // The edge is 10 long, so the line begins 2 before its start. Limited to 0 to 14, it passes
    // the start vertex at 2 and the end vertex at 12, then runs on 2 more.
    auto* line = new straight(start - 0.2 * along, normalise(along), 1.0);
    line->limit(interval(0, 14));
    // The line must be limited before the spring is made from it, as the spring is given no range
    // of its own.
    s->set_spring(new bl_point_curve(line, nullptr, nullptr), 0);
    s->imprint();
    std::vector<blend_int*> list;
    for (blend_int* i = s->interferences(); i; i = i->next()) list.push_back(i);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_NEAR(list[1]->param(), 2.0, 1e-9);
    EXPECT_TRUE(list[1]->global_before().out() && list[1]->global_after().in());
    EXPECT_NEAR(list[2]->param(), 12.0, 1e-9);
    EXPECT_TRUE(list[2]->global_before().in() && list[2]->global_after().out());
    // The list is 0, 2, 12, 14. The entry at 0 lies before the edge begins, so what follows it is
    // still out until the start vertex is reached at 2.
    EXPECT_TRUE(list[0]->global_after().out());
}

TEST(FaceSupport, SpringsAcrossTwoFacesEnterAtOneEdgeAndLeaveAtTheOther) {
    block b;
    FACE* top = b.face_at(position(5, 5, 10));
    FACE* side = b.face_at(position(10, 5, 5));
    ASSERT_TRUE(top && side);
    auto* att = new ATT_BL_ENT_ENT(b.body, bl_convexity_convex, position(9, 5, 9));
    ASSERT_EQ(att->set_entities(top, side), 1);
    // The axis runs along y at x = 8, z = 8 with radius 2, so the cylinder touches the top at x =
    // 8, z = 10 and the side at x = 10, z = 8. The two springs are those contact lines.
    surface* cylinder = cylinder_along_y(8, 8, 2);
    att->set_geometry(new blend_geom_par(att, cylinder, 0, resabs));
    // The supports come in the order the entities were given, top first and then side. The springs
    // below and the check on the restored body both depend on that order.
    support_entity* on_top = att->support();
    support_entity* on_side = on_top->next();
    on_top->set_spring(straight_spring(position(8, 0, 10), unit_vector(0, 1, 0), cylinder), 0);
    on_side->set_spring(straight_spring(position(10, 0, 8), unit_vector(0, 1, 0), cylinder), 0);
    for (support_entity* s : {on_top, on_side}) {
        s->imprint();
        std::vector<blend_int*> list;
        for (blend_int* i = s->interferences(); i; i = i->next()) list.push_back(i);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_NEAR(list[0]->param(), 0.0, 1e-6);
        // Both springs run in y from 0 to 10, the full width of the block. Each enters its face at
        // y = 0 and leaves it at y = 10, so the imprint needs no more than the two end
        // interferences.
        EXPECT_TRUE(list[0]->before().out() && list[0]->after().in());
        EXPECT_NEAR(list[0]->point().y(), 0.0, 1e-6);
        EXPECT_NEAR(list[1]->param(), 10.0, 1e-6);
        EXPECT_TRUE(list[1]->before().in() && list[1]->after().out());
        // The spring leaves the face at an edge between faces at a right angle: a cap.
        EXPECT_EQ(list[1]->intercepted(1.0, NULL_REF, NULL_REF), bl_trans_cap);
    }
    for (bool text : {true, false}) {
        auto* back = static_cast<BODY*>(save_and_restore(b.body, text, SAVE_VERSION_CURRENT));
        ASSERT_NE(back, nullptr);
        // The cast itself checks nothing; the test on the type below has to come before any use of
        // the attribute.
        auto* restored = static_cast<ATT_BL_ENT_ENT*>(find_attrib(back, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE));
        ASSERT_TRUE(is_ATT_BL_ENT_ENT(restored));
        ASSERT_NE(restored->support(), nullptr);
        ASSERT_NE(restored->support()->next(), nullptr);
        EXPECT_TRUE(is_FACE(restored->support()->entity()));
        // The restored face is a new object and cannot be compared by pointer. The middle of its
        // box, (5, 5, 10), identifies it as the top face and so shows that the support order
        // survived the save.
        EXPECT_NEAR((get_face_box(static_cast<FACE*>(restored->support()->entity())).mid() - position(5, 5, 10)).len(),
                    0.0, 1e-9);
        EXPECT_EQ(restored->convexity(), bl_convexity_convex);
        EXPECT_NEAR((restored->help_pos() - position(9, 5, 9)).len(), 0.0, 1e-12);
        back->lose();
        flush_lost_entities();
    }
}

TEST(FaceSupport, SpringInsideTheFaceGetsTwoInsideInterferences) {
    block b;
    FACE* top = b.face_at(position(5, 5, 10));
    auto* att = new ATT_BL_ENT(b.body);
    ENTITY* v[] = {top};
    ASSERT_EQ(att->set_entities(1, v), 1);
    surface* cylinder = cylinder_along_y(8, 8, 2);
    att->set_geometry(new blend_geom_par(att, cylinder, 0, resabs));
    auto* line = new straight(position(5, 0, 10), unit_vector(0, 1, 0), 1.0);
    // The face reaches from y = 0 to y = 10, but the spring covers only 3 to 7 and never meets an
    // edge. Its two interferences mark the ends of the spring, which is why both sides of each are
    // in.
    line->limit(interval(3, 7));
    att->support()->set_spring(new bl_point_curve(line, nullptr, cylinder), 0);
    att->support()->imprint();
    std::vector<blend_int*> list;
    for (blend_int* i = att->support()->interferences(); i; i = i->next()) list.push_back(i);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_NEAR(list[0]->param(), 3.0, 1e-9);
    EXPECT_NEAR(list[1]->param(), 7.0, 1e-9);
    for (blend_int* i : list) EXPECT_TRUE(i->before().in() && i->after().in());
    // No boundary crossing: the blend rolls on over the face itself.
    EXPECT_EQ(list[0]->intercepted(1.0, NULL_REF, NULL_REF), bl_trans_rollon);
}

TEST(EdgeSupport, StationaryTorusContactGivesHalfTurnPairsOnBothFaces) {
    block b;
    EDGE* e = b.edge_at(position(5, 0, 10));
    FACE* top = b.face_at(position(5, 5, 10));
    auto* att = new ATT_BL_ENT_ENT(b.body, bl_convexity_convex, position());
    ASSERT_EQ(att->set_entities(e, top), 1);
    auto* s = static_cast<support_edge*>(att->support());
    s->set_edge_dir(bl_ed_across);
    const double pi = rounded_half_turn;
    // The ball stands still on the edge's middle and turns about the edge: a torus about it.
    att->set_geometry(new blend_geom_par(att, new torus(position(5, 0, 10), unit_vector(1, 0, 0), 2, 1), 1, resabs));
    // The spring is a single point with a full turn as its range. Positions cannot tell its
    // interferences apart, so the checks below compare parameters.
    s->set_spring(new bl_point_curve(position(5, 0, 10), interval(-pi, pi), 1), 0);
    // Only the face points are wanted here, so this step is called on its own instead of through
    // imprint().
    s->imprint_face_pts();
    std::vector<blend_int_edge*> bounded;
    for (blend_int* i = s->interferences(); i; i = i->next()) {
        auto* edge_int = static_cast<blend_int_edge*>(i);
        // Interferences without a boundary entity belong to no face and are left out, so that the
        // count covers only those made by the two faces.
        if (edge_int->bdry_ent()) bounded.push_back(edge_int);
    }
    // Two faces, two interferences each, half a turn apart with swapped records.
    ASSERT_GE(bounded.size(), 4u);
    int pairs = 0;
    // The loops visit ordered pairs, so each match is counted twice, as x with y and as y with x.
    // One pair on each of the two faces therefore gives 4. A match needs the same boundary entity,
    // parameters pi apart, and before and after exchanged.
    for (blend_int_edge* x : bounded)
        for (blend_int_edge* y : bounded)
            if (x != y && x->bdry_ent() == y->bdry_ent() && std::fabs(std::fabs(x->param() - y->param()) - pi) < 1e-9 &&
                x->before() == y->after() && x->after() == y->before())
                ++pairs;
    EXPECT_GE(pairs, 4);
}

// The slice contacts of variable-radius blends against an edge's range and a face: inside,
// on the boundary within resabs, outside; a failed slice is not tested.
TEST(SupportOnSupport, SliceContactsAgainstEdgeRangeAndFace) {
    block cube;
    EDGE* edge = cube.edge_at(position(5, 0, 10));
    FACE* top = cube.face_at(position(5, 5, 10));
    ASSERT_TRUE(edge && top);
    auto* att = new ATT_BL_ENT_ENT(cube.body, bl_convexity_convex, position(5, 1, 9));
    ASSERT_TRUE(att->set_entities(edge, top));
    support_entity* on_edge = att->support();
    support_entity* on_face = on_edge->next();
    const position a = edge->start_pos(), b = edge->end_pos();
    // Scaled to unit length so that the offsets below are true distances along the edge, which is
    // what resabs measures.
    const vector along = (b - a) / (b - a).len();
    struct {
        position point;
        point_support_containment edge_answer;
    } edge_cases[] = {{a - 2 * resabs * along, psc_outside},
                      {a + 0.5 * resabs * along, psc_boundary},
                      {a + 5.0 * along, psc_inside},
                      {b + 0.5 * resabs * along, psc_boundary},
                      {b + 2 * resabs * along, psc_outside}};
    for (const auto& c : edge_cases) {
        // The second argument picks the side of the slice: 1 reads the left contact, used for the
        // edge, and 0 the right one, used for the face. Only the side being asked about is filled
        // in.
        v_bl_contacts slice;
        slice.level = 1;
        slice.left_pt = c.point;
        EXPECT_EQ(on_edge->on_support(&slice, 1), c.edge_answer);
    }
    struct {
        position point;
        point_support_containment face_answer;
    } face_cases[] = {{position(5, 5, 10), psc_inside}, {position(10, 5, 10), psc_boundary},
                      {position(12, 5, 10), psc_outside}};
    for (const auto& c : face_cases) {
        v_bl_contacts slice;
        slice.level = 1;
        slice.right_pt = c.point;
        // The face test is given both the point and its surface parameters, and the two must
        // describe the same place. x = 10 lies on the face's edge and gives boundary, while 12 is
        // still on the plane but off the face.
        slice.right_uv = top->geometry()->equation().param(c.point);
        EXPECT_EQ(on_face->on_support(&slice, 0), c.face_answer);
    }
    // A slice as constructed, with neither level nor points set, counts as failed. Both supports
    // answer that there was no test, which callers must keep apart from outside.
    v_bl_contacts failed;
    EXPECT_EQ(on_edge->on_support(&failed, 1), psc_no_test);
    EXPECT_EQ(on_face->on_support(&failed, 0), psc_no_test);
}
