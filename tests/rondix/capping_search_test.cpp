// The capping search framework: a root solution comes back with the caller's count, an
// exhausted tree deletes every node, the node budget ends a tree that never ends, children are
// made once and handed out in order; and the two capping options.
#include <gtest/gtest.h>

#include <vector>

#include "rondix/capping_search.hxx"
#include "solcore/options.hxx"

namespace {

int live_nodes = 0;

// A tree of the given fan-out: children exist down to `depth_limit` (none when it is negative:
// an endless tree); the node whose path matches `goal` is the solution.
class tree_node : public dfs_state {
public:
    tree_node(dfs_state* parent, int fan_out, int depth_limit, std::vector<int> path, std::vector<int> goal)
        : dfs_state(parent), fan_out_(fan_out), depth_limit_(depth_limit), path_(std::move(path)), goal_(std::move(goal)) {
        ++live_nodes;
    }
    ~tree_node() override { --live_nodes; }
    int solution() override { return !goal_.empty() && path_ == goal_; }
    const std::vector<int>& path() const { return path_; }

protected:
    dfs_state* get_child() override {
        if ((depth_limit_ >= 0 && depth() >= depth_limit_) || next_child_ >= fan_out_) return nullptr;
        std::vector<int> p;
        if (depth_limit_ >= 0) {  // an endless tree keeps no paths
            p = path_;
            p.push_back(next_child_);
        }
        ++next_child_;
        return new tree_node(this, fan_out_, depth_limit_, p, goal_);
    }

private:
    int fan_out_;
    int depth_limit_;
    int next_child_ = 0;
    std::vector<int> path_;
    std::vector<int> goal_;
};

// A capping node whose children are made once: counts the calls.
class listed_node : public cap_state {
public:
    listed_node(cap_info* info, dfs_state* parent, int children, int* made)
        : cap_state(position(0, 0, 0), nullptr, nullptr, info, parent), children_(children), made_(made) {
        ++live_nodes;
    }
    ~listed_node() override { --live_nodes; }
    int solution() override { return 0; }

protected:
    cap_state* get_children() override {
        ++*made_;
        cap_state* head = nullptr;
        for (int i = 0; i < children_; ++i) {
            auto* c = new listed_node(info(), this, 0, made_);
            c->set_next(head);
            head = c;
        }
        return head;
    }

private:
    int children_;
    int* made_;
};

// A root whose children are solutions with the given scores, in order.
class scored_node : public cap_state {
public:
    scored_node(cap_info* info, dfs_state* parent, std::vector<double> leaf_scores, double own_score, bool leaf,
                int index = -1)
        : cap_state(position(0, 0, 0), nullptr, nullptr, info, parent), leaf_scores_(std::move(leaf_scores)),
          own_score_(own_score), leaf_(leaf), index_(index) {
        ++live_nodes;
    }
    ~scored_node() override { --live_nodes; }
    int solution() override { return leaf_ ? 1 : 0; }
    double own_score() const { return own_score_; }
    int index() const { return index_; }

protected:
    cap_state* get_children() override {
        cap_state* head = nullptr;
        for (int i = static_cast<int>(leaf_scores_.size()) - 1; i >= 0; --i) {
            auto* c = new scored_node(info(), this, {}, leaf_scores_[i], true, i);
            c->set_next(head);
            head = c;
        }
        return head;
    }

private:
    std::vector<double> leaf_scores_;
    double own_score_;
    bool leaf_;
    int index_;
};

class own_score_scorer : public cap_scorer {
public:
    double score(cap_state* s, ENTITY_LIST&) override { return static_cast<scored_node*>(s)->own_score(); }
};

}  // namespace

TEST(CappingSearch, BestCapIsTheLowestNonNegativeScoreFirstAmongEquals) {
    struct search_case {
        const char* what;
        std::vector<double> scores;
        bool base_scorer;
        int best;        // index of the expected best leaf, -1 for none
        int scored;      // solutions scored before the search stopped
    } cases[] = {
        {"base scorer takes the first cap", {3.0, 1.0, 2.0}, true, 0, 1},
        {"all negative: no cap", {-1.0, -2.0}, false, -1, 2},
        {"equal scores keep the first", {2.0, 2.0, 3.0}, false, 0, 3},
        {"zero after a positive replaces and stops", {2.0, 0.0, 1.0}, false, 1, 2},
        {"lowest positive", {4.0, -1.0, 1.5, 3.0}, false, 2, 4},
    };
    for (const search_case& k : cases) {
        live_nodes = 0;
        box region;
        cap_info info(nullptr, nullptr, nullptr, nullptr, 1, 1, region, nullptr);
        auto* root = new scored_node(&info, nullptr, k.scores, 0.0, false);
        ++*root;
        cap_scorer base;
        own_score_scorer own;
        int scored = 0;
        cap_state* best = cap_search_best(root, k.base_scorer ? &base : &own, nullptr, &scored);
        EXPECT_EQ(scored, k.scored) << k.what;
        if (k.best < 0) {
            EXPECT_EQ(best, nullptr) << k.what;
        } else {
            ASSERT_NE(best, nullptr) << k.what;
            EXPECT_EQ(static_cast<scored_node*>(best)->index(), k.best) << k.what;
            EXPECT_EQ(best->count(), 1) << k.what;
            --*best;
        }
        EXPECT_EQ(live_nodes, 0) << k.what;
    }
}

