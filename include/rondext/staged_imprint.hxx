// Imprinting one body on another in two steps: the intersection graph of the two bodies as a
// wire body, then the imprint of the graph edges the caller chooses.
#pragma once

#include "rondext/export.hxx"

#include "solcore/outcome.hxx"

class BODY;
class ENTITY_LIST;

// The intersection graph of the two bodies (the second is the tool, the first the blank), or
// null when a body is missing or has no lump.
RONDEXT_API BODY* qel_slice(BODY* blank, BODY* tool);
// Imprints the listed graph edges on the two bodies the graph came from. 1 on success; 0 when
// the graph has no graph record, does not name both bodies, or a listed edge lacks its edge
// record (nothing is started then).
RONDEXT_API int qel_imprint(BODY* graph, ENTITY_LIST& edges);

RONDEXT_API outcome api_qel_slice(BODY* blank, BODY* tool, BODY*& graph);
RONDEXT_API outcome api_qel_imprint(BODY* graph, ENTITY_LIST& edges);
