// Boolean stage three: the disposal table, the verdict of one face or wire, the verdicts given
// at the intersection edges and to whole shells, and the stage's driver.
#include "setrix/face_verdicts.hxx"

#include "stage_attribs.hxx"

#include "setrix/boolean_errors.hxx"
#include "setrix/intersection_graph_attrib.hxx"

#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/topology.hxx"

// Decides what becomes of the faces and wires of two bodies in a Boolean, and drives the stage
// that carries it out. A verdict is looked up in dispose_table by Boolean type and by the relation
// of the face or wire to the other body; it is kept on the entity as an ATTRIB_DISPOSE, and the
// entity is collected in one shared list. Intersection edges give verdicts first, blank side
// before tool side, then whole shells and body wires. An unknown verdict may later be replaced by
// a known one, but two different known verdicts for one entity raise an error.
module_debug bool3_module_header("bool3");

namespace {

// One-letter names for the table below. U is the one verdict that a later finding may overwrite;
// the others are final once given.
constexpr face_dispose U = unknown_disposal, D = discard_face, R = retain_face, F = convert_to_forward,
                       B = convert_to_reverse, O = convert_to_double_outside, I = convert_to_double_inside,
                       S = reverse_sense;

bool trace(int level) { return bool3_module_header.on(level); }

const char* side_kind_name(int kind) {
    static const char* const names[] = {"single", "double outside", "double inside"};
    return kind >= 0 && kind <= 2 ? names[kind] : "none";
}

}  // namespace

// Rows by face_body_rel: unknown, inside, outside, symmetric, antisymmetric, retain, discard.
// docs/booleans.md ("Curve side relations and coincidence") gives the reading of the two
// coincident relations under which these rows give right Booleans.
const dispose_record dispose_table[6] = {
    {{U, D, R, D, D, R, D}, {U, D, R, D, R, R, D}, {R, R, D, F, R, D, D, D, R}},  // unite
    {{U, R, D, D, D, R, D}, {U, R, D, D, R, R, D}, {R, O, R, R, R, R, F, O, R}},  // intersect
    {{U, S, D, D, D, S, D}, {U, D, R, R, D, R, D}, {R, R, D, D, D, R, B, R, D}},  // subtract
    {{U, I, R, D, D, R, D}, {U, I, R, I, R, R, D}, {R, R, I, F, R, I, R, R, R}},  // non-regular unite
    {{U, R, D, D, D, R, D}, {U, R, D, O, R, R, D}, {R, O, R, R, R, R, F, O, R}},  // non-regular intersect
    {{U, S, D, D, D, S, D}, {U, D, R, R, O, R, D}, {R, R, O, R, R, R, B, R, O}},  // non-regular subtract
};

// The result doubles as row and column number in the 3 by 3 coincidence matrices: 0 for a
// single-sided face, 1 for both sides outside, 2 for both inside. Anything but a face or wire
// gives -1, which must be tested before indexing.
int disposal_side_kind(ENTITY* entity) {
    if (is_FACE(entity)) {
        auto* f = static_cast<FACE*>(entity);
        if (f->sides() == SINGLE_SIDED) return 0;
        return f->cont() == BOTH_OUTSIDE ? 1 : 2;
    }
    // A wire is never kind 0, as it has no single-sided form; containment 0 means outside, the
    // same coding apply_to_wire writes back.
    if (is_WIRE(entity)) return static_cast<WIRE*>(entity)->cont() == 0 ? 1 : 2;
    return -1;
}

