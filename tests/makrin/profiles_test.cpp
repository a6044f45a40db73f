// Wire profiles put in order for sweeping, and bodies flattened into double-sided sheets.
#include "constructors_fixture.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology.hxx"
#include "topology_counts.hxx"

namespace {

// Most tests build a wire from points, hand one of its coedges to zq_check_wire and then read the
// links, senses and vertices it leaves behind. The function takes the coedge by reference and may
// replace it with the one the ordered chain starts from, so tests keep the original pointers in a
// vector for comparison. Unsuitable wires must raise an exception with a given sweep error. The
// last test builds a body with two shells and flattens it.
class Profiles : public ConstructorsTest {};

// A body may hold its wire directly or in the shell of its first lump. In the second case both the
// lump and the shell must exist, since neither is checked.
WIRE* wire_of(BODY* body) { return body->wire() != nullptr ? body->wire() : body->lump()->shell()->wire(); }

// Collects the coedges in order of their next links. An open wire ends where a coedge is its own
// next, a closed one where the next is the first again. The limit of 16 stops the walk if damaged
// links never lead to either.
std::vector<COEDGE*> chain_of(BODY* body) {
    std::vector<COEDGE*> c;
    COEDGE* x = wire_of(body)->coedge();
    for (int i = 0; i < 16 && x != nullptr; ++i) {
        c.push_back(x);
        if (x->next() == x || x->next() == c.front()) break;
        x = x->next();
    }
    return c;
}

// zq_check_wire on the coedge must raise the sweep error `entry`.
void expect_sweep_error(COEDGE* coedge, int entry, const char* what) {
    try {
        zq_check_wire(coedge);
        // Reached only when nothing was thrown. It records the failure without leaving the
        // function, so later refusals in the same test still run.
        ADD_FAILURE() << what << ": no error";
    } catch (const error_exception& e) {
        EXPECT_EQ(e.code(), kernel_sweep_errmod.message_code(entry)) << what;
    }
}

}  // namespace

// Neither case needs ordering: a coedge in a face's loop already has its neighbours, and a single
// coedge has none. The function must report 1 and leave both the pointer and the links as they
// were.
TEST_F(Profiles, LoopCoedgeAndSingleCoedgeAreLeftAlone) {
    BODY* block = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, block).ok());
    COEDGE* loop_coedge = faces_of(block)[0]->loop()->start();
    COEDGE* given = loop_coedge;
    EXPECT_EQ(zq_check_wire(given), 1);
    EXPECT_EQ(given, loop_coedge);
    block->lose();
    position line[2] = {{0, 0, 0}, {1, 0, 0}};
    BODY* single = make_poly_wire(nullptr, 2, line);
    COEDGE* only = wire_of(single)->coedge();
    COEDGE* next = only->next();
    EXPECT_EQ(zq_check_wire(only), 1);
    EXPECT_EQ(only->next(), next);
    single->lose();
}

TEST_F(Profiles, OpenWiresPlanarOrNotComeBackInOrder) {
    struct {
        const char* name;
        std::vector<position> points;
    } cases[] = {
        {"planar", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}},
        {"helix-like", {{1, 0, 0}, {0, 1, 0.5}, {-1, 0, 1}, {0, -1, 1.5}, {1, 0, 2}}},
    };
    for (auto& k : cases) {
        BODY* body = make_poly_wire(nullptr, static_cast<int>(k.points.size()), k.points.data());
        std::vector<COEDGE*> c = chain_of(body);
        ASSERT_EQ(c.size(), k.points.size() - 1) << k.name;
        // Starting from the last coedge shows that the function finds the wire's beginning itself
        // and moves the caller's pointer there.
        COEDGE* given = c.back();
        EXPECT_EQ(zq_check_wire(given), 1) << k.name;
        EXPECT_EQ(given, c[0]) << k.name;
        for (std::size_t i = 0; i + 1 < c.size(); ++i) {
            EXPECT_EQ(c[i]->next(), c[i + 1]) << k.name;
            EXPECT_EQ(c[i]->end(), c[i + 1]->start()) << k.name;
            EXPECT_EQ(c[i]->sense(), FORWARD) << k.name;
        }
        body->lose();
    }
}

