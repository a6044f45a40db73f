// Face output: numbers the nodes of a meshed face, announces them to the mesh manager and walks
// the face loops of the graph as polygons, chained into strips or fans as the manager asks.
#include "output/face_output.hxx"

#include <cmath>
#include <vector>

#include "meshor/faceter_attribs.hxx"
#include "meshor/mesh_manager.hxx"
#include "meshor/refinement.hxx"
#include "mesh_engine/vu_array.hxx"
#include "mesh_engine/vu_model_links.hxx"
#include "pipeline/working_face.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace {

// Sends a meshed face to a mesh manager in two passes over the node graph. The node pass asks the
// manager for a handle per mesh node and stores it in the user pointer of the uses round that
// vertex; the polygon pass then walks the face loops and sends those handles back, or evaluated
// coordinates. Both keep their progress in the graph itself: pmark says that a use is labelled,
// the mark that a loop has been visited. Indexed polygons therefore need the node pass first.
// Counts, when asked for, come from running the same passes against a counting manager beforehand.
constexpr int lock_output = 2;
constexpr int lock_pass = 1;

// Vertex loops and face loops are walked with the set's size as bound.
// Walks the loop of start along the given link (vertex or face successor) once round.
template <class Fn>
void for_each_in_loop(YF_VU_NODE* start, YF_VU_NODE* (YF_VU_NODE::*link)() const, int bound, Fn fn) {
    YF_VU_NODE* e = start;
    for (int i = 0; i < bound; ++i) {
        fn(e);
        // The link is read after fn has run, so a callback must not relink the use it is given.
        e = (e->*link)();
        if (e == start) return;
    }
    yf_report_walk_limit();
}

template <class Fn>
void for_each_in_vertex_loop(YF_VU_NODE* start, int bound, Fn fn) {
    for_each_in_loop(start, &YF_VU_NODE::vsucc, bound, fn);
}

template <class Fn>
void for_each_in_face_loop(YF_VU_NODE* start, int bound, Fn fn) {
    for_each_in_loop(start, &YF_VU_NODE::fsucc, bound, fn);
}

int ring_bound(const YF_VU_NODE* n) {
    // Every loop is shorter than the number of nodes ever made in any set; the id field of a
    // node counts them.
    (void)n;
    // A fixed 4194304 whatever n is: it stops a loop that never closes, and is not a measured
    // size.
    return 1 << 22;
}

YF_VU_NODE* first_unlabelled_interior(YF_VU_NODE* v) {
    YF_VU_NODE* found = nullptr;
    for_each_in_vertex_loop(v, ring_bound(v), [&](YF_VU_NODE* e) {
        if (found == nullptr && !e->get_exterior() && !e->get_pmark()) found = e;
    });
    return found;
}

void label(YF_VU_NODE* e, void* handle) {
    e->set_user_ptr(handle);
    e->set_pmark(1);
}

// With dup set, one call labels just the interior uses whose parameters agree with those of the
// first unlabelled one. If a vertex has uses at u = 0 and u = 1, one call labels one group and a
// later call the other, so they get separate handles. Exterior uses keep the first handle they
// receive. Without dup, all interior uses take the handle, even if labelled before.
void label_one_loop(YF_VU_NODE* v, void* handle, int dup, std::vector<YF_VU_NODE*>& pending) {
    YF_VU_NODE* r = dup ? first_unlabelled_interior(v) : nullptr;
    const double r_u = r != nullptr ? r->u() : 0.0, r_v = r != nullptr ? r->v() : 0.0;
    for_each_in_vertex_loop(v, ring_bound(v), [&](YF_VU_NODE* e) {
        if (e->get_exterior()) {
            if (!e->get_pmark()) label(e, handle);
        } else if (!dup || (r != nullptr && std::fabs(e->u() - r_u) < resabs && std::fabs(e->v() - r_v) < resabs)) {
            label(e, handle);
        }
    });
    for_each_in_vertex_loop(v, ring_bound(v), [&](YF_VU_NODE* e) {
        if (!e->get_null()) return;
        YF_VU_NODE* f = e->fsucc();
        if (!f->get_pmark()) pending.push_back(f);
    });
}

class node_pass {
public:
    node_pass(YF_WORKING_FACE* face, MESH_MANAGER* manager, MESH_MANAGER* receiver, int mode)
        : face_(face), manager_(manager), receiver_(receiver), mode_(mode) {}

