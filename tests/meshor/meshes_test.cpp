// The library's meshes and managers, driven through the mesh-manager protocol as the faceter
// calls it: the indexed mesh and its writers, the polygon-point mesh, the simple indexed mesh,
// and the text, global and STL managers.
#include "meshor_test_support.hxx"

#include <cmath>
#include <functional>

#include "meshor.hxx"
#include "solcore/debug.hxx"
#include "solcore/errors.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/plane.hxx"

namespace {

// One face's output of a unit square split into two triangles and one quadrilateral fan.
struct square_output {
    // The corners run counter-clockwise seen from +z, so the triangles 0 1 2 and 0 2 3 both face
    // along `normal`; another order would set the winding against the announced normal.
    position points[4] = {position(0, 0, 0), position(1, 0, 0), position(1, 1, 0), position(0, 1, 0)};
    // Both ranges lie outside 0 to 1 (u from 2 to 4, v from 10 to 14) and neither is flat, so a
    // mesh that maps its uv must change these values, and a test can tell mapped from entered
    // ones.
    par_pos uvs[4] = {par_pos(2, 10), par_pos(4, 10), par_pos(4, 14), par_pos(2, 14)};
    unit_vector normal = unit_vector(0, 0, 1);

    // The indexed protocol for one face: two triangles (0 1 2) and (0 2 3).
    void indexed(MESH_MANAGER& mm, ENTITY* face = nullptr) const {
        // The order is part of the protocol: begin, counts, nodes, model face, polygons, end,
        // save. Nodes come before polygons because a polygon names its corners by the handles the
        // nodes returned.
        mm.begin_mesh_output(face, nullptr, nullptr);
        // The arguments are polygons, nodes and polygon nodes. Shared corners count once for each
        // polygon that uses them, so two triangles over four nodes give 2 * 3 = 6.
        if (mm.need_counts()) mm.announce_counts(2, 4, 6);
        void* handles[4];
        // Whatever the manager returns is kept as an opaque handle and handed back unchanged, so
        // the same sequence suits a manager that returns pointers and one that returns numbers.
        for (int i = 0; i < 4; ++i) handles[i] = mm.announce_indexed_node(i, uvs[i], points[i], normal);
        mm.announce_polygon_model_face(face);
        const int polygons[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (int p = 0; p < 2; ++p) {
            mm.start_shareable_indexed_polygon(p, 3, -1);
            for (int k = 0; k < 3; ++k) mm.announce_indexed_polynode(p, k, handles[polygons[p][k]]);
            mm.end_indexed_polygon(p);
        }
        mm.end_mesh_output(face, nullptr, nullptr);
        mm.save_mesh_output(face, nullptr, nullptr);
    }
};

}  // namespace

TEST(IndexedMesh, ManagerBuildsAndAttachesAMappedMesh) {
    attribute_models m;
    FACE* face = m.face();
    INDEXED_MESH_MANAGER mm;
    EXPECT_EQ(mm.query_search_order(), 2);
    square_output().indexed(mm, face);
    // After the save the manager no longer gives out the mesh, so the test must find it through
    // the face. The polygon count can still be asked of the manager.
    EXPECT_EQ(mm.mesh(), nullptr);
    EXPECT_EQ(mm.NumPolygon(), 2);
    MESH* found = nullptr;
    ASSERT_EQ(yf_query(face, INDEXED_MESH_KEY, INDEXED_MESH_KEY, found), 1);
    auto* mesh = dynamic_cast<INDEXED_MESH*>(found);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->get_num_vertex(), 4);
    EXPECT_EQ(mesh->get_num_polygon(), 2);
    EXPECT_EQ(mesh->uv_mapped(), 1);
    // The vertices hold the mapped uv, yet the mesh can still give back the entered ones: vertex 2
    // lies within the unit square but is reported as entered at (4, 14).
    for (int i = 0; i < 4; ++i) {
        const par_pos uv = mesh->get_vertex(i)->get_uv();
        EXPECT_TRUE(uv.u >= 0 && uv.u <= 1 && uv.v >= 0 && uv.v <= 1);
        EXPECT_EQ(mesh->get_uv_as_entered(i), square_output().uvs[i]);
    }
    // Polygon 1 was announced as 0 2 3, so its third corner is mesh vertex 3. This takes a
    // corner's vertex pointer back to its index.
    EXPECT_EQ(mesh->get_vertex_index(mesh->get_polygon(1)->get_vertex(2)), 3);
    EXPECT_EQ(mesh->get_polygon(2), nullptr);
    EXPECT_EQ(mesh->get_position(99).x(), 0.0);  // out of range gives vertex 0
    // A second face output under the same key replaces the mesh.
    square_output().indexed(mm, face);
    // The face is queried again instead of reusing `mesh`, which points at the mesh that has just
    // been replaced.
    ASSERT_EQ(yf_query(face, INDEXED_MESH_KEY, INDEXED_MESH_KEY, found), 1);
    EXPECT_NE(found, nullptr);
}

