// The two error modules: paths, identifiers and messages at their fixed places.

#include <gtest/gtest.h>

#include "solcore/errors.hxx"
#include "toplix.hxx"

namespace {

TEST(EulerErrorModules, EntriesKeepTheirPlaces) {
    struct row {
        const message_module* module;
        // An index counts within its own module, so it means something only together with the
        // module pointer of the same row.
        int index;
        const char* ident;
        const char* message;
        const char* path;
    };
    const row rows[] = {
        {&euler_errmod, EULER_COEDS_DIFF_FACE, "COEDS_DIFF_FACE", "given coedges must belong to the same face",
         "euler/kerndata/euler"},
        {&euler_errmod, EULER_LOOP_BRIDGE, "LOOP_BRIDGE", "bridge to and from closed-edge vertex - not handled",
         "euler/kerndata/euler"},
        {&euler_errmod, EULER_PCUR_TOO_SHORT, "PCUR_TOO_SHORT", "given pcurve too short for edge",
         "euler/kerndata/euler"},
        {&euler_errmod, EULER_OWNER_NOT_LOOP, "OWNER_NOT_LOOP", "owner of coedge must be of type LOOP",
         "euler/kerndata/euler"},
        {&euler_errmod, EULER_SPUR_AT_BOTH_ENDS, "SPUR_AT_BOTH_ENDS", "spur at both ends - not yet handled",
         "euler/kerndata/euler"},
        {&euler_errmod, EULER_TOO_MANY_LOOPS, "TOO_MANY_LOOPS", "trying to delete face with >1 loop",
         "euler/kerndata/euler"},
        {&seplumps_errmod, SEPLUMPS_NO_OUTSIDE_SHELL, "NO_OUTSIDE_SHELL", "infinite body - no bounding shell found",
         "euler/kerndata/seplumps"},
    };
    // Goes the whole way round for each row: module and index give a code, the code alone finds
    // the identifier, message and path, and index_of leads back to the index. Two entries that
    // changed places would therefore fail.
    for (const row& r : rows) {
        const err_mess_type code = r.module->message_code(r.index);
        EXPECT_NE(code, 0) << r.ident;
        EXPECT_STREQ(find_err_ident(code), r.ident);
        EXPECT_STREQ(find_err_mess(code), r.message);
        // The path belongs to the module, so it is the same in all the euler rows.
        EXPECT_STREQ(find_err_module(code), r.path);
        EXPECT_EQ(r.module->index_of(code), r.index);
    }
    // The counts equal the number of rows for each module, 6 and 1. An entry added to a module
    // fails here until the count is raised, and it needs a row of its own above to be checked.
    EXPECT_EQ(euler_errmod.entry_count(), 6);
    EXPECT_EQ(seplumps_errmod.entry_count(), 1);
}

}  // namespace
