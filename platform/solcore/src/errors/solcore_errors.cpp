// The kernel's error modules, each registered under its module path (docs/layout.md). Entries
// that no caller raises yet are kept as "unused", and no entry is reordered or removed, so that
// the numbers callers rely on stay where they are.
#include "solcore/application_services.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_errors.hxx"
#include "solcore/history.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/save_errors.hxx"
#include "solcore/spline_errors.hxx"

namespace {

// An entry's position is its number: message_code(i) gives the module's base plus i, and the null
// pair ends the count. Entries 0 to 2 are raised by position in raising.cpp. Entry 3 is what
// message_code falls back to for a bad index in any module, so this table must keep at least four
// entries; with fewer, that fallback would call itself without end.
const err_mess_list errors_entries[] = {
    {"USER_INTERRUPT", "the operation was interrupted by the user"},
    {"OUT_OF_MEMORY", "the kernel ran out of memory"},
    {"UNEXPECTED_EXCEPTION", "an unexpected internal exception was caught"},
    {"BAD_ERROR_ENTRY", "an error was raised with an entry outside its error module"},
    {nullptr, nullptr}};

// Positions 9 to 17, 19 and 21 are repeated as the api_entry values in entity_checks.cpp, so the
// two must agree: NULL_ENTITY is 9, NOT_A_BODY 17 and NOT_AN_EDGE 21. New entries go just before
// the null pair, where they shift nothing.
const err_mess_list api_entries[] = {
    {"API_FAILED", "the operation failed"},
    {"NOT_POSITIVE", "a length that must be positive is zero or negative"},
    {"NEGATIVE_LENGTH", "a length that must not be negative is negative"},
    {"ZERO_LENGTH", "a length that must not be zero is zero"},
    {"BELOW_LIMIT", "a value is below its lower limit"},
    {"OUT_OF_RANGE", "a value lies outside its allowed range"},
    {"NOT_PERPENDICULAR", "two vectors that must be perpendicular are not"},
    {"TOO_FEW_SIDES", "a polygon needs at least 3 sides"},
    {"NULL_ARRAY", "an array argument is missing"},
    {"NULL_ENTITY", "an entity argument is missing"},
    {"WRONG_ENTITY_TYPE", "an entity is not of the type required"},
    {"NOT_A_FACE", "the entity is not a face"},
    {"NOT_A_VERTEX", "the entity is not a vertex"},
    {"NOT_A_WIRE", "the entity is not a wire"},
    {"NOT_A_LUMP", "the entity is not a lump"},
    {"NOT_A_SHELL", "the entity is not a shell"},
    {"EDGE_WITHOUT_CURVE", "the edge has no curve"},
    {"NOT_A_BODY", "the entity is not a body"},
    {"NOT_AN_EDGE_LIST", "the list is empty or holds an entity that is not an edge"},
    {"NOT_A_WIRE_BODY", "the body is not a wire body"},
    {"NOT_A_NUMBER", "a real argument is not a finite number"},
    {"NOT_AN_EDGE", "the entity is not an edge"},
    {nullptr, nullptr}};

// Entries run from 0 to 20. The placeholders at 17 and 19 hold ZERO_DIRECTION at 18 and EMPTY_GRID
// at 20. Putting a real error in a placeholder's place keeps the other numbers, while deleting the
// placeholder would lower those after it.
const err_mess_list geomhusk_entries[] = {
    {"ZERO_SIZE", "a width or height is zero"},
    {"ZERO_NORMAL", "the normal has zero length"},
    {"NOT_CURVE_EDGE", "the entity is not an edge with a bounded curve"},
    {"NOT_LINEAR_EDGE", "the edge is not straight"},
    {"NOT_ELLIPTICAL_EDGE", "the edge is not elliptical"},
    {"NOT_TOPLEVEL", "the edge is not top-level"},
    {"NO_TRIM_POINT", "no trim or split point can be found"},
    {"NO_INTERSECTION", "the curves do not intersect"},
    {"WRONG_ENTITY_KIND", "an entity of the wrong kind was given"},
    {"COLLINEAR_POINTS", "the points lie on one line"},
    {"POINT_AT_CENTRE", "a point lies at the centre"},
    {"EMPTY_INPUT", "the list is empty or holds no usable input"},
    {"NO_SOLUTION", "the solver found no solution"},
    {"EDGE_NOT_IN_BODY", "the edge does not belong to a usable body"},
    {"NO_COMMON_PLANE", "the curves have no common plane"},
    {"BAD_TORUS_RADII",
     "the major radius is negative and not smaller in size than the minor radius"},
    {"POINT_NOT_ON_EDGE", "the position does not lie on the edge"},
    {"GEOMHUSK_UNUSED_17", "unused error entry 17"},
    {"ZERO_DIRECTION", "a direction has zero length"},
    {"GEOMHUSK_UNUSED_19", "unused error entry 19"},
    {"EMPTY_GRID", "the grid has no points"},
    {nullptr, nullptr}};

// The numbers in use are 4 and 11 to 19; the placeholders keep them there. The checks on a new
// edge's curve are not contiguous: self-intersection is 4, while the others run from 13 to 19,
// after the two point-spacing errors at 11 and 12.
const err_mess_list zqapi_entries[] = {
    {"ZQAPI_UNUSED_0", "unused error entry 0"},
    {"ZQAPI_UNUSED_1", "unused error entry 1"},
    {"ZQAPI_UNUSED_2", "unused error entry 2"},
    {"ZQAPI_UNUSED_3", "unused error entry 3"},
    {"EDGE_SELF_INTERSECTS", "the new edge's curve intersects itself"},
    {"ZQAPI_UNUSED_5", "unused error entry 5"},
    {"ZQAPI_UNUSED_6", "unused error entry 6"},
    {"ZQAPI_UNUSED_7", "unused error entry 7"},
    {"ZQAPI_UNUSED_8", "unused error entry 8"},
    {"ZQAPI_UNUSED_9", "unused error entry 9"},
    {"ZQAPI_UNUSED_10", "unused error entry 10"},
    {"CTRLPTS_TOO_CLOSE", "two control points are closer than the point tolerance"},
    {"FIT_POINTS_TOO_CLOSE", "two grid points are closer than the point tolerance"},
    {"EDGE_NOT_SMOOTH", "the new edge's curve is not tangent-continuous"},
    {"EDGE_BAD_PARAMETERS", "the new edge's curve has a bad parameterisation"},
    {"EDGE_DEGENERATE", "the new edge's curve is degenerate"},
    {"EDGE_DISCONTINUOUS", "the new edge's curve is not position-continuous"},
    {"EDGE_BAD_CLOSURE", "the new edge's curve is marked closed but its ends differ"},
    {"EDGE_VERTEX_OFF_CURVE", "a vertex of the new edge does not lie on its curve"},
    {"EDGE_NOT_CURVATURE_CONTINUOUS", "the new edge's curve is not curvature-continuous"},
    {nullptr, nullptr}};

// The argument only makes the text, so UNUSED_SWEEP(5) gives "SWEEP_UNUSED_5" and "unused error
// entry 5". The position comes from the place in the list, and the two must be kept equal by hand.
#define UNUSED_SWEEP(n) {"SWEEP_UNUSED_" #n, "unused error entry " #n}
// The real errors sit at 28, 30, 31 and 38. Each one takes the place of the placeholder with its
// number, which is why 28, 30, 31 and 38 are absent from the UNUSED_SWEEP arguments. The last
// entry, 38, makes the module take 39 codes, placeholders included.
const err_mess_list sweep_entries[] = {
    UNUSED_SWEEP(0),  UNUSED_SWEEP(1),  UNUSED_SWEEP(2),  UNUSED_SWEEP(3),  UNUSED_SWEEP(4),
    UNUSED_SWEEP(5),  UNUSED_SWEEP(6),  UNUSED_SWEEP(7),  UNUSED_SWEEP(8),  UNUSED_SWEEP(9),
    UNUSED_SWEEP(10), UNUSED_SWEEP(11), UNUSED_SWEEP(12), UNUSED_SWEEP(13), UNUSED_SWEEP(14),
    UNUSED_SWEEP(15), UNUSED_SWEEP(16), UNUSED_SWEEP(17), UNUSED_SWEEP(18), UNUSED_SWEEP(19),
    UNUSED_SWEEP(20), UNUSED_SWEEP(21), UNUSED_SWEEP(22), UNUSED_SWEEP(23), UNUSED_SWEEP(24),
    UNUSED_SWEEP(25), UNUSED_SWEEP(26), UNUSED_SWEEP(27),
    {"PROFILE_NO_OWNER", "the profile to be swept has no owner"},
    UNUSED_SWEEP(29),
    {"PROFILE_BRANCHED", "the swept profile is a branched circuit"},
    {"PROFILE_BAD_ORDER", "the swept profile has a bad coedge order"},
    UNUSED_SWEEP(32), UNUSED_SWEEP(33), UNUSED_SWEEP(34), UNUSED_SWEEP(35), UNUSED_SWEEP(36),
    UNUSED_SWEEP(37),
    {"PROFILE_COEDGE_PARTNERED", "a coedge of the profile to be swept has a partner"},
    {nullptr, nullptr}};
#undef UNUSED_SWEEP

// Works as UNUSED_SWEEP does, and is likewise undefined after its table so that it cannot be used
// elsewhere by accident.
#define UNUSED_LAW(n) {"LAW_UNUSED_" #n, "unused error entry " #n}
// NULL_LAW is 0, and the 31 placeholders from 1 to 31 put LAW_TAKES_TOO_MANY at 32 and LAW_NOT_3D
// at 33.
const err_mess_list law_entries[] = {
    {"NULL_LAW", "a law argument is missing"},
    UNUSED_LAW(1),  UNUSED_LAW(2),  UNUSED_LAW(3),  UNUSED_LAW(4),  UNUSED_LAW(5),
    UNUSED_LAW(6),  UNUSED_LAW(7),  UNUSED_LAW(8),  UNUSED_LAW(9),  UNUSED_LAW(10),
    UNUSED_LAW(11), UNUSED_LAW(12), UNUSED_LAW(13), UNUSED_LAW(14), UNUSED_LAW(15),
    UNUSED_LAW(16), UNUSED_LAW(17), UNUSED_LAW(18), UNUSED_LAW(19), UNUSED_LAW(20),
    UNUSED_LAW(21), UNUSED_LAW(22), UNUSED_LAW(23), UNUSED_LAW(24), UNUSED_LAW(25),
    UNUSED_LAW(26), UNUSED_LAW(27), UNUSED_LAW(28), UNUSED_LAW(29), UNUSED_LAW(30),
    UNUSED_LAW(31),
    {"LAW_TAKES_TOO_MANY", "the law takes more than one parameter"},
    {"LAW_NOT_3D", "the law does not return a three-dimensional value"},
    {nullptr, nullptr}};
#undef UNUSED_LAW

// Ten entries, 0 to 9, with one placeholder at 1. A march that yields a single slice counts as
// failed under entry 2, since fewer than 2 slices is an error.
const err_mess_list vrbln_entries[] = {
    {"VBL_NO_SURFACE", "no blend surface could be made"},
    {"VBL_UNUSED_1", "unused error entry 1"},
    {"VBL_MARCH_FAILED", "marching the blend failed or gave fewer than 2 slices"},
    {"VBL_NO_GEOMETRY", "no blend geometry was constructed"},
    {"VBL_NO_DEFINING_CURVE", "the blend has no defining curve"},
    {"VBL_EMPTY_V_RANGE", "the blend's v parameter range is empty"},
    {"VBL_EMPTY_MARCH_INTERVAL", "the interval to march the blend over is empty"},
    {"VBL_BAD_SLICE", "a blend slice is bad, missing at an end or not calibrated"},
    {"VBL_END_NOT_EDGE", "the first or last entity of the blend is not an edge"},
    {"VBL_NO_SUPPORT_EXTENSION", "a blend support of this kind cannot be extended"},
    {nullptr, nullptr}};

// The geometry equations' errors.
const err_mess_list geometry_entries[] = {
    {"CANNOT_SHEAR", "analytic curve or surface cannot be sheared"},
    {"SINGULAR_TRANSFORM", "transform collapses the geometry (zero scaling)"},
    {"NO_CONVERGENCE", "geometric iteration reached its limit; the best point found is used"},
    {"BAD_ELEMENT_MESH", "element mesh is not a single manifold patch with the given corners"},
    {nullptr, nullptr},
};

// The spline kinds' errors.
const err_mess_list spline_entries[] = {
    {"NO_SPLINE", "spline curve or surface missing"},
    {"BAD_SPLINE", "spline data not valid"},
    {"FIT_FAILED", "spline fit could not reach its tolerance"},
    {"NO_PCURVE", "intcurve has no parameter curve of that index"},
    {"BAD_LAW", "law dimensions do not fit"},
    {nullptr, nullptr},
};

// The save-file layer's faults (the order of save_fault).
const err_mess_list save_messages[] = {
    {"SAVE_TRUNCATED", "save data ended too soon"},
    {"SAVE_WRONG_TYPE", "save data holds an item of the wrong kind"},
    {"SAVE_BAD_IDENT", "save data holds an unknown or malformed class identifier"},
    {"SAVE_BAD_ENUM", "save data holds an enumeration value outside its table"},
    {"SAVE_BAD_POINTER", "save data holds an entity reference out of range or of the wrong type"},
    {"SAVE_BAD_COUNT", "save data holds a count larger than the data"},
    {"SAVE_BAD_STRING", "save data holds a string without its end"},
    {"SAVE_CYCLE", "save data holds entity links that form a cycle"},
    {"SAVE_BAD_HEADER", "save data has no valid header"},
    {"SAVE_BAD_VERSION", "save version not supported"},
    {"SAVE_BAD_VALUE", "save data holds a value out of its range"},
    {"SAVE_WRITE_FAILED", "save data could not be written"},
    {nullptr, nullptr}};

// The history module's errors.
const err_mess_list history_messages[] = {
    {"HISTORY_RECORDING", "cannot roll the history while changes are being recorded"},
    {nullptr, nullptr}};

// The modeller start's errors.
const err_mess_list modeller_messages[] = {{"JOURNAL_OPEN", "the journal file cannot be opened"},
                                           {"NOT_STARTED", "the modeller has not been started"},
                                           {nullptr, nullptr}};

}  // namespace

