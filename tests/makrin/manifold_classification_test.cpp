// Manifold classification of bodies, outer and inner shells and loops, and wire lengths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "makrin.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/errors.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/options.hxx"
#include "solcore/topology.hxx"
#include "constructors_fixture.hxx"

namespace {

// Adds nothing to the fixture it derives from; it gives these tests a suite name of their own.
class ManifoldClassification : public ConstructorsTest {};

// The outputs of one classification; the arrays are freed with the fixture.
struct classified {
    // The array members start as null so that the destructor can run after a refused
    // classification, which leaves them unset; delete[] on null does nothing.
    ENTITY_LIST* manifold = nullptr;
    ENTITY_LIST* sheets = nullptr;
    ENTITY_LIST wires;
    ENTITY_LIST laminar;
    ENTITY_LIST* nm_edges = nullptr;
    ENTITY_LIST* nm_vertices = nullptr;
    ~classified() {
        delete[] manifold;
        delete[] sheets;
        delete[] nm_edges;
        delete[] nm_vertices;
    }
    // The members are passed directly as the outputs, so the tests use a fresh object for each run
    // that succeeds.
    outcome run(BODY* body) {
        return api_manifold_class(body, manifold, sheets, wires, laminar, nm_edges, nm_vertices);
    }
};

// Number of lists before the final empty one.
int groups_in(const ENTITY_LIST* array) {
    // The array has no stored length; its end is the first empty list. It must therefore come from
    // a successful run, since a null array would be read at once.
    int n = 0;
    while (array[n].iteration_count() > 0) ++n;
    return n;
}

// The face may be the head of a chain linked with set_next, in which case the shell holds the
// whole chain.
BODY* sheet_body(FACE* face) {
    return new BODY(new LUMP(new SHELL(face)));
}

// Reverses every face and every loop of the shell, so that it bounds the outside of its box.
void turn_inside_out(SHELL* shell) {
    for (FACE* f = shell->first_face(); f != nullptr; f = f->next_face()) {
        // The face sense and the direction of its loops have to change together. Flipping only the
        // sense would leave each loop running the wrong way round about the new normal.
        f->set_sense(f->sense() == FORWARD ? REVERSED : FORWARD);
        for (LOOP* loop = f->loop(); loop != nullptr; loop = loop->next()) {
            // The ring is collected before any link is changed, because swapping next and previous
            // during the walk would send it back the way it came.
            std::vector<COEDGE*> ring;
            COEDGE* c = loop->start();
            do {
                ring.push_back(c);
                c = c->next();
            } while (c != nullptr && c != loop->start());
            for (COEDGE* r : ring) {
                // Both neighbours are read before either is overwritten. The ring A, B, C then
                // runs C, B, A, and the flipped sense makes each coedge follow its edge in the new
                // direction.
                COEDGE* next = r->next();
                COEDGE* previous = r->previous();
                r->set_next(previous);
                r->set_previous(next);
                r->set_sense(r->sense() == FORWARD ? REVERSED : FORWARD);
            }
        }
    }
}

// The loop's coedges in order.
std::vector<COEDGE*> coedges_of(LOOP* loop) {
    // The body of the loop runs before the test, so the start coedge is included although reaching
    // it again ends the walk. A null next ends an open chain.
    std::vector<COEDGE*> ring;
    COEDGE* c = loop->start();
    do {
        ring.push_back(c);
        c = c->next();
    } while (c != nullptr && c != loop->start());
    return ring;
}

// A face on the same plane and edges as `front`, facing the other way.
FACE* back_face_of(FACE* front) {
    // The back face gets new coedges on the same edges, taken in opposite order with opposite
    // senses: a front ring e0, e1, e2 becomes e2, e1, e0. Sharing the edges is what lets the
    // classification see the two faces as neighbours.
    std::vector<COEDGE*> ring = coedges_of(front->loop());
    std::vector<COEDGE*> back;
    for (auto it = ring.rbegin(); it != ring.rend(); ++it)
        back.push_back(new COEDGE((*it)->edge(), (*it)->sense() == FORWARD ? REVERSED : FORWARD));
    for (size_t i = 0; i < back.size(); ++i) {
        // The modulo links the last coedge to the first, which closes the ring.
        back[i]->set_next(back[(i + 1) % back.size()]);
        back[(i + 1) % back.size()]->set_previous(back[i]);
    }
    // Both faces use the same plane entity, and only the opposite sense makes their normals
    // differ.
    return new FACE(new LOOP(back[0]), nullptr, front->geometry(),
                    front->sense() == FORWARD ? REVERSED : FORWARD);
}

VERTEX* vertex_at(double x, double y, double z) { return new VERTEX(new APOINT(x, y, z)); }

// The two vertices must lie apart, since the direction is the normalised difference of their
// points. Each call makes a new edge, even between the same vertices, so faces that are to share
// an edge must be given the same one.
EDGE* line_edge(VERTEX* a, VERTEX* b) {
    const position pa = a->geometry()->coords();
    const position pb = b->geometry()->coords();
    return new EDGE(a, b, new STRAIGHT(pa, normalise(pb - pa)));
}

// A single-sided triangle on a, b, c; runs along `ab` when given (which joins a and b).
FACE* triangle(VERTEX* a, VERTEX* b, VERTEX* c, EDGE* ab = nullptr) {
    const position pa = a->geometry()->coords();
    const position pb = b->geometry()->coords();
    const position pc = c->geometry()->coords();
    if (ab == nullptr) ab = line_edge(a, b);
    // A given edge may run either way. If it starts at b, its coedge is reversed, so the ring
    // still goes from a to b to c and back to a.
    std::vector<COEDGE*> ring{new COEDGE(ab, ab->start() == a ? FORWARD : REVERSED),
                              new COEDGE(line_edge(b, c), FORWARD),
                              new COEDGE(line_edge(c, a), FORWARD)};
    for (size_t i = 0; i < ring.size(); ++i) {
        ring[i]->set_next(ring[(i + 1) % 3]);
        ring[(i + 1) % 3]->set_previous(ring[i]);
    }
    // The normal is the cross product of the sides from a, so the ring runs counterclockwise about
    // it: (0, 0, 0), (1, 0, 0), (0.5, 1, 0) gives +z. The points must not lie on one line.
    return new FACE(new LOOP(ring[0]), nullptr,
                    new PLANE(pa, normalise((pb - pa) * (pc - pa))), FORWARD);
}

// A closed loop of straight edges through the points in order.
LOOP* polygon_loop(const std::vector<position>& points) {
    // Each point becomes one vertex shared by the two edges that meet there. The last edge returns
    // to the first point by the modulo, so the first point must not be repeated at the end of the
    // list.
    std::vector<VERTEX*> v;
    for (const position& p : points) v.push_back(new VERTEX(new APOINT(p)));
    std::vector<COEDGE*> ring;
    for (size_t i = 0; i < v.size(); ++i)
        ring.push_back(new COEDGE(line_edge(v[i], v[(i + 1) % v.size()]), FORWARD));
    for (size_t i = 0; i < ring.size(); ++i) {
        ring[i]->set_next(ring[(i + 1) % ring.size()]);
        ring[(i + 1) % ring.size()]->set_previous(ring[i]);
    }
    return new LOOP(ring[0]);
}

}  // namespace

