// Refinement, vertex-template and facet access: attachment to owners through the faceter's
// attributes, the application's defaults, and the meshes attached to faces.
#include "meshor/faceting_access.hxx"

#include <cstdint>

#include "pipeline/edge_discretise.hxx"
#include "meshor/faceter_attribs.hxx"
#include "meshor/faceting_driver.hxx"
#include "meshor/polygon_point_mesh.hxx"
#include "meshor/refinement.hxx"
#include "meshor/vertex_template.hxx"
#include "pipeline/working_face.hxx"
#include "solcore/topology.hxx"

namespace {

// Attaches refinements and vertex templates to topology, keeps the application's default settings,
// and collects or deletes the meshes attached to faces. Setters walk down from body to lump, shell
// and face when propagating, and write through yf_update; getters read back through yf_query.
// Defaults live in slots owned by the faceting driver, so the default functions depend on the
// faceter having been started. Mesh collection starts at single faces and merges upward, each
// level building a new mesh from its children's.
long face_key(const FACE* face) { return static_cast<long>(reinterpret_cast<std::intptr_t>(face)); }

// Attaches the setting to every child first (with propagation), then to the owner; 1 only when
// every attachment succeeded.
template <class Setting>
int attach_to_shell(SHELL* shell, Setting* s, int propagate) {
    if (shell == nullptr) return 0;
    int ok = 1;
    // A child that fails only clears ok; the walk still goes on to the remaining faces.
    if (propagate)
        for (FACE* f = shell->first_face(); f != nullptr; f = f->next_face()) ok &= yf_update(f, s) ? 1 : 0;
    // The bitwise & evaluates yf_update for the shell even when a face has failed; with && the
    // shell would then be skipped.
    return ok & (yf_update(shell, s) ? 1 : 0);
}

template <class Setting>
int attach_to_lump(LUMP* lump, Setting* s, int propagate) {
    if (lump == nullptr) return 0;
    int ok = 1;
    if (propagate)
        for (SHELL* sh = lump->shell(); sh != nullptr; sh = sh->next()) ok &= attach_to_shell(sh, s, 1);
    return ok & (yf_update(lump, s) ? 1 : 0);
}

template <class Setting>
int attach_to_body(BODY* body, Setting* s, int propagate) {
    if (body == nullptr) return 0;
    int ok = 1;
    if (propagate)
        for (LUMP* l = body->lump(); l != nullptr; l = l->next()) ok &= attach_to_lump(l, s, 1);
    return ok & (yf_update(body, s) ? 1 : 0);
}

// Changes one slot and the use counts that go with it. The early return for an unchanged entry
// matters: the old entry is released before the new one is shared, so setting the same object
// again could otherwise destroy it between the two steps.
void set_default_for_mode(REFINEMENT_ARRAY* table, REFINEMENT* r, YF_SURF_MODE m) {
    REFINEMENT* old = nullptr;
    table->read(m, old);
    if (old == r) return;
    if (old != nullptr) old->remove(1);
    if (r != nullptr) r->share();
    table->insert(r, m);
}

// A template must contain token 0 somewhere: {3, 0} passes and {3, 4} does not. A null array has
// no tokens and fails whatever the count.
bool has_position_token(int count, const int tokens[]) {
    for (int i = 0; tokens != nullptr && i < count; ++i)
        if (tokens[i] == 0) return true;
    return false;
}

}  // namespace

int create_refinement(REFINEMENT*& refinement) {
    refinement = new REFINEMENT;
    return refinement != nullptr ? 1 : 0;
}

int modify_refinement(REFINEMENT* r, double flatness, double aspect_ratio, double surface_deviation,
                      double normal_deviation, double silhouette, double pixel_area, int minimum_level,
                      int maximum_level, int mode) {
    if (r == nullptr) return 0;
    // Batch mode brackets all nine setters, so nothing may return between the two set_batch_update
    // calls, or the refinement would stay in batch mode.
    r->set_batch_update(1);
    r->set_flatness(static_cast<float>(flatness));
    r->set_aspect_ratio(static_cast<float>(aspect_ratio));
    r->set_surface_deviation(static_cast<float>(surface_deviation));
    r->set_normal_deviation(static_cast<float>(normal_deviation));
    r->set_silhouette(static_cast<float>(silhouette));
    r->set_pixel_area(static_cast<float>(pixel_area));
    r->set_minimum_level(minimum_level);
    r->set_maximum_level(maximum_level);
    r->set_mode(mode);
    r->set_batch_update(0);
    return 1;
}

