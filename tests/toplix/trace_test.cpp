// The operators' banners on the debug file, gated by the "euler" and "bodylump" switches.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "euler_fixtures.hxx"
#include "solcore/debug.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"
#include "toplix.hxx"

namespace {

// Runs `work` with the switch at `level` and the debug file redirected; returns what was written.
template <class Work>
std::string traced(const char* switch_name, int level, Work&& work) {
    FILE* capture = std::tmpfile();
    // Kept so that the earlier debug file can be put back after the work.
    FILE* before = debug_file_ptr;
    set_debug_file(capture);
    set_module_debug(switch_name, level);
    work();
    set_module_debug(switch_name, 0);
    // Restored before the capture is closed, so the debug output does not go on pointing at a
    // closed file.
    set_debug_file(before);
    std::string text;
    // Writing left the position at the end of the file, so reading has to start over from the
    // beginning.
    std::rewind(capture);
    for (int ch; (ch = std::fgetc(capture)) != EOF;) text.push_back(static_cast<char>(ch));
    std::fclose(capture);
    return text;
}

TEST(EulerTrace, SwitchesAreRegisteredWhenTheLibraryLoads) {
    for (const char* name : {"euler", "seplumps", "subshell", "bodylump"})
        EXPECT_NE(find_module_debug(name), nullptr) << name;
}

TEST(EulerTrace, BannersAppearAtLevelTenAndNotBelow) {
    BODY* body = nullptr;
    // Level 9 is the highest that must stay silent; the same banner is expected at level 10 below.
    const std::string quiet = traced("euler", 9, [&] { body = minob(position(0, 0, 0)); });
    EXPECT_EQ(quiet.find("Minob made at"), std::string::npos);
    discard(body);
    const std::string loud = traced("euler", 10, [&] {
        body = minob(position(0, 0, 0));
        COEDGE* c = body->lump()->shell()->face()->loop()->start();
        COEDGE* spur = adev(c, new APOINT(position(1, 0, 0)), nullptr, nullptr, nullptr, nullptr, 0);
        // Only ke is called here, yet the kev and kv banners are expected as well, since killing
        // the spur's edge passes through both operators.
        ke(spur->edge());
    });
    for (const char* banner : {"\nMinob made at ", "\nMinlump made at ", "\nEuler op: adev called for point\n\t",
                               "Euler op: ke called for edge\t", "Euler op: kev called for coedge\t",
                               "Euler op: kv called for vertex\t"})
        EXPECT_NE(loud.find(banner), std::string::npos) << banner;
    discard(body);
}

TEST(EulerTrace, DivideBodyBannerAtBodylumpTwenty) {
    BODY* body = build_cube(position(0, 0, 0), 1.0);
    BODY** bodies = nullptr;
    const std::string text = traced("bodylump", 20, [&] { divide_body(body, bodies); });
    EXPECT_NE(text.find("Divide_body\n"), std::string::npos);
    // The array is freed here, while the cube is discarded through `body`.
    delete[] bodies;
    discard(body);
}

}  // namespace