TEST_F(Profiles, BackwardCoedgeIsTurnedAndRelinked) {
    position points[4] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    BODY* body = make_poly_wire(nullptr, 4, points);
    std::vector<COEDGE*> c = chain_of(body);
    ASSERT_EQ(c.size(), 3u);
    // The middle coedge drawn backwards: it now runs from the third point to the second, its
    // links following the ring rule.
    c[1]->set_sense(REVERSED);
    c[1]->set_previous(c[2]);
    c[1]->set_next(c[0]);
    COEDGE* given = c[2];
    EXPECT_EQ(zq_check_wire(given), 1);
    EXPECT_EQ(given, c[0]);
    EXPECT_EQ(wire_of(body)->coedge(), c[0]);
    EXPECT_EQ(c[1]->sense(), FORWARD);
    EXPECT_EQ(c[0]->next(), c[1]);
    EXPECT_EQ(c[1]->next(), c[2]);
    EXPECT_EQ(c[2]->previous(), c[1]);
    body->lose();
}

// A closed wire has no natural end to start from, so the coedge passed in decides. It stays as
// given, becomes the wire's first coedge, and the order runs on from it: 2, 3, 0.
TEST_F(Profiles, ClosedWireStartsFromTheCoedgeGiven) {
    position square[5] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
    BODY* body = make_poly_wire(nullptr, 5, square);
    std::vector<COEDGE*> c = chain_of(body);
    ASSERT_EQ(c.size(), 4u);
    COEDGE* given = c[2];
    EXPECT_EQ(zq_check_wire(given), 1);
    EXPECT_EQ(given, c[2]);
    EXPECT_EQ(wire_of(body)->coedge(), c[2]);
    EXPECT_EQ(c[2]->next(), c[3]);
    EXPECT_EQ(c[3]->next(), c[0]);
    body->lose();
}

TEST_F(Profiles, RefusalsRaiseTheSweepErrors) {
    // Three edges meeting at one vertex.
    WIRE* wire = make_isolated_wire_vertex(new APOINT(0, 0, 0));
    VERTEX* hub = wire->coedge()->start();
    for (const position& p : {position(1, 0, 0), position(0, 1, 0), position(-1, 0, 0)})
        add_wire_spur(hub, new APOINT(p), new STRAIGHT(straight(position(0, 0, 0), normalise(p - position(0, 0, 0)))));
    BODY* star = new BODY(wire);
    expect_sweep_error(wire->coedge(), 30, "a branched wire");
    star->lose();
    expect_sweep_error(nullptr, 28, "no coedge");
    position line[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    BODY* body = make_poly_wire(nullptr, 3, line);
    COEDGE* c = wire_of(body)->coedge();
    // A second coedge on the same edge gives c a partner, as where two faces meet. Such a coedge
    // is no plain profile, so it is refused.
    COEDGE* partner = new COEDGE(c->edge(), REVERSED, nullptr, nullptr);
    partner->set_wire(wire_of(body));
    expect_sweep_error(c, 38, "a partnered coedge");
    body->lose();
}

TEST_F(Profiles, BodyTo2dGivesOneLumpPerShellOfDoubleSidedFaces) {
    BODY* a = nullptr;
    BODY* b = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, a).ok());
    ASSERT_TRUE(api_make_cuboid(3, 3, 3, b).ok());
    // b's shell joins a's lump: one lump, two shells.
    SHELL* moved = b->lump()->shell();
    // b lets go of the shell before it is lost, so that losing b does not reach the shell that now
    // hangs under a's lump.
    b->lump()->set_shell(nullptr);
    moved->set_lump(a->lump());
    a->lump()->shell()->set_next(moved);
    b->lose();
    ASSERT_TRUE(api_body_to_2d(a).ok());
    int lumps = 0;
    for (LUMP* l = a->lump(); l != nullptr; l = l->next()) {
        ++lumps;
        EXPECT_EQ(l->body(), a);
        ASSERT_NE(l->shell(), nullptr);
        EXPECT_EQ(l->shell()->next(), nullptr);
        EXPECT_EQ(l->shell()->subshell(), nullptr);
    }
    // The two shells of one lump come out as two lumps with one shell each, and the 6 + 6 faces of
    // the blocks are all kept. Each face now hangs directly on its shell, with no subshell
    // between.
    EXPECT_EQ(lumps, 2);
    std::vector<FACE*> faces = faces_of(a);
    EXPECT_EQ(faces.size(), 12u);
    for (FACE* f : faces) {
        EXPECT_EQ(f->sides(), DOUBLE_SIDED);
        EXPECT_EQ(f->cont(), BOTH_OUTSIDE);
        EXPECT_EQ(f->subshell(), nullptr);
    }
    a->lose();
}
