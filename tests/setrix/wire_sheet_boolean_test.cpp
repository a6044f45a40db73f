// Booleans of a solid with a wire body and with a sheet body: what each kind keeps of the wire
// or the sheet (its parts outside the solid for a union and a sheet or wire minus the solid, its
// parts inside for an intersection, embedded in the solid for the solid minus it), the solid's
// volume, and the wire conversion calls the driver makes on entry and exit.
#include "setrix.hxx"

#include "makrin.hxx"
#include "mass_checks.hxx"
#include "setrix_test_support.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/options.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"
#include "solcore/wire_conversion.hxx"
#include "toplix.hxx"

#include <gtest/gtest.h>

#include <memory>

namespace {

class WireSheetBooleans : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_booleans(), 1); }
    void TearDown() override {
        flush_lost_entities();
        terminate_booleans();
    }
};

BODY* centred_block(double size) {
    BODY* b = nullptr;
    EXPECT_TRUE(api_make_cuboid(size, size, size, b).ok());
    return b;
}

BODY* wire_between(const position& a, const position& b) {
    position points[2] = {a, b};
    BODY* wire = nullptr;
    EXPECT_TRUE(api_make_wire(nullptr, 2, points, wire).ok());
    return wire;
}

// The top face (z = size / 2 + offset) of a cube of the given size, as a one-face sheet.
BODY* square_sheet(double size, double offset) {
    BODY* cube = centred_block(size);
    EXPECT_TRUE(api_apply_transf(cube, translate_transf(vector(0, 0, offset))).ok());
    change_body_trans(cube, nullptr);
    ENTITY_LIST faces;
    get_faces(cube, faces);
    FACE* top = nullptr;
    for (int i = 0; i < faces.count(); ++i)
        if (top == nullptr || get_face_box(static_cast<FACE*>(faces[i])).low().z() > get_face_box(top).low().z())
            top = static_cast<FACE*>(faces[i]);
    BODY* sheet = nullptr;
    EXPECT_TRUE(api_unhook_face(top, sheet).ok());
    delete_body(cube);
    return sheet;
}

// The total length of the wire edges (straight here) and the area of the double-sided faces.
struct lower_dimensional_measure {
    double wire_length = 0;
    double sheet_area = 0;
    int single_sided_faces = 0;
};
lower_dimensional_measure measure_parts(BODY* body) {
    lower_dimensional_measure m;
    ENTITY_LIST edges, faces;
    get_edges(body, edges);
    for (int i = 0; i < edges.count(); ++i) {
        EDGE* e = static_cast<EDGE*>(edges[i]);
        if (e->coedge() != nullptr && e->coedge()->wire() != nullptr && e->geometry() != nullptr)
            m.wire_length += (e->end_pos() - e->start_pos()).len();
    }
    get_faces(body, faces);
    for (int i = 0; i < faces.count(); ++i) {
        FACE* f = static_cast<FACE*>(faces[i]);
        if (f->sides() == DOUBLE_SIDED) m.sheet_area += entity_area(f);
        else ++m.single_sided_faces;
    }
    return m;
}

struct part_case {
    BOOL_TYPE type;
    bool part_is_tool;
    double kept;    // the length or area of the wire or sheet left
    double volume;  // of the result
};

// A wire along x through the 2 x 2 x 2 block, 6 long; a 3 x 3 sheet across it at z = 0.3.
constexpr part_case cases[] = {
    {bool_unite, true, 4, 8},     {bool_unite, false, 4, 8},     {bool_intersect, true, 2, 0},
    {bool_intersect, false, 2, 0}, {bool_subtract, true, 2, 8}, {bool_subtract, false, 4, 0},
};
constexpr double sheet_kept[] = {5, 5, 4, 4, 4, 5};

TEST_F(WireSheetBooleans, SolidWithAWireKeepsThePartsTheKindAsksFor) {
    for (const part_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.type) << (c.part_is_tool ? ", wire tool" : ", wire blank"));
        BODY* solid = centred_block(2);
        BODY* wire = wire_between(position(-3, 0.3, 0.2), position(3, 0.3, 0.2));
        BODY* tool = c.part_is_tool ? wire : solid;
        BODY* blank = c.part_is_tool ? solid : wire;
        const outcome r = api_boolean(tool, blank, c.type);
        ASSERT_TRUE(r.ok()) << r.error_ident() << " " << r.detail();
        const lower_dimensional_measure m = measure_parts(blank);
        EXPECT_NEAR(m.wire_length, c.kept, 1e-9);
        EXPECT_NEAR(body_volume(blank), c.volume, 1e-9);
        delete_body(blank);
    }
}

