// Transforming a body: every entity's attributes hear the transform once, in the documented
// order; reflections keep loops counterclockwise about the outward normals and never leave a
// reflecting body transform; singular transforms are refused and change nothing.
#include "topology_box_fixture.hxx"

#include "solcore/attrib.hxx"
#include "solcore/copy.hxx"
#include "solcore/geometry_errors.hxx"
#include "solcore/plane.hxx"
#include "solcore/topology_queries.hxx"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The transform is held by value, so an entry stays valid after the trans_owner call that supplied
// the reference has returned. The owner pointer is only borrowed.
struct heard {
    ENTITY* owner;
    transf t;
};

}  // namespace

// Notes the owner and the transform of every trans_owner it gets.
class TEST_TRANS_LOG : public ATTRIB_SYS {
    ENTITY_FUNCTIONS(TEST_TRANS_LOG, ATTRIB_SYS)
public:
    // Both arguments have defaults so the class can be built without any. With a null log the
    // attribute is inert, because trans_owner then records nothing.
    explicit TEST_TRANS_LOG(ENTITY* owner = nullptr, std::vector<heard>* log = nullptr)
        : ATTRIB_SYS(owner), log_(log) {}
    void trans_owner(const transf& t) override {
        if (log_ != nullptr) log_->push_back({entity(), t});
    }

private:
    // Borrowed from the fixture, so the vector must outlive every attribute that points at it.
    std::vector<heard>* log_ = nullptr;
};
ENTITY_TYPE_DECL(TEST_TRANS_LOG)
ENTITY_IMPLEMENT(TEST_TRANS_LOG, ATTRIB_SYS, "test_trans_log")
ENTITY_DEFAULT_HELPERS(TEST_TRANS_LOG, ATTRIB_SYS)

namespace {

// The documented order of the groups: body, lumps, shells, subshells, wires, faces, loops,
// coedges, edges, vertices, then surfaces, pcurves, curves, points.
int group_rank(const ENTITY* e) {
    // The index in this table is the rank, so the order of the entries is itself the expected
    // order: a face is 5, a loop 6, a point 13.
    bool (*const tests[])(const ENTITY*) = {is_BODY,   is_LUMP, is_SHELL,   is_SUBSHELL, is_WIRE,
                                            is_FACE,   is_LOOP, is_COEDGE,  is_EDGE,     is_VERTEX,
                                            is_SURFACE, is_PCURVE, is_CURVE, is_APOINT};
    for (int i = 0; i < static_cast<int>(std::size(tests)); ++i)
        if (tests[i](e)) return i;
    // An entity of no listed group ranks -1, which fails the order check, since the rank there
    // starts at 0.
    return -1;
}

// A 2 x 3 x 4 box with geometry and a logging attribute on every entity it holds.
class TransformNotifications : public ::testing::Test {
protected:
    void SetUp() override {
        ENTITY_LIST all;
        all.add(box_.body);
        // Every getter adds to the same list, which already holds the body.
        for (auto get : {get_lumps, get_shells, get_faces, get_loops, get_coedges, get_edges, get_vertices})
            get(box_.body, all);
        // The loop appends geometry to the list it walks, so the count is taken beforehand and
        // only the topology is visited.
        for (int i = 0, n = all.count(); i < n; ++i) {
            if (is_FACE(all[i])) all.add(static_cast<FACE*>(all[i])->geometry());
            if (is_EDGE(all[i])) all.add(static_cast<EDGE*>(all[i])->geometry());
            if (is_VERTEX(all[i])) all.add(static_cast<VERTEX*>(all[i])->geometry());
        }
        // The count is read afresh here, so the geometry added above gets its attribute too.
        for (int i = 0; i < all.count(); ++i) {
            new TEST_TRANS_LOG(all[i], &log_);
            owners_.push_back(all[i]);
        }
    }
    void TearDown() override {
        // A test may already have lost the body, and it must not be deleted a second time.
        if (!box_.body->is_lost()) delete_body(box_.body);
        flush_lost_entities();
    }

    // Every owner heard exactly once, the groups came in order, and each heard `expected`.
    void expect_heard_once_in_order(const transf& expected) {
        // A failed ASSERT leaves only this helper, not the calling test. Equal sizes, no repeats
        // and every owner found together prove that each one heard exactly once.
        ASSERT_EQ(log_.size(), owners_.size());
        std::vector<ENTITY*> seen;
        int rank = 0;
        for (const heard& h : log_) {
            EXPECT_EQ(std::count(seen.begin(), seen.end(), h.owner), 0) << "heard twice";
            seen.push_back(h.owner);
            // The rank may stay level within a group but may not fall: a face (5) after a loop (6)
            // is out of order.
            EXPECT_GE(group_rank(h.owner), rank) << h.owner->type_name() << " out of order";
            rank = group_rank(h.owner);
            EXPECT_TRUE(h.t.equal(expected, 1e-12)) << h.owner->type_name();
        }
        for (ENTITY* owner : owners_) EXPECT_EQ(std::count(seen.begin(), seen.end(), owner), 1);
    }