    void run(int& count) {
        YF_VU_SET* set = face_->get_vu_set();
        void* n = receiver_->null_node_id();
        set->for_each_live([&](YF_VU_NODE* v) {
            v->set_user_ptr(n);
            v->set_pmark(0);
        });
        // count is both the running total and the index given to the manager, so it starts from 0
        // here.
        count = 0;
        dup_ = manager_->need_duplicate_indexed_nodes_on_surface_seams();
        set->for_each_live([&](YF_VU_NODE* v) {
            if (!v->get_vert()) return;
            if (!v->get_pmark()) announce(v, evaluation_node(v), count);
            if (v->get_null()) return;
            // Walks back along the face loop to the previous node with get_vert set, so the nodes
            // inside one edge are announced one after another.
            YF_VU_NODE* w = v->fpred();
            for (int i = 0; i < ring_bound(w) && !w->get_vert(); ++i) {
                announce(w, evaluation_node(w), count);
                w = w->fpred();
            }
        });
        set->for_each_live([&](YF_VU_NODE* v) {
            if (!v->get_pmark()) announce(v, v, count);
        });
        if (receiver_->need_edge_indices()) announce_edge_indices(set, n);
    }

private:
    YF_VU_NODE* evaluation_node(YF_VU_NODE* v) const {
        if (!dup_) return v;
        // label_one_loop picks its reference use the same way, so the point evaluated is the one
        // whose copies get the handle.
        YF_VU_NODE* r = first_unlabelled_interior(v);
        return r != nullptr ? r : v;
    }

    void announce(YF_VU_NODE* v, YF_VU_NODE* at, int& count) {
        PAR_POS uv;
        position pos;
        unit_vector normal;
        if (mode_ != YF_OUTPUT_COUNT) face_->eval_external(at, uv, pos, normal);
        void* h = receiver_->announce_indexed_node(count, par_pos(uv.u, uv.v), pos, normal);
        yf_label_vertex_loop(v, h, dup_);
        ++count;
    }

    void announce_edge_indices(YF_VU_SET* set, void* n) {
        set->for_each_live([&](YF_VU_NODE* v) {
            if (!v->get_vert()) return;
            YF_VU_NODE* p = v->fpred();
            if (p->get_null()) return;
            YF_VU_NODE* q = p;
            // Finds the far end of the edge that ends at v. For a face loop q, a, p, v with
            // get_vert set at q and v, the first walk goes back from p to q, the second steps over
            // collapsed edges, and the handles of v, p, a, q are sent. With no node between, p
            // equals q and the null id replaces both neighbours.
            for (int i = 0; i < ring_bound(q) && !q->get_vert(); ++i) q = q->fpred();
            for (int i = 0; i < ring_bound(q) && q->get_null(); ++i) q = q->fsucc();
            YF_VU_NODE* a = q->fsucc();
            void* hp = p->get_user_ptr();
            void* ha = a->get_user_ptr();
            if (p == q) hp = ha = n;
            receiver_->announce_edge_indices(reinterpret_cast<ENTITY*>(v->vsucc()->get_model_ptr()),
                                             v->get_user_ptr(), hp, ha, q->get_user_ptr());
        });
    }

    YF_WORKING_FACE* face_;
    MESH_MANAGER* manager_;
    MESH_MANAGER* receiver_;
    int mode_;
    int dup_ = 0;
};

// Whether the polygon edge starting at u lies on the face boundary.
bool edge_on_boundary(YF_VU_NODE* u) {
    YF_VU_NODE* m = u->edge_mate();
    if (m->get_exterior()) return true;
    // With a collapsed edge next to this one, the mate itself need not be exterior; these tests
    // look past a null use at either end for the exterior loop.
    if (u->vpred()->get_null() && m->vsucc()->get_exterior()) return true;
    YF_VU_NODE* mp = m->fpred();
    return mp->get_null() && mp->vsucc()->get_exterior();
}

class polygon_pass {
public:
    polygon_pass(YF_WORKING_FACE* face, MESH_MANAGER* manager, int mode)
        : face_(face), manager_(manager), mode_(mode) {}

