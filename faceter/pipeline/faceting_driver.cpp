// The faceting driver: modal state, counted start and stop, refinement choice per face, and the
// pipeline of one run over its working faces. Choices: docs/faceting.md, "Faceting driver".
#include "meshor/faceting_driver.hxx"

#include "crossor/startup.hxx"
#include "curvix/spline_library.hxx"
#include "pipeline/face_boundary.hxx"
#include "mesh_engine/face_mesher.hxx"
#include "output/face_output.hxx"
#include "meshor/faceter_attribs.hxx"
#include "meshor/faceting_access.hxx"
#include "output/global_mesh_output.hxx"
#include "pipeline/shared_chords.hxx"
#include "meshor/polygon_point_mesh.hxx"
#include "meshor/refinement.hxx"
#include "pipeline/silhouette_insertion.hxx"
#include "meshor/vertex_template.hxx"
#include "mesh_engine/view_environment.hxx"
#include "pipeline/boundary_exchange.hxx"
#include "mesh_engine/vu_refine.hxx"
#include "mesh_engine/vu_seams.hxx"
#include "mesh_engine/vu_ladders.hxx"
#include "pipeline/working_edges.hxx"
#include "pipeline/working_face.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/kernel_init.hxx"
#include "solcore/spline.hxx"
#include "solcore/topology.hxx"

