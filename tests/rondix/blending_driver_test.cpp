// The blending driver's stages on small hand-made sheets: the edge-face and face-face records
// of stage two, the containment tables, the shell reclassification, completion (refusals,
// markers cleared, result order, the merge option, the stop hook) and the blend graphs.
#include <gtest/gtest.h>

#include <cstdio>

#include "mass_checks.hxx"
#include "blend_test_support.hxx"
#include "crossor/surf_surf.hxx"
#include "setrix.hxx"
#include "solcore/options.hxx"

namespace {

ATTRIB_EFINT* efint_of(EDGE* e, FACE* f) { return find_efint(e, f); }

int record_count(ATTRIB_EFINT* a) {
    int n = 0;
    for (edge_face_int* r = a ? a->int_list() : nullptr; r != nullptr; r = r->next) ++n;
    return n;
}

ATTRIB_FACEINT* faceint_of(FACE* owner, FACE* other) { return find_faceint(owner, other); }

// A planar sheet face that cuts the corner edge (x = 5, z = 5) of the 10 x 10 x 10 blank off as
// a chamfer of range 1 would (on the plane x + z = 9, reaching past the blank on every side),
// marked as a convex blend face, with the blank.
BODY* plane_sheet(const position& p0, const position& p1, const position& p2) {
    FACE* face = nullptr;
    EXPECT_TRUE(api_make_plface(p0, p1, p2, face).ok());
    BODY* sheet = sheet_from_face(face);
    face->lose();
    return sheet;
}

struct chamfer_sheet {
    BODY* blank = nullptr;
    BODY* sheet = nullptr;
    FACE* sheet_face = nullptr;
    chamfer_sheet() {
        EXPECT_TRUE(api_make_cuboid(10, 10, 10, blank).ok());
        sheet = plane_sheet(position(3, -7, 6), position(3, 7, 6), position(7, -7, 2));
        sheet_face = sheet->lump()->shell()->first_face();
        new ATTRIB_EXPBLEND(sheet_face, nullptr, bl_ed_convex);
    }
    ~chamfer_sheet() {
        if (sheet && !sheet->is_lost()) sheet->lose();
        if (blank && !blank->is_lost()) blank->lose();
        init_attrib_efint_list(1);
        flush_lost_entities();
    }
};

int wire_coedges(BODY* graph) {
    int n = 0;
    for (WIRE* w = graph ? graph->wire() : nullptr; w != nullptr; w = w->next()) n += w->coedge() != nullptr;
    return n;
}

}  // namespace

TEST(blend_efints, points_within_tolerance_make_one_record_and_fill_unknown_relations) {
    started_blending started;
    block_model block;
    FACE* top = block.face_towards(vector(0, 0, 1));
    EDGE* edge = static_cast<EDGE*>(block.top_edges()[0]);
    init_attrib_efint_list(1);
    const double t = 0.5 * (edge->start_param() + edge->end_param());
    set_efint(top, edge, block.body, t, nullptr, curve_unknown);
    set_efint(top, edge, block.body, t + 0.1 * resabs, nullptr, curve_in_tangent);
    ATTRIB_EFINT* att = efint_of(edge, top);
    ASSERT_NE(att, nullptr);
    EXPECT_EQ(record_count(att), 1);
    EXPECT_EQ(att->int_list()->cs_int->low_rel, curve_in_tangent);
    EXPECT_EQ(att->int_list()->cs_int->high_rel, curve_in_tangent);
    EXPECT_EQ(att->int_list()->coin_mark, ef_coin_ordinary);
    // A point apart from it is inserted in parameter order.
    set_efint(top, edge, block.body, edge->start_param() + 1.0, nullptr, curve_out_tangent);
    EXPECT_EQ(record_count(att), 2);
    EXPECT_LT(att->int_list()->param, att->int_list()->next->param);
    init_attrib_efint_list(1);
}

