// Manifold classification: groups a body's faces into manifold shells, sheets and laminar
// pairs, collects its wire edges and lists the groups meeting at non-manifold edges and
// vertices. Also outer and inner shells and loops, and wire lengths. Output layout:
// docs/makrin.md, "Manifold classification".
#include <cstdio>
#include <optional>
#include <set>

#include "crossor/containment.hxx"
#include "makrin/manifold.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/curve.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/plane.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"

// Sorts the faces and wire edges of a body by how they connect, and answers smaller questions
// about shells, loops and wires. A classification first collects everything reachable from the
// body, then takes out laminar pairs, grows manifold groups across edges, and forms sheets from
// the faces left over. That order matters, because each step skips faces that earlier steps marked
// as assigned. The steps share their working lists through current_lists, which a lists_scope sets
// for the length of a call. Last, the groups are noted against the non-manifold edges and vertices
// they touch.
module_debug maniclass_module_header("maniclass");

namespace {

// The lists one classification keeps while it runs.
struct module_lists {
    ENTITY_LIST laminar;
    // Edges with more than two coedges, found by gather. An edge's index here is also its slot in
    // the array returned to the caller, so the list must not be reordered while that array is
    // being filled.
    ENTITY_LIST nm_edges;
    // Filled by add_from_vertex; the indexes serve as array slots in the same way as for nm_edges.
    ENTITY_LIST nm_vertices;
    // Faces already placed in a laminar pair or a manifold group. Sheet faces are not entered
    // here; find_sheet_groups tracks them in a list of its own.
    ENTITY_LIST assigned;
};

// Null when no classification is running. The steps that can be called on their own test for this
// and open a scope themselves.
module_lists* current_lists = nullptr;

// Makes fresh module lists for one call (or for a step called on its own) and drops them
// when the call ends, also on an error.
class lists_scope {
public:
    // The earlier pointer is kept and put back by the destructor, so a nested scope hides the
    // outer lists without losing them.
    lists_scope() : previous_(current_lists) { current_lists = &lists_; }
    ~lists_scope() { current_lists = previous_; }
    // A copy would restore previous_ a second time, and current_lists would still point into the
    // object it was copied from.
    lists_scope(const lists_scope&) = delete;
    lists_scope& operator=(const lists_scope&) = delete;

private:
    module_lists lists_;
    module_lists* previous_;
};

void trace(const char* text) {
    if (maniclass_module_header.on(30)) std::fputs(text, stdout);
}

// A null coedge, a coedge without a loop and a loop without a face all give null, so callers can
// pass partner() without testing it first.
FACE* face_of(const COEDGE* coedge) {
    if (coedge == nullptr) return nullptr;
    LOOP* loop = coedge->loop();
    return loop != nullptr ? loop->face() : nullptr;
}

// Calls visit for each coedge of the loop, stopping at a null coedge, at a coedge that is its
// own next, or on coming back to the first.
template <class Visit>
void for_loop_coedges(LOOP* loop, Visit&& visit) {
    COEDGE* first = loop->start();
    for (COEDGE* c = first; c != nullptr;) {
        visit(c);
        COEDGE* next = c->next();
        if (next == c || next == first) break;
        c = next;
    }
}

template <class Visit>
void for_face_coedges(FACE* face, Visit&& visit) {
    for (LOOP* loop = face->loop(); loop != nullptr; loop = loop->next())
        for_loop_coedges(loop, visit);
}

// A null edge counts as 0 and therefore fails the "more than 2" tests for a non-manifold edge.
int ring_size(const EDGE* edge) { return edge != nullptr ? edge->coedge_count() : 0; }

// Without active lists the answer is false, so find_manifold_partner_face called outside a
// classification regards no face as laminar.
bool is_laminar(const FACE* face) {
    return current_lists != nullptr && current_lists->laminar.lookup(face) >= 0;
}

// Whether a manifold group may continue into this face across a non-manifold edge.
bool eligible(const FACE* face) {
    return face != nullptr && face->sides() == SINGLE_SIDED && !is_laminar(face);
}

// The cast is unchecked: the caller must already know that the face's geometry is a PLANE. A
// REVERSED face looks against its plane's normal, hence the sign change.
unit_vector outward_plane_normal(const FACE* face) {
    const auto& pl = static_cast<const plane&>(face->geometry()->equation());
    vector n = pl.normal();
    if (face->sense() == REVERSED) n = -n;
    return normalise(n);
}

// Builds an array of (groups + 1) lists holding the groups in order.
ENTITY_LIST* make_array(const std::vector<ENTITY_LIST>& groups) {
    // The extra list stays empty and marks the end for a reader who has no count; real groups hold
    // at least their seed face. The array comes from new[], so its final owner must release it
    // with delete[].
    auto* array = new ENTITY_LIST[groups.size() + 1];
    for (size_t i = 0; i < groups.size(); ++i) array[i] = groups[i];
    return array;
}

// Needs an active lists_scope, since it records non-manifold edges and, through add_from_vertex,
// vertices. Faces and edges share one work list because a face can lead to a wire at a vertex and
// a wire can lead back to a face.
void gather(BODY* body, ENTITY_LIST& faces, ENTITY_LIST& wire_edges) {
    ENTITY_LIST work;
    auto add_wire = [&](WIRE* wire) {
        // One edge per wire is enough as a start: the loop below reaches the others through next,
        // previous and the end vertices.
        if (wire->coedge() != nullptr && wire->coedge()->edge() != nullptr)
            work.add(wire->coedge()->edge());
    };
    for (LUMP* lump = body->lump(); lump != nullptr; lump = lump->next())
        for (SHELL* shell = lump->shell(); shell != nullptr; shell = shell->next()) {
            for (FACE* face = shell->first_face(); face != nullptr; face = face->next_face())
                work.add(face);
            for (WIRE* wire = shell->first_wire(); wire != nullptr; wire = wire->next())
                add_wire(wire);
        }
    for (WIRE* wire = body->wire(); wire != nullptr; wire = wire->next()) add_wire(wire);

    // The list grows while it is walked, so count() is read afresh on every turn. The walk ends
    // because add leaves out an entity that is already listed.
    for (int i = 0; i < work.count(); ++i) {
        ENTITY* entity = work[i];
        if (entity == nullptr) continue;
        if (is_FACE(entity)) {
            for_face_coedges(static_cast<FACE*>(entity), [&](COEDGE* c) {
                if (c->start() != nullptr) add_from_vertex(c->start(), work);
                if (c->end() != nullptr) add_from_vertex(c->end(), work);
                // The set stops the walk even when the partner ring does not lead back to c.
                std::set<COEDGE*> seen{c};
                for (COEDGE* p = c->partner(); p != nullptr && seen.insert(p).second;
                     p = p->partner())
                    if (FACE* f = face_of(p)) work.add(f);
                if (ring_size(c->edge()) > 2) current_lists->nm_edges.add(c->edge());
            });
        } else if (is_EDGE(entity)) {
            auto* edge = static_cast<EDGE*>(entity);
            COEDGE* c = edge->coedge();
            if (c == nullptr) continue;
            if (c->previous() != nullptr && c->previous()->edge() != nullptr)
                work.add(c->previous()->edge());
            if (c->next() != nullptr && c->next()->edge() != nullptr)
                work.add(c->next()->edge());
            if (edge->start() != nullptr) add_from_vertex(edge->start(), work);
            if (edge->end() != nullptr) add_from_vertex(edge->end(), work);
        }
    }
    // Only faces and edges were put on the work list, so whatever is not an EDGE is a face.
    for (int i = 0; i < work.count(); ++i) {
        ENTITY* entity = work[i];
        if (entity == nullptr) continue;
        if (is_EDGE(entity))
            wire_edges.add(entity);
        else
            faces.add(entity);
    }
}

// Must run before the manifold and sheet steps. Marking both faces as assigned keeps them from
// seeding a group, and the laminar list keeps find_manifold_partner_face from growing a group into
// them.
void find_laminar_pairs(ENTITY_LIST& faces) {
    for (int i = 0; i < faces.count(); ++i) {
        auto* face = static_cast<FACE*>(faces[i]);
        if (face == nullptr || is_laminar(face) || face->loop() == nullptr) continue;
        FACE* partner = find_laminar_face_ce(face, face->loop()->start());
        if (partner == nullptr) continue;
        current_lists->laminar.add(face);
        current_lists->laminar.add(partner);
        current_lists->assigned.add(face);
        current_lists->assigned.add(partner);
    }
}

// Adds the group's first face to the lists of the non-manifold edges and vertices its faces
// use.
void note_group(const ENTITY_LIST& group, bool pairs_only, ENTITY_LIST* nm_edges,
                ENTITY_LIST* nm_vertices) {
    if (group.count() == 0) return;
    ENTITY* first = group[0];
    // With pairs_only the step is 2, so entries 0, 2, 4 and so on are visited: the partner runs
    // along the same edges and would add nothing new.
    for (int i = 0; i < group.count(); i += pairs_only ? 2 : 1) {
        auto* face = static_cast<FACE*>(group[i]);
        if (face == nullptr) continue;
        for_face_coedges(face, [&](COEDGE* c) {
            if (ring_size(c->edge()) > 2) {
                int k = current_lists->nm_edges.lookup(c->edge());
                if (k >= 0) nm_edges[k].add(first);
            }
            for (VERTEX* v : {c->start(), c->end()}) {
                // A vertex that records a single edge gets into nm_vertices only when more than
                // two wire edges and no face meet there, so a face has nothing to note at it.
                if (v == nullptr || v->count_edges() <= 1) continue;
                int k = current_lists->nm_vertices.lookup(v);
                if (k >= 0) nm_vertices[k].add(first);
            }
        });
    }
}

}  // namespace

