// Shared by the test programs of libraries that define attribute classes: small owners (a lone
// vertex, a straight edge with a coedge, a face without loops, an empty body) that are lost and
// freed at the end, a save and restore round trip at a chosen version, and the text of a print.
#pragma once

#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/outcome.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology.hxx"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// Owners made by a test; each still in the model at the end is lost and freed, through the top
// of its owner chain, so that a restored or copied edge owned by its restored coedge goes too.
class attribute_models {
public:
    ~attribute_models() {
        for (ENTITY* e : made_) {
            ENTITY* top = e;
            for (int hops = 0; top->owner() != nullptr && hops < 16; ++hops) top = top->owner();
            if (!top->is_lost()) top->lose();
        }
        flush_lost_entities();
    }
    VERTEX* vertex(double x = 0) { return keep(new VERTEX(new APOINT(x, 0, 0))); }
    EDGE* edge() {
        VERTEX* a = new VERTEX(new APOINT(0, 0, 0));
        VERTEX* b = new VERTEX(new APOINT(1, 0, 0));
        return keep(new EDGE(a, b, make_curve(straight(position(0, 0, 0), unit_vector(1, 0, 0)))));
    }
    COEDGE* coedge() { return keep(new COEDGE(edge())); }
    FACE* face() { return keep(new FACE()); }
    BODY* body() { return keep(new BODY()); }
    // Takes a model the test made otherwise (a restored or copied owner) for cleaning up.
    template <class T>
    T* keep(T* e) {
        made_.push_back(e);
        return e;
    }

private:
    std::vector<ENTITY*> made_;
};

// Saves the owner (text or binary, at the given version), runs `after_save` while the save's
// warnings are still recorded, and restores it into `restored`: the owner first, then any
// topology it reached that nothing owns (a support face an attribute refers to).
template <class AfterSave>
void save_and_restore_into(ENTITY* owner, bool text, int version, AfterSave&& after_save, ENTITY_LIST& restored) {
    int previous = get_save_version();
    EXPECT_TRUE(set_save_version(version));
    std::FILE* fp = std::tmpfile();
    EXPECT_NE(fp, nullptr);
    ENTITY_LIST saved;
    saved.add(owner);
    EXPECT_TRUE(api_save_entity_list(fp, text, saved).ok());
    after_save();
    set_save_version(previous);
    std::rewind(fp);
    outcome result = api_restore_entity_list(fp, text, restored);
    std::fclose(fp);
    EXPECT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
}

// Saves the owner, runs `after_save` while the save's warnings are still recorded, and returns
// the restored owner.
template <class AfterSave>
ENTITY* save_and_restore(ENTITY* owner, bool text, int version, AfterSave&& after_save) {
    ENTITY_LIST restored;
    save_and_restore_into(owner, text, version, after_save, restored);
    return restored.count() > 0 ? restored[0] : nullptr;
}

// Saves the owner (text or binary, at the given version) and returns the restored owner.
inline ENTITY* save_and_restore(ENTITY* owner, bool text, int version) {
    return save_and_restore(owner, text, version, [] {});
}

// Saves the owner and restores it, giving every entity the restore hands back into `models`'
// keeping; `restored_owner` is the owner's copy. Returns how many there were.
inline int save_and_restore_kept(ENTITY* owner, bool text, int version, attribute_models& models,
                                 ENTITY*& restored_owner) {
    ENTITY_LIST restored;
    save_and_restore_into(owner, text, version, [] {}, restored);
    for (int i = 0; i < restored.count(); ++i) models.keep(restored[i]);
    restored_owner = restored.count() > 0 ? restored[0] : nullptr;
    return restored.count();
}

// The text a debug print writes.
template <class Print>
std::string printed(Print&& print) {
    std::FILE* fp = std::tmpfile();
    print(fp);
    std::rewind(fp);
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, fp) != nullptr) text += buffer;
    std::fclose(fp);
    return text;
}
