// The face makers' error module, registered when the library loads.
#include "makrin/faces.hxx"

// Pairs each face error's identifier with its message text, closed by a null pair, and builds from
// the table the module that turns a maker's error entry into a raisable code.
static const err_mess_list face_messages[] = {
    {"ZERO_TORUS", "Cannot make zero area Torus"},
    {"ZERO_CONE", "Cannot make zero area Cone"},
    {"INVALID_HALF_ANGLE", "Cannot make a Cone with the given half angle"},
    {"ZERO_SPHERE", "Cannot make zero area Sphere"},
    {"ZERO_PLANE", "Cannot make zero area Plane"},
    {"PLANE_NORMAL_ZERO", "Cannot make Plane with zero length normal"},
    {nullptr, nullptr}};
message_module makrin_face_errmod("makrin/zq_husk/face", face_messages);