// Takes the verdict from the row for a plain relation and from the matrix for a coincident one. A
// null matrix is also how the caller says that the entity belongs to the tool, so a blank entity
// must come with its matrix.
face_dispose get_face_dispose(ENTITY* entity, face_body_rel rel, ENTITY* other, const face_dispose* row,
                              const face_dispose* matrix) {
    if (trace(40))
        vorn_fprintf(debug_file_ptr, "\tget_face_dispose: %s %p %s in %s body\n", entity->type_name(),
                     static_cast<void*>(entity), face_body_rel_table[rel].name, matrix != nullptr ? "blank" : "tool");
    // Apart from the two coincident relations the row alone decides, and an unknown relation
    // yields the unknown verdict through entry 0.
    if (rel != face_symmetric && rel != face_antisymmetric) {
        if (trace(40)) vorn_fprintf(debug_file_ptr, "\tsimple: %s\n", dispose_text(row[rel]));
        return row[rel];
    }
    // A wire lying on a single-sided face of the other body lies on that solid's boundary, which
    // the solid holds: it takes the verdict of a wire inside. (The coincidence entries choose
    // which of two coincident faces stays; a wire has no copy on the other side to keep.) A wire
    // on a double-sided face follows the entries by its containment.
    if (is_WIRE(entity) && (other == nullptr || disposal_side_kind(other) == 0)) {
        if (trace(40)) vorn_fprintf(debug_file_ptr, "\twire on a face: %s\n", dispose_text(row[face_inside]));
        return row[face_inside];
    }
    // Of two coincident pieces the blank one stands for both, so the tool's goes whatever the
    // Boolean type; the matrix then settles what the blank piece turns into.
    if (matrix == nullptr) {
        if (trace(40)) vorn_fprintf(debug_file_ptr, "\ttool face coincidence: discard\n");
        return discard_face;
    }
    const int blank_kind = disposal_side_kind(entity);
    if (blank_kind < 0) return retain_face;
    // A wire of the other body is recorded by its edge, which has no sides of its own; the wire
    // owning that edge supplies the containment.
    if (is_EDGE(other)) {
        COEDGE* c = static_cast<EDGE*>(other)->coedge();
        other = c != nullptr ? c->wire() : nullptr;
    }
    // An other entity that is missing, or neither face nor wire, counts as double outside, which
    // keeps the matrix index within 0 to 8.
    const int tool_kind = other == nullptr ? 1 : (disposal_side_kind(other) < 0 ? 1 : disposal_side_kind(other));
    // Two single-sided faces use the row, because there the relation decides: for unite the blank
    // row discards a symmetric face and retains an antisymmetric one. Matrix entry 0 is therefore
    // never read.
    if (blank_kind == 0 && tool_kind == 0) {
        if (trace(40)) vorn_fprintf(debug_file_ptr, "\tsimple coin: %s\n", dispose_text(row[rel]));
        return row[rel];
    }
    // For example, a double-outside blank face (1) on a single-sided tool face (0) reads entry 3,
    // which for unite is convert_to_forward; against a double-inside tool face (2) it reads entry
    // 5, discard_face.
    face_dispose v = matrix[3 * blank_kind + tool_kind];
    // The matrices are written for the antisymmetric relation; the symmetric one goes through this
    // exchange.
    if (rel == face_symmetric) v = exchange_forward_reverse(v);
    if (trace(40))
        vorn_fprintf(debug_file_ptr, "\t%s-%s coin: %s\n", side_kind_name(blank_kind), side_kind_name(tool_kind),
                     dispose_text(v));
    return v;
}

// ---- verdicts at the intersection ------------------------------------------------------------

namespace {

// The face or wire a coedge of an intersection edge bounds, by what its attribute says it lies
// on; null when it lies on neither.
ENTITY* bounded_entity(COEDGE* c, ATTRIB_INTCOED* a) {
    if (a->face() != nullptr) {
        if (LOOP* l = c->loop()) return l->face();
        // A coedge without a loop of its own is looked up through its successor, and if that has
        // none either the topology is broken and the stage fails.
        if (c->next() != nullptr && c->next()->loop() != nullptr) return c->next()->loop()->face();
        sys_error(boolean_error_code(NULL_TEST_LOOP));
    }
    if (a->edge() != nullptr) return c->wire();
    return nullptr;
}

// The blank entity a coincident tool entity faces: for a face, the face the coincident coedge
// now bounds; for a wire edge, its wire.
ENTITY* coincident_blank_piece(ATTRIB_INTCOED* coin) {
    ENTITY* body_entity = coin->body_entity();
    if (is_FACE(body_entity)) {
        // The piece is found through the coedge's present loop, not by returning the recorded
        // face. Null means that there is no piece, and the caller then merges no attributes.
        auto* c = static_cast<COEDGE*>(coin->entity());
        return c != nullptr && c->loop() != nullptr ? c->loop()->face() : nullptr;
    }
    if (is_EDGE(body_entity)) {
        COEDGE* c = static_cast<EDGE*>(body_entity)->coedge();
        return c != nullptr ? c->wire() : nullptr;
    }
    return body_entity;
}

// The test before each add keeps an edge from being listed twice at a vertex, both when this runs
// again for the same edge and when the edge starts and ends at one vertex.
void link_at_ends(EDGE* edge) {
    if (VERTEX* v = edge->start(); v != nullptr && !v->edge_linked(edge)) v->add_edge(edge);
    if (VERTEX* v = edge->end(); v != nullptr && !v->edge_linked(edge)) v->add_edge(edge);
}

}  // namespace

