// A random walk of edits, notes, rolls back and forward, and saves and restores of a box whose
// entities carry attributes holding strings, maps and owned records: every state the walk
// returns to must be exactly the state it noted, and every restored model must save again to
// the same bytes, in both forms and at every version. A second walk notes states of several
// calls, in which entities are changed again and again, and made and lost again.
#include <gtest/gtest.h>

#include "save_box_fixture.hxx"
#include "save_bytes.hxx"

#include "solcore/api_frame.hxx"
#include "solcore/cone.hxx"
#include "solcore/copy.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/sphere.hxx"
#include "solcore/spline.hxx"
#include "solcore/torus.hxx"

#include "curvix/bs3_curve.hxx"
#include "large_spline.hxx"
#include "solcore/history.hxx"
#include "solcore/topology_queries.hxx"

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

// A record the attribute owns outright.
struct rich_record {
    std::string label;
    std::vector<double> values;
};

// An attribute whose fields are of the kinds that point into themselves or own memory.
class ATTRIB_TEST_RICH : public ATTRIB_SYS {
    ENTITY_FUNCTIONS(ATTRIB_TEST_RICH, ATTRIB_SYS)
public:
    explicit ATTRIB_TEST_RICH(ENTITY* owner = nullptr) : ATTRIB_SYS(owner) {}
    void set_name(const std::string& name) {
        backup();
        name_ = name;
    }
    void set_entry(const std::string& key, int value) {
        backup();
        table_[key] = value;
    }
    void erase_entry(const std::string& key) {
        backup();
        table_.erase(key);
    }
    void set_record(const std::string& label, std::vector<double> values) {
        backup();
        record_ = std::make_unique<rich_record>(rich_record{label, std::move(values)});
    }
    void drop_record() {
        backup();
        record_.reset();
    }
    // Every field, written out exactly.
    std::string describe() const {
        std::string text = "rich '" + name_ + "' {";
        for (const auto& [key, value] : table_) text += key + "=" + std::to_string(value) + " ";
        text += "}";
        if (record_) {
            text += " record '" + record_->label + "'";
            char number[40];
            for (double v : record_->values) {
                std::snprintf(number, sizeof number, " %a", v);
                text += number;
            }
        }
        return text;
    }

private:
    std::string name_;
    std::map<std::string, int> table_;
    std::unique_ptr<rich_record> record_;
};
ENTITY_TYPE_DECL(ATTRIB_TEST_RICH)
ENTITY_IMPLEMENT(ATTRIB_TEST_RICH, ATTRIB_SYS, "test_rich")
ENTITY_RESTORE_DEF(ATTRIB_TEST_RICH, ATTRIB_SYS_subclasses)

void ATTRIB_TEST_RICH::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ATTRIB_SYS::save_common(list);
    write_string(name_.c_str());
    write_int(static_cast<int>(table_.size()));
    for (const auto& [key, value] : table_) {
        write_string(key.c_str());
        write_int(value);
    }
    write_logical(record_ != nullptr, "none", "record");
    if (record_) {
        write_string(record_->label.c_str());
        write_int(static_cast<int>(record_->values.size()));
        for (double v : record_->values) write_real(v);
    }
}
void ATTRIB_TEST_RICH::restore_common() {
    ATTRIB_SYS::restore_common();
    name_ = read_string();
    int entries = read_int_in_range(0, 1000, "table size");
    for (int i = 0; i < entries; ++i) {
        std::string key = read_string();
        table_[key] = read_int();
    }
    if (read_logical("none", "record")) {
        auto record = std::make_unique<rich_record>();
        record->label = read_string();
        int count = read_int_in_range(0, 1000, "record size");
        for (int i = 0; i < count; ++i) record->values.push_back(read_real());
        record_ = std::move(record);
    }
}
void ATTRIB_TEST_RICH::copy_common(ENTITY_LIST& list, const ATTRIB_TEST_RICH* from, SCAN_TYPE reason) {
    ATTRIB_SYS::copy_common(list, from, reason);
    name_ = from->name_;
    table_ = from->table_;
    record_ = from->record_ ? std::make_unique<rich_record>(*from->record_) : nullptr;
}
void ATTRIB_TEST_RICH::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_SYS::copy_scan_common(list, reason);
}
void ATTRIB_TEST_RICH::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATTRIB_SYS::fix_common(array, reason); }
void ATTRIB_TEST_RICH::debug_common(FILE* fp) const { ATTRIB_SYS::debug_common(fp); }
void ATTRIB_TEST_RICH::fixup_copy(ATTRIB_TEST_RICH* copy) const { ATTRIB_SYS::fixup_copy(copy); }

