// A fixed-seed random sequence of what a user does to a model: make, transform, Boolean, mark
// for blending, note, roll back, roll forward, save, restore, facet, copy and delete. After
// every step the model saves, restores and saves again to the same bytes; a refused step
// leaves the bytes as they were; rolling to a noted state gives the bytes noted there. The
// suite runs sixteen slices of 125 steps (each its own seed) side by side; FAMILY_RANDOM_STEPS sets
// the steps of a slice for the long form run outside the suite.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "save_bytes.hxx"
#include "makrin.hxx"
#include "meshor.hxx"
#include "rondix/const_chamfer.hxx"
#include "rondix/const_round.hxx"
#include "setrix.hxx"
#include "solcore.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/copy.hxx"
#include "solcore/history.hxx"
#include "solcore/topology_queries.hxx"

namespace {

int steps_per_slice() {
    const char* text = std::getenv("FAMILY_RANDOM_STEPS");
    const int steps = text != nullptr ? std::atoi(text) : 0;
    return steps > 0 ? steps : 125;
}

class random_model {
public:
    // The first noted state is the empty model the sequence starts from.
    explicit random_model(unsigned seed) : random_(seed), noted_{{{}, bytes(true)}} {}

    ~random_model() {
        api_delete_all_states();
        for (BODY* b : live_)
            if (!b->is_lost()) api_del_entity(b);
        api_delete_all_states();
        flush_lost_entities();
    }

    // One step; answers its name for the failure messages.
    std::string step() {
        const int kind = pick(0, 99);
        if (live_.size() < 2 || kind < 12) return make();
        if (kind < 22) return transform();
        if (kind < 40) return boolean();
        if (kind < 50) return mark();
        if (kind < 58) return note();
        if (kind < 64) return roll(-1);
        if (kind < 68) return roll(+1);
        if (kind < 74) return restore();
        if (kind < 80) return facet();
        if (kind < 88) return copy();
        if (live_.size() > 6 || kind < 94) return remove();
        return make();
    }

    // The model's bytes in both forms: each must restore and save again to the same bytes. The
    // restore is made inside a frame that then fails, so that it is rolled back and freed.
    void check_round_trip(const std::string& what) {
        for (bool text : {true, false}) {
            const std::string first = bytes(text);
            std::string second;
            outcome restored_result;
            api_frame("api_check_round_trip", [&] {
                ENTITY_LIST restored;
                restored_result = restore_bytes(first, text, restored);
                if (restored_result.ok()) second = save_bytes(restored, text);
                sys_error(kernel_api_errmod.message_code(0));
            });
            ASSERT_TRUE(restored_result.ok()) << what << ": " << restored_result.error_ident() << " "
                                              << restored_result.detail();
            ASSERT_EQ(second, first) << what << (text ? " (text)" : " (binary)");
        }
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    double real(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random_); }
    BODY* any() { return live_[static_cast<std::size_t>(pick(0, static_cast<int>(live_.size()) - 1))]; }

    std::string bytes(bool text) {
        ENTITY_LIST list;
        for (BODY* b : live_) list.add(b);
        return save_bytes(list, text);
    }

    // A step that may be refused: refused, it must leave the model's bytes as they were.
    template <class Run>
    outcome attempt(const std::string& what, Run&& run) {
        const std::string before = bytes(true);
        const outcome result = run();
        if (!result.ok()) {
            EXPECT_EQ(bytes(true), before) << what << " refused with " << result.error_ident();
        }
        return result;
    }

    std::string make() {
        BODY* body = nullptr;
        const int shape = pick(0, 3);
        outcome result;
        if (shape <= 1) result = api_make_cuboid(real(0.5, 3), real(0.5, 3), real(0.5, 3), body);
        else if (shape == 2) result = api_make_frustum(real(0.5, 3), real(0.3, 1.5), real(0.3, 1.5), 0.0, body);
        else result = api_make_sphere(real(0.4, 1.5), body);
        EXPECT_TRUE(result.ok()) << result.error_ident();
        if (!result.ok()) return "make";
        EXPECT_TRUE(api_apply_transf(body, translate_transf(vector(real(-2, 2), real(-2, 2), real(-2, 2)))).ok());
        live_.push_back(body);
        return "make";
    }

    std::string transform() {
        const int kind = pick(0, 2);
        transf t = kind == 0   ? translate_transf(vector(real(-1, 1), real(-1, 1), real(-1, 1)))
                   : kind == 1 ? rotate_transf(real(-3, 3), vector(real(-1, 1), real(-1, 1), 1.0))
                               : scale_transf(real(0.5, 2));
        EXPECT_TRUE(api_apply_transf(any(), t).ok());
        return "transform";
    }

    // Booleans of curved solids can take seconds; the sequence combines bodies of planar faces.
    static bool planar_only(BODY* body) {
        ENTITY_LIST faces;
        get_faces(body, faces);
        for (int i = 0; i < faces.count(); ++i)
            if (!is_PLANE(static_cast<FACE*>(faces[i])->geometry())) return false;
        return faces.count() > 0;
    }

    std::string boolean() {
        BODY* tool = any();
        BODY* blank = any();
        if (tool == blank || !planar_only(tool) || !planar_only(blank)) return "boolean skipped";
        const int kind = pick(0, 2);
        const bool done = attempt("boolean", [&] {
            return kind == 0 ? api_unite(tool, blank) : kind == 1 ? api_subtract(tool, blank) : api_intersect(tool, blank);
        }).ok();
        if (done) std::erase(live_, tool);
        return "boolean";
    }