TEST_F(WireSheetBooleans, SolidWithASheetKeepsThePartsTheKindAsksFor) {
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const part_case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "kind " << int(c.type) << (c.part_is_tool ? ", sheet tool" : ", sheet blank"));
        BODY* solid = centred_block(2);
        BODY* sheet = square_sheet(3, -1.2);
        BODY* tool = c.part_is_tool ? sheet : solid;
        BODY* blank = c.part_is_tool ? solid : sheet;
        const outcome r = api_boolean(tool, blank, c.type);
        ASSERT_TRUE(r.ok()) << r.error_ident() << " " << r.detail();
        const lower_dimensional_measure m = measure_parts(blank);
        EXPECT_NEAR(m.sheet_area, sheet_kept[i], 1e-6);
        EXPECT_NEAR(body_volume(blank), c.volume, 1e-6);
        // The solid's faces, cut along the sheet where it crosses them, stay where it stays.
        EXPECT_EQ(m.single_sided_faces, c.volume > 0 ? 10 : 0);
        delete_body(blank);
    }
}

// A sheet and a wire lying on the block's top face: the union keeps the block and the parts
// beyond the face, the intersection the parts on the face (a closed solid holds its boundary),
// the wire minus the block the parts beyond it.
TEST_F(WireSheetBooleans, PartsLyingOnAFaceOfTheBlock) {
    struct on_face_case {
        BOOL_TYPE type;
        bool wire;
        bool part_is_tool;
        double kept;
        double volume;
        int solid_faces;
    };
    const on_face_case on_face[] = {{bool_unite, false, true, 5, 8, 6},      {bool_intersect, false, true, 4, 0, 0},
                                    {bool_unite, true, true, 4, 8, 6},       {bool_intersect, true, true, 2, 0, 0},
                                    {bool_intersect, true, false, 2, 0, 0}, {bool_subtract, true, false, 4, 0, 0}};
    for (const on_face_case& c : on_face) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.type) << (c.wire ? ", wire" : ", sheet")
                                        << (c.part_is_tool ? " tool" : " blank"));
        BODY* solid = centred_block(2);
        // z = 1, the block's top
        BODY* part = c.wire ? wire_between(position(-3, 0.3, 1), position(3, 0.3, 1)) : square_sheet(3, -0.5);
        BODY* blank = c.part_is_tool ? solid : part;
        const outcome r = api_boolean(c.part_is_tool ? part : solid, blank, c.type);
        ASSERT_TRUE(r.ok()) << r.error_ident() << " " << r.detail();
        const lower_dimensional_measure m = measure_parts(blank);
        EXPECT_NEAR(c.wire ? m.wire_length : m.sheet_area, c.kept, 1e-6);
        EXPECT_NEAR(body_volume(blank), c.volume, 1e-6);
        EXPECT_EQ(m.single_sided_faces, c.solid_faces);
        delete_body(blank);
    }
}

// The stages work on wires held in shells: a wire hanging on the body itself is moved into a
// lump of its own on entry, and back when "new_dangling_wires" is off.
TEST_F(WireSheetBooleans, WireConversionMovesBodyWiresIntoLumpsAndBack) {
    std::unique_ptr<option_header> local;
    option_header* dangling = find_option("new_dangling_wires");
    if (dangling == nullptr) local = std::make_unique<option_header>("new_dangling_wires", 1), dangling = local.get();
    dangling->set(0);
    BODY* wire = wire_between(position(-3, 0.3, 0.2), position(3, 0.3, 0.2));
    ASSERT_NE(wire->wire(), nullptr);
    ASSERT_EQ(wire->lump(), nullptr);
    api_frame("forward", [] {}, [&] { forward_convert_body_wires(wire); });
    EXPECT_EQ(wire->wire(), nullptr);
    ASSERT_NE(wire->lump(), nullptr);
    EXPECT_NE(wire->lump()->shell()->wire(), nullptr);
    api_frame("back", [] {}, [&] { convert_new_entity_wires(wire); });
    EXPECT_NE(wire->wire(), nullptr);
    EXPECT_EQ(wire->lump(), nullptr);
    // With the option off, the Boolean's wire result hangs on the body again.
    BODY* solid = centred_block(2);
    ASSERT_TRUE(api_intersect(solid, wire).ok());
    EXPECT_NE(wire->wire(), nullptr);
    EXPECT_EQ(wire->lump(), nullptr);
    EXPECT_NEAR(measure_parts(wire).wire_length, 2, 1e-9);
    dangling->set(1);
    delete_body(wire);
}

}  // namespace
