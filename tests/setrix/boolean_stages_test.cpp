// The four Boolean stages in a row on real bodies: two overlapping blocks and a block pierced by
// a cylinder, united, intersected and subtracted; the result's faces and volume against their
// closed forms.
#include "setrix_test_support.hxx"

#include "imprinted_blocks.hxx"

#include "mass_checks.hxx"

#include "makrin.hxx"
#include "solcore/copy.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"

#include <cmath>
#include <numbers>

// A mark that goes with the entity that stays when its owner is merged into another.
class TEST_MERGE_MARK : public ATTRIB_SYS {
    ENTITY_FUNCTIONS(TEST_MERGE_MARK, ATTRIB_SYS)
public:
    explicit TEST_MERGE_MARK(ENTITY* owner = nullptr) : ATTRIB_SYS(owner) {}
    void merge_owner(ENTITY* other, int delete_owner) override {
        if (delete_owner) move(other);
    }
};
ENTITY_TYPE_DECL(TEST_MERGE_MARK)
ENTITY_IMPLEMENT(TEST_MERGE_MARK, ATTRIB_SYS, "test_merge_mark")
ENTITY_DEFAULT_HELPERS(TEST_MERGE_MARK, ATTRIB_SYS)

namespace {

class BooleanStages : public boolean_stage_test {
protected:
    void SetUp() override {
        boolean_stage_test::SetUp();
        init_attrib_efint_list(1);
    }
    void TearDown() override {
        drop_edges();
        int_graph = nullptr;
        init_attrib_efint_list(0);
        boolean_stage_test::TearDown();
    }
    // Stages one to four; the result body.
    BODY* run(BODY* tool, BODY* blank, BOOL_TYPE kind) {
        keep(tool);
        keep(blank);
        BODY* graph = bool_stage_one(tool, blank);   // lost below, once its records are read
        change_body_trans(tool, blank->transform() != nullptr ? &blank->transform()->transform() : nullptr);
        edges = bool_stage_two(graph);
        auto* records = static_cast<ATTRIB_INTGRAPH*>(find_attrib(graph, ATTRIB_SYS_TYPE, ATTRIB_INTGRAPH_TYPE, -1, -1));
        BODY* result = keep(bool_stage_three(tool, blank, edges != nullptr ? *edges : static_cast<ENTITY_LIST&>(NULL_REF),
                                             records != nullptr ? records->sl_list() : nullptr, kind));
        graph->lose();
        return bool_stage_four(edges != nullptr ? *edges : static_cast<ENTITY_LIST&>(NULL_REF), result);
    }
    // As the Boolean's caller does: loses the listed edges that joined no coedge, then the list.
    void drop_edges() {
        if (edges == nullptr) return;
        for (int i = 0; i < edges->count(); ++i) {
            auto* e = static_cast<EDGE*>((*edges)[i]);
            if (e != LIST_ENTRY_DELETED && !e->is_lost() && e->coedge() == nullptr) e->lose();
        }
        delete edges;
        edges = nullptr;
    }
    ENTITY_LIST* edges = nullptr;
};

int lump_count(BODY* b) {
    int n = 0;
    for (LUMP* l = b->lump(); l != nullptr; l = l->next()) ++n;
    return n;
}

struct overlap_case {
    BOOL_TYPE kind;
    int faces;
    double volume;
};

TEST_F(BooleanStages, OverlappingBlocks) {
    const overlap_case cases[] = {
        {bool_unite, 12, 1.875},
        {bool_intersect, 6, 0.125},
        {bool_subtract, 9, 0.875},
    };
    for (const overlap_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        BODY* result = run(block_at(1, vector(1, 1, 1)), block_at(1, vector(0.5, 0.5, 0.5)), c.kind);
        ASSERT_EQ(lump_count(result), 1);
        EXPECT_EQ(count_of(result, get_faces), c.faces);
        EXPECT_NEAR(body_volume(result), c.volume, 1e-6);
        for (int i = 0; i < edges->count(); ++i) EXPECT_FALSE((*edges)[i]->is_lost());
        drop_edges();
    }
}

struct solid_case {
    const char* name;
    BODY* (*tool)();
    BODY* (*blank)();
    BOOL_TYPE kind;
    int faces;
    double volume;
};

BODY* unit_block() { return block_at(1, vector(0, 0, 0)); }
BODY* pin() {
    BODY* b = nullptr;
    EXPECT_TRUE(api_make_frustum(4, 0.25, 0.25, 0.25, b).ok());
    return b;
}
BODY* small_block_inside() { return block_at(0.5, vector(0, 0, 0)); }
BODY* block_on_top() { return block_at(1, vector(0, 0, 1)); }
BODY* post_on_base() {
    BODY* b = nullptr;
    EXPECT_TRUE(api_make_cuboid(0.5, 0.5, 2, b).ok());
    EXPECT_TRUE(api_apply_transf(b, translate_transf(vector(0, 0, 0.5))).ok());
    return b;
}

BODY* slot(double depth) {
    BODY* b = nullptr;
    EXPECT_TRUE(api_make_cuboid(2, 0.2, depth, b).ok());
    EXPECT_TRUE(api_apply_transf(b, translate_transf(vector(0, 0, 0.5))).ok());
    return b;
}
BODY* shallow_slot() { return slot(1); }
BODY* deep_slot() { return slot(3); }

// A slot cut into the block, and one cut right through it, which leaves two lumps.
TEST_F(BooleanStages, SlotsCutIntoTheBlock) {
    struct case_data {
        const char* name;
        BODY* (*tool)();
        BOOL_TYPE kind;
        int lumps;
        double volume;
    };
    const case_data cases[] = {
        {"shallow slot", shallow_slot, bool_subtract, 1, 0.9},
        {"deep slot", deep_slot, bool_subtract, 2, 0.8},
    };
    for (const case_data& c : cases) {
        SCOPED_TRACE(c.name);
        BODY* result = nullptr;
        const err_mess_type code = raised([&] { result = run(c.tool(), unit_block(), c.kind); });
        EXPECT_EQ(code, -1) << (code >= 0 ? find_err_ident(code) : "") << " " << (code >= 0 ? find_err_mess(code) : "");
        if (result == nullptr) continue;
        EXPECT_EQ(lump_count(result), c.lumps);
        EXPECT_NEAR(body_volume(result), c.volume, 1e-3);
        drop_edges();
    }
}

TEST_F(BooleanStages, SolidsOfEachKind) {
    const double pin_section = std::numbers::pi * 0.0625;
    const solid_case cases[] = {
        // The pin's side falls in three bands; the block's top and bottom get holes.
        {"pin unite", pin, unit_block, bool_unite, 10, 1 + 3 * pin_section},
        {"pin subtract", pin, unit_block, bool_subtract, 7, 1 - pin_section},
        {"pin intersect", pin, unit_block, bool_intersect, 3, pin_section},
        {"inside subtract", small_block_inside, unit_block, bool_subtract, 12, 1 - 0.125},
        {"inside unite", small_block_inside, unit_block, bool_unite, 6, 1},
        {"inside intersect", small_block_inside, unit_block, bool_intersect, 6, 0.125},
        // Blocks touching face to face lose both touching faces (coplanar sides stay apart
        // until faces are merged).
        {"stacked unite", block_on_top, unit_block, bool_unite, 10, 2},
        // A post standing on the block's base: the shared square of the base is kept once in a
        // unite and goes in a subtract.
        {"post unite", post_on_base, unit_block, bool_unite, 12, 1.25},
        {"post subtract", post_on_base, unit_block, bool_subtract, 10, 0.75},
    };
    for (const solid_case& c : cases) {
        SCOPED_TRACE(c.name);
        BODY* result = nullptr;
        const err_mess_type code = raised([&] { result = run(c.tool(), c.blank(), c.kind); });
        EXPECT_EQ(code, -1);
        if (result == nullptr) continue;
        EXPECT_EQ(count_of(result, get_faces), c.faces);
        EXPECT_NEAR(body_volume(result), c.volume, 1e-6);
        drop_edges();
    }
}

// The post's base lies on the block's base; the tool face goes and the blank face that stays
// takes over its attributes.
TEST_F(BooleanStages, KeptBlankFaceTakesOverTheCoincidentToolFacesAttributes) {
    BODY* post = post_on_base();
    FACE* base = nullptr;
    ENTITY_LIST faces;
    get_faces(post, faces);
    for (int i = 0; i < faces.count(); ++i)
        if (outward_normal(static_cast<FACE*>(faces[i])).z() < -0.5) base = static_cast<FACE*>(faces[i]);
    ASSERT_NE(base, nullptr);
    auto* mark = new TEST_MERGE_MARK(base);
    BODY* result = run(post, unit_block(), bool_unite);
    ASSERT_FALSE(mark->is_lost());
    FACE* holder = static_cast<FACE*>(mark->entity());
    ASSERT_NE(holder, nullptr);
    EXPECT_FALSE(holder->is_lost());
    EXPECT_EQ(get_owner(holder), result);
    EXPECT_NEAR(entity_area(holder), 0.25, 1e-6);
}

// Blocks touching at one corner: the isolated point joins their corner vertices and nothing
// else.
TEST_F(BooleanStages, BlocksTouchingAtACorner) {
    BODY* result = nullptr;
    const err_mess_type code = raised([&] { result = run(block_at(1, vector(1, 1, 1)), unit_block(), bool_unite); });
    ASSERT_EQ(code, -1) << (code >= 0 ? find_err_ident(code) : "");
    EXPECT_EQ(count_of(result, get_faces), 12);
    EXPECT_EQ(count_of(result, get_vertices), 15);
    EXPECT_NEAR(body_volume(result), 2, 1e-9);
}

}  // namespace
