// The clearance check's module state (one check at a time) and the steps its files share.
// The steps are described in docs/clearance.md.
#pragma once

#include <memory>
#include <vector>

#include "gapsor/triangle_distance.hxx"
#include "solcore/outcome.hxx"

class BODY;
class FACE;
class MESH_MANAGER;
class option_header;

// One triangle of a face's mesh with the box of its corners.
struct Facet_box {
    Triangle triangle;
    box bounds;
};

// The triangles of one face.
struct Face_facet_info {
    int capacity = 0;
    int count = 0;
    std::vector<Facet_box> info;
    box bounds;  // the box of all the triangles
};

// Tolerance and step limit of the alternating projections of wvk_refine_closest_pair.
struct Wvk_refine_params {
    double tolerance;
    int max_steps;
};

// The most closest-point projections the final refinement of a pair may take (100; see
// docs/clearance.md); a pair that has not settled by then is reported with the geometry warning
// NO_CONVERGENCE. Settable so that tests can reach it.
int& wvk_final_refinement_step_budget();

struct clearance_state {
    double resolution = 0.0;
    outcome last_outcome;
    int running = 0;
    // Set when the check has finished: only then are the copies still ours to delete (after a
    // failure the caller's roll-back has removed them).
    int finished = 0;
    BODY* first_copy = nullptr;
    BODY* second_copy = nullptr;
    // Faces whose triangles have been extracted, in order of first use, with their triangles
    // at the same index.
    std::vector<FACE*> face_list;
    std::vector<std::unique_ptr<Face_facet_info>> facet_list;
    option_header* remembered_options[2] = {nullptr, nullptr};
    std::unique_ptr<MESH_MANAGER> mesh_manager;
    // The manager that was current before the check, given back by the cleanup.
    MESH_MANAGER* caller_manager = nullptr;
    bool manager_installed = false;
};

clearance_state& wvk_state();

// Stores the outcome as the last one and raises its error (the step named in the detail) when
// it failed.
void wvk_check_step(const outcome& result, const char* step);

// The triangles of a face of a copy, faceted on first use; null when the record is missing.
Face_facet_info* wvk_face_facets(FACE* face);
