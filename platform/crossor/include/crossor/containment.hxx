// Point containment in a shell: whether a point lies inside, on or outside the region a closed
// shell bounds, and a point lying on a shell.
#pragma once

#include "crossor/export.hxx"

#include <memory>
#include <vector>

#include "solcore/errors.hxx"
#include "solcore/values.hxx"

class BODY;
class FACE;
class LOOP;
class LUMP;
class SHELL;

// Results of the containment tests.
enum point_containment {
    point_unknown = 0,
    point_inside = 1,
    point_boundary = 2,
    point_outside = 3,
};

// Classifies the point against the region bounded by the shell, taking the shell's
// orientation into account: a void shell (faces pointing into the cavity) contains the points
// outside its cavity. `shell_type` 0 asks about a shell whose role is not yet known, 1 about
// the bounding shell of a lump; both are classified the same way. Faces of every kind are handled; a point
// whose every test ray grazes an edge raises CONTAINMENT_AMBIGUOUS.
CROSSOR_API point_containment point_in_shell(const position& point, SHELL* shell, int shell_type = 0);

// A point on the shell: the first vertex of a bounded face, else a point inside a face without
// loops (a whole sphere or torus), else the start of its first wire.
CROSSOR_API position find_shell_point(SHELL* shell);

// How a loop lies in its face's parameter plane (see docs/intersections.md, "Loops"):
// `loop_type` 1 a periphery (the face lies inside it), 2 a hole (the face lies outside it),
// 3 a ring that winds round a periodic direction of the surface, 0 unknown. `u_class` and
// `v_class` are 3 for a ring and the loop type otherwise. `winding_u` and `winding_v` count the
// whole turns the loop makes in each periodic direction; `area` is its signed parameter area
// (positive counterclockwise about the face's outward normal); `uv_box` holds it.
struct CROSSOR_API loop_class_data {
    int loop_type = 0;
    int u_class = 0;
    int v_class = 0;
    int winding_u = 0;
    int winding_v = 0;
    double area = 0.0;
    par_box uv_box;
};

// Classifies a loop in its face's parameter plane.
CROSSOR_API loop_class_data classify_loop_box(LOOP* loop);
// The point (on the face's surface, moved by t when given: t places the face in space) against
// one loop: inside is the side on which the face lies, so points outside a hole are inside.
// Class data and a parameter guess may be given to save work.
CROSSOR_API point_containment point_in_loop(const position& point, LOOP* loop, const transf* t = nullptr,
                                            const loop_class_data* data = nullptr, const par_pos* guess = nullptr);
// The point against the face: 1 inside, 2 on the boundary (within resabs of an edge or
// vertex), 3 outside. The point is taken onto the face's surface first.
CROSSOR_API point_containment point_in_face(const position& point, FACE* face, const transf* t = nullptr,
                                            const par_pos* guess = nullptr);
CROSSOR_API point_containment point_in_face(const position& point, FACE* face, const transf& t,
                                            const par_pos* guess = nullptr);
// While one lives on this thread (scopes nest), point_in_face takes the plane faces it tests
// as valid: bounded by closed curves in their planes that do not cross. A loop whose box does
// not hold the point then cannot enclose it and is left out of the test, so a plate's face is
// tested against the holes round the point only. Faces whose loops do not lie in their plane
// are tested in full; that the loops do not cross is the caller's to make sure of. For checks of finished bodies: a Boolean's stages test faces whose loops
// are still being built, which such a rule would misjudge.
class CROSSOR_API valid_plane_faces_scope {
public:
    valid_plane_faces_scope();
    ~valid_plane_faces_scope();
    valid_plane_faces_scope(const valid_plane_faces_scope&) = delete;
    valid_plane_faces_scope& operator=(const valid_plane_faces_scope&) = delete;
};

// The point (in the face's space) against the face where it lies within `bounds` (the face's
// box; found when not given) and within resabs of the face's surface, as point_in_face gives
// it; point_outside where it does not. The test of whether a point lies on a body's boundary.
CROSSOR_API point_containment point_on_face(const position& point, FACE* face, const box* bounds = nullptr);

