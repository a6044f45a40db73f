// Records that fail half way free what they made: the equations of element-mesh curves and
// surfaces whose placement is damaged are refused with the save error and leave nothing
// behind (the sanitiser build checks for leaks), and the model is as it was. Topology that a
// restore makes and no listed entity owns is handed back too, so that the caller can free it.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "element_mesh_patch.hxx"
#include "save_round_trip.hxx"
#include "solcore/copy.hxx"
#include "solcore/element_mesh.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/topology.hxx"

namespace {

// The text with the placement scaling of the first equation of `kind` set to 0: the kind's
// name (a string) is followed by its sense, three rows of three reals, then the scaling.
std::string with_zero_scaling(const std::string& text, const std::string& kind) {
    const std::string name = "@" + std::to_string(kind.size()) + " " + kind + " ";
    const std::size_t at = text.find(name);
    if (at == std::string::npos) return {};
    std::istringstream rest(text.substr(at + name.size()));
    std::string token, head = text.substr(0, at + name.size());
    for (int i = 0; i < 10 && rest >> token; ++i) head += token + " ";
    rest >> token;  // the scaling
    head += "0";
    std::string tail;
    std::getline(rest, tail, '\0');
    return head + tail;
}

TEST(RestoreLeaks, ElementMeshEquationsFailingHalfWayAreFreed) {
    grid_patch patch;
    FACE* face = patch.face();
    ASSERT_NE(face, nullptr);
    ENTITY_LIST list;
    list.add(face);
    const std::string text = save_list(list, /*text=*/true);
    for (const char* kind : {"compcurv", "meshsurf"}) {
        SCOPED_TRACE(kind);
        const std::string damaged = with_zero_scaling(text, kind);
        ASSERT_FALSE(damaged.empty());
        ENTITY_LIST restored;
        const outcome result = restore_list(damaged, /*text=*/true, restored);
        EXPECT_STREQ(result.error_ident(), "SAVE_BAD_VALUE") << result.detail();
        EXPECT_EQ(restored.count(), 0);
    }
    EXPECT_EQ(save_list(list, /*text=*/true), text);
    delete_entity(face);
    flush_lost_entities();
}

// A bare face saved with another bare face as its next one: the other face is reached through
// the reference alone, nothing owns it, and it comes back after the listed face (it used to be
// built and left in the model with no owner, freed by nothing).
TEST(RestoreLeaks, TopologyNoListedEntityOwnsComesBackAfterTheListedOnes) {
    FACE* reached = new FACE();
    FACE* listed_face = new FACE(nullptr, reached);
    ENTITY_LIST list;
    list.add(listed_face);
    for (bool text_mode : {true, false}) {
        SCOPED_TRACE(text_mode ? "text" : "binary");
        ENTITY_LIST restored;
        const outcome result = restore_list(save_list(list, text_mode), text_mode, restored);
        ASSERT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
        ASSERT_EQ(restored.count(), 2);
        ASSERT_TRUE(is_FACE(restored[0]) && is_FACE(restored[1]));
        EXPECT_EQ(static_cast<FACE*>(restored[0])->next(), restored[1]);
        EXPECT_EQ(restored[1]->owner(), nullptr);
        for (int i = 0; i < restored.count(); ++i) restored[i]->lose();
    }
    // An owned piece (the face of a shell) stays with its owner: only the listed body comes back.
    listed_face->set_next(nullptr);
    reached->lose();
    BODY* body = new BODY(new LUMP(new SHELL(listed_face)));
    ENTITY_LIST owner;
    owner.add(body);
    ENTITY_LIST restored;
    ASSERT_TRUE(restore_list(save_list(owner, /*text=*/true), /*text=*/true, restored).ok());
    EXPECT_EQ(restored.count(), 1);
    for (int i = 0; i < restored.count(); ++i) restored[i]->lose();
    body->lose();
    flush_lost_entities();
}

}  // namespace
