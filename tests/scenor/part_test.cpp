// Parts: the entity table, callbacks, history states and rolls, and part files.
#include "scenor.hxx"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "solcore/copy.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/wcs.hxx"

namespace {

// Exercises a part through its public calls: adding and clearing entities, rolling history states,
// and saving and loading part files. The fixture gives each test a fresh active part with its own
// history stream and a callback that logs what the part reports. Changes meant to be undoable are
// bracketed by api_pm_start_state and api_pm_note_state, which must be given the same level. The
// log shows type 0 for an add, 3 for an entity leaving in a roll and 5 for one removed by clear.
struct recorded_event {
    int type;
    ENTITY* entity;
};

// Writes to a vector it does not own, so the vector has to outlive the part that holds the
// callback.
class recording_callback : public entity_callback {
  public:
    explicit recording_callback(std::vector<recorded_event>* events) : events_(events) {}
    void execute(int type, ENTITY* entity) override { events_->push_back({type, entity}); }

  private:
    std::vector<recorded_event>* events_;
};

WCS* make_wcs(double x) {
    WCS* wcs = nullptr;
    EXPECT_TRUE(api_wcs_create(position(x, 0, 0), position(x + 1, 0, 0), position(x, 1, 0), wcs).ok());
    return wcs;
}

class PartTest : public ::testing::Test {
  protected:
    void SetUp() override {
        part = std::make_unique<HASHTABLE_PART>(0, 1);
        part->attach_history_stream();
        // Making the part active also makes its history stream the default one, so the stream is
        // attached first and the systems made later are recorded there.
        ActivePart(part.get());
        part->add_callback(new recording_callback(&events));
    }
    void TearDown() override {
        ActivePart(nullptr);
        // Destroyed here and not left to the members' destructors: those run in reverse order, so
        // events would go before the part whose callback points at it.
        part.reset();
    }
    // One step of the part's history that makes a system and adds it to the part.
    WCS* make_in_step(double x) {
        int level = 0;
        api_pm_start_state(level);
        WCS* wcs = make_wcs(x);
        part->add(wcs);
        // A default outcome counts as success, so the step is kept as one state of the history.
        api_pm_note_state(outcome(), level);
        return wcs;
    }
    std::unique_ptr<HASHTABLE_PART> part;
    std::vector<recorded_event> events;
};

TEST_F(PartTest, ActivePartsStreamIsTheDefault) {
    EXPECT_EQ(ActivePart(), part.get());
    EXPECT_EQ(get_default_stream(), part->history_stream());
    ActivePart(nullptr);
    EXPECT_NE(get_default_stream(), part->history_stream());
}

TEST_F(PartTest, AddTwiceHoldsOnceAndTellsOnce) {
    WCS* wcs = make_in_step(0);
    // This second add runs outside any state and must change neither the count nor the log.
    part->add(wcs);
    EXPECT_EQ(part->count(), 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, 0);
}

TEST_F(PartTest, OneStepIsUndoneAndRedoneWhole) {
    make_in_step(0);
    WCS* second = nullptr;
    int level = 0;
    // Both adds below fall in one state, so a single roll takes the count from 3 back to 1 and
    // another brings it to 3 again.
    api_pm_start_state(level);
    second = make_wcs(5);
    part->add(second);
    part->add(make_wcs(6));
    api_pm_note_state(outcome(), level);
    EXPECT_EQ(part->count(), 3);
    int rolled = 0;
    ASSERT_TRUE(api_pm_roll_n_states(nullptr, -1, rolled).ok());
    // The count comes back signed: -1 for one state undone.
    EXPECT_EQ(rolled, -1);
    EXPECT_EQ(part->count(), 1);
    EXPECT_FALSE(part->contains(second));
    // The roll reached the part's callbacks: an entity going away is 3.
    EXPECT_EQ(events.back().type, 3);
    ASSERT_TRUE(api_pm_roll_n_states(nullptr, 1, rolled).ok());
    EXPECT_EQ(part->count(), 3);
}

TEST_F(PartTest, InnerFailureRollsBackTheOuterState) {
    int outer = 0, inner = 0;
    api_pm_start_state(outer);
    part->add(make_wcs(0));
    api_pm_start_state(inner);
    // The level handed out is the nesting depth, so a state opened inside another gets 2.
    EXPECT_EQ(inner, 2);
    // The failed inner outcome decides for both: although the outer state is then noted as a
    // success, its add is undone and no state is left to roll back.
    api_pm_note_state(outcome(kernel_api_errmod.message_code(0)), inner);
    api_pm_note_state(outcome(), outer);
    EXPECT_EQ(pm_state_depth(), 0);
    EXPECT_EQ(part->count(), 0);
    EXPECT_FALSE(can_roll_back(nullptr));
}

TEST_F(PartTest, MismatchedLevelIsRefused) {
    int level = 0;
    api_pm_start_state(level);
    int wrong = 7;
    outcome result = api_pm_note_state(outcome(), wrong);
    EXPECT_EQ(result.error_number(), scenor_errmod.message_code(3));
    EXPECT_EQ(pm_state_depth(), 1);
    // The refused call left the state open at depth 1, so it is closed with the true level before
    // the fixture tears the part down.
    api_pm_note_state(outcome(), level);
}

TEST_F(PartTest, ClearDeletesTopLevelEntitiesAndTellsFive) {
    make_in_step(0);
    make_in_step(1);
    // Drops the two add events, so the two counted below come from clear alone.
    events.clear();
    int level = 0;
    api_pm_start_state(level);
    part->clear();
    api_pm_note_state(outcome(), level);
    EXPECT_EQ(part->count(), 0);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, 5);
    EXPECT_TRUE(api_pm_delete_all_states(nullptr).ok());
    EXPECT_FALSE(can_roll_back(nullptr));
}

