// Element meshes: the mesh surface and composite curve equations against the affine
// interpolation of their nodes, the face built from a triangulated patch with its links
// between curve and surface elements, bad patches refused, and save, restore, copy and delete.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "save_round_trip.hxx"
#include "solcore/api_frame.hxx"
#include "element_mesh_patch.hxx"
#include "solcore/copy.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/element_mesh.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_errors.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace {

// Compares axis by axis, so tol bounds the deviation in each coordinate and not the distance
// between the points.
void expect_near(const position& a, const position& b, double tol = 1e-12) {
    EXPECT_NEAR(a.x(), b.x(), tol);
    EXPECT_NEAR(a.y(), b.y(), tol);
    EXPECT_NEAR(a.z(), b.z(), tol);
}

// Gives null when the face's geometry is not a MESHSURF. Most callers dereference the result at
// once, so they need a face made from a mesh.
const MESHSURF* mesh_of(const FACE* face) { return dynamic_cast<const MESHSURF*>(face->geometry()); }

int element_count(const MESHSURF* mesh) {
    int n = 0;
    for (const ELEM2D* e = mesh->first_element(); e != nullptr; e = e->next()) ++n;
    return n;
}

// Builds a fresh face from the grid patch for each test and deletes it afterwards. Tests compare
// the mesh with patch_, whose uv and coords arrays share one index per node.
class ElementMesh : public ::testing::Test {
protected:
    void SetUp() override { face_ = patch_.face(); }
    void TearDown() override { api_del_entity(face_); }
    // The reference belongs to the mesh of face_, so it is good only while that face exists.
    const meshsurf& surf() const { return mesh_of(face_)->mesh_equation(); }

    grid_patch patch_;
    FACE* face_ = nullptr;
};

TEST_F(ElementMesh, SurfaceGivesEveryNodeItsOwnCoordinates) {
    for (std::size_t i = 0; i < patch_.uv.size(); ++i) {
        const position p = surf().eval_position(patch_.uv[i]);
        // Compared exactly: at a node the surface must give the stored coordinates with no
        // rounding from interpolation. The way back from point to parameters is allowed 1e-12.
        EXPECT_EQ(p.x(), patch_.coords[i].x());
        EXPECT_EQ(p.y(), patch_.coords[i].y());
        EXPECT_EQ(p.z(), patch_.coords[i].z());
        const par_pos back = surf().param(patch_.coords[i]);
        EXPECT_NEAR(back.u, patch_.uv[i].u, 1e-12);
        EXPECT_NEAR(back.v, patch_.uv[i].v, 1e-12);
    }
}

TEST_F(ElementMesh, SurfaceIsAffineOnEachTriangle) {
    // (0.5, 0.25) lies in the triangle (0, 0), (1, 0), (1, 1): X = A + (u - v)(B - A) + v(C - B).
    position p;
    vector d[2];
    // The derivatives are constant on the triangle, d[0] = (1, 0, 0) and d[1] = (0, 1, 0.15). From
    // the origin, 0.5 d[0] + 0.25 d[1] gives (0.5, 0.25, 0.0375), the point expected below.
    surf().eval(par_pos(0.5, 0.25), p, d);
    expect_near(p, position(0.5, 0.25, 0.25 * 0.15));
    // Vectors are added to the origin so that expect_near, which takes positions, can compare
    // them.
    expect_near(position(0, 0, 0) + d[0], position(1, 0, 0));
    expect_near(position(0, 0, 0) + d[1], position(0, 1, 0.15));
    const unit_vector n = surf().eval_normal(par_pos(0.5, 0.25));
    // The normal is the unit vector of d[0] x d[1] = (0, -0.15, 1), so the order of u and v
    // decides which side it points to.
    expect_near(position(0, 0, 0) + n, position(0, 0, 0) + normalise(vector(0, -0.15, 1)));
    // A point off the surface along the normal has its foot where it was lifted from.
    position foot;
    unit_vector at_foot;
    par_pos uv;
    // The point is lifted by only 0.01, so its nearest point stays inside the same triangle and
    // the foot must return both p and its parameters.
    surf().point_perp(p + 0.01 * vector(n), foot, at_foot, nullptr, &uv);
    expect_near(foot, p);
    EXPECT_NEAR(uv.u, 0.5, 1e-12);
    EXPECT_NEAR(uv.v, 0.25, 1e-12);
    const par_box range = surf().param_range();
    EXPECT_EQ(range.u_range().start_pt(), 0.0);
    EXPECT_EQ(range.u_range().end_pt(), 2.0);
    EXPECT_EQ(range.v_range().end_pt(), 2.0);
}

