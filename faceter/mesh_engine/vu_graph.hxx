// The vertex-use graph of one face in its parameter plane: nodes are vertex uses, joined by a
// face successor (around a face loop) and a vertex successor (around the uses of one vertex).
// Edits only add nodes in pairs and mark removed ones deleted; the set frees them all at its end.
#pragma once

#include "meshor/export.hxx"

#include <cstdint>

#include "mesh_engine/par_values.hxx"
#include "solcore/values.hxx"

class ENTITY;
class YF_VU_SET;

// Raises YF_MESH_LOOP_INCONSISTENT ("faceter/mesh"): a face or vertex loop of the graph did not
// come back to its start within the nodes its set holds, so its successor chain is corrupt.
[[noreturn]] void yf_vu_loop_not_closed();

// Filled by the caller of the edge-deletion test: the squared surface tolerance, a value the
// test does not read, the squared maximum edge length and the cosine of the normal tolerance.
// A field that is not positive switches its test off.
struct EDGE_ERROR_CACHE {
    double surface_tol_sq = 0.0;
    double unused = 0.0;
    double max_length_sq = 0.0;
    double normal_cos = 0.0;
};

class YF_VU_NODE {
public:
    YF_VU_NODE(const YF_VU_NODE&) = default;
    YF_VU_NODE& operator=(const YF_VU_NODE&) = delete;

    YF_VU_NODE* next() const { return next_; }
    YF_VU_NODE* fsucc() const { return fsucc_; }
    YF_VU_NODE* vsucc() const { return vsucc_; }
    YF_VU_NODE* fpred() const { return vsucc_->fsucc_->vsucc_; }
    YF_VU_NODE* vpred() const { return fsucc_->vsucc_->fsucc_; }
    // The node at the far end of this node's edge, on the other side of it.
    YF_VU_NODE* edge_mate() const { return fsucc_->vsucc_; }

    PAR_POS get_par_pos() const { return PAR_POS(u_, v_); }
    void get_par_pos(PAR_POS& p) const { p = PAR_POS(u_, v_); }
    double u() const { return u_; }
    double v() const { return v_; }
    double get_u() const { return u_; }
    double get_v() const { return v_; }
    void set_par_pos(const PAR_POS& p) { set_par_pos(p.u, p.v); }
    void set_par_pos(double u, double v);

    const position& get_pos() const { return pos_; }
    const unit_vector& get_normal() const { return normal_; }
    int uv_changed() const { return uv_changed_; }
    int normal_evaluated() const { return normal_evaluated_; }
    void set_pos_and_normal(const position& pos, const unit_vector& normal);
    int get_pos_from_vertex_loop();
    int get_nor_from_vertex_loop();
    int get_pos_nor_from_vertex_loop();
    // The surface point and normal evaluated at this node's parameters, kept apart from the
    // resolved position above (which takes model points and wins over them) so that a stage
    // that evaluates the same node again gets the same value without evaluating the surface.
    // The stamp is the set's transform generation (YF_VU_SET::transform_generation) the value
    // was evaluated under; moving the node drops both.
    bool cached_surface_pos(std::uint32_t stamp, position& pos) const {
        if (surface_pos_stamp_ != stamp) return false;
        pos = surface_pos_;
        return true;
    }
    void cache_surface_pos(std::uint32_t stamp, const position& pos) {
        surface_pos_ = pos;
        surface_pos_stamp_ = stamp;
    }
    bool cached_surface_normal(std::uint32_t stamp, unit_vector& normal) const {
        if (surface_normal_stamp_ != stamp) return false;
        normal = surface_normal_;
        return true;
    }
    void cache_surface_normal(std::uint32_t stamp, const unit_vector& normal) {
        surface_normal_ = normal;
        surface_normal_stamp_ = stamp;
    }

