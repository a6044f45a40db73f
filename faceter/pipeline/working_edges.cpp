// Working edges and the edge stages of a faceting run: collection with the tightest
// tolerances of the faces of each edge, one discretisation per edge, and grading at vertices.
#include "pipeline/working_edges.hxx"

#include <cstdint>

#include "pipeline/edge_discretise.hxx"
#include "meshor/faceter_attribs.hxx"
#include "meshor/mesh_manager.hxx"
#include "meshor/refinement.hxx"
#include "pipeline/working_face.hxx"
#include "solcore/topology.hxx"


// Collects the edges of a run's faces once each with the tightest tolerances asked for,
// discretises those not kept, and grades them at coedge heads. The set finds an entry by its model
// edge through a hash table, while a separate list keeps the order of insertion for traversal, so
// point numbering does not depend on addresses. Collection has to be complete before subdivision,
// since a later face may still tighten an edge. The coedge count walks the partner ring until it
// closes or ends, with a step limit against rings that never return to their start.
int YF_WORKING_EDGE::get_coedge_count() const {
    if (edge_ == nullptr || edge_->coedge() == nullptr) return 0;
    int n = 0;
    COEDGE* first = edge_->coedge();
    COEDGE* c = first;
    for (int guard = 0; c != nullptr && guard < (1 << 20); ++guard) {
        ++n;
        c = c->partner();
        if (c == first) break;
    }
    return n;
}

// Zero or negative means no limit, both for the stored value and the new one. Starting from 0, the
// values 0.5, 0.2, 0 and 0.3 leave 0.5, 0.2, 0.2 and 0.2.
void YF_WORKING_EDGE::apply_tolerances(double surface_tol, double max_edge_length, double normal_tol) {
    auto tighten = [](double& stored, double value) {
        if (value > 0.0 && (stored <= 0.0 || stored > value)) stored = value;
    };
    tighten(surface_tol_, surface_tol);
    tighten(max_edge_length_, max_edge_length);
    tighten(normal_tol_, normal_tol);
}

// Members are keyed by the address of the model edge. Its lowest four bits are dropped because
// alignment makes them nearly the same for all edges, which would crowd the buckets.
unsigned long YF_WORKING_EDGE_SET::hash(const void* key, unsigned) {
    const EDGE* e = static_cast<const YF_WORKING_EDGE*>(key)->get_modeler_edge();
    return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(e) >> 4);
}

// Addresses are compared as integers, which gives a consistent order even for edges from unrelated
// allocations.
int YF_WORKING_EDGE_SET::compare(const void* key, const void* member) {
    auto a = reinterpret_cast<std::uintptr_t>(static_cast<const YF_WORKING_EDGE*>(key)->get_modeler_edge());
    auto b = reinterpret_cast<std::uintptr_t>(static_cast<const YF_WORKING_EDGE*>(member)->get_modeler_edge());
    return a < b ? -1 : (a > b ? 1 : 0);
}

void YF_WORKING_EDGE_SET::free_member(void* member) { delete static_cast<YF_WORKING_EDGE*>(member); }

// The hash table serves lookups and the list serves traversal. Callers must make sure the edge is
// absent first, or the list would visit it twice.
void YF_WORKING_EDGE_SET::add(void* member) {
    YF_IHASH_HEADER::add(member);
    order_.push_back(static_cast<YF_WORKING_EDGE*>(member));
}

int YF_WORKING_EDGE_SET::read_traversal(void*& out) {
    if (cursor_ >= order_.size()) {
        out = nullptr;
        return 0;
    }
    out = order_[cursor_++];
    return 1;
}

// The temporary key carries nothing but the edge, which is enough because hash and compare look at
// nothing else.
YF_WORKING_EDGE* YF_WORKING_EDGE_SET::find(const EDGE* edge) {
    YF_WORKING_EDGE key(const_cast<EDGE*>(edge));
    void* found = nullptr;
    return search(&key, found) ? static_cast<YF_WORKING_EDGE*>(found) : nullptr;
}

// The count rises with each counted call, not just on insertion, so it tells how often the run's
// faces use the edge.
YF_WORKING_EDGE* YF_WORKING_EDGE_SET::find_or_add_working_edge(EDGE* edge, int count_it) {
    YF_WORKING_EDGE* w = find(edge);
    if (w == nullptr) {
        w = new YF_WORKING_EDGE(edge);
        add(w);
    }
    if (count_it) w->add_count();
    return w;
}

