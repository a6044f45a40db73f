// The entity pattern: type identifiers and identity levels, free-list allocation, deferred
// deletion of lost entities, use counts of shared geometry, named methods and check_destroy.
#include "solcore/attrib.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"

#include "solcore/errors.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/spline_errors.hxx"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

// A class declared as a later library would declare one: two levels below ATTRIB_SYS.
class TEST_MARK : public ATTRIB_SYS {
    ENTITY_FUNCTIONS(TEST_MARK, ATTRIB_SYS)
public:
    // The base class attaches the attribute to the owner. With a null owner it stands alone and
    // must be lost by itself.
    explicit TEST_MARK(ENTITY* owner = nullptr, int value = 0) : ATTRIB_SYS(owner), value_(value) {}
    int value() const { return value_; }

private:
    int value_;
};
ENTITY_TYPE_DECL(TEST_MARK)
ENTITY_IMPLEMENT(TEST_MARK, ATTRIB_SYS, "test_mark")
void TEST_MARK::save_common(ENTITY_LIST& list) const { ATTRIB_SYS::save_common(list); }
void TEST_MARK::restore_common() { ATTRIB_SYS::restore_common(); }
// Copies the base part first and then value_. Without the last line a copy would keep its
// constructor's value, and HistoryCopyCarriesOwnFields would not find its 9.
void TEST_MARK::copy_common(ENTITY_LIST& list, const TEST_MARK* from, SCAN_TYPE reason) {
    ATTRIB_SYS::copy_common(list, from, reason);
    value_ = from->value_;
}
void TEST_MARK::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_SYS::copy_scan_common(list, reason);
}
void TEST_MARK::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATTRIB_SYS::fix_common(array, reason); }
void TEST_MARK::debug_common(FILE* fp) const { ATTRIB_SYS::debug_common(fp); }
void TEST_MARK::fixup_copy(TEST_MARK* copy) const { ATTRIB_SYS::fixup_copy(copy); }

// Adds no data, only one more level of derivation, for the tests of identity levels and of methods
// inherited from a base class.
class TEST_MARK_CHILD : public TEST_MARK {
    ENTITY_FUNCTIONS(TEST_MARK_CHILD, TEST_MARK)
public:
    // The value is fixed at 7, which the named method test relies on.
    explicit TEST_MARK_CHILD(ENTITY* owner = nullptr) : TEST_MARK(owner, 7) {}
};
ENTITY_TYPE_DECL(TEST_MARK_CHILD)
ENTITY_IMPLEMENT(TEST_MARK_CHILD, TEST_MARK, "test_child")
ENTITY_DEFAULT_HELPERS(TEST_MARK_CHILD, TEST_MARK)

// An attribute whose loss loses its owner too, as one holding a coedge of its edge loses that
// coedge and the coedge its edge: the owner's lose is entered again from its own attributes.
class TEST_OWNER_LOSER : public ATTRIB_SYS {
    ENTITY_FUNCTIONS(TEST_OWNER_LOSER, ATTRIB_SYS)
public:
    explicit TEST_OWNER_LOSER(ENTITY* owner = nullptr) : ATTRIB_SYS(owner) {}
    // The owner is read first because the base's lose detaches the attribute from it. Losing the
    // owner afterwards enters its lose again while the outer call may still be working through its
    // attributes.
    void lose() override {
        ENTITY* held = owner();
        ATTRIB_SYS::lose();
        if (held != nullptr) held->lose();
    }
};
ENTITY_TYPE_DECL(TEST_OWNER_LOSER)
ENTITY_IMPLEMENT(TEST_OWNER_LOSER, ATTRIB_SYS, "test_owner_loser")
ENTITY_DEFAULT_HELPERS(TEST_OWNER_LOSER, ATTRIB_SYS)

