// Primitives moved by rotations and scalings save, restore and save again to the same bytes,
// in both forms and at every version: no restored direction, axis or transform is built again
// with different bits.
#include "constructors_fixture.hxx"

#include "solcore.hxx"
#include "save_bytes.hxx"

#include <cstdio>
#include <functional>
#include <string>

namespace {

ENTITY_LIST restored_from(const std::string& bytes, bool text) {
    ENTITY_LIST list;
    // A failed restore is reported but the list is still returned; the caller's count check then
    // stops the test before it uses an element.
    outcome result = restore_bytes(bytes, text, list);
    EXPECT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
    return list;
}

class PrimitiveSaveIdentity : public ConstructorsTest {};

TEST_F(PrimitiveSaveIdentity, MovedPrimitivesSaveAgainToTheSameBytes) {
    const std::pair<const char*, std::function<outcome(BODY*&)>> makers[] = {
        {"cuboid", [](BODY*& b) { return api_make_cuboid(2, 3, 4, b); }},
        {"cylinder", [](BODY*& b) { return api_make_frustum(4, 1, 1, 1, b); }},
        {"elliptic cone", [](BODY*& b) { return api_make_frustum(4, 2, 1, 1, b); }},
        {"sphere", [](BODY*& b) { return api_make_sphere(2, b); }},
        {"ring torus", [](BODY*& b) { return api_make_torus(3, 1, b); }},
        {"apple torus", [](BODY*& b) { return api_make_torus(1, 2, b); }},
    };
    const int versions[] = {SAVE_VERSION_OLDEST, 107, 199, 200, SAVE_VERSION_CURRENT};
    int turn = 0;
    for (const auto& [name, make] : makers) {
        BODY* body = nullptr;
        ASSERT_TRUE(make(body).ok()) << name;
        ++turn;
        // The turn number varies the motion from body to body: the first is rotated by 0.7 and the
        // sixth by 4.2. Such angles give matrix entries that are rounded in binary, so recomputing
        // a direction could change its last bits.
        ASSERT_TRUE(api_transform_entity(body, rotate_transf(0.7 * turn, vector(1, 2, 3)) *
                                                   translate_transf(vector(0.3, 0.1, 0.7 * turn))).ok());
        ASSERT_TRUE(api_apply_transf(body, rotate_transf(0.3, vector(3, 2, turn)) * scale_transf(1.7)).ok());
        ENTITY_LIST list;
        list.add(body);
        for (int version : versions) {
            for (bool text : {true, false}) {
                SCOPED_TRACE(std::string(name) + (text ? " text " : " binary ") + std::to_string(version));
                // This first save is the reference. The restored body is saved in the same form
                // and version, so any differing byte comes from the round trip.
                std::string first = save_bytes(list, text, version);
                ENTITY_LIST restored = restored_from(first, text);
                ASSERT_EQ(restored.count(), 1);
                EXPECT_EQ(save_bytes(restored, text, version), first);
                // Each restored copy is deleted within its pass, while the moved body stays alive
                // for all ten combinations of version and form.
                api_del_entity(restored[0]);
            }
        }
        api_del_entity(body);
    }
}

}  // namespace
