// The faceting library's public functions: each wraps one operation of the library in the
// kernel's public-function frame with the kernel's argument checks.
#include "meshor/faceter_api.hxx"

#include <vector>

#include "meshor/faceting_access.hxx"
#include "meshor/faceting_driver.hxx"
#include "meshor/refinement.hxx"
#include "meshor/vertex_template.hxx"
#include "mesh_engine/view_environment.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/topology.hxx"
#include "solcore/values.hxx"

namespace {

// Faceting and the default tables need a started faceter; without one the call fails.
void check_started() {
    // Runs in the body of a frame rather than in its argument checks, so that it holds whatever
    // the kernel's checking option says.
    if (!yf_faceter_started()) sys_error(faceter_api_error(FACETER_NOT_STARTED));
}

// Null passes, and the function behind the call receives it as it is. Calls that need an actual
// refinement use check_entity_type directly instead.
void check_refinement(const REFINEMENT* r) {
    if (r != nullptr) check_entity_type(r, 1, REFINEMENT_TYPE, "refinement");
}
// Follows the rule of check_refinement: a null template goes through to the setter, a non-null one
// must be of the right type.
void check_template(const VERTEX_TEMPLATE* t) {
    if (t != nullptr) check_entity_type(t, 1, VERTEX_TEMPLATE_TYPE, "vertex template");
}

// One faceting pass, failing when the faceter is not started.
template <class Checks, class Run>
outcome facet_frame(const char* name, Checks checks, Run run) {
    // Callers supply their argument checks and the work separately. The started test comes before
    // run() in the same body, so the work is not begun without a faceter, and the value of run()
    // is handed to the frame.
    return api_frame(name, checks, [&] {
        check_started();
        return run();
    });
}

}  // namespace

// The lambda returns nothing, so a failure can reach the outcome only as an error raised inside
// initialise_faceter. The manager is passed on without a check here, null included.
outcome api_initialise_faceter(MESH_MANAGER* manager) {
    return api_frame("api_initialise_faceter", [&] { initialise_faceter(manager); });
}
// Takes no manager, and unlike api_initialise_faceter it hands the inner function's return value
// to the frame.
outcome api_initialize_faceter() {
    return api_frame("api_initialize_faceter", [] { return initialize_faceter(); });
}
outcome api_terminate_faceter() {
    return api_frame("api_terminate_faceter", [] { terminate_faceter(); });
}

// Accepts an entity of whatever type. The body, lump, shell and face versions below run the same
// yf_facet_entity and differ in demanding that one type.
outcome api_facet_entity(ENTITY* e) {
    return facet_frame("api_facet_entity", [&] { check_entity(e); }, [&] { return yf_facet_entity(e); });
}
outcome api_facet_body(BODY* b) {
    return facet_frame("api_facet_body", [&] { check_body(b); }, [&] { return yf_facet_entity(b); });
}
outcome api_facet_lump(LUMP* l) {
    return facet_frame("api_facet_lump", [&] { check_lump(l); }, [&] { return yf_facet_entity(l); });
}
outcome api_facet_shell(SHELL* s) {
    return facet_frame("api_facet_shell", [&] { check_shell(s); }, [&] { return yf_facet_entity(s); });
}
outcome api_facet_face(FACE* f) {
    return facet_frame("api_facet_face", [&] { check_face(f); }, [&] { return yf_facet_entity(f); });
}
// The owner is required but the list is optional: a null list is replaced by an empty one that
// lives for the length of the call, so the driver gets a valid reference either way.
outcome api_facet_entities(ENTITY* owner, ENTITY_LIST* list) {
    return facet_frame("api_facet_entities", [&] { check_entity(owner, "owner"); }, [&] {
        ENTITY_LIST empty;
        return yf_facet_entities(owner, list != nullptr ? *list : empty);
    });
}
outcome api_facet_unfaceted_entity(ENTITY* e) {
    return facet_frame("api_facet_unfaceted_entity", [&] { check_entity(e); },
                       [&] { return yf_facet_unfaceted_entity(e); });
}
// Treats owner and list as api_facet_entities does, a null list again becoming an empty one, but
// goes to the driver's unfaceted variant.
outcome api_facet_unfaceted_entities(ENTITY* owner, ENTITY_LIST* list) {
    return facet_frame("api_facet_unfaceted_entities", [&] { check_entity(owner, "owner"); }, [&] {
        ENTITY_LIST empty;
        return yf_facet_unfaceted_entities(owner, list != nullptr ? *list : empty);
    });
}

