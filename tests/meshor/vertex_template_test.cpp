// Vertex templates: token layouts, merging, comparison, node instances, sharing and the saved
// form.
#include "meshor_test_support.hxx"

#include "meshor.hxx"

namespace {

// Collects the templates a test makes and loses them together at the end of the scope. A template
// the test has already lost is skipped, so it is not lost twice. Its is_lost() can still be asked
// because the flush comes after the loop.
struct templates {
    std::vector<VERTEX_TEMPLATE*> made;
    VERTEX_TEMPLATE* make(std::initializer_list<int> tokens) {
        std::vector<int> list(tokens);
        return keep(new VERTEX_TEMPLATE(static_cast<int>(list.size()), list.data()));
    }
    VERTEX_TEMPLATE* keep(VERTEX_TEMPLATE* t) {
        made.push_back(t);
        return t;
    }
    ~templates() {
        for (VERTEX_TEMPLATE* t : made)
            if (!t->is_lost()) t->ENTITY::lose();
        flush_lost_entities();
    }
};

// Returns the cell offset of a token, or -99 if the template does not have it. The marker must
// differ from -2, which is the genuine offset of POSITION_TOKEN.
int offset_of(const VERTEX_TEMPLATE* t, int token) {
    int offset = 0;
    int cells = 0;
    return t->locate(token, offset, cells) ? offset : -99;
}

}  // namespace

TEST(VertexTemplate, TokensTakeCellsInTheOrderDefined) {
    templates ts;
    // UV_TOKENS takes 2 cells and NORMAL_TOKEN 3. The repeated UV_TOKENS adds nothing, so the
    // total is 5 and the normal starts at 2. The position is present without being asked for and
    // takes no extra cell.
    VERTEX_TEMPLATE* t = ts.make({UV_TOKENS, NORMAL_TOKEN, UV_TOKENS});
    EXPECT_EQ(t->extra_cells(), 5);
    EXPECT_EQ(offset_of(t, UV_TOKENS), 0);
    EXPECT_EQ(offset_of(t, NORMAL_TOKEN), 2);
    EXPECT_EQ(offset_of(t, POSITION_TOKEN), -2);
    EXPECT_EQ(t->normal_defined(), 1);

    VERTEX_TEMPLATE* plain = ts.make({});
    EXPECT_EQ(plain->parameter_defined(POSITION_TOKEN), 1);
    for (int token = 1; token < YF_NODE_TOKEN_COUNT; ++token) EXPECT_EQ(plain->parameter_defined(token), 0);
    // Numbers outside the known tokens, above or below, answer 0 and must not index past the
    // table.
    EXPECT_EQ(plain->parameter_defined(9), 0);
    EXPECT_EQ(plain->parameter_defined(-1), 0);
    EXPECT_EQ(plain->extra_cells(), 0);

    // The unknown 42 and the position take no cells and do not shift the tokens after them.
    // UV_DERIVS_TOKEN follows the single pointer cell at 1, and COLOR_TOKEN follows its 6 cells at
    // 7.
    VERTEX_TEMPLATE* all = ts.make({POINTER_TOKEN, UV_DERIVS_TOKEN, COLOR_TOKEN, 42, POSITION_TOKEN, TRANSPARENCY_TOKEN,
                                    TEXTURE_COORDS_TOKEN, UV_CHANGE_TOKEN});
    EXPECT_EQ(all->extra_cells(), 1 + 6 + 3 + 1 + 2 + 2);
    EXPECT_EQ(offset_of(all, UV_DERIVS_TOKEN), 1);
    EXPECT_EQ(offset_of(all, COLOR_TOKEN), 7);
}

TEST(VertexTemplate, MergeSameAndCopy) {
    templates ts;
    VERTEX_TEMPLATE* uv = ts.make({UV_TOKENS});
    VERTEX_TEMPLATE* normal = ts.make({NORMAL_TOKEN});
    // Merging appends: the existing token keeps its offset and the new one starts after its 2
    // cells, so data laid out for the old cells still lines up.
    uv->merge(normal);
    EXPECT_EQ(offset_of(uv, UV_TOKENS), 0);
    EXPECT_EQ(offset_of(uv, NORMAL_TOKEN), 2);
    // Comparison depends on the order of definition, since the same tokens in another order have
    // other offsets.
    EXPECT_EQ(ts.make({NORMAL_TOKEN, UV_TOKENS})->same(ts.make({UV_TOKENS, NORMAL_TOKEN})), 0);
    EXPECT_EQ(ts.make({NORMAL_TOKEN, UV_TOKENS})->same(ts.make({NORMAL_TOKEN, UV_TOKENS})), 1);
    VERTEX_TEMPLATE* c = ts.keep(uv->copy());
    EXPECT_EQ(c->same(uv), 1);
    EXPECT_EQ(c->use_count(), 1);
    // modify replaces the whole token list and does not add to it, so UV_TOKENS goes. The copy
    // made before keeps it, which shows that the two share no mapping.
    uv->modify(1, std::vector<int>{COLOR_TOKEN}.data());
    EXPECT_EQ(uv->parameter_defined(UV_TOKENS), 0);
    EXPECT_EQ(c->parameter_defined(UV_TOKENS), 1);
    const std::string text = printed([&](FILE* fp) { c->print(fp); });
    // The printout lists the normal before the UV tokens although the UV cells come first, so its
    // order is not the cell order.
    EXPECT_EQ(text, "   Use-count : 1\n   Tokens    :\n\tPOSITION_TOKEN\n\tNORMAL_TOKEN\n\tUV_TOKENS\n\n");
}