namespace {

// Keeps the faceter's modal state in one shared object, starts and stops the faceter by reference
// count, and runs the faceting pipeline. A run copies the default refinements, walks the given
// topology to choose a refinement for each face, and collects working faces into a set. That set's
// facet_faces then discretises edges, builds boundaries, adds grid points, meshes each face and
// hands the results to the mesh manager. Runs are refused until initialise_faceter has built the
// tables, and each start needs a matching terminate_faceter.
struct faceter_state {
    int reference_count = 0;
    // Outcome of the first start, which nested starts return again without retrying.
    int success = 1;
    YF_ENVIRONMENT environment;
    REFINEMENT_ARRAY* library_table = nullptr;
    REFINEMENT_ARRAY* default_table = nullptr;
    VERTEX_TEMPLATE* library_template = nullptr;
    // Holds a use count of its own, even while it points to the library template.
    VERTEX_TEMPLATE* default_template = nullptr;
    // Set only when the first start asked for the default manager; it is then owned here and
    // deleted by the last stop. A manager passed in by the caller is never stored here.
    PPM_ON_FACE_MESH_MANAGER* default_manager = nullptr;
    int mark = 0;
    int incremental = 0;
    // Passed to edge subdivision and the merges. A run does not reset it, so numbering carries on
    // from one run to the next.
    int point_id = 0;
    // Valid for one run: facet_faces clears it at the start and reads it back after the edge
    // stages.
    int grid_to_edges = 0;
};

faceter_state& state() {
    // Built on first use, so access from other static initialisers does not depend on the order in
    // which they run.
    static faceter_state s;
    return s;
}

// Stage names (the timers measure nothing; they name the stages).
char total_label[] = "Faceter total ============ >";
char edge_collection_label[] = "| edge collection          >";
char edge_subdivision_label[] = "| edge subdivision         >";
char boundary_label[] = "| boundary creation        >";
char rulings_label[] = "|   make rulings on face  >>";
char grid_points_label[] = "| insert grid points       >";
char merge_from_edge_label[] = "|   merge point from edge >>";
char split_external_label[] = "|   split external edge   >>";
char merge_from_vu_label[] = "|   merge point from VU   >>";
char meshface_label[] = "| meshface                 >";
char manager_label[] = "| mesh manager             >";
YF_TIMER total_timer(total_label, 0);
YF_TIMER edge_collection_timer(edge_collection_label, 0);
YF_TIMER edge_subdivision_timer(edge_subdivision_label, 0);
YF_TIMER boundary_timer(boundary_label, 0);
YF_TIMER rulings_timer(rulings_label, 0);
YF_TIMER grid_points_timer(grid_points_label, 0);
YF_TIMER merge_from_edge_timer(merge_from_edge_label, 0);
YF_TIMER split_external_timer(split_external_label, 0);
YF_TIMER merge_from_vu_timer(merge_from_vu_label, 0);
YF_TIMER meshface_timer(meshface_label, 0);
YF_TIMER manager_timer(manager_label, 0);


// The table and format come by value at each of these three levels, while
// yf_apply_entity_refinements changes them by reference. What is attached to one shell therefore
// reaches its own faces but not those of the next shell.
void shell_level(MESH_MANAGER* m, SHELL* shell, YF_WORKING_FACE_SET* set, REFINEMENT_ARRAY table, ENTITY* format) {
    yf_apply_entity_refinements(m, shell, table, format);
    for (FACE* f = shell->first_face(); f != nullptr; f = f->next_face()) yf_add_working_face(m, f, set, table, format);
}

void lump_level(MESH_MANAGER* m, LUMP* lump, YF_WORKING_FACE_SET* set, REFINEMENT_ARRAY table, ENTITY* format) {
    yf_apply_entity_refinements(m, lump, table, format);
    for (SHELL* s = lump->shell(); s != nullptr; s = s->next()) shell_level(m, s, set, table, format);
}

void body_level(MESH_MANAGER* m, BODY* body, YF_WORKING_FACE_SET* set, REFINEMENT_ARRAY table, ENTITY* format) {
    yf_apply_entity_refinements(m, body, table, format);
    for (LUMP* l = body->lump(); l != nullptr; l = l->next()) lump_level(m, l, set, table, format);
}

int run_entry(ENTITY* owner, const ENTITY_LIST* list, ENTITY* single) {
    faceter_state& s = state();
    // The library table exists only between the first start and the last stop, so its absence
    // means that the faceter is not running.
    if (s.library_table == nullptr) return 0;
    YF_WORKING_FACE_SET set(&s.environment, owner);
    // Collection writes into the table it is given, so the run works on a copy and leaves the
    // application's defaults alone.
    REFINEMENT_ARRAY table(*s.default_table);
    table.fill(s.library_table);
    ENTITY* format = s.default_template;
    MESH_MANAGER* manager = s.environment.get_mesh_manager();
    if (list == nullptr) {
        yf_collect_working_faces(manager, single, &set, table, format);
    } else {
        // Uses the list's own cursor, so a caller that is iterating the same list loses its place.
        list->init();
        for (ENTITY* e = list->next(); e != nullptr; e = list->next())
            yf_collect_working_faces(manager, e, &set, table, format);
    }
    set.facet_faces(0);
    return 1;
}

// The stages of one face between its boundary and its meshing.
void build_boundary(YF_WORKING_FACE_SET* set, YF_WORKING_FACE* f, YF_ENVIRONMENT* culling, int grid_to_edges) {
    YF_TIMER scoped(&boundary_timer, 1);
    // Without culling nothing below sets this flag again, so the face stays eligible for meshing.
    f->set_culled(0);
    f->clear_split_count();
    if (culling != nullptr) culling->boxtest_start();
    // The box must be stored before the boundary and the rulings are built, since both read it
    // from the face.
    f->set_box(f->mesh_param_range());
    yf_build_face_boundary(f, &f->box(), culling, grid_to_edges);
    if (set->need_silhouette_edges() && f->build_silhouettes(set->get_view()))
        yf_insert_silhouettes(set->get_view(), f, culling);
    // Asked after the boundary and silhouettes are in, so that both have had their part in the
    // test begun by boxtest_start.
    if (culling != nullptr) f->set_culled(culling->boxtest_all_out());
    const REFINEMENT* r = f->get_refinement();
    if (r->need_grid()) {
        YF_TIMER rulings(&rulings_timer, 1);
        yf_make_rulings(f->get_vu_set(), f, r->get_surface_tol(), r->get_max_edge_length(), r->get_normal_tol(),
                        r->get_grid_aspect_ratio(), r->get_max_grid_lines(), f->box(), f->ladders(),
                        f->ladder_count());
    }
}

}  // namespace