TEST_F(ElementMesh, NegatedAndMovedSurfaces) {
    std::unique_ptr<surface> turned(surf().make_copy());
    // Works on a copy, as the fixture's own surface is still needed for the comparison of the
    // normals.
    turned->negate();
    const unit_vector n = surf().eval_normal(par_pos(1.5, 0.5));
    const unit_vector m = turned->eval_normal(par_pos(1.5, 0.5));
    // Both normals have unit length, so a dot product of -1 means exactly opposite directions. The
    // same parameters are used for both, because negation leaves the parametrisation in place and
    // only marks it left-handed.
    EXPECT_NEAR(n % m, -1.0, 1e-12);
    EXPECT_TRUE(turned->left_handed_uv());
    std::unique_ptr<surface> moved(surf().make_copy());
    *moved *= transf(matrix::identity(), 1.0, vector(0, 0, 5));
    // The corner at (2, 2) has height 0.6, and the translation adds 5.
    expect_near(moved->eval_position(par_pos(2, 2)), position(2, 2, 0.6 + 5));
    // The node passed in belongs to the original mesh. The moved equation answers with its own
    // transform applied, so a node at height 0 is reported at 5 while the entity keeps its
    // coordinates.
    EXPECT_EQ(static_cast<const meshsurf&>(*moved).node_position(mesh_of(face_)->first_element()->node(0)).z(), 5.0);
}

TEST_F(ElementMesh, EdgesAreCompositeCurvesThroughTheBoundaryNodes) {
    int coedges = 0;
    // The coedges form a ring, so the start is also the end condition. The test for a zero count
    // lets the first pass through.
    for (COEDGE* c = face_->loop()->start(); coedges == 0 || c != face_->loop()->start(); c = c->next()) {
        ++coedges;
        const auto* curve = dynamic_cast<const com_cur*>(c->edge()->geometry());
        ASSERT_NE(curve, nullptr);
        int elements = 0;
        for (const ELEM1D* e = curve->element(); e != nullptr; e = e->next()) {
            ++elements;
            EXPECT_EQ(e->equation(), &curve->curve_equation());
            // A curve element is tied to the mesh by an attribute looked up for that mesh. The
            // attribute leads on to the surface nodes at the element's ends and to the triangle
            // beside it.
            const ATTRIB_CURSURF* link = find_cursurf(e, mesh_of(face_));
            ASSERT_NE(link, nullptr);
            ASSERT_NE(link->start(), nullptr);
            // The surface node can be reached through the link or from the curve node, and both
            // ways must give the same entity.
            EXPECT_EQ(link->start(), linked_surface_node(e->start(), mesh_of(face_)));
            // A tolerance of 0 demands identical coordinates, so the curve node and the surface
            // node cannot have drifted apart.
            EXPECT_TRUE(same_point(link->start()->coords(), e->start()->coords(), 0.0));
            EXPECT_TRUE(same_point(link->end()->coords(), e->end()->coords(), 0.0));
            // The surface element bounded by the curve element has that side.
            const auto* element = dynamic_cast<const ELEM2D*>(link->surf_attrib()->owner());
            ASSERT_NE(element, nullptr);
            // Side i of a triangle runs from node i to node i + 1. The curve element must run the
            // same way, with its start at node i.
            EXPECT_EQ(element->node(link->start_side()), link->start());
            EXPECT_EQ(element->node(link->start_side() + 1), link->end());
            // The link is held from both sides: the attribute on the triangle must name this curve
            // element as its user.
            EXPECT_EQ(link->surf_attrib()->user(), e);
        }
        // The patch is a grid of 2 by 2 squares. Each boundary edge therefore has two elements,
        // and splitting each square in two gives the 8 triangles counted below.
        EXPECT_EQ(elements, 2);
        EXPECT_TRUE(same_point(c->edge()->start_pos(), c->start()->geometry()->coords(), resabs));
    }
    EXPECT_EQ(coedges, 4);
    EXPECT_EQ(element_count(mesh_of(face_)), 8);
    // The centre node is used by six triangles.
    const P2NODE* centre = mesh_of(face_)->first_element()->node(2);
    EXPECT_TRUE(same_point(centre->coords(), patch_.coords[4], 0.0));
    EXPECT_EQ(centre->element_count(), 6);
}