// Puts the wire edges and faces met at the vertex on the work list and counts them as wires and
// face groups, to decide whether the vertex is non-manifold. When called without active lists that
// verdict is dropped on return, and only the additions to work remain.
void add_from_vertex(VERTEX* vertex, ENTITY_LIST& work) {
    std::optional<lists_scope> own;
    if (current_lists == nullptr) own.emplace();
    int wires = 0;
    int groups = 0;
    const int count = vertex->count_edges();
    if (count > 1) {
        for (int i = 0; i < count; ++i) {
            EDGE* edge = vertex->edge(i);
            if (edge == nullptr) continue;
            COEDGE* c = edge->coedge();
            ENTITY* owner = c != nullptr ? c->owner() : nullptr;
            // An edge counts as wire when it has no coedge, when its coedge has no owner, or when
            // the owner is a WIRE or a SHELL. Otherwise the coedge is expected to lead to a face.
            const char* wire_trace = c == nullptr         ? "Found wire edge (1) in add_from_vertex\n"
                                     : owner == nullptr   ? "Found wire edge (2) in add_from_vertex\n"
                                     : is_WIRE(owner)     ? "Found wire edge (3) in add_from_vertex\n"
                                     : is_SHELL(owner)    ? "Found wire edge (4) in add_from_vertex\n"
                                                          : nullptr;
            if (wire_trace != nullptr) {
                trace(wire_trace);
                work.add(edge);
                ++wires;
            } else if (FACE* face = face_of(c)) {
                trace("Found face group in add_from_vertex\n");
                work.add(face);
                ++groups;
            }
        }
    } else if (count == 1) {
        EDGE* edge = vertex->edge(0);
        COEDGE* c = edge != nullptr ? edge->coedge() : nullptr;
        if (edge != nullptr && c == nullptr) {
            work.add(edge);
            ++wires;
        } else if (c != nullptr && c->owner() != nullptr && !is_WIRE(c->owner()) &&
                   !is_SHELL(c->owner())) {
            ++groups;
        } else if (c != nullptr) {
            // The wire coedges around the vertex, each edge counted once.
            std::set<COEDGE*> seen;
            // The step goes back from a coedge that starts at the vertex and forward from one that
            // ends there, so the walk stays around this vertex. At a plain joint of two edges it
            // goes from one coedge to the other and back to the first, which seen rejects, leaving
            // wires at 2.
            for (COEDGE* w = c; w != nullptr && seen.insert(w).second;
                 w = w->start() == vertex ? w->previous() : w->next()) {
                if (w->edge() == nullptr) continue;
                work.add(w->edge());
                ++wires;
            }
        }
    }
    // Two wire edges alone are an ordinary joint. Three wires, one wire together with one face
    // group, or two face groups make the vertex non-manifold.
    if ((wires > 2 && groups == 0) || (wires >= 1 && groups >= 1) || groups > 1)
        current_lists->nm_vertices.add(vertex);
}