TEST_F(ManifoldClassification, BlockIsOneManifoldGroupOfSixFaces) {
    BODY* block = nullptr;
    ASSERT_TRUE(api_make_cuboid(2, 3, 4, block).ok());
    classified out;
    out.laminar.add(block);  // the laminar list is added to, never cleared
    out.wires.add(block);    // the wire edge list is cleared first
    ASSERT_TRUE(out.run(block).ok());
    // An assertion rather than an expectation, because the next lines index the first group.
    ASSERT_EQ(groups_in(out.manifold), 1);
    EXPECT_EQ(out.manifold[0].iteration_count(), 6);
    EXPECT_EQ(out.manifold[0][0], block->lump()->shell()->first_face());
    EXPECT_EQ(groups_in(out.sheets), 0);
    EXPECT_EQ(out.wires.iteration_count(), 0);
    EXPECT_EQ(out.laminar.iteration_count(), 1);
    EXPECT_EQ(groups_in(out.nm_edges), 0);
    EXPECT_EQ(groups_in(out.nm_vertices), 0);
    // Starting values that cannot be results show which outputs are written: the first two must
    // change, while the third argument must keep its 77.
    int sheets = -1, manifold = -1, spare = 77;
    shell_classification(block->lump()->shell(), sheets, manifold, spare);
    EXPECT_EQ(sheets, 0);
    EXPECT_EQ(manifold, 1);
    EXPECT_EQ(spare, 77);
    block->lose();
}