namespace {

// The string from type_name is what a METHOD_ID is matched against. It must equal the second
// argument of the METHOD_ID for a call to go through.
struct named_args : METHOD_ARGS {
    int payload = 0;
    const char* type_name() const override { return "named_args"; }
};
struct other_args : METHOD_ARGS {
    const char* type_name() const override { return "other_args"; }
};

// Neither cast is checked. They hold because the method is registered on TEST_MARK and is called
// only with a block whose type name matches.
int double_payload(ENTITY* e, const METHOD_ARGS& args) {
    return static_cast<const TEST_MARK*>(e)->value() * 2 + static_cast<const named_args&>(args).payload;
}

// Every test must lose all it creates: after each one the number of live entities has to be what
// it was before.
class EntityLifecycle : public ::testing::Test {
protected:
    void TearDown() override {
        // Lost entities count as live until they are deleted, so the flush must come before the
        // comparison.
        flush_lost_entities();
        EXPECT_EQ(live_entity_count(), live_at_start_);
    }
    // Set when the fixture is constructed, before the test body runs, so entities that already
    // existed do not disturb the result.
    long live_at_start_ = live_entity_count();
};

TEST_F(EntityLifecycle, TypeIdentifiersAndIdentityLevels) {
    BODY* body = new BODY;
    TEST_MARK_CHILD* child = new TEST_MARK_CHILD(body);
    // Distinct, assigned identifiers.
    EXPECT_GT(ATTRIB_TYPE, 0);
    EXPECT_NE(ATTRIB_TYPE, ATTRIB_SYS_TYPE);
    EXPECT_NE(TEST_MARK_TYPE, TEST_MARK_CHILD_TYPE);
    // Levels count down from the base: ATTRIB is 1, ATTRIB_SYS 2, TEST_MARK 3 and its child 4.
    EXPECT_EQ(TEST_MARK_LEVEL, 3);
    EXPECT_EQ(TEST_MARK_CHILD_LEVEL, 4);

    // Level 0 asks for the entity's own type, positive levels count from the base down, and
    // negative ones from the entity up. For the child at level 4, -1 gives level 3, TEST_MARK. A
    // level deeper than the entity's own gives -1.
    struct { int level; int expected; } cases[] = {
        {0, TEST_MARK_CHILD_TYPE}, {1, ATTRIB_TYPE},      {2, ATTRIB_SYS_TYPE},
        {3, TEST_MARK_TYPE},       {4, TEST_MARK_CHILD_TYPE}, {5, -1},
        {-1, TEST_MARK_TYPE},      {-2, ATTRIB_SYS_TYPE}, {-3, ATTRIB_TYPE},
    };
    for (auto c : cases) EXPECT_EQ(child->identity(c.level), c.expected) << "level " << c.level;

    EXPECT_TRUE(is_TEST_MARK(child));
    EXPECT_TRUE(is_ATTRIB_SYS(child));
    EXPECT_TRUE(is_ATTRIB(child));
    EXPECT_FALSE(is_BODY(child));
    EXPECT_TRUE(is_BODY(body));
    EXPECT_FALSE(is_TEST_MARK(nullptr));
    EXPECT_EQ(body->identity(1), BODY_TYPE);
    EXPECT_EQ(body->identity(2), -1);
    EXPECT_STREQ(child->type_name(), "test_child");
    EXPECT_STREQ(body->type_name(), "body");
    EXPECT_STREQ(entity_type_class_name(TEST_MARK_TYPE), "TEST_MARK");
    EXPECT_EQ(entity_type_parent(TEST_MARK_CHILD_TYPE), TEST_MARK_TYPE);
    EXPECT_EQ(child->size(), static_cast<int>(sizeof(TEST_MARK_CHILD)));
    // Losing the body takes its attribute with it, so the child needs no lose of its own.
    body->lose();
}

TEST_F(EntityLifecycle, LostEntityStaysReadableUntilFlush) {
    long lost_before = lost_entity_count();
    APOINT* point = new APOINT(1, 2, 3);
    point->lose();
    EXPECT_TRUE(point->is_lost());
    EXPECT_EQ(point->coords().z(), 3.0);   // still readable
    point->lose();                          // a second lose changes nothing
    EXPECT_EQ(lost_entity_count(), lost_before + 1);
    flush_lost_entities();
    EXPECT_EQ(lost_entity_count(), 0);
}

TEST_F(EntityLifecycle, ALoseThatItsAttributesEnterAgainQueuesTheEntityOnce) {
    long lost_before = lost_entity_count();
    APOINT* point = new APOINT(1, 2, 3);
    // Two such attributes make the point's lose be entered again more than once. Each entity must
    // still be queued a single time, or the flush would delete it twice.
    new TEST_OWNER_LOSER(point);
    new TEST_OWNER_LOSER(point);
    point->lose();
    EXPECT_TRUE(point->is_lost());
    EXPECT_EQ(point->attrib(), nullptr);
    EXPECT_EQ(lost_entity_count(), lost_before + 3);  // the point and its two attributes
    flush_lost_entities();                             // the fixture counts the live entities
}

TEST_F(EntityLifecycle, FreeListCountsBlocksOfItsClass) {
    free_list_desc& list = APOINT::free_list();
    EXPECT_STREQ(list.name(), "point");
    EXPECT_EQ(free_list_desc::find("point"), &list);
    long in_use = list.in_use();
    APOINT* a = new APOINT;
    APOINT* b = new APOINT;
    EXPECT_EQ(list.in_use(), in_use + 2);
    a->lose();
    b->lose();
    // Losing an entity only queues it. Its block goes back to the free list when the flush deletes
    // it.
    EXPECT_EQ(list.in_use(), in_use + 2);   // lost, not yet deleted
    flush_lost_entities();
    EXPECT_EQ(list.in_use(), in_use);
}

TEST_F(EntityLifecycle, SharedPointLivesUntilItsLastUse) {
    APOINT* shared = new APOINT(0, 0, 0);
    VERTEX* v1 = new VERTEX(shared);
    VERTEX* v2 = new VERTEX(shared);
    // Each vertex adds one use in its constructor, so the point survives the loss of the first
    // vertex and goes with the last use.
    EXPECT_EQ(shared->use_count(), 2);
    v1->lose();
    EXPECT_EQ(shared->use_count(), 1);
    EXPECT_FALSE(shared->is_lost());
    APOINT* other = new APOINT(1, 0, 0);
    v2->set_geometry(other);                // drops the last use of the shared point
    EXPECT_TRUE(shared->is_lost());
    EXPECT_EQ(other->use_count(), 1);
    v2->lose();
    EXPECT_TRUE(other->is_lost());
}

TEST_F(EntityLifecycle, RemoveWithoutLosingKeepsTheEntity) {
    TRANSFORM* t = new TRANSFORM(translate_transf(vector(1, 0, 0)));
    t->add();
    // With 0 the count may reach zero without losing the entity, which then still needs the
    // explicit lose below.
    t->remove(/*lose_if_zero=*/0);
    EXPECT_EQ(t->use_count(), 0);
    EXPECT_FALSE(t->is_lost());
    t->lose();
}

TEST_F(EntityLifecycle, NamedMethodsMatchTheirArgumentType) {
    TEST_MARK* mark = new TEST_MARK(nullptr, 5);
    // A method is known by its own name together with the type name of its arguments.
    METHOD_ID doubled("doubled", "named_args");
    EXPECT_EQ(TEST_MARK::add_method(doubled, double_payload), 1);
    named_args args;
    args.payload = 1;
    // The value 5 doubled plus the payload 1 gives 11.
    EXPECT_EQ(mark->call_method(doubled, args), 11);
    // A block of another type answers 0 without calling.
    EXPECT_EQ(mark->call_method(doubled, other_args()), 0);
    // Not in the subclass's table: passed on to the base's, found there.
    TEST_MARK_CHILD* child = new TEST_MARK_CHILD;
    // The child's value is 7, so the base's method answers 7 * 2 + 1 = 15.
    EXPECT_EQ(child->call_method(doubled, args), 15);
    // Unknown everywhere.
    EXPECT_EQ(mark->call_method(METHOD_ID("absent", "named_args"), args), 0);
    mark->lose();
    child->lose();
}

TEST_F(EntityLifecycle, HistoryCopyCarriesOwnFields) {
    TEST_MARK* mark = new TEST_MARK(nullptr, 9);
    ENTITY* copy = mark->make_copy();
    ASSERT_TRUE(is_TEST_MARK(copy));
    EXPECT_EQ(static_cast<TEST_MARK*>(copy)->value(), 9);
    ENTITY_LIST list;
    // Both ways of copying must give a separate entity with the same value, and all three are lost
    // one by one.
    ENTITY* data = mark->copy_data(list);
    EXPECT_EQ(static_cast<TEST_MARK*>(data)->value(), 9);
    mark->lose();
    copy->lose();
    data->lose();
}

TEST_F(EntityLifecycle, ParameterCurveOfANonIntcurveRaisesBeforeAnyEntityExists) {
    CURVE* line = new STRAIGHT(position(0, 0, 0), unit_vector(1, 0, 0));
    long live = live_entity_count();
    long bad = bad_destroy_count();
    try {
        // A straight line has no parameter curves, so the constructor must raise. The two counts
        // below show that no entity was left behind and none was destroyed without being lost.
        new PCURVE(line, 1);
        ADD_FAILURE() << "no error raised";
    } catch (const error_exception& e) {
        EXPECT_EQ(e.code(), spline_errmod.message_code(SPLINE_NO_PCURVE));
    }
    EXPECT_EQ(live_entity_count(), live);
    EXPECT_EQ(bad_destroy_count(), bad);
    line->lose();
}

TEST_F(EntityLifecycle, CoedgesShareParameterCurvesByUseCount) {
    PCURVE* shared = new PCURVE(pcurve());
    COEDGE* a = new COEDGE;
    COEDGE* b = new COEDGE;
    a->set_geometry(shared);
    b->set_geometry(shared);
    EXPECT_EQ(shared->use_count(), 2);
    EXPECT_TRUE(shared->def_pcur().empty());
    a->lose();
    EXPECT_FALSE(shared->is_lost());
    // Setting null drops the last use, and that loses the shared curve just as the loss of its
    // coedge would.
    b->set_geometry(nullptr);
    EXPECT_TRUE(shared->is_lost());
    b->lose();
}

TEST_F(EntityLifecycle, DebugPrintNamesTheEntityAndItsAttributes) {
    FACE* face = new FACE;
    TEST_MARK* mark = new TEST_MARK(face, 1);
    FILE* fp = std::tmpfile();
    ASSERT_NE(fp, nullptr);
    debug_entity(face, fp);
    mark->debug_ent(fp);
    std::rewind(fp);
    char text[512] = {};
    std::size_t n = std::fread(text, 1, sizeof text - 1, fp);
    std::fclose(fp);
    std::string printed(text, n);
    // Tags are given out at run time, so the expected lines are built from the entities
    // themselves.
    std::string face_line = "face $" + std::to_string(face->tag()) + "\n";
    std::string listed = "\tattribute $" + std::to_string(mark->tag()) + "\n";
    std::string owner_line = "\towner $" + std::to_string(face->tag()) + "\n";
    EXPECT_NE(printed.find(face_line), std::string::npos) << printed;
    EXPECT_NE(printed.find(listed), std::string::npos) << printed;
    EXPECT_NE(printed.find(owner_line), std::string::npos) << printed;
    debug_entity(face, nullptr);   // a null file writes nothing and does not crash
    face->lose();
}

TEST_F(EntityLifecycle, DestroyingAnEntityThatWasNotLostIsCounted) {
    long before = bad_destroy_count();
    // Deleting directly, without lose and flush, is counted but still frees the entity, so the
    // fixture's live count agrees. The proper route below must leave the count alone.
    delete new APOINT;
    EXPECT_EQ(bad_destroy_count(), before + 1);
    APOINT* proper = new APOINT;
    proper->lose();
    flush_lost_entities();
    EXPECT_EQ(bad_destroy_count(), before + 1);
}

}  // namespace