TEST(VertexTemplate, NodeInstancesCopyTheirCells) {
    templates ts;
    VERTEX_TEMPLATE* t = ts.make({UV_TOKENS, NORMAL_TOKEN});
    yf_node_instance* a = t->new_instance();
    EXPECT_EQ(a->cell_count(), 5);
    a->set_point(position(1, 2, 3));
    a->set_normal(t->get_mapping(), unit_vector(0, 0, 1));
    const double uv[2] = {0.25, 0.75};
    a->set_parameter_data(t->get_mapping(), UV_TOKENS, uv);
    // The copy has its own cells. Writing 9, 9 into b must leave 0.25, 0.75 in a, while the normal
    // and the point come over from a.
    auto* b = new yf_node_instance(*a);
    const double other[2] = {9, 9};
    b->set_parameter_data(t->get_mapping(), UV_TOKENS, other);
    double out[2];
    ASSERT_EQ(a->get_parameter_data(t->get_mapping(), UV_TOKENS, out), 1);
    EXPECT_EQ(out[0], 0.25);
    EXPECT_EQ(out[1], 0.75);
    unit_vector n;
    ASSERT_EQ(b->normal(t->get_mapping(), n), 1);
    EXPECT_EQ(n.z(), 1.0);
    position p;
    EXPECT_EQ(b->point(p), 1);
    EXPECT_EQ(p.y(), 2.0);
    EXPECT_EQ(a->get_parameter_data(t->get_mapping(), COLOR_TOKEN, out), 0);
    // The position is not held in the extra cells, so asking for it as parameter data fails just
    // as a token the template lacks does.
    EXPECT_EQ(a->get_parameter_data(t->get_mapping(), POSITION_TOKEN, out), 0);
    // An instance starts with one use: use() makes 2, the first lose() returns it to 1 and the
    // second gives it up. The holder does not know these instances, so the test must release them
    // itself.
    a->use();
    a->lose();
    EXPECT_EQ(a->use_count(), 1);
    a->lose();
    b->lose();
}

TEST(VertexTemplate, RemoveKeepsOrLosesAtTheLastUse) {
    templates ts;
    VERTEX_TEMPLATE* kept = ts.make({});
    // With 0 the count falls to zero and the template stays alive, left for the holder to lose.
    // With 1, as below, reaching zero loses it: share() makes 2 uses, so it takes the second
    // remove.
    kept->remove(0);
    EXPECT_EQ(kept->use_count(), 0);
    EXPECT_FALSE(kept->is_lost());
    VERTEX_TEMPLATE* lost = ts.make({});
    EXPECT_EQ(lost->share(), lost);
    lost->remove(1);
    EXPECT_FALSE(lost->is_lost());
    lost->remove(1);
    EXPECT_TRUE(lost->is_lost());
    EXPECT_EQ(yf_template_valid(nullptr), 0);
    EXPECT_EQ(yf_template_valid(kept), 1);
    // Built from a null pointer, a template has no node mapping and is not valid until one is
    // allocated.
    VERTEX_TEMPLATE* bare = ts.keep(new VERTEX_TEMPLATE(nullptr));
    EXPECT_EQ(bare->valid(), 0);
    bare->allocate_node_mapping();
    EXPECT_EQ(bare->valid(), 1);
}

TEST(VertexTemplate, SavedFormRoundTripAndUnknownTokens) {
    templates ts;
    VERTEX_TEMPLATE* t = ts.make({UV_DERIVS_TOKEN, NORMAL_TOKEN});
    const std::string text = save_text(t, 202);
    // The record holds the token count 3, then the ids in rising order with the position as 0. The
    // order of definition is not saved.
    EXPECT_NE(text.find("vertex_template 1 $-1 3 0 1 6 #"), std::string::npos) << text;
    ENTITY_LIST restored;
    ASSERT_TRUE(restore_text(text, restored).ok());
    auto* back = ts.keep(static_cast<VERTEX_TEMPLATE*>(restored[0]));
    // The original has its 6 derivative cells first and the normal at 6. After restoring, the
    // normal is at 0 and the total is still 6 + 3 = 9, so offsets must not be carried across a
    // save.
    EXPECT_EQ(back->same(t), 0);  // offsets come in token order on restore
    EXPECT_EQ(back->extra_cells(), 9);
    EXPECT_EQ(offset_of(back, NORMAL_TOKEN), 0);
    EXPECT_EQ(back->use_count(), 1);

    const std::string unknown =
        "solcore_save_text 202 1 1\n-0 vertex_template 1 $-1 3 0 9 4 5 @3 FOO 5 #\nend_of_save\n";
    ENTITY_LIST more;
    outcome result = restore_text(unknown, more);
    ASSERT_TRUE(result.ok()) << result.detail();
    auto* skipped = ts.keep(static_cast<VERTEX_TEMPLATE*>(more[0]));
    // Token 9 is unknown here. Restoring still succeeds and passes over it, leaving just the 2
    // cells of UV_TOKENS.
    EXPECT_EQ(skipped->extra_cells(), 2);
    EXPECT_EQ(skipped->parameter_defined(UV_TOKENS), 1);
}