// Looks through the coedge's partners for a face on the same surface whose loop runs along the
// same edges, and returns the first that matches, or null.
FACE* find_laminar_face_ce(FACE* face, COEDGE* coedge) {
    trace("find_laminar_face_ce: enter\n");
    if (face == nullptr || coedge == nullptr || coedge->partner() == nullptr ||
        face->geometry() == nullptr) {
        trace("find_laminar_face_ce: exit with fail\n");
        return nullptr;
    }
    std::set<COEDGE*> seen{coedge};
    for (COEDGE* p = coedge->partner(); p != nullptr && seen.insert(p).second;
         p = p->partner()) {
        FACE* other = face_of(p);
        if (other == nullptr || other == face || other->geometry() == nullptr) continue;
        // Two separate PLANE entities are accepted because their normals can be compared. Faces on
        // other surfaces match only if they share the very same geometry entity.
        const bool planes = is_PLANE(face->geometry()) && is_PLANE(other->geometry());
        const bool same = face->geometry() == other->geometry();
        if (!planes && !same) {
            trace("not sharing SURFACE and not plane\n");
            continue;
        }
        // True when the two faces look in opposite directions: different senses on a shared
        // surface, or a negative product of the outward normals for separate planes.
        const bool opposed = same ? face->sense() != other->sense()
                                  : (outward_plane_normal(face) % outward_plane_normal(other)) < 0;
        bool matched = true;
        COEDGE* a = p;
        COEDGE* b = coedge;
        for (;;) {
            if (a->edge() != b->edge()) {
                trace("not sharing edge\n");
                matched = false;
                break;
            }
            // Opposed faces must use the edge with different senses, and faces looking the same
            // way with equal senses. For example, FORWARD against REVERSED is right if opposed is
            // true and a conflict if it is false.
            if ((a->sense() != b->sense()) != opposed) {
                trace("coedge sense conflict\n");
                matched = false;
                break;
            }
            trace("stepping to next edge\n");
            COEDGE* next_a = a->next();
            // Loops of opposed faces run round the shared boundary in opposite directions, so b
            // has to step backwards to stay on the same edge as a.
            COEDGE* next_b = opposed ? b->previous() : b->next();
            // Reaching the start of either loop, an open end or a coedge linked to itself ends the
            // comparison with matched still true.
            if (next_a == nullptr || next_b == nullptr || next_a == a || next_b == b ||
                next_a == p || next_b == coedge)
                break;
            a = next_a;
            b = next_b;
        }
        if (matched) {
            trace("find_laminar_face_ce: exit with success\n");
            return other;
        }
    }
    trace("find_laminar_face_ce: exit with fail\n");
    return nullptr;
}