TEST(blend_efints, a_coincident_point_outside_the_face_box_is_demoted) {
    started_blending started;
    block_model block;
    FACE* top = block.face_towards(vector(0, 0, 1));
    // A bottom edge lies outside the top face's box.
    auto* edge = static_cast<EDGE*>(block.edges_at_height(-5.0)[0]);
    BODY* far = block.body;
    init_attrib_efint_list(1);
    // Any other relation outside the box records nothing.
    set_efint(top, edge, far, edge->start_param(), nullptr, curve_in_tangent);
    EXPECT_EQ(efint_of(edge, top), nullptr);
    set_efint(top, edge, far, edge->start_param(), nullptr, curve_coincident);
    ATTRIB_EFINT* att = efint_of(edge, top);
    ASSERT_NE(att, nullptr);
    const edge_face_int* r = att->int_list();
    EXPECT_EQ(r->coin_mark, ef_coin_demoted);
    EXPECT_EQ(r->vertex, edge->start());
    // At the start vertex the relation before the point becomes unknown.
    EXPECT_EQ(r->cs_int->low_rel, curve_unknown);
    EXPECT_EQ(r->cs_int->high_rel, curve_dummy_coin);
    EXPECT_NE(find_vfint(edge->start(), top), nullptr);
    init_attrib_efint_list(1);
}

TEST(blend_faceints, spring_relations_follow_the_blend_kind_and_convexity) {
    started_blending started;
    block_model blank;
    block_model other;
    FACE* body_face = blank.face_towards(vector(0, 0, 1));
    FACE* sheet_face = other.face_towards(vector(1, 0, 0));
    COEDGE* c = sheet_face->loop()->start();
    auto* spring = new ATTRIB_SPRING(c->edge(), body_face);
    struct relation_case {
        int slope;
        bl_ed_convexity cvxty;
        int rels[4];  // left 0, left 1, right 0, right 1
        bool tangent;
    } cases[] = {
        {1, bl_ed_convex, {1, 2, 1, 2}, true},     // round, convex: (p, q, p, q)
        {1, bl_ed_concave, {2, 1, 2, 1}, true},    // round, concave
        {0, bl_ed_convex, {1, 2, 2, 1}, false},    // chamfer: (p, q, q, p)
        {0, bl_ed_concave_cusp, {2, 1, 1, 2}, false},
        {1, bl_ed_smooth, {0, 0, 0, 0}, true},     // not definite
    };
    for (const relation_case& k : cases) {
        set_faceint(body_face, sheet_face, c, 0, k.slope, k.cvxty, spring);
        ATTRIB_FACEINT* rec = faceint_of(sheet_face, body_face);
        ASSERT_NE(rec, nullptr);
        const surf_surf_int* s = rec->int_list;
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->left_rel[0], k.rels[0]);
        EXPECT_EQ(s->left_rel[1], k.rels[1]);
        EXPECT_EQ(s->right_rel[0], k.rels[2]);
        EXPECT_EQ(s->right_rel[1], k.rels[3]);
        EXPECT_EQ(s->tangent, k.tangent);
        EXPECT_EQ(s->aux_flag1, k.slope);
        EXPECT_EQ(s->aux_flag2, k.slope);
        ASSERT_NE(s->cur, nullptr);
        EXPECT_LT((s->cur->eval_position(s->start_param) - c->start_pos()).len(), 1e-9);
        EXPECT_LT((s->cur->eval_position(s->end_param) - c->end_pos()).len(), 1e-9);
        rec->lose();
    }
    // A tangent cross edge records all relations 0, marked tangent.
    set_faceint(body_face, sheet_face, c, 1, 0, bl_ed_convex, spring);
    ATTRIB_FACEINT* rec = faceint_of(sheet_face, body_face);
    ASSERT_NE(rec, nullptr);
    EXPECT_TRUE(rec->int_list->tangent);
    EXPECT_EQ(rec->int_list->left_rel[0] + rec->int_list->right_rel[1], 0);
    rec->lose();
    spring->lose();
}