TEST(IndexedMesh, WriteListsVerticesAndPolygons) {
    // The capacities are vertices, polygons and polygon nodes, fixed at construction: here exactly
    // one triangle.
    INDEXED_MESH mesh(3, 1, 3);
    const position p[3] = {position(0, 0, 0), position(1, 0, 0), position(0, 1, 0)};
    // The u values are 0, 1 and 2 while v stays 0. That flat v range is what the mapping check at
    // the end of the test depends on.
    for (int i = 0; i < 3; ++i) mesh.add_vertex(p[i], unit_vector(0, 0, 1), par_pos(i, 0));
    ASSERT_EQ(mesh.add_polygon(0, 3, nullptr), 0);
    for (int k = 0; k < 3; ++k) mesh.set_poly_vertex(0, k, mesh.get_vertex_for_edit(k));
    // The transform applies to the written output: z becomes 5 in each position, while the normals
    // stay (0, 0, 1) because a translation does not change directions.
    const transf shift = translate_transf(vector(0, 0, 5));
    // A vertex line holds index, uv, position and normal; a polygon line holds index, number of
    // corners and the vertex indices.
    EXPECT_EQ(printed([&](FILE* fp) { mesh.write(fp, &shift); }),
              "    Number of vertices = 3\n"
              "      0: (0 0) (0 0 5) (0, 0, 1)\n"
              "      1: (1 0) (1 0 5) (0, 0, 1)\n"
              "      2: (2 0) (0 1 5) (0, 0, 1)\n"
              "    Number of polygons = 1\n"
              "      0: 3: 0 1 2\n");
    // Reversing has to do two things together, or winding and shading would disagree: the corners
    // go from 0 1 2 to 2 1 0, and the normals are negated, so their z prints as -1.
    mesh.reverse();
    const std::string reversed = printed([&](FILE* fp) { mesh.write(fp, nullptr); });
    EXPECT_NE(reversed.find("      0: 3: 2 1 0\n"), std::string::npos);
    EXPECT_NE(reversed.find(" -1)\n"), std::string::npos) << reversed;
    // All v equal: never mapped, so the uv stay as entered.
    mesh.map_uv_into_01();
    EXPECT_EQ(mesh.uv_mapped(), 0);
    EXPECT_EQ(mesh.get_uv_as_entered(2), par_pos(2, 0));
    // The scaled uv can be asked for even though the mesh is not mapped. With u running from 0 to
    // 2, u = 2 gives 1; the flat v range gives 0 rather than a division by zero.
    EXPECT_EQ(mesh.get_uv_as_scaled(2), par_pos(1, 0));
}

TEST(IndexedMesh, RawTrianglesSplitQuadsAndSkipOtherPolygons) {
    // Nine polygon nodes are just enough for the quadrilateral and the five-sided polygon, 4 + 5.
    INDEXED_MESH mesh(5, 2, 9);
    // Each x equals the vertex index, so the raw output can be read back as indices: the
    // quadrilateral 0 1 2 3 comes out as the triangles 0 1 2 and 0 2 3.
    for (int i = 0; i < 5; ++i) mesh.add_vertex(position(i, 0, 0), unit_vector(0, 0, 1), par_pos(i, i));
    ASSERT_EQ(mesh.add_polygon(0, 4, nullptr), 0);
    for (int k = 0; k < 4; ++k) mesh.set_poly_vertex(0, k, mesh.get_vertex_for_edit(k));
    // This polygon gets no corners at all, and it adds no line to the raw output, which has only
    // the two triangles of polygon 0.
    ASSERT_EQ(mesh.add_polygon(1, 5, nullptr), 1);
    EXPECT_EQ(mesh.add_polygon(2, 1, nullptr), -1);  // polygon array full
    EXPECT_EQ(printed([&](FILE* fp) { mesh.write_raw(fp, nullptr); }),
              "0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 2.000000 0.000000 0.000000 \n"
              "0.000000 0.000000 0.000000 2.000000 0.000000 0.000000 3.000000 0.000000 0.000000 \n");
}