namespace {

// Every entity of the body, in model order, geometry included.
std::vector<ENTITY*> entities_of(BODY* body) {
    ENTITY_LIST all;
    all.add(body);
    for (auto get : {get_lumps, get_shells, get_faces, get_loops, get_coedges, get_edges, get_vertices})
        get(body, all);
    for (int i = 0, n = all.count(); i < n; ++i) {
        if (is_FACE(all[i])) all.add(static_cast<FACE*>(all[i])->geometry());
        if (is_EDGE(all[i])) all.add(static_cast<EDGE*>(all[i])->geometry());
        if (is_VERTEX(all[i])) all.add(static_cast<VERTEX*>(all[i])->geometry());
    }
    std::vector<ENTITY*> out;
    for (int i = 0; i < all.count(); ++i) out.push_back(all[i]);
    return out;
}

// The whole model as text, reals to the bit: what a roll or a restore must give back.
std::string describe(BODY* body) {
    std::string text;
    char number[160];
    if (const transf* t = get_owner_transf_ptr(body)) {
        position p = position(1, 2, 3) * *t;
        std::snprintf(number, sizeof number, "transform %a %a %a %a\n", p.x(), p.y(), p.z(), t->scaling());
        text += number;
    }
    for (ENTITY* e : entities_of(body)) {
        text += e->type_name();
        if (is_APOINT(e)) {
            const position& p = static_cast<APOINT*>(e)->coords();
            std::snprintf(number, sizeof number, " %a %a %a", p.x(), p.y(), p.z());
            text += number;
        }
        if (is_FACE(e)) text += static_cast<FACE*>(e)->sense() == FORWARD ? " forward" : " reversed";
        if (is_COEDGE(e)) text += static_cast<COEDGE*>(e)->sense() == FORWARD ? " forward" : " reversed";
        for (ATTRIB* a = e->attrib(); a != nullptr; a = a->next()) {
            if (is_ATTRIB_TEST_RICH(a)) text += " [" + static_cast<ATTRIB_TEST_RICH*>(a)->describe() + "]";
            if (is_ATTRIB_TEST_LABEL(a)) {
                auto* label = static_cast<ATTRIB_TEST_LABEL*>(a);
                text += " [label " + std::to_string(label->number()) + " " + label->name() + "]";
            }
        }
        text += "\n";
    }
    return text;
}

// The entities of the other kernel classes that the walk edits beside the box: a text, the
// curve kinds and the surface kinds, each saved on its own.
std::vector<ENTITY*> make_extras() {
    std::vector<ENTITY*> extras;
    extras.push_back(new TEXT_ENT("walk", position(1, 2, 3), 0.5));
    extras.push_back(make_curve(ellipse(position(1, 0, 0), unit_vector(0, 1, 1), vector(2, 0, 0), 0.5)));
    position points[] = {position(0, 0, 0), position(1, 1, 0), position(2, 0, 1), position(3, 1, 1)};
    extras.push_back(make_curve(intcurve(bs3_curve_interp(4, points, nullptr, nullptr))));
    extras.push_back(make_surface(cone(position(0, 0, 1), unit_vector(0, 0, 1), vector(1, 0, 0), 0.7, 0.3, 0.9)));
    extras.push_back(make_surface(sphere(position(0, 1, 0), 2.0)));
    extras.push_back(make_surface(torus(position(0, 0, 2), unit_vector(1, 0, 0), 3.0, 1.0)));
    extras.push_back(make_surface(spline(wavy_bicubic_net(6))));
    return extras;
}

// An entity described by its own saved text: exact, attributes included.
std::string describe_saved(ENTITY* e) {
    ENTITY_LIST list;
    list.add(e);
    return save_bytes(list, /*text=*/true);
}

class RandomHistoryWalk : public ::testing::Test {
protected:
    void SetUp() override { api_delete_all_states(); }
    void TearDown() override { api_delete_all_states(); }

