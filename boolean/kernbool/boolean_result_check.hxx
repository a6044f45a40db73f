// The check a regularised Boolean of two closed solids makes of its result before it reports
// success: the result must be closed, its faces bounded, its volume within the bounds the
// inputs' volumes allow, and every face must lie on the boundary of the region the Boolean
// defines, facing out of it, so that a wrong body is reported as a failure and rolled back rather
// than returned.
#pragma once

#include "setrix/export.hxx"

#include "setrix/boolean_enums.hxx"

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "crossor/containment.hxx"
#include "solcore/values.hxx"

class BODY;
class FACE;
class LOOP;
namespace result_check {
class kept_faces;
class face_structure;
class pointer_set;
struct input_face;
}

// Why the body is not a closed solid, or empty when it is: every edge with a curve has as many
// forward as reversed coedges (two, or more at a non-manifold edge), all in loops; every loop's
// coedges chain back to its first, each next starting where its coedge ends.
// An edge without a curve (an apex), a wire's coedges and the coedges of double-sided (sheet)
// faces are passed over.
std::string solid_closure_fault(BODY* body);

// Whether the body bounds no volume: it is not closed, or it has no single-sided face (a wire
// body, a sheet of double-sided faces).
bool bounds_no_volume(BODY* body);

// The volumes of a Boolean's inputs, measured before it starts; `measured` is false when
// either input cannot be measured (then nothing is checked). An input that is not closed is a
// sheet, of volume 0, when `open_inputs_are_sheets` (the inputs as the caller gave them) and
// the other input is closed; otherwise (inputs a stage has changed) it is not measured.
struct boolean_input_volumes {
    bool measured = false;
    double blank = 0;
    double tool = 0;
    double tolerance = 0;  // absolute, from the measurements' accuracy and the sizes
    // The root of the plane (normal to z, model space) the volumes are measured about: the
    // origin, or the middle of the inputs' box when that lies farther from the origin than the
    // box's diagonal. The result is measured about the same root.
    position root;
    // The relative accuracy asked of the measurements, their summed absolute error, and whether
    // open inputs were taken as sheets: what a finer measurement of the inputs' copies repeats.
    double accuracy = 1e-6;
    double error = 0;
    bool open_inputs_are_sheets = true;
    // Whether each input bounds no volume (bounds_no_volume), found once for the whole check.
    bool tool_open = false, blank_open = false;
    // The volume of the meet of the inputs' boxes (model space): the inputs share no more volume
    // than that. Negative when not known.
    double boxes_overlap = -1;
    // How far up the second plane the result is measured about lies (measure_result_volume).
    double root_shift = 1;
};
// The accuracy the Boolean first measures its inputs to: the result check measures them again,
// to 1e-6, from their copies only when these measurements cannot already tell that the result's
// volume lies within its bounds.
constexpr double coarse_input_volume_accuracy = 1e-3;
boolean_input_volumes measure_boolean_inputs(BODY* tool, BODY* blank, BOOL_TYPE type,
                                                        bool open_inputs_are_sheets = true, double accuracy = 1e-6);

// The bounds the inputs' volumes put on the result's: with S the most volume the inputs can share
// (the smaller input's, or the volume of the meet of their boxes when that is less), a union lies
// within [A + B - S, A + B], an intersection within [0, S], a difference within [A - S, A].
void result_volume_bounds(BOOL_TYPE type, const boolean_input_volumes& inputs, double& low, double& high);

// A closed body's volume measured face by face about two planes normal to z: the inputs' root
// and that root moved up by `shift`. The two agree for faces that close (each face's term moves
// by its area projected on the plane, and a closed body's projected areas cancel); a face the
// measurement reads wrongly (as zero, or over the wrong region) moves them apart.
struct result_volume_measure {
    bool ok = false;
    double volume = 0, error = 0;
    double shifted_volume = 0, shifted_error = 0;
    position shifted_root;
    bool shifted_measured = false;
    // How far the two may differ beyond their errors where faces meet along fitted curves.
    double shifted_slack = 0;
};
result_volume_measure measure_result_volume(BODY* result, const boolean_input_volumes& inputs, double accuracy);
// The same over the result's faces gathered already (get_faces' order).
result_volume_measure measure_result_volume(BODY* result, const std::vector<FACE*>& faces,
                                            const boolean_input_volumes& inputs, double accuracy);
