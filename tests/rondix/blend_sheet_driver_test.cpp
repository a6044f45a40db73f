// The blend-one driver with test attributes that build a face, build nothing or defer
// themselves: its errors, the deferral limit of three times the list's length on entry, the
// closing of the construction on every error, the sheet's transform and sidedness, and a block
// whose faces cannot be oriented.
#include "blend_test_support.hxx"

#include <gtest/gtest.h>

#include "rondix/blend_one.hxx"
#include "solcore/topology.hxx"
#include "toplix.hxx"

namespace {

enum class behaviour { make_face, make_nothing, defer };

// A blend whose sheet-making slot does what the test asks and counts its calls.
class TestBlend : public ATTRIB_BLEND {
  public:
    TestBlend(ENTITY* owner, behaviour what, int* calls) : ATTRIB_BLEND(owner), what_(what), calls_(calls) {}
    int make_sheet_faces(ENTITY_LIST& blends, int, int, BODY* sheet, ENTITY_LIST&) override {
        ++*calls_;
        if (what_ == behaviour::defer) {
            move_bl_attrib_to_list_end(this, blends, nullptr);
        } else if (what_ == behaviour::make_face) {
            LUMP* lump = minlump(position(0, 0, 0), sheet);
            set_sheet_face(lump->shell()->first_face());
        }
        return 1;
    }

  private:
    behaviour what_;
    int* calls_;
};

std::string ident(const outcome& got) { return got.ok() ? "" : got.error_ident(); }

struct driver_model {
    block_model block;
    ENTITY_LIST top = block.top_edges();
    EDGE* edge(int i) const { return static_cast<EDGE*>(top[i]); }
};

TEST(BlendOneDriver, ErrorsOfTheStagedFunctions) {
    driver_model m;
    int calls = 0;
    BODY* sheet = nullptr;
    EXPECT_EQ(ident(api_frame("empty",
                              [&] {
                                  ENTITY_LIST none;
                                  initialise_blend_one(none);
                              })),
              "BL_EMPTY_SEQUENCE");
    EXPECT_EQ(ident(api_frame("no_owner",
                              [&] {
                                  ENTITY_LIST list;
                                  list.add(new TestBlend(nullptr, behaviour::make_face, &calls));
                                  initialise_blend_one(list);
                              })),
              "BL_EMPTY_SEQUENCE");
    EXPECT_EQ(ident(api_frame("face_owner",
                              [&] {
                                  ENTITY_LIST list;
                                  list.add(new TestBlend(m.block.face_towards(vector(0, 0, 1)), behaviour::make_face,
                                                         &calls));
                                  initialise_blend_one(list);
                              })),
              "BL_NON_EDVERT");
    EXPECT_EQ(blend_one_open(), 0);
    EXPECT_EQ(ident(api_frame("no_init", [&] { do_one_blended_ent(0, sheet); })), "BL_NO_INIT");
    EXPECT_EQ(ident(api_frame("no_init_conclude", [&] { conclude_blend_one(sheet); })), "BL_NO_INIT");
    EXPECT_EQ(ident(api_frame("empty_sheet",
                              [&] {
                                  ENTITY_LIST list;
                                  list.add(new TestBlend(m.edge(0), behaviour::make_nothing, &calls));
                                  sheet = make_sheet_from_blend_list(list);
                              })),
              "BL_EMPTY_SHEET");
    EXPECT_EQ(blend_one_open(), 0);
    EXPECT_EQ(calls, 1);
}

TEST(BlendOneDriver, SelfDeferralEndsAtThreeTimesTheListOnEntry) {
    driver_model m;
    int calls = 0;
    outcome got = api_frame("deferral", [&] {
        ENTITY_LIST list;
        list.add(new TestBlend(m.edge(0), behaviour::defer, &calls));
        list.add(new TestBlend(m.edge(1), behaviour::defer, &calls));
        make_sheet_from_blend_list(list);
    });
    EXPECT_EQ(ident(got), "BL_UNFIN_SHEET");
    // Two blends deferring in turn reach indices 2, 3, ..., 7: the move to 7 (> 3 x 2) fails.
    EXPECT_EQ(calls, 6);
    // The error closed the construction: it no longer points at the caller's list.
    EXPECT_EQ(blend_one_open(), 0);
    BODY* none = nullptr;
    EXPECT_EQ(ident(api_frame("after_error", [&] { do_one_blended_ent(0, none); })), "BL_NO_INIT");
}

TEST(BlendOneDriver, DeferredBlendsAreBuiltLaterInTheSameWalk) {
    driver_model m;
    int built = 0, deferred = 0;
    int faces = -1;
    outcome got = api_frame("walk", [&] {
        ENTITY_LIST list;
        auto* once = new TestBlend(m.edge(1), behaviour::defer, &deferred);
        list.add(new TestBlend(m.edge(0), behaviour::make_face, &built));
        list.add(once);
        BODY* sheet = initialise_blend_one(list);
        EXPECT_EQ(blend_one_initial_count(), 2);
        int i = 0;
        for (; do_one_blended_ent(i, sheet) != 0; ++i) {
            // The deferred blend gives up after its first move and builds on its next visit.
            if (deferred == 1 && list.lookup(once) == 2 && i == 1) {
                list.remove(once);
                list.add(new TestBlend(m.edge(1), behaviour::make_face, &built));
            }
        }
        EXPECT_EQ(i, 4);
        conclude_blend_one(sheet);
        ENTITY_LIST sheet_faces;
        get_faces(sheet, sheet_faces);
        faces = sheet_faces.iteration_count();
        sheet->lose();
    });
    ASSERT_TRUE(got.ok()) << ident(got);
    EXPECT_EQ(built, 2);
    EXPECT_EQ(deferred, 1);
    EXPECT_EQ(faces, 2);
}

TEST(BlendOneDriver, SheetTakesACopyOfTheBodysTransform) {
    driver_model m;
    int calls = 0;
    transf moved = translate_transf(vector(1, 2, 3));
    m.block.body->set_transform(new TRANSFORM(moved));
    BODY* sheet = nullptr;
    outcome got = api_frame("transform", [&] {
        ENTITY_LIST list;
        list.add(new TestBlend(m.edge(0), behaviour::make_face, &calls));
        sheet = make_sheet_from_blend_list(list);
    });
    ASSERT_TRUE(got.ok()) << ident(got);
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->transform(), nullptr);
    EXPECT_NE(sheet->transform(), m.block.body->transform());
    EXPECT_TRUE(sheet->transform()->transform().equal(moved, 0.0));
    sheet->lose();
}

