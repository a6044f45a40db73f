// Relations of an edge to a face or an edge, by samples of the edge against the surface and
// the face, or by the coincident stretches of the two curves; entities at intersections;
// points on a face's boundary.

#include <cmath>
#include <memory>

#include "crossor/containment.hxx"
#include "crossor/edge_relations.hxx"
#include "crossor/topology_errors.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/curve.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace {

// Samples along an edge when its relation to a face is found: both ends, and enough between
// them that a stretch leaving the surface is seen for any edge a few hundred resabs long.
constexpr int relation_samples = 33;

// The edge's curve over the edge, in the edge's direction, moved by t. Null without curve.
std::unique_ptr<curve> edge_curve(EDGE* e, const transf* t) {
    // An edge whose geometry has no equation counts as having no curve, so callers have one null
    // to test.
    if (e == nullptr || e->geometry() == nullptr || !e->geometry()->has_equation()) return nullptr;
    const interval r = e->param_range();
    // The copy is reversed along with the edge, so the edge's own range fits it and parameters run
    // from the edge's start to its end.
    std::unique_ptr<curve> c(e->geometry()->equation().make_transformed_copy(t, e->sense() == REVERSED));
    c->limit(r);
    return c;
}

// Sets first_code to 0 once a sample lies on the surface. second_code is then 0 when all samples
// are on the surface and none is outside the face, 3 when all are on the surface but outside the
// face, and 2 for a mixture. With 33 on and 5 outside it is 2; with 20 on it is 2 whatever the
// face test said. With no sample on the surface both codes stay as they were.
void relate_to_face(edge_entity_rel& rel, const curve& c, FACE* face, const transf* face_tf) {
    SURFACE* s = face->geometry();
    if (s == nullptr || !s->has_equation()) return;
    std::unique_ptr<surface> surf(s->equation().make_transformed_copy(face_tf));
    const interval r = c.param_range();
    int on = 0, inside = 0, outside = 0;
    for (int i = 0; i < relation_samples; ++i) {
        // Dividing by one less than the count puts the last sample on the end: over a range of 0
        // to 8 the samples are 0.25 apart.
        const double t = r.start_pt() + r.length() * i / (relation_samples - 1);
        const position p = c.eval_position(t);
        if (!surf->test_point_tol(p, resabs)) continue;
        ++on;
        // Any answer other than outside, a boundary point included, counts as inside.
        if (point_in_face(p, face, face_tf) == point_outside) ++outside;
        else ++inside;
    }
    if (on == 0) return;
    rel.first_code = 0;
    if (on < relation_samples) rel.second_code = 2;
    else rel.second_code = outside == 0 ? 0 : inside == 0 ? 3 : 2;
}

void relate_to_edge(edge_entity_rel& rel, const curve& c, EDGE* other, const transf* other_tf) {
    std::unique_ptr<curve> k = edge_curve(other, other_tf);
    if (k == nullptr) return;
    curve_curve_int* all = int_cur_cur(c, *k);
    // Keep the stretch pairs only.
    curve_curve_int* kept = nullptr;
    // link addresses the pointer to fill next, so kept records stay in their order and the first
    // needs no special case.
    curve_curve_int** link = &kept;
    while (all != nullptr) {
        curve_curve_int* next = all->next;
        if (all->low_rel == cur_cur_coincident || all->high_rel == cur_cur_coincident) {
            // Cut off before appending, since the record that followed may be deleted on the next
            // pass.
            all->next = nullptr;
            *link = all;
            link = &all->next;
        } else {
            delete all;
        }
        all = next;
    }
    rel.cci_list = kept;
    if (kept == nullptr) return;
    rel.first_code = 0;
    const interval r = c.param_range();
    // Turns the distance tolerance into a parameter step: at speed 2, w is half of resabs. The
    // floor of resnor avoids dividing by zero where the derivative vanishes.
    const double w = resabs / std::max(c.eval_deriv(r.mid_pt()).len(), resnor);
    // The whole edge is covered when exactly two records remain, the first at the start of the
    // range and the second at its end. On a range of 0 to 10, a stretch from 0 to 5 fails and
    // gives 2.
    const bool whole = kept->next != nullptr && kept->next->next == nullptr &&
                       std::fabs(kept->param1 - r.start_pt()) <= 10 * w &&
                       std::fabs(kept->next->param1 - r.end_pt()) <= 10 * w;
    rel.second_code = whole ? 0 : 2;
}

}  // namespace