TEST(IndexedMesh, CapacitiesAreEnforcedAndCopiesAreCompact) {
    // Zero capacities still leave room for one vertex, one polygon and one polygon node, as the
    // calls below show; the second vertex is the first one refused.
    INDEXED_MESH empty(0, 0, 0);
    EXPECT_NE(empty.add_vertex(position(), unit_vector(), par_pos()), nullptr);
    EXPECT_EQ(empty.add_vertex(position(), unit_vector(), par_pos()), nullptr);
    EXPECT_EQ(empty.add_polygon(0, 2, nullptr), -1);  // only one polygon node
    EXPECT_EQ(empty.add_polygon(1, 1, nullptr), -1);  // out of order
    EXPECT_EQ(empty.add_polygon(0, 1, nullptr), 0);
    // Both calls miss: polygon 0 has a single corner, so corner 1 does not exist, and polygon 1
    // was never added. The result is -1 and no error is raised.
    EXPECT_EQ(empty.set_poly_vertex(0, 1, nullptr), -1);
    EXPECT_EQ(empty.set_poly_vertex(1, 0, nullptr), -1);

    INDEXED_MESH big(10, 10, 30);
    for (int i = 0; i < 3; ++i) big.add_vertex(position(i, i, 0), unit_vector(0, 0, 1), par_pos(i, 2 * i));
    big.add_polygon(0, 3, nullptr);
    // The corners are set backwards, as 2 1 0, so a corner's position differs from its vertex
    // index. The copy must keep that relation among its own vertices: corner 0 is still vertex 2
    // there.
    for (int k = 0; k < 3; ++k) big.set_poly_vertex(0, k, big.get_vertex_for_edit(2 - k));
    big.map_uv_into_01();
    INDEXED_MESH copy(big);
    EXPECT_EQ(copy.get_num_vertex(), 3);
    EXPECT_EQ(copy.get_vertex_index(copy.get_polygon(0)->get_vertex(0)), 2);
    // The source was mapped before it was copied, so getting (2, 4) back shows that the copy also
    // carries what is needed to undo the mapping.
    EXPECT_EQ(copy.get_uv_as_entered(2), par_pos(2, 4));
    EXPECT_EQ(copy.add_vertex(position(), unit_vector(), par_pos()), nullptr);  // compact
    const box b = big.get_box();
    // The vertices lie at (0, 0), (1, 1) and (2, 2), so the box ends at x = 2; the seven unused
    // vertex slots add nothing to it.
    EXPECT_EQ(b.x_range().end_pt(), 2.0);
}

TEST(IndexedMesh, VertexDataIsPrivateBeforeItChanges) {
    const int tokens[] = {COLOR_TOKEN};
    auto* vt = new VERTEX_TEMPLATE(1, tokens);
    polygon_vertex a(position(1, 2, 3), unit_vector(0, 1, 0), par_pos(5, 6));
    const double red[3] = {1, 0, 0};
    a.set_parameter_data(vt, COLOR_TOKEN, red);
    // Copying a vertex shares its data block. The block is split when one side is written, so
    // setting blue on `b` must leave red on `a`; without the split the change would show in both.
    polygon_vertex b(a);
    EXPECT_EQ(a.data(), b.data());
    const double blue[3] = {0, 0, 1};
    b.set_parameter_data(vt, COLOR_TOKEN, blue);
    EXPECT_NE(a.data(), b.data());
    double out[3];
    ASSERT_EQ(a.get_parameter_data(vt, COLOR_TOKEN, out), 1);
    EXPECT_EQ(out[0], 1.0);
    // The template lists only COLOR_TOKEN, yet the vertex also answers for its uv and position.
    // The uv derivatives are in neither place, so that request returns 0.
    ASSERT_EQ(a.get_parameter_data(vt, UV_TOKENS, out), 1);
    EXPECT_EQ(out[1], 6.0);
    ASSERT_EQ(a.get_parameter_data(vt, POSITION_TOKEN, out), 1);
    EXPECT_EQ(out[2], 3.0);
    EXPECT_EQ(a.get_parameter_data(vt, UV_DERIVS_TOKEN, out), 0);
    vt->lose();
    flush_lost_entities();
}

TEST(PolygonPointMesh, ListOperations) {
    POLYGON_POINT_MESH mesh;
    EXPECT_EQ(mesh.count(), 0);
    EXPECT_TRUE(mesh.get_box().empty());
    auto* a = new POLYGON;
    auto* b = new POLYGON;
    auto* c = new POLYGON;
    // With an empty list there is no polygon to insert next to, so the reference is null and the
    // new polygon becomes both first and last.
    mesh.insert(a, nullptr, 1);
    EXPECT_EQ(mesh.first(), a);
    EXPECT_EQ(mesh.last(), a);
    mesh.append(b);
    EXPECT_EQ(mesh.last(), b);
    auto* stranger = new POLYGON;
    // The reference polygon is not in this list, so nothing is inserted. `c` stays unattached,
    // which is why it can be inserted again just below.
    mesh.insert(c, stranger, 1);
    EXPECT_EQ(mesh.count(), 2);
    // The last argument puts `c` behind `a`, so the list now reads a, c, b.
    mesh.insert(c, a, 1);
    EXPECT_EQ(a->next(), c);
    EXPECT_EQ(mesh.count(), 3);
    EXPECT_EQ(mesh.search(stranger), 0);
    // Without an argument the first polygon is taken off. Its link is cleared as well, which
    // leaves it free to be prepended again without dragging the old list along.
    EXPECT_EQ(mesh.remove(), a);
    EXPECT_EQ(a->next(), nullptr);
    mesh.prepend(a);
    mesh.prepend(nullptr);
    EXPECT_EQ(mesh.first(), a);
    // This polygon never entered the mesh, so the test has to delete it itself; it does not delete
    // `a`, `b` and `c`, which end up in the list.
    delete stranger;
}

