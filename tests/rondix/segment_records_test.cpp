// The intercept and segend records: how an intercept is classified on a coedge and from a
// boundary crossing, what a segend answers for its position, direction, plane, faces and box,
// completion of a side on a face, the shared cross geometry, and replacing a segend by a mate.
#include "blend_test_support.hxx"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "crossor/intersections.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"

namespace {

const unit_vector none(0.0, 0.0, 0.0);

TEST(SegmentRecords, DefaultRecords) {
    intercept i;
    EXPECT_EQ(i.si_rel, si_unknown);
    EXPECT_EQ(i.si_ent, nullptr);
    EXPECT_EQ(i.sheet_vtx, nullptr);
    EXPECT_DOUBLE_EQ(i.dir.len(), 0.0);

    segend s;
    EXPECT_EQ(s.spine_set, 0);
    EXPECT_DOUBLE_EQ((pos_from_segend(&s) - position(0, 0, 0)).len(), 0.0);
    EXPECT_DOUBLE_EQ(dir_from_segend(&s, 1, 1).len(), 0.0);
    // Nothing is known to project: no change.
    block_model block;
    EXPECT_EQ(s.set_left_incpt(1, block.face_towards(vector(0, 0, 1))), 0);
    EXPECT_EQ(s.left_intercept.si_rel, si_unknown);
    // No sheet coedges yet: the two sides count as one cross vertex, naming no face.
    EXPECT_TRUE(cross_vertex(&s));
    EXPECT_FALSE(segend_intercepts_at_one_vertex(&s));
    EXPECT_EQ(face_from_segend(&s, 1), nullptr);
    EXPECT_EQ(face_from_segend(&s, 0), nullptr);
    EXPECT_TRUE(box_from_segend(nullptr).empty());
}

TEST(SegmentRecords, InterceptOnACoedge) {
    block_model block;
    EDGE* e = static_cast<EDGE*>(block.top_edges()[0]);
    for (COEDGE* c : {e->coedge(), e->coedge()->partner()}) {
        ASSERT_NE(c, nullptr);
        double start = c->sense() == FORWARD ? e->start_param() : e->end_param();
        intercept at(c, c->start_pos(), start, none);
        EXPECT_EQ(at.si_rel, si_at_vertex);
        EXPECT_EQ(at.si_ent, c);
        double nudge = c->sense() == FORWARD ? 1e-12 : -1e-12;
        EXPECT_EQ(intercept(c, c->start_pos(), start + nudge, none).si_rel, si_on_edge);
        EXPECT_EQ(intercept(c, c->end_pos(), c->sense() == FORWARD ? e->end_param() : e->start_param(), none).si_rel,
                  si_on_edge);
    }
    FACE* top = block.face_towards(vector(0, 0, 1));
    intercept in(position(1, 2, 5), top, unit_vector(0, 0, 1), NULL_REF);
    EXPECT_EQ(in.si_rel, si_in_face);
    EXPECT_DOUBLE_EQ(in.face_pars.u, 0.0);
    EXPECT_EQ(intercept(position(1, 2, 5), nullptr, none, par_pos(3, 4)).si_rel, si_unknown);
    EXPECT_DOUBLE_EQ(intercept(position(1, 2, 5), nullptr, none, par_pos(3, 4)).face_pars.v, 4.0);
}

TEST(SegmentRecords, InterceptFromABoundaryCrossing) {
    block_model block;
    EDGE* e = static_cast<EDGE*>(block.top_edges()[0]);
    COEDGE* c1 = e->coedge();
    COEDGE* c2 = c1->next();
    struct row {
        const char* what;
        COEDGE *enter, *leave;
        containment before, after;
        int order;
        int entering;
        si_rel rel;
        COEDGE* named;
        double par;  // the entering coedge's parameter is 0.25, the leaving one's 0.75
    } rows[] = {
        {"inside one edge", c1, c1, cont_in, cont_out, 1, 0, si_on_edge, c1, 0.75},
        {"at a vertex, entering", c1, c2, cont_in, cont_out, 1, 1, si_at_vertex, c1, 0.25},
        {"at a vertex, leaving", c1, c2, cont_in, cont_out, 1, 0, si_at_vertex, c2, 0.75},
        // Along an edge: entering becomes (before is on) == (order is 2).
        {"along, on before, against", c1, c2, cont_on, cont_out, 2, 0, si_along_edge, c1, 0.25},
        {"along, on before, with", c1, c2, cont_on, cont_out, 0, 1, si_along_edge, c2, 0.75},
        {"along, on after, with", c1, c2, cont_in, cont_on, 0, 0, si_along_edge, c1, 0.25},
    };
    for (const row& r : rows) {
        face_face_int ffi;
        ffi.int_point = position(1, 2, 3);
        ffi.coedge1 = r.enter;
        ffi.coedge2 = r.leave;
        ffi.edge_param = 0.25;
        ffi.edge_param2 = 0.75;
        ffi.low_cont = r.before;
        ffi.high_cont = r.after;
        ffi.coedge_order = r.order;
        intercept i(&ffi, r.entering);
        EXPECT_EQ(i.si_rel, r.rel) << r.what;
        EXPECT_EQ(i.si_ent, r.named) << r.what;
        EXPECT_DOUBLE_EQ(i.edge_par, r.par) << r.what;
        EXPECT_DOUBLE_EQ(i.pos.z(), 3.0) << r.what;
    }
}

TEST(SegmentRecords, PositionDirectionAndPlane) {
    intercept left(position(-1, 0, 0), nullptr, none, NULL_REF);
    intercept right(position(1, 0, 0), nullptr, none, NULL_REF);
    segend with_spine(2.0, position(0, 1, 0), unit_vector(0, 0, 1), left, right, nullptr, nullptr, nullptr);
    EXPECT_EQ(with_spine.spine_set, 1);
    EXPECT_NEAR((pos_from_segend(&with_spine) - position(0, 1, 0)).len(), 0.0, 1e-15);
    EXPECT_NEAR(dir_from_segend(&with_spine, 0, 1).z(), 1.0, 1e-15);
    plane p = def_plane_from_segend(&with_spine, 1, 0);
    EXPECT_NEAR((p.root_point() - position(0, 1, 0)).len(), 0.0, 1e-15);
    EXPECT_NEAR(p.normal().z(), 1.0, 1e-15);
    box b = box_from_segend(&with_spine);
    EXPECT_NEAR(b.low().x(), -1.0, 1e-15);
    EXPECT_NEAR(b.high().x(), 1.0, 1e-15);

    // Without a spine an elliptic cross curve gives its centre and normal, the normal negated
    // when at_start equals convex.
    ellipse cross(position(3, 0, 0), unit_vector(0, 1, 0), vector(1, 0, 0), 1.0);
    segend s;
    s.cross_curve = cross.copy_curve();
    EXPECT_NEAR((pos_from_segend(&s) - position(3, 0, 0)).len(), 0.0, 1e-15);
    struct row {
        int at_start, convex;
        double y;
    } rows[] = {{1, 1, -1.0}, {0, 0, -1.0}, {1, 0, 1.0}, {0, 1, 1.0}};
    for (const row& r : rows) EXPECT_NEAR(dir_from_segend(&s, r.at_start, r.convex).y(), r.y, 1e-15) << r.at_start << r.convex;
}

TEST(SegmentRecords, CompletingASideOnAFace) {
    block_model block;
    FACE* top = block.face_towards(vector(0, 0, 1));
    segend s(0.0, position(1, 2, 7), unit_vector(1, 0, 0), intercept(), intercept(), nullptr, nullptr, nullptr);
    ASSERT_EQ(s.set_right_incpt(1, top), 1);
    EXPECT_NEAR((s.right_intercept.pos - position(1, 2, 5)).len(), 0.0, 1e-12);
    EXPECT_NEAR(s.right_intercept.dir.z(), 1.0, 1e-12);
    EXPECT_EQ(s.right_intercept.si_rel, si_unknown);  // relation and entity left as they were

    // A side on a coedge takes the coedge's point at its parameter before the spine point.
    EDGE* e = static_cast<EDGE*>(block.top_edges()[0]);
    s.left_intercept = intercept(e->coedge(), e->mid_pos(), e->param_range().mid_pt(), none);
    ASSERT_EQ(s.set_left_incpt(1, top), 1);
    EXPECT_NEAR((s.left_intercept.pos - e->mid_pos()).len(), 0.0, 1e-9);
    EXPECT_EQ(s.left_intercept.si_ent, e->coedge());
}

TEST(SegmentRecords, FacesNamedBySides) {
    block_model block;
    FACE* top = block.face_towards(vector(0, 0, 1));
    EDGE* e = static_cast<EDGE*>(block.top_edges()[0]);
    segend s;
    s.left_intercept = intercept(position(0, 0, 5), top, none, NULL_REF);
    s.right_intercept = intercept(e->coedge(), e->mid_pos(), e->param_range().mid_pt(), none);
    // Give the two sides different (dummy) sheet coedges so that the end has width.
    s.left_intercept.sheet_vtx = e->coedge();
    s.right_intercept.sheet_vtx = e->coedge()->partner();
    EXPECT_FALSE(cross_vertex(&s));
    EXPECT_EQ(face_from_segend(&s, 1), top);
    // A sharp edge names no face.
    EXPECT_FALSE(smooth_intercept(s.right_intercept));
    EXPECT_EQ(face_from_segend(&s, 0), nullptr);
}

TEST(SegmentRecords, CrossGeometryIsShared) {
    ffblend_geom* geom = new ffblend_geom();
    {
        auto* s = new segend();
        s->cross_ffbl_geom = geom->add();
        EXPECT_EQ(geom->use_count(), 2);
        delete s;
    }
    EXPECT_EQ(geom->use_count(), 1);
    geom->remove();
    // The cross curve given to the constructor is copied; the caller's stays its own.
    straight line(position(0, 0, 0), unit_vector(1, 0, 0));
    segend s(0.0, position(), unit_vector(1, 0, 0), intercept(), intercept(), &line, nullptr, nullptr);
    ASSERT_NE(s.cross_curve, nullptr);
    EXPECT_NE(s.cross_curve, static_cast<curve*>(&line));
}

TEST(SegmentRecords, ReplacingBySegendOfANeighbour) {
    auto make = [](double left_x, double right_x) {
        return new segend(0.0, position(), unit_vector(1, 0, 0), intercept(position(left_x, 0, 0), nullptr, none, NULL_REF),
                          intercept(position(right_x, 0, 0), nullptr, none, NULL_REF), nullptr, nullptr, nullptr);
    };
    // Tested, one side off: nothing replaced, the mate stays with the caller.
    segend* current = make(0, 1);
    segend* mate = make(0, 1.5);
    segend* was = current;
    current->right_intercept.si_rel = si_along_edge;
    replace_segend(mate, current, 1, 0);
    ASSERT_NE(mate, nullptr);
    EXPECT_EQ(current, was);
    EXPECT_EQ(mate->right_intercept.si_rel, si_along_edge);  // still applied to the mate
    // Untested: replaced whatever the sides.
    segend* keep = mate;
    replace_segend(mate, current, 0, 0);
    EXPECT_EQ(mate, nullptr);
    EXPECT_EQ(current, keep);
    delete current;

    // Tested with both sides matching and copy_back: the current intercepts go to the mate.
    current = make(0, 1);
    current->left_intercept.edge_par = 7.0;
    mate = make(0, 1);
    keep = mate;
    replace_segend(mate, current, 1, 1);
    EXPECT_EQ(current, keep);
    EXPECT_DOUBLE_EQ(current->left_intercept.edge_par, 7.0);
    delete current;
}

}  // namespace