int set_body_refinement(BODY* body, REFINEMENT* r, int propagate) { return attach_to_body(body, r, propagate); }
int set_lump_refinement(LUMP* lump, REFINEMENT* r, int propagate) { return attach_to_lump(lump, r, propagate); }
int set_shell_refinement(SHELL* shell, REFINEMENT* r, int propagate) { return attach_to_shell(shell, r, propagate); }
int set_face_refinement(FACE* face, REFINEMENT* r) { return face != nullptr && yf_update(face, r) ? 1 : 0; }

// Dispatches on the kind of entity; propagate has no effect for a face. The result 1 means that
// the kind was one of these four, so call the typed setter directly when the outcome of the
// attachment matters.
int set_entity_refinement(ENTITY* entity, REFINEMENT* r, int propagate) {
    if (entity == nullptr) return 0;
    if (is_FACE(entity)) set_face_refinement(static_cast<FACE*>(entity), r);
    else if (is_BODY(entity)) set_body_refinement(static_cast<BODY*>(entity), r, propagate);
    else if (is_SHELL(entity)) set_shell_refinement(static_cast<SHELL*>(entity), r, propagate);
    else if (is_LUMP(entity)) set_lump_refinement(static_cast<LUMP*>(entity), r, propagate);
    else return 0;
    return 1;
}

// Clears r first, so a caller never sees a stale pointer after a 0. Success needs both a query
// that succeeds and a non-null refinement.
int get_entity_refinement(ENTITY* entity, REFINEMENT*& r, YF_SURF_MODE mode) {
    r = nullptr;
    if (entity == nullptr) return 0;
    return yf_query(entity, r, mode) && r != nullptr ? 1 : 0;
}
int get_body_refinement(BODY* body, REFINEMENT*& r, YF_SURF_MODE mode) { return get_entity_refinement(body, r, mode); }
int get_lump_refinement(LUMP* lump, REFINEMENT*& r, YF_SURF_MODE mode) { return get_entity_refinement(lump, r, mode); }
int get_shell_refinement(SHELL* shell, REFINEMENT*& r, YF_SURF_MODE mode) {
    return get_entity_refinement(shell, r, mode);
}
int get_face_refinement(FACE* face, REFINEMENT*& r, YF_SURF_MODE mode) { return get_entity_refinement(face, r, mode); }

// A refinement replaces only the slot for its own surface mode, while null empties the slots of
// every mode in yf_surf_modes_in_order. Returns 0 when there is no default table, which is the
// case before the first start and after the last stop.
int set_default_refinement(REFINEMENT* r) {
    REFINEMENT_ARRAY* table = yf_default_refinements();
    if (table == nullptr) return 0;
    if (r != nullptr) {
        set_default_for_mode(table, r, r->get_surf_mode());
    } else {
        for (YF_SURF_MODE m : yf_surf_modes_in_order) set_default_for_mode(table, nullptr, m);
    }
    return 1;
}

// The application's table is asked first and the library's second. The result is 1 even when
// neither has an entry, so callers must test r itself.
int get_default_refinement(REFINEMENT*& r, YF_SURF_MODE mode) {
    r = nullptr;
    if (REFINEMENT_ARRAY* d = yf_default_refinements()) r = d->find(mode);
    if (r == nullptr)
        if (REFINEMENT_ARRAY* l = yf_library_refinements()) r = l->find(mode);
    return 1;
}

int create_vertex_template(int count, int tokens[], VERTEX_TEMPLATE*& result) {
    result = nullptr;
    // The tokens are checked before anything is allocated, so a refusal leaves result null.
    if (count <= 0 || !has_position_token(count, tokens)) return 0;
    result = new VERTEX_TEMPLATE(count, tokens);
    return 1;
}

int modify_vertex_template(int count, int tokens[], VERTEX_TEMPLATE* vt) {
    // The checks come before modify, so refused tokens leave the existing template as it was.
    if (vt == nullptr || count <= 0 || !has_position_token(count, tokens)) return 0;
    vt->modify(count, tokens);
    return 1;
}