TEST_F(ElementMesh, CompositeCurveIsThePolylineOfItsNodes) {
    // The lower edge passes through nodes at x = 0, 1 and 2 with y and z zero, so its parameter
    // equals x.
    const curve& eq = face_->loop()->start()->edge()->geometry()->equation();
    EXPECT_EQ(eq.type(), compcurv_type);
    EXPECT_EQ(eq.param_range().start_pt(), 0.0);
    EXPECT_EQ(eq.param_range().end_pt(), 2.0);
    EXPECT_FALSE(eq.closed());
    // Takes both ends, the inner node at 1 and a point inside each of the two elements, so the
    // change from one element to the next is covered.
    for (double t : {0.0, 0.25, 1.0, 1.5, 2.0}) {
        expect_near(eq.eval_position(t), position(t, 0, 0));
        EXPECT_NEAR(eq.param(eq.eval_position(t)), t, 1e-12);
    }
    std::unique_ptr<curve> back(eq.make_copy());
    back->negate();
    // Negation maps t to -t: the range [0, 2] becomes [-2, 0], parameter -0.5 gives the point that
    // was at 0.5, and the derivative changes sign.
    EXPECT_EQ(back->param_range().start_pt(), -2.0);
    expect_near(back->eval_position(-0.5), position(0.5, 0, 0));
    EXPECT_NEAR(back->eval_deriv(-0.5).x(), -1.0, 1e-12);
    const auto& cc = static_cast<const compcurv&>(eq);
    // node_at answers only at the parameter of a node. 0.5 lies inside the first element and gives
    // null.
    ASSERT_NE(cc.node_at(1.0), nullptr);
    EXPECT_EQ(cc.node_at(1.0)->t(), 1.0);
    EXPECT_EQ(cc.node_at(0.5), nullptr);
}

// Curve nodes inside the sides of the lower edge (at u = 0.5, 1.25 and 1.75) and of the right
// one (at v = 0.5): the mesh does not conform there.
grid_patch non_conforming_patch() {
    grid_patch patch;
    // Each entry names the node where a boundary side starts and a fraction along that side: {1,
    // 0.75} is u = 1 + 0.75 = 1.75, and {2, 0.5} is v = 0.5 on the right edge. 1.75 is listed
    // before 1.25, so the nodes must be put in order along the edge when the face is built.
    patch.side_nodes = {{1, 0.75}, {0, 0.5}, {1, 0.25}, {2, 0.5}};
    return patch;
}

// The curve elements of a composite curve with, for each, whether its ends have surface nodes.
struct element_ends {
    double t0, t1;
    bool start_node, end_node;
};

// Walks the curve elements of one coedge and checks each link on the way. The result has one entry
// per linked element, in curve order, with a flag for each end telling whether the link has a
// surface node there.
std::vector<element_ends> ends_of(const COEDGE* coedge, const MESHSURF* mesh) {
    std::vector<element_ends> out;
    const auto* curve = dynamic_cast<const com_cur*>(coedge->edge()->geometry());
    for (const ELEM1D* e = curve->element(); e != nullptr; e = e->next()) {
        const ATTRIB_CURSURF* link = find_cursurf(e, mesh);
        EXPECT_NE(link, nullptr);
        // The failure is already recorded above. Skipping the element avoids a null dereference,
        // and the shorter result then also fails the callers' size checks.
        if (link == nullptr) continue;
        const auto* element = dynamic_cast<const ELEM2D*>(link->surf_attrib()->owner());
        EXPECT_EQ(link->start_side(), link->end_side());
        // Both curve nodes lie on the linked side of the linked triangle.
        const position a = element->node(link->start_side())->coords();
        const position b = element->node(link->start_side() + 1)->coords();
        for (const P1NODE* n : {e->start(), e->end()}) {
            // f is the place of the node along the side, 0 at a and 1 at b. A curve node at u =
            // 0.5 on the side from (0, 0) to (1, 0) gives 0.5. The range check keeps the node
            // within the side, and the distance check below keeps it on the line.
            const double f = ((n->coords() - a) % (b - a)) / ((b - a) % (b - a));
            EXPECT_GE(f, 0.0);
            EXPECT_LE(f, 1.0);
            EXPECT_LT(((a + f * (b - a)) - n->coords()).len(), 1e-12);
        }
        out.push_back({e->start()->t(), e->end()->t(), link->start() != nullptr, link->end() != nullptr});
    }
    return out;
}