TEST_F(ManifoldClassification, SingleSidedSheetFaceIsAGroupOfItsOwn) {
    FACE* face = make_plface(position(0, 0, 0), position(1, 0, 0), position(0, 1, 0));
    ASSERT_NE(face, nullptr);
    BODY* body = sheet_body(face);
    classified out;
    ASSERT_TRUE(out.run(body).ok());
    ASSERT_EQ(groups_in(out.manifold), 1);
    EXPECT_EQ(out.manifold[0].iteration_count(), 1);
    EXPECT_EQ(out.manifold[0][0], face);
    EXPECT_EQ(groups_in(out.sheets), 0);
    int kind = -1;
    // An open sheet is reported as 2, while a closed shell gives 1 when it is outer and 0 when it
    // bounds a cavity.
    ASSERT_TRUE(api_shell_external(body->lump()->shell(), kind).ok());
    EXPECT_EQ(kind, 2);

    // A double-sided free sheet is not a manifold group but a sheet group.
    face->set_sides(DOUBLE_SIDED);
    face->set_cont(BOTH_OUTSIDE);
    // A second object takes the new results, so the arrays from the first run stay owned by the
    // first.
    classified again;
    ASSERT_TRUE(again.run(body).ok());
    EXPECT_EQ(groups_in(again.manifold), 0);
    ASSERT_EQ(groups_in(again.sheets), 1);
    EXPECT_EQ(again.sheets[0][0], face);
    body->lose();
}

TEST_F(ManifoldClassification, WireBodyListsItsEdgesAndLength) {
    // The edges meet at (3, 0, 0) and have lengths 3 and 4, which gives the total of 7 below.
    EDGE* edges[2] = {make_edge_line(position(0, 0, 0), position(3, 0, 0)),
                      make_edge_line(position(3, 0, 0), position(3, 4, 0))};
    BODY* wire = nullptr;
    ASSERT_TRUE(api_make_ewire(2, edges, wire).ok());
    classified out;
    ASSERT_TRUE(out.run(wire).ok());
    EXPECT_EQ(groups_in(out.manifold), 0);
    EXPECT_EQ(out.wires.iteration_count(), 2);
    // Only membership is checked; a lookup of zero or more means found, and the order of the edges
    // is left open.
    EXPECT_GE(out.wires.lookup(edges[0]), 0);
    EXPECT_GE(out.wires.lookup(edges[1]), 0);
    double length = 0;
    ASSERT_TRUE(api_wire_len(wire, length).ok());
    EXPECT_NEAR(length, 7.0, 1e-9);
    // The wire may hang directly on the body or inside its shell, and either place is accepted.
    // The length of the wire itself must equal that of the body.
    WIRE* own = wire->wire() != nullptr ? wire->wire() : wire->lump()->shell()->first_wire();
    ASSERT_TRUE(api_wire_len(own, length).ok());
    EXPECT_NEAR(length, 7.0, 1e-9);
    wire->lose();
}

TEST_F(ManifoldClassification, ShellsAndLoopsOfABlockAreOuter) {
    BODY* block = nullptr;
    ASSERT_TRUE(api_make_cuboid(2, 2, 2, block).ok());
    SHELL* shell = block->lump()->shell();
    int kind = -1;
    ASSERT_TRUE(api_shell_external(shell, kind).ok());
    EXPECT_EQ(kind, 1);
    int external = -1;
    ASSERT_TRUE(api_loop_external(shell->first_face()->loop(), &external).ok());
    EXPECT_EQ(external, 1);
    // Turned inside out, the same shell bounds a cavity: an inner shell.
    turn_inside_out(shell);
    // The same shell and the same geometry now give 0 instead of 1, so the answer depends on the
    // orientation of the faces.
    ASSERT_TRUE(api_shell_external(shell, kind).ok());
    EXPECT_EQ(kind, 0);
    block->lose();
}