int set_body_vertex_template(BODY* body, VERTEX_TEMPLATE* vt, int propagate) {
    return attach_to_body(body, vt, propagate);
}
int set_lump_vertex_template(LUMP* lump, VERTEX_TEMPLATE* vt, int propagate) {
    return attach_to_lump(lump, vt, propagate);
}
int set_shell_vertex_template(SHELL* shell, VERTEX_TEMPLATE* vt, int propagate) {
    return attach_to_shell(shell, vt, propagate);
}
int set_face_vertex_template(FACE* face, VERTEX_TEMPLATE* vt) { return face != nullptr && yf_update(face, vt) ? 1 : 0; }

namespace {
int get_template(ENTITY* owner, VERTEX_TEMPLATE*& vt) {
    vt = nullptr;
    return owner != nullptr && yf_query(owner, vt) && vt != nullptr ? 1 : 0;
}
}  // namespace

int get_body_vertex_template(BODY* body, VERTEX_TEMPLATE*& vt) { return get_template(body, vt); }
int get_lump_vertex_template(LUMP* lump, VERTEX_TEMPLATE*& vt) { return get_template(lump, vt); }
int get_shell_vertex_template(SHELL* shell, VERTEX_TEMPLATE*& vt) { return get_template(shell, vt); }
int get_face_vertex_template(FACE* face, VERTEX_TEMPLATE*& vt) { return get_template(face, vt); }

int set_default_vertex_template(VERTEX_TEMPLATE* vt) {
    // The slot is a reference into the driver's state, so assigning to it changes the default for
    // later runs. Null selects the library template, so between start and stop the slot is not
    // emptied.
    VERTEX_TEMPLATE*& slot = yf_default_vertex_template_slot();
    VERTEX_TEMPLATE* next = vt != nullptr ? vt : yf_library_vertex_template();
    if (next == slot) return 1;
    // The new template is shared before the old one is released; the equality test above keeps the
    // counts unchanged when nothing changes.
    if (next != nullptr) next->share();
    if (slot != nullptr) slot->remove(1);
    slot = next;
    return 1;
}

int get_default_vertex_template(VERTEX_TEMPLATE*& vt) {
    VERTEX_TEMPLATE* slot = yf_default_vertex_template_slot();
    // The library template is reported as null, which mirrors the setter: setting null and then
    // reading gives null back.
    vt = slot == yf_library_vertex_template() ? nullptr : slot;
    return 1;
}

// These four conversions to the base pointer let code that sees only forward declarations pass
// topology as ENTITY; the conversion itself needs the full class definitions.
ENTITY* yf_body_to_entity(BODY* body) { return body; }
ENTITY* yf_lump_to_entity(LUMP* lump) { return lump; }
ENTITY* yf_shell_to_entity(SHELL* shell) { return shell; }
ENTITY* yf_face_to_entity(FACE* face) { return face; }

// The return value only tells whether a face was given; the answer is in has_mesh, which is 0 for
// a null face too.
int faceted_face(FACE* face, int& has_mesh) {
    has_mesh = 0;
    if (face == nullptr) return 0;
    MESH* mesh = nullptr;
    has_mesh = yf_query(face, face_key(face), 0, mesh) && mesh != nullptr ? 1 : 0;
    return 1;
}

int get_face_facets(FACE* face, POLYGON_POINT_MESH*& result, int) {
    // The mesh is allocated before the null test, so the caller receives an object to dispose of
    // even when the result is 0.
    result = new POLYGON_POINT_MESH;
    if (face == nullptr) return 0;
    MESH* mesh = nullptr;
    if (yf_query(face, face_key(face), 0, mesh) && mesh != nullptr) {
        // An attached mesh of another type fails the cast, and the face then contributes an empty
        // mesh while still returning 1.
        if (auto* own = dynamic_cast<POLYGON_POINT_MESH*>(mesh)) {
            POLYGON_POINT_MESH* source = own;
            result->concatenate(source, 0);
        }
    }
    BODY* body = yf_body_of_face(face);
    // The body's transform is applied here and at no higher level. Shell, lump and body collection
    // all come down to this function, so transforming there as well would move the points twice.
    if (body != nullptr && body->transform() != nullptr) result->transform(body->transform()->transform());
    return 1;
}