namespace {

TEST(SegmentRecords, SegmentOwnsItsEndsAndSides) {
    block_model block;
    EDGE* e = static_cast<EDGE*>(block.top_edges()[0]);
    auto* att = new ATTRIB_FFBLEND(e);
    ffblend_geom* geom = new ffblend_geom();
    auto* start = new segend();
    auto* end = new segend();
    end->cross_ffbl_geom = geom->add();  // shared with the segment
    auto* seg = new ffsegment(nullptr, att, nullptr, nullptr, geom, start, end);
    EXPECT_EQ(geom->use_count(), 3);
    EXPECT_EQ(start->blend_edge, e);
    EXPECT_EQ(start->blend_vertex, e->start());
    EXPECT_EQ(end->blend_vertex, e->end());
    seg->left_segside = new segside(2, new intercept[2]);
    seg->right_segside = new segside();
    EXPECT_EQ(seg->left_segside->num_incpts(), 2);
    EXPECT_EQ(seg->right_segside->cur_null, 1);

    // A closed chain of two prints each piece once.
    auto* other = new ffsegment(seg, att, nullptr, nullptr, nullptr, new segend(), new segend());
    seg->next = other;
    other->next = seg;
    FILE* fp = std::tmpfile();
    ASSERT_NE(fp, nullptr);
    debug_ffseg_chain(seg, fp);
    std::rewind(fp);
    std::string text;
    for (int ch; (ch = std::fgetc(fp)) != EOF;) text += static_cast<char>(ch);
    std::fclose(fp);
    size_t count = 0;
    for (size_t at = text.find("start ffsegment++++"); at != std::string::npos; at = text.find("start ffsegment++++", at + 1))
        ++count;
    EXPECT_EQ(count, 2u);
    EXPECT_NE(text.find("segside with 2 intercepts (cur_null T)"), std::string::npos);

    delete other;
    delete seg;
    EXPECT_EQ(geom->use_count(), 1);  // both holders released their use
    geom->remove();
}

}  // namespace

