// Working faces: one model face while it is faceted, tied to its refinement, its output format,
// the vertex-use graph its mesh is built in and the parameter frame of that graph (the mesh
// frame). This is the only face interface the parametric mesh engine sees. A working face set
// holds the faces of one faceting run. See docs/faceting.md, "Working faces".
#pragma once

#include "meshor/export.hxx"
#include "solcore/errors.hxx"

#include <vector>

#include "mesh_engine/containers.hxx"
#include "mesh_engine/face_mesher.hxx"
#include "mesh_engine/par_values.hxx"
#include "mesh_engine/surface_prop.hxx"
#include "mesh_engine/vu_graph.hxx"
#include "solcore/values.hxx"

class BODY;
class COEDGE;
class EDGE;
class ENTITY;
class FACE;
class SURFACE;
class REFINEMENT;
class REFINEMENT_ARRAY;
class MESH_MANAGER;
class YF_LADDER;
class YF_ENVIRONMENT;
class YF_POINT;
class view_spec;
class surf_surf_int;

// Records the warning YF_WALK_LIMIT ("faceter/pipeline"): a walk round a loop, ring or chain
// stopped at its bound, which only a damaged ring reaches.
void yf_report_walk_limit();
extern message_module yf_pipeline_errors;
inline constexpr int yf_walk_bound = 1 << 24;

// Calls fn on every coedge of the loop from its start; the walk is bounded so that a damaged
// ring cannot hang a run.
template <class Loop, class Fn>
void yf_for_each_loop_coedge(Loop* loop, Fn fn) {
    auto* first = loop->start();
    auto* c = first;
    for (int guard = 0; c != nullptr; ++guard) {
        if (guard == yf_walk_bound) {
            yf_report_walk_limit();
            return;
        }
        fn(c);
        c = c->next();
        if (c == first) break;
    }
}

// The same over every loop of the face, loops in order.
template <class Face, class Fn>
void yf_for_each_face_coedge(Face* face, Fn fn) {
    for (auto* loop = face->loop(); loop != nullptr; loop = loop->next()) yf_for_each_loop_coedge(loop, fn);
}

// The body of the face's shell and lump, or null.
BODY* yf_body_of_face(FACE* face);

class YF_WORKING_FACE : public YF_MESH_ENGINE_FACE {
public:
    YF_WORKING_FACE(FACE* face, REFINEMENT* refinement, ENTITY* format);
    ~YF_WORKING_FACE() override;
    // The face owns its vertex-use set and ladders: a member-wise copy would free them twice.
    YF_WORKING_FACE(const YF_WORKING_FACE&) = delete;
    YF_WORKING_FACE& operator=(const YF_WORKING_FACE&) = delete;

    // The mesh engine's view of the face.
    FACE* face() const override { return face_; }
    SURFACE* surface() const override { return surface_; }
    YF_VU_SET* vu_set() const override { return vu_set_; }
    REFINEMENT* refinement() const override { return refinement_; }
    PAR_BOX& par_box() override { return box_; }
    int reversed() const override;

    FACE* get_face() const { return face_; }
    SURFACE* get_surface() const { return surface_; }
    YF_VU_SET* get_vu_set() const { return vu_set_; }
    ENTITY* get_format_entity() const { return format_; }
    REFINEMENT* get_refinement() const { return refinement_; }
    PAR_BOX& box() { return box_; }
    const PAR_BOX& box() const { return box_; }
    void set_box(const PAR_BOX& b) { box_ = b; }
    YF_LADDER** ladders() override { return ladders_; }
    int& ladder_count() override { return ladder_count_; }
    YF_PAR_TRANS* get_transform() const { return vu_set_->get_transform(0); }
    int get_orientation() const { return orientation_; }
    int get_split_count() const { return split_count_; }
    void clear_split_count() { split_count_ = 0; }
    int get_culled() const { return culled_; }
    void set_culled(int on) { culled_ = on; }
    surf_surf_int* get_silhouettes() const { return silhouettes_; }
    // Boundary points of the face itself (on seams and box sides that no model edge bounds),
    // owned by the face; exterior uses there carry them as model points.
    YF_POINT* make_boundary_point(const position& p);
    int owns_boundary_point(const YF_POINT* p) const;

    void make_transform(int sign);
    void flip_orientation();
    double get_silhouette_tol() const;
    void scan_coedges(void (*fn)(YF_WORKING_FACE*, COEDGE*, void*), void* data);
    YF_VU_NODE* vu_of_user_id(int) const { return nullptr; }

    PAR_POS mesh_par_pos(const position& p) const;
    PAR_POS mesh_par_pos(const position& p, const PAR_POS& guess) const;
    PAR_POS mesh_par_pos_bounded(const position& p, const par_pos& surface_guess) const;
    position external_position(const PAR_POS& uv) override;
    position external_position(YF_VU_NODE* node) override;
    unit_vector external_normal(const PAR_POS& uv) override;
    unit_vector external_normal(YF_VU_NODE* node) override;
    bool external_position_and_normal_line(const PAR_POS& uv, position& point, unit_vector& normal) override;
    void eval_external(YF_VU_NODE* node, PAR_POS& uv, position& pos, unit_vector& normal);