// A null face, or a surface that is none of the five tested kinds, gets the general mode
// YF_SURF_ALL.
YF_SURF_MODE yf_face_surf_mode(FACE* face) {
    if (face == nullptr) return YF_SURF_ALL;
    SURFACE* s = face->geometry();
    if (is_PLANE(s)) return YF_SURF_PLANE;
    if (is_CONE(s)) return YF_SURF_CONE;
    if (is_SPHERE(s)) return YF_SURF_SPHERE;
    if (is_TORUS(s)) return YF_SURF_TORUS;
    if (is_SPLINE(s)) return YF_SURF_SPLINE;
    return YF_SURF_ALL;
}

// ---------------------------------------------------------------------------------------------
// Face collection

void yf_apply_entity_refinements(MESH_MANAGER* manager, ENTITY* owner, REFINEMENT_ARRAY& table, ENTITY*& format) {
    // Settles one slot per mode, and the order of modes matters: a parent slot changed earlier in
    // this loop is what a later slot reads.
    for (YF_SURF_MODE m : yf_surf_modes_in_order) {
        REFINEMENT* r0 = nullptr;
        table.read(m, r0);
        REFINEMENT* r = r0;
        // An entry whose own mode differs from its slot was inherited. It is looked up again
        // through the parent of its mode, so a new setting on the parent replaces the old
        // inherited one. If the parent slot is empty, r becomes null.
        if (r != nullptr && r->get_surf_mode() != m) {
            REFINEMENT* parent = nullptr;
            table.read(YF_SURF_MODE_MANAGER::get_parent(r->get_surf_mode()), parent);
            r = parent;
        }
        REFINEMENT* attached = nullptr;
        // A refinement attached to this owner takes precedence over whatever the table passed
        // down.
        if (yf_query(owner, attached, m) && attached != nullptr) r = attached;
        if (manager != nullptr) manager->check_applicable_refinement(owner, m, r);
        // Compared after the manager's check, so the slot gets the value r holds at the end;
        // unchanged slots are not rewritten.
        if (r != r0) table.insert(r, m);
    }
    if (manager != nullptr) manager->check_applicable_format_entity(owner, format);
}

void yf_add_working_face(MESH_MANAGER* manager, FACE* face, YF_WORKING_FACE_SET* set, REFINEMENT_ARRAY& table,
                         ENTITY* format) {
    if (face == nullptr || face->geometry() == nullptr) return;
    // In incremental mode a face that already has a mesh is left out before any refinement is
    // looked up.
    if (incremental()) {
        int has_mesh = 0;
        faceted_face(face, has_mesh);
        if (has_mesh) return;
    }
    // The table is the caller's and serves the sibling faces too, so the face's own settings go
    // into a copy.
    REFINEMENT_ARRAY own(table);
    yf_apply_entity_refinements(manager, face, own, format);
    REFINEMENT* refinement = own.find(yf_face_surf_mode(face));
    // A face for which no refinement is found is skipped without an error, so it gets no mesh in
    // this run.
    if (refinement == nullptr) return;
    if (is_SPLINE(face->geometry())) {
        const auto* sp = dynamic_cast<const spline*>(&face->geometry()->equation());
        // A spline surface without an underlying sur() has nothing to evaluate, so the face is
        // left out.
        if (sp == nullptr || sp->sur() == nullptr) return;
    }
    set->add_face(new YF_WORKING_FACE(face, refinement, format));
}

// Starting below the body, the settings of the owners above are applied first, from the outside
// in, so the nearest one wins. For a face whose body and shell both carry a plane refinement, the
// shell's is written later and replaces the body's. Missing owners are skipped, so a free lump,
// shell or face can be faceted too.
void yf_collect_working_faces(MESH_MANAGER* manager, ENTITY* entity, YF_WORKING_FACE_SET* set,
                              REFINEMENT_ARRAY& table, ENTITY* format) {
    if (entity == nullptr) return;
    if (is_BODY(entity)) {
        body_level(manager, static_cast<BODY*>(entity), set, table, format);
    } else if (is_LUMP(entity)) {
        auto* lump = static_cast<LUMP*>(entity);
        if (lump->body() != nullptr) yf_apply_entity_refinements(manager, lump->body(), table, format);
        lump_level(manager, lump, set, table, format);
    } else if (is_SHELL(entity)) {
        auto* shell = static_cast<SHELL*>(entity);
        if (LUMP* lump = shell->lump()) {
            if (lump->body() != nullptr) yf_apply_entity_refinements(manager, lump->body(), table, format);
            yf_apply_entity_refinements(manager, lump, table, format);
        }
        shell_level(manager, shell, set, table, format);
    } else if (is_FACE(entity)) {
        auto* face = static_cast<FACE*>(entity);
        if (SHELL* shell = face->shell()) {
            if (LUMP* lump = shell->lump()) {
                if (lump->body() != nullptr) yf_apply_entity_refinements(manager, lump->body(), table, format);
                yf_apply_entity_refinements(manager, lump, table, format);
            }
            yf_apply_entity_refinements(manager, shell, table, format);
        }
        yf_add_working_face(manager, face, set, table, format);
    }
}