int YF_WORKING_EDGE_SET::read(YF_WORKING_EDGE*& edge) {
    void* p = nullptr;
    const int r = read_traversal(p);
    edge = static_cast<YF_WORKING_EDGE*>(p);
    return r;
}

int YF_WORKING_EDGE_SET::read(YF_WORKING_EDGE*& edge, EDGE*& model_edge, double& surface_tol,
                              double& max_edge_length, double& normal_tol, int& count) {
    if (!read(edge)) {
        model_edge = nullptr;
        surface_tol = max_edge_length = normal_tol = 0.0;
        count = 0;
        return 0;
    }
    model_edge = edge->get_modeler_edge();
    surface_tol = edge->get_surface_tol();
    max_edge_length = edge->get_max_edge_length();
    normal_tol = edge->get_normal_tol();
    count = edge->get_count();
    return 1;
}

void yf_collect_face_edges(FACE* face, YF_WORKING_EDGE_SET* set, double surface_tol, double max_edge_length,
                           double normal_tol) {
    if (face == nullptr) return;
    yf_for_each_face_coedge(face, [&](COEDGE* c) {
        if (c->edge() == nullptr) return;
        // This runs once per coedge, so a seam edge met twice in one face counts 2. Applying the
        // same tolerances again changes nothing.
        set->find_or_add_working_edge(c->edge(), 1)->apply_tolerances(surface_tol, max_edge_length, normal_tol);
    });
}

// The caller owns the returned set. The grid flag is only ever raised here, so it must be
// initialised beforehand, and every face needs a refinement because it is read without a test.
YF_WORKING_EDGE_SET* yf_collect_working_edges(YF_WORKING_FACE_SET* faces, int& grid_to_edges) {
    auto* set = new YF_WORKING_EDGE_SET(499);
    faces->for_each([&](YF_WORKING_FACE* f) {
        const REFINEMENT* r = f->get_refinement();
        if (r->get_grid_mode() == YF_GRID_TO_EDGES) grid_to_edges = 1;
        yf_collect_face_edges(f->get_face(), set, r->get_surface_tol(), r->get_max_edge_length(),
                              r->get_normal_tol());
    });
    return set;
}

void yf_subdivide_working_edges(MESH_MANAGER* manager, int& next_point_id, YF_WORKING_EDGE_SET* edges) {
    // The cursor stays at the end after a full pass, so without the reset a second pass would
    // visit nothing.
    edges->reset_traversal();
    YF_WORKING_EDGE* w = nullptr;
    EDGE* edge = nullptr;
    double stol = 0.0, hmax = 0.0, ntol = 0.0;
    int count = 0;
    while (edges->read(w, edge, stol, hmax, ntol, count)) {
        const int coedges = w->get_coedge_count();
        // Both counts go to the manager: uses within this run and coedges in the whole model. If
        // they differ, faces outside the run share the edge. Without a manager the edge is always
        // discretised anew.
        const YF_EDGE_DIRECTIVE keep =
            manager != nullptr ? manager->check_edge_refinement(edge, stol, hmax, ntol, count, coedges) : 0;
        YF_POINT* first = nullptr;
        YF_POINT* last = nullptr;
        // Keeping an edge takes both the manager's consent and points already on it; an edge
        // without points is discretised even if the answer was to keep it.
        if (keep == 1 && YF_POINT::find(edge, 0, first, last)) {
            w->set_lock(1);
            continue;
        }
        w->set_lock(0);
        // Marking comes first because the two splitting steps refine the chords it creates.
        yf_mark_edge_to_tol(edge, next_point_id, stol, hmax, ntol);
        yf_split_chords_on_faces(edge, stol, ntol);
        yf_split_seam_corner_chords(edge);
    }
}

void yf_grade_working_edges(MESH_MANAGER* manager, YF_WORKING_FACE_SET* faces) {
    double g = 1.1;
    if (manager == nullptr || !manager->need_edge_grading(g)) return;
    faces->for_each([&](YF_WORKING_FACE* f) {
        // Each face starts again from the run's value, so a change the manager makes for one face
        // does not carry over to the next.
        double v = g;
        if (!manager->need_edge_grading_on_face(f->get_face(), f->get_refinement(), v)) return;
        yf_for_each_face_coedge(f->get_face(), [&](COEDGE* c) { yf_grade_coedge_head(c, v); });
    });
}
