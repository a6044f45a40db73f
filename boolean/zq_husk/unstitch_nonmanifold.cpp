// Non-manifold unstitching: the body's pieces go into four new bodies by kind, and every
// non-manifold vertex and edge is cut into one vertex or edge per piece that uses it.
#include "setrix/unstitching.hxx"
#include "stitch_state.hxx"
#include "unstitch_internal.hxx"

#include "makrin/manifold.hxx"
#include "solcore/attrib.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"

#include <memory>
#include <vector>

namespace {

void trace(const char* text) {
    if (unstitch_nm_module_header.on(30)) vorn_fprintf(debug_file_ptr, "%s", text);
}

position vertex_point(const VERTEX* v) {
    return v != nullptr && v->geometry() != nullptr ? v->geometry()->coords() : position();
}

// Moves the ends at `old` of the coedges connected round it to `fresh`'s edge onto `fresh`;
// whether any end moved.
bool move_vertex_group(VERTEX* old, VERTEX* fresh) {
    EDGE* start_edge = fresh->edge(0);
    if (start_edge == nullptr || start_edge->coedge() == nullptr) return false;
    auto at_old = [old](COEDGE* c) { return c != nullptr && (c->start() == old || c->end() == old); };
    ENTITY_LIST group;
    group.add(start_edge->coedge());
    for (int k = 0; k < group.count(); ++k) {
        check_unstitch_walk(k);
        auto* c = static_cast<COEDGE*>(group[k]);
        group.add(c->partner());
        if (at_old(c->next())) group.add(c->next());
        if (at_old(c->previous())) group.add(c->previous());
    }
    bool moved = false;
    for (int k = 0; k < group.count(); ++k) {
        EDGE* e = static_cast<COEDGE*>(group[k])->edge();
        if (e == nullptr) continue;
        if (e->start() == old) {
            e->set_start(fresh);
            moved = true;
        }
        if (e->end() == old) {
            e->set_end(fresh);
            moved = true;
        }
    }
    return moved;
}

// Gives each edge group listed at v a vertex of its own; v goes when all groups left it.
void split_vertex_by_groups(VERTEX* v) {
    check_stitch_interrupt();
    std::vector<EDGE*> listed;
    for (int i = 0; v->edge(i) != nullptr; ++i) listed.push_back(v->edge(i));
    for (EDGE* e : listed) {
        auto* w = new VERTEX(new APOINT(vertex_point(v)));
        w->set_edge(e);
        if (move_vertex_group(v, w)) split_attrib(v, w);
        else w->lose();
    }
    v->lose();
}

// The coedges of the ring whose loop's face lies in the shell (null: coedges without face).
std::vector<COEDGE*> coedges_of_shell(SHELL* shell, const std::vector<COEDGE*>& ring) {
    std::vector<COEDGE*> found;
    for (COEDGE* c : ring) {
        LOOP* l = c->loop();
        SHELL* s = l != nullptr && l->face() != nullptr ? l->face()->shell() : nullptr;
        if (s == shell) found.push_back(c);
    }
    return found;
}

// A copy of the edge's curve for one of its pieces; a curve without equation is shared.
CURVE* piece_curve(EDGE* e) {
    CURVE* k = e->geometry();
    if (k == nullptr) return nullptr;
    if (!k->has_equation()) {
        trace("unidentified curve type in unstitch_nm\n");
        return k;
    }
    return make_curve(k->equation());
}

// One edge per shell that uses the non-manifold edge; its vertices join `to_split`.
void split_nonmanifold_edge(EDGE* e, ENTITY_LIST& to_split) {
    check_stitch_interrupt();
    trace("Splitting apart at NM edge\n");
    const std::vector<COEDGE*> ring = stitch_partner_ring(e->coedge());
    std::vector<SHELL*> shells;
    for (COEDGE* c : ring) {
        LOOP* l = c->loop();
        SHELL* s = l != nullptr && l->face() != nullptr ? l->face()->shell() : nullptr;
        bool seen = false;
        for (SHELL* t : shells) seen = seen || t == s;
        if (!seen) shells.push_back(s);
    }
    for (SHELL* s : shells) {
        std::vector<COEDGE*> piece_ring = coedges_of_shell(s, ring);
        auto* piece = new EDGE(e->start(), e->end(), piece_curve(e), e->sense());
        to_split.add(e->start());
        to_split.add(e->end());
        if (e->start() != nullptr) e->start()->add_edge(piece);
        if (e->end() != nullptr) e->end()->add_edge(piece);
        piece->set_coedge(piece_ring.front());
        split_attrib(e, piece);
        for (std::size_t i = 0; i < piece_ring.size(); ++i) {
            piece_ring[i]->set_edge(piece);
            piece_ring[i]->set_partner(piece_ring.size() > 1 ? piece_ring[(i + 1) % piece_ring.size()] : nullptr);
        }
    }
    // The coedges have all moved: the edge leaves with nothing of theirs.
    e->set_coedge(nullptr);
    e->lose();
}

// Loses the body with its lumps, shells, subshells and wires; their faces and coedges have
// moved to the results, so each is emptied first.
void lose_unstitched_body(BODY* body) {
    std::vector<ENTITY*> going;
    int steps = 0;
    for (LUMP* l = body->lump(); l != nullptr; l = l->next()) {
        for (SHELL* s = l->shell(); s != nullptr; s = s->next()) {
            check_unstitch_walk(++steps);
            std::vector<SUBSHELL*> tree;
            if (s->subshell() != nullptr) tree.push_back(s->subshell());
            for (std::size_t i = 0; i < tree.size(); ++i) {
                check_unstitch_walk(static_cast<int>(i));
                if (tree[i]->child() != nullptr) tree.push_back(tree[i]->child());
                if (tree[i]->sibling() != nullptr) tree.push_back(tree[i]->sibling());
            }
            for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
                (*it)->set_face(nullptr);
                (*it)->set_wire(nullptr);
                (*it)->set_child(nullptr);
                (*it)->set_sibling(nullptr);
                going.push_back(*it);
            }
            s->set_subshell(nullptr);
            s->set_face(nullptr);
            for (WIRE* w = s->wire(); w != nullptr; w = w->next()) w->set_coedge(nullptr);
            going.push_back(s);
        }
        going.push_back(l);
    }
    for (WIRE* w = body->wire(); w != nullptr; w = w->next()) {
        check_unstitch_walk(++steps);
        w->set_coedge(nullptr);
    }
    for (ENTITY* e : going) e->lose();
    body->lose();
}

