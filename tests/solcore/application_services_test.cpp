// Kernel services for applications: the modeller start with a journal, working-system
// callbacks, entity filters, identity attributes, normalised parameters and sign tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "solcore/api_frame.hxx"
#include "solcore/application_services.hxx"
#include "solcore/attrib.hxx"
#include "solcore/bounded_curves.hxx"
#include "solcore/copy.hxx"
#include "solcore/entity_observers.hxx"
#include "solcore/straight.hxx"
#include "solcore/history.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/wcs.hxx"

namespace {

// A start whose journal cannot be opened fails with entry 0 and leaves no journal open, so the
// good start that follows begins from a clean state. A stop with no modeller running fails with
// entry 1.
TEST(ModellerStart, AJournalRecordsStartAndStop) {
    EXPECT_EQ(api_start_modeller(1, "/nonexistent-dir/journal.txt", 0).error_number(), modeller_errmod.message_code(0));
    EXPECT_FALSE(modeller_journal_open());
    std::string path = "/tmp/solcore_journal_test.txt";
    ASSERT_TRUE(api_start_modeller(1, path.c_str(), 0).ok());
    EXPECT_TRUE(modeller_journal_open());
    // The stop has to come before the file is read, since it writes the second expected line and
    // closes the journal.
    ASSERT_TRUE(api_stop_modeller().ok());
    EXPECT_FALSE(modeller_journal_open());
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "start modeller\nstop modeller\n");
    std::remove(path.c_str());
    EXPECT_EQ(api_stop_modeller().error_number(), modeller_errmod.message_code(1));
}

// Each call adds one element to all three vectors, so the same index in flags, froms and tos
// describes one change. The pointers are kept for comparison and are not owned.
class recording_wcs_callback : public WCS_callback {
  public:
    void execute(int flag, WCS* from, WCS* to) override {
        flags.push_back(flag);
        froms.push_back(from);
        tos.push_back(to);
    }
    std::vector<int> flags;
    std::vector<WCS*> froms, tos;
};

TEST(WcsCallbacks, HearEachChangeOfTheActiveSystem) {
    recording_wcs_callback callback;
    get_WCS_callback_list().add(&callback);
    // Adding the same callback again leaves one entry in the list, so a change is recorded once
    // and the two changes below give two records, not four.
    get_WCS_callback_list().add(&callback);
    EXPECT_EQ(get_WCS_callback_list().count(), 1);
    WCS* a = nullptr;
    ASSERT_TRUE(api_wcs_create(position(0, 0, 0), position(1, 0, 0), position(0, 1, 0), a).ok());
    ASSERT_TRUE(api_wcs_set_active(a).ok());
    ASSERT_TRUE(api_wcs_set_active(nullptr).ok());
    // The list outlives this test while the callback is a local object, so it has to be taken off
    // before it goes out of scope.
    get_WCS_callback_list().remove(&callback);
    ASSERT_EQ(callback.tos.size(), 2u);
    EXPECT_EQ(callback.froms[0], nullptr);
    EXPECT_EQ(callback.tos[0], a);
    EXPECT_EQ(callback.froms[1], a);
    EXPECT_EQ(callback.flags[1], 0);
    api_del_entity(a);
}

TEST(EntityFilters, TestFunctionsAndTheDefault) {
    WCS* a = nullptr;
    ASSERT_TRUE(api_wcs_create(position(0, 0, 0), position(1, 0, 0), position(0, 1, 0), a).ok());
    entity_filter all;
    // The filter's answer is that of the function it is given: the same working system passes this
    // one and fails the attribute one, while the plain base filter accepts it.
    entity_test_filter systems([](const ENTITY* e) { return is_WCS(e); });
    entity_test_filter attributes([](const ENTITY* e) { return is_ATTRIB(e); });
    EXPECT_TRUE(all.test(a));
    EXPECT_TRUE(systems.test(a));
    EXPECT_FALSE(attributes.test(a));
    api_del_entity(a);
}

// The revision goes from 4 to 5 in a frame that succeeds. The next frame raises it again and then
// fails, and the frame's undo brings it back to 5.
TEST(IdentityAttributes, RevisionsAdvanceAndUndo) {
    WCS* a = nullptr;
    ASSERT_TRUE(api_wcs_create(position(0, 0, 0), position(1, 0, 0), position(0, 1, 0), a).ok());
    EXPECT_EQ(find_ID_ATTRIB(a), nullptr);
    update_revision(nullptr); // nothing to advance
    ASSERT_TRUE(api_frame("add id", [&] { new ID_ATTRIB(a, 4); }).ok());
    // The attribute was created inside the frame without keeping its pointer; it hangs on its
    // owner and is fetched from there.
    ID_ATTRIB* id = find_ID_ATTRIB(a);
    ASSERT_NE(id, nullptr);
    ASSERT_TRUE(api_frame("advance", [&] { update_revision(id); }).ok());
    EXPECT_EQ(id->revision(), 5);
    outcome failed = api_frame("advance and fail", [&] {
        update_revision(id);
        // The error is raised after the change, so there is something to roll back. The frame
        // catches it and returns a failed outcome instead of letting it out.
        sys_error(kernel_api_errmod.message_code(0));
    });
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(id->revision(), 5);
    api_del_entity(a);
}

TEST(NormalisedParameters, RoundTripOnABoundedCurve) {
    bounded_line line(position(0, 0, 0), position(10, 0, 0));
    for (double t : {0.0, 0.3, 1.0}) {
        EXPECT_NEAR(param_from_01(line, param_to_01(line, t)), t, 1e-15);
        // The round trip alone would also pass if the line ran from 0 to 10. This check adds that
        // the bounded line's own parameter already runs from 0 to 1, whatever its length.
        EXPECT_NEAR(param_to_01(line, t), t, 1e-15);
    }
}

// Values within the tolerance are neither positive nor negative: 1e-9 fails the first test and
// -1e-9 the second. A false is_positive therefore does not mean that a value is negative.
TEST(SignTests, OutsideTheDistanceTolerance) {
    EXPECT_TRUE(is_positive(1e-3));
    EXPECT_FALSE(is_positive(1e-9));
    EXPECT_FALSE(is_positive(-1.0));
    EXPECT_TRUE(is_negative(-1e-3));
    EXPECT_FALSE(is_negative(-1e-9));
}

// The observer is a plain function with no context argument, so its record has to live outside the
// test. The entities are being freed, so the stored addresses may be compared but not followed.
std::vector<const ENTITY*> destroyed;
void note_destroyed(const ENTITY* e) { destroyed.push_back(e); }

TEST(DestructionObservers, HearEachEntityFreed) {
    destroyed.clear();
    add_entity_destroyed_observer(&note_destroyed);
    add_entity_destroyed_observer(&note_destroyed);
    bool logging = history_logging();
    // With logging off the delete frees the entity within this test instead of leaving it to the
    // history. The earlier setting is put back afterwards for the tests that follow.
    set_history_logging(false);
    WCS* a = nullptr;
    ASSERT_TRUE(api_wcs_create(position(0, 0, 0), position(1, 0, 0), position(0, 1, 0), a).ok());
    ASSERT_TRUE(api_del_entity(a).ok());
    set_history_logging(logging);
    remove_entity_destroyed_observer(&note_destroyed);
    // One record shows that the observer, though added twice, was called once for the one entity.
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(destroyed[0], a);
}

} // namespace