    int get_id() const { return static_cast<int>(flags_ & id_mask); }
    // The most nodes a face or vertex loop through this node can hold: the nodes of its set.
    int loop_bound() const;
    // The node's place in its set: nodes are appended, so a node made later has a greater
    // serial and comes later in the set's order.
    std::uint32_t serial() const { return serial_; }
    // The three traversal marks (mark, pmark, amark) are stamps of the set's mark generations,
    // so that clearing one over the whole set is one increment, not a pass over every node.
    int marked() const;
    void set_mark(unsigned value);
    int get_vert() const { return bit(vert_bit); }
    void set_vert(unsigned value) { set_bit(vert_bit, value); }
    int get_exterior() const { return bit(exterior_bit); }
    void set_exterior(unsigned value) { set_bit(exterior_bit, value); }
    int get_null() const { return bit(null_bit); }
    void set_null(unsigned value) { set_bit(null_bit, value); }
    int get_seam() const { return bit(seam_bit); }
    void set_seam(unsigned value) { set_bit(seam_bit, value); }
    int get_silh() const { return bit(silh_bit); }
    void set_silh(unsigned value) { set_bit(silh_bit, value); }
    int get_back() const { return bit(back_bit); }
    void set_back(unsigned value) { set_bit(back_bit, value); }
    int get_grid() const { return bit(grid_bit); }
    void set_grid(unsigned value) { set_bit(grid_bit, value); }
    int get_pmark() const;
    void set_pmark(unsigned value);
    int get_amark() const;
    void set_amark(unsigned value);
    int get_bmark() const { return bit(bmark_bit); }
    void set_bmark(unsigned value) { set_bit(bmark_bit, value); }
    int get_delete_mark() const { return bit(delete_bit); }
    void set_delete_mark(unsigned value) { set_bit(delete_bit, value); }
    // Refinement levels: the node existed when the previous level began (0 for a new node).
    int get_settled() const { return bit(settled_bit); }
    void set_settled(unsigned value) { set_bit(settled_bit, value); }
    // An edge of a ring lattice's rings (see revolution_grid.hxx); its pieces stay one.
    int get_lattice() const { return bit(lattice_bit); }
    void set_lattice(unsigned value) { set_bit(lattice_bit, value); }
    // Flipping never moves the edge of a fixed node.
    int get_fixed() const { return get_exterior() | get_seam() | get_silh() | get_back() | get_lattice(); }

    unsigned long get_model_ptr() const { return model_ptr_; }
    void set_model_ptr(unsigned long p) { model_ptr_ = p; }
    void* get_user_ptr() const { return user_ptr_; }
    void set_user_ptr(void* p) { user_ptr_ = p; }
    ENTITY* mesh_ent() const { return mesh_ent_; }
    void set_mesh_ent(ENTITY* e) { mesh_ent_ = e; }

    // Copies u and v (invalidating the cached position and normal), the exterior flag, and
    // the model pointer when the source has one.
    void copy_data(const YF_VU_NODE* src);
    void mark_face(unsigned flag);
    double lensq() const;
    double eval(const PAR_VEC& a) const { return u_ * a.du + v_ * a.dv; }
    double eval(double c, const PAR_VEC& a, double tol) const;
    // The turn of the face loop after this node; positive for a left turn.
    double cross() const;
    void debug() const {}
    void dump() const {}
    void dump_face() const {}

private:
    friend class YF_VU_SET;
    friend void vtwist(YF_VU_NODE* a, YF_VU_NODE* b);

    static constexpr std::uint32_t id_mask = (1u << 19) - 1;
    static constexpr int mark_bit = 19, vert_bit = 20, exterior_bit = 21, null_bit = 22,
                         seam_bit = 23, silh_bit = 24, back_bit = 25, grid_bit = 26,
                         lattice_bit = 27, bmark_bit = 29, delete_bit = 30,
                         settled_bit = 31;

    explicit YF_VU_NODE(YF_VU_SET& set);
    int bit(int b) const { return static_cast<int>((flags_ >> b) & 1u); }
    void set_bit(int b, unsigned value) {
        flags_ = (flags_ & ~(1u << b)) | ((value & 1u) << b);
    }