// Without a curve, or with an entity that is neither face nor edge, the object is still built but
// no relation is worked out.
edge_entity_rel::edge_entity_rel(EDGE* e, ENTITY* other, edge_entity_rel* chain,
                                 const transf* edge_tf, const transf* other_tf)
    : edge(e), entity(other), next(chain) {
    std::unique_ptr<curve> c = edge_curve(e, edge_tf);
    if (c == nullptr || other == nullptr) return;
    if (auto* face = dynamic_cast<FACE*>(other)) relate_to_face(*this, *c, face, other_tf);
    else if (auto* other_edge = dynamic_cast<EDGE*>(other)) relate_to_edge(*this, *c, other_edge, other_tf);
}

edge_entity_rel::~edge_entity_rel() { delete_curve_curve_ints(cci_list); }

// The object must have come from new, and must not be used after this call.
void edge_entity_rel::lose() { delete this; }

void edge_entity_rel::debug(const char* leader, FILE* fp) const {
    if (fp == nullptr) return;
    std::fprintf(fp, "%sedge-entity relation %d %d\n", leader ? leader : "", first_code, second_code);
    for (const curve_curve_int* r = cci_list; r != nullptr; r = r->next) r->debug(leader, fp);
}

// The caller takes over the new relation and releases it with lose.
outcome api_edent_rel(EDGE* edge, ENTITY* other, edge_entity_rel*& relation) {
    return api_frame(
        "api_edent_rel",
        [&] {
            check_edge(edge);
            check_entity(other, "other");
        },
        [&] { relation = new edge_entity_rel(edge, other); });
}

bool zq_same_point(const position& a, const position& b, double tol) {
    return (a - b).len() <= (tol > 0.0 ? tol : resabs);
}

// Vertices of all loops are tried before any edge, so a point at a corner yields the vertex and
// not a coedge ending there. Elsewhere on the boundary where is the coedge, not its edge.
bool zq_point_on_boundary(const position& point, FACE* face, ENTITY*& where) {
    where = nullptr;
    if (face == nullptr) return false;
    for (LOOP* l = face->loop(); l != nullptr; l = l->next()) {
        // Returning false stops the walk, either on a match or at a coedge without an edge.
        walk_loop(l->start(), broken_ring_error(), [&](COEDGE* c) {
            if (c->edge() == nullptr) return false;
            if (c->start() != nullptr && zq_same_point(point, c->start_pos())) where = c->start();
            return where == nullptr;
        });
        if (where != nullptr) return true;
    }
    for (LOOP* l = face->loop(); l != nullptr; l = l->next()) {
        walk_loop(l->start(), broken_ring_error(), [&](COEDGE* c) {
            if (c->edge() == nullptr) return false;
            std::unique_ptr<curve> k = edge_curve(c->edge(), nullptr);
            if (k != nullptr && k->test_point_tol(point, resabs)) where = c;
            return where == nullptr;
        });
        if (where != nullptr) return true;
    }
    return false;
}

// Returns how many entities were added. Records at an end of the edge reuse its vertex, the start
// being tried first; others, and all records when edge is null, get a new vertex.
int zq_ed_inters_to_ents(EDGE* edge, const curve_curve_int* list, ENTITY_LIST& entities) {
    int added = 0;
    for (; list != nullptr; list = list->next) {
        ENTITY* at = nullptr;
        if (edge != nullptr && edge->start() != nullptr && zq_same_point(list->int_point, edge->start_pos()))
            at = edge->start();
        else if (edge != nullptr && edge->end() != nullptr && zq_same_point(list->int_point, edge->end_pos()))
            at = edge->end();
        else
            at = new VERTEX(new APOINT(list->int_point));
        // Records at the start, the middle and the start again add two entities, as the start
        // vertex is found the second time.
        if (entities.lookup(at) < 0) {
            entities.add(at);
            ++added;
        }
    }
    return added;
}

outcome api_ed_inters_to_ents(EDGE* edge1, EDGE* edge2, ENTITY_LIST& entities) {
    return api_frame(
        "api_ed_inters_to_ents",
        [&] {
            check_edge_geom(edge1, "edge1");
            check_edge_geom(edge2, "edge2");
        },
        [&] {
            std::unique_ptr<curve> a = edge_curve(edge1, nullptr), b = edge_curve(edge2, nullptr);
            curve_curve_int* list = int_cur_cur(*a, *b);
            // End vertices are reused from edge1 alone, so swapping the edges can change which
            // entities come back.
            zq_ed_inters_to_ents(edge1, list, entities);
            delete_curve_curve_ints(list);
        });
}