// A plane face as it was before loops were added to it: its surface, sense and sides, bounded by
// `loops` alone (loops of the face, unchanged), within `bounds` (its box as it was). A Boolean
// that cuts new holes into a face keeps it so, rather than copying it with all its loops; rays
// through a new hole meet the face as it was there. The loops must bound the face as it was
// (closed, not crossing) and stay unchanged while the entry is used; under a
// valid_plane_faces_scope the entry must live as long as the scope (its loops' boxes are kept
// by its address).
struct CROSSOR_API face_with_loops {
    FACE* face = nullptr;
    std::vector<LOOP*> loops;
    box bounds;
};
// point_in_face and point_on_face for the face as it was. Faces of other kinds than planes are
// classified against all their loops (point_unknown when the entry is not a plane face's).
CROSSOR_API point_containment point_in_face(const position& point, const face_with_loops& face,
                                            const par_pos* guess = nullptr);
CROSSOR_API point_containment point_on_face(const position& point, const face_with_loops& face);
// The point against every shell of the lump (voids included), and against every lump of the
// body (under the body's transform).
CROSSOR_API point_containment point_in_lump(const position& point, LUMP* lump);
CROSSOR_API point_containment point_in_body(const position& point, BODY* body);

// Point containment in one body for a batch of points: what point_in_body gives, with each
// shell's face list, face boxes, openness and void status gathered once for the whole batch
// rather than per point. The body must not change while the query lives.
class CROSSOR_API body_containment_query {
public:
    explicit body_containment_query(BODY* body);
    // The faces of a body's closed shells, lump by lump, given as lists (model space): a body
    // as it was, whose faces now lie partly in another body (faces a Boolean keeps as they were)
    // and partly in copies. The faces must bound closed shells; none may change while the query
    // lives.
    using shell_faces = std::vector<FACE*>;
    using lump_faces = std::vector<shell_faces>;
    explicit body_containment_query(const std::vector<lump_faces>& lumps);
    // The same, with the faces `as_they_were` names (listed in `lumps` too) seen as those
    // entries give them: bounded by their loops as they were alone. The entries must live as
    // long as the query.
    body_containment_query(const std::vector<lump_faces>& lumps, const std::vector<const face_with_loops*>& as_they_were);
    ~body_containment_query();
    body_containment_query(const body_containment_query&) = delete;
    body_containment_query& operator=(const body_containment_query&) = delete;
    point_containment classify(const position& point);
    // The point and the points `distance` ahead of it and behind it along `normal` (model
    // space, a unit vector), classified at once. Where no face of the body comes within
    // `distance` of the point, the three share its class; where one face alone does and the
    // point lies inside that face, crossed at an angle, the point is on the boundary and its
    // sides follow from the face's outward normal (the side it points to is outside). Otherwise
    // each point is classified as by classify.
    struct point_with_sides {
        point_containment at = point_unknown, ahead = point_unknown, behind = point_unknown;
    };
    point_with_sides classify_with_sides(const position& point, const unit_vector& normal, double distance);
    // Whether classify would find the point on the boundary (within resabs of a face of a closed
    // shell), found without casting rays.
    bool on_boundary(const position& point);
    // The region (model space) most of the points will be asked in. The faces whose boxes meet
    // it are listed once; of those on planes whose loops all lie apart from it, the one point
    // test of each tells once whether the region's part of its plane lies inside it. A point of
    // the region is then tested against those faces alone, and its rays meet them first. The
    // answers are those without a focus.
    void focus(const box& region);

private:
    struct shells;
    // Makes the query of the i-th lump when a point first reaches it.
    void make_lump_query(std::size_t i);
    bool empty() const;
    BODY* body_;
    std::unique_ptr<shells> shells_;
};

// A point strictly inside the face, away from its boundary, with its surface parameters:
// the middles of ever finer grids over the loops' parameter box (the union of their
// classify_loop_box boxes; a caller that has it already may pass it), down to 2^finest_level
// cells a side. Returns false when none was found (a face without area, or none that fine).
CROSSOR_API bool find_interior_point(FACE* face, position& point, par_pos& uv, int finest_level = 6,
                                     const par_box* loops_box = nullptr);
// The same for a plane face as it was (its loops' parameter box when none is given).
CROSSOR_API bool find_interior_point(const face_with_loops& face, position& point, par_pos& uv, int finest_level = 6,
                                     const par_box* loops_box = nullptr);

// "crossor/containment": 0 CONTAINMENT_NON_PLANAR (no longer raised; kept so that the codes
// stay stable), 1 CONTAINMENT_AMBIGUOUS, 2 CONTAINMENT_UNBOUNDED (a shell whose box is
// unbounded: an open sheet on an infinite surface).
extern CROSSOR_API message_module containment_errmod;
