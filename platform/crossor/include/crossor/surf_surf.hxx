// Surface-surface intersection: the curve records (`surf_surf_int`), their terminators
// (`surf_surf_term`) and the intersector `int_surf_surf` with its list services. The record
// contract (senses, relations, terminators, split points) is in docs/intersections.md,
// "Surface-surface intersection".
#pragma once

#include "crossor/export.hxx"

#include <cstdio>
#include <vector>

#include "solcore/curve.hxx"
#include "solcore/errors.hxx"
#include "solcore/surface.hxx"
#include "solcore/values.hxx"

class FACE;
class pcurve;

// Data a caller hangs on a terminator (the Boolean hangs its own records there). The
// terminator owns it and deletes it with itself.
class CROSSOR_API surf_surf_term_data {
public:
    virtual ~surf_surf_term_data() = default;
};

// A point where an intersection curve ends or changes character: a tangent touch, a branch
// point, a singular point of a surface. Shared by the records that end there, counted with
// `add` and released with `remove` (the last release deletes it).
class CROSSOR_API surf_surf_term {
public:
    surf_surf_term(const position& point, const par_pos& uv1, const par_pos& uv2);
    surf_surf_term(const surf_surf_term&) = delete;
    surf_surf_term& operator=(const surf_surf_term&) = delete;

    void add() { ++use_count_; }
    // Releases one use; deletes the terminator when none is left.
    void remove();
    int use_count() const { return use_count_; }

    position int_point;
    par_pos surf_param1;  // parameters on surface 1
    par_pos surf_param2;  // parameters on surface 2
    surf_surf_term_data* term_data = nullptr;  // owned

    void debug(const char* leader, FILE* fp) const;

private:
    ~surf_surf_term();
    int use_count_ = 0;
};

// Relation codes of the region of one surface on one side of the curve to the other
// surface's solid: 0 unknown, 1 inside, 2 outside, 3 coincident.
// The kind of a record without curve whose surfaces touch at one point.
inline constexpr int ssi_kind_touch_point = 3;

enum ssi_relation { ssi_rel_unknown = 0, ssi_rel_inside = 1, ssi_rel_outside = 2, ssi_rel_coincident = 3 };

// One intersection curve (or point, or coincidence) of two surfaces.
class CROSSOR_API surf_surf_int {
public:
    // Takes the curve; counts one use of each terminator given.
    surf_surf_int(curve* cur, surf_surf_int* next = nullptr, surf_surf_term* start = nullptr,
                  surf_surf_term* end = nullptr);
    surf_surf_int(const surf_surf_int&) = delete;
    surf_surf_int& operator=(const surf_surf_int&) = delete;
    ~surf_surf_int();

    surf_surf_int* next = nullptr;
    // 0 an ordinary curve; for a coincidence record (no curve) 1 when the surfaces coincide
    // facing opposite ways, 2 when facing the same way; 3 (ssi_kind_touch_point) for a record
    // without curve where the surfaces only touch at the terminator's point.
    int kind = 0;
    // Relation codes (ssi_relation) of the regions left and right of the curve, per surface
    // (index 0 surface 1, index 1 surface 2). Left is normal x tangent on that surface.
    int left_rel[2] = {0, 0};
    int right_rel[2] = {0, 0};
    // Per-surface values kept for callers; the intersector stores 0.
    int surf_data[2] = {0, 0};
    // Parameters at which the curve must be cut (owned, increasing), and their number.
    double* split_params = nullptr;
    int split_count = 0;
    // The relations of each piece between split points, when they differ between pieces (the
    // sides of a curve through a point where the surfaces touch can change over there): four
    // values per piece, left_rel[0], left_rel[1], right_rel[0], right_rel[1]; empty otherwise.
    // The record's own relations are then unknown on the sides that change. Cleared whenever the
    // split points are set again.
    std::vector<int> piece_rels;
    // Ends: a null terminator means the curve runs on past that parameter (cut by the box or
    // closed on itself).
    surf_surf_term* start_term = nullptr;
    double start_param = 0.0;
    surf_surf_term* end_term = nullptr;
    double end_param = 0.0;
    // The curve in model space (owned, may be null for a point or coincidence record) and its
    // parameter-space curves on surface 1 and 2 (owned, either may be null).
    curve* cur = nullptr;
    pcurve* pcurve1 = nullptr;
    pcurve* pcurve2 = nullptr;
    // Whether the surfaces touch along the curve (are tangent) rather than cross.
    bool tangent = false;
    // Copies of the two surfaces as they were intersected (owned; may be null in records
    // made by callers). construct_split_points reads them.
    surface* surface1 = nullptr;
    surface* surface2 = nullptr;
    // A surface on which the curve is known to lie besides the two intersected (owned, may be
    // null), with two flags the recorder sets (1) when the curve's parameter curves on surface 1
    // and surface 2 may be taken from it; the intersector stores null and 0.
    surface* aux_surf = nullptr;
    int aux_flag1 = 0;
    int aux_flag2 = 0;

    // Replaces the split parameters (copied; sorted).
    void set_split_params(int count, const double* params);
    void debug(const char* leader, FILE* fp) const;
};

// Intersects two surfaces (each moved by its transform when given) within the box. Faces may
// be null; when given they are not used to trim (the caller classifies against them). Returns
// a list of records, null when the surfaces do not meet in the box.
CROSSOR_API surf_surf_int* int_surf_surf(const surface& surf1, FACE* face1, const transf* transf1, const surface& surf2,
                                         FACE* face2, const transf* transf2, const box& region);
CROSSOR_API surf_surf_int* int_surf_surf(const surface& surf1, FACE* face1, const transf& transf1, const surface& surf2,
                                         FACE* face2, const transf& transf2, const box& region);

// Makes the split parameters of every record of the list again: the parameters, strictly
// between its ends and inside the box, where the curve passes within resabs of a singular
// point (an apex or a pole) of either surface it was made from, and where the two surfaces
// touch at an isolated point of the curve (branches crossing). Returns the list.
CROSSOR_API surf_surf_int* construct_split_points(surf_surf_int* list, const box& region);

// The parameter line of the surface at constant v (running in u), or at constant u (running
// in v), as records whose curves are the line's pieces inside the box (none when the line
// collapses to a point or misses the box). When the line is planar, `splitting` gets a new
// plane (owned by the caller) that holds it and cuts the surface along it; otherwise null.
CROSSOR_API surf_surf_int* zq_surface_u_param_line(const surface& s, double v, const box& region, surface*& splitting);
CROSSOR_API surf_surf_int* zq_surface_v_param_line(const surface& s, double u, const box& region, surface*& splitting);

// A new surface (owned by the caller) that contains the curve and crosses `s` along it: the
// plane through a straight along the surface's normal, the plane of an ellipse that lies
// across the surface or the cylinder on an ellipse that lies in a plane surface, and otherwise
// the ruled spline swept by the surface's normal along the curve. The parameter curve, when
// given, seeds the normals.
CROSSOR_API surface* cross_surface(const curve& c, const surface& s, const pcurve* pc = nullptr);

// Deletes a whole list of records.
CROSSOR_API void zq_delete_ss_list(surf_surf_int*& list);

// Prints a list of records.
CROSSOR_API void print_ss_int_list(const surf_surf_int* list, FILE* fp);

// "crossor/surf_surf": 0 SSI_NO_CONVERGE, 1 SSI_BAD_SURFACE, 2 SSI_CANNOT_EXTEND, 3 SSI_BUDGET_EXHAUSTED
// (a bounded search of a curve's range ran out of steps).
extern CROSSOR_API message_module surf_surf_errmod;