// The manager is set in the modal environment, which later faceting calls share, so it stays in
// use until replaced. A caller that passes a local object must put the former manager back before
// that object dies, as FacetEntity does. No started faceter is asked for.
outcome api_set_mesh_manager(MESH_MANAGER* manager) {
    return api_frame("api_set_mesh_manager", [&] { yf_modal_environment()->set_mesh_manager(manager); });
}
// Reads the same modal environment that api_set_mesh_manager writes. Fetching the pointer first
// and setting it again afterwards is how a temporary manager is undone.
outcome api_get_mesh_manager(MESH_MANAGER*& manager) {
    return api_frame("api_get_mesh_manager", [&] { manager = yf_modal_environment()->get_mesh_manager(); });
}
outcome api_mark_faceted_faces(int on) {
    return api_frame("api_mark_faceted_faces", [&] { return mark_faceted_faces(on); });
}
// The box is unnamed and ignored. The call gives a warning and returns a default outcome, without
// going through a frame.
outcome api_set_auto_clipping(box) {
    sys_warning(faceter_api_error(AUTO_CLIP_UNSUPPORTED));
    return outcome();
}

// There is no started test here, so a refinement can be made before the faceter is started; making
// it the default is what needs one.
outcome api_create_refinement(REFINEMENT*& r) {
    return api_frame("api_create_refinement", [&] { create_refinement(r); });
}
// The refinement must exist: the type check is used directly, without the let-through for null
// that the setters have. The numbers are not checked at this level and go to modify_refinement as
// given.
outcome api_modify_refinement(REFINEMENT* r, double flatness, double aspect_ratio, double surface_deviation,
                              double normal_deviation, double silhouette, double pixel_area, int minimum_level,
                              int maximum_level, int mode) {
    return api_frame(
        "api_modify_refinement", [&] { check_entity_type(r, 1, REFINEMENT_TYPE, "refinement"); },
        [&] {
            modify_refinement(r, flatness, aspect_ratio, surface_deviation, normal_deviation, silhouette, pixel_area,
                              minimum_level, maximum_level, mode);
        });
}
// The default table belongs to a started faceter, so the test comes before the table is touched. A
// null refinement passes the argument check and is handed on.
outcome api_set_default_refinement(REFINEMENT* r) {
    return api_frame("api_set_default_refinement", [&] { check_refinement(r); }, [&] {
        check_started();
        set_default_refinement(r);
    });
}
// Reading has no started test of its own, unlike setting.
outcome api_get_default_refinement(REFINEMENT*& r, YF_SURF_MODE mode) {
    return api_frame("api_get_default_refinement", [&] { get_default_refinement(r, mode); });
}