// Gives the face in which a manifold shell continues across this coedge, or null where it stops.
// The coedge must not be null.
FACE* find_manifold_partner_face(COEDGE* coedge) {
    COEDGE* partner = coedge->partner();
    if (partner == nullptr || partner == coedge) {
        // An unpartnered edge with a curve is a true boundary. One without a curve bounds nothing,
        // so the coedge's own face is returned, which the caller already has in its group.
        if (coedge->edge() != nullptr && coedge->edge()->geometry() != nullptr) {
            trace("Found sheet edge in find_manifold_partner_face\n");
            return nullptr;
        }
        return face_of(coedge);
    }
    FACE* face = face_of(coedge);
    if (face == nullptr || face->geometry() == nullptr) return nullptr;
    // An ordinary edge with two coedges: the shell goes on only if they have opposite senses and
    // the other face is neither double-sided nor laminar.
    if (partner->partner() == coedge) {
        FACE* other = face_of(partner);
        if (other == nullptr || other->sides() == DOUBLE_SIDED || is_laminar(other) ||
            partner->sense() == coedge->sense())
            return nullptr;
        return other;
    }
    trace("Found NM edge in find_manifold_partner_face\n");
    std::set<COEDGE*> seen{coedge};
    // At a non-manifold edge a REVERSED coedge takes the first eligible face along the partner
    // ring, and a FORWARD one takes the last, which is its neighbour on the other side. In a ring
    // F1, R2, F3, R4 of forward and reversed coedges, F1 picks R4 and R4 picks F1, while R2 and F3
    // pick each other. Both directions must agree, or a group would depend on its seed.
    if (coedge->sense() == REVERSED) {
        for (COEDGE* q = partner; q != nullptr && seen.insert(q).second; q = q->partner())
            if (eligible(face_of(q))) return q->sense() == FORWARD ? face_of(q) : nullptr;
        return nullptr;
    }
    FACE* answer = nullptr;
    // Every eligible face overwrites the answer, also with null, so the last one decides even if
    // an earlier one had the right sense.
    for (COEDGE* q = partner; q != nullptr && seen.insert(q).second; q = q->partner())
        if (eligible(face_of(q))) answer = q->sense() == REVERSED ? face_of(q) : nullptr;
    return answer;
}