namespace {

// A vertex-blend segment owns its whole boundary chain: deleting it deletes every segend (the
// sanitiser build sees a leak or a double delete), and its print shows each of them.
TEST(VertexSegments, OwnChainAndPrintIt) {
    auto* first = new segend();
    first->next = new segend();
    first->next->next = new segend();
    first->next->next->spine_par = 7.5;
    auto* seg = new vsegment(nullptr, nullptr, first);
    EXPECT_EQ(seg->segends, first);
    EXPECT_EQ(seg->vbl_geom, nullptr);
    EXPECT_EQ(seg->sheet_face, nullptr);
    FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    seg->debug(sink);
    std::fflush(sink);
    std::rewind(sink);
    std::string text;
    for (int ch = std::fgetc(sink); ch != EOF; ch = std::fgetc(sink)) text += static_cast<char>(ch);
    std::fclose(sink);
    EXPECT_EQ(text.rfind("\nstart vsegment++++ (", 0), 0u);
    int ends = 0;
    for (std::size_t at = text.find("\nsegend at "); at != std::string::npos; at = text.find("\nsegend at ", at + 1))
        ++ends;
    EXPECT_EQ(ends, 3);
    EXPECT_NE(text.find("spine_par 7.5"), std::string::npos);
    EXPECT_NE(text.find("\nend vsegment++++"), std::string::npos);
    delete seg;
}

}  // namespace
