// Mitres where two blended edges meet at a vertex and are joined without a vertex blend, and
// the intercept capping of sheet edges left without geometry. Intercept capping is not built
// yet: it raises BL_NOT_IMPLEM, so a sheet is never reported as finished with an open end.
#pragma once

#include "rondix/export.hxx"

class ATTRIB_FFBLEND;
class BODY;
class ENTITY_LIST;
class FACE;
class VERTEX;

RONDIX_API void form_mitre(VERTEX* v, ENTITY_LIST& list, ENTITY_LIST& deletions);
RONDIX_API FACE* cap_intercept_edges(ATTRIB_FFBLEND* blend, BODY* sheet);