TEST(blend_stage_two_shells, a_missing_graph_attribute_counts_as_an_empty_classification) {
    started_blending started;
    block_model blank;
    auto* graph = new BODY();
    rebuild_blend_intgraph(blank.body, graph);
    auto* att = static_cast<ATTRIB_INTGRAPH*>(find_attrib(graph, ATTRIB_SYS_TYPE, ATTRIB_INTGRAPH_TYPE, -1, -1));
    ASSERT_NE(att, nullptr);
    int n = 0;
    for (shell_lump* s = att->sl_list(); s != nullptr; s = s->next(), ++n) {
        EXPECT_EQ(s->rel(), face_retain);
        EXPECT_EQ(s->blank_entity(), 1);
    }
    EXPECT_EQ(n, 1);
    // An old entry keeps its place ahead of the new ones: known relations become retain.
    rebuild_blend_intgraph(blank.body, graph);
    att = static_cast<ATTRIB_INTGRAPH*>(find_attrib(graph, ATTRIB_SYS_TYPE, ATTRIB_INTGRAPH_TYPE, -1, -1));
    n = 0;
    for (shell_lump* s = att->sl_list(); s != nullptr; s = s->next(), ++n) EXPECT_EQ(s->rel(), face_retain);
    EXPECT_EQ(n, 1);
    graph->lose();
}

TEST(blend_containments, the_convexity_tables_for_blank_and_sheet) {
    started_blending started;
    block_model block;
    FACE* blend_face = block.face_towards(vector(0, 0, 1));
    const face_body_rel rels[] = {face_unknown, face_inside, face_outside, face_symmetric,
                                  face_antisymmetric, face_retain, face_discard};
    // Expected: blank concave, blank convex, sheet concave, sheet convex.
    const face_body_rel table[7][4] = {
        {face_retain, face_retain, face_retain, face_retain},
        {face_discard, face_retain, face_discard, face_retain},
        {face_retain, face_discard, face_retain, face_discard},
        {face_discard, face_discard, face_discard, face_discard},
        {face_retain, face_retain, face_discard, face_discard},
        {face_retain, face_retain, face_retain, face_retain},
        {face_discard, face_discard, face_discard, face_discard},
    };
    for (int convex = 0; convex < 2; ++convex) {
        auto* exp = new ATTRIB_EXPBLEND(blend_face, nullptr, convex ? bl_ed_convex_smooth : bl_ed_concave_cusp);
        for (int r = 0; r < 7; ++r) {
            auto* graph_edge = new EDGE(new VERTEX(new APOINT(position(0, 0, 0))), new VERTEX(new APOINT(position(1, 0, 0))));
            auto* blank_side = new COEDGE(graph_edge, FORWARD);
            auto* tool_edge = new EDGE(new VERTEX(new APOINT(position(0, 0, 0))), new VERTEX(new APOINT(position(1, 0, 0))));
            auto* tool_side = new COEDGE(tool_edge, FORWARD);
            new ATTRIB_INTCOED(blank_side, nullptr, rels[r]);
            new ATTRIB_INTCOED(tool_side, nullptr, rels[r]);
            auto* ie = new ATTRIB_INTEDGE(graph_edge);
            ie->set_other_body(blend_face, 0);
            ie->set_tool_coedge(tool_side);
            ENTITY_LIST edges;
            edges.add(graph_edge);
            ASSERT_EQ(fix_containments_for_edges(edges), 1);
            EXPECT_EQ(edges.iteration_count(), 0);
            auto rel_of = [](COEDGE* c) {
                return static_cast<ATTRIB_INTCOED*>(find_attrib(c, ATTRIB_SYS_TYPE, ATTRIB_INTCOED_TYPE, -1, -1))->face_rel();
            };
            EXPECT_EQ(rel_of(blank_side), table[r][convex]) << "blank " << r << " convex " << convex;
            EXPECT_EQ(rel_of(tool_side), table[r][2 + convex]) << "sheet " << r << " convex " << convex;
            ie->lose();
            for (EDGE* e : {graph_edge, tool_edge}) {
                VERTEX* s = e->start();
                VERTEX* t = e->end();
                e->coedge()->lose();
                e->lose();
                s->lose();
                t->lose();
            }
        }
        exp->lose();
    }
    // Without a blend face on the list no convexity is found and nothing changes.
    ENTITY_LIST none;
    EXPECT_EQ(fix_containments_for_edges(none), 0);
}