void attach_result(BODY* result, BODY* body, const transf* placement) {
    if (result == nullptr) return;
    if (placement != nullptr) result->set_transform(new TRANSFORM(*placement));
    split_attrib(body, result);
}

}  // namespace

void unstitch_nonmanifold(BODY* body, BODY*& solids, BODY*& sheets, BODY*& laminae, BODY*& wires) {
    ENTITY_LIST* manifold_groups = nullptr;
    ENTITY_LIST* sheet_groups = nullptr;
    ENTITY_LIST* nm_edges = nullptr;
    ENTITY_LIST* nm_vertices = nullptr;
    ENTITY_LIST wire_edges, laminar_faces;
    manifold_classification(body, manifold_groups, sheet_groups, wire_edges, laminar_faces, nm_edges, nm_vertices);
    std::unique_ptr<ENTITY_LIST[]> own_manifold(manifold_groups), own_sheet(sheet_groups), own_edges(nm_edges),
        own_vertices(nm_vertices);
    std::unique_ptr<transf> placement;
    if (body->transform() != nullptr) placement = std::make_unique<transf>(body->transform()->transform());
    solids = build_solid_body(manifold_groups);
    sheets = build_sheet_body(sheet_groups);
    laminae = build_lamina_body(laminar_faces);
    wires = build_wire_body(wire_edges);
    for (BODY* result : {solids, sheets, laminae, wires}) attach_result(result, body, placement.get());
    for (int k = 0; nm_vertices != nullptr && nm_vertices[k].iteration_count() > 0; ++k) {
        auto* v = static_cast<VERTEX*>(nm_vertices[k][0]);
        trace("Splitting apart at NM vertex\n");
        if (v != nullptr && !v->is_lost() && v->count_edges() > 1) split_vertex_by_groups(v);
    }
    // Each edge leaves its vertices' lists, where its pieces take its place.
    for (int k = 0; nm_edges != nullptr && nm_edges[k].iteration_count() > 0; ++k) {
        auto* e = static_cast<EDGE*>(nm_edges[k][0]);
        if (e->start() != nullptr) e->start()->delete_edge(e);
        if (e->end() != nullptr) e->end()->delete_edge(e);
    }
    ENTITY_LIST to_split;
    for (int k = 0; nm_edges != nullptr && nm_edges[k].iteration_count() > 0; ++k)
        split_nonmanifold_edge(static_cast<EDGE*>(nm_edges[k][0]), to_split);
    for (int k = 0; k < to_split.count(); ++k) {
        auto* v = static_cast<VERTEX*>(to_split[k]);
        if (v != nullptr && v != LIST_ENTRY_DELETED && !v->is_lost()) split_vertex_by_groups(v);
    }
    if (solids != nullptr) separate_solid_lumps(solids);
    lose_unstitched_body(body);
}