namespace {

// A new mesh into which the meshes collected from each child (first, then next) are moved.
template <class Child, class Next, class Collect>
int collect_children(bool has_owner, Child* first, Next next, Collect collect, POLYGON_POINT_MESH*& result) {
    result = new POLYGON_POINT_MESH;
    if (!has_owner) return 0;
    for (Child* c = first; c != nullptr; c = next(c)) {
        POLYGON_POINT_MESH* part = nullptr;
        // The collector allocates part on every path, so there is always a mesh to concatenate, if
        // only an empty one.
        collect(c, part, 0);
        result->concatenate(part, 1);
    }
    return 1;
}

}  // namespace

int get_shell_facets(SHELL* shell, POLYGON_POINT_MESH*& result, int) {
    // The arguments are evaluated before the call, so the null test is needed here as well;
    // has_owner lets collect_children tell a null owner (0) from one without children (1).
    return collect_children(
        shell != nullptr, shell != nullptr ? shell->face_list() : nullptr, [](FACE* f) { return f->next_face(); },
        get_face_facets, result);
}

int get_lump_facets(LUMP* lump, POLYGON_POINT_MESH*& result, int) {
    return collect_children(
        lump != nullptr, lump != nullptr ? lump->shell() : nullptr, [](SHELL* s) { return s->next(); },
        get_shell_facets, result);
}

int get_body_facets(BODY* body, POLYGON_POINT_MESH*& result, int) {
    return collect_children(
        body != nullptr, body != nullptr ? body->lump() : nullptr, [](LUMP* l) { return l->next(); },
        get_lump_facets, result);
}

int delete_face_facets(FACE* face) { return yf_delete_facets(face); }

int delete_shell_facets(SHELL* shell) {
    // Having nothing to delete counts as success, unlike the setters, which return 0 for a null
    // owner.
    if (shell == nullptr) return 1;
    int ok = 1;
    // The result is reduced to 0 or 1 before the &, since a success value of 2 would give 1 & 2 =
    // 0.
    for (FACE* f = shell->first_face(); f != nullptr; f = f->next_face()) ok &= delete_face_facets(f) ? 1 : 0;
    return ok;
}

int delete_lump_facets(LUMP* lump) {
    if (lump == nullptr) return 1;
    int ok = 1;
    for (SHELL* s = lump->shell(); s != nullptr; s = s->next()) ok &= delete_shell_facets(s);
    return ok;
}

int delete_body_facets(BODY* body) {
    if (body == nullptr) return 1;
    int ok = 1;
    for (LUMP* l = body->lump(); l != nullptr; l = l->next()) ok &= delete_lump_facets(l);
    return ok;
}

// Numbers faces from 0 in traversal order, with one counter running on across shells and lumps.
// With two lumps of six faces each, index 7 passes 0 to 5 in the first lump and finds the second
// face of the other. Each loop stops once found is set; an index past the end gives null.
FACE* yf_get_indexed_face(ENTITY* entity, int index) {
    if (entity == nullptr || index < 0) return nullptr;
    int i = 0;
    FACE* found = nullptr;
    auto visit_shell = [&](SHELL* s) {
        for (FACE* f = s->first_face(); f != nullptr && found == nullptr; f = f->next_face())
            if (i++ == index) found = f;
    };
    auto visit_lump = [&](LUMP* l) {
        for (SHELL* s = l->shell(); s != nullptr && found == nullptr; s = s->next()) visit_shell(s);
    };
    if (is_BODY(entity)) {
        for (LUMP* l = static_cast<BODY*>(entity)->lump(); l != nullptr && found == nullptr; l = l->next())
            visit_lump(l);
    } else if (is_LUMP(entity)) {
        visit_lump(static_cast<LUMP*>(entity));
    } else if (is_SHELL(entity)) {
        visit_shell(static_cast<SHELL*>(entity));
    } else if (is_FACE(entity)) {
        if (index == 0) found = static_cast<FACE*>(entity);
    }
    return found;
}

int yf_transform_edge_points(EDGE* edge, transf& t) { return yf_edge_transform(edge, t); }
