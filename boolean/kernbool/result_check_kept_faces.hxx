// What the result check knows of the faces a Boolean leaves as they were: a face's shape as
// values in model space (its fingerprint), the inputs' faces with their copies and boxes, and
// volumes summed face by face so that a face measured once is not measured again. See
// docs/booleans.md, "Checking the result".
#pragma once

#include <array>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "result_check_faces_in_place.hxx"
#include "solcore/values.hxx"

class BODY;
class COEDGE;
class ENTITY;
class FACE;
class LOOP;

namespace result_check {

// The faces of a body or lump (get_faces' order).
std::vector<FACE*> faces_of(ENTITY* owner);
// The coedges of the loop in order from its start, until the walk comes back to it; a broken
// chain ends at a missing link or after a million coedges.
std::vector<COEDGE*> loop_coedges(LOOP* loop);

// Gives each face of the copy (in model space, of the original placed by its transform) that has
// no box yet and matches its original's outline the original's box, placed: found already for
// the Boolean, where the copy's would be found afresh. Under a transform that rotates, reflects
// or shears (which solcore does not move boxes by) nothing is given.
void give_copy_face_boxes(BODY* original, BODY* copy);

// A face's shape as values in model space: its sense and sides, its surface's kind, and for
// every coedge of every loop, in order, its sense, the points at its ends and middle, and the
// face's outward normal at the middle; for a face without loops,
// points and normals of the surface at fixed places of its parameter box. Two faces with the
// same fingerprint (every value within resabs) bound the same point set on the same side.
struct face_fingerprint {
    std::vector<double> values;
};
face_fingerprint fingerprint_of(FACE* face, const transf* t);
bool same_shape(const face_fingerprint& a, const face_fingerprint& b);

// While one lives (on this thread), a face's fingerprint is found once and looked up again: for
// a stretch of the check in which no face changes, is made or is lost (the inputs measured and
// copied before the Boolean, or its result checked after it). A face is fingerprinted under
// one transform in a scope (its body's). Scopes nest; the innermost is used.
class fingerprint_scope {
public:
    fingerprint_scope();
    ~fingerprint_scope();
    fingerprint_scope(const fingerprint_scope&) = delete;
    fingerprint_scope& operator=(const fingerprint_scope&) = delete;
    const face_fingerprint& of(FACE* face, const transf* t);

private:
    std::unordered_map<const FACE*, face_fingerprint> known_;
    fingerprint_scope* outer_;
};
// The face's fingerprint, through the innermost scope when one lives.
face_fingerprint scoped_fingerprint_of(FACE* face, const transf* t);

// A face of an input as it was before the Boolean: the face itself, its copy (what the check
// classifies against), the length of its fingerprint and its copy's box (model space). The
// fingerprint itself is the copy's, found when a result face is compared with it: the copy is
// the face as it was, in model space.
struct input_face {
    FACE* original = nullptr;
    FACE* copy = nullptr;
    std::size_t shape_length = 0;
    box bounds;
    bool from_blank = false;
    // For a face kept in place (its copy is the face itself): its structure as it was.
    const face_structure* in_place = nullptr;
};

// What stands for an input's faces as they were: its faces (faces_of order) and, for each, its
// copy in model space, or the face itself where the check keeps it in place (`in_place`, whose
// structures the caller keeps while this lives).
struct input_faces_as_they_were {
    BODY* original = nullptr;
    std::vector<FACE*> faces, as_they_were;
    box bounds;  // the input's box as it was, in model space
    const std::vector<face_structure>* in_place = nullptr;
};

// The inputs' faces, found through the originals' pointers. Empty (nothing known) when a copy
// does not hold its original's faces in the same order and shape.
class kept_faces {
public:
    kept_faces(BODY* tool, BODY* tool_copy, BODY* blank, BODY* blank_copy);
    kept_faces(const input_faces_as_they_were& tool, const input_faces_as_they_were& blank);
    bool known() const { return known_; }
    // The input face the result's face is, unchanged (same face, same shape), or null.
    const input_face* unchanged_input_face(FACE* result_face, const transf* t) const;
    const std::vector<input_face>& faces() const { return faces_; }
    // The box of the input the face did not come from, grown by `margin`.
    const box& other_input_box(const input_face& f) const { return f.from_blank ? tool_box_ : blank_box_; }
    // The tool's box as it was (model space).
    const box& tool_box() const { return tool_box_; }
    // Whether the result's coedge (placed by t) is an input's coedge as it was (same coedge,
    // sense, ends and middle) whose edge's box, grown by `margin`, misses the other input's box:
    // beside it the result's face is the input face as it was, away from the other input.
    bool coedge_kept_apart(COEDGE* coedge, const transf* t, double margin) const;
    // The same for a coedge of the blank found unchanged already, bit for bit (of a loop that a
    // face of the blank kept in place holds as it was): its shape is not found, only whether it
    // has one (a curve, vertices with points, a bounded range) and its edge's box against the
    // tool's.
    bool unchanged_coedge_kept_apart(COEDGE* coedge, const transf* t, double margin) const;

private:
    void gather(const input_faces_as_they_were& tool, const input_faces_as_they_were& blank);
    // Keeps the shapes of the face's coedges (placed by t) as they are now.
    void record_coedges(FACE* face, const transf* t, bool from_blank);
    bool known_ = false;
    std::vector<input_face> faces_;
    // The index in faces_ of each original, held in one array (open addressing by the face's
    // address, a free slot's face null): a node for each face, as a hash map makes, cost more than
    // the faces' records on a plate of many holes.
    std::vector<std::pair<const FACE*, std::size_t>> by_original_;
    std::size_t index_of(const FACE* original) const;
    // The coedge's sense, parameter range, vertices and middle (see coedge_values), held in
    // place: one is kept for every coedge of both inputs.
    struct coedge_shape {
        std::array<double, 12> values{};
        bool valid = false;  // false: the coedge matches nothing (no curve, no vertices, unbounded)
        bool from_blank = false;
    };
    std::unordered_map<const COEDGE*, coedge_shape> coedges_;
    box tool_box_, blank_box_;
};

// Whether the face's box, grown by `margin`, misses the box: nothing of the other input lies
// within `margin` of the face.
bool apart(const box& face_box, const box& other, double margin);

// A closed body's volume as the sum of its single-sided faces' volume terms about the plane
// through `root` normal to z, each measured to the relative accuracy asked. The term of a face
// measured before about the same root, to that accuracy or better, with the same shape, is taken
// again rather than measured (a face a Boolean left as it was, measured as the result of one
// Boolean and met as the input of the next). `ok` is false when a face cannot be measured.
// `projected` sums the faces' areas projected on the plane (with their errors): zero for a closed
// body whose faces are measured each over its own region.
struct volume_sum {
    double volume = 0.0;
    double error = 0.0;
    bool ok = true;
    double projected = 0.0;
    double projected_error = 0.0;
    double projected_magnitude = 0.0;  // the sum of the faces' projected areas' magnitudes
};
volume_sum volume_by_faces(BODY* body, const position& root, double accuracy);
// The same over the faces given, placed by t; a face for which `as_they_were` gives loops is
// measured as the plane face those loops alone bound (a face kept in place as it was, before
// the Boolean added loops to it; not ok for a face of another kind).
using loops_as_they_were = std::function<const std::vector<LOOP*>*(const FACE*)>;
volume_sum volume_by_faces(const std::vector<FACE*>& faces, const transf* t, const position& root, double accuracy,
                           const loops_as_they_were& as_they_were = {});

}  // namespace result_check