// Repeatedly takes the first unassigned single-sided face and grows a group from it until no
// coedge leads to a new face. Double-sided faces are left for find_sheet_groups.
void find_all_manifold_shells_from_shell(ENTITY_LIST& faces, std::vector<ENTITY_LIST>& groups) {
    std::optional<lists_scope> own;
    if (current_lists == nullptr) own.emplace();
    for (;;) {
        FACE* seed = nullptr;
        for (int i = 0; i < faces.count() && seed == nullptr; ++i) {
            auto* face = static_cast<FACE*>(faces[i]);
            if (face != nullptr && face->sides() == SINGLE_SIDED &&
                current_lists->assigned.lookup(face) < 0)
                seed = face;
        }
        if (seed == nullptr) return;
        ENTITY_LIST group;
        group.add(seed);
        for (int i = 0; i < group.count(); ++i)
            for_face_coedges(static_cast<FACE*>(group[i]), [&](COEDGE* c) {
                if (FACE* partner = find_manifold_partner_face(c)) group.add(partner);
            });
        trace("Making new lump shell in find_all_manifold_shells_from_shell\n");
        // This is what lets the outer loop end: the seed is part of the group and cannot be chosen
        // again.
        current_lists->assigned.add(group);
        groups.push_back(group);
    }
}

// Expects the manifold step to have run under the same lists, because any face not yet assigned
// may seed a sheet here, whatever its sides.
void find_sheet_groups(ENTITY_LIST& faces, std::vector<ENTITY_LIST>& groups) {
    std::optional<lists_scope> own;
    if (current_lists == nullptr) own.emplace();
    ENTITY_LIST sheet_faces;
    int position_in_list = 0;
    for (;;) {
        FACE* seed = nullptr;
        // The position is kept between rounds, so each face is considered as a seed once. Faces
        // taken into a sheet meanwhile are skipped through sheet_faces.
        for (; position_in_list < faces.count() && seed == nullptr; ++position_in_list) {
            auto* face = static_cast<FACE*>(faces[position_in_list]);
            if (face != nullptr && current_lists->assigned.lookup(face) < 0 &&
                sheet_faces.lookup(face) < 0)
                seed = face;
        }
        if (seed == nullptr) return;
        ENTITY_LIST group;
        group.add(seed);
        sheet_faces.add(seed);
        for (int i = 0; i < group.count(); ++i)
            for_face_coedges(static_cast<FACE*>(group[i]), [&](COEDGE* c) {
                COEDGE* p = c->partner();
                FACE* other = face_of(p);
                // A sheet spreads only into double-sided faces with both sides outside; another
                // kind of face can still seed a group of its own.
                if (other == nullptr || other->sides() != DOUBLE_SIDED ||
                    other->cont() != BOTH_OUTSIDE)
                    return;
                // Passes only if the partner points back to c or has no partner itself. With three
                // or more coedges in the ring the sheet stops at this edge.
                if (p->partner() != c && p->partner() != nullptr) return;
                group.add(other);
                sheet_faces.add(other);
            });
        groups.push_back(group);
    }
}