    void run(int& ipoly, int& npolynode) {
        YF_VU_SET* set = face_->get_vu_set();
        polyedges_ = manager_->need_indexed_polyedges();
        set->clear_markers();
        // From here pmark means that a use carries an edge handle, so the marks left by the node
        // pass must go; the node handles stay in the user pointers.
        if (polyedges_) set->clear_pmark();
        const int order = manager_->query_search_order();
        if (mode_ != YF_OUTPUT_COUNT) manager_->announce_polygon_model_face(face_->get_face());
        set->for_each_live([&](YF_VU_NODE* n) { sequence(n, order, ipoly, npolynode); });
    }

private:
    // Outputs a chain of polygons that share edges, starting at n. s tells the manager how a
    // polygon joins: -1 starts a new chain, otherwise it is the corner of the previous polygon at
    // which the shared edge begins. A loop is marked before it is sent, so a chain cannot return
    // to it, and the chain ends on reaching a loop already marked or exterior.
    void sequence(YF_VU_NODE* n, int order, int& ipoly, int& npolynode) {
        YF_VU_NODE* r = n;
        int s = -1;
        int alternate = 0;
        for (int step = 0; step < ring_bound(n) && !r->marked() && !r->get_exterior(); ++step) {
            int z = 0, c = 0;
            for_each_in_face_loop(r, ring_bound(r), [&](YF_VU_NODE* e) {
                e->set_mark(1);
                if (e->get_null()) ++z;
                else ++c;
            });
            YF_VU_NODE* last = nullptr;
            // A loop with fewer than three uncollapsed corners is marked but not sent, and takes
            // no polygon number.
            if (c > 2) {
                if (mode_ == YF_OUTPUT_COORDINATE) manager_->start_shareable_coordinate_polygon(ipoly, c, s);
                else manager_->start_shareable_indexed_polygon(ipoly, c, s);
                // The fan a consumer splits the polygon into starts where the face mesher's
                // tolerance guard measured it.
                if (s == -1) r = yf_vu_polygon_start(r);
                int k = 0;
                for_each_in_face_loop(r, ring_bound(r), [&](YF_VU_NODE* u) {
                    if (u->get_null()) return;
                    announce_node(u, ipoly, k);
                    ++npolynode;
                    ++k;
                    last = u;
                });
                if (mode_ == YF_OUTPUT_COORDINATE) manager_->end_coordinate_polygon(ipoly);
                else manager_->end_indexed_polygon(ipoly);
                ++ipoly;
            }
            s = -1;
            // Corner numbers skip collapsed uses while the links do not, so the chain ends where
            // the two could disagree.
            if (z != 0 || c <= 2 || last == nullptr) return;
            switch (order) {
            case 1:
                // Alternates between the last two edges: in a quadrilateral with corners 0 to 3, s
                // is 2 (the edge from 2 to 3), then for the next one 3 (the edge from 3 to 0).
                if (alternate == 0) {
                    s = c - 2;
                    r = last->vsucc();
                } else {
                    s = c - 1;
                    r = last->fsucc()->vsucc();
                }
                alternate = 1 - alternate;
                break;
            case 2:
                s = c - 1;
                r = last->fsucc()->vsucc();
                break;
            case 3:
                s = c - 2;
                r = last->vsucc();
                break;
            case 4: {
                // Takes the first edge, counted from corner 0, whose far side is not yet output;
                // if there is none, the chain ends.
                YF_VU_NODE* scan = r;
                for (int i = 0; i < c; ++i) {
                    scan = scan->fsucc();
                    YF_VU_NODE* m = scan->vsucc();
                    if (!m->marked() && !m->get_exterior()) {
                        s = i;
                        r = m;
                        break;
                    }
                }
                if (s == -1) return;
                break;
            }
            default:
                return;
            }
        }
    }

    void announce_node(YF_VU_NODE* u, int ipoly, int k) {
        switch (mode_) {
        case YF_OUTPUT_COORDINATE: {
            PAR_POS uv;
            position pos;
            unit_vector normal;
            face_->eval_external(u, uv, pos, normal);
            manager_->announce_coordinate_polygon_node(ipoly, k, par_pos(uv.u, uv.v), pos, normal);
            break;
        }
        case YF_OUTPUT_INDEXED_COEDGES:
            announce_with_coedge(u, ipoly, k);
            break;
        default:
            manager_->announce_indexed_polynode(ipoly, k, u->get_user_ptr());
            break;
        }
    }

    void announce_with_coedge(YF_VU_NODE* u, int ipoly, int k) {
        if (!edge_on_boundary(u)) yf_install_model_ptr(u, static_cast<COEDGE*>(nullptr));
        auto* coedge = reinterpret_cast<ENTITY*>(u->get_model_ptr());
        // Must come before label below, which overwrites the node handle of this use with the edge
        // handle.
        manager_->announce_indexed_polynode(coedge, ipoly, k, u->get_user_ptr());
        if (!polyedges_) return;
        YF_VU_NODE* m = u->edge_mate();
        void* h = nullptr;
        // On the exterior the coedge goes along; if the mate was sent before, its handle does,
        // which ties the two sides together; otherwise the edge is announced as new.
        if (m->get_exterior()) h = manager_->announce_indexed_polyedge(ipoly, k, coedge);
        else if (m->get_pmark()) h = manager_->announce_indexed_polyedge(ipoly, k, m->get_user_ptr());
        else h = manager_->announce_indexed_polyedge(ipoly, k);
        label(u, h);
    }

    YF_WORKING_FACE* face_;
    MESH_MANAGER* manager_;
    int mode_;
    int polyedges_ = 0;
};