// Why the measured result's volume is wrong, or empty when it is not: outside the bounds, or
// measured differently about the two planes, beyond the measurements' errors widened by
// `margin` times (and the inputs' tolerance).
std::string result_volume_fault(BOOL_TYPE type, const boolean_input_volumes& inputs, const result_volume_measure& m,
                                double margin = 1.0);

// Why the result's volume, measured finely (`fine`), is wrong or cannot be judged when the inputs
// were measured coarsely (`inputs`) and cannot be measured finely: outside the bounds widened by
// the coarse errors and the modelling tolerance, or not inside them narrowed by those errors (less
// the modelling tolerance the fine judgement allows), where no finer input measurement is there to
// tell ("volume ... that the inputs' measurements cannot place within [...]"). Empty when it lies
// within the bounds whatever the fine input volumes are.
std::string coarse_inputs_volume_fault(BOOL_TYPE type, const boolean_input_volumes& inputs,
                                       const result_volume_measure& fine);

// Raises INTERNAL_INCONS (with the reason as detail) when the result of the Boolean is not a
// closed solid, has a face without a bounded box, or has a volume outside the bounds the
// inputs allow (result_volume_bounds) or that its faces do not close (measure_result_volume).
void check_boolean_result(BODY* result, BOOL_TYPE type, const boolean_input_volumes& inputs);

// Copies of a Boolean's two inputs, taken before it changes them, to test the result's faces
// against. Both copies are in model space (no transform). The copies are lost when this goes.
class boolean_input_copies {
public:
    boolean_input_copies();
    // Copies both bodies when `inputs` were measured (both closed solids); else keeps nothing.
    boolean_input_copies(BODY* tool, BODY* blank, const boolean_input_volumes& inputs);
    // The same for a Boolean of the given kind, which keeps in place (uncopied) the blank's faces
    // that a union or a difference must leave as they were: plane, cone, sphere and torus faces
    // apart from the tool, and plane faces the tool reaches only away from their loops (every
    // edge apart from the tool), to which the Boolean may add loops (see docs/booleans.md). The
    // blank must have no transform; otherwise, or when no such face is found, both bodies are
    // copied whole.
    boolean_input_copies(BODY* tool, BODY* blank, const boolean_input_volumes& inputs, BOOL_TYPE type);
    ~boolean_input_copies();
    boolean_input_copies(const boolean_input_copies&) = delete;
    boolean_input_copies& operator=(const boolean_input_copies&) = delete;

    BODY* tool() const { return tool_; }
    // The blank's copy: with faces kept in place, a body of the copied faces alone (without
    // lumps when every face is kept in place).
    BODY* blank() const { return blank_; }
    bool kept() const { return tool_ != nullptr && blank_ != nullptr; }
    // The inputs' faces as they were, to tell the result's faces the Boolean left unchanged;
    // null when no copies were kept.
    const result_check::kept_faces* faces() const { return faces_.get(); }
    // How far off a face its sides are tested (see docs/booleans.md), found once.
    double side_offset() const { return side_offset_; }
    // Whether the tool or the blank bounds no volume (a sheet, a wire), as measured.
    bool tool_open() const { return tool_open_; }
    bool blank_open() const { return blank_open_; }
    // The blank's faces kept in place, with their structures as they were (empty when the blank
    // was copied whole), and the blank as it was, lump by lump and shell by shell: the copies and
    // the faces kept in place (in faces_of order within each shell).
    const std::vector<result_check::face_structure>& in_place() const;
    // The faces kept in place to which loops may be added, each as it was (its loops as they
    // were, its box as it was): what the blank as it was is classified with, and sampled on.
    const std::vector<const face_with_loops*>& faces_with_loops_as_they_were() const { return with_loops_; }
    // The entry of a face kept in place with its loops as they were, or null.
    const face_with_loops* face_as_it_was(const FACE* face) const;
    bool partial() const { return !in_place().empty(); }
    const std::vector<std::vector<std::vector<FACE*>>>& blank_as_it_was() const { return blank_lumps_; }
    // The blank's faces as they were in faces_of order: copies and faces kept in place.
    const std::vector<FACE*>& blank_faces_as_they_were() const { return blank_faces_; }

private:
    // Copies both inputs whole (the tool's copy, in model space, may be given).
    void copy_whole(BODY* tool, BODY* blank, const boolean_input_volumes& inputs, BODY* tool_copy = nullptr);
    void copy_keeping_in_place(BODY* tool, BODY* blank, const boolean_input_volumes& inputs, BOOL_TYPE type);
    BODY* tool_ = nullptr;
    BODY* blank_ = nullptr;
    std::unique_ptr<result_check::kept_faces> faces_;
    std::unique_ptr<std::vector<result_check::face_structure>> in_place_;
    std::vector<std::vector<std::vector<FACE*>>> blank_lumps_;
    std::vector<FACE*> blank_faces_;
    std::vector<face_with_loops> as_they_were_;
    std::vector<const face_with_loops*> with_loops_;
    std::unordered_map<const FACE*, const face_with_loops*> with_loops_by_face_;
    double side_offset_ = 0;
    bool tool_open_ = false, blank_open_ = false;
};

