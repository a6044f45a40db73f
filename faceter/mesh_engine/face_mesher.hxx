// The face meshing driver: the face as the mesh engine sees it, the grid-line set-up of a face,
// and meshface, which turns a face's boundary loops into its finished mesh in parameter space.
// See docs/faceting.md, "Face meshing".
#pragma once

#include "meshor/export.hxx"

#include "mesh_engine/par_values.hxx"
#include "meshor/refinement_modes.hxx"
#include "mesh_engine/surface_prop.hxx"
#include "mesh_engine/vu_array.hxx"
#include "mesh_engine/vu_graph.hxx"
#include "mesh_engine/vu_ladders.hxx"
#include "solcore/values.hxx"

class FACE;
class SURFACE;
class REFINEMENT;

// What the mesh engine asks of the face it meshes. The faceting pipeline's working face derives
// from it; the engine never reaches the face in any other way. The face's vertex-use set keeps
// this object's address as its owner pointer (`set_app_ptr(static_cast<YF_MESH_ENGINE_FACE*>(f))`),
// so that stages given only the set can find the face again (`of`).
class YF_MESH_ENGINE_FACE {
public:
    YF_MESH_ENGINE_FACE() = default;
    YF_MESH_ENGINE_FACE(const YF_MESH_ENGINE_FACE&) = default;
    YF_MESH_ENGINE_FACE& operator=(const YF_MESH_ENGINE_FACE&) = default;
    virtual ~YF_MESH_ENGINE_FACE() = default;

    // The face whose set this is, or null when the set's owner is not a face.
    static YF_MESH_ENGINE_FACE* of(const YF_VU_SET* set) {
        return set == nullptr ? nullptr : static_cast<YF_MESH_ENGINE_FACE*>(set->get_app_ptr());
    }

    virtual FACE* face() const = 0;
    virtual SURFACE* surface() const = 0;
    virtual YF_VU_SET* vu_set() const = 0;
    virtual REFINEMENT* refinement() const = 0;
    // The face's parameter box in the mesh frame.
    virtual PAR_BOX& par_box() = 0;
    // The face's ladder slots (at least two) and the number in use.
    virtual YF_LADDER** ladders() = 0;
    virtual int& ladder_count() = 0;

    // 1 unless the surface is a plane.
    virtual int nonplanar() const = 0;
    // Removes interior edges within the three bounds; nonzero when one was removed.
    virtual int delete_edges_within_tol(double surface_tol, double max_edge_length, double normal_angle) = 0;
    // Fills prop over the box (mesh frame) and the angular limits of the u and v ladders.
    virtual void get_max_curvature(PAR_BOX& box, SURFACE_PROP& prop, double& u_step, double& v_step,
                                   double surface_tol, double normal_tol) = 0;
    // Surface points and normals at mesh-frame parameters, or of a node (cached around its vertex).
    virtual position external_position(const PAR_POS& p) = 0;
    virtual position external_position(YF_VU_NODE* node) = 0;
    virtual unit_vector external_normal(const PAR_POS& p) = 0;
    virtual unit_vector external_normal(YF_VU_NODE* node) = 0;
    // The point at p and the surface's unit normal there up to its sense, from one evaluation
    // where the surface's derivatives give both (true: every normal so found on a face has the
    // same sense); false where they give none (a pole), the normal then being external_normal.
    virtual bool external_position_and_normal_line(const PAR_POS& p, position& point, unit_vector& normal) {
        point = external_position(p);
        normal = external_normal(p);
        return false;
    }
    // out = in moved by the owning body's transform.
    virtual void apply_modeling_transform(const position& in, position& out) = 0;
    // Splits a boundary edge against the model; nonzero with the two new uses on success.
    virtual int split_edge(YF_VU_NODE* node, PAR_POS at, double fraction, PAR_VEC direction, YF_VU_NODE*& first,
                           YF_VU_NODE*& second, int a, int b) = 0;
    // 1 when the model face's sense is reversed.
    virtual int reversed() const = 0;
    virtual void dump() {}
};

// The largest number of tolerance-refinement passes of meshface (0 switches them off).
extern int distance_tests;

// Meshes one face whose boundary loops are in its vertex-use set (see docs/faceting.md). The
// normal tolerance is in degrees; grid_aspect_ratio is applied by yf_make_rulings, not here.
void meshface(YF_MESH_ENGINE_FACE* face, YF_GRID_MODE grid, YF_TRIANG_MODE triang, YF_ADJUST_MODE adjust,
                         int grading, double max_edge_length, double surface_tol, double normal_tol,
                         double grid_aspect_ratio, int postcheck);

// Lays the face's two ladders (v direction, then u direction) into ladders[0] and ladders[1],
// sets count to 2 and installs the set's transforms 1 (parameter speeds) and 2 (square cells).
void yf_make_rulings(YF_VU_SET* set, YF_MESH_ENGINE_FACE* face, double surface_tol, double max_edge_length,
                                double normal_tol, double grid_aspect_ratio, int max_grid_lines, PAR_BOX& box,
                                YF_LADDER** ladders, int& count);

// Lays the grid lines of every ladder of the face. split_first splits the boundary at the first
// ladder's lines first. Sections made are kept in the list until the caller frees them.
void yf_build_grids(YF_MESH_ENGINE_FACE* face, int split_first, YF_LIST_HEADER* sections, YF_VU_ARRAY* loops,
                               YF_VU_ARRAY* faces, YF_VU_ARRAY* one_loop);
// For the pipeline: splits the face's boundary at the lines of each of its ladders.
void yf_split_external_edges_on_grid(YF_MESH_ENGINE_FACE* face, YF_VU_ARRAY* loops);

// Stages of meshface, exported for tests.
void yf_triangulate_domain(YF_VU_SET* set, int depth, YF_VU_ARRAY* fringe, YF_VU_ARRAY* vertices);
void yf_remove_boundary_splits(YF_VU_SET* set, int& failures);
void yf_shift_face_across_seam(YF_VU_NODE* node);

// The options "adaptive#_grid" (default 0) and "common_facet#_edge" (default 1).
int yf_adaptive_grid_option();
int yf_common_facet_edge_option();