TEST(BlendOneDriver, SidednessIsRecordedAfreshForEachConstruction) {
    driver_model m;
    int calls = 0;
    // A double-sided blended body gives its sidedness to the sheet.
    ENTITY_LIST faces;
    get_faces(m.block.body, faces);
    for (int i = 0; i < faces.count(); ++i) static_cast<FACE*>(faces[i])->set_sides(DOUBLE_SIDED);
    FACE_SIDES first = SINGLE_SIDED, second = DOUBLE_SIDED;
    outcome got = api_frame("sides", [&] {
        ENTITY_LIST list;
        list.add(new TestBlend(m.edge(0), behaviour::make_face, &calls));
        BODY* sheet = make_sheet_from_blend_list(list);
        first = sheet->lump()->shell()->first_face()->sides();
        sheet->lose();
        // A blend owned by a body records no face: the sheet keeps its own sidedness.
        ENTITY_LIST on_body;
        on_body.add(new TestBlend(m.block.body, behaviour::make_face, &calls));
        sheet = make_sheet_from_blend_list(on_body);
        second = sheet->lump()->shell()->first_face()->sides();
        sheet->lose();
    });
    ASSERT_TRUE(got.ok()) << ident(got);
    EXPECT_EQ(first, DOUBLE_SIDED);
    EXPECT_EQ(second, SINGLE_SIDED);
}

TEST(BlendOneDriver, FacesThatCannotBeOrientedGiveNoSheetAndCloseTheConstruction) {
    driver_model m;
    int calls = 0;
    // One coedge of the seed face runs the same way as its partner: turning the neighbour face
    // round would then clash with a face already met.
    COEDGE* c = m.edge(0)->coedge();
    REVBIT was = c->sense();
    c->set_sense(was == FORWARD ? REVERSED : FORWARD);
    ENTITY_LIST faces;
    get_faces(m.block.body, faces);
    std::vector<REVBIT> senses;
    for (int i = 0; i < faces.count(); ++i) senses.push_back(static_cast<FACE*>(faces[i])->sense());
    BODY* sheet = reinterpret_cast<BODY*>(1);
    outcome got = api_frame("orient", [&] {
        ENTITY_LIST list;
        list.add(new TestBlend(m.edge(0), behaviour::make_face, &calls));
        sheet = make_sheet_from_blend_list(list);
    });
    ASSERT_TRUE(got.ok()) << ident(got);
    EXPECT_EQ(sheet, nullptr);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(blend_one_open(), 0);
    for (int i = 0; i < faces.count(); ++i) EXPECT_EQ(static_cast<FACE*>(faces[i])->sense(), senses[i]) << i;
    c->set_sense(was);
}