TEST(ElementMeshSideNodes, CurveNodesInsideSidesAreLinkedToTheSideWithoutSurfaceNodes) {
    const grid_patch patch = non_conforming_patch();
    FACE* face = patch.face();
    const MESHSURF* mesh = mesh_of(face);
    COEDGE* lower = face->loop()->start();
    const std::vector<element_ends> bottom = ends_of(lower, mesh);
    ASSERT_EQ(bottom.size(), 5u);
    // The nodes at 0, 0.5, 1, 1.25, 1.75 and 2 bound five elements. Only 0, 1 and 2 are nodes of
    // the mesh, so the ends at the other three have no surface node, and the element from 1.25 to
    // 1.75 has none at all.
    const element_ends expected[] = {{0, 0.5, true, false},    {0.5, 1, false, true},     {1, 1.25, true, false},
                                     {1.25, 1.75, false, false}, {1.75, 2, false, true}};
    for (std::size_t i = 0; i < bottom.size(); ++i) {
        EXPECT_NEAR(bottom[i].t0, expected[i].t0, 1e-12) << i;
        EXPECT_NEAR(bottom[i].t1, expected[i].t1, 1e-12) << i;
        EXPECT_EQ(bottom[i].start_node, expected[i].start_node) << i;
        EXPECT_EQ(bottom[i].end_node, expected[i].end_node) << i;
    }
    // The right edge has one extra node and so three elements. The upper edge has none and keeps
    // its two.
    EXPECT_EQ(ends_of(lower->next(), mesh).size(), 3u);
    EXPECT_EQ(ends_of(lower->next()->next(), mesh).size(), 2u);
    // The inner node has no surface node of its own.
    const auto& eq = static_cast<const compcurv&>(lower->edge()->geometry()->equation());
    ASSERT_NE(eq.node_at(0.5), nullptr);
    EXPECT_EQ(linked_surface_node(eq.node_at(0.5), mesh), nullptr);
    EXPECT_NE(linked_surface_node(eq.node_at(1.0), mesh), nullptr);
    // Saved and restored, the links keep their missing ends.
    ENTITY_LIST list;
    list.add(face);
    const std::string bytes = save_list(list, /*text=*/true);
    ENTITY_LIST restored;
    ASSERT_TRUE(restore_list(bytes, true, restored).ok());
    auto* copy = dynamic_cast<FACE*>(restored[0]);
    ASSERT_NE(copy, nullptr);
    // The same walk runs on the restored face with the restored mesh, so its checks of links,
    // sides and positions are repeated there as well.
    const std::vector<element_ends> again = ends_of(copy->loop()->start(), mesh_of(copy));
    ASSERT_EQ(again.size(), bottom.size());
    for (std::size_t i = 0; i < again.size(); ++i) {
        EXPECT_EQ(again[i].start_node, bottom[i].start_node);
        EXPECT_EQ(again[i].end_node, bottom[i].end_node);
    }
    // The restored face is an entity of its own, so both faces have to be deleted.
    api_del_entity(copy);
    api_del_entity(face);
}

TEST(ElementMeshSideNodes, SideNodesOffTheBoundaryOrOutsideTheirSideAreRefused) {
    const struct {
        const char* name;
        std::vector<element_side_node> side_nodes;
    } cases[] = {
        {"centre node starts no boundary side", {{4, 0.5}}},
        {"fraction 0", {{0, 0.0}}},
        {"fraction 1", {{0, 1.0}}},
        {"two nodes at one place", {{0, 0.5}, {0, 0.5}}},
    };
    for (const auto& c : cases) {
        grid_patch patch;
        patch.side_nodes = c.side_nodes;
        // Entities lost earlier still count as live until they are flushed. Flushing first keeps a
        // later flush from changing the count that is compared at the end.
        flush_lost_entities();
        const long live = live_entity_count();
        try {
            patch.face();
            ADD_FAILURE() << c.name << ": no error raised";
        } catch (const error_exception& e) {
            EXPECT_EQ(e.code(), geometry_errmod.message_code(GEOMETRY_BAD_ELEMENT_MESH)) << c.name;
            EXPECT_FALSE(e.detail().empty()) << c.name;
        }
        // A refused patch must leave no entity behind, whether the error came before anything was
        // made or the partial result was freed.
        EXPECT_EQ(live_entity_count(), live) << c.name;
    }
}

