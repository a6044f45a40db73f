// The capping search framework: the counted depth-first search with its node budget, the
// capping node's lazily made children, the base scorer, the search's record list and the
// two capping options (docs/blending.md, "Capping search").
#include "rondix/capping_search.hxx"

#include <cstring>

#include "rondix/blend_debug.hxx"
#include "solcore/debug.hxx"
#include "solcore/options.hxx"

option_header cap_preference_option("cap_pref#erence", "old");
option_header bl_cap_box_factor_option("bl_cap_box#_factor", 2.0);

void dfs_state::operator--() {
    // Up the chain of ancestors without recursion: a deep tree releases in one loop.
    dfs_state* node = this;
    while (node != nullptr && --node->count_ <= 0) {
        dfs_state* up = node->parent_;
        delete node;
        node = up;
    }
}

dfs_state* dfs_state::child() {
    dfs_state* c = get_child();
    if (c != nullptr) ++count_;
    return c;
}

dfs_state* perform_depth_first_search(dfs_state* start, int* expanded) {
    dfs_state* s = start;
    int visited = 0;
    while (s != nullptr && !s->solution()) {
        if (++visited > capping_search_node_budget) {
            if (blend1_module_header.on(10))
                vorn_fprintf(debug_file_ptr, "\ncapping search stopped: node budget of %d reached",
                             capping_search_node_budget);
            --*s;  // releases the cursor: the tree goes from here up to the root
            s = nullptr;
            break;
        }
        dfs_state* n = s->child();
        if (n == nullptr) n = s->parent();
        if (n != nullptr) ++*n;
        --*s;
        s = n;
    }
    if (expanded != nullptr) *expanded = visited;
    return s;
}

cap_info::cap_info(BODY* blank_body, BODY* sheet_body, FACE* start, FACE* sheet_f, int acw, int cvx, const box& box_region,
                   FACE* preferred)
    : blank(blank_body), sheet(sheet_body), sheet_face(sheet_f), start_face(start), acwise(acw), convex(cvx),
      region(box_region), preferred_face(preferred) {}

cap_state::cap_state(const position& p, FACE* face, FACE* other_face, cap_info* info, dfs_state* parent)
    : dfs_state(parent), info_(info), p_(p), face_(face), other_face_(other_face) {}

cap_state::~cap_state() {
    cap_state* c = children_;
    while (c != nullptr) {
        cap_state* next = c->next_;
        delete c;
        c = next;
    }
}

cap_state* cap_state::children() {
    if (!got_children_) {
        got_children_ = 1;
        children_ = get_children();
    }
    return children_;
}

dfs_state* cap_state::get_child() {
    cap_state* head = children();
    if (head == nullptr) return nullptr;
    children_ = head->next_;
    head->next_ = nullptr;
    return head;
}

double cap_scorer::score(cap_state*, ENTITY_LIST&) { return 0.0; }

cap_state* cap_search_best(cap_state* root, cap_scorer* scorer, void (*collect)(cap_state*, ENTITY_LIST&),
                           int* solutions) {
    cap_state* best = nullptr;
    double best_score = 0.0;
    int scored = 0;
    dfs_state* cursor = root;
    while (cursor != nullptr) {
        auto* s = static_cast<cap_state*>(perform_depth_first_search(cursor));
        if (s == nullptr) break;
        ENTITY_LIST chain;
        if (collect != nullptr) collect(s, chain);
        double v = scorer != nullptr ? scorer->score(s, chain) : 0.0;
        ++scored;
        if (v >= 0.0 && (best == nullptr || v < best_score)) {
            best_score = v;
            if (best != nullptr) --*best;
            best = s;
            if (v == 0.0) break;  // the search's count on s stays with the best
            ++*best;
        }
        // On from the parent's next child; a solution that is not the best goes here.
        cursor = s->parent();
        if (cursor != nullptr) ++*cursor;
        --*s;
    }
    if (solutions != nullptr) *solutions = scored;
    return best;
}

ENTITY_LIST& capping_faceint_list() {
    static ENTITY_LIST list;
    return list;
}

double capping_box_factor() {
    double f = bl_cap_box_factor_option.real_value();
    return f < 1.0 ? 1.0 : f;
}

bool cap_preference_is_old() {
    const char* v = cap_preference_option.string_value();
    if (v == nullptr) return false;
    // Up to four bytes, never past the value's end.
    return std::strncmp(v, "old", 4) == 0;
}

bool cap_preference_is_min() {
    const char* v = cap_preference_option.string_value();
    return v != nullptr && std::strncmp(v, "min", 4) == 0;
}