TEST(PolygonPointMesh, ConcatenateMovesOrSharesAndPointsCopyOnWrite) {
    auto* source = new POLYGON_POINT_MESH;
    auto* polygon = new POLYGON;
    auto* v = new POLYGON_VERTEX(static_cast<VERTEX_TEMPLATE*>(nullptr));
    v->set_point(position(1, 1, 1));
    polygon->append(v);
    source->append(polygon);
    POLYGON_POINT_MESH target;
    // With 0 the source stays usable and the target gets a polygon of its own, whose vertices at
    // first share their data with the source's.
    target.concatenate(source, 0);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(target.count(), 1);
    EXPECT_EQ(target.first()->first()->data(), v->data());
    // Writing through the target gives its vertex private data, so the source's vertex still reads
    // x = 1.
    target.first()->first()->set_point(position(2, 2, 2));
    position p;
    v->point(p);
    EXPECT_EQ(p.x(), 1.0);
    // With 1 the source is used up and the caller's pointer is set to null. The target then holds
    // its own polygon at (2, 2, 2) and the source's at (1, 1, 1), so its box starts at x = 1.
    target.concatenate(source, 1);
    EXPECT_EQ(source, nullptr);
    EXPECT_EQ(target.count(), 2);
    EXPECT_EQ(target.get_box().x_range().start_pt(), 1.0);
    const std::string text = printed([&](FILE* fp) { target.print(fp); });
    EXPECT_EQ(text.substr(0, 10), "ppm_start\n");
    EXPECT_NE(text.find("    position: 2.000000 2.000000 2.000000\n"), std::string::npos);
}

TEST(PolygonPointMesh, OnFaceManagerAttachesAndTransformsKeepUnitDerivatives) {
    attribute_models m;
    FACE* face = m.keep(new FACE(nullptr, nullptr, make_surface(plane(position(0, 0, 0), unit_vector(0, 0, 1)))));
    const int tokens[] = {NORMAL_TOKEN, UV_TOKENS, UV_DERIVS_TOKEN, UV_CHANGE_TOKEN};
    auto* vt = new VERTEX_TEMPLATE(4, tokens);
    PPM_ON_FACE_MESH_MANAGER mm;
    EXPECT_EQ(mm.need_coordinate_polygons(), 1);
    mm.begin_mesh_output(face, nullptr, vt);
    mm.start_shareable_coordinate_polygon(0, 3, -1);
    // u grows by 1 from node to node and v stays at 0.5. The middle node, read below, therefore
    // has u = 1 and a change in u of 1 whichever neighbour it is measured against.
    for (int k = 0; k < 3; ++k)
        mm.announce_coordinate_polygon_node(0, k, par_pos(k, 0.5), position(k, 0.5, 0), unit_vector(0, 0, 1));
    mm.end_coordinate_polygon(0);
    mm.end_mesh_output(face, nullptr, vt);
    MESH* found = nullptr;
    // This manager files its mesh under the face's own address and 0, not under a fixed pair of
    // keys, so the query has to build the key from the same face.
    ASSERT_EQ(yf_query(face, static_cast<long>(reinterpret_cast<std::intptr_t>(face)), 0, found), 1);
    auto* mesh = dynamic_cast<POLYGON_POINT_MESH*>(found);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->count(), 1);
    POLYGON_VERTEX* second = mesh->first()->first()->next();
    double uv[2];
    ASSERT_EQ(second->get_parameter_data(vt, UV_TOKENS, uv), 1);
    EXPECT_EQ(uv[0], 1.0);
    double change[2];
    ASSERT_EQ(second->get_parameter_data(vt, UV_CHANGE_TOKEN, change), 1);
    EXPECT_NEAR(change[0], 1.0, 1e-12);
    // Scaling by 3 moves the second node from x = 1 to x = 3, but the two derivative vectors,
    // d[0..2] and d[3..5], must keep length 1. The test reads on through `second`, so it relies on
    // the stored vertices being changed in place.
    trans_attrib(face, scale_transf(3.0));
    ASSERT_EQ(yf_query(face, static_cast<long>(reinterpret_cast<std::intptr_t>(face)), 0, found), 1);
    double d[6];
    ASSERT_EQ(second->get_parameter_data(vt, UV_DERIVS_TOKEN, d), 1);
    EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1.0, 1e-12);
    EXPECT_NEAR(std::sqrt(d[3] * d[3] + d[4] * d[4] + d[5] * d[5]), 1.0, 1e-12);
    position p;
    second->point(p);
    EXPECT_NEAR(p.x(), 3.0, 1e-12);
    EXPECT_EQ(vt->use_count(), 2);  // the creator's and the polygon's
    // Deleting the facets releases the polygon's use of the template, so the count drops from 2 to
    // 1 and the last use is the one the test gives up with lose().
    yf_delete_facets(face);
    EXPECT_EQ(vt->use_count(), 1);
    vt->lose();
}