TEST_F(PartTest, DestroyedEntitiesAreForgotten) {
    WCS* wcs = make_in_step(0);
    ASSERT_TRUE(api_del_entity(wcs).ok());
    EXPECT_EQ(part->count(), 0);
    // Forgetting the states frees the lost system; the part must not keep its address.
    ASSERT_TRUE(api_pm_delete_all_states(nullptr).ok());
    EXPECT_EQ(part->count(), 0);
    make_in_step(3);
    EXPECT_EQ(part->count(), 1);
}

TEST_F(PartTest, UnitsScaleRefusesNonPositive) {
    EXPECT_STREQ(part->PartUnits(), "mm");
    EXPECT_DOUBLE_EQ(part->UnitsScale(), 1.0);
    // The last value is infinity, which is refused like zero and negatives. A refused call leaves
    // both the scale and the modified count as they were.
    for (double bad : {0.0, -2.0, 1.0 / 0.0}) EXPECT_FALSE(part->SetUnitsScale(bad, 1)) << bad;
    EXPECT_DOUBLE_EQ(part->UnitsScale(), 1.0);
    EXPECT_EQ(part->modified(), 0);
    EXPECT_TRUE(part->SetUnitsScale(25.4, 1));
    EXPECT_EQ(part->modified(), 1);
}

std::string saved_part(PART& part, int text) {
    std::FILE* fp = std::tmpfile();
    EXPECT_TRUE(api_pm_save_part(fp, text, &part, 0).ok());
    std::rewind(fp);
    std::string bytes;
    // The character is held as an int so that a 0xFF byte in a binary file is not taken for EOF.
    for (int c; (c = std::fgetc(fp)) != EOF;) bytes.push_back(static_cast<char>(c));
    std::fclose(fp);
    return bytes;
}

outcome load_part(const std::string& bytes, int text, PART& part, ENTITY_LIST& list) {
    std::FILE* fp = std::tmpfile();
    // Written by size and not as a C string, since binary part data may contain zero bytes.
    std::fwrite(bytes.data(), 1, bytes.size(), fp);
    std::rewind(fp);
    outcome result = api_pm_load_part(fp, text, &part, 0, list);
    std::fclose(fp);
    return result;
}

