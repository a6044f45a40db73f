// The Boolean library's error modules, each registered under the path of the folder whose code
// raises it (docs/layout.md). An entry's place in its list is its code, so entries are never
// reordered or removed, including those no stage raises today.
#include "setrix/boolean_errors.hxx"
#include "setrix/edge_face_splitting.hxx"
#include "setrix/staged_booleans.hxx"
#include "setrix/stitching.hxx"
#include "setrix/tidy_errors.hxx"

// Errors of the Boolean stages.

static const err_mess_list boolean_messages[] = {
    {"ADDTANG_PROBLEM", "system inconsistency processing surface tangency"},
    {"BAD_BOUNDARY_COEDGE", "misclassified graph coedge - probably geometrical problem"},
    {"BAD_COEDGE_RING", "cannot pair up coedges at vertex"},
    {"BAD_CONTAINMENT", "inconsistent containment of intersection curve"},
    {"BAD_DISPOSAL", "unexpected disposal value for double-sided face"},
    {"BAD_FACE_OWNERSHIP", "face not owned by owner"},
    {"BAD_INT_EDGE", "intersection edge with no INTEDGE attribute"},
    {"BAD_INT_VERTEX", "intersection vertex with bad or no attributes"},
    {"BAD_ISO_VERT_REL", "inconsistent relationships at a non-manifold vertex"},
    {"BAD_LOOP_OWNERSHIP", "loop not owned by owner"},
    {"BAD_RELINK_ENTITY", "attempt to relink other than vertex or wire"},
    {"BODY_NO_SHELLS", "boolean operation on body with no shells"},
    {"COINCIDENT_WIRE", "cannot yet handle embedded wires"},
    {"EDGECOIN_PROBLEM", "system inconsistency processing edge coincidence"},
    {"EDGE_EDGE_COIN", "wire edge coincidences not yet implemented"},
    {"EDGE_FACE_COIN", "wire edge/face coincidences not yet implemented"},
    {"FACE_BOUNDARY", "wire being deleted crosses face boundary"},
    {"FACE_NO_GEOMETRY", "faces with no geometry encountered and ignored"},
    {"FREE_COIN_BAD", "free edge coincidence list with other than two entries"},
    {"INCOMPLETE_WIRE", "intersection wire with dangling end"},
    {"INCONSISTENT_LOOPS", "intersection loop inconsistent with body"},
    {"INCONS_ATTRIB", "coedge and edge attributes incompatible"},
    {"INCONS_FACE", "inconsistent face-body relationships"},
    {"INCONS_REL", "inconsistent edge-face relationships"},
    {"INCONS_SIDES", "inconsistent disposal values for double-sided face"},
    {"INCONS_VERT_INT", "vertex intersection found but stored pointer NULL"},
    {"INTERNAL_INCONS", "internal inconsistency in boolean operation"},
    {"KNOWN_REL", "outside relationship on wire being deleted"},
    {"LOST_ON_LOOP", "loop does not contain given vertex"},
    {"MISSING_SPAN_INFO", "span info missing for ef_int construction"},
    {"NO_ATTRIB_INTCOED", "unexpected missing attribute on coedge"},
    {"NO_EF_INTS", "no intersection records in find_graph_vertex"},
    {"NO_END_BOUND", "end bound for curve expected but missing"},
    {"NO_FACE_NORMAL", "cannot find face normal for ordering coedges"},
    {"NO_OUTSIDE_SHELL", "no surrounding shell found in result of Boolean"},
    {"NO_START_BOUND", "start bound for curve expected but missing"},
    {"NON_MANIFOLD_EDGE", "more than two faces at an edge of resulting body"},
    {"NULL_DATUM_COEDGE", "NULL datum coedge"},
    {"NULL_PARTNER_LOOP", "NULL partner loop"},
    {"NULL_TEST_LOOP", "NULL test loop"},
    {"NULL_VERTEX", "intersection edge with no start or end vertex"},
    {"OSCULATING_CURVES", "curves osculate at vertex - cannot evaluate order"},
    {"OUTSIDE_RANGE", "new ef_int outside edge"},
    {"SINGLE_COEDGE", "incomplete partner coedge ring"},
    {"SPARE_SHELLS", "shells left in tool body"},
    {"SPLIT_AT_END", "edge split at one end: maybe coincident geometries in input body"},
    {"UNKNOWN_FACE_CONT", "face containment cannot be determined"},
    {"WIRE_GRAZE", "wire grazing edge not yet implemented"},
    {"WIRE_NOT_IN_FACE", "wire not in any piece of subdivided face"},
    {nullptr, nullptr}};