TEST(CappingSearch, RootSolutionReturnsWithTheCallersCount) {
    live_nodes = 0;
    auto* own = new tree_node(nullptr, 2, 3, {7}, {7});
    ++*own;
    dfs_state* got = perform_depth_first_search(own);
    EXPECT_EQ(got, own);
    EXPECT_EQ(got->count(), 1);
    --*got;
    EXPECT_EQ(live_nodes, 0);
}

TEST(CappingSearch, FindsALeafAndExhaustedTreesLeaveNoNodes) {
    live_nodes = 0;
    auto* root = new tree_node(nullptr, 3, 3, {}, {2, 0, 1});
    ++*root;
    int expanded = 0;
    auto* got = static_cast<tree_node*>(perform_depth_first_search(root, &expanded));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->path(), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(got->depth(), 3);
    EXPECT_GT(expanded, 0);
    // The solution holds its ancestors alive through its count.
    EXPECT_EQ(live_nodes, 4);
    --*got;
    EXPECT_EQ(live_nodes, 0);

    auto* none = new tree_node(nullptr, 3, 3, {}, {9});
    ++*none;
    EXPECT_EQ(perform_depth_first_search(none), nullptr);
    EXPECT_EQ(live_nodes, 0);
}

TEST(CappingSearch, NodeBudgetEndsAnEndlessSearch) {
    live_nodes = 0;
    auto* root = new tree_node(nullptr, 1, -1, {}, {});
    ++*root;
    int expanded = 0;
    EXPECT_EQ(perform_depth_first_search(root, &expanded), nullptr);
    EXPECT_EQ(expanded, capping_search_node_budget + 1);
    EXPECT_EQ(live_nodes, 0);
}

TEST(CappingSearch, ChildrenAreMadeOnceAndUnvisitedOnesGoWithTheirParent) {
    live_nodes = 0;
    box region;
    cap_info info(nullptr, nullptr, nullptr, nullptr, 1, 1, region, nullptr);
    int made = 0;
    auto* root = new listed_node(&info, nullptr, 3, &made);
    ++*root;
    dfs_state* first = root->child();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(root->count(), 2);
    ++*first;
    --*first;  // the first child goes, releasing its hold on the root
    EXPECT_EQ(root->count(), 1);
    dfs_state* second = root->child();
    ASSERT_NE(second, nullptr);
    ++*second;
    --*second;
    EXPECT_EQ(made, 1);
    EXPECT_EQ(live_nodes, 2);  // the root and its one unvisited child
    EXPECT_EQ(perform_depth_first_search(root), nullptr);
    EXPECT_EQ(made, 2);  // the root once, and the one child the search went on from
    EXPECT_EQ(live_nodes, 0);
}

TEST(CappingSearch, OptionsAndTheBaseScorer) {
    cap_scorer base;
    ENTITY_LIST chain;
    EXPECT_EQ(base.score(nullptr, chain), 0.0);
    EXPECT_EQ(capping_box_factor(), 2.0);
    EXPECT_TRUE(cap_preference_is_old());
    bl_cap_box_factor_option.push(0.5);
    EXPECT_EQ(capping_box_factor(), 1.0);
    bl_cap_box_factor_option.pop();
    cap_preference_option.push("new");
    EXPECT_FALSE(cap_preference_is_old());
    EXPECT_FALSE(cap_preference_is_min());
    cap_preference_option.pop();
    EXPECT_FALSE(cap_preference_is_min());
    // Four bytes with the terminating zero: "min" alone puts the across child first.
    cap_preference_option.push("min");
    EXPECT_TRUE(cap_preference_is_min());
    EXPECT_FALSE(cap_preference_is_old());
    cap_preference_option.pop();
    cap_preference_option.push("minimum");
    EXPECT_FALSE(cap_preference_is_min());
    cap_preference_option.pop();
}