// Input for make_element_mesh_face with exactly one thing wrong. Triangles and corners hold
// indices into uv.
struct bad_patch_case {
    const char* name;
    std::vector<par_pos> uv;
    std::vector<std::array<int, 3>> triangles;
    std::vector<int> corners;
};

TEST(ElementMeshErrors, BadPatchesAreRefusedBeforeAnythingIsMade) {
    const std::vector<par_pos> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The two triangles share only node 2, so the boundary passes through that node twice.
    const std::vector<par_pos> bowtie{{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}};
    // The two triangles have no node in common, so there are two separate boundaries where one is
    // required.
    const std::vector<par_pos> apart{{0, 0}, {1, 0}, {0, 1}, {5, 0}, {6, 0}, {5, 1}};
    // In the case of the inner corner, nodes 0, 1 and 2 surround node 3, and three triangles meet
    // there. Node 3 is on no boundary side and cannot be a corner.
    const bad_patch_case cases[] = {
        {"no triangles", square, {}, {0}},
        {"no corners", square, {{0, 1, 2}}, {}},
        {"index out of range", square, {{0, 1, 7}}, {0}},
        {"clockwise triangle", square, {{0, 2, 1}}, {0}},
        {"side used twice", square, {{0, 1, 2}, {0, 1, 2}}, {0}},
        {"corner inside", {{0, 0}, {2, 0}, {1, 2}, {1, 0.5}}, {{0, 1, 3}, {1, 2, 3}, {2, 0, 3}}, {3}},
        {"boundary touches itself", bowtie, {{0, 1, 2}, {2, 3, 4}}, {0}},
        {"two pieces", apart, {{0, 1, 2}, {3, 4, 5}}, {0}},
    };
    for (const bad_patch_case& c : cases) {
        std::vector<position> coords;
        // The coordinates repeat uv at height 0, so positions and parameters agree and the fault
        // lies in the triangles or corners alone.
        for (const par_pos& p : c.uv) coords.emplace_back(p.u, p.v, 0.0);
        flush_lost_entities();
        const long live = live_entity_count();
        try {
            make_element_mesh_face(c.uv, coords, c.triangles, c.corners);
            ADD_FAILURE() << c.name << ": no error raised";
        } catch (const error_exception& e) {
            EXPECT_EQ(e.code(), geometry_errmod.message_code(GEOMETRY_BAD_ELEMENT_MESH)) << c.name;
            EXPECT_FALSE(e.detail().empty()) << c.name;
        }
        EXPECT_EQ(live_entity_count(), live) << c.name;
    }
}

// The mesh of a restored or copied face: its own entities, its equation naming its own surface,
// and the same nodes and links as the original.
void expect_same_mesh(const FACE* original, const FACE* other) {
    // An ASSERT that fails in here leaves only this function. The callers still go on to delete
    // the face they made.
    const MESHSURF* a = mesh_of(original);
    const MESHSURF* b = mesh_of(other);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // The equation points back at its mesh entity. If a copy still named the original, it would be
    // left with a dangling pointer once that was deleted.
    EXPECT_EQ(b->mesh_equation().mesh(), b);
    ASSERT_EQ(element_count(b), element_count(a));
    // Both element lists are walked in step. The equal counts asserted above keep f from running
    // out before e does.
    for (const ELEM2D *e = a->first_element(), *f = b->first_element(); e != nullptr; e = e->next(), f = f->next()) {
        EXPECT_NE(e, f);
        EXPECT_EQ(f->surface(), b);
        ASSERT_EQ(f->node_count(), e->node_count());
        for (int i = 0; i < e->node_count(); ++i) {
            EXPECT_TRUE(same_point(f->node(i)->coords(), e->node(i)->coords(), 0.0));
            EXPECT_EQ(f->node(i)->uv(), e->node(i)->uv());
            // The number of triangles using a node has to match too, which shows that nodes are
            // shared in the new mesh as before and not made once per triangle.
            EXPECT_EQ(f->node(i)->element_count(), e->node(i)->element_count());
        }
    }
    const auto* curve = dynamic_cast<const com_cur*>(other->loop()->start()->edge()->geometry());
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->curve_equation().get_com_cur(), curve);
    const ELEM1D* e = curve->element();
    ASSERT_NE(e, nullptr);
    const ATTRIB_CURSURF* link = find_cursurf(e, b);
    ASSERT_NE(link, nullptr);
    // Checks the circle within the new entities: from curve element to link, to the attribute on
    // the triangle, and back to the same curve element.
    EXPECT_EQ(link->surf_attrib()->user(), e);
    EXPECT_EQ(dynamic_cast<const ELEM2D*>(link->surf_attrib()->owner())->surface(), b);
    expect_near(b->mesh_equation().eval_position(par_pos(0.5, 0.25)),
                a->mesh_equation().eval_position(par_pos(0.5, 0.25)));
    expect_near(curve->equation().eval_position(1.5), position(1.5, 0, 0));
}