// The dry run: counting calls go to a manager with every default, except the seam question,
// which the real manager answers.
class counting_manager : public MESH_MANAGER {
public:
    explicit counting_manager(MESH_MANAGER* real) : real_(real) {}
    // Forwarded because the answer changes how many nodes the node pass announces.
    int need_duplicate_indexed_nodes_on_surface_seams() override {
        return real_->need_duplicate_indexed_nodes_on_surface_seams();
    }

private:
    MESH_MANAGER* real_;
};

// Leaves its own labels and marks in the graph, so it has to run before the real passes, which
// reset those they rely on.
void announce_dry_run_counts(YF_WORKING_FACE* face, MESH_MANAGER* manager, bool with_nodes) {
    counting_manager counter(manager);
    int nodes = 0, polygons = 0, polygon_nodes = 0;
    if (with_nodes) yf_output_face_nodes(face, &counter, nodes, YF_OUTPUT_COUNT);
    yf_output_face_polygons(face, &counter, polygons, polygon_nodes, YF_OUTPUT_COUNT);
    manager->announce_counts(polygons, nodes, polygon_nodes);
}

// Holds a lock of the set for a scope.
class set_lock {
public:
    set_lock(YF_VU_SET* set, int bits) : set_(set), bits_(bits), held_(set->grab_lock(bits)) {}
    ~set_lock() {
        // held_ keeps a failed grab from releasing bits that this object does not hold.
        if (held_) set_->free_lock(bits_);
    }
    set_lock(const set_lock&) = delete;
    set_lock& operator=(const set_lock&) = delete;

private:
    YF_VU_SET* set_;
    int bits_;
    int held_;
};

}  // namespace

void yf_label_vertex_loop(YF_VU_NODE* node, void* handle, int dup) {
    // The uses joined by collapsed edges are labelled from a work list rather than by
    // recursion; a use is queued only while unlabelled, so the list ends.
    // The list is kept between calls (one thread, no nesting), so labelling allocates nothing
    // once it has grown.
    static std::vector<YF_VU_NODE*> pending;
    pending.clear();
    pending.push_back(node);
    // Goes by index because label_one_loop appends to pending, which can invalidate iterators.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (i == static_cast<std::size_t>(yf_walk_bound)) {
            yf_report_walk_limit();
            return;
        }
        // The first node is exempt: with dup it may be labelled already while other uses at its
        // vertex still wait.
        if (i > 0 && pending[i]->get_pmark()) continue;
        label_one_loop(pending[i], handle, dup, pending);
    }
}

void yf_output_face_nodes(YF_WORKING_FACE* face, MESH_MANAGER* manager, int& node_count, int mode) {
    set_lock lock(face->get_vu_set(), lock_pass);
    MESH_MANAGER* receiver = manager;
    node_pass(face, manager, receiver, mode).run(node_count);
}

void yf_output_face_polygons(YF_WORKING_FACE* face, MESH_MANAGER* manager, int& polygon_count,
                             int& polygon_node_count, int mode) {
    set_lock lock(face->get_vu_set(), lock_pass);
    // The pass adds to both counts without clearing them, unlike the node count, so callers pass
    // zeros to get the totals of one face.
    polygon_pass(face, manager, mode).run(polygon_count, polygon_node_count);
}

void yf_output_working_face_to_mesh_manager(YF_WORKING_FACE* face, MESH_MANAGER* manager) {
    set_lock lock(face->get_vu_set(), lock_output);
    ENTITY* f = face->get_face();
    ENTITY* r = face->get_refinement();
    ENTITY* fmt = face->get_format_entity();
    manager->begin_mesh_output(f, r, fmt);
    if (manager->need_indexed_polygons()) {
        if (manager->need_counts()) announce_dry_run_counts(face, manager, /*with_nodes=*/true);
        int nodes = 0, polygons = 0, polygon_nodes = 0;
        yf_output_face_nodes(face, manager, nodes, YF_OUTPUT_INDEXED);
        yf_output_face_polygons(face, manager, polygons, polygon_nodes,
                                manager->need_coedge_pointers_on_polyedges() ? YF_OUTPUT_INDEXED_COEDGES
                                                                             : YF_OUTPUT_INDEXED);
    }
    if (manager->need_coordinate_polygons()) {
        if (manager->need_counts()) announce_dry_run_counts(face, manager, /*with_nodes=*/true);
        int polygons = 0, polygon_nodes = 0;
        yf_output_face_polygons(face, manager, polygons, polygon_nodes, YF_OUTPUT_COORDINATE);
    }
    manager->end_mesh_output(f, r, fmt);
    manager->save_mesh_output(f, r, fmt);
}