// ---------------------------------------------------------------------------------------------
// The pipeline

void YF_WORKING_FACE_SET::facet_faces(int) {
    faceter_state& s = state();
    MESH_MANAGER* manager = environment_ != nullptr ? environment_->get_mesh_manager() : nullptr;
    // Cleared before edge collection, so a value left by an earlier run cannot switch on the
    // merging stages.
    s.grid_to_edges = 0;
    YF_TIMER total(&total_timer, 1);
    setup_view_dependent_environment();
    // A null pointer stands for no culling from here on; the later stages test it instead of
    // asking the set again.
    YF_ENVIRONMENT* culling = need_face_culling() ? environment_ : nullptr;

    // The work of the run is freed whichever way it ends.
    struct run_storage {
        YF_WORKING_EDGE_SET* edges = nullptr;
        ~run_storage() {
            delete edges;
            yf_silh_free_storage();
            yf_wrap_free_storage();
            yf_scrss_free_storage();
        }
    } storage;
    {
        YF_TIMER scoped(&edge_collection_timer, 1);
        storage.edges = yf_collect_working_edges(this, s.grid_to_edges);
    }
    {
        YF_TIMER scoped(&edge_subdivision_timer, 1);
        yf_subdivide_working_edges(manager, s.point_id, storage.edges);
    }
    yf_grade_working_edges(manager, this);
    yf_check_vertex_junctions(this);
    // Read only once the edges are collected and subdivided, then kept constant, so every face
    // goes through the same stages.
    const int grid_to_edges = s.grid_to_edges;
    // Every face gets its boundary before any face receives grid points, since the next stage
    // exchanges points along shared edges.
    for_each([&](YF_WORKING_FACE* f) { build_boundary(this, f, culling, grid_to_edges); });

    YF_VU_ARRAY loops;
    for_each([&](YF_WORKING_FACE* f) {
        YF_TIMER scoped(&grid_points_timer, 1);
        // Fetches the points that faces handled earlier have left on the shared edges, before this
        // face adds its own.
        if (grid_to_edges) {
            YF_TIMER merge(&merge_from_edge_timer, 1);
            yf_vu_model_merge(f, storage.edges, s.point_id, YF_MERGE_FROM_MODEL);
        }
        if (f->get_refinement()->need_grid()) {
            {
                YF_TIMER split(&split_external_timer, 1);
                yf_split_external_edges_on_grid(f, &loops);
            }
            // Puts the points made by the split back on the shared edges, where the neighbours can
            // pick them up.
            if (grid_to_edges) {
                YF_TIMER merge(&merge_from_vu_timer, 1);
                yf_vu_model_merge(f, storage.edges, s.point_id, YF_MERGE_TO_MODEL);
            }
        }
    });
    // A second pass is needed because the first sees only earlier faces. If A and B share an edge
    // and A comes first, B picks up A's points, but A misses those that B adds afterwards; this
    // pass brings them to A.
    if (grid_to_edges)
        for_each([&](YF_WORKING_FACE* f) { yf_vu_model_merge(f, storage.edges, s.point_id, YF_MERGE_FROM_MODEL); });

    for_each([&](YF_WORKING_FACE* f) {
        YF_TIMER scoped(&meshface_timer, 1);
        const REFINEMENT* r = f->get_refinement();
        // A culled face is not meshed, yet it still goes through the view-dependent check below
        // when culling is on.
        if (!f->get_culled())
            meshface(f, r->get_grid_mode(), r->get_triang_mode(), r->get_adjust_mode(), r->get_grading_mode(),
                     r->get_max_edge_length(), r->get_surface_tol(), r->get_normal_tol(), r->get_grid_aspect_ratio(),
                     r->get_postcheck_mode());
        if (culling != nullptr)
            yf_postcheck_view_dependent(f, culling, f->get_silhouette_tol(), r->get_flatness_tol(),
                                        r->get_pixel_area_tol());
    });

    // Runs after all faces are meshed, because it concerns chords that several of them share, and
    // before output, so that the manager receives the final meshes.
    yf_split_shared_chords(this, storage.edges);

    if (manager != nullptr) {
        // The global mesh goes out before the meshes of the single faces. Without a manager both
        // are skipped and the run produces no output.
        yf_output_global_mesh(this, storage.edges, manager);
        YF_TIMER scoped(&manager_timer, 1);
        for_each([&](YF_WORKING_FACE* f) {
            yf_output_working_face_to_mesh_manager(f, manager);
            if (yf_mark()) {
                // The mark is added only when no mesh is found on the face after output, as with a
                // manager that keeps its meshes elsewhere. The attribute is created with the face
                // as its owner, so the pointer is not kept here.
                int has_mesh = 0;
                faceted_face(f->get_face(), has_mesh);
                if (!has_mesh) new ATTRIB_YIB_FCTD_MARK(f->get_face());
            }
        });
    }
}

