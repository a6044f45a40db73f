// The blends that carry a face-face round on beyond a cross edge of its sheet: a copy of the
// round between the entities the blend goes on to, seeded by an earmark and appended to the
// driver's list; none where the blend goes on in another face of its sheet; and
// ABL_TRANS_COMPLEX where an end has no next entity.
#include "rondext_models.hxx"
#include "rondext/interferences.hxx"
#include "rondext/segment_marker.hxx"
#include "solcore/attrib.hxx"
#include "solcore/entity_list.hxx"

namespace {

// An interference with the containments and the entity beyond it chosen by the test.
struct chosen_int : blend_int {
    chosen_int(support_entity* s, const position& p, double t, bl_containment before, bl_containment after,
               ENTITY* beyond)
        : blend_int(s), p_(p), t_(t), before_(before), after_(after), beyond_(beyond) {}
    blend_int* copy() const override { return new chosen_int(*this); }
    blend_transition intercepted(double, ENTITY*& next_ent, bl_par_info& next_par) override {
        next_ent = beyond_;
        next_par = bl_par_info(par_pos(0.5, 0.5));
        return bl_trans_rollon;
    }
    COEDGE* capping_coed(int, double&) override { return nullptr; }
    bl_containment before() const override { return before_; }
    bl_containment after() const override { return after_; }
    bl_containment global_before() const override { return before_; }
    bl_containment global_after() const override { return after_; }
    double param() const override { return t_; }
    void set_param(double t) override { t_ = t; }
    const position& point() const override { return p_; }

    position p_;
    double t_;
    bl_containment before_, after_;
    ENTITY* beyond_;
};

struct transition_probe : ATT_BL_CR {
    using ATT_BL_CR::ATT_BL_CR;
    using ATT_BL_ENT::make_transition_blends;
    using ATT_BL_ENT::store;
};

const bl_containment in = bl_containment::in_cont, out = bl_containment::out_cont;

// The cube round with a cross marker on the top face's coedge along y = 10 between an
// interference of the top's spring and one of the side's.
struct crossed_round {
    block cube;
    transition_probe* att = nullptr;
    FACE* top = nullptr;
    FACE* side = nullptr;
    FACE* back = nullptr;
    COEDGE* c = nullptr;
    chosen_int* start = nullptr;
    chosen_int* end = nullptr;
    ATT_BL_SEG* marker = nullptr;
    ENTITY_LIST blends;

    explicit crossed_round(ENTITY* start_beyond) {
        top = cube.face_at(position(5, 5, 10));
        side = cube.face_at(position(10, 5, 5));
        back = cube.face_at(position(5, 10, 5));
        att = new transition_probe(cube.body, bl_convexity_convex, position(9, 5, 9), 2.0);
        EXPECT_EQ(att->set_entities(top, side), 1);
        support_entity* s1 = att->support();
        support_entity* s2 = s1->next();
        // The start leaves its support (inside, then outside along the spring); the end stays.
        const bool f1 = s1->fwd() != 0;
        start = new chosen_int(s1, position(8, 10, 10), 10.0, f1 ? in : out, f1 ? out : in, start_beyond);
        end = new chosen_int(s2, position(10, 10, 8), 10.0, in, in, nullptr);
        EDGE* e = cube.edge_at(position(5, 10, 10));
        c = e->coedge();
        if (c->loop()->face() != top) c = c->partner();
        marker = new ATT_BL_SEG(c, start, end, bl_convexity_convex, 1, nullptr);
        marker->set_cross_info(position(9, 10, 9), position(8, 10, 8), unit_vector(0, 1, 0));
        blends.add(att);
        transition_probe::store(&blends, nullptr, nullptr);
    }
    ~crossed_round() {
        transition_probe::store(nullptr, nullptr, nullptr);
        marker->lose();
        delete start;
        delete end;
    }
};

}  // namespace

TEST(TransitionBlends, CopyBetweenTheNextEntitiesJoinsTheDriversList) {
    crossed_round m(nullptr);
    m.start->beyond_ = m.back;
    ASSERT_EQ(catch_error([&] { m.att->make_transition_blends(m.top); }), 0);
    ASSERT_EQ(m.blends.count(), 2);
    auto* made = static_cast<ATT_BL_CR*>(m.blends[1]);
    EXPECT_EQ(m.marker->new_att(), made);
    EXPECT_EQ(made->owner(), m.cube.body);
    EXPECT_EQ(made->radius(), 2.0);
    ASSERT_NE(made->support(), nullptr);
    EXPECT_EQ(made->support()->entity(), m.back);
    EXPECT_EQ(made->support()->next()->entity(), m.side);
    const bl_earmark* seed = made->earmark();
    ASSERT_NE(seed, nullptr);
    EXPECT_EQ(seed->ent1, m.back);
    EXPECT_EQ(seed->ent2, m.side);
    EXPECT_TRUE(seed->par1.pp());
    EXPECT_EQ(seed->param, 10.0);
    EXPECT_NEAR((seed->spine_point - position(8, 10, 8)).len(), 0.0, 1e-12);
    // Once made, a second pass adds nothing.
    ASSERT_EQ(catch_error([&] { m.att->make_transition_blends(m.top); }), 0);
    EXPECT_EQ(m.blends.count(), 2);
}

TEST(TransitionBlends, NoneWhereTheBlendGoesOnInItsOwnSheet) {
    crossed_round m(nullptr);
    m.start->beyond_ = m.back;
    ATT_BL_SEG* across = new ATT_BL_SEG(m.c->partner(), m.end, m.start, bl_convexity_convex, 1, nullptr);
    ASSERT_EQ(catch_error([&] { m.att->make_transition_blends(m.top); }), 0);
    EXPECT_EQ(m.blends.count(), 1);
    EXPECT_EQ(m.marker->new_att(), nullptr);
    across->lose();
}

TEST(TransitionBlends, AnEndWithoutNextEntityIsTooComplex) {
    crossed_round m(nullptr);
    EXPECT_EQ(catch_error([&] { m.att->make_transition_blends(m.top); }), abl_code(ABL_TRANS_COMPLEX));
    EXPECT_EQ(m.blends.count(), 1);
}

// A transition blend that a mate finds dead is taken off the driver's list, leaving a removed
// slot there: a later mate search walks past the slot instead of reading it as a blend.
TEST(TransitionBlends, MateSearchPassesABlendRemovedFromTheList) {
    crossed_round m(nullptr);
    auto* removed = new transition_probe(m.cube.body, bl_convexity_convex, position(9, 5, 9), 2.0);
    m.blends.add(removed);
    m.blends.remove(removed);
    ASSERT_EQ(m.blends[1], LIST_ENTRY_DELETED);
    cross_seg across(m.start, m.end, nullptr);
    int found = -1;
    EXPECT_EQ(catch_error([&] { found = across.find_mate(1); }), 0);
    EXPECT_EQ(found, 0);
    removed->lose();
}