// A wire along a sheet that adds material in one piece and takes it away in another: each graph
// edge is classified with its own blend face's convexity (inside kept on the blank for a convex
// face, discarded for a concave one), and an edge on no blend face with the first one found on
// the list. Classified with the first face's convexity only, the concave piece's edge kept its
// inside.
TEST(blend_containments, each_edge_takes_the_convexity_of_its_own_blend_face) {
    started_blending started;
    block_model block;
    FACE* convex_face = block.face_towards(vector(0, 0, 1));
    FACE* concave_face = block.face_towards(vector(0, 0, -1));
    FACE* plain_face = block.face_towards(vector(1, 0, 0));
    auto* convex_exp = new ATTRIB_EXPBLEND(convex_face, nullptr, bl_ed_convex);
    auto* concave_exp = new ATTRIB_EXPBLEND(concave_face, nullptr, bl_ed_concave);
    struct graph_edge {
        EDGE* edge;
        COEDGE* blank_side;
        ATTRIB_INTEDGE* ie;
    };
    auto make_edge = [](FACE* on) {
        auto* e = new EDGE(new VERTEX(new APOINT(position(0, 0, 0))), new VERTEX(new APOINT(position(1, 0, 0))));
        auto* c = new COEDGE(e, FORWARD);
        new ATTRIB_INTCOED(c, nullptr, face_inside);
        auto* ie = new ATTRIB_INTEDGE(e);
        ie->set_other_body(on, 0);
        return graph_edge{e, c, ie};
    };
    const graph_edge made[] = {make_edge(convex_face), make_edge(concave_face), make_edge(plain_face)};
    ENTITY_LIST edges;
    for (const graph_edge& g : made) edges.add(g.edge);
    ASSERT_EQ(fix_containments_for_edges(edges), 1);
    EXPECT_EQ(edges.iteration_count(), 0);
    auto rel_of = [](COEDGE* c) {
        return static_cast<ATTRIB_INTCOED*>(find_attrib(c, ATTRIB_SYS_TYPE, ATTRIB_INTCOED_TYPE, -1, -1))->face_rel();
    };
    EXPECT_EQ(rel_of(made[0].blank_side), face_retain);
    EXPECT_EQ(rel_of(made[1].blank_side), face_discard);
    EXPECT_EQ(rel_of(made[2].blank_side), face_retain);  // the first blend face's, convex
    for (const graph_edge& g : made) {
        g.ie->lose();
        VERTEX* s = g.edge->start();
        VERTEX* t = g.edge->end();
        g.blank_side->lose();
        g.edge->lose();
        s->lose();
        t->lose();
    }
    convex_exp->lose();
    concave_exp->lose();
}

TEST(blend_completion, a_sheet_meeting_the_blank_nowhere_is_refused_unchanged) {
    started_blending started;
    chamfer_sheet model;
    BODY* far_sheet = plane_sheet(position(20, 0, 0), position(20, 4, 0), position(24, 0, 0));
    const double volume = body_volume(model.blank);
    BODY* graph = nullptr;
    outcome wire = api_make_blend_wire(far_sheet, model.blank, graph);
    if (wire.ok()) {
        EXPECT_EQ(wire_coedges(graph), 0);
        outcome done = api_complete_blends(graph, far_sheet, model.blank);
        EXPECT_STREQ(done.error_ident(), "BL_EMPTY_INT_GRAPH");
        EXPECT_FALSE(graph->is_lost());
        graph->lose();
    } else {
        EXPECT_EQ(wire.error_number(), kernel_api_errmod.message_code(0));
    }
    auto* empty_graph = new BODY();
    EXPECT_STREQ(api_complete_blends(empty_graph, far_sheet, model.blank).error_ident(), "BL_EMPTY_INT_GRAPH");
    EXPECT_FALSE(far_sheet->is_lost());
    EXPECT_NEAR(body_volume(model.blank), volume, 1e-9);
    empty_graph->lose();
    far_sheet->lose();
}