    YF_VU_NODE* next_;
    YF_VU_NODE* fsucc_;
    YF_VU_NODE* vsucc_;
    double u_ = 0.0;
    double v_ = 0.0;
    int uv_changed_ = 1;
    int normal_evaluated_ = 0;
    position pos_;
    unit_vector normal_;
    position surface_pos_;
    unit_vector surface_normal_;
    std::uint32_t surface_pos_stamp_ = 0;  // 0: none
    std::uint32_t surface_normal_stamp_ = 0;
    std::uint32_t flags_ = 0;
    std::uint32_t serial_ = 0;
    const YF_VU_SET* set_;
    std::uint32_t mark_stamp_[3] = {0, 0, 0};  // mark, pmark, amark; 0: not marked
    unsigned long model_ptr_ = 0;
    void* user_ptr_ = nullptr;
    ENTITY* mesh_ent_ = nullptr;
};

// Splices two vertex loops (and the face loops at them) into one, or splits one into two.
void vtwist(YF_VU_NODE* a, YF_VU_NODE* b);
PAR_POS interpolate(const PAR_POS& a, const PAR_POS& b, double t);
void unimplemented(YF_VU_NODE* node, const char* what);

// The owner's edge splitter: splits the edge at a node against the model.
using YF_EDGE_SPLITTER = int (*)(void* owner, YF_VU_NODE* node, PAR_POS position, double fraction,
                                 PAR_VEC direction, YF_VU_NODE*& first, YF_VU_NODE*& second,
                                 int, int);

class YF_VU_SET {
public:
    YF_VU_SET();
    YF_VU_SET(const YF_VU_SET&) = delete;
    YF_VU_SET& operator=(const YF_VU_SET&) = delete;
    virtual ~YF_VU_SET();

    virtual void register_seam_edge(YF_VU_NODE*) {}

    int get_id() const { return id_; }
    int node_count() const { return node_count_; }
    void set_app_ptr(void* owner) { owner_ = owner; }
    void* get_app_ptr() const { return owner_; }
    void set_edge_splitter(YF_EDGE_SPLITTER splitter) { splitter_ = splitter; }
    YF_EDGE_SPLITTER get_edge_splitter() const { return splitter_; }
    YF_VU_NODE* last_in_set() const { return last_; }

    static int valid_transform_id(int i) { return i >= 0 && i <= 2; }
    // The set owns its transforms: replacing one deletes the old one.
    void set_transform(YF_PAR_TRANS* t, int i);
    YF_PAR_TRANS* get_transform(int i) const { return valid_transform_id(i) ? trans_[i] : nullptr; }
    // Changes whenever a transform is set; never 0 (the stamp of no cached surface value).
    std::uint32_t transform_generation() const { return transform_generation_; }
    PAR_POS external_par_pos(const PAR_POS& p) const { return external_par_pos(p, 0); }
    PAR_POS external_par_pos(const PAR_POS& p, int i) const;
    PAR_POS mesh_par_pos(const PAR_POS& p) const { return mesh_par_pos(p, 0); }
    PAR_POS mesh_par_pos(const PAR_POS& p, int i) const;

    int grab_lock(int bits);
    void free_lock(int bits) { locks_ &= ~bits; }
    void clear_pmark();
    void clear_amark();
    void clear_markers();
    void debug(unsigned) const {}
    void dump() const {}

    void make_edge(YF_VU_NODE*& p, YF_VU_NODE*& q);
    void make_edge(YF_VU_NODE*& p, YF_VU_NODE*& q, unsigned flags);
    void make_vortex(YF_VU_NODE*& p, YF_VU_NODE*& q);
    void join(YF_VU_NODE* a, YF_VU_NODE* b, YF_VU_NODE*& p, YF_VU_NODE*& q);
    void split_edge(YF_VU_NODE*& p, YF_VU_NODE*& q, YF_VU_NODE*& r);
    void split_edge(YF_VU_NODE*& p, YF_VU_NODE*& q, YF_VU_NODE*& r, double t);
    void split_edge(YF_VU_NODE*& p, YF_VU_NODE*& q, YF_VU_NODE*& r, const PAR_POS& at_q,
                    const PAR_POS& at_r);
    void split_edge(YF_VU_NODE* p, int count);
    void delete_cc(YF_VU_NODE* p);
    void heal_edge(YF_VU_NODE* n);
    void delete_edge(YF_VU_NODE* p);
    int test_edge_for_deletion(YF_VU_NODE* p, const EDGE_ERROR_CACHE* cache) const;