TEST_F(ManifoldClassification, RefusedArguments) {
    BODY* block = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, block).ok());
    FACE* face = block->lump()->shell()->first_face();
    classified out;
    EXPECT_FALSE(out.run(nullptr).ok());
    // The cast only changes the static type. The entity is still a face, so the call has to find
    // out what it was really given.
    EXPECT_FALSE(out.run(reinterpret_cast<BODY*>(face)).ok());
    int kind = -1;
    EXPECT_FALSE(api_shell_external(nullptr, kind).ok());
    EXPECT_FALSE(api_loop_external(reinterpret_cast<LOOP*>(face), &kind).ok());
    double length = -1;
    // A block has no wire to measure, so even a valid body is refused here.
    EXPECT_FALSE(api_wire_len(block, length).ok());
    // The cast selects the overload for wires; a bare nullptr would fit the body overload equally
    // well.
    EXPECT_FALSE(api_wire_len(static_cast<WIRE*>(nullptr), length).ok());
    // Neither refused call may touch the output.
    EXPECT_EQ(length, -1);

    // Without argument checks the classification itself refuses a non-body with entry 17.
    // The shell and loop queries refuse the wrong entity too rather than reading it.
    find_option("api_checking")->set(0);
    outcome result = out.run(reinterpret_cast<BODY*>(face));
    outcome shell_result = api_shell_external(reinterpret_cast<SHELL*>(face), kind);
    outcome loop_result = api_loop_external(nullptr, &kind);
    find_option("api_checking")->set(1);
    EXPECT_EQ(result.error_number(), kernel_api_errmod.message_code(17));
    // A refused run leaves the array output null, so there is nothing to free.
    EXPECT_EQ(out.manifold, nullptr);
    EXPECT_EQ(shell_result.error_number(), kernel_api_errmod.message_code(15));
    EXPECT_EQ(loop_result.error_number(), kernel_api_errmod.message_code(10));
    EXPECT_EQ(kind, -1);
    block->lose();
}

TEST_F(ManifoldClassification, BackToBackFacesFormOneLaminarPair) {
    FACE* front = make_plface(position(0, 0, 0), position(1, 0, 0), position(0, 1, 0));
    ASSERT_NE(front, nullptr);
    FACE* back = back_face_of(front);
    // The back face is linked behind the front one before the body is built, so one shell holds
    // both.
    front->set_next(back);
    BODY* body = sheet_body(front);
    classified out;
    ASSERT_TRUE(out.run(body).ok());
    // The laminar output is one flat list with the two faces of a pair next to each other, not an
    // array of groups.
    ASSERT_EQ(out.laminar.iteration_count(), 2);
    EXPECT_EQ(out.laminar[0], front);
    EXPECT_EQ(out.laminar[1], back);
    // Faces reported as laminar do not appear again as manifold or sheet groups, and their shared
    // edges do not count as non-manifold.
    EXPECT_EQ(groups_in(out.manifold), 0);
    EXPECT_EQ(groups_in(out.sheets), 0);
    EXPECT_EQ(groups_in(out.nm_edges), 0);
    // Either face finds the other.
    EXPECT_EQ(find_laminar_face_ce(back, back->loop()->start()), front);
    body->lose();
}