    // Each face's loop runs counterclockwise about its outward normal, in space.
    void expect_loops_counterclockwise() {
        // Points are compared in space, so the check holds whether a transform was kept on the
        // body or worked into the geometry.
        transf placement = get_owner_transf(box_.body);
        for (FACE* face : box_.faces) {
            vector newell;
            COEDGE* first = face->loop()->start();
            COEDGE* c = first;
            do {
                position a = c->start_pos() * placement;
                position b = c->end_pos() * placement;
                // Here * is the cross product. Summed round a closed loop, it gives twice the area
                // along the counterclockwise normal: the unit square in z = 0 gives (0, 0, 2).
                newell = newell + vector(a.x(), a.y(), a.z()) * vector(b.x(), b.y(), b.z());
                c = c->next();
            } while (c != first);
            const auto& pl = static_cast<const plane&>(face->geometry()->equation());
            vector outward = (face->sense() == FORWARD ? pl.normal() : -pl.normal()) * placement;
            // A reflection turns a cross product against the carried normal, so the sign is
            // flipped back to compare with newell.
            if (placement.reflect()) outward = -outward;
            EXPECT_GT(newell % outward, 0.0);
        }
    }

    hand_made_box box_{2.0, 3.0, 4.0, /*with_geometry=*/true};
    // Members are destroyed in reverse order, so this vector goes before box_. TearDown therefore
    // has to delete the body, whose attributes point here, while the fixture is still whole.
    std::vector<heard> log_;
    std::vector<ENTITY*> owners_;
};

struct transform_case {
    const char* name;
    transf t;
};

// The last two both reflect, since negating three axes has a negative determinant. The tests run
// these in turn on one body, so each acts on the result of those before it.
const transform_case moves[] = {
    {"translation", translate_transf(vector(1, 2, 3))},
    {"scaling", scale_transf(2.0)},
    {"mirror", reflect_transf(vector(1, 0, 0))},
    {"point reflection", scale_transf(-1.0)},
};

TEST_F(TransformNotifications, ApplyTransfTellsEveryEntityOnce) {
    for (const transform_case& c : moves) {
        SCOPED_TRACE(c.name);
        log_.clear();
        ASSERT_TRUE(api_apply_transf(box_.body, c.t).ok());
        // Only the new move is expected, not the product with the earlier ones.
        expect_heard_once_in_order(c.t);
        expect_loops_counterclockwise();
        EXPECT_FALSE(get_owner_transf(box_.body).reflect());
    }
}

TEST_F(TransformNotifications, TransformEntityTellsEveryEntityOnce) {
    for (const transform_case& c : moves) {
        SCOPED_TRACE(c.name);
        log_.clear();
        // Copied before the call, because the point itself is about to move.
        position corner = box_.vertices[7]->geometry()->coords();
        ASSERT_TRUE(api_transform_entity(box_.body, c.t).ok());
        expect_heard_once_in_order(c.t);
        expect_loops_counterclockwise();
        EXPECT_LT((box_.vertices[7]->geometry()->coords() - corner * c.t).len(), 1e-12);
        // The move goes into the geometry, so the body has no transform afterwards.
        EXPECT_EQ(box_.body->transform(), nullptr);
    }
}

TEST_F(TransformNotifications, ChangeBodyTransTellsTheChangeOfCoordinates) {
    transf placement = rotate_transf(0.5, vector(0, 0, 1)) * translate_transf(vector(4, 0, 0));
    ASSERT_TRUE(api_apply_transf(box_.body, placement).ok());
    // The vertex still holds body coordinates here, and the body's transform takes them to space.
    position corner_in_space = box_.vertices[7]->geometry()->coords() * placement;
    // Drops what api_apply_transf reported, leaving only the change below.
    log_.clear();
    // Removing the transform moves the geometry by the old placement to keep the body where it is
    // in space, so placement is what the attributes hear.
    change_body_trans(box_.body, nullptr);
    expect_heard_once_in_order(placement);
    EXPECT_EQ(box_.body->transform(), nullptr);
    EXPECT_LT((box_.vertices[7]->geometry()->coords() - corner_in_space).len(), 1e-12);

    // change_entity_trans does the same for a body; a reflecting transform is not kept.
    log_.clear();
    transf mirror = reflect_transf(vector(0, 1, 0));
    change_entity_trans(box_.body, &mirror);
    EXPECT_TRUE(log_.empty());   // the body stays without a transform: nothing moved
    EXPECT_EQ(box_.body->transform(), nullptr);
}

TEST_F(TransformNotifications, NegateReversesTheBodyInPlace) {
    change_body_trans(box_.body, nullptr, /*negate=*/1);
    for (FACE* face : box_.faces) EXPECT_EQ(face->sense(), REVERSED);
}

TEST_F(TransformNotifications, SingularTransformsAreRefusedAndChangeNothing) {
    // Each vector yields one coordinate of the result, so the zero third one sends every z to 0
    // and the matrix has no inverse.
    matrix flat(vector(1, 0, 0), vector(0, 1, 0), vector(0, 0, 0));
    const transform_case singular[] = {
        {"zero scaling", scale_transf(0.0)},
        {"projection", transf(flat, 1.0, vector())},
    };
    position corner = box_.vertices[7]->geometry()->coords();
    for (const transform_case& c : singular) {
        SCOPED_TRACE(c.name);
        for (auto apply : {api_apply_transf, api_transform_entity}) {
            outcome result = apply(box_.body, c.t);
            EXPECT_EQ(result.error_number(), geometry_errmod.message_code(GEOMETRY_SINGULAR_TRANSFORM));
        }
        // Checked after both calls: a refusal has to come before any attribute is told.
        EXPECT_TRUE(log_.empty());
        EXPECT_EQ(box_.body->transform(), nullptr);
        // Compared with exactly zero, as a refused call must not even move the point and back.
        EXPECT_EQ((box_.vertices[7]->geometry()->coords() - corner).len(), 0.0);
    }
}

}  // namespace