    // Calls fn on every live node in set order (the successor of last_in_set() first).
    template <class Fn>
    void for_each_live(Fn fn) {
        if (last_ == nullptr) return;
        YF_VU_NODE* n = last_;
        // The ring of the set holds every node once; fn may add nodes, which the walk reaches too.
        int steps = 0;
        do {
            if (++steps > node_count_) yf_vu_loop_not_closed();
            n = n->next();
            if (!n->get_delete_mark()) fn(n);
        } while (n != last_);
    }

private:
    friend class YF_VU_NODE;

    int node_count_ = 0;
    friend class YF_VU_NODE;
    // The current generation of each traversal mark; never 0.
    std::uint32_t mark_generation_[3] = {1, 1, 1};
    void clear_mark_kind(int kind);
    int id_;
    YF_VU_NODE* last_ = nullptr;
    YF_PAR_TRANS* trans_[3] = {nullptr, nullptr, nullptr};
    std::uint32_t transform_generation_ = 1;
    void* owner_ = nullptr;
    int locks_ = 0;
    YF_EDGE_SPLITTER splitter_ = nullptr;
};

inline int YF_VU_NODE::loop_bound() const { return set_->node_count(); }

// Counts the steps of one walk round a face or vertex loop; a walk that takes more steps than
// the set has nodes never closes and raises YF_MESH_LOOP_INCONSISTENT, so no walk runs for ever.
// The bound is read at each step: a walk may add nodes to the set as it goes.
class yf_vu_loop_guard {
public:
    explicit yf_vu_loop_guard(const YF_VU_NODE* start) : start_(start) {}
    void step() {
        if (++steps_ > start_->loop_bound()) yf_vu_loop_not_closed();
    }

private:
    const YF_VU_NODE* start_;
    int steps_ = 0;
};

// Calls fn on every node of the loop of start taken by the successor (fsucc: the face loop,
// vsucc: the vertex loop), from start; fn may edit the graph at the node it is given.
template <YF_VU_NODE* (YF_VU_NODE::*successor)() const, class Fn>
void yf_vu_for_each_in_loop(YF_VU_NODE* start, Fn fn) {
    yf_vu_loop_guard guard(start);
    YF_VU_NODE* n = start;
    do {
        guard.step();
        fn(n);
        n = (n->*successor)();
    } while (n != start);
}

template <class Fn>
void yf_vu_for_each_in_face_loop(YF_VU_NODE* start, Fn fn) {
    yf_vu_for_each_in_loop<&YF_VU_NODE::fsucc>(start, fn);
}

template <class Fn>
void yf_vu_for_each_in_vertex_loop(YF_VU_NODE* start, Fn fn) {
    yf_vu_for_each_in_loop<&YF_VU_NODE::vsucc>(start, fn);
}

inline int YF_VU_NODE::marked() const { return mark_stamp_[0] == set_->mark_generation_[0] ? 1 : 0; }
inline void YF_VU_NODE::set_mark(unsigned value) { mark_stamp_[0] = (value & 1u) ? set_->mark_generation_[0] : 0; }
inline int YF_VU_NODE::get_pmark() const { return mark_stamp_[1] == set_->mark_generation_[1] ? 1 : 0; }
inline void YF_VU_NODE::set_pmark(unsigned value) { mark_stamp_[1] = (value & 1u) ? set_->mark_generation_[1] : 0; }
inline int YF_VU_NODE::get_amark() const { return mark_stamp_[2] == set_->mark_generation_[2] ? 1 : 0; }
inline void YF_VU_NODE::set_amark(unsigned value) { mark_stamp_[2] = (value & 1u) ? set_->mark_generation_[2] : 0; }