TEST_F(ElementMesh, SaveAndRestoreKeepTheMesh) {
    // Both the text and the binary form must carry the mesh.
    for (bool text : {true, false}) {
        ENTITY_LIST list;
        list.add(face_);
        const std::string bytes = save_list(list, text);
        ENTITY_LIST restored;
        const outcome result = restore_list(bytes, text, restored);
        ASSERT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
        ASSERT_EQ(restored.count(), 1);
        auto* face = dynamic_cast<FACE*>(restored[0]);
        ASSERT_NE(face, nullptr);
        expect_same_mesh(face_, face);
        // The fixture deletes only face_, so each restored face is deleted in its own pass.
        api_del_entity(face);
    }
}

TEST_F(ElementMesh, CopyHasItsOwnMesh) {
    ENTITY* copy = nullptr;
    ASSERT_TRUE(api_copy_entity(face_, copy).ok());
    auto* face = dynamic_cast<FACE*>(copy);
    ASSERT_NE(face, nullptr);
    expect_same_mesh(face_, face);
    api_del_entity(face);
}

TEST(ElementMeshLifetime, LosingTheFaceLosesItsMesh) {
    // The patch is a temporary that is gone after this statement, so the face cannot depend on it.
    FACE* face = grid_patch().face();
    // One entity of each kind is fetched before the face is lost, while the path from the face to
    // its mesh and links is still intact.
    const MESHSURF* mesh = mesh_of(face);
    const ELEM2D* element = mesh->first_element();
    const P2NODE* node = element->node(0);
    const auto* curve = dynamic_cast<const com_cur*>(face->loop()->start()->edge()->geometry());
    const ELEM1D* edge_element = curve->element();
    const P1NODE* edge_node = edge_element->end();
    const ATTRIB_CURSURF* link = find_cursurf(edge_element, mesh);
    const ATTRIB_SURFBACK* back = link->surf_attrib();
    face->lose();
    // Lost entities remain readable until the flush, so their state is tested first. After the
    // flush these pointers must not be used.
    for (const ENTITY* e : std::vector<const ENTITY*>{mesh, element, node, curve, edge_element, edge_node, link, back})
        EXPECT_TRUE(e->is_lost());
    flush_lost_entities();
}

TEST(ElementMeshLifetime, AFailedFunctionFreesTheMeshItMade) {
    flush_lost_entities();
    const long live = live_entity_count();
    long made = 0;
    const outcome result = api_frame("mesh_then_fail", [&] {
        grid_patch().face();
        // Counted inside the frame, since the failure below frees the entities and the number
        // could not be read afterwards.
        made = live_entity_count() - live;
        // Raises the error after the face is complete. The frame turns it into a failed outcome
        // and has to remove everything the function made.
        sys_error(kernel_api_errmod.message_code(0));
    });
    EXPECT_FALSE(result.ok());
    // Face, loop, 4 coedges, 4 edges, 4 vertices and points, 4 curves, the surface; 9 + 12
    // nodes, 8 + 8 elements and 16 links.
    EXPECT_GE(made, 76);
    EXPECT_EQ(live_entity_count(), live);
}

}  // namespace