// Gives a verdict to the face or wire at each coedge around one intersection edge. With reliable
// false the entities are still listed but marked unknown, leaving the decision to later steps.
void mark_int_faces_edge(EDGE* edge, int blank, const dispose_record* record, ENTITY_LIST& list, bool reliable) {
    if (trace(40))
        vorn_fprintf(debug_file_ptr, "mark_int_faces_edge: %s edge %p\n", blank ? "blank" : "tool",
                     static_cast<void*>(edge));
    link_at_ends(edge);
    // Without a record the call does no more than link the edge to its vertices.
    if (record == nullptr) return;
    const face_dispose* row = blank ? record->blank_row : record->tool_row;
    const face_dispose* matrix = blank ? record->coincidence : nullptr;
    for (COEDGE* c : partner_ring(edge->coedge())) {
        ATTRIB_INTCOED* a = intcoed(c);
        if (a == nullptr) sys_error(boolean_error_code(NO_ATTRIB_INTCOED));
        ENTITY* entity = bounded_entity(c, a);
        if (entity == nullptr) continue;
        // Listed before the attribute is made, so that the failure handler of bool_stage_three can
        // find it and take the verdict off again.
        list.add(entity);
        ATTRIB_INTCOED* coin = reliable ? a->coin_attrib() : nullptr;
        ENTITY* other = coin != nullptr ? coin->body_entity() : nullptr;
        const face_dispose v = reliable ? get_face_dispose(entity, a->face_rel(), other, row, matrix) : unknown_disposal;
        if (trace(30))
            vorn_fprintf(debug_file_ptr, "\t%s coedge %p %s %p: %s\n", blank ? "blank" : "tool",
                         static_cast<void*>(c), entity->type_name(), static_cast<void*>(entity), dispose_text(v));
        ATTRIB_DISPOSE* existing = dispose_of(entity);
        if (existing == nullptr) {
            new ATTRIB_DISPOSE(entity, v, blank);
            if (!blank && coin != nullptr) {
                // The blank piece that stays takes over the attributes of the tool face it meets.
                ENTITY* piece = coincident_blank_piece(coin);
                // This needs the blank side's verdict to be in place already, which is why
                // mark_int_faces handles the blank edge before its mirror. A blank piece that is
                // unmarked or to be discarded takes over nothing.
                ATTRIB_DISPOSE* kept = piece != nullptr ? dispose_of(piece) : nullptr;
                if (kept != nullptr && kept->disposal() != discard_face) merge_attrib(piece, entity);
            }
        } else if (v != unknown_disposal) {
            // A face met at several edges must get the same answer at each. In a unite, a blank
            // face found inside at one edge (discard) and outside at another (retain) ends the
            // stage with INCONS_FACE.
            if (existing->disposal() == unknown_disposal) existing->set_disposal(v);
            else if (existing->disposal() != v) sys_error(boolean_error_code(INCONS_FACE));
        }
    }
}

// Handles contact at a point, where the intersection edge has no curve and closes on its own
// vertex. Such edges are sought in the fan of each edge at the vertex; meeting one twice does no
// harm, since it yields the same verdict again.
void mark_int_faces_vert(VERTEX* vertex, int blank, const dispose_record* record, ENTITY_LIST& list, bool reliable) {
    if (trace(40))
        vorn_fprintf(debug_file_ptr, "mark_int_faces_vert: %s vertex %p\n", blank ? "blank" : "tool",
                     static_cast<void*>(vertex));
    for (int i = 0; i < vertex->count_edges(); ++i) {
        for (EDGE* e : edge_fan(vertex, vertex->edge(i)))
            if (e->geometry() == nullptr && e->start() == vertex && e->end() == vertex)
                mark_int_faces_edge(e, blank, record, list, reliable);
    }
    if (trace(40)) vorn_fprintf(debug_file_ptr, "mark_int_faces_vert: end\n");
}

