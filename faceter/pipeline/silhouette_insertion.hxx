// Silhouette insertion: for a view-dependent run, the face-loop edges of a face's boundary
// graph that its silhouette curves cross are split at the crossings, the crossings of one curve
// are joined pairwise by silhouette edges, and each new edge is refined along its curve.
#pragma once

#include "meshor/export.hxx"

class view_spec;
class YF_ENVIRONMENT;
class YF_WORKING_FACE;

void yf_insert_silhouettes(view_spec* view, YF_WORKING_FACE* face, YF_ENVIRONMENT* environment);
// Frees the work storage kept between faces.
void yf_silh_free_storage();