TEST(BlendOneDriver, OldFormatRoundsAreConvertedInPlace) {
    driver_model m;
    outcome got = api_frame("convert", [&] {
        ENTITY_LIST list;
        auto* old = new ATTRIB_ROUND(m.edge(0), 1.0);
        list.add(old);
        BODY* sheet = initialise_blend_one(list);
        EXPECT_EQ(blend_one_initial_count(), 1);
        EXPECT_EQ(blend_one_converted_count(), 2);
        EXPECT_EQ(list[0], LIST_ENTRY_DELETED);
        EXPECT_TRUE(is_ATTRIB_FFBLEND(list[1]));
        // The converted round is a face-face blend: its sheet builder makes its one face.
        EXPECT_EQ(do_one_blended_ent(0, sheet), 1);
        EXPECT_EQ(do_one_blended_ent(1, sheet), 1);
        EXPECT_EQ(static_cast<ATTRIB_BLEND*>(list[1])->nfaces(), 1);
        conclude_blend_one(sheet);
        sheet->lose();
    });
    EXPECT_EQ(ident(got), "");
    EXPECT_EQ(blend_one_open(), 0);
}

} // namespace

namespace {

// Round the top of a block: an edge alone is open at its ends; two edges meeting at a corner at
// a right angle are mitred there (open); a third blended edge at the corner is too complex.
TEST(BlendOneServices, OpenEndsAndMitresAtABlockCorner) {
    driver_model m;
    EDGE* a = m.edge(0);
    EDGE* b = nullptr;
    for (int i = 1; i < m.top.count(); ++i) {
        auto* e = static_cast<EDGE*>(m.top[i]);
        if (e->start() == a->end() || e->end() == a->end()) b = e;
    }
    ASSERT_NE(b, nullptr);
    VERTEX* corner = a->end();
    EDGE* vertical = nullptr;
    ENTITY_LIST at_corner;
    get_edges(corner, at_corner);
    for (int i = 0; i < at_corner.count(); ++i)
        if (at_corner[i] != a && at_corner[i] != b) vertical = static_cast<EDGE*>(at_corner[i]);
    ASSERT_NE(vertical, nullptr);
    for (EDGE* e : {a, b, vertical}) ASSERT_TRUE(api_frame("round", [&] { set_const_round(e, 1.0); }).ok());
    ENTITY_LIST list;
    list.add(find_blend(a));
    EXPECT_EQ(open_extrem(a, 1.0, end_extremity, list), 1);
    EXPECT_EQ(open_extrem(a, 1.0, start_extremity, list), 1);
    // A neighbour blended in the list closes the end.
    EXPECT_EQ(open_extrem(vertical, 1.0, vertical->start() == corner ? start_extremity : end_extremity, list), 0);
    list.add(find_blend(b));
    COEDGE* from_corner = a->coedge()->start() == corner ? a->coedge() : a->coedge()->partner();
    EXPECT_EQ(coedge_start_mitred(from_corner, list, 1.0), 1);
    EXPECT_EQ(open_extrem(a, 1.0, end_extremity, list), 1);
    EXPECT_EQ(vertex_normals_parallel(corner), 0);
    // Two blends mitring at the corner leave the third edge's end open.
    EXPECT_EQ(open_extrem(vertical, 1.0, vertical->start() == corner ? start_extremity : end_extremity, list), 1);
    list.add(find_blend(vertical));
    outcome got = api_frame("mitre_three", [&] { coedge_start_mitred(from_corner, list, 1.0); });
    EXPECT_STREQ(got.ok() ? "" : got.error_ident(), "BL_MITRE_TOO_CMPLX");
}

} // namespace

namespace {

// The top circle of a cylinder is one closed edge whose one vertex it meets at both ends: its
// blend runs on through the vertex, so neither end is open while the blend is in the list.
TEST(BlendOneServices, ClosedEdgeIsNotOpenAtItsOwnVertex) {
    BODY* cylinder = nullptr;
    ASSERT_TRUE(api_make_frustum(10, 5, 5, 5, cylinder).ok());
    ENTITY_LIST edges;
    get_edges(cylinder, edges);
    EDGE* top = nullptr;
    for (int i = 0; i < edges.count(); ++i)
        if (static_cast<EDGE*>(edges[i])->start_pos().z() > 4.0) top = static_cast<EDGE*>(edges[i]);
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->start(), top->end());
    ASSERT_TRUE(api_frame("round", [&] { set_const_round(top, 1.0); }).ok());
    ENTITY_LIST list;
    EXPECT_EQ(open_extrem(top, 1.0, start_extremity, list), 1);
    list.add(find_blend(top));
    EXPECT_EQ(open_extrem(top, 1.0, start_extremity, list), 0);
    EXPECT_EQ(open_extrem(top, 1.0, end_extremity, list), 0);
    cylinder->lose();
}

} // namespace
