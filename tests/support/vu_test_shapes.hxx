// Small vertex-use graphs shared by the mesh-engine tests: closed polygons grown from a free
// point, and the live nodes of a set in set order.
#pragma once

#include <vector>

#include "meshor.hxx"
#include "mesh_engine/par_values.hxx"
#include "mesh_engine/vu_graph.hxx"
#include "output/face_output.hxx"
#include "pipeline/boundary_exchange.hxx"

struct vu_polygon {
    std::vector<YF_VU_NODE*> inside;   // counterclockwise interior loop, one node per corner
    std::vector<YF_VU_NODE*> outside;  // exterior uses, outside[i] at the corner of inside[i]
};

// A closed polygon grown from a free point by splitting its edge once per further corner. With
// mark_exterior the outside loop carries the exterior flag; with cache_geometry every node of
// the set caches its (u, v, 0) position and the normal +z.
inline vu_polygon make_vu_polygon(YF_VU_SET& set, const std::vector<PAR_POS>& corners, bool mark_exterior,
                                  bool cache_geometry) {
    vu_polygon out;
    YF_VU_NODE *p = nullptr, *q = nullptr, *r = nullptr;
    set.split_edge(p, q, r);
    q->set_par_pos(corners[0]);
    r->set_par_pos(corners[0]);
    out.inside.push_back(q);
    out.outside.push_back(r);
    YF_VU_NODE* current = q;
    for (std::size_t i = 1; i < corners.size(); ++i) {
        set.split_edge(current, q, r, corners[i], corners[i]);
        out.inside.push_back(q);
        out.outside.push_back(r);
        current = q;
    }
    if (mark_exterior) {
        YF_VU_NODE* n = out.outside[0];
        do {
            n->set_exterior(1);
            n = n->fsucc();
        } while (n != out.outside[0]);
    }
    if (cache_geometry) {
        YF_VU_NODE* last = set.last_in_set();
        YF_VU_NODE* n = last;
        do {
            n = n->next();
            n->set_pos_and_normal(position(n->u(), n->v(), 0), unit_vector(0, 0, 1));
        } while (n != last);
    }
    return out;
}

inline std::vector<YF_VU_NODE*> live_nodes(const YF_VU_SET& set) {
    std::vector<YF_VU_NODE*> out;
    YF_VU_NODE* last = set.last_in_set();
    if (last == nullptr) return out;
    YF_VU_NODE* n = last;
    do {
        n = n->next();
        if (!n->get_delete_mark()) out.push_back(n);
    } while (n != last);
    return out;
}

// The tests' edge splitter: inserts the point into the vertex-use edge (both new uses at it),
// as the working face does against the model edge, and counts its calls. The set is its own
// owner pointer.
inline int splits = 0;
inline int split_at_crossing(void* owner, YF_VU_NODE* node, PAR_POS position, double, PAR_VEC, YF_VU_NODE*& q,
                             YF_VU_NODE*& r, int, int) {
    auto* set = static_cast<YF_VU_SET*>(owner);
    YF_VU_NODE* at = node;
    set->split_edge(at, q, r, position, position);
    q->set_model_ptr(node->get_model_ptr());
    ++splits;
    return 1;
}

inline void use_test_splitter(YF_VU_SET& set) {
    set.set_app_ptr(&set);
    set.set_edge_splitter(split_at_crossing);
    splits = 0;
}