// ---------------------------------------------------------------------------------------------
// Entries

int yf_facet_entity(ENTITY* entity, int) { return run_entry(entity, nullptr, entity); }

int yf_facet_entities(ENTITY* owner, ENTITY_LIST& entities, int) { return run_entry(owner, &entities, nullptr); }

int yf_facet_unfaceted_entity(ENTITY* entity, int) {
    set_incremental(1);
    // The destructor switches incremental mode off even if faceting throws. It sets 0 and does not
    // restore an earlier value, so a caller that had the mode on must set it again.
    struct reset {
        ~reset() { set_incremental(0); }
    } guard;
    return yf_facet_entity(entity);
}

int yf_facet_unfaceted_entities(ENTITY* owner, ENTITY_LIST& entities, int) {
    set_incremental(1);
    struct reset {
        ~reset() { set_incremental(0); }
    } guard;
    return yf_facet_entities(owner, entities);
}

// ---------------------------------------------------------------------------------------------
// Start and stop

YF_ENVIRONMENT* yf_modal_environment() { return &state().environment; }

int initialise_faceter(MESH_MANAGER* manager) {
    faceter_state& s = state();
    const bool wants_default = manager == yf_default_manager_request;
    // Only the first start builds the state. The count goes up even when a subsystem fails, so a
    // failed start must also be matched by terminate_faceter.
    if (s.reference_count++ == 0) {
        s.success = 1;
        // Using &= rather than && makes all three subsystems start even if one fails, which
        // matches the stop, where all three are terminated.
        s.success &= initialize_intersectors() ? 1 : 0;
        s.success &= initialize_kernel() ? 1 : 0;
        s.success &= initialize_spline() ? 1 : 0;
        api_frame("initialise_faceter", [&] {
            s.library_table = new REFINEMENT_ARRAY;
            auto* all = new REFINEMENT;
            all->set_surf_mode(YF_SURF_ALL);
            s.library_table->insert(all, YF_SURF_ALL);
            auto* spline_refinement = new REFINEMENT;
            spline_refinement->set_surf_mode(YF_SURF_SPLINE);
            spline_refinement->set_grid_mode(YF_GRID_INTERIOR);
            spline_refinement->set_triang_mode(YF_TRIANG_ALL);
            spline_refinement->set_normal_tol(15.0);
            spline_refinement->set_adjust_mode(YF_ADJUST_NON_GRID);
            s.library_table->insert(spline_refinement, YF_SURF_SPLINE);
            // Left empty on purpose: get_default_refinement goes on to the library table until the
            // application sets something.
            s.default_table = new REFINEMENT_ARRAY;
            // Built directly, because create_vertex_template refuses a count of 0.
            s.library_template = new VERTEX_TEMPLATE(0, nullptr);
            // Takes a second use count on the library template; terminate_faceter gives back both.
            s.default_template = s.library_template->share();
            s.environment = YF_ENVIRONMENT();
            if (wants_default) {
                s.default_manager = new PPM_ON_FACE_MESH_MANAGER;
                s.environment.set_mesh_manager(s.default_manager);
            }
        });
    }
    // Also applies to nested starts: a later call with its own manager replaces the current one
    // for everybody, whereas a later default request leaves it in place.
    if (s.success && !wants_default) s.environment.set_mesh_manager(manager);
    return s.success;
}

