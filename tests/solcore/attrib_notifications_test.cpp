// Attributes: lookups by type chain and by leaf type, moving and unhooking, losing with the
// owner, and the split, merge and transform notifications.
#include "solcore/attrib.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"

#include "solcore/outcome.hxx"
#include "solcore/save_restore.hxx"

#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

// Records every notification it gets; on a split it follows the new piece with a copy, on a
// merge it survives only on the entity that stays.
class TEST_TRACKER : public ATTRIB_SYS {
    ENTITY_FUNCTIONS(TEST_TRACKER, ATTRIB_SYS)
public:
    // The log is borrowed and has to outlive the tracker. It may be null, and then nothing is
    // recorded.
    explicit TEST_TRACKER(ENTITY* owner = nullptr, std::vector<std::string>* log = nullptr)
        : ATTRIB_SYS(owner), log_(log) {}
    // The constructor hooks the new tracker onto the piece, which then holds it, so no pointer is
    // kept here. The copy writes to the same log, but its seen scale starts again at 0.
    void split_owner(ENTITY* new_piece) override {
        note("split");
        new TEST_TRACKER(new_piece, log_);
    }
    // A nonzero delete_owner means that this attribute's own owner is the one going away. The note
    // is written first, while the tracker is still in place.
    void merge_owner(ENTITY*, int delete_owner) override {
        note(delete_owner ? "merge going" : "merge kept");
        if (delete_owner) lose();
    }
    void trans_owner(const transf& t) override {
        note("trans");
        scale_seen_ = t.scaling();
    }
    double scale_seen() const { return scale_seen_; }

private:
    void note(const char* what) {
        if (log_ != nullptr) log_->push_back(what);
    }
    std::vector<std::string>* log_;
    // Stays 0 until a transform arrives, so a test that reads 2.0 knows it came through
    // trans_owner.
    double scale_seen_ = 0.0;
};
ENTITY_TYPE_DECL(TEST_TRACKER)
ENTITY_IMPLEMENT(TEST_TRACKER, ATTRIB_SYS, "test_tracker")
ENTITY_DEFAULT_HELPERS(TEST_TRACKER, ATTRIB_SYS)

// A plain marker of another leaf type at the same level.
class TEST_FLAG : public ATTRIB_SYS {
    ENTITY_FUNCTIONS(TEST_FLAG, ATTRIB_SYS)
public:
    explicit TEST_FLAG(ENTITY* owner = nullptr) : ATTRIB_SYS(owner) {}
};
ENTITY_TYPE_DECL(TEST_FLAG)
ENTITY_IMPLEMENT(TEST_FLAG, ATTRIB_SYS, "test_flag")
ENTITY_DEFAULT_HELPERS(TEST_FLAG, ATTRIB_SYS)

// A marker under the second attribute base, saved and restored by the kernel.
class TEST_ZQ_MARK : public ATTRIB_ZQ {
    ENTITY_FUNCTIONS(TEST_ZQ_MARK, ATTRIB_ZQ)
public:
    explicit TEST_ZQ_MARK(ENTITY* owner = nullptr) : ATTRIB_ZQ(owner) {}
};
ENTITY_TYPE_DECL(TEST_ZQ_MARK)
ENTITY_IMPLEMENT(TEST_ZQ_MARK, ATTRIB_ZQ, "test_zq_mark")
void TEST_ZQ_MARK::copy_common(ENTITY_LIST& list, const TEST_ZQ_MARK* from, SCAN_TYPE reason) {
    // The class has no data of its own, so this and the other helpers below just hand on to the
    // base. A field added to the class would need handling in copy, save and restore alike.
    ATTRIB_ZQ::copy_common(list, from, reason);
}
void TEST_ZQ_MARK::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_ZQ::copy_scan_common(list, reason);
}
void TEST_ZQ_MARK::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATTRIB_ZQ::fix_common(array, reason); }
void TEST_ZQ_MARK::debug_common(FILE* fp) const { ATTRIB_ZQ::debug_common(fp); }
void TEST_ZQ_MARK::fixup_copy(TEST_ZQ_MARK* copy) const { ATTRIB_ZQ::fixup_copy(copy); }
void TEST_ZQ_MARK::save_common(ENTITY_LIST& list) const {
    // The type's name and level go out ahead of the base's data, so the record runs from the leaf
    // type down to its bases.
    write_id_level(class_type_name(), class_level());
    ATTRIB_ZQ::save_common(list);
}
// Reads nothing itself because save_common writes no fields of its own; the two have to stay in
// step.
void TEST_ZQ_MARK::restore_common() { ATTRIB_ZQ::restore_common(); }
// Registers the type beneath the second base's subclasses, which is how the restore below can
// build a real TEST_ZQ_MARK.
ENTITY_RESTORE_DEF(TEST_ZQ_MARK, ATTRIB_ZQ_subclasses)