TEST_F(ManifoldClassification, LooseWireAtAFaceVertexMakesItNonManifold) {
    FACE* face = make_plface(position(0, 0, 0), position(1, 0, 0), position(0, 1, 0));
    ASSERT_NE(face, nullptr);
    VERTEX* corner = face->loop()->start()->start();
    const position at = corner->geometry()->coords();
    // The stick rises 2 along z from the corner. It shares that vertex with the face but no edge.
    EDGE* stick = new EDGE(corner, new VERTEX(new APOINT(at + vector(0, 0, 2))),
                           new STRAIGHT(at, unit_vector(0, 0, 1)));
    // The edges of the face do not lead to the stick, so the corner has to record it as well.
    corner->add_edge(stick);
    auto* wc = new COEDGE(stick, FORWARD);
    // A wire of one edge has a ring of one coedge, which is its own next and previous.
    wc->set_next(wc);
    wc->set_previous(wc);
    BODY* body = sheet_body(face);
    // The wire hangs on the body while the face lies in the shell, so the contact is found only if
    // both are looked at together.
    body->set_wire(new WIRE(wc));
    classified out;
    ASSERT_TRUE(out.run(body).ok());
    ASSERT_EQ(out.wires.iteration_count(), 1);
    EXPECT_EQ(out.wires[0], stick);
    ASSERT_EQ(groups_in(out.nm_vertices), 1);
    // The first entry of a group is the vertex itself; the faces and wire edges that meet there
    // are looked up without regard to order.
    EXPECT_EQ(out.nm_vertices[0][0], corner);
    EXPECT_GE(out.nm_vertices[0].lookup(face), 0);
    EXPECT_GE(out.nm_vertices[0].lookup(stick), 0);
    double length = 0;
    ASSERT_TRUE(api_wire_len(body->wire(), length).ok());
    EXPECT_NEAR(length, 2.0, 1e-9);
    body->lose();
}

TEST_F(ManifoldClassification, ReversedEdgeAddsTheSameLength) {
    for (REVBIT sense : {FORWARD, REVERSED}) {
        // The points differ by 5 in y. In both cases the edge goes from a to b, but in the
        // reversed one the curve starts at b and runs towards a, so an end-minus-start length
        // along the curve would come out as -5 if the sense were ignored.
        const position a(1, 1, 0), b(1, 6, 0);
        auto* va = new VERTEX(new APOINT(a));
        auto* vb = new VERTEX(new APOINT(b));
        // A reversed edge runs against its curve: the curve points from b to a.
        EDGE* edge = sense == FORWARD ? new EDGE(va, vb, new STRAIGHT(a, unit_vector(0, 1, 0)))
                                      : new EDGE(va, vb, new STRAIGHT(b, unit_vector(0, -1, 0)),
                                                 REVERSED);
        auto* c = new COEDGE(edge, FORWARD);
        c->set_next(c);
        c->set_previous(c);
        BODY* body = new BODY(new WIRE(c));
        double length = 0;
        ASSERT_TRUE(api_wire_len(body, length).ok()) << sense;
        EXPECT_NEAR(length, 5.0, 1e-9) << sense;
        body->lose();
    }
}

TEST_F(ManifoldClassification, ThreeFacesOnOneEdgeMakeItNonManifold) {
    VERTEX* a = vertex_at(0, 0, 0);
    VERTEX* b = vertex_at(1, 0, 0);
    EDGE* spine = line_edge(a, b);
    // The three triangles stand on the spine at 0, 90 and 180 degrees about the x axis. They share
    // only that edge and its two vertices; their other sides are separate edges.
    FACE* f1 = triangle(a, b, vertex_at(0.5, 1, 0), spine);
    FACE* f2 = triangle(a, b, vertex_at(0.5, 0, 1), spine);
    FACE* f3 = triangle(a, b, vertex_at(0.5, -1, 0), spine);
    f1->set_next(f2);
    f2->set_next(f3);
    BODY* body = sheet_body(f1);
    classified out;
    ASSERT_TRUE(out.run(body).ok());
    // With three faces on the spine none is joined to another across it, so each face forms a
    // group of its own.
    ASSERT_EQ(groups_in(out.manifold), 3);
    ASSERT_EQ(groups_in(out.nm_edges), 1);
    EXPECT_EQ(out.nm_edges[0][0], spine);
    // The group holds the edge first and then its three faces, which makes 4 entries.
    EXPECT_EQ(out.nm_edges[0].iteration_count(), 4);
    for (FACE* f : {f1, f2, f3}) EXPECT_GE(out.nm_edges[0].lookup(f), 0);
    // The faces meet at a and b too, but they already meet along the spine there, so the vertices
    // are not reported separately.
    EXPECT_EQ(groups_in(out.nm_vertices), 0);
    body->lose();
}