// A call out of sequence or beyond the announced counts raises OUT_OF_RANGE and leaves the mesh
// as it was, rather than print a message and hand out a mesh with a node or polygon missing.
TEST(SimpleIndexedMesh, ManagerRefusesOutOfOrderAndOversizedInput) {
    const err_mess_type out_of_range = kernel_api_errmod.message_code(5);
    SIMPLE_INDEXED_MESH_MANAGER mm;
    // Two polygons, three nodes and four polygon nodes: the limits are this tight so that each
    // refusal below runs into one of them.
    mm.announce_counts(2, 3, 4);
    // The pointer is fetched early so that the mesh can be inspected after each refused call. The
    // test deletes it at the end.
    SIMPLE_INDEXED_MESH* mesh = mm.mesh();
    std::string detail;
    EXPECT_EQ(catch_error([&] { mm.announce_indexed_node(1, par_pos(), position(), unit_vector()); }, &detail),
              out_of_range);
    EXPECT_NE(detail.find("announce_indexed_node out of sequence"), std::string::npos) << detail;
    EXPECT_EQ(mesh->get_nnode(), 0);
    // This manager's handles are simply the node numbers, unlike vertex pointers, so a polygon can
    // name its nodes through yf_number_handle.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mm.announce_indexed_node(i, par_pos(), position(i, 0, 0), unit_vector(0, 0, 1)), yf_number_handle(i));
    EXPECT_EQ(catch_error([&] { mm.announce_indexed_node(3, par_pos(), position(), unit_vector()); }), out_of_range);
    EXPECT_EQ(mesh->get_nnode(), 3);
    EXPECT_EQ(catch_error([&] { mm.start_indexed_polygon(0, 5); }), out_of_range);
    EXPECT_EQ(mesh->get_npoly(), 0);
    mm.start_indexed_polygon(0, 3);
    mm.announce_indexed_polynode(0, 0, yf_number_handle(2));
    mm.announce_indexed_polynode(0, 1, yf_number_handle(1));
    // Handle 7 names none of the three nodes. The refusal does not use up the corner: corner 2 is
    // still due, and the next call fills it with node 0.
    EXPECT_EQ(catch_error([&] { mm.announce_indexed_polynode(0, 2, yf_number_handle(7)); }), out_of_range);
    mm.announce_indexed_polynode(0, 2, yf_number_handle(0));
    EXPECT_EQ(catch_error([&] { mm.announce_indexed_polynode(0, 3, yf_number_handle(0)); }), out_of_range);
    EXPECT_EQ(mesh->get_npoly(), 1);
    EXPECT_EQ(mesh->get_sum_polynodes(), 3);
    EXPECT_EQ(mesh->get_npolynode(0), 3);
    EXPECT_EQ(mesh->get_polynode(0, 0), 2);
    EXPECT_EQ(mesh->get_polynode(0, 1), 1);
    EXPECT_EQ(mesh->get_polynode(0, 2), 0);
    // Reading past the last corner gives 0, which is also a valid node number, so a caller has to
    // check get_npolynode first.
    EXPECT_EQ(mesh->get_polynode(0, 3), 0);
    // 3 + 2 exceeds the four polygon nodes.
    EXPECT_EQ(catch_error([&] { mm.start_indexed_polygon(1, 2); }), out_of_range);
    EXPECT_EQ(mesh->get_npoly(), 1);
    const int* nodes = nullptr;
    // Starting at -1 shows that the call really writes a zero length for a polygon that does not
    // exist.
    int n = -1;
    mesh->get_polynode_array(5, nodes, n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(mesh->get_position(2).x(), 2.0);
    EXPECT_EQ(mesh->get_position(9).x(), 0.0);
    EXPECT_EQ(mesh->get_box().x_range().end_pt(), 2.0);
    delete mesh;
}

// The indexed manager refuses a node or polygon before its counts are announced in the same way.
TEST(IndexedMesh, ManagerRefusesOutputBeforeItsCounts) {
    const err_mess_type out_of_range = kernel_api_errmod.message_code(5);
    INDEXED_MESH_MANAGER mm;
    mm.begin_mesh_output(nullptr, nullptr, nullptr);
    std::string detail;
    // Node 0 would be the right first node; it is refused only because no counts were announced,
    // so there is no room for it yet.
    EXPECT_EQ(catch_error([&] { mm.announce_indexed_node(0, par_pos(), position(), unit_vector()); }, &detail),
              out_of_range);
    EXPECT_NE(detail.find("indexed mesh output: announce_indexed_node out of sequence"), std::string::npos) << detail;
    EXPECT_EQ(catch_error([&] { mm.start_indexed_polygon(0, 3); }), out_of_range);
}

TEST(SimpleIndexedMesh, ReplaceInListKeepsOneMeshPerKey) {
    // Both keys hold 0, so only their addresses tell them apart.
    int key_a = 0;
    int key_b = 0;
    SIMPLE_INDEXED_MESH* head = nullptr;
    auto* first = new SIMPLE_INDEXED_MESH(1, 1, 1);
    EXPECT_EQ(replace_in_list(first, head, &key_a), nullptr);
    auto* other = new SIMPLE_INDEXED_MESH(1, 1, 1);
    EXPECT_EQ(replace_in_list(other, head, &key_b), nullptr);
    auto* again = new SIMPLE_INDEXED_MESH(1, 1, 1);
    // The mesh stored under the same key is unlinked and returned, and the caller must delete it.
    // The list keeps its length of 2: `again` for the first key and `other` for the second.
    EXPECT_EQ(replace_in_list(again, head, &key_a), first);
    EXPECT_EQ(first->get_next(), nullptr);
    int length = 0;
    for (SIMPLE_INDEXED_MESH* mesh = head; mesh != nullptr; mesh = mesh->get_next()) ++length;
    EXPECT_EQ(length, 2);
    delete first;
    while (head != nullptr) {
        SIMPLE_INDEXED_MESH* next = head->get_next();
        delete head;
        head = next;
    }
}

TEST(TextManagers, PrinterWritesTheIndexedProtocol) {
    INDEXED_MESH_MANAGER_PRINTER mm;
    std::FILE* fp = std::tmpfile();
    mm.announce_counts(1, 2, 3);
    // Standard output is the fallback before a file is opened, after an open that failed, and
    // after a close, so the manager has a stream to write to in each of these states.
    EXPECT_EQ(mm.file(), stdout);
    mm.open_file("/nonexistent-directory/mesh.txt");
    EXPECT_EQ(mm.file(), stdout);
    mm.close_file();
    EXPECT_EQ(mm.file(), stdout);
    std::fclose(fp);

    const std::string path = std::string(::testing::TempDir()) + "meshor_printer.txt";
    mm.open_file(path.c_str());
    mm.announce_counts(1, 2, 3);
    // Node 0 is never announced, and the printer accepts that: it writes calls as they come and
    // does not check their sequence.
    void* h = mm.announce_indexed_node(1, par_pos(0.5, 0.25), position(1, 2, 3), unit_vector(0, 0, 1));
    mm.start_indexed_polygon(0, 2);
    mm.announce_indexed_polynode(0, 0, yf_number_handle(0));
    mm.announce_indexed_polynode(0, 1, h);
    mm.end_indexed_polygon(0);
    mm.close_file();
    // The file is read only after close_file, because buffered output may not have reached it
    // before.
    std::FILE* in = std::fopen(path.c_str(), "r");
    ASSERT_NE(in, nullptr);
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, in) != nullptr) text += buffer;
    std::fclose(in);
    // The header lists nodes before polygons, although announce_counts(1, 2, 3) takes polygons
    // first.
    EXPECT_EQ(text,
              "# INDEXED MESH\nnodes 2\npolygons 1\npolynodes 3\n"
              "node 1 vertex xyz 1.000000 2.000000 3.000000\n"
              "........uv xyz: 0.500000 0.250000 \n"
              "........normal xyz: 0.000000 0.000000 1.000000 \n"
              "polygon 0 nnode 2 nodes 0  1 \n");
    std::remove(path.c_str());
}