    std::mt19937 random_{20261226};
    int below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
    std::string random_text() {
        // Short texts live inside a std::string, long ones on the heap: both kinds occur.
        std::string text;
        for (int i = 0, n = below(40); i < n; ++i) text.push_back(static_cast<char>('a' + below(26)));
        return text;
    }

    std::string describe_model(BODY* body, const std::vector<ENTITY*>& extras) {
        std::string text = describe(body);
        for (ENTITY* e : extras) text += describe_saved(e);
        return text;
    }

    // One random edit of the model, inside a public function.
    void edit(geometric_box& box, const std::vector<ENTITY*>& extras) {
        outcome result = api_frame("random_edit", [&] {
            std::vector<ENTITY*> all = entities_of(box.body);
            all.insert(all.end(), extras.begin(), extras.end());
            for (int k = 0, n = 1 + below(4); k < n; ++k) {
                ENTITY* owner = all[static_cast<std::size_t>(below(static_cast<int>(all.size())))];
                auto* rich = static_cast<ATTRIB_TEST_RICH*>(find_leaf_attrib(owner, ATTRIB_TEST_RICH_TYPE));
                switch (below(8)) {
                    case 0: new ATTRIB_TEST_RICH(owner); break;
                    case 1: if (rich) rich->lose(); break;
                    case 2: if (rich) rich->set_name(random_text()); break;
                    case 3: if (rich) rich->set_entry(random_text(), below(1000)); break;
                    case 4: if (rich) rich->erase_entry(rich->describe().size() % 2 ? "" : random_text()); break;
                    case 5: if (rich) rich->set_record(random_text(), {random_() / 7.0, -1.0 / (1 + below(9))}); break;
                    case 6: if (rich) rich->drop_record(); break;
                    default: {
                        APOINT* p = box.vertices[static_cast<std::size_t>(below(8))]->geometry();
                        p->set_coords(p->coords() + vector(1.0 / (1 + below(7)), 0.0, -0.1));
                    }
                }
            }
            if (below(10) == 0) check_outcome(api_apply_transf(box.body, rotate_transf(0.1 * below(30), vector(1, 1, 0))));
            if (below(3) == 0) {
                ENTITY* extra = extras[static_cast<std::size_t>(below(static_cast<int>(extras.size())))];
                if (is_TEXT_ENT(extra)) static_cast<TEXT_ENT*>(extra)->set_text(random_text().c_str());
                ENTITY_LIST done;
                extra->apply_transform(rotate_transf(0.1 + below(9), vector(1, 2, 3)) * scale_transf(1.5), done);
            }
        });
        ASSERT_TRUE(result.ok());
    }
};

TEST_F(RandomHistoryWalk, EveryStateComesBackExactlyAndSavesRoundTrip) {
    geometric_box box;
    std::vector<ENTITY*> extras = make_extras();
    std::vector<ENTITY*> all = entities_of(box.body);
    all.insert(all.end(), extras.begin(), extras.end());
    for (ENTITY* e : all)
        if (below(3) == 0) new ATTRIB_TEST_RICH(e);
    DELTA_STATE* state = nullptr;
    api_note_state(state);
    // noted[i] is the model after i of the noted states; `at` is how many are applied.
    std::vector<std::string> noted = {describe_model(box.body, extras)};
    std::size_t at = 0;
    const int versions[] = {100, 105, 107, 108, 199, 200, 201, 202};

    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        int action = below(10);
        if (action < 4) {
            edit(box, extras);
            ASSERT_TRUE(api_note_state(state).ok());
            // An edit that changed nothing notes no state and keeps the states ahead.
            if (state != nullptr) {
                noted.resize(at + 1);
                noted.push_back(describe_model(box.body, extras));
                ++at;
            }
        } else if (action < 7) {
            int rolled = 0;
            int n = 1 + below(3);
            ASSERT_TRUE(api_roll_n_states(nullptr, -n, rolled).ok());
            at -= static_cast<std::size_t>(-rolled);
            ASSERT_EQ(describe_model(box.body, extras), noted[at]);
        } else if (action < 9) {
            int rolled = 0;
            ASSERT_TRUE(api_roll_n_states(nullptr, 1 + below(3), rolled).ok());
            at += static_cast<std::size_t>(rolled);
            ASSERT_EQ(describe_model(box.body, extras), noted[at]);
        } else {
            bool text = below(2) == 0;
            int version = versions[below(static_cast<int>(std::size(versions)))];
            SCOPED_TRACE(std::string(text ? "text" : "binary") + " version " + std::to_string(version));
            ENTITY_LIST model;
            model.add(box.body);
            for (ENTITY* e : extras) model.add(e);
            std::string first = save_bytes(model, text, version);
            ENTITY_LIST restored;
            outcome result = restore_bytes(first, text, restored);
            ASSERT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
            ASSERT_EQ(restored.count(), model.count());
            EXPECT_EQ(save_bytes(restored, text, version), first);
            ASSERT_TRUE(is_BODY(restored[0]));
            std::vector<ENTITY*> restored_extras;
            for (int i = 1; i < restored.count(); ++i) restored_extras.push_back(restored[i]);
            EXPECT_EQ(describe_model(static_cast<BODY*>(restored[0]), restored_extras), noted[at]);
            for (int i = 0; i < restored.count(); ++i) ASSERT_TRUE(api_del_entity(restored[i]).ok());
            // The restore and the deletion make one state that changes nothing.
            ASSERT_TRUE(api_note_state(state).ok());
            ASSERT_NE(state, nullptr);
            noted.resize(at + 1);
            noted.push_back(noted[at]);
            ++at;
        }
        ASSERT_EQ(describe_model(box.body, extras), noted[at]) << "after action " << action;
    }
    for (ENTITY* e : extras) e->lose();
}

