// Save, restore, save gives the bytes of the first save, in the text and binary forms, for a
// model holding every class the loaded libraries register for saving. The registered classes
// are walked, so a class no builder saves fails the test by name; a class whose records a save
// refuses must be refused.
#include "round_trip_model.hxx"

#include "save_bytes.hxx"
#include "solcore/copy.hxx"
#include "solcore/save_restore.hxx"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Every registered class as its identifiers from the base ("attrib/sys/blend/ffblend/..."),
// with its type: a class registered under a second identifier (the name older files give it)
// is saved under its own, so a saved record of either covers both.
void registered_classes(const subclass_list& list, const std::string& above, std::map<std::string, int>& out) {
    for (const restore_def* def = list.first(); def != nullptr; def = def->next()) {
        const std::string path = above.empty() ? def->id() : above + "/" + def->id();
        out[path] = def->type_id();
        registered_classes(def->subclasses(), path, out);
    }
}

// The classes of the records of a text save, from each record's identifiers (most derived
// first, down to level 1): every class named, and its bases.
std::set<std::string> saved_classes(const std::string& text) {
    std::set<std::string> out;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
        std::istringstream tokens(line);
        std::string number;
        if (!(tokens >> number) || number.size() < 2 || number[0] != '-') continue;
        std::vector<std::string> chain;
        std::string name;
        int level = 0;
        while (tokens >> name >> level) {
            chain.insert(chain.begin(), name);
            if (level <= 1) break;
        }
        std::string path;
        for (const std::string& id : chain) {
            path = path.empty() ? id : path + "/" + id;
            out.insert(path);
        }
    }
    return out;
}

void lose_restored(ENTITY_LIST& restored) {
    for (int i = 0; i < restored.count(); ++i)
        if (restored[i] != nullptr && !restored[i]->is_lost()) api_del_entity(restored[i]);
    flush_lost_entities();
}

// The current version, the last that writes enumerations as integers, and the last before
// the keyword forms (refinements, blend setback differences): each form of every record.
constexpr int versions[] = {SAVE_VERSION_CURRENT, 199, 106};

TEST(EverySavedClass, SavesRestoresAndSavesItsBytesBack) {
    round_trip_model model;
    for (const round_trip_builder_entry& builder : round_trip_builders()) {
        SCOPED_TRACE(builder.name);
        builder.build(model);
    }
    std::set<std::string> saved;
    for (int version : versions) {
        SCOPED_TRACE("version " + std::to_string(version));
        for (bool text : {true, false}) {
            SCOPED_TRACE(text ? "text" : "binary");
            const std::string first = save_bytes(model.saved(), text, version);
            if (text) saved.merge(saved_classes(first));
            ENTITY_LIST restored;
            const outcome result = restore_bytes(first, text, restored);
            ASSERT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
            EXPECT_EQ(restored.count(), model.saved().count());
            EXPECT_EQ(save_bytes(restored, text, version), first);
            lose_restored(restored);
        }
    }
    // A class whose records a save refuses counts as seen when a model holding one is refused.
    for (const round_trip_refused_entry& refused : round_trip_refused_classes()) {
        SCOPED_TRACE(refused.path);
        round_trip_model alone;
        refused.build(alone);
        std::FILE* fp = std::tmpfile();
        EXPECT_FALSE(api_save_entity_list(fp, /*text_mode=*/true, alone.saved()).ok());
        std::fclose(fp);
        saved.insert(refused.path);
        alone.finish();
        ENTITY_LIST made = alone.saved();
        lose_restored(made);
    }
    std::map<std::string, int> registered;
    registered_classes(ENTITY_subclasses, "", registered);
    std::set<int> saved_types;
    for (const auto& [path, type] : registered)
        if (saved.contains(path)) saved_types.insert(type);
    std::string missing;
    for (const auto& [path, type] : registered)
        if (!saved.contains(path) && !saved_types.contains(type)) missing += "\n  " + path;
    EXPECT_TRUE(missing.empty()) << "registered classes no builder saves:" << missing;
    EXPECT_GT(registered.size(), 80u);

    model.finish();
    ENTITY_LIST saved_list = model.saved();
    lose_restored(saved_list);
}

}  // namespace