namespace {

class Attributes : public ::testing::Test {
protected:
    // Losing an entity only marks it; the flush frees it, so the live count is compared after the
    // flush. Attributes go with their owners, so made_ needs the owners alone. An entity that a
    // test loses itself must not be in made_, or it would be lost twice.
    void TearDown() override {
        for (ENTITY* e : made_) e->lose();
        flush_lost_entities();
        if (check_live_) {
            EXPECT_EQ(live_entity_count(), live_at_start_);
        }
    }
    EDGE* edge() {
        EDGE* e = new EDGE;
        made_.push_back(e);
        return e;
    }
    // Taken when the fixture is built, before the test body makes anything, so it is the baseline
    // for the leak check.
    long live_at_start_ = live_entity_count();
    // Off for tests that call public functions: their history keeps records of what they made.
    bool check_live_ = true;
    std::vector<ENTITY*> made_;
    std::vector<std::string> log_;
};

int count_attribs(const ENTITY* e) {
    int n = 0;
    for (ATTRIB* a = e->attrib(); a != nullptr; a = a->next()) ++n;
    return n;
}

// The chain holds plain, flag1, tracker, flag2 in order of creation, and a search returns the
// first match. The type arguments name the levels from the base down to the leaf; a level given as
// -1 or left out matches anything.
TEST_F(Attributes, FindByTypeChainAndByLeaf) {
    EDGE* e = edge();
    ATTRIB* plain = new ATTRIB(e);
    TEST_FLAG* flag1 = new TEST_FLAG(e);
    TEST_TRACKER* tracker = new TEST_TRACKER(e);
    TEST_FLAG* flag2 = new TEST_FLAG(e);
    EXPECT_EQ(count_attribs(e), 4);
    EXPECT_EQ(plain->entity(), e);
    EXPECT_EQ(tracker->owner(), e);

    // Level 2 only: every system attribute matches, the plain one does not.
    EXPECT_EQ(find_attrib(e, ATTRIB_SYS_TYPE), flag1);
    EXPECT_EQ(find_attrib(e), plain);
    EXPECT_EQ(find_attrib(e, ATTRIB_SYS_TYPE, TEST_TRACKER_TYPE, -1, -1), tracker);
    EXPECT_EQ(find_attrib(e, ATTRIB_SYS_TYPE, TEST_FLAG_TYPE), flag1);
    // The search begins after the attribute given, so passing each result back in walks through
    // the matches until null.
    EXPECT_EQ(find_next_attrib(flag1, ATTRIB_SYS_TYPE, TEST_FLAG_TYPE), flag2);
    EXPECT_EQ(find_next_attrib(flag2, ATTRIB_SYS_TYPE, TEST_FLAG_TYPE), nullptr);
    // A level below the leaf never matches.
    EXPECT_EQ(find_attrib(e, ATTRIB_SYS_TYPE, TEST_FLAG_TYPE, TEST_FLAG_TYPE), nullptr);
    EXPECT_EQ(find_leaf_attrib(e, TEST_FLAG_TYPE), flag1);
    EXPECT_EQ(find_next_leaf_attrib(flag1, TEST_FLAG_TYPE), flag2);
    // The leaf lookup wants the exact type: system attributes exist here, but none is a bare
    // ATTRIB_SYS. The next line finds plain because that one was created as a bare ATTRIB.
    EXPECT_EQ(find_leaf_attrib(e, ATTRIB_SYS_TYPE), nullptr);
    EXPECT_EQ(find_leaf_attrib(e, ATTRIB_TYPE), plain);
    EXPECT_EQ(find_attrib(nullptr, ATTRIB_SYS_TYPE), nullptr);

    // A lost attribute leaves the chain at once and is no longer found.
    flag1->lose();
    EXPECT_EQ(find_attrib(e, ATTRIB_SYS_TYPE, TEST_FLAG_TYPE), flag2);
    EXPECT_EQ(count_attribs(e), 3);
}

TEST_F(Attributes, SecondBaseIsFoundByItsOwnTypeAndSurvivesSaving) {
    check_live_ = false;
    APOINT* p = new APOINT(1, 2, 3);
    made_.push_back(p);
    VERTEX* v = new VERTEX(p);
    made_.push_back(v);
    TEST_ZQ_MARK* mark = new TEST_ZQ_MARK(v);
    EXPECT_EQ(mark->identity(2), ATTRIB_ZQ_TYPE);
    EXPECT_EQ(find_attrib(v, ATTRIB_ZQ_TYPE, TEST_ZQ_MARK_TYPE, -1, -1), mark);
    // The leaf type matches but the base does not, so the whole chain of types has to agree.
    EXPECT_EQ(find_attrib(v, ATTRIB_SYS_TYPE, TEST_ZQ_MARK_TYPE), nullptr);
    EXPECT_EQ(find_attrib(v, ATTRIB_ZQ_TYPE), mark);

    std::FILE* fp = std::tmpfile();
    ASSERT_NE(fp, nullptr);
    ENTITY_LIST saved;
    saved.add(v);
    ASSERT_TRUE(api_save_entity_list(fp, /*text_mode=*/true, saved).ok());
    // The file was just written, so the position is moved back to the start before reading.
    std::rewind(fp);
    ENTITY_LIST restored;
    outcome result = api_restore_entity_list(fp, /*text_mode=*/true, restored);
    // Closed before the result is checked, because a failed ASSERT returns from the test at once.
    std::fclose(fp);
    ASSERT_TRUE(result.ok());
    ASSERT_TRUE(is_VERTEX(restored[0]));
    VERTEX* copy = static_cast<VERTEX*>(restored[0]);
    made_.push_back(copy);
    EXPECT_NE(find_attrib(copy, ATTRIB_ZQ_TYPE, TEST_ZQ_MARK_TYPE), nullptr);
    // The restored vertex brought its point along: y is the 2 of (1, 2, 3).
    EXPECT_EQ(copy->geometry()->coords().y(), 2.0);
}

TEST_F(Attributes, MoveAndUnhook) {
    EDGE* from = edge();
    EDGE* to = edge();
    TEST_FLAG* first = new TEST_FLAG(from);
    TEST_FLAG* middle = new TEST_FLAG(from);
    TEST_FLAG* last = new TEST_FLAG(from);
    // The move closes the gap in the old chain, joining first and last in both directions, and
    // hooks middle onto the new owner.
    middle->move(to);
    EXPECT_EQ(middle->entity(), to);
    EXPECT_EQ(to->attrib(), middle);
    EXPECT_EQ(first->next(), last);
    EXPECT_EQ(last->previous(), first);
    // Once unhooked, the attribute has no owner whose loss would take it along, so the test has to
    // lose it itself.
    first->unhook();
    EXPECT_EQ(first->entity(), nullptr);
    EXPECT_EQ(from->attrib(), last);
    EXPECT_EQ(last->previous(), nullptr);
    first->lose();   // an unhooked attribute is lost on its own
    EXPECT_EQ(count_attribs(from), 1);
    EXPECT_EQ(count_attribs(to), 1);
}

// The point is not put in made_ because the test loses it here. The flag can still be asked about
// its state, since memory is released only by the flush in TearDown.
TEST_F(Attributes, LosingTheOwnerLosesItsAttributes) {
    APOINT* p = new APOINT;
    TEST_FLAG* flag = new TEST_FLAG(p);
    p->lose();
    EXPECT_TRUE(flag->is_lost());
}

TEST_F(Attributes, SplitHandsTheNewPieceACopy) {
    EDGE* original = edge();
    EDGE* piece = edge();
    new TEST_TRACKER(original, &log_);
    new TEST_FLAG(original);   // base behaviour: stays where it is
    split_attrib(original, piece);
    // A single entry shows that the tracker made on the new piece is not itself told of the split
    // that created it.
    EXPECT_EQ(log_, (std::vector<std::string>{"split"}));
    EXPECT_NE(find_attrib(piece, ATTRIB_SYS_TYPE, TEST_TRACKER_TYPE), nullptr);
    EXPECT_NE(find_attrib(original, ATTRIB_SYS_TYPE, TEST_TRACKER_TYPE), nullptr);
    EXPECT_EQ(find_attrib(piece, ATTRIB_SYS_TYPE, TEST_FLAG_TYPE), nullptr);
    EXPECT_NE(find_attrib(original, ATTRIB_SYS_TYPE, TEST_FLAG_TYPE), nullptr);
}

// The attributes of the entity that stays are told first, then those of the one that goes. The
// second tracker loses itself in its callback, which leaves the going edge with an empty chain.
TEST_F(Attributes, MergeTellsBothSidesWhichOneGoes) {
    EDGE* kept = edge();
    EDGE* going = edge();
    new TEST_TRACKER(kept, &log_);
    TEST_TRACKER* doomed = new TEST_TRACKER(going, &log_);
    merge_attrib(kept, going);
    EXPECT_EQ(log_, (std::vector<std::string>{"merge kept", "merge going"}));
    EXPECT_TRUE(doomed->is_lost());
    EXPECT_EQ(going->attrib(), nullptr);
    merge_attrib(kept, kept);   // the same entity: nothing happens
    EXPECT_EQ(log_.size(), 2u);
}

TEST_F(Attributes, TransformNotifiesThroughApplyTransform) {
    APOINT* p = new APOINT(1, 0, 0);
    made_.push_back(p);
    TEST_TRACKER* tracker = new TEST_TRACKER(p, &log_);
    ENTITY_LIST done;
    // The list remembers what this pass has transformed. The first call takes x from 1 to 2; the
    // second, given the same list, leaves it at 2 instead of 4 and sends no second notification.
    p->apply_transform(scale_transf(2.0), done);
    EXPECT_EQ(p->coords().x(), 2.0);
    EXPECT_EQ(tracker->scale_seen(), 2.0);
    p->apply_transform(scale_transf(2.0), done);   // already done in this pass
    EXPECT_EQ(p->coords().x(), 2.0);
    EXPECT_EQ(log_, (std::vector<std::string>{"trans"}));
}

}  // namespace