TEST_F(PartTest, PartFilesRoundTripInBothForms) {
    make_in_step(0);
    make_in_step(2);
    part->set_name("bracket");
    part->SetPartUnits("inch", 0);
    part->SetUnitsScale(25.4, 0);
    part->SetSaveScale(1);
    // Each form is loaded into a new part whose name, units and scale were not set here, so
    // matching values must have come from the file.
    for (int text : {1, 0}) {
        std::string bytes = saved_part(*part, text);
        HASHTABLE_PART other(0, 1);
        ENTITY_LIST list;
        outcome result = load_part(bytes, text, other, list);
        ASSERT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
        EXPECT_EQ(list.count(), 2);
        EXPECT_EQ(other.count(), 2);
        EXPECT_STREQ(other.PartUnits(), "inch");
        EXPECT_DOUBLE_EQ(other.UnitsScale(), 25.4);
        EXPECT_STREQ(other.name(), "bracket");
        EXPECT_TRUE(is_WCS(list[1]));
        // The second system made has its origin at x = 2, so this also checks that the list keeps
        // the order of creation.
        EXPECT_NEAR(static_cast<WCS*>(list[1])->origin().x(), 2.0, 1e-12);
    }
}

TEST_F(PartTest, DamagedPartFilesFailAndChangeNothing) {
    make_in_step(0);
    std::string bytes = saved_part(*part, 0);
    HASHTABLE_PART other(0, 1);
    // Counted once the receiving part exists, so any rise by the end would be entities left behind
    // by a failed load.
    long live = live_entity_count();
    struct damaged {
        const char* what;
        std::string bytes;
    };
    damaged cases[] = {{"empty", ""},
                       {"truncated", bytes.substr(0, bytes.size() / 2)},
                       {"not a part file", std::string("hello world, this is text")}};
    for (const damaged& c : cases) {
        ENTITY_LIST list;
        outcome result = load_part(c.bytes, 0, other, list);
        EXPECT_FALSE(result.ok()) << c.what;
        EXPECT_EQ(other.count(), 0) << c.what;
        EXPECT_EQ(list.count(), 0) << c.what;
    }
    EXPECT_EQ(live_entity_count(), live);
}

TEST_F(PartTest, AZeroScaleInTheFileIsRefused) {
    make_in_step(0);
    part->SetSaveScale(1);
    std::string bytes = saved_part(*part, 1);
    std::size_t at = bytes.find("T 1");
    ASSERT_NE(at, std::string::npos) << bytes.substr(0, 80);
    // Swaps three characters for three, turning the scale flag's 1 into 0 without shifting the
    // rest of the file.
    bytes.replace(at, 3, "T 0");
    HASHTABLE_PART other(0, 1);
    ENTITY_LIST list;
    EXPECT_EQ(load_part(bytes, 1, other, list).error_number(), scenor_errmod.message_code(1));
    EXPECT_EQ(other.count(), 0);
}

TEST(PartDelete, DeletingAPartDeletesItsModelQuietlyWhenFlagged) {
    // Entities lost by earlier tests are flushed first; otherwise a later flush could free them
    // too and the final count would fall below this one.
    flush_lost_entities();
    long live = live_entity_count();
    // Declared outside the block so that it is still there when the part is destroyed and can show
    // that no deletion was reported.
    std::vector<recorded_event> events;
    {
        HASHTABLE_PART part(0, 1);
        part.add_callback(new recording_callback(&events));
        part.attach_history_stream();  // the system's creation is kept by the part's own history
        ActivePart(&part);
        part.add(make_wcs(0));
        // Set as the last step before the block ends, so the flag is in force when the part's
        // destructor runs.
        set_part_delete_flag(1);
    }
    // The flag is global to the parts, so it is put back for the tests that follow.
    set_part_delete_flag(0);
    EXPECT_EQ(events.size(), 1u); // only the add
    flush_lost_entities();        // what the forgotten history released goes at the next flush
    EXPECT_EQ(live_entity_count(), live);
}

} // namespace