    // A round or chamfer on a random edge, now and then with a value that must be refused.
    std::string mark() {
        ENTITY_LIST edges;
        get_edges(any(), edges);
        if (edges.count() == 0) return "mark skipped";
        ENTITY* edge = edges[pick(0, edges.count() - 1)];
        const double bad[] = {std::numeric_limits<double>::quiet_NaN(), -1.0, 1e300};
        const bool refused = pick(0, 4) == 0;
        const double size = refused ? bad[pick(0, 2)] : real(0.01, 0.3);
        const bool chamfer = pick(0, 1) == 1;
        const outcome result = attempt("mark", [&] {
            return api_frame("api_mark_edge", [&] {
                if (chamfer) set_const_chamfer(edge, size, size);
                else set_const_round(edge, size);
            });
        });
        // A good size is taken unless the edge bounds a sheet (a seam or pole edge of one face).
        if (refused) EXPECT_FALSE(result.ok()) << "mark of size " << size;
        else EXPECT_TRUE(result.ok() || std::string(result.error_ident()) == "BL_ON_SH_BNDRY") << result.error_ident();
        return "mark";
    }

    // A state is noted only when something changed since the last one; the states that could
    // have been rolled forward are gone then.
    std::string note() {
        DELTA_STATE* state = nullptr;
        EXPECT_TRUE(api_note_state(state).ok());
        if (state == nullptr) return "note (nothing changed)";
        noted_.resize(position_ + 1);
        noted_.push_back({live_, bytes(true)});
        position_ = noted_.size() - 1;
        return "note";
    }

    // Back over the last noted state, or forward over the next: the model is then what it was
    // when the state rolled to was noted.
    std::string roll(int direction) {
        note();
        const long target = static_cast<long>(position_) + direction;
        if (target < 0 || target >= static_cast<long>(noted_.size())) return "roll skipped";
        int rolled = 0;
        EXPECT_TRUE(api_roll_n_states(nullptr, direction, rolled).ok());
        EXPECT_EQ(rolled, direction);
        position_ = static_cast<std::size_t>(target);
        live_ = noted_[position_].bodies;
        EXPECT_EQ(bytes(true), noted_[position_].text) << "roll " << direction;
        return direction < 0 ? "roll back" : "roll forward";
    }

    // The model is replaced by what its save restores to.
    std::string restore() {
        const bool text = pick(0, 1) == 1;
        const std::string saved = bytes(text);
        ENTITY_LIST restored;
        const outcome result = restore_bytes(saved, text, restored);
        EXPECT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
        if (!result.ok()) return "restore";
        for (BODY* b : live_) EXPECT_TRUE(api_del_entity(b).ok());
        live_.clear();
        for (int i = 0; i < restored.count(); ++i) live_.push_back(static_cast<BODY*>(restored[i]));
        EXPECT_EQ(bytes(text), saved);
        return "restore";
    }

    std::string facet() {
        attempt("facet", [&] { return api_facet_body(any()); });
        return "facet";
    }

    std::string copy() {
        BODY* copied = nullptr;
        EXPECT_TRUE(api_copy_body(any(), copied).ok());
        if (copied != nullptr) live_.push_back(copied);
        return "copy";
    }

    std::string remove() {
        BODY* gone = any();
        EXPECT_TRUE(api_del_entity(gone).ok());
        std::erase(live_, gone);
        return "delete";
    }

    struct noted_state {
        std::vector<BODY*> bodies;
        std::string text;
    };

    std::mt19937 random_;
    std::vector<BODY*> live_;
    // The states noted so far, the empty model first, and the one the model is at.
    std::vector<noted_state> noted_;
    std::size_t position_ = 0;
};

class RandomModelSequence : public ::testing::TestWithParam<unsigned> {
protected:
    void SetUp() override {
        ASSERT_TRUE(api_initialize_faceter().ok());
        ASSERT_TRUE(api_create_refinement(refinement_).ok());
        refinement_->set_surface_tol(0.05);
        refinement_->set_normal_tol(30.0);
        ASSERT_TRUE(api_set_default_refinement(refinement_).ok());
        // The settings are no step of the sequence: no roll may take them away.
        DELTA_STATE* state = nullptr;
        ASSERT_TRUE(api_note_state(state).ok());
        ASSERT_TRUE(api_delete_all_states().ok());
    }
    void TearDown() override {
        api_set_default_refinement(nullptr);
        refinement_->remove(1);
        EXPECT_TRUE(api_terminate_faceter().ok());
    }
    REFINEMENT* refinement_ = nullptr;
};

TEST_P(RandomModelSequence, EveryStepKeepsTheModelSavableByteForByte) {
    const int steps = steps_per_slice();
    random_model model(GetParam());
    for (int i = 0; i < steps; ++i) {
        const std::string what = "step " + std::to_string(i) + " (" + model.step() + ")";
        model.check_round_trip(what);
        if (HasFatalFailure() || HasFailure()) {
            ADD_FAILURE() << "stopped at " << what;
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Slices, RandomModelSequence, ::testing::Range(1u, 17u));

}  // namespace