TEST(TextManagers, GlobalManagerPrintsThroughTheKernelOutput) {
    GLOBAL_MESH_MANAGER mm;
    EXPECT_EQ(mm.need_global_indexed_polygons(), 1);
    EXPECT_EQ(mm.null_node_id(), yf_number_handle(-1));
    const std::string text = printed([&](FILE* fp) {
        // The manager has no stream of its own, so the kernel's debug output is pointed at the
        // captured one. It is set back to null inside the lambda, so the kernel does not keep a
        // stream that belongs to the capture.
        set_debug_file(fp);
        mm.announce_counts(1, 3, 3);
        // The cast chooses among the overloads for vertex, edge and face, which a bare nullptr
        // could not do. The last argument is the parameter on the edge.
        EXPECT_EQ(mm.announce_global_node(2, static_cast<EDGE*>(nullptr), position(1, 2, 3), 0.5), yf_number_handle(2));
        mm.start_indexed_polygon(0, 3);
        mm.announce_indexed_polynode(0, 0, yf_number_handle(2));
        mm.end_indexed_polygon(0);
        set_debug_file(nullptr);
    });
    // The polygon line gives polygon 0, its announced size 3 and the one node it received, 2. The
    // text (nil) is how glibc prints a null pointer, so this expectation depends on that library.
    EXPECT_EQ(text,
              "polygons 1\nnodes 3\npolynodes 3\n"
              "node_at_edge 2 @(nil) 1.000000 2.000000 3.000000 0.500000\n"
              "polygon 0 3 2 \n");
}

