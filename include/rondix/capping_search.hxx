// The capping search framework: reference-counted depth-first search nodes, the node every
// capping step shares, the parameters of one search and the scorer of its solutions (see
// docs/blending.md, "Capping search").
#pragma once

#include "rondix/export.hxx"

#include "solcore/entity_list.hxx"
#include "solcore/values.hxx"

class BODY;
class COEDGE;
class FACE;
class option_header;

// One node of a depth-first search, held by a count: the search cursor, a best-so-far holder
// and each child handed out hold it; the last release deletes it and releases its parent.
class RONDIX_API dfs_state {
public:
    dfs_state(const dfs_state&) = default;
    dfs_state& operator=(const dfs_state&) = default;
    virtual int solution() = 0;
    virtual ~dfs_state() = default;

    void operator++() { ++count_; }
    void operator--();
    dfs_state* parent() const { return parent_; }
    int depth() const { return depth_; }
    int count() const { return count_; }
    // The next unvisited child (count 0), holding one count on this node; null when none.
    dfs_state* child();

protected:
    explicit dfs_state(dfs_state* parent) : parent_(parent), depth_(parent != nullptr ? parent->depth_ + 1 : 0) {}
    virtual dfs_state* get_child() = 0;

private:
    int count_ = 0;
    dfs_state* parent_ = nullptr;
    int depth_ = 0;
};

// The most nodes one search may expand before it gives up (no solution). The region and
// ancestor tests bound a capping search; this bounds a search whose tree never ends.
inline constexpr int capping_search_node_budget = 20000;

// Runs the search from start, taking over one count the caller holds on it. Returns a solution
// node carrying that count, or null when the tree is exhausted or the node budget is reached;
// every node is then gone. `expanded`, when given, receives the number of nodes visited.
RONDIX_API dfs_state* perform_depth_first_search(dfs_state* start, int* expanded = nullptr);

// The parameters shared by every node of one capping search.
class RONDIX_API cap_info {
public:
    cap_info(BODY* blank, BODY* sheet, FACE* start_face, FACE* sheet_face, int acwise, int convex, const box& region,
             FACE* preferred_face);
    cap_info(const cap_info&) = default;
    cap_info& operator=(const cap_info&) = default;
    virtual ~cap_info() = default;

    BODY* blank = nullptr;
    BODY* sheet = nullptr;
    FACE* sheet_face = nullptr;
    FACE* start_face = nullptr;
    int acwise = 0;
    int convex = 0;
    box region;
    FACE* preferred_face = nullptr;
};

// What every capping node has: where it stands, the faces met there, the capping coedge it
// made, and its children (made once, handed out in list order).
class RONDIX_API cap_state : public dfs_state {
public:
    cap_state(const cap_state&) = default;
    cap_state& operator=(const cap_state&) = default;
    ~cap_state() override;

    cap_info* info() const { return info_; }
    int acwise() const { return info_->acwise; }
    int convex() const { return info_->convex; }
    const box& region() const { return info_->region; }
    const position& P() const { return p_; }
    FACE* face() const { return face_; }
    FACE* other_face() const { return other_face_; }
    COEDGE* coedge() const { return coedge_; }
    cap_state* next() const { return next_; }
    void set_next(cap_state* next) { next_ = next; }

protected:
    cap_state(const position& p, FACE* face, FACE* other_face, cap_info* info, dfs_state* parent);
    void set_coedge(COEDGE* c) { coedge_ = c; }
    int got_children() const { return got_children_; }
    cap_state* children();
    dfs_state* get_child() override;
    virtual cap_state* get_children() = 0;

private:
    cap_info* info_ = nullptr;
    int got_children_ = 0;
    cap_state* children_ = nullptr;
    COEDGE* coedge_ = nullptr;
    cap_state* next_ = nullptr;
    position p_;
    FACE* face_ = nullptr;
    FACE* other_face_ = nullptr;
};

// Rates a complete capping chain: negative rejects, 0 is ideal, larger is worse. The base
// scorer takes every solution as ideal.
class RONDIX_API cap_scorer {
public:
    cap_scorer() = default;
    cap_scorer(const cap_scorer&) = default;
    cap_scorer& operator=(const cap_scorer&) = default;
    virtual ~cap_scorer() = default;
    virtual double score(cap_state* solution, ENTITY_LIST& chain);
};

// The scored search of a cap: runs the search from root (whose one count the caller hands
// over) to every solution in turn, scores each with `scorer` on the chain `collect` gives, and
// keeps the lowest non-negative score (the first among equals), stopping at once at 0.
// Returns the best solution holding one count (the rest of the tree released), or null.
// `solutions`, when given, receives how many solutions were scored.
class cap_state;
RONDIX_API cap_state* cap_search_best(cap_state* root, cap_scorer* scorer, void (*collect)(cap_state*, ENTITY_LIST&),
                                      int* solutions = nullptr);

// The ATTRIB_FACEINT records made on the blank's faces during the running capping search.
RONDIX_API ENTITY_LIST& capping_faceint_list();

// "cap_pref#erence" (string, "old") and "bl_cap_box#_factor" (real, 2.0).
extern RONDIX_API option_header cap_preference_option;
extern RONDIX_API option_header bl_cap_box_factor_option;
// The box factor as used: never below 1.0.
RONDIX_API double capping_box_factor();
// Whether "cap_pref#erence" asks for the old order; compares at most the value's own bytes.
RONDIX_API bool cap_preference_is_old();
// Whether "cap_preference" is "min" (the across child first), likewise.
RONDIX_API bool cap_preference_is_min();

// Searches depth-first for the best-scoring cap from the open sheet coedge `sheet_coedge` (whose
// edge has no geometry) to the model coedge `model_coedge`, and merges it into the sheet: the
// open coedge gives way to the cap's curves on the sheet face, and a cap lying on a face of the
// blank becomes a capping face of the sheet. Nonzero on success, and `out` then holds the new
// sheet-face coedges in the cap's order; 0 when no cap was found, with the sheet unchanged.
// `count`, when given, receives the number of nodes expanded (docs/blending.md, "Capping an
// open coedge").
RONDIX_API int cap_open_coedge(COEDGE* sheet_coedge, COEDGE* model_coedge, cap_info* info, cap_scorer* scorer,
                               ENTITY_LIST& out, int& count);
RONDIX_API int cap_open_coedge(COEDGE* sheet_coedge, COEDGE* model_coedge, cap_info* info, cap_scorer* scorer,
                               ENTITY_LIST& out);