TEST_F(ManifoldClassification, FacesTouchingAtOneVertexMakeItNonManifold) {
    VERTEX* apex = vertex_at(0, 0, 0);
    FACE* f1 = triangle(apex, vertex_at(1, 0, 0), vertex_at(0, 1, 0));
    FACE* f2 = triangle(apex, vertex_at(-1, 0, 0), vertex_at(0, 0, 1));
    // The triangles have no common edge, so the apex must record an edge from each of them for
    // both to be found from it.
    apex->add_edge(f2->loop()->start()->edge());
    // Checks the setup itself: one recorded edge for each face, or the result below would prove
    // nothing.
    ASSERT_EQ(apex->count_edges(), 2);
    f1->set_next(f2);
    BODY* body = sheet_body(f1);
    classified out;
    ASSERT_TRUE(out.run(body).ok());
    EXPECT_EQ(groups_in(out.manifold), 2);
    EXPECT_EQ(groups_in(out.nm_edges), 0);
    ASSERT_EQ(groups_in(out.nm_vertices), 1);
    EXPECT_EQ(out.nm_vertices[0][0], apex);
    // The vertex and the two faces make 3 entries.
    EXPECT_EQ(out.nm_vertices[0].iteration_count(), 3);
    EXPECT_GE(out.nm_vertices[0].lookup(f1), 0);
    EXPECT_GE(out.nm_vertices[0].lookup(f2), 0);
    body->lose();
}

TEST_F(ManifoldClassification, HoleLoopIsNotExternal) {
    // A square in z = 0 facing +z, with a triangular hole running the other way round.
    LOOP* outer = polygon_loop({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
    // Seen from +z these points run clockwise, (1, 1) to (2, 3) to (3, 1), while the outer square
    // runs counterclockwise. With the same plane for both, the direction of the loop tells a hole
    // from an outer boundary.
    LOOP* hole = polygon_loop({{1, 1, 0}, {2, 3, 0}, {3, 1, 0}});
    outer->set_next(hole);
    FACE* face = new FACE(outer, nullptr, new PLANE(position(0, 0, 0), unit_vector(0, 0, 1)));
    BODY* body = sheet_body(face);
    int external = -1;
    ASSERT_TRUE(api_loop_external(face->loop(), &external).ok());
    EXPECT_EQ(external, 1);
    ASSERT_TRUE(api_loop_external(face->loop()->next(), &external).ok());
    EXPECT_EQ(external, 0);
    body->lose();
}

TEST_F(ManifoldClassification, TracesGoToStandardOutputFromLevelThirty) {
    FACE* face = make_plface(position(0, 0, 0), position(1, 0, 0), position(0, 1, 0));
    ASSERT_NE(face, nullptr);
    BODY* body = sheet_body(face);
    ASSERT_NE(find_module_debug("maniclass"), nullptr);
    // One level below the threshold and one exactly on it, so the test fixes that 30 itself
    // already prints.
    for (int level : {20, 30}) {
        ASSERT_TRUE(set_module_debug("maniclass", level));
        classified out;
        // The capture encloses only the classification and ends before the next assertion, since a
        // failed assertion leaves the test and would leave standard output captured.
        testing::internal::CaptureStdout();
        outcome result = out.run(body);
        const std::string printed = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(result.ok());
        const bool on = level >= 30;
        // Comparing the search result with the expected flag covers both cases: the message must
        // be present at 30 and absent at 20.
        EXPECT_EQ(printed.find("Found sheet edge in find_manifold_partner_face\n") !=
                      std::string::npos, on) << level;
        EXPECT_EQ(printed.find("Making new lump shell in find_all_manifold_shells_from_shell\n") !=
                      std::string::npos, on) << level;
    }
    // The debug level outlives the test, so it is set back to zero to keep later tests quiet.
    set_module_debug("maniclass", 0);
    body->lose();
}