TEST(StlManager, WritesOneFacetPerPolygon) {
    STL_MESH_MANAGER mm;
    EXPECT_EQ(mm.need_precount_of_global_indexed_polygons(), 1);
    const std::string text = printed([&](FILE* fp) {
        mm.set_output_file(fp);
        // The second run goes through the same manager, so nothing may carry over from the first:
        // it must write a complete solid again, header included.
        for (int run = 0; run < 2; ++run) {
            mm.begin_global_mesh_output(nullptr);
            // More is announced than follows: two polygons and seven polygon nodes, against one
            // polygon with four. The counts act as upper limits, and only what arrives is written.
            mm.announce_counts(2, 4, 7);
            const position p[4] = {position(0, 0, 0), position(1, 0, 0), position(1, 1, 0), position(0, 1, 0)};
            for (int i = 0; i < 4; ++i) mm.announce_global_node(i, static_cast<VERTEX*>(nullptr), p[i]);
            mm.start_indexed_polygon(0, 4);
            for (int k = 0; k < 4; ++k) mm.announce_indexed_polynode(0, k, yf_number_handle(k));
            mm.end_indexed_polygon(0);
            mm.end_global_mesh_output(nullptr);
        }
    });
    // No normal was announced; the manager gets (0, 0, 1) from the counter-clockwise nodes. The
    // quadrilateral stays one facet with four vertices and is not split into triangles.
    const std::string facet =
        "  facet normal 0.000000e+00 0.000000e+00 1.000000e+00\n"
        "    outer loop\n"
        "      vertex   0.000000e+00 0.000000e+00 0.000000e+00\n"
        "      vertex   1.000000e+00 0.000000e+00 0.000000e+00\n"
        "      vertex   1.000000e+00 1.000000e+00 0.000000e+00\n"
        "      vertex   0.000000e+00 1.000000e+00 0.000000e+00\n"
        "    endloop\n"
        "  endfacet\n";
    const std::string one = "solid ascii\n" + facet + "end solid\n";
    EXPECT_EQ(text, one + one);
}

// Polygons of any size are written whole (the node buffer grows).
TEST(StlManager, LargePolygonsAreWrittenWhole) {
    STL_MESH_MANAGER mm;
    const int n = 1500;
    const std::string text = printed([&](FILE* fp) {
        mm.set_output_file(fp);
        mm.announce_counts(1, n, n);
        for (int i = 0; i < n; ++i) {
            // The nodes are spread evenly over the unit circle, which makes one flat convex
            // polygon with 1500 distinct corners.
            const double a = 2 * M_PI * i / n;
            mm.announce_global_node(i, static_cast<FACE*>(nullptr), position(std::cos(a), std::sin(a), 0), par_pos());
        }
        mm.start_indexed_polygon(0, n);
        for (int k = 0; k < n; ++k) mm.announce_indexed_polynode(0, k, yf_number_handle(k));
        mm.end_indexed_polygon(0);
        mm.end_global_mesh_output(nullptr);
    });
    std::size_t vertices = 0;
    // The trailing space restricts the search to vertex lines, and going on from at + 1 keeps the
    // same hit from being found twice.
    for (std::size_t at = text.find("vertex "); at != std::string::npos; at = text.find("vertex ", at + 1)) ++vertices;
    EXPECT_EQ(vertices, static_cast<std::size_t>(n));
}

// A node or polygon that the manager cannot write raises an error, which the faceting call's
// frame turns into its outcome, instead of a message on the error stream and a solid with a
// facet missing.
TEST(StlManager, ANodeOrPolygonItCannotWriteRaisesAnError) {
    // Each case feeds a manager that already has its four nodes, then names the expected error
    // entry and a piece of the detail text, so an error raised for another reason does not pass.
    struct refusal_case {
        const char* name;
        std::function<void(STL_MESH_MANAGER&)> feed;
        int entry;  // of kernel_api_errmod
        const char* detail;
    };
    const int out_of_range = 5, too_few_sides = 7;
    // The points (0, 0), (1, 1), (2, 4) and (3, 9) lie on a parabola, so no three are in line and
    // a degenerate facet cannot be the cause of a refusal.
    auto node = [](STL_MESH_MANAGER& mm, int i) {
        mm.announce_global_node(i, static_cast<VERTEX*>(nullptr), position(i, i * i, 0));
    };
    const refusal_case cases[] = {
        {"node beyond the count", [&](STL_MESH_MANAGER& mm) { node(mm, 4); }, out_of_range, "node 4 is not among the 4"},
        {"polygon naming no node",
         [&](STL_MESH_MANAGER& mm) {
             // The polygon number 1 is accepted although no polygon 0 came before it; what is
             // refused is node 9, since only nodes 0 to 3 exist.
             mm.start_indexed_polygon(1, 2);
             mm.announce_indexed_polynode(1, 0, yf_number_handle(0));
             mm.announce_indexed_polynode(1, 1, yf_number_handle(9));
         },
         out_of_range, "polygon 1 names node 9"},
        {"nodes out of order",
         [&](STL_MESH_MANAGER& mm) {
             mm.start_indexed_polygon(0, 3);
             mm.announce_indexed_polynode(0, 0, yf_number_handle(0));
             mm.announce_indexed_polynode(0, 2, yf_number_handle(2));
         },
         out_of_range, "gets its node 2 where node 1 is due"},
        {"polygon of two nodes",
         [&](STL_MESH_MANAGER& mm) {
             // Starting a polygon of size 2 is accepted, as the case with node 9 also needs, so
             // the error about too few sides has to come from a later call.
             mm.start_indexed_polygon(3, 2);
             mm.announce_indexed_polynode(3, 0, yf_number_handle(0));
             mm.announce_indexed_polynode(3, 1, yf_number_handle(1));
             mm.end_indexed_polygon(3);
         },
         too_few_sides, "polygon 3 has 2 nodes"},
    };
    for (const refusal_case& c : cases) {
        // A fresh manager for each case keeps a half-fed polygon from one refusal out of the next.
        STL_MESH_MANAGER mm;
        std::string detail;
        err_mess_type raised = 0;
        printed([&](FILE* fp) {
            mm.set_output_file(fp);
            mm.announce_counts(1, 4, 4);
            // The valid nodes are fed outside catch_error, so an error from this setup is not
            // mistaken for the one under test.
            for (int i = 0; i < 4; ++i) node(mm, i);
            raised = catch_error([&] { c.feed(mm); }, &detail);
        });
        EXPECT_EQ(raised, kernel_api_errmod.message_code(c.entry)) << c.name;
        EXPECT_NE(detail.find(c.detail), std::string::npos) << c.name << ": " << detail;
    }
}

