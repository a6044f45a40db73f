// Copying, deleting and transforming: copies are deep below the copied entity and share
// nothing with the original, links out of the copied part are cut, attributes follow their
// own copy rules, and moving a body by its transform or its geometry keeps the other intact.
#include <gtest/gtest.h>

#include "save_box_fixture.hxx"

#include "solcore/api_frame.hxx"
#include "solcore/copy.hxx"
#include "solcore/history.hxx"
#include "solcore/kernel_errors.hxx"

#include <set>

namespace {

// Every entity reachable from a body through its topology, geometry and attributes.
std::set<const ENTITY*> reachable(BODY* body) {
    std::set<const ENTITY*> found{body};
    ENTITY_LIST all;
    get_faces(body, all);
    get_loops(body, all);
    get_coedges(body, all);
    get_edges(body, all);
    get_vertices(body, all);
    get_shells(body, all);
    get_lumps(body, all);
    for (int i = 0; i < all.count(); ++i) {
        ENTITY* e = all[i];
        found.insert(e);
        for (ATTRIB* a = e->attrib(); a != nullptr; a = a->next()) found.insert(a);
        if (is_FACE(e) && static_cast<FACE*>(e)->geometry()) found.insert(static_cast<FACE*>(e)->geometry());
        if (is_EDGE(e) && static_cast<EDGE*>(e)->geometry()) found.insert(static_cast<EDGE*>(e)->geometry());
        if (is_VERTEX(e) && static_cast<VERTEX*>(e)->geometry()) found.insert(static_cast<VERTEX*>(e)->geometry());
    }
    for (ATTRIB* a = body->attrib(); a != nullptr; a = a->next()) found.insert(a);
    return found;
}

TEST(CopyBody, IsDeepAndSharesNothing) {
    geometric_box box;
    BODY* copy = nullptr;
    ASSERT_TRUE(api_copy_body(box.body, copy).ok());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(count_topology(copy), count_topology(box.body));
    std::set<const ENTITY*> original = reachable(box.body);
    std::set<const ENTITY*> copied = reachable(copy);
    EXPECT_EQ(original.size(), copied.size());
    for (const ENTITY* e : copied) EXPECT_EQ(original.count(e), 0u) << e->type_name();
    // Geometry is equal, and shared inside the copy as it was inside the original.
    std::vector<position> a = vertex_positions(box.body), b = vertex_positions(copy);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(same_point(a[i], b[i], 0.0));
    ENTITY_LIST faces;
    get_faces(copy, faces);
    for (int i = 0; i < faces.count(); ++i) EXPECT_EQ(static_cast<FACE*>(faces[i])->geometry()->use_count(), 1);
    // Attributes come along with their fields and point at their new owners.
    ATTRIB_TEST_LABEL* label = find_label(copy);
    ASSERT_NE(label, nullptr);
    EXPECT_NE(label, box.body_label);
    EXPECT_EQ(label->entity(), copy);
    EXPECT_EQ(label->number(), 7);
    EXPECT_EQ(label->name(), "lid ok");
    // Changing the copy leaves the original alone.
    label->set_number(1);
    EXPECT_EQ(box.body_label->number(), 7);
    delete_body(copy);
}

TEST(CopyBody, SharedGeometryStaysSharedInTheCopy) {
    geometric_box box;
    // Two opposite edges of the bottom face share one curve entity.
    EDGE* a = box.edge(0, 1);
    EDGE* b = box.edge(2, 3);
    b->set_geometry(a->geometry());
    ASSERT_EQ(a->geometry()->use_count(), 2);
    BODY* copy = copy_body_from_body(box.body);
    ENTITY_LIST edges;
    get_edges(copy, edges);
    std::set<CURVE*> curves;
    CURVE* shared = nullptr;
    for (int i = 0; i < edges.count(); ++i) {
        CURVE* c = static_cast<EDGE*>(edges[i])->geometry();
        if (!curves.insert(c).second) shared = c;
        EXPECT_NE(c, a->geometry());
    }
    EXPECT_EQ(curves.size(), 11u);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->use_count(), 2);
    delete_body(copy);
}