// Raises INTERNAL_INCONS when a face of the result does not bound the region the Boolean of the
// copied inputs defines: at up to five points inside each face, the point must lie on the
// boundary of one input and, for a union, not inside the other; for an intersection, not outside
// the other; for a difference, on the blank and not inside the tool or on the tool and not
// outside the blank. Just off the face along its outward normal the point must not be inside
// that region, and just behind it not outside it. Nothing is checked when no copies were kept.
void check_boolean_faces(BODY* result, BOOL_TYPE type, const boolean_input_copies& inputs);

// Raises INTERNAL_INCONS when a part of the copied inputs' boundary that bounds the Boolean's
// region (the region strictly inside on one side of it and strictly outside on the other) is
// not on the result's boundary: a lump or a face the stages lost, an intersection of
// overlapping solids that came out empty. Tested at the points the face check samples on every
// input face. Nothing is checked when no copies were kept.
void check_boolean_covers_inputs(BODY* result, BOOL_TYPE type, const boolean_input_copies& inputs);

// Raises INTERNAL_INCONS when a point inside a face of one lump of the result lies inside
// another lump: the lumps of a regularised Boolean never overlap.
void check_lumps_apart(BODY* result);

// Raises INTERNAL_INCONS when the wires and double-sided faces of the result (the parts of an
// input that bounds no volume) are not what the Boolean keeps of them against the other input:
// for a union the parts not inside the other input, for an intersection the parts not outside
// it, for a difference the blank's parts not inside the tool and the tool's parts not outside
// the blank (embedded in it). Every point of such an input that lies strictly on the kept side
// must lie on a wire or a double-sided face of the result. Nothing is checked when no copies
// were kept.
void check_sheets_and_wires(BODY* result, BOOL_TYPE type, const boolean_input_copies& copies);

// Raises INTERNAL_INCONS when the loops of a face of the result do not lie soundly against each
// other (crossor's face_loops_fault): two loops meet, or one meets itself, away from the vertices
// they share; a loop lies inside one of the face's holes; a loop lies off the face's side of its
// outer loop. The point containment the other checks run on finished plane faces takes their
// loops not to cross. Only edges whose boxes overlap are intersected, and a loop is placed
// against a hole only where their boxes overlap. With the inputs' copies given, the faces the
// result holds unchanged from an input are the input's and are not tested. See
// docs/booleans.md, "Checking the result".
void check_face_loops(BODY* result, const boolean_input_copies* copies = nullptr);
// The same over the result's faces gathered already (faces_of order), with the input face each
// one is unchanged (null where it is not), as the whole check finds them once. `as_they_were`,
// when given, names loops of faces kept in place that were found unchanged, a sound input's
// loops: two of them are not tested against each other (the loops gained beside them are).
void check_face_loops(BODY* result, const boolean_input_copies* copies, const std::vector<FACE*>& faces,
                      const std::vector<const result_check::input_face*>& unchanged,
                      const result_check::pointer_set* as_they_were = nullptr);

// Every check above, as the one-call and the staged Boolean both run them before success.
void check_whole_result(BODY* result, BOOL_TYPE type, const boolean_input_volumes& inputs,
                                   const boolean_input_copies& copies);