// The modules take their code ranges when first asked for a code or an entry count, not in the
// order below. If this one is asked first it gets 1000 to 1003. Full codes can thus differ between
// runs, so store or compare the identifier, or the module and entry, rather than the number.
message_module kernel_errors_errmod("solcore/kernel/errors", errors_entries);
// With 22 entries, this module would hold 1004 to 1025 if it registered straight after
// kernel_errors_errmod, making NULL_ENTITY 1004 + 9 = 1013.
message_module kernel_api_errmod("solcore/kernapi/api", api_entries);
// Until a module registers it owns no codes, so a lookup by code cannot find it. Obtaining the
// code through message_code registers it first.
message_module kernel_geomhusk_errmod("solcore/geomhusk/geomhusk", geomhusk_entries);
// Its 20 entries take 20 consecutive codes, so an unused entry's code still resolves to its
// placeholder text instead of "UNKNOWN_ERROR".
message_module kernel_zqapi_errmod("solcore/zq_husk/zqapi", zqapi_entries);
// The path given here is what find_err_module returns for this module's codes; it plays no part in
// choosing them.
message_module kernel_sweep_errmod("solcore/sweep/sweep", sweep_entries);
// The registry keeps a pointer to each registered module, so these objects must stay at namespace
// scope and not be copied into shorter-lived ones.
message_module kernel_law_errmod("solcore/law/law", law_entries);
// The table is read again at each message lookup, so it must live as long as the module; the
// static arrays above do.
message_module kernel_vrbln_errmod("solcore/blend/vrbln", vrbln_entries);
// Asking for entry 4 or beyond, or a negative one, yields BAD_ERROR_ENTRY from the kernel's
// module, not a geometry error.
message_module geometry_errmod("solcore/geometry/geometry", geometry_entries);
// Five entries, so the valid indexes are 0 to 4.
message_module spline_errmod("solcore/geometry/spline", spline_entries);
// Its table follows the order of save_fault, so a new fault has to be added at the same place in
// both.
message_module kernel_save_errmod("solcore/save", save_messages);
// A single entry, so the module takes one code, the same as an empty module would.
message_module kernel_history_errmod("solcore/history", history_messages);
// JOURNAL_OPEN is entry 0 and NOT_STARTED entry 1.
message_module modeller_errmod("solcore/modeller", modeller_messages);