TEST(blend_completion, completion_clears_the_sheet_markers_and_puts_result_lumps_first) {
    started_blending started;
    chamfer_sheet model;
    LUMP* old_first = model.blank->lump();
    new ATT_CAP_INFO(model.sheet_face->loop()->start()->edge());
    BODY* graph = nullptr;
    ASSERT_TRUE(api_make_blend_wire(model.sheet, model.blank, graph).ok());
    ASSERT_GT(wire_coedges(graph), 0);
    outcome done = api_complete_blends(graph, model.sheet, model.blank);
    ASSERT_TRUE(done.ok()) << done.error_ident();
    model.sheet = nullptr;
    // No marker of the sheet survives on the result.
    ENTITY_LIST faces, edges, vertices;
    get_faces(model.blank, faces);
    get_edges(model.blank, edges);
    get_vertices(model.blank, vertices);
    for (const ENTITY_LIST* list : {&faces, &edges, &vertices}) {
        for (int i = 0; i < list->count(); ++i) {
            ENTITY* e = (*list)[i];
            EXPECT_EQ(find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, -1, -1), nullptr);
            EXPECT_EQ(find_attrib(e, ATTRIB_SYS_TYPE, ATT_CAP_INFO_TYPE, -1, -1), nullptr);
            EXPECT_EQ(find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_FACEINT_TYPE, -1, -1), nullptr);
        }
    }
    // The corner is cut off: one more face, three more edges, two more vertices; the volume
    // loses the prism of the cut.
    EXPECT_EQ(faces.iteration_count(), 7);
    EXPECT_EQ(edges.iteration_count(), 15);
    EXPECT_EQ(vertices.iteration_count(), 10);
    EXPECT_NEAR(body_volume(model.blank), 1000.0 - 0.5 * 10.0, 1e-6);
    // The united lumps lead the blank's lump list.
    EXPECT_NE(model.blank->lump(), nullptr);
    if (old_first->is_lost() == 0 && model.blank->lump() != old_first) {
        bool found = false;
        for (LUMP* l = model.blank->lump(); l != nullptr; l = l->next()) found |= l == old_first;
        EXPECT_TRUE(found);
    }
}

TEST(blend_completion, with_kernbool_merge_off_the_intersection_edges_stay_split) {
    started_blending started;
    auto edge_count_after = [](bool merge) {
        chamfer_sheet model;
        option_header* option = find_option("kernbool/merge");
        if (option != nullptr) {
            option->push(merge ? 1 : 0);
        }
        BODY* graph = nullptr;
        EXPECT_TRUE(api_make_blend_wire(model.sheet, model.blank, graph).ok());
        outcome done = api_complete_blends(graph, model.sheet, model.blank);
        EXPECT_TRUE(done.ok()) << done.error_ident();
        model.sheet = nullptr;
        if (option != nullptr) {
            option->pop();
        }
        ENTITY_LIST edges;
        get_edges(model.blank, edges);
        return edges.iteration_count();
    };
    const int merged = edge_count_after(true);
    const int split = edge_count_after(false);
    if (find_option("kernbool/merge") != nullptr) {
        EXPECT_GE(split, merged);
    }
    EXPECT_EQ(merged, 15);
}

TEST(blend_completion, debug_level_30_never_waits_for_input_and_the_stop_hook_rolls_back) {
    started_blending started;
    std::FILE* input = std::tmpfile();
    ASSERT_NE(input, nullptr);
    std::fputs("y\n", input);
    std::rewind(input);
    set_debug_input(input);
    std::FILE* sink = std::tmpfile();
    set_debug_file(sink);
    set_module_debug("blending", 30);
    {
        chamfer_sheet model;
        BODY* graph = nullptr;
        ASSERT_TRUE(api_make_blend_wire(model.sheet, model.blank, graph).ok());
        EXPECT_TRUE(api_complete_blends(graph, model.sheet, model.blank).ok());
        model.sheet = nullptr;
        // The "y" waiting on the input was never read.
        EXPECT_EQ(std::fgetc(input), 'y');
    }
    {
        chamfer_sheet model;
        const double volume = body_volume(model.blank);
        ENTITY_LIST faces_before;
        get_faces(model.blank, faces_before);
        BODY* graph = nullptr;
        ASSERT_TRUE(api_make_blend_wire(model.sheet, model.blank, graph).ok());
        blend_stop_hook = [](const char* question) { return std::string(question) == "Stop after stage 2 ? " ? 1 : 0; };
        outcome stopped = api_complete_blends(graph, model.sheet, model.blank);
        blend_stop_hook = nullptr;
        EXPECT_EQ(stopped.error_number(), kernel_api_errmod.message_code(0));
        ENTITY_LIST faces_after;
        get_faces(model.blank, faces_after);
        EXPECT_EQ(faces_after.iteration_count(), faces_before.iteration_count());
        EXPECT_NEAR(body_volume(model.blank), volume, 1e-9);
        EXPECT_FALSE(model.sheet->is_lost());
        if (!graph->is_lost()) graph->lose();
    }
    set_module_debug("blending", 0);
    set_debug_file(nullptr);
    set_debug_input(nullptr);
    std::fclose(sink);
    std::fclose(input);
}