void manifold_classification(BODY* body, ENTITY_LIST*& manifold_groups,
                             ENTITY_LIST*& sheet_groups, ENTITY_LIST& wire_edges,
                             ENTITY_LIST& laminar_faces, ENTITY_LIST*& nm_edges,
                             ENTITY_LIST*& nm_vertices) {
    if (!is_BODY(body)) sys_error(kernel_api_errmod.message_code(17));
    // These two are null from the start, so they do not hold stale pointers if a later step fails.
    // The group arrays are assigned only at the end, and laminar_faces is added to without being
    // cleared.
    nm_edges = nullptr;
    nm_vertices = nullptr;
    wire_edges.clear();
    lists_scope scope;

    ENTITY_LIST faces;
    gather(body, faces, wire_edges);
    find_laminar_pairs(faces);
    laminar_faces.add(current_lists->laminar);

    // The arrays are the caller's only once all of them are made.
    std::vector<ENTITY_LIST> manifold;
    std::vector<ENTITY_LIST> sheets;
    find_all_manifold_shells_from_shell(faces, manifold);
    find_sheet_groups(faces, sheets);
    ENTITY_LIST* manifold_array = make_array(manifold);
    ENTITY_LIST* sheet_array = make_array(sheets);
    ENTITY_LIST* edge_array = new ENTITY_LIST[current_lists->nm_edges.count() + 1];
    ENTITY_LIST* vertex_array = new ENTITY_LIST[current_lists->nm_vertices.count() + 1];
    // Slot k begins with the non-manifold edge itself; the first faces of the groups that meet
    // there follow it. The vertex array is laid out the same way.
    for (int k = 0; k < current_lists->nm_edges.count(); ++k)
        edge_array[k].add(current_lists->nm_edges[k]);
    for (int k = 0; k < current_lists->nm_vertices.count(); ++k)
        vertex_array[k].add(current_lists->nm_vertices[k]);

    for (const ENTITY_LIST& group : manifold) note_group(group, false, edge_array, vertex_array);
    for (const ENTITY_LIST& group : sheets) note_group(group, false, edge_array, vertex_array);
    note_group(current_lists->laminar, true, edge_array, vertex_array);
    // Wire edges belong to no face group, so at a non-manifold vertex each one is entered as
    // itself.
    for (int i = 0; i < wire_edges.count(); ++i) {
        auto* edge = static_cast<EDGE*>(wire_edges[i]);
        if (edge == nullptr) continue;
        for (VERTEX* v : {edge->start(), edge->end()}) {
            int k = current_lists->nm_vertices.lookup(v);
            if (v != nullptr && k >= 0) vertex_array[k].add(edge);
        }
    }
    manifold_groups = manifold_array;
    sheet_groups = sheet_array;
    nm_edges = edge_array;
    nm_vertices = vertex_array;
}

// Counts the sheets and manifold groups among the faces of this one shell. gather and the laminar
// search are not run, so no face is treated as laminar here, and the third argument is left
// untouched.
void shell_classification(SHELL* shell, int& sheet_count, int& manifold_count, int& /*spare*/) {
    // One scope must cover both steps. If each opened its own, the sheet step would see an empty
    // assigned list and count the manifold faces again as sheets.
    lists_scope scope;
    ENTITY_LIST faces;
    for (FACE* face = shell->first_face(); face != nullptr; face = face->next_face())
        faces.add(face);
    std::vector<ENTITY_LIST> manifold;
    std::vector<ENTITY_LIST> sheets;
    find_all_manifold_shells_from_shell(faces, manifold);
    find_sheet_groups(faces, sheets);
    sheet_count = static_cast<int>(sheets.size());
    manifold_count = static_cast<int>(manifold.size());
}

