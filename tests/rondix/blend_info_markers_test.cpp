// Blend-information markers: records that hold no fields, group copies without pointers,
// history copies with geometry of their own, splits, the setters of the blend-origin marker,
// and delete_blend, which removes blend attributes and leaves markers.
#include "blend_test_support.hxx"

#include "solcore/null_ref.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"

namespace {

// Attaches markers to the entities of a blend_models fixture, puts them through one operation,
// then finds them again by type and checks their fields. What a marker keeps depends on the
// operation: history copies and splits keep the pointers to topology and duplicate the surface,
// while group copies and saved records drop both. The later tests cover the blend-origin marker,
// whose implicit blend and end data exclude each other, and delete_blend on a face that plays two
// roles. The last test builds spring markers from segments of a block, where the state of both
// segment ends decides the lateral entity.
TEST(BlendInfoMarkers, SavedMarkersComeBackWithDefaultFields) {
    blend_models m;
    EDGE* edge = m.edge();
    plane support(position(0, 0, 0), unit_vector(0, 0, 1));
    new ATTRIB_SPRING(edge, m.face(), &support, nullptr, nullptr);
    new ATTRIB_XEDGE(edge, m.coedge());
    new ATTRIB_ECOIN(edge, m.edge());
    ENTITY* back = m.keep(save_and_restore(edge, /*text=*/true, 202));
    auto* spring = static_cast<ATTRIB_SPRING*>(find_leaf_attrib(back, ATTRIB_SPRING_TYPE));
    auto* xedge = static_cast<ATTRIB_XEDGE*>(find_leaf_attrib(back, ATTRIB_XEDGE_TYPE));
    auto* ecoin = static_cast<ATTRIB_ECOIN*>(find_leaf_attrib(back, ATTRIB_ECOIN_TYPE));
    ASSERT_NE(spring, nullptr);
    ASSERT_NE(xedge, nullptr);
    ASSERT_NE(ecoin, nullptr);
    // The spring was built with a face and a plane, so nulls here mean the fields were left out of
    // the record, not that they were empty beforehand.
    EXPECT_EQ(spring->lateral_ent(), nullptr);
    EXPECT_EQ(spring->aux_surface(), nullptr);
    EXPECT_EQ(xedge->coedge(), nullptr);
    EXPECT_EQ(ecoin->edge(), nullptr);
    EXPECT_TRUE(is_ATTRIB_BLINFO(spring));
    EXPECT_EQ(spring->label(), nullptr);
    // The level counts down from the root of the class tree: 4 names the marker's own class and 3
    // the more general class it derives from.
    EXPECT_EQ(spring->identity(4), ATTRIB_SPRING_TYPE);
    EXPECT_EQ(spring->identity(3), ATTRIB_BLINFO_TYPE);
}

TEST(BlendInfoMarkers, HistoryCopiesOwnTheirGeometryGroupCopiesHoldNone) {
    blend_models m;
    plane support(position(0, 0, 1), unit_vector(0, 0, 1));
    FACE* lateral = m.face();
    auto* spring = new ATTRIB_SPRING(m.edge(), lateral, &support, nullptr, nullptr);
    auto* history = static_cast<ATTRIB_SPRING*>(spring->make_copy());
    ASSERT_NE(history->aux_surface(), nullptr);
    EXPECT_NE(history->aux_surface(), spring->aux_surface());
    EXPECT_EQ(history->lateral_face(), lateral);
    // The copy is destroyed before the original's surface is read. If the two shared one surface,
    // the comparison below would touch freed memory.
    history->lose();
    flush_lost_entities();
    EXPECT_TRUE(spring->aux_surface()->equal(support));
    ENTITY_LIST scan;
    // The spring still has its face and surface at this point, so the nulls below come from
    // copy_data itself.
    auto* group = static_cast<ATTRIB_SPRING*>(spring->copy_data(scan));
    EXPECT_EQ(group->lateral_ent(), nullptr);
    EXPECT_EQ(group->aux_surface(), nullptr);
    group->lose();
    // A spring along a body edge has no lateral face.
    auto* along_edge = new ATTRIB_SPRING(m.edge(), m.edge());
    EXPECT_EQ(along_edge->lateral_face(), nullptr);
}

TEST(BlendInfoMarkers, SplitsCopyOnlyTheMarkersThatFollowTheirOwner) {
    blend_models m;
    plane support;
    EDGE* edge = m.edge();
    FACE* lateral = m.face();
    auto* spring = new ATTRIB_SPRING(edge, lateral, &support, nullptr, nullptr);
    auto* xedge = new ATTRIB_XEDGE(edge, m.coedge());
    // Set after construction, so the split has to copy the marker's present state and not just its
    // constructor arguments.
    xedge->set_rem_xcur(1);
    VERTEX* vertex = m.vertex();
    new ATTRIB_ADJEDGE(vertex, edge, 0.5);
    new ATTRIB_ADJFACE(vertex, lateral, NULL_REF);
    EDGE* piece = m.edge();
    // Hands the attributes of the old edge on to the new piece. Each marker class decides for
    // itself whether it is copied.
    split_attrib(edge, piece);
    auto* spring_copy = static_cast<ATTRIB_SPRING*>(find_leaf_attrib(piece, ATTRIB_SPRING_TYPE));
    ASSERT_NE(spring_copy, nullptr);
    EXPECT_EQ(spring_copy->lateral_ent(), lateral);
    // The lateral face is shared with the original, but the surface must be a separate object
    // because each marker owns its own.
    EXPECT_NE(spring_copy->aux_surface(), spring->aux_surface());
    auto* xedge_copy = static_cast<ATTRIB_XEDGE*>(find_leaf_attrib(piece, ATTRIB_XEDGE_TYPE));
    ASSERT_NE(xedge_copy, nullptr);
    EXPECT_EQ(xedge_copy->coedge(), xedge->coedge());
    EXPECT_EQ(xedge_copy->rem_xcur(), 1);
    VERTEX* other = m.vertex();
    split_attrib(vertex, other);
    // These markers describe the old vertex's relation to its neighbours, so the new vertex gets
    // neither.
    EXPECT_EQ(find_leaf_attrib(other, ATTRIB_ADJEDGE_TYPE), nullptr);
    EXPECT_EQ(find_leaf_attrib(other, ATTRIB_ADJFACE_TYPE), nullptr);
    auto* adjface = static_cast<ATTRIB_ADJFACE*>(find_leaf_attrib(vertex, ATTRIB_ADJFACE_TYPE));
    // The marker was built with NULL_REF for its parameters, which reads back as (0, 0).
    EXPECT_EQ(adjface->face_param(), par_pos(0, 0));
}

TEST(BlendInfoMarkers, BlendOriginSettersAndPrint) {
    blend_models m;
    FACE* sheet_face = m.face();
    auto* blend = new ATTRIB_FFBLEND(m.edge());
    auto* origin = new ATTRIB_EXPBLEND(sheet_face, blend, bl_ed_convex);
    // Printed while only the implicit blend is set, so the lines about the end must be absent.
    std::string text = printed([&](FILE* fp) { origin->debug_ent(fp); });
    EXPECT_NE(text.find("Implicit blend"), std::string::npos);
    EXPECT_NE(text.find("convex"), std::string::npos);
    EXPECT_EQ(text.find("End vertex"), std::string::npos);
    EXPECT_EQ(text.find("Mixed convexity end"), std::string::npos);
    FACE* end_face = m.face();
    VERTEX* end_vertex = m.vertex();
    origin->set_end_face(end_face);
    origin->set_end_vert(end_vertex);
    EXPECT_EQ(origin->end_face(), end_face);
    EXPECT_EQ(origin->end_vert(), end_vertex);
    EXPECT_EQ(origin->end_cap(), 1);
    // Giving the marker an end clears the implicit blend passed to the constructor, so a marker
    // never reports both.
    EXPECT_EQ(origin->imp_blend(), nullptr);
    // The exclusion works the other way too: one call resets the end face, the end vertex and the
    // cap flag together.
    origin->set_imp_blend(blend);
    EXPECT_EQ(origin->end_face(), nullptr);
    EXPECT_EQ(origin->end_vert(), nullptr);
    EXPECT_EQ(origin->end_cap(), 0);
}

TEST(BlendInfoMarkers, DeleteBlendRemovesBlendsAndLeavesMarkers) {
    blend_models m;
    FACE* face = m.face();
    FACE* left = m.face();
    FACE* right = m.face();
    double radius = 1.0;
    int convex = 1;
    ASSERT_EQ(set_exp_const_round(face, left, right, radius, convex, plane()), 1);
    FACE* other_blend_face = m.face();
    // Here `face` is the left support of a second round, so it now carries its own blend and also
    // a support attribute that belongs to another face's blend.
    ASSERT_EQ(set_exp_const_round(other_blend_face, face, right, radius, convex, plane()), 1);
    auto* marker = new ATTRIB_ADJFACE(face, left, par_pos(1, 2));
    delete_blend(face);
    EXPECT_EQ(find_blend(face), nullptr);
    // Compared by pointer, so a marker removed and made afresh would not pass.
    EXPECT_EQ(find_leaf_attrib(face, ATTRIB_ADJFACE_TYPE), marker);
    EXPECT_EQ(find_leaf_attrib(left, ATTRIB_BLEND_SUPPORT_TYPE), nullptr);  // the round's chains went too
    auto* other_round = find_ffblend(other_blend_face);
    // The second round stays on its own face and loses only its link to `face`. Code that reads a
    // round's left face must therefore expect null.
    ASSERT_NE(other_round, nullptr);
    EXPECT_EQ(other_round->left_face(), nullptr);  // its support on `face` is gone
    delete_blend(m.vertex());                       // nothing to remove
}

}  // namespace

