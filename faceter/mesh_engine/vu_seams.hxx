// Seams and poles of periodic faces: YF_SEAM describes one periodic direction of a face's
// surface over its parameter box, and the cutting functions open the face's boundary loops
// along the seam lines and make pole sides explicit null edges, so that the domain becomes
// one region of the plane bounded by loops that never jump. See docs/faceting.md.
#pragma once

#include "meshor/export.hxx"

#include "mesh_engine/par_values.hxx"
#include "mesh_engine/vu_array.hxx"
#include "mesh_engine/vu_graph.hxx"

class SURFACE;

class YF_SEAM {
public:
    // along_v: the surface is periodic in v (a = v, b = -u); the singular flags refer to the
    // low and high ends of the non-periodic parameter.
    YF_SEAM(SURFACE* surface, const PAR_BOX& box, double tolerance, int along_v, int singular_low,
            int singular_high);

    double a_coord(const PAR_POS& p) const { return along_v_ ? p.v : p.u; }
    double b_coord(const PAR_POS& p) const { return along_v_ ? -p.u : p.v; }
    double a_coord(const YF_VU_NODE* n) const { return a_coord(n->get_par_pos()); }
    double b_coord(const YF_VU_NODE* n) const { return b_coord(n->get_par_pos()); }
    PAR_POS pos(double a, double b) const { return along_v_ ? PAR_POS(-b, a) : PAR_POS(a, b); }
    PAR_VEC transverse_vector() const { return along_v_ ? PAR_VEC(-1, 0) : PAR_VEC(0, 1); }

    // -1 on the low copy, +1 on the high copy, 0 off the seam (the low copy wins a tie).
    int seam_id(double a) const;
    int seam_id(const PAR_POS& p) const { return seam_id(a_coord(p)); }
    int seam_id(const YF_VU_NODE* n) const { return seam_id(a_coord(n)); }
    int nearest_seam_id(const PAR_POS& p) const { return a_coord(p) >= a_mid_ ? 1 : -1; }
    int nearest_seam_id(const YF_VU_NODE* n) const { return nearest_seam_id(n->get_par_pos()); }
    int pole_id(const PAR_POS& p) const;
    int pole_id(const YF_VU_NODE* n) const { return pole_id(n->get_par_pos()); }
    int edge_id(double b) const;
    int is_singular(int side) const;
    double regularize_step(double d) const;
    double a_fraction(const YF_VU_NODE* n1, const YF_VU_NODE* n2) const;
    PAR_BOX get_par_box() const;
    // Whether the segment wraps across the seam; t is the fraction at the crossing, x its place.
    int simple_crossing(const PAR_POS& p0, const PAR_POS& p1, double& t, PAR_POS& x) const;

    // Place a node in the seam frame; exterior nodes are never moved. Sides are -1 (low),
    // +1 (high), 0 (middle).
    void install_coordinates(YF_VU_NODE* n, int side_a, int side_b) const;
    void install_coordinates(YF_VU_NODE* n, int side_a) const;
    void install_coordinates(YF_VU_NODE* n, double a, double b) const;
    void install_coordinates(YF_VU_NODE* n, double a) const;
    // low at (a_lo, b(n)), high at (a_hi, b(n)).
    void install_coordinates(const YF_VU_NODE* n, YF_VU_NODE* low, YF_VU_NODE* high) const;

    // Makes the stretch of loop that reaches pole side `pole` at n_pole an explicit null edge.
    void split_pole_point(YF_VU_SET* set, YF_VU_NODE* n_in, YF_VU_NODE* n_pole, int pole) const;

    double a_lo() const { return a_lo_; }
    double a_hi() const { return a_hi_; }
    double b_lo() const { return b_lo_; }
    double b_hi() const { return b_hi_; }
    double period() const { return period_; }
    double tolerance() const { return tol_; }
    int along_v() const { return along_v_; }
    SURFACE* surface() const { return surface_; }

private:
    double side_a(int side) const { return side < 0 ? a_lo_ : side > 0 ? a_hi_ : a_mid_; }
    double side_b(int side) const { return side < 0 ? b_lo_ : side > 0 ? b_hi_ : (b_lo_ + b_hi_) / 2; }

    double a_lo_ = 0, a_hi_ = 0, half_period_ = 0, period_ = 0, tol_ = 0, a_mid_ = 0;
    int along_v_ = 0;
    double b_lo_ = 0, b_hi_ = 0;
    int singular_lo_ = 0, singular_hi_ = 0;
    SURFACE* surface_ = nullptr;
};

// The initial boundary of a box closed in v: two rings (u = u_hi and u = u_lo) of one vertex
// each, divided into nv edges, joined by a seam edge divided into nu edges.
void yf_vu_build_cylinder_edge(YF_VU_SET* set, const PAR_BOX& box, int nv, int nu, int null_low,
                                          int null_high);

// Cut the loops of the array (one node per boundary loop) along one seam, or along both.
void split_single_seam(YF_VU_SET* set, YF_VU_ARRAY* loops, const YF_SEAM& seam);
void split_double_seam(YF_VU_SET* set, YF_VU_ARRAY* loops, const YF_SEAM& seam_u, const YF_SEAM& seam_v);
// Releases the seam record arrays.
void yf_wrap_free_storage();
