// Mixed-convexity open ends handed straight to the open-end processing, as the advanced
// blending library hands the side caps of its sheets: a segment whose spine is a curve element
// that holds no curve (a side cap runs along one support and has no spine).
#include <gtest/gtest.h>

#include "blend_test_support.hxx"
#include "face_lookup.hxx"
#include "rondix/blend_geometry.hxx"
#include "rondix/open_ends.hxx"
#include "rondix/segment_records.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/topology.hxx"

#include <vector>

namespace {

// The round of radius 1 on a top edge of the 10-cube as the builder makes it, with one end arc
// taken off again: that end's sheet coedge is open, its corners on the two block edges of the
// end face.
struct open_end_sheet {
    block_model block;
    BODY* sheet = nullptr;
    COEDGE* open = nullptr;
    vector along;
    open_end_sheet() {
        EDGE* edge = static_cast<EDGE*>(block.top_edges()[0]);
        along = normalise(edge->end_pos() - edge->start_pos());
        sheet = sheet_of_round(edge);
        ENTITY_LIST faces;
        get_faces(sheet, faces);
        open = open_first_end_arc(static_cast<FACE*>(faces[0]));
        if (open == nullptr) return;
        add_outer_region(static_cast<FACE*>(faces[0]));
    }
    // The sheet's region beside the blend face, as the builder has it while it processes the
    // ends: one face whose loop runs back along the blend face's edges.
    static void add_outer_region(FACE* blend_face) {
        std::vector<COEDGE*> ring;
        walk_loop(blend_face->loop()->start(), blending_error_code(BL_NON_MAN_EDVERT), [&](COEDGE* c) {
            ring.push_back(c);
            return true;
        });
        COEDGE* first = nullptr;
        COEDGE* last = nullptr;
        for (auto it = ring.rbegin(); it != ring.rend(); ++it) {
            REVBIT other = (*it)->sense() == FORWARD ? REVERSED : FORWARD;
            last = new COEDGE((*it)->edge(), other, last, nullptr);
            if (first == nullptr) first = last;
        }
        last->set_next(first);
        first->set_previous(last);
        new FACE(blend_face, new LOOP(first), 0);
    }
    ~open_end_sheet() {
        if (sheet != nullptr && !sheet->is_lost()) sheet->lose();
    }
    // The intercept at p on the block edge there, related to the coedge of the face the sheet
    // rests on (its partner lies in the end face).
    intercept at(const position& p) const {
        COEDGE* in_end_face = coedge_through_facing(block.body, p, along);
        COEDGE* k = in_end_face != nullptr ? in_end_face->partner() : nullptr;
        double t = k != nullptr ? k->edge()->geometry()->equation().param(p) : 0.0;
        return intercept(k, p, t, unit_vector(0, 0, 0));
    }
    int edge_count() const {
        ENTITY_LIST edges;
        get_edges(sheet, edges);
        return edges.iteration_count();
    }
};

FACE* face_of_coedge(const COEDGE* c) { return c != nullptr && c->loop() != nullptr ? c->loop()->face() : nullptr; }

class mixed_open_end : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_blending(), 1); }
    void TearDown() override { terminate_blending(); }
};

// A side cap's segment: no spine curve, no spring curves, concave against the block's convex
// edges (neither side agrees with the blend, so the capping direction comes from the geometry).
// The spine's missing curve once was evaluated (a null curve: a crash); the end is now capped,
// or refused with the blending library's own error, never a crash.
TEST_F(mixed_open_end, side_cap_segment_without_a_spine_curve_is_processed_without_a_crash) {
    open_end_sheet s;
    ASSERT_NE(s.open, nullptr);
    const position p0 = s.open->start_pos(), p1 = s.open->end_pos();
    ASSERT_EQ(s.edge_count(), 4);
    for (int flip = 0; flip < 2; ++flip) {
        SCOPED_TRACE(flip);
        open_end_sheet fresh;
        const intercept left = fresh.at(flip ? p1 : p0), right = fresh.at(flip ? p0 : p1);
        ASSERT_NE(left.si_ent, nullptr);
        ASSERT_NE(right.si_ent, nullptr);
        const curve& no_curve = NULL_REF;
        point_cur left_spring(no_curve), right_spring(no_curve), spine(no_curve);
        auto* geom = new ffblend_geom(left_spring, right_spring, spine, nullptr);
        auto* end = new segend(0.0, position(0, 0, 0), unit_vector(0, 0, 0), left, right, nullptr, nullptr, nullptr);
        ffsegment seg(nullptr, nullptr, nullptr, nullptr, geom, end, nullptr);
        geom->remove();
        int result = -1;
        const std::string error = raised([&] {
            result = process_open_end(fresh.open, nullptr, &seg, 1, bl_ed_concave, NULL_REF, NULL_REF);
        });
        if (flip == 0) {
            // Walked from the top face's side: one capping face on the end face, the cross edge gone.
            EXPECT_EQ(error, "");
            EXPECT_EQ(result, 1);
            EXPECT_EQ(fresh.edge_count(), 6);
            EXPECT_EQ(edges_without_geometry(fresh.sheet), 0);
        } else {
            // From the side face's: the blend surface meets no face there; refused with the
            // blending library's error and the sheet as it was (the frame rolls the walk back).
            EXPECT_EQ(error, "BL_NO_CAP_EXTN");
            EXPECT_EQ(fresh.edge_count(), 4);
            EXPECT_EQ(edges_without_geometry(fresh.sheet), 1);
        }
    }
}

// An end that cannot be reached is refused, not dereferenced: no sheet coedge, no segment, or
// the segend of the other end asked for (the segment holds its start only) are too complex; a
// mixed end with a side in a face (no body coedge to walk from) has no cap.
TEST_F(mixed_open_end, missing_coedge_segend_or_side_coedge_is_refused_with_the_sheet_unchanged) {
    open_end_sheet s;
    ASSERT_NE(s.open, nullptr);
    const intercept left = s.at(s.open->start_pos()), right = s.at(s.open->end_pos());
    auto* end = new segend(0.0, position(0, 0, 0), unit_vector(0, 0, 0), left, right, nullptr, nullptr, nullptr);
    ffsegment seg(nullptr, nullptr, nullptr, nullptr, nullptr, end, nullptr);
    FACE* top = face_of_coedge(static_cast<COEDGE*>(left.si_ent));
    const intercept in_face(s.open->start_pos(), top, unit_vector(0, 0, 0), NULL_REF);
    auto* face_end = new segend(0.0, position(0, 0, 0), unit_vector(0, 0, 0), in_face, right, nullptr, nullptr, nullptr);
    ffsegment face_seg(nullptr, nullptr, nullptr, nullptr, nullptr, face_end, nullptr);
    const struct {
        const char* what;
        COEDGE* coedge;
        ffsegment* segment;
        int at_start;
        const char* error;
    } cases[] = {{"no sheet coedge", nullptr, &seg, 1, "BL_END_TOO_CMPLX"},
                 {"no segment", s.open, nullptr, 1, "BL_END_TOO_CMPLX"},
                 {"no segend at the end", s.open, &seg, 0, "BL_END_TOO_CMPLX"},
                 {"a side in a face", s.open, &face_seg, 1, "BL_NO_CAP"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(raised([&] { process_open_end(c.coedge, nullptr, c.segment, c.at_start, bl_ed_concave, NULL_REF,
                                                NULL_REF); }),
                  c.error);
        EXPECT_EQ(s.edge_count(), 4);
        EXPECT_EQ(edges_without_geometry(s.sheet), 1);
    }
}

}  // namespace
