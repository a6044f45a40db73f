// Whole-value refinement functions over the public functions.
#include "meshor/named_refinements.hxx"

#include "meshor/faceter_api.hxx"
#include "meshor/faceter_attribs.hxx"
#include "meshor/faceting_driver.hxx"
#include "meshor/refinement.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/attrib.hxx"
#include "solcore/entity_list.hxx"

// Wraps the refinement API in calls that work on whole refinements and hand each outcome to
// check_outcome. The two list getters ask once per surface mode and add what they find to the
// caller's list without clearing it. Creating from a model goes through the copy function, which
// passes all ten settings to set_REFINEMENT, where they are written inside one api_frame.
void get_default_REFINEMENTS(ENTITY_LIST& list) {
    for (YF_SURF_MODE m : yf_surf_modes_in_order) {
        REFINEMENT* r = nullptr;
        check_outcome(api_get_default_refinement(r, m));
        if (r != nullptr) list.add(r);
    }
}

void get_REFINEMENTS(ENTITY* entity, ENTITY_LIST& list) {
    for (YF_SURF_MODE m : yf_surf_modes_in_order) {
        // Starting from null on each pass keeps a mode that yields no refinement from adding the
        // previous mode's again.
        REFINEMENT* r = nullptr;
        check_outcome(api_get_entity_refinement(entity, r, m));
        if (r != nullptr) list.add(r);
    }
}

// The name argument is ignored, so the string init_REFINEMENT passes has no effect. With a null
// model the settings stay as api_create_refinement left them.
REFINEMENT* create_REFINEMENT(REFINEMENT* model, const char*) {
    REFINEMENT* r = nullptr;
    check_outcome(api_create_refinement(r));
    if (model != nullptr) copy_REFINEMENT_settings(r, model);
    return r;
}

void copy_REFINEMENT_settings(REFINEMENT* target, REFINEMENT* model) {
    set_REFINEMENT(target, model->get_surface_tol(), model->get_normal_tol(), model->get_grid_aspect_ratio(),
                   model->get_max_edge_length(), model->get_max_grid_lines(), model->get_grading_mode(),
                   model->get_grid_mode(), model->get_triang_mode(), model->get_adjust_mode(),
                   model->get_surf_mode());
}

void attach_REFINEMENT(ENTITY* entity, REFINEMENT* refinement) {
    check_outcome(api_set_entity_refinement(entity, refinement, 0));
}

void remove_REFINEMENT(ENTITY* entity, REFINEMENT* refinement) {
    for (ATTRIB* a = entity != nullptr ? entity->attrib() : nullptr; a != nullptr; a = a->next()) {
        auto* holder = dynamic_cast<ATTRIB_YIB_REF_VT*>(a);
        if (holder == nullptr || holder->refinement() != refinement) continue;
        check_outcome(api_frame("remove_REFINEMENT", [&] { holder->lose(); }));
        // Just the first matching attribute goes, and the walk has to end here: the loop step
        // would call next() on an attribute that was just lost.
        return;
    }
}

void init_REFINEMENT() { check_outcome(api_set_default_refinement(create_REFINEMENT(nullptr, "Default_All"))); }

void set_REFINEMENT(REFINEMENT* r, double surface_tol, double normal_tol, double grid_aspect_ratio,
                    double max_edge_length, int max_grid_lines, int grading_mode, YF_GRID_MODE grid,
                    YF_TRIANG_MODE triang, YF_ADJUST_MODE adjust, YF_SURF_MODE surf) {
    check_outcome(api_frame("set_REFINEMENT", [&] {
        r->set_surface_tol(surface_tol);
        r->set_normal_tol(normal_tol);
        r->set_grid_aspect_ratio(grid_aspect_ratio);
        r->set_max_edge_length(max_edge_length);
        r->set_max_grid_lines(max_grid_lines);
        r->set_grading_mode(grading_mode);
        r->set_grid_mode(grid);
        r->set_triang_mode(triang);
        r->set_adjust_mode(adjust);
        r->set_surf_mode(surf);
    }));
}
