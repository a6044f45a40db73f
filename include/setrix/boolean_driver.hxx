// The top of a Boolean: the driver that runs the four stages over a tool and a blank body and
// tidies the result, imprinting and slicing (the first stages only), the clean-up of a section
// body, the driver's switches and the public functions that wrap them (docs/booleans.md, "The
// Boolean driver").
#pragma once

#include "setrix/export.hxx"

#include "setrix/attrib_cleanup.hxx"
#include "setrix/boolean_enums.hxx"
#include "solcore/outcome.hxx"

class BODY;
class ENTITY_LIST;
class module_debug;
class option_header;
class unit_vector;

// The Boolean of `tool` with `blank`; the result goes into the blank and the tool is deleted
// (lost). The tool may be null. Returns 1 when done, 0 only when stopped at a debug pause.
SETRIX_API int do_boolean(BODY* tool, BODY* blank, BOOL_TYPE type);
// Imprints each body on the other; both stay, the tool in the blank's space. 1 when
// intersection edges were imprinted; 0 when a body is null or has no lumps, or there were none.
SETRIX_API int imprint(BODY* tool, BODY* blank);
// The tidying after imprinting: loses the graph body, the intersection attributes of the listed
// edges and their mirrors, null edges and shared points and curves; deletes the list and sets
// `edges` to null. 1 when a list was given.
SETRIX_API int imprint_cleanup(BODY* graph, ENTITY_LIST*& edges);
// The intersection graph of the two bodies as a wire body in the blank's space, or null when
// they do not meet. Neither body changes. `normal` (NULL_REF: none) orders the coedges around
// every vertex of the section.
SETRIX_API BODY* slice(BODY* tool, BODY* blank, const unit_vector& normal);
// Orders the coedges around every vertex of each wire hanging on the body, about `normal` (in
// model space). A null body does nothing.
SETRIX_API void normalise_section(BODY* body, const unit_vector& normal);

// Steps of the driver that the blending driver's completion shares: the result's lumps moved to
// the front of the blank's lump list (the blank's cached box cleared), and the listed
// intersection edges that were not joined into the model lost.
namespace boolean_driver {
SETRIX_API void lumps_into_blank(BODY* result, BODY* blank);
SETRIX_API void lose_unjoined_edges(const ENTITY_LIST& edges);
}  // namespace boolean_driver

// The debug switch "boolean": 10 banners, 30 empty-body notes (and the pauses when
// "boolean_pause" is on), 40 the imprint dumps.
extern SETRIX_API module_debug boolean_module_header;
// "merge" (default 1): merge edges and vertices around the intersection after a regularised
// Boolean. "trim#_faces" (default 1): trim the blank's faces after a Boolean of two non-empty
// bodies. "boolean_pause" (default 0): with "boolean" at 30 or above, ask on the debug input
// whether to stop after each stage.
extern SETRIX_API option_header boolean_merge_option;
extern SETRIX_API option_header boolean_trim_faces_option;
extern SETRIX_API option_header boolean_pause_option;

// Public functions. Each runs in the kernel's public-function frame: a failure returns the
// error raised (or API error 0 when the operation reports failure) and leaves both bodies as
// they were.
SETRIX_API outcome api_boolean(BODY* tool, BODY* blank, BOOL_TYPE type);
SETRIX_API outcome api_unite(BODY* tool, BODY* blank);
SETRIX_API outcome api_intersect(BODY* tool, BODY* blank);
SETRIX_API outcome api_subtract(BODY* tool, BODY* blank);
SETRIX_API outcome api_imprint(BODY* tool, BODY* blank);
// `normal` may be NULL_REF (no ordering, no length check); `graph` is null on failure.
SETRIX_API outcome api_slice(BODY* tool, BODY* blank, const unit_vector& normal, BODY*& graph);