// The entity must be given while the refinement may be null. The body, lump and shell versions
// keep this pattern with a stricter check of the owner, and propagate is passed on unread.
outcome api_set_entity_refinement(ENTITY* e, REFINEMENT* r, int propagate) {
    return api_frame("api_set_entity_refinement", [&] { check_entity(e); check_refinement(r); },
                     [&] { set_entity_refinement(e, r, propagate); });
}
outcome api_set_body_refinement(BODY* b, REFINEMENT* r, int propagate) {
    return api_frame("api_set_body_refinement", [&] { check_body(b); check_refinement(r); },
                     [&] { set_body_refinement(b, r, propagate); });
}
outcome api_set_lump_refinement(LUMP* l, REFINEMENT* r, int propagate) {
    return api_frame("api_set_lump_refinement", [&] { check_lump(l); check_refinement(r); },
                     [&] { set_lump_refinement(l, r, propagate); });
}
outcome api_set_shell_refinement(SHELL* s, REFINEMENT* r, int propagate) {
    return api_frame("api_set_shell_refinement", [&] { check_shell(s); check_refinement(r); },
                     [&] { set_shell_refinement(s, r, propagate); });
}
// Takes no propagate flag: a face is the last step of the chain from body through lump and shell.
outcome api_set_face_refinement(FACE* f, REFINEMENT* r) {
    return api_frame("api_set_face_refinement", [&] { check_face(f); check_refinement(r); },
                     [&] { set_face_refinement(f, r); });
}
// Here the caller picks the surface mode, and r is purely an output that need not be set
// beforehand.
outcome api_get_entity_refinement(ENTITY* e, REFINEMENT*& r, YF_SURF_MODE mode) {
    return api_frame("api_get_entity_refinement", [&] { check_entity(e); },
                     [&] { get_entity_refinement(e, r, mode); });
}
// The mode is fixed to YF_SURF_ALL here and in the lump, shell and face versions. To ask for
// another mode, pass the same body to api_get_entity_refinement.
outcome api_get_body_refinement(BODY* b, REFINEMENT*& r) {
    return api_frame("api_get_body_refinement", [&] { check_body(b); },
                     [&] { get_body_refinement(b, r, YF_SURF_ALL); });
}
outcome api_get_lump_refinement(LUMP* l, REFINEMENT*& r) {
    return api_frame("api_get_lump_refinement", [&] { check_lump(l); },
                     [&] { get_lump_refinement(l, r, YF_SURF_ALL); });
}
outcome api_get_shell_refinement(SHELL* s, REFINEMENT*& r) {
    return api_frame("api_get_shell_refinement", [&] { check_shell(s); },
                     [&] { get_shell_refinement(s, r, YF_SURF_ALL); });
}
outcome api_get_face_refinement(FACE* f, REFINEMENT*& r) {
    return api_frame("api_get_face_refinement", [&] { check_face(f); },
                     [&] { get_face_refinement(f, r, YF_SURF_ALL); });
}

outcome api_create_vertex_template(int count, int tokens[], VERTEX_TEMPLATE*& result) {
    return api_frame("api_create_vertex_template", [&] {
        // A count of zero or less ends the call early with 0 and leaves result untouched, so the
        // caller should set its pointer to null first if it means to test it.
        if (count <= 0) return 0;
        // Checked whatever the checking option says: the tokens are read before anything else.
        check_array_exists(tokens, "tokens");
        // The inner function takes a non-const pointer, so it works on a copy and the caller's
        // array stays as it was. A count of 3 copies tokens[0] to tokens[2].
        std::vector<int> copy(tokens, tokens + count);
        return create_vertex_template(count, copy.data(), result);
    });
}
// The template must exist. The token array is required when count is above zero, so a null array
// with a count of 0 passes the checks. The tokens are not copied here as they are on creation.
outcome api_modify_vertex_template(int count, int tokens[], VERTEX_TEMPLATE* vt) {
    return api_frame(
        "api_modify_vertex_template",
        [&] {
            check_entity_type(vt, 1, VERTEX_TEMPLATE_TYPE, "vertex template");
            if (count > 0) check_array_exists(tokens, "tokens");
        },
        [&] { return modify_vertex_template(count, tokens, vt); });
}
// The counterpart of api_set_default_refinement: null is let through and a started faceter is
// required before the default changes.
outcome api_set_default_vertex_template(VERTEX_TEMPLATE* vt) {
    return api_frame("api_set_default_vertex_template", [&] { check_template(vt); }, [&] {
        check_started();
        set_default_vertex_template(vt);
    });
}
outcome api_get_default_vertex_template(VERTEX_TEMPLATE*& vt) {
    return api_frame("api_get_default_vertex_template", [&] { get_default_vertex_template(vt); });
}
// The owner is checked before the template, and the template may be null. Lump and shell do the
// same for their own type, and the face version again has no propagate.
outcome api_set_body_vertex_template(BODY* b, VERTEX_TEMPLATE* vt, int propagate) {
    return api_frame("api_set_body_vertex_template", [&] { check_body(b); check_template(vt); },
                     [&] { set_body_vertex_template(b, vt, propagate); });
}
outcome api_set_lump_vertex_template(LUMP* l, VERTEX_TEMPLATE* vt, int propagate) {
    return api_frame("api_set_lump_vertex_template", [&] { check_lump(l); check_template(vt); },
                     [&] { set_lump_vertex_template(l, vt, propagate); });
}
outcome api_set_shell_vertex_template(SHELL* s, VERTEX_TEMPLATE* vt, int propagate) {
    return api_frame("api_set_shell_vertex_template", [&] { check_shell(s); check_template(vt); },
                     [&] { set_shell_vertex_template(s, vt, propagate); });
}
outcome api_set_face_vertex_template(FACE* f, VERTEX_TEMPLATE* vt) {
    return api_frame("api_set_face_vertex_template", [&] { check_face(f); check_template(vt); },
                     [&] { set_face_vertex_template(f, vt); });
}
// Only the owner is checked in these four getters; vt is written by the inner function.
outcome api_get_body_vertex_template(BODY* b, VERTEX_TEMPLATE*& vt) {
    return api_frame("api_get_body_vertex_template", [&] { check_body(b); }, [&] { get_body_vertex_template(b, vt); });
}
outcome api_get_lump_vertex_template(LUMP* l, VERTEX_TEMPLATE*& vt) {
    return api_frame("api_get_lump_vertex_template", [&] { check_lump(l); }, [&] { get_lump_vertex_template(l, vt); });
}
outcome api_get_shell_vertex_template(SHELL* s, VERTEX_TEMPLATE*& vt) {
    return api_frame("api_get_shell_vertex_template", [&] { check_shell(s); },
                     [&] { get_shell_vertex_template(s, vt); });
}
outcome api_get_face_vertex_template(FACE* f, VERTEX_TEMPLATE*& vt) {
    return api_frame("api_get_face_vertex_template", [&] { check_face(f); }, [&] { get_face_vertex_template(f, vt); });
}