// Although the list above runs nearly in alphabetical order, a new entry goes just before the
// closing null pair, not at its alphabetical place: INTERNAL_INCONS, which the result check
// raises, is the 27th entry, and an insertion ahead of it would make it the 28th and change its
// code. The list is static to this file, while the module has external linkage, so other files
// reach these messages through the module.
message_module boolean_boolean_errmod("boolean/kernbool/boolean", boolean_messages);

// Errors of the body-editing operations (docs/booleans.md, "Body editing").
static const err_mess_list tidy_messages[] = {
    {"WIRE_VERTEX_NO_EDGE", "vertex of the wire edge lists no edge"},
    {"BROKEN_VERTEX_CYCLE", "coedges round a wire vertex do not close into a cycle"},
    {"BROKEN_LOOP_RING", "coedges of a loop do not close into a ring"},
    {"NOT_A_WIRE_EDGE", "edge is not a wire edge of a body"},
    {"FACE_AREA_UNKNOWN", "face area cannot be found to orient the face"},
    {"ODD_RING_COUNT", "odd number of rings round a torus face"},
    {"WIRE_BOOLEAN", "unite, intersect and subtract of bodies with wires not yet implemented"},
    {nullptr, nullptr},
};

// Places are counted afresh in each list, so WIRE_VERTEX_NO_EDGE here and ADDTANG_PROBLEM in the
// stage list are both first entries, and only the module tells them apart. An entry therefore
// cannot move between lists without changing its identity. That holds for WIRE_BOOLEAN too, which
// speaks of unite, intersect and subtract yet belongs to this module.
message_module boolean_tidy_errmod("boolean/kernbool/tidy", tidy_messages);

// Errors of stitching.
static const err_mess_list stitch_messages[] = {
    {"NO_STITCHABLE_GEOM", "No identical edges or vertices in stitch bodies"},
    {"STITCH_WALK_UNBOUNDED", "walk round a coedge ring or vertex group does not end while stitching"},
    {"STITCH_UNPAIRED_OVERLAP", "overlapping stretches of two edges do not come in start and end pairs"},
    {nullptr, nullptr},
};

// The path names the stitching folder, not the one this file is in, so it must follow the raising
// code if that code moves. The first message reports bodies with nothing to join; the other two
// report a walk that does not end and overlaps that do not pair up, which are failures met during
// the work itself.
message_module boolean_stitch_errmod("boolean/zq_husk/stitch", stitch_messages);

// Errors of splitting edges and faces.
static const err_mess_list split_messages[] = {
    {"NO_SPLITTING_SURF", "can not calculate splitting surface"},
    {"ILLEGAL_SPLIT_SURF", "can not split face with calculated surface"},
    {"BROKEN_SPLIT_LOOP", "coedges of a face being split do not close into loops"},
    {"NO_SPLINE_APPROX", "can not approximate the face's surface by a spline"},
    {nullptr, nullptr},
};

// The first two entries separate two outcomes of one operation: no splitting surface could be
// calculated, or one was calculated but cannot split the face. Keep them apart when raising, since
// the texts are fixed and have no placeholders for the face or surface concerned. The null pair
// ends the list, as the constructor call passes no count.
message_module boolean_split_errmod("boolean/zq_husk/split", split_messages);

// Errors of the staged Boolean.
static const err_mess_list staged_messages[] = {
    {"NO_STAGED_BOOLEAN", "no staged Boolean is open"},
    {"STAGED_BODY_MISMATCH", "body is not one of the open staged Boolean"},
    {"FACE_NOT_STAGED", "face does not belong to the staged tool or blank"},
    {nullptr, nullptr},
};

// The three messages narrow from the operation to its arguments: a staged Boolean must be open, a
// given body must be one of its bodies, and a given face must belong to its tool or blank. Like
// the other lists, this one has static storage, so its entries and texts stay valid for the whole
// run, whenever a message is looked up.
message_module boolean_staged_errmod("boolean/zq_husk/staged", staged_messages);