void mark_int_faces(ENTITY_LIST const& int_edges, const dispose_record* record, ENTITY_LIST& list) {
    // The caller may pass the null reference instead of a list; nothing is marked then and the
    // shell records decide alone.
    if (is_null_ref(int_edges)) return;
    int_edges.init();
    for (ENTITY* entry = int_edges.next(); entry != nullptr; entry = int_edges.next()) {
        auto* e = static_cast<EDGE*>(entry);
        ATTRIB_INTEDGE* a = intedge(e);
        if (a == nullptr) sys_error(boolean_error_code(BAD_INT_EDGE));
        // Each listed edge belongs to the blank and is paired through its attribute with a tool
        // edge; the pairing is checked before the cast.
        if (a->partner() == nullptr || !is_EDGE(a->partner()->entity())) sys_error(boolean_error_code(INTERNAL_INCONS));
        auto* mirror = static_cast<EDGE*>(a->partner()->entity());
        const bool reliable = !a->fuzzy_int();
        if (!reliable && trace(30)) vorn_fprintf(debug_file_ptr, "\tface-body relationships not reliable\n");
        if (e->geometry() != nullptr || e->start() != e->end()) {
            mark_int_faces_edge(e, 1, record, list, reliable);
            mark_int_faces_edge(mirror, 0, record, list, reliable);
        } else {
            mark_int_faces_vert(e->start(), 1, record, list, reliable);
            mark_int_faces_vert(mirror->start(), 0, record, list, reliable);
        }
    }
}

// ---- verdicts of whole shells ----------------------------------------------------------------

namespace {

std::vector<shell_lump*> records(shell_lump* shells) {
    return chain_of(shells, [](shell_lump* r) { return r->next(); });
}
shell_lump* record_of_shell(shell_lump* shells, SHELL* shell) {
    // Null is an ordinary answer: dispose_body_shells takes a shell without a record as lying
    // outside the other body.
    for (shell_lump* r : records(shells))
        if (r->shell() == shell) return r;
    return nullptr;
}
shell_lump* record_of_wire(shell_lump* shells, WIRE* wire) {
    for (shell_lump* r : records(shells))
        if (r->wire() == wire) return r;
    return nullptr;
}

// Follows the same rule as the edge marks: unknown gives way, and a conflict between known
// verdicts is an error.
void give_whole_verdict(ENTITY* entity, face_dispose v, int blank, ENTITY_LIST& list) {
    if (ATTRIB_DISPOSE* existing = dispose_of(entity)) {
        if (existing->disposal() == unknown_disposal) existing->set_disposal(v);
        else if (v != unknown_disposal && existing->disposal() != v) sys_error(boolean_error_code(INCONS_FACE));
    } else {
        new ATTRIB_DISPOSE(entity, v, blank);
    }
    list.add(entity);
}

// Marks one entity per shell, its first face or else its first wire, and relies on
// propagate_disposal, run afterwards, to reach the rest.
void dispose_body_shells(BODY* body, int blank, shell_lump* shells, const face_dispose* row,
                         const face_dispose* matrix, ENTITY_LIST& list) {
    for (LUMP* lump : lumps_of(body)) {
        for (SHELL* shell : shells_of(lump)) {
            shell_lump* r = record_of_shell(shells, shell);
            // Without a record the shell is outside: unite then retains it on both sides,
            // intersect discards it, and subtract retains it for the blank but discards it for the
            // tool.
            const face_body_rel rel = r != nullptr ? r->rel() : face_outside;
            if (rel == face_unknown) continue;
            ENTITY* entity = shell->first_face();
            if (entity == nullptr) entity = shell->first_wire();
            if (entity == nullptr) continue;
            ENTITY* other = nullptr;
            // The other shell's first face stands for the whole shell when a coincident verdict
            // needs its side kind.
            if (is_FACE(entity) && r != nullptr && r->other_shell() != nullptr) other = r->other_shell()->first_face();
            give_whole_verdict(entity, get_face_dispose(entity, rel, other, row, matrix),
                               r != nullptr ? r->blank_shell() : blank, list);
        }
    }
    for (WIRE* w : chain_of(body->wire(), [](WIRE* x) { return x->next(); })) {
        shell_lump* r = record_of_wire(shells, w);
        const face_body_rel rel = r != nullptr ? r->rel() : face_outside;
        if (rel == face_unknown) continue;
        give_whole_verdict(w, get_face_dispose(w, rel, nullptr, row, matrix), r != nullptr ? r->blank_shell() : blank,
                           list);
    }
}

void dump_body(const char* title, BODY* body) {
    vorn_fprintf(debug_file_ptr, "%s", title);
    debug_entity(body, debug_file_ptr);
    vorn_fprintf(debug_file_ptr, "\n!!!!\n\n");
}

}  // namespace