// States of up to five calls: the history keeps one copy per entity and state and forgets the
// entities made and lost inside a state, and every noted state still comes back exactly.
TEST_F(RandomHistoryWalk, StatesOfSeveralCallsComeBackExactly) {
    geometric_box box;
    std::vector<ENTITY*> extras = make_extras();
    DELTA_STATE* state = nullptr;
    api_note_state(state);
    std::vector<std::string> noted = {describe_model(box.body, extras)};
    std::size_t at = 0;
    const long live = live_entity_count();

    for (int step = 0; step < 200; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        int action = below(10);
        if (action < 5) {
            for (int call = 0, calls = 1 + below(5); call < calls; ++call) {
                edit(box, extras);
                if (below(3) == 0) {
                    // A model made and deleted inside the step.
                    geometric_box* scratch = nullptr;
                    ASSERT_TRUE(api_frame("make", [&] {
                                    scratch = new geometric_box(1.0 + below(3));
                                    new ATTRIB_TEST_RICH(scratch->faces[static_cast<std::size_t>(below(6))]);
                                }).ok());
                    edit(box, extras);
                    ASSERT_TRUE(api_del_entity(scratch->body).ok());
                    delete scratch;
                }
            }
            ASSERT_TRUE(api_note_state(state).ok());
            if (state != nullptr) {
                noted.resize(at + 1);
                noted.push_back(describe_model(box.body, extras));
                ++at;
            }
        } else {
            int rolled = 0;
            int n = (1 + below(3)) * (action < 8 ? -1 : 1);
            ASSERT_TRUE(api_roll_n_states(nullptr, n, rolled).ok());
            at = static_cast<std::size_t>(static_cast<long>(at) + rolled);
        }
        ASSERT_EQ(describe_model(box.body, extras), noted[at]) << "after action " << action;
    }
    // Nothing made and deleted inside a step outlives it: what the states hold is copies of
    // the walk's own entities and the attributes it made.
    ASSERT_TRUE(api_delete_all_states().ok());
    flush_lost_entities();
    EXPECT_LE(live_entity_count(), live + 400);
    for (ENTITY* e : extras) e->lose();
}

}  // namespace