int initialize_faceter() { return initialise_faceter(yf_default_manager_request); }

int terminate_faceter() {
    faceter_state& s = state();
    // A stop without a start is refused, which keeps the count from going negative.
    if (s.reference_count == 0) return 0;
    if (--s.reference_count > 0) return 1;
    // Both resets must come first, while the tables and the library template still exist. They
    // release the application's settings and put the default template back on the library's.
    set_default_vertex_template(nullptr);
    set_default_refinement(nullptr);
    if (s.library_table != nullptr) {
        for (YF_SURF_MODE m : yf_surf_modes_in_order) {
            REFINEMENT* r = nullptr;
            if (s.library_table->read(m, r) && r != nullptr) {
                r->remove(1);
                // The slot is emptied after the release, so the table holds no pointer to a freed
                // refinement when it is deleted.
                s.library_table->insert(nullptr, m);
            }
        }
    }
    delete s.library_table;
    delete s.default_table;
    s.library_table = s.default_table = nullptr;
    if (s.library_template != nullptr) s.library_template->remove(1);
    // After the reset above this is normally the library template again, so the two remove calls
    // give back the two counts taken at the start.
    if (s.default_template != nullptr) s.default_template->remove(1);
    s.library_template = s.default_template = nullptr;
    if (s.default_manager != nullptr) {
        // The environment outlives this stop, so it must not keep a pointer to the manager about
        // to be deleted. A manager supplied by the caller stays set and is not deleted.
        if (s.environment.get_mesh_manager() == s.default_manager) s.environment.set_mesh_manager(nullptr);
        delete s.default_manager;
        s.default_manager = nullptr;
    }
    yf_sarr_free_storage();
    int result = 1;
    result &= terminate_intersectors() ? 1 : 0;
    result &= terminate_kernel() ? 1 : 0;
    result &= terminate_spline() ? 1 : 0;
    return result;
}

int yf_faceter_started() { return state().library_table != nullptr ? 1 : 0; }
int mark_faceted_faces(int on) {
    state().mark = on;
    return 1;
}
int yf_mark() { return state().mark; }
void set_incremental(int on) { state().incremental = on; }
int incremental() { return state().incremental; }
// Returned by reference, as is the point counter below, so pipeline stages can change the running
// state directly.
int& yf_grid_to_edges_flag() { return state().grid_to_edges; }
int& yf_point_id_counter() { return state().point_id; }
REFINEMENT_ARRAY* yf_library_refinements() { return state().library_table; }
REFINEMENT_ARRAY* yf_default_refinements() { return state().default_table; }

// Empties each default slot that holds this refinement and returns how many there were, for
// example 2 if it served two modes. Unlike set_default_for_mode it does not call remove, so the
// use count stays as it was.
int yf_forget_default_refinement(REFINEMENT* refinement) {
    REFINEMENT_ARRAY* table = state().default_table;
    if (table == nullptr || refinement == nullptr) return 0;
    int held = 0;
    for (YF_SURF_MODE m : yf_surf_modes_in_order) {
        REFINEMENT* entry = nullptr;
        if (table->read(m, entry) && entry == refinement) {
            table->insert(nullptr, m);
            ++held;
        }
    }
    return held;
}
// Gives write access to the slot itself. Whoever assigns through it must also share the new
// template and release the old one, as set_default_vertex_template does.
VERTEX_TEMPLATE*& yf_default_vertex_template_slot() { return state().default_template; }
VERTEX_TEMPLATE* yf_library_vertex_template() { return state().library_template; }