TEST(StlManager, ImposesItsOwnCopyOfTheRefinement) {
    auto* r = new REFINEMENT;
    r->set_surface_tol(0.125);
    {
        STL_MESH_MANAGER mm(r);
        ASSERT_NE(mm.refinement(), nullptr);
        EXPECT_NE(mm.refinement(), r);
        REFINEMENT* chosen = r;
        // The refinement is passed by reference and replaced: `chosen` goes in as `r` and comes
        // out as the manager's copy, with the same tolerance of 0.125. It is used only inside this
        // block, while the manager exists.
        mm.check_applicable_refinement(nullptr, YF_SURF_SPLINE, chosen);
        EXPECT_EQ(chosen, mm.refinement());
        EXPECT_EQ(chosen->get_surface_tol(), 0.125);
    }
    // A manager built without a refinement has nothing to impose and leaves the caller's choice as
    // it was.
    STL_MESH_MANAGER plain;
    REFINEMENT* chosen = r;
    plain.check_applicable_refinement(nullptr, YF_SURF_ALL, chosen);
    EXPECT_EQ(chosen, r);
    r->lose();
    flush_lost_entities();
}

TEST(MeshManager, DefaultsKeepOutputOffAndPassValuesThrough) {
    MESH_MANAGER mm;
    EXPECT_EQ(mm.need_counts(), 1);
    EXPECT_EQ(mm.need_indexed_polygons() + mm.need_coordinate_polygons() + mm.need_global_indexed_polygons(), 0);
    EXPECT_EQ(mm.query_search_order(), 4);
    EXPECT_EQ(mm.null_node_id(), yf_number_handle(-1));
    EXPECT_EQ(mm.announce_global_node(5, static_cast<VERTEX*>(nullptr), position()), yf_number_handle(5));
    EXPECT_EQ(mm.need_indexed_polyedges(), 1);
    EXPECT_EQ(mm.announce_indexed_polyedge(0, 0), yf_number_handle(-1));
    double stol = 0.1, hmax = 0.2, ntol = 15;
    // The tolerances are the same in both calls, so the answer turns on the last two arguments: 1
    // against 2 gives 1, and 2 against 2 gives 0.
    EXPECT_EQ(mm.check_edge_refinement(nullptr, stol, hmax, ntol, 1, 2), 1);
    EXPECT_EQ(mm.check_edge_refinement(nullptr, stol, hmax, ntol, 2, 2), 0);
    double ratio = 1.1;
    EXPECT_EQ(mm.need_edge_grading(ratio), 1);
    EXPECT_EQ(ratio, 1.1);
    auto* r = new REFINEMENT;
    // On a face the refinement decides: a new one answers 0, and grading mode 1 turns the answer
    // to 1.
    EXPECT_EQ(mm.need_edge_grading_on_face(nullptr, r, ratio), 0);
    r->set_grading_mode(1);
    EXPECT_EQ(mm.need_edge_grading_on_face(nullptr, r, ratio), 1);
    EXPECT_EQ(ratio, 1.1);
    // `ratio` is both input and output. It keeps the caller's 1.1 until the refinement has an
    // aspect ratio of its own, which then overwrites it with 2.0.
    r->set_grid_aspect_ratio(2.0);
    EXPECT_EQ(mm.need_edge_grading_on_face(nullptr, r, ratio), 1);
    EXPECT_EQ(ratio, 2.0);
    REFINEMENT* chosen = r;
    mm.check_applicable_refinement(nullptr, YF_SURF_ALL, chosen);
    EXPECT_EQ(chosen, r);
    r->lose();
    flush_lost_entities();
}