TEST(CopyFace, CopiesWhatIsBelowAndCutsLinksOut) {
    geometric_box box;
    ENTITY* copy = nullptr;
    ASSERT_TRUE(api_copy_entity(box.faces[1], copy).ok());
    ASSERT_TRUE(is_FACE(copy));
    FACE* face = static_cast<FACE*>(copy);
    EXPECT_EQ(face->shell(), nullptr);
    EXPECT_EQ(face->next(), nullptr);
    EXPECT_TRUE(is_PLANE(face->geometry()));
    EXPECT_NE(face->geometry(), box.faces[1]->geometry());
    EXPECT_EQ(count_topology(face), (topology_counts{1, 1, 4, 4, 4}));
    ENTITY_LIST coedges;
    get_coedges(face, coedges);
    for (int i = 0; i < coedges.count(); ++i) {
        auto* c = static_cast<COEDGE*>(coedges[i]);
        EXPECT_EQ(c->partner(), nullptr);        // the neighbouring faces were not copied
        EXPECT_EQ(c->edge()->coedge(), c);       // each copied edge knows its one coedge
        // A copied vertex lists only copied edges.
        VERTEX* v = c->edge()->start();
        for (int k = 0; k < v->count_edges(); ++k) EXPECT_NE(v->edge(k)->coedge(), nullptr);
        EXPECT_NE(v, box.vertices[0]);
    }
    ASSERT_NE(find_label(face), nullptr);
    EXPECT_EQ(find_label(face)->name(), "top");
    // The original is untouched.
    EXPECT_EQ(box.faces[1]->loop()->start()->partner()->partner(), box.faces[1]->loop()->start());
    EXPECT_EQ(count_topology(box.body), (topology_counts{6, 6, 24, 12, 8}));
    face->lose();
}

TEST(CopyRollBack, AFailedFunctionFreesItsCopies) {
    geometric_box box;
    flush_lost_entities();
    long live = live_entity_count();
    outcome result = api_frame("copy_then_fail", [&] {
        copy_body_from_body(box.body);
        sys_error(kernel_api_errmod.message_code(0));
    });
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(live_entity_count(), live);
}

TEST(DeleteEntity, RemovesAFaceFromItsShell) {
    geometric_box box;
    ASSERT_TRUE(api_del_entity(box.faces[3]).ok());
    EXPECT_EQ(count_topology(box.body).faces, 5);
    EXPECT_TRUE(box.faces[3]->is_lost());
    EXPECT_FALSE(api_del_entity(nullptr).ok());
}

TEST(TransformBody, ByTransformOrByGeometryGivesTheSamePlace) {
    geometric_box box;
    transf move = translate_transf(vector(10, 0, 0));
    ASSERT_TRUE(api_apply_transf(box.body, move).ok());
    ASSERT_NE(box.body->transform(), nullptr);
    // The geometry did not move; the transform carries the body.
    EXPECT_TRUE(same_point(box.vertices[1]->geometry()->coords(), position(2, 0, 0), 0.0));
    EXPECT_TRUE(same_point(box.vertices[1]->geometry()->coords() * box.body->transform()->transform(),
                           position(12, 0, 0), 1e-12));
    // Taking the transform into the geometry keeps every point where it was in space.
    change_body_trans(box.body, nullptr);
    EXPECT_EQ(box.body->transform(), nullptr);
    EXPECT_TRUE(same_point(box.vertices[1]->geometry()->coords(), position(12, 0, 0), 1e-12));
    const auto& p = static_cast<const plane&>(box.faces[5]->geometry()->equation());
    EXPECT_NEAR(p.root_point().x(), 12.0, 1e-12);
    // Transforming the geometry directly.
    ASSERT_TRUE(api_transform_entity(box.body, translate_transf(vector(0, 0, -1))).ok());
    EXPECT_TRUE(same_point(box.vertices[1]->geometry()->coords(), position(12, 0, -1), 1e-12));
    EXPECT_EQ(box.body->transform(), nullptr);
}

}  // namespace