// The tool gets no matrix, so its shells coincident with the blank's are discarded and the blank's
// copies carry the result.
void dispose_whole_shells(BODY* tool, BODY* blank, shell_lump* shells, const dispose_record& record,
                          ENTITY_LIST& list) {
    dispose_body_shells(tool, 0, shells, record.tool_row, nullptr, list);
    dispose_body_shells(blank, 1, shells, record.blank_row, record.coincidence, list);
}

// ---- the stage -------------------------------------------------------------------------------

BODY* bool_stage_three(BODY* tool, BODY* blank, ENTITY_LIST const& int_edges, shell_lump* shells, BOOL_TYPE type) {
    // The type is used below as an index into the six records of dispose_table, so a value out of
    // range must stop here.
    if (tool == nullptr || blank == nullptr || type < bool_unite || type > bool_nonreg_subtract)
        sys_error(boolean_error_code(INTERNAL_INCONS));
    if (trace(10)) vorn_fprintf(debug_file_ptr, "Boolean stage 3: delete loops\n");
    if (trace(40)) {
        dump_body("\n\n!!!! Blank body before face removal:\n\n", blank);
        dump_body("\n\n!!!! Tool body before face removal:\n\n", tool);
    }
    tool->set_bound(nullptr);
    blank->set_bound(nullptr);
    const dispose_record& record = dispose_table[type];
    BODY* result = nullptr;
    ENTITY_LIST list;
    error_block(
        [&] {
            // The order matters: edge verdicts come first, whole shells add theirs, and only then
            // are they spread and the remaining unknowns resolved.
            mark_int_faces(int_edges, &record, list);
            dispose_whole_shells(tool, blank, shells, record, list);
            propagate_disposal(list, tool, blank);
            resolve_unknown(tool, blank, record, list);
            // Checked before any lump is moved, so that an unresolved verdict fails while both
            // bodies still hold their own topology.
            check_verdicts_known(list);
            // combine_lumps gathers nothing but lumps, so a wire still hanging on a body would be
            // missing from the result.
            wires_to_lumps(tool);
            wires_to_lumps(blank);
            // Runs before the deletions because it follows the shell pointers in the records, and
            // empty shells are removed further down.
            result = combine_lumps(tool, blank, shells);
            apply_face_disposal(list);
            remove_empty_shells_and_lumps(result);
            if (trace(40)) {
                dump_body("\n\n!!!! Blank body after face removal:\n\n", blank);
                dump_body("\n\n!!!! Tool body after face removal:\n\n", tool);
                dump_body("\n\n!!!! Combined body after face removal:\n\n", result);
            }
        },
        [&list] {
            // No verdict outlives a failed stage.
            for (int i = 0; i < list.count(); ++i) {
                ENTITY* x = list[i];
                if (x == LIST_ENTRY_DELETED || x == nullptr) continue;
                if (ATTRIB_DISPOSE* a = dispose_of(x)) a->lose();
            }
        });
    // The two argument bodies are not deleted here; their lumps and wires have moved to the
    // result.
    return result;
}