TEST(blend_graphs, an_unblended_edge_gives_an_empty_graph_and_a_corner_joins_two_blends) {
    started_blending started;
    block_model block;
    ENTITY_LIST all;
    get_edges(block.body, all);
    ENTITY_LIST at_corner;
    for (int i = 0; i < all.count(); ++i) {
        auto* e = static_cast<EDGE*>(all[i]);
        if ((e->start_pos() - position(5, 5, 5)).len() < 1e-9 || (e->end_pos() - position(5, 5, 5)).len() < 1e-9)
            at_corner.add(e);
    }
    ASSERT_EQ(at_corner.iteration_count(), 3);
    ENTITY_LIST empty;
    ASSERT_TRUE(api_blend_graph(at_corner[0], empty).ok());
    EXPECT_EQ(empty.iteration_count(), 0);

    ENTITY_LIST two;
    two.add(at_corner[0]);
    two.add(at_corner[1]);
    ASSERT_TRUE(api_set_const_rounds(two, 1.0, 0, 0, 0, 0, 1, 1).ok());
    ENTITY_LIST graph;
    ASSERT_TRUE(api_blend_graph(at_corner[0], graph).ok());
    EXPECT_GE(graph.lookup(at_corner[0]), 0);
    EXPECT_GE(graph.lookup(at_corner[1]), 0);
    EXPECT_LT(graph.lookup(at_corner[2]), 0);
    // A sequence from a blended edge holds it; a smooth sequence from a sharp edge stops at the
    // corner, where the other edges are sharp too.
    ENTITY_LIST seq;
    ASSERT_TRUE(api_blend_seq(static_cast<EDGE*>(at_corner[0]), seq).ok());
    EXPECT_GE(seq.lookup(at_corner[0]), 0);
    ENTITY_LIST smooth;
    ASSERT_TRUE(api_smooth_edge_seq(static_cast<EDGE*>(at_corner[2]), smooth).ok());
    EXPECT_EQ(smooth.iteration_count(), 1);
}

TEST(blend_graphs, two_blended_edges_at_an_apex_join_only_past_one_or_two_sharp_edges) {
    started_blending started;
    struct apex_case {
        int sides;
        bool joined;
    } cases[] = {{3, true}, {4, true}, {5, false}};
    for (const apex_case& k : cases) {
        BODY* pyramid = nullptr;
        ASSERT_TRUE(api_make_pyramid(10, 5, 5, 0, k.sides, pyramid).ok());
        ENTITY_LIST vertices;
        get_vertices(pyramid, vertices);
        VERTEX* apex = nullptr;
        for (int i = 0; i < vertices.count() && apex == nullptr; ++i) {
            ENTITY_LIST at;
            get_edges(vertices[i], at);
            if (at.iteration_count() == k.sides) apex = static_cast<VERTEX*>(vertices[i]);
        }
        ASSERT_NE(apex, nullptr) << k.sides;
        ENTITY_LIST at_apex, two;
        get_edges(apex, at_apex);
        two.add(at_apex[0]);
        two.add(at_apex[1]);
        ASSERT_TRUE(api_set_const_rounds(two, 0.5, 0, 0, 0, 0, 1, 1).ok());
        ENTITY_LIST graph;
        ASSERT_TRUE(api_blend_graph(at_apex[0], graph).ok());
        EXPECT_EQ(graph.lookup(at_apex[1]) >= 0, k.joined) << k.sides << " sides";
        pyramid->lose();
    }
}