    int delete_edge_within_tol(YF_VU_NODE* edge, EDGE_ERROR_CACHE* cache);
    int delete_edges_within_tol(double surface_tol, double max_edge_length, double normal_angle) override;
    void apply_modeling_transform(const position& in, position& out) override;
    void register_split() { ++split_count_; }
    int split_edge(YF_VU_NODE* node, PAR_POS at, double fraction, PAR_VEC direction, YF_VU_NODE*& first,
                   YF_VU_NODE*& second, int boundary_allowed, int interior_allowed) override;
    PAR_BOX mesh_param_range() const;
    int nonplanar() const override;
    int orthogonal() const;
    int build_silhouettes(view_spec* view);
    void get_max_curvature(PAR_BOX& box, SURFACE_PROP& prop, double& u_step, double& v_step, double surface_tol,
                           double normal_tol) override;
    void dump() override {}
    void dump_edges() const {}
    void dump_silhouettes() const {}
    void echo_touch() const {}

private:
    FACE* face_;
    PAR_BOX box_;
    SURFACE* surface_;
    YF_VU_SET* vu_set_;
    ENTITY* format_;
    REFINEMENT* refinement_;
    YF_LADDER* ladders_[4] = {nullptr, nullptr, nullptr, nullptr};
    int orientation_ = 1;
    int ladder_count_ = 0;
    int split_count_ = 0;
    surf_surf_int* silhouettes_ = nullptr;
    int culled_ = 0;
    std::vector<YF_POINT*> boundary_points_;
};

// The faces of one run, in collection order.
class YF_WORKING_FACE_SET : public YF_LIST_HEADER {
public:
    YF_WORKING_FACE_SET(YF_ENVIRONMENT* environment, ENTITY* owner);
    ~YF_WORKING_FACE_SET() override;
    YF_WORKING_FACE_SET(const YF_WORKING_FACE_SET&) = delete;
    YF_WORKING_FACE_SET& operator=(const YF_WORKING_FACE_SET&) = delete;

    void add_face(YF_WORKING_FACE* face) { add(face); }
    int read(YF_WORKING_FACE*& face);
    int read(FACE*& face);
    void scan_coedges(void (*fn)(YF_WORKING_FACE*, COEDGE*, void*), void* data);
    YF_WORKING_FACE* lookup(const ENTITY* face);
    int face_count_of_edge(EDGE* edge);
    int need_silhouette_edges() const { return view_ != nullptr ? 1 : 0; }
    int need_face_culling() const { return view_ != nullptr ? 1 : 0; }
    void setup_view_dependent_environment();
    ENTITY* get_modeler_entity() const { return owner_; }
    YF_ENVIRONMENT* get_environment() const { return environment_; }
    view_spec* get_view() const { return view_; }
    void facet_faces(int = 0);

    // Calls fn on every working face in set order. The faces are read first, so fn may use
    // the set's own traversal (lookup, face_count_of_edge) and add faces.
    template <class Fn>
    void for_each(Fn fn) {
        std::vector<YF_WORKING_FACE*> faces;
        reset_traversal();
        YF_WORKING_FACE* f = nullptr;
        while (read(f)) faces.push_back(f);
        for (YF_WORKING_FACE* face : faces) fn(face);
    }

private:
    ENTITY* owner_;
    YF_ENVIRONMENT* environment_;
    view_spec* view_ = nullptr;
};

// Adds the face to the set with the refinement of its surface mode from the table after the
// face's own attachments; skipped in incremental runs when the face has its own mesh, and for
// spline faces without an approximating surface.
void yf_add_working_face(MESH_MANAGER* manager, FACE* face, YF_WORKING_FACE_SET* set,
                                    REFINEMENT_ARRAY& table, ENTITY* format);

// Adds to neighbours every face across a coedge of a face of set (only of faces whose
// refinement needs a grid when only_grid is nonzero) that is in neither set.
void yf_collect_connected_faces(YF_WORKING_FACE_SET* set, YF_WORKING_FACE_SET* neighbours,
                                           MESH_MANAGER* manager, REFINEMENT_ARRAY& table, ENTITY* format,
                                           int only_grid);

// The view description of the environment's view: from the viewpoint for a perspective view
// (projection flag 1), along the unit vector from the target to the viewpoint for a parallel one
// (flag 0); null for any other flag.
view_spec* yf_make_view_spec(YF_ENVIRONMENT* environment);

// The surface-parameter box of the points that bound the face: its edges' point chains (or
// their vertices where an edge has none), inverted on the face's surface. Empty for a face
// without edges. Used for the directions in which the surface is unbounded.
par_box yf_face_boundary_param_box(FACE* face);

// The working face's edge splitter (installed on its vertex-use set).
int yf_split_edge(YF_WORKING_FACE* face, YF_VU_NODE* node, PAR_POS at, double fraction, PAR_VEC direction,
                             YF_VU_NODE*& first, YF_VU_NODE*& second, int boundary_allowed, int interior_allowed);
