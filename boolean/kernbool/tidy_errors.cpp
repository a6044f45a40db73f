// The error module of the body-editing operations (docs/booleans.md, "Body editing").
#include "setrix/tidy_errors.hxx"

// Pairs each message identifier with its text for the module below; the null pair closes the list,
// so new messages go before it.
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

// Has to follow the table in this file, which ensures the messages are initialised before this
// global's constructor receives them.
message_module boolean_tidy_errmod("boolean/kernbool/tidy", tidy_messages);
