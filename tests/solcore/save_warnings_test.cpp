// Warnings that records raise while they are saved: each is recorded once per save, though a
// save runs every record twice (a counting pass, then the writing one).
#include <gtest/gtest.h>

#include <cstdio>

#include "solcore/attrib.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/outcome.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/topology.hxx"

// An attribute whose record cannot hold everything it has, and says so.
class TEST_LOSSY : public ATTRIB_SYS {
    ENTITY_FUNCTIONS(TEST_LOSSY, ATTRIB_SYS)
public:
    explicit TEST_LOSSY(ENTITY* owner = nullptr) : ATTRIB_SYS(owner) {}
};

ENTITY_IMPLEMENT(TEST_LOSSY, ATTRIB_SYS, "test_lossy")
void TEST_LOSSY::save_common(ENTITY_LIST& list) const {
    ATTRIB_SYS::save_common(list);
    sys_warning(kernel_api_errmod.message_code(0));
}
void TEST_LOSSY::restore_common() { ATTRIB_SYS::restore_common(); }
void TEST_LOSSY::copy_common(ENTITY_LIST& list, const TEST_LOSSY* from, SCAN_TYPE reason) {
    ATTRIB_SYS::copy_common(list, from, reason);
}
void TEST_LOSSY::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_SYS::copy_scan_common(list, reason);
}
void TEST_LOSSY::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATTRIB_SYS::fix_common(array, reason); }
void TEST_LOSSY::debug_common(FILE* fp) const { ATTRIB_SYS::debug_common(fp); }
void TEST_LOSSY::fixup_copy(TEST_LOSSY* copy) const { ATTRIB_SYS::fixup_copy(copy); }

namespace {

TEST(SaveWarnings, EachRecordWarnsOncePerSave) {
    for (bool text : {true, false}) {
        VERTEX* owner = new VERTEX();
        new TEST_LOSSY(owner);
        new TEST_LOSSY(owner);
        std::FILE* fp = std::tmpfile();
        ENTITY_LIST list;
        list.add(owner);
        ASSERT_TRUE(api_save_entity_list(fp, text, list).ok());
        EXPECT_EQ(get_warnings().size(), 2u) << text;
        std::fclose(fp);
        owner->lose();
        flush_lost_entities();
    }
}

}  // namespace