// The answer comes back in has_mesh, while the inner function's return value goes to the frame, so
// test the outcome before trusting has_mesh.
outcome api_faceted_face(FACE* f, int& has_mesh) {
    return api_frame("api_faceted_face", [&] { check_face(f); }, [&] { return faceted_face(f, has_mesh); });
}
// The trailing int is unnamed and has no effect in the four facet getters. They deliver a
// POLYGON_POINT_MESH; indexed meshes are fetched with GetMesh instead.
outcome api_get_face_facets(FACE* f, POLYGON_POINT_MESH*& mesh, int) {
    return api_frame("api_get_face_facets", [&] { check_face(f); }, [&] { get_face_facets(f, mesh); });
}
outcome api_get_body_facets(BODY* b, POLYGON_POINT_MESH*& mesh, int) {
    return api_frame("api_get_body_facets", [&] { check_body(b); }, [&] { get_body_facets(b, mesh); });
}
outcome api_get_lump_facets(LUMP* l, POLYGON_POINT_MESH*& mesh, int) {
    return api_frame("api_get_lump_facets", [&] { check_lump(l); }, [&] { get_lump_facets(l, mesh); });
}
outcome api_get_shell_facets(SHELL* s, POLYGON_POINT_MESH*& mesh, int) {
    return api_frame("api_get_shell_facets", [&] { check_shell(s); }, [&] { get_shell_facets(s, mesh); });
}
// The delete calls have no started test. DeleteEntityFacets uses this one face by face.
outcome api_delete_face_facets(FACE* f) {
    return api_frame("api_delete_face_facets", [&] { check_face(f); }, [&] { delete_face_facets(f); });
}
outcome api_delete_body_facets(BODY* b) {
    return api_frame("api_delete_body_facets", [&] { check_body(b); }, [&] { delete_body_facets(b); });
}
outcome api_delete_lump_facets(LUMP* l) {
    return api_frame("api_delete_lump_facets", [&] { check_lump(l); }, [&] { delete_lump_facets(l); });
}
outcome api_delete_shell_facets(SHELL* s) {
    return api_frame("api_delete_shell_facets", [&] { check_shell(s); }, [&] { delete_shell_facets(s); });
}