double wire_len(WIRE* wire) {
    if (wire == nullptr || wire->coedge() == nullptr) return 0.0;
    ENTITY_LIST coedges;
    coedges.add(wire->coedge());
    // Following next and previous from a growing list reaches all branches of the wire, not just
    // one chain.
    for (int i = 0; i < coedges.count(); ++i) {
        auto* c = static_cast<COEDGE*>(coedges[i]);
        if (c->next() != nullptr) coedges.add(c->next());
        if (c->previous() != nullptr) coedges.add(c->previous());
    }
    double length = 0.0;
    for (int i = 0; i < coedges.count(); ++i) {
        EDGE* edge = static_cast<COEDGE*>(coedges[i])->edge();
        if (edge == nullptr || edge->geometry() == nullptr) continue;
        double t0 = edge->start_param();
        double t1 = edge->end_param();
        // A reversed edge runs against its curve, so its range is negated and swapped to get the
        // curve's own parameters: 2 to 5 becomes -5 to -2. The old t0 is saved because it is
        // overwritten first.
        if (edge->sense() == REVERSED) {
            const double s = t0;
            t0 = -t1;
            t1 = -s;
        }
        length += edge->geometry()->equation().length(t0, t1);
    }
    return length;
}

// Wires may hang directly on the body or inside its shells, and both kinds are summed. A null body
// gives 0.
double wire_len(BODY* body) {
    double length = 0.0;
    if (body == nullptr) return length;
    for (WIRE* wire = body->wire(); wire != nullptr; wire = wire->next()) length += wire_len(wire);
    for (LUMP* lump = body->lump(); lump != nullptr; lump = lump->next())
        for (SHELL* shell = lump->shell(); shell != nullptr; shell = shell->next())
            for (WIRE* wire = shell->first_wire(); wire != nullptr; wire = wire->next())
                length += wire_len(wire);
    return length;
}

outcome api_manifold_class(BODY* body, ENTITY_LIST*& manifold_groups, ENTITY_LIST*& sheet_groups,
                           ENTITY_LIST& wire_edges, ENTITY_LIST& laminar_faces,
                           ENTITY_LIST*& nm_edges, ENTITY_LIST*& nm_vertices) {
    return api_frame(
        "api_manifold_class", [&] { check_body(body); },
        [&] {
            manifold_classification(body, manifold_groups, sheet_groups, wire_edges,
                                    laminar_faces, nm_edges, nm_vertices);
        });
}

// Sets kind to 2 for an open shell, 1 for an outer one and 0 for an inner one.
outcome api_shell_external(SHELL* shell, int& kind) {
    return api_frame(
        "api_shell_external", [&] { check_entity(shell, "shell"); },
        [&] {
            // Refused also with argument checking off: there is no shell to classify.
            if (!is_SHELL(shell)) sys_error(kernel_api_errmod.message_code(15));
            bool open = false;
            for (FACE* face = shell->first_face(); face != nullptr && !open;
                 face = face->next_face()) {
                // Double-sided faces may end at a free edge without making the shell open, so they
                // are not looked at.
                if (face->sides() != SINGLE_SIDED) continue;
                for_face_coedges(face, [&](COEDGE* c) {
                    if (c->partner() == nullptr || c->partner() == c) open = true;
                });
            }
            if (open) {
                kind = 2;
                return;
            }
            // One unit below the low corner on each axis lies outside the box: a low corner of (0,
            // 0, 0) gives (-1, -1, -1). If even this point does not count as outside, the shell
            // encloses the space around it and is an inner one.
            const position probe = get_shell_box(shell).low() - vector(1.0, 1.0, 1.0);
            kind = point_in_shell(probe, shell, 0) == point_outside ? 1 : 0;
        });
}

// Writes 0 when classify_loop_box reports type 2 and 1 for any other type.
outcome api_loop_external(LOOP* loop, int* external) {
    return api_frame(
        "api_loop_external", [&] { check_entity_type(loop, LOOP_LEVEL, LOOP_TYPE, "loop"); },
        [&] {
            if (!is_LOOP(loop)) sys_error(kernel_api_errmod.message_code(10));
            // Tested here because the next line writes through the pointer.
            check_array_exists(external, "external");
            *external = classify_loop_box(loop).loop_type == 2 ? 0 : 1;
        });
}

outcome api_wire_len(BODY* body, double& length) {
    return api_frame("api_wire_len", [&] { check_wire_body(body); },
                     [&] { length = wire_len(body); });
}

// A wire without a coedge is not an error in wire_len and gives a length of 0.
outcome api_wire_len(WIRE* wire, double& length) {
    return api_frame("api_wire_len", [&] { check_wire(wire); },
                     [&] { length = wire_len(wire); });
}
