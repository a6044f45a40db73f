// The model of the save round trip of every saved class: each library's file adds, through a
// registered builder, entities of its classes to blocks and free-standing entities of one
// model, which the test saves, restores and saves again. A class added later joins the test by
// a builder in its library's file (the test names any registered class no builder saves).
#pragma once

#include "makrin.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// A 10 mm block of the model and its entities, for attributes to hang on.
struct round_trip_block {
    BODY* body = nullptr;
    ENTITY_LIST faces, loops, coedges, edges, vertices;
    FACE* face(int i) const { return static_cast<FACE*>(faces[i]); }
    LOOP* loop(int i) const { return static_cast<LOOP*>(loops[i]); }
    COEDGE* coedge(int i) const { return static_cast<COEDGE*>(coedges[i]); }
    EDGE* edge(int i) const { return static_cast<EDGE*>(edges[i]); }
    VERTEX* vertex(int i) const { return static_cast<VERTEX*>(vertices[i]); }
};

class round_trip_model {
public:
    // A new block centred at the origin, saved with the model.
    round_trip_block block() {
        round_trip_block b;
        EXPECT_TRUE(api_make_cuboid(10, 10, 10, b.body).ok());
        get_faces(b.body, b.faces);
        get_loops(b.body, b.loops);
        get_coedges(b.body, b.coedges);
        get_edges(b.body, b.edges);
        get_vertices(b.body, b.vertices);
        saved_.add(b.body);
        return b;
    }
    // A free-standing entity saved with the model.
    void save(ENTITY* entity) { saved_.add(entity); }
    // Work to do after the round trip (freeing what the model does not own).
    void on_finish(std::function<void()> finish) { finishers_.push_back(std::move(finish)); }

    const ENTITY_LIST& saved() const { return saved_; }
    void finish() {
        for (auto& f : finishers_) f();
        finishers_.clear();
    }

private:
    ENTITY_LIST saved_;
    std::vector<std::function<void()>> finishers_;
};

using round_trip_builder = void (*)(round_trip_model&);

struct round_trip_builder_entry {
    const char* name;
    round_trip_builder build;
};

inline std::vector<round_trip_builder_entry>& round_trip_builders() {
    static std::vector<round_trip_builder_entry> builders;
    return builders;
}

struct round_trip_registration {
    round_trip_registration(const char* name, round_trip_builder build) { round_trip_builders().push_back({name, build}); }
};

// A class whose records a save refuses (a marker that lives only inside one operation): its
// builder makes a model holding one, which the test must fail to save.
struct round_trip_refused_entry {
    const char* path;  // the class's identifiers from the base, "attrib/sys/..."
    round_trip_builder build;
};

inline std::vector<round_trip_refused_entry>& round_trip_refused_classes() {
    static std::vector<round_trip_refused_entry> classes;
    return classes;
}

struct round_trip_refusal {
    round_trip_refusal(const char* path, round_trip_builder build) { round_trip_refused_classes().push_back({path, build}); }
};

// Defines and registers a builder: ROUND_TRIP_BUILDER(name) { ... model ... }
#define ROUND_TRIP_BUILDER(NAME)                                                               \
    static void NAME(round_trip_model& model);                                                 \
    static const round_trip_registration NAME##_registration(#NAME, NAME);                     \
    static void NAME([[maybe_unused]] round_trip_model& model)

// Defines and registers the builder of a class a save refuses:
// ROUND_TRIP_REFUSED(name, "attrib/sys/...") { ... model ... }
#define ROUND_TRIP_REFUSED(NAME, PATH)                                                         \
    static void NAME(round_trip_model& model);                                                 \
    static const round_trip_refusal NAME##_refusal(PATH, NAME);                                \
    static void NAME([[maybe_unused]] round_trip_model& model)