namespace {

TEST(SpringFromSegment, LateralIsTheBodyEdgeAlongBothEndsElseTheSideFace) {
    block_model block;
    EDGE* spring_edge = static_cast<EDGE*>(block.top_edges()[0]);
    EDGE* along = static_cast<EDGE*>(block.top_edges()[1]);
    FACE* left_face = block.face_towards(vector(0, 0, 1));
    FACE* right_face = block.face_towards(vector(1, 0, 0));
    plane aux(position(0, 0, 5), unit_vector(0, 0, 1));
    straight line(position(0, 0, 5), unit_vector(1, 0, 0));
    // Only the left spring is filled in. The right one stays a default point_cur, so a marker for
    // the right side has no surface to copy.
    point_cur left_spring(line, interval(0, 1), aux, NULL_REF, NULL_REF, NULL_REF);
    auto* geom = new ffblend_geom(left_spring, point_cur(), point_cur(), nullptr);
    // Only the left intercept is ever put along the edge, so asking for the right side gives the
    // side face even when both ends have the flag set.
    auto make_end = [&](bool along_edge) {
        auto* s = new segend();
        if (along_edge) {
            s->left_intercept.si_rel = si_along_edge;
            s->left_intercept.si_ent = along->coedge();
        }
        return s;
    };
    // With the start along the edge and the end not, the second row expects left_face: one end is
    // not enough to make the body edge the lateral entity.
    struct row {
        bool start_along, end_along;
        int left;
        bool expect_edge;
    } rows[] = {{true, true, 1, true}, {true, false, 1, false}, {true, true, 0, false}};
    for (const row& r : rows) {
        auto* seg = new ffsegment(nullptr, nullptr, left_face, right_face, geom, make_end(r.start_along),
                                  make_end(r.end_along));
        // The frame turns an error raised by the constructor into an outcome, so it is reported
        // below. A failed ASSERT inside the lambda leaves only the lambda, and the segment is
        // still deleted.
        outcome got = api_frame("spring_marker", [&] {
            auto* marker = new ATTRIB_SPRING(spring_edge, r.left, seg);
            if (r.expect_edge) EXPECT_EQ(marker->lateral_ent(), along);
            else EXPECT_EQ(marker->lateral_ent(), r.left ? left_face : right_face);
            if (r.left) {
                ASSERT_NE(marker->aux_surface(), nullptr);
                EXPECT_NE(marker->aux_surface(), geom->left_spring.aux_surf());  // its own copy
            } else {
                EXPECT_EQ(marker->aux_surface(), nullptr);  // the right spring is unset
            }
            // Taken off before the next row, since all rows put their marker on the same
            // spring_edge.
            marker->lose();
        });
        EXPECT_TRUE(got.ok()) << got.error_ident();
        delete seg;
    }
    // One geometry serves all the rows, so it is released only after the last segment is gone.
    geom->remove();
}

}  // namespace
