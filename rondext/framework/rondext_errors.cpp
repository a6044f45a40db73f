// The error table of the advanced blending library ("rondext/msc") and its raising routine. An
// entry's place in the table is its code: entries are never reordered or removed.
#include "rondext/abl_errors.hxx"

namespace {
// Pairs each error name of the library with its text and gives the rest of the library one way to
// raise it. abl_raise takes an abl_error value, has the message module turn it into a system-wide
// code, and passes that to sys_error through abl_sys_error. The enumeration and the table must
// stay in step: counted from the top, ABL_ATTRIB_BAD_PROC is first and ABL_BAD_EE_START_PT second,
// so a new entry belongs just before the closing null pair.
const err_mess_list abl_entries[] = {
    {"ABL_ATTRIB_BAD_PROC", "Illegal procedure attempted for blend attribute"},
    {"ABL_BAD_EE_START_PT", "Bad starting point given for edge-edge blend geometry"},
    {"ABL_BAD_EF_START_PT", "Bad starting point given for edge-face blend geometry"},
    {"ABL_BAD_FF_START_PT", "Bad starting point given for face-face blend geometry"},
    {"ABL_BAD_VF_START_PT", "Bad starting point given for vertex-face blend geometry"},
    {"ABL_BAD_VE_START_PT", "Bad starting point given for vertex-edge blend geometry"},
    {"ABL_BAD_RAD_FCN", "Unable to create valid radius function from given data"},
    {"ABL_NO_GEOM", "Blend geometry ill-defined or undefined"},
    {"ABL_NO_GEOM_EE", "Edge-edge blend geometry ill-defined or undefined"},
    {"ABL_NO_GEOM_EF", "Edge-face blend geometry ill-defined or undefined"},
    {"ABL_NO_GEOM_FF", "Face-face blend geometry ill-defined or undefined"},
    {"ABL_NO_GEOM_VF", "Vertex-face blend geometry ill-defined or undefined"},
    {"ABL_NO_GEOM_VE", "Vertex-edge blend geometry ill-defined or undefined"},
    {"ABL_RADIUS_SMALL", "Blend radius too small"},
    {"ABL_RADIUS_BIG", "Blend radius too big"},
    {"ABL_GEOM_NOT_IMPL", "Blend geometry for entities not implemented"},
    {"ABL_GEOM_NOT_IMPL_VE", "Vertex-edge blend geometry not implemented"},
    {"ABL_GEOM_NOT_IMPL_VF", "Vertex-face blend geometry not implemented"},
    {"ABL_GEOM_NOT_IMPL_VV", "Vertex-vertex blend geometry not implemented"},
    {"ABL_GEOM_EDGE_STAT", "Non-toroidal blend geometry not moving along edge"},
    {"ABL_CHG_PT_COMPLEX", "Geometric configuration around change point too complex"},
    {"ABL_CHG_PT_COMPLEX_EDGE", "Geometric configuration around change point on edge too complex"},
    {"ABL_CHG_PT_COMPLEX_FACE", "Geometric configuration around change point on face too complex"},
    {"ABL_CHG_PT_COMPLEX_VERT", "Geometric configuration around change point on vertex too complex"},
    {"ABL_TRANS_COMPLEX", "Transition onto next entity too complex to determine"},
    {"ABL_TRANS_COMPLEX_EDGE", "Transition from edge onto next entity too complex to determine"},
    {"ABL_TRANS_COMPLEX_FACE", "Transition from face onto next entity too complex to determine"},
    {"ABL_TRANS_COMPLEX_VERT", "Transition from vertex onto next entity too complex to determine"},
    {"ABL_CVXTY_VIOLATION", "Concave/convex blend is removing/adding material"},
    {"ABL_INSUFF_GEOM", "Sufficient legal geometry could not be made for these entities"},
    {"ABL_EXT_FAIL", "Blend surface could not be extended enough for capping"},
    {"ABL_ENDCAP_FAIL", "Attempted endcap has failed"},
    {"ABL_SIDECAP_FAIL", "Attempted sidecap has failed"},
    {"ABL_CAP_COMPLEX", "Situation detected too complex for capping"},
    {"ABL_ENDCAP_COMPLEX", "Situation detected too complex for endcapping"},
    {"ABL_SIDECAP_COMPLEX", "Situation detected too complex for sidecapping"},
    {"ABL_OFF_SUPPORT", "Blend does not touch a blended entity"},
    {"ABL_NO_SEGMS", "No blend faces found to exist between entities"},
    {"ABL_INCONS_SEGMS", "Segment structure inconsistent"},
    {"ABL_INTERNAL_ERROR", "Advanced blending internal error"},
    {nullptr, nullptr}};
}  // namespace

// The table is a constant array with static storage, so the pointer handed over here stays valid
// for the whole run.
message_module rondext_abl_errmod("rondext/msc", abl_entries);

// Expects a code already translated by the message module; a bare abl_error value would be read as
// some other message number.
void abl_sys_error(int code) { sys_error(code); }

// Callers count on this call not coming back: cap_around_reference ends with it where a value is
// due, and cap_with_search uses its chosen marker right after the check that raises.
void abl_raise(abl_error entry) { abl_sys_error(rondext_abl_errmod.message_code(entry)); }
