// The constructors' error modules, each registered under the path of the folder whose code
// raises it (docs/layout.md). An entry's place in its list is its code: entries are never
// reordered or removed.
#include "makrin/edges.hxx"
#include "makrin/faces.hxx"
#include "makrin/pcurves.hxx"
#include "makrin/wires.hxx"

// Errors of the face makers.
static const err_mess_list face_messages[] = {
    {"ZERO_TORUS", "Cannot make zero area Torus"},
    {"ZERO_CONE", "Cannot make zero area Cone"},
    {"INVALID_HALF_ANGLE", "Cannot make a Cone with the given half angle"},
    {"ZERO_SPHERE", "Cannot make zero area Sphere"},
    {"ZERO_PLANE", "Cannot make zero area Plane"},
    {"PLANE_NORMAL_ZERO", "Cannot make Plane with zero length normal"},
    {nullptr, nullptr}};
message_module makrin_face_errmod("makrin/zq_husk/face", face_messages);

// Errors of the parameter-space curves on coedges.
static const err_mess_list pcurve_messages[] = {{"ILLEGAL_PCURVE_ENT", "cannot add a pcurve to this entity"},
                                                {nullptr, nullptr}};
message_module makrin_pcurve_errmod("makrin/zq_husk/pcurve", pcurve_messages);

// Errors of the wire makers.
static const err_mess_list wire_messages[] = {
    {"CHORD_NOT_PERP", "segment chord not perpendicular to normal"},
    {"ENDS_TOO_CLOSE", "end points of segment too close"},
    {"LESS_3_PTS", "cannot make a closed kwire from fewer than 3 points"},
    {"LOOP_BRIDGE", "bridge to and from closed-edge vertex - not handled"},
    {nullptr, nullptr}};
message_module makrin_wire_errmod("makrin/kernwire/wire", wire_messages);

// Errors of edge wires.
static const err_mess_list ewire_messages[] = {
    {"CLOSED_EDGE", "Closed edge in multi-edge wire"},
    {"DISCONNECTED_WIRE", "Edges for wire are not connected"},
    {"EMPTY_EDGE_LIST", "No edges supplied for new wire"},
    {"UNBOUNDED_EDGE", "Unbounded or single-point edge in wire"},
    {"WIRE_SELF_INTERSECTS", "Wire has a self-intersection and is invalid"},
    {nullptr, nullptr}};
message_module makrin_ewire_errmod("makrin/kernwire/ewire", ewire_messages);
