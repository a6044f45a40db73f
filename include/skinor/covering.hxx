// Covering: faces that fill closed boundaries of a body (circuits of edges, the free-edge rings
// of a sheet, closed wires). The surface of each new face is chosen by apply_surface
// (cover_surfaces.hxx). Choices are written in docs/covering.md.
#pragma once

#include "skinor/export.hxx"

#include "solcore/errors.hxx"
#include "solcore/outcome.hxx"

class BODY;
class ENTITY_LIST;
class FACE;
class LOOP;
class WIRE;
class module_debug;
class option_header;
class surface;

// "cover/zq_husk/cover": the covering library's errors and warnings.
extern SKINOR_API message_module cover_cover_errmod;
enum cover_error {
    DISCONN_EDS = 0,      // "edge circuit is not connected"
    NOT_ALL_INSIDE = 1,   // "all connected coedges of wire must be of type: inside"
    NOT_EXT_ED = 2,       // "an edge of circuit is not external"
    NO_INSIDE_COED = 3,   // "cannot find an inside coedge of wire"
    NO_NEXT_EXT_ED = 4,   // "cannot find next external edge"
    WIRE_MET = 5,         // "wire edge met"
    WIRE_NOT_CLOSED = 6,  // "can only cover closed wires"
    WIRE_HAS_BRANCH = 7   // "cannot cover a branched wire"
};

// Trace switch "cover" (levels 10 to 40) and the option "new_cov#er" (on: n-sided spline
// patches for every side count; off: three- and four-sided loops get boundary-curve patches).
extern SKINOR_API module_debug cover_module_header;
extern SKINOR_API option_header new_cover_option;

// Public functions. The faces made are added to `faces` (which is not cleared). Each fails,
// leaving the model as it was, when a face made gets no surface (docs/covering.md).
SKINOR_API outcome api_cover_circuits(int n, ENTITY_LIST* circuits[], const surface& surf,
                                      ENTITY_LIST& faces);
SKINOR_API outcome api_cover_sheet(BODY* sheet, const surface& surf, ENTITY_LIST& faces);
SKINOR_API outcome api_cover_wires(BODY* body, const surface& surf, ENTITY_LIST& faces);
SKINOR_API outcome api_cover_wire(WIRE* wire, const surface& surf, FACE*& face);

// The operations under the public functions (no frame; errors are raised). A null surface
// means that none is given.
SKINOR_API void cover_circuits(int n, ENTITY_LIST* circuits[], const surface* surf,
                               ENTITY_LIST& faces);
// A new loop through the circuit's edges in order, not yet attached to a face; raises
// DISCONN_EDS when an edge of a circuit of three or more shares no vertex with the next.
SKINOR_API LOOP* cover_circuit(ENTITY_LIST& circuit);
SKINOR_API void cover_sheet(BODY* sheet, const surface* surf, ENTITY_LIST& faces);
SKINOR_API void cover_wires(BODY* body, const surface* surf, ENTITY_LIST& faces);
// Exactly cover_wires, for the wire bodies that slicing makes.
SKINOR_API void cover_slice_wires(BODY* body, const surface* surf, ENTITY_LIST& faces);
// `face` is the first face the surface step listed, or null when the wire was not covered.
SKINOR_API void cover_wire(WIRE* wire, const surface* surf, FACE*& face);
