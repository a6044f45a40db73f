// Grid spacing on spheres and tori: the count of the lines round the axis and the altitudes of
// the lines along it chosen together from the surface tolerance and the surface's bending, so
// that every grid cell meets the tolerance with the fewest cells. See docs/faceting.md,
// "Ladders and grids".
#pragma once

#include "meshor/export.hxx"

#include <vector>

#include "mesh_engine/face_mesher.hxx"
#include "mesh_engine/vu_ladders.hxx"

// Signed sagitta coefficients at one point: the chord of length h along a direction leaves
// its middle c h^2 below the surface along the surface normal (negative: above).
struct YF_BENDING_SAMPLE {
    double along_v = 0.0;
    double along_u = 0.0;
    double u_turn = 0.0;  // the normal's turn along the u chord per unit of u, where sampled
};

// The bending sampled at the altitudes u[i] (along u) and, for each, at the positions v[j] round
// the other way: at[i][j]. A surface of revolution bends alike all round, so one v suffices.
struct YF_BENDING_TABLE {
    std::vector<double> u;
    std::vector<double> v;
    std::vector<std::vector<YF_BENDING_SAMPLE>> at;
};

// A spline face's bending, sampled by the first of its grid and its ring lattice to ask for it
// and taken by the other: both sample the same box with the same chords and counts, and sampled
// twice the bending cost 1 to 3 ms a face. The key records what the table was sampled with.
struct YF_SHARED_BENDING {
    double u_lo = 0.0, u_hi = 0.0, v_lo = 0.0, v_hi = 0.0;
    int u_samples = -1, v_samples = -1;
    bool turns = false;  // whether the samples have their turns along u
    double u_chord = 0.0, v_chord = 0.0;
    YF_BENDING_TABLE table;  // empty when not sampled, or when the sampling met no normal
};

struct YF_REVOLUTION_GRID {
    int v_count = 0;             // cells of the ladder across v (round the axis)
    std::vector<double> u_lines;  // the u ladder's lines, both ends of the range included
    std::vector<double> v_lines;  // the v ladder's lines when they are not evenly spaced (splines)
};

// For a face whose surface is a sphere or a torus (u along the meridians, v round the axis, in
// the mesh frame too); prop is the face's curvature record. v_floor and u_floor are the least counts the other limits (edge length,
// angle, step) ask of each direction, max_lines the most lines a ladder may have. Returns 0 when
// no grid within max_lines meets the tolerance, or the face is not such a face; the caller then
// keeps the uniform rulings.
int yf_revolution_grid(YF_MESH_ENGINE_FACE* face, const PAR_BOX& box, const SURFACE_PROP& prop,
                                  double surface_tol, int v_floor, int u_floor, int max_lines,
                                  YF_REVOLUTION_GRID& grid);
// The same choice on a spline face, whose bending is sampled both ways: the v lines follow the
// largest bending round the other way and the u lines what the v cells leave of the tolerance,
// each cell taking the whole tolerance where the surface bends opposite ways. Returns 0 when the
// face is no spline face or no grid within max_lines meets the tolerance.
// `shared`, when given, holds the bending that the face's ring lattice sampled (or takes this
// sampling for it).
int yf_spline_grid(YF_MESH_ENGINE_FACE* face, const PAR_BOX& box, const SURFACE_PROP& prop, double surface_tol,
                   int v_floor, int u_floor, int max_lines, YF_REVOLUTION_GRID& grid,
                   YF_SHARED_BENDING* shared = nullptr);

// A ring lattice on a sphere or torus face: rings (lines of constant u, at the ladder's lines)
// each divided into `ring_nodes` equal steps of v over the face's box, every second ring shifted
// by half a step, so that the bands between rings split into nearly equilateral triangles. The
// grid lays the rings only; `yf_split_ring_lines` puts the lattice nodes on them.
class YF_RING_LADDER : public YF_VAR_LADDER {
public:
    // ring_steps[k]: the steps round the axis on ring k (the ladder's line k).
    YF_RING_LADDER(const std::vector<double>& rings, const YF_PAR_TRANS* frame, double v_low, double v_high,
                   const std::vector<int>& ring_steps)
        : YF_VAR_LADDER(static_cast<int>(rings.size()), 1, frame, rings.front(), rings.back(), rings.data()),
          v_low_(v_low), v_range_(v_high - v_low), ring_steps_(ring_steps) {}
    double v_low() const { return v_low_; }
    double crossing_tolerance() const override;
    // The step round the axis on ring k.
    double v_step(unsigned k) const {
        const int n = k < ring_steps_.size() ? ring_steps_[k] : 0;
        return n > 0 ? v_range_ / n : 0.0;
    }

private:
    double v_low_;
    double v_range_;
    std::vector<int> ring_steps_;
};

struct YF_RING_LATTICE {
    int ring_nodes = 0;         // the most lattice steps round the axis over the box, on any ring
    std::vector<double> rings;  // the rings' altitudes in u, both ends of the range included
    std::vector<int> steps;     // the steps round the axis on each ring (fewer where rings are small)
    long triangles = 0;         // the lattice's triangles over the whole box
};

// The ring lattice of a sphere or torus face with the fewest triangles whose every triangle
// meets the surface tolerance; 0 when the face is no such face or no lattice within max_lines
// meets it. The floors and the line limit are those of `yf_revolution_grid`. Rings of smaller
// radius (towards a sphere's poles) take fewer steps round the axis, in zones of equal steps
// joined by transition bands (see docs/faceting.md).
// A spline face (no pole at a side of its box) takes a lattice too, its bending the largest met
// round each ring and its bands kept under the normal tolerance (degrees; 0: none); `shared`
// as for `yf_spline_grid`.
int yf_revolution_lattice(YF_MESH_ENGINE_FACE* face, const PAR_BOX& box, const SURFACE_PROP& prop,
                          double surface_tol, int v_floor, int u_floor, int max_lines, YF_RING_LATTICE& lattice,
                          double normal_tol = 0.0, YF_SHARED_BENDING* shared = nullptr);
// Moves each inner ring that lies along a boundary step of constant u (the outer equator of a
// torus face bounded by it) a tenth of its band off that step: a grid line laid along the
// boundary would bound bands of no area, which no triangulation closes.
void yf_clear_rings_of_level_boundaries(YF_VU_SET* set, YF_RING_LATTICE& lattice);
// Splits every ring line laid by a ring ladder at the lattice nodes inside it (none closer to
// either end than a third of a step).
void yf_split_ring_lines(YF_VU_SET* set, const YF_RING_LADDER* ladder);
