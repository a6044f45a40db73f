// Bi-blend and roll-on vertices: the two edge blends at the vertex are joined through it,
// where both have sheets ending there on the same entities or on one sphere; a roll-on vertex
// without them waits at the end of the blend list; otherwise one edge blend runs round a
// bi-blend vertex as a chain of segments (bi_blend_chains.cpp).
#include <memory>
#include <vector>

#include "rondix/bi_blend_chain.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/blend_one.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/ffblend_attrib.hxx"
#include "rondix/segment_records.hxx"
#include "rondix/sheet_face_topology.hxx"
#include "rondix/vblend_attrib.hxx"
#include "rondix/vertex_blend_sheet.hxx"
#include "rondix/vertex_mates.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/sphere.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace {

// Walks round the vertex to find two blended edges, looks for the sheet end, or mate, on each, and
// chooses the treatment from what it finds. Two mates may be joined directly or over a sphere,
// which makes no new faces and returns 0. If neither mate exists, nothing is built. What remains
// for a bi-blend vertex goes to run_blend_round_bi_blend_vertex, whose face count is passed back.
// The mates' left and right must be put in step before they are compared, and a holder frees them
// on return.
bool tracing(int level) { return blend1_module_header.on(level); }
[[noreturn]] void raise(blend_blending_error e) { sys_error(blending_error_code(e)); }
FACE* face_of(const COEDGE* c) { return c != nullptr && c->loop() != nullptr ? c->loop()->face() : nullptr; }

// The mates, freed unless handed on.
struct held_mates {
    segend* start = nullptr;
    segend* end = nullptr;
    ~held_mates() {
        delete start;
        delete end;
    }
};

const sphere* sphere_beyond(const segend* s) {
    // Each missing link, from the end to the face's equation, gives null, which the caller takes
    // as no sphere. The result points into the face's own geometry and must not be freed.
    if (s == nullptr || s->cross_sh_coed == nullptr) return nullptr;
    FACE* f = face_of(s->cross_sh_coed->partner());
    if (f == nullptr || f->geometry() == nullptr || !f->geometry()->has_equation()) return nullptr;
    const surface& eq = f->geometry()->equation();
    return eq.type() == sphere_type ? static_cast<const sphere*>(&eq) : nullptr;
}

// The entity an intercept names, a coedge standing for its edge.
ENTITY* named(const intercept& i) {
    // The two coedges of one edge are different objects, so comparing them directly would miss
    // ends that meet on the same edge from opposite faces.
    if (i.si_ent != nullptr && is_COEDGE(i.si_ent)) return static_cast<COEDGE*>(i.si_ent)->edge();
    return i.si_ent;
}

}  // namespace

void free_ffseg_chain(ffsegment* chain) {
    if (chain == nullptr) return;
    const int n = distinct_chain_length(chain, [](ffsegment* s) { return s->next; });
    std::vector<ffsegment*> all;
    for (ffsegment* s = chain; s != nullptr && static_cast<int>(all.size()) < n; s = s->next) all.push_back(s);
    // The segments are collected before the first delete, so no next pointer is read from a freed
    // one. The count also keeps a chain that links back on itself from being deleted twice.
    for (ffsegment* s : all) delete s;
}

int do_rollon_or_bi_blend_vertex(ENTITY_LIST& list, ATTRIB_BLEND* vbl_att, BODY* sheet, ENTITY_LIST& deleted,
                                 FACE*** faces) {
    *faces = nullptr;
    auto* vb = static_cast<ATTRIB_VBLEND*>(vbl_att);
    if (vb == nullptr || !is_VERTEX(vb->entity())) return 0;
    VERTEX* v = static_cast<VERTEX*>(vb->entity());
    const bool rollon = vb->bl_v_prop() == bl_v_roll_on;
    COEDGE* first = v->edge() != nullptr ? v->edge()->coedge() : nullptr;
    // The walk needs a coedge that leaves this vertex; if the edge's own coedge starts at the far
    // end, its partner is taken.
    if (first != nullptr && first->start() != v) first = first->partner();
    if (first == nullptr) return 0;
    COEDGE* first_c = nullptr;
    COEDGE* last_c = nullptr;
    ATTRIB_FFBLEND* first_att = nullptr;
    ATTRIB_FFBLEND* last_att = nullptr;
    walk_round_vertex(first, v, blending_error_code(BL_NON_MAN_EDVERT), [&](COEDGE* c) {
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "\ndoing %s: testing coedge ", rollon ? "rollon" : "biblend");
        ATTRIB_BLEND* b = blended_in_list(c->edge(), list);
        if (b == nullptr || !is_ATTRIB_FFBLEND(b)) return true;
        if (first_c == nullptr) {
            first_c = c;
            first_att = static_cast<ATTRIB_FFBLEND*>(b);
            return true;
        }
        last_c = c;
        last_att = static_cast<ATTRIB_FFBLEND*>(b);
        // Returning false ends the walk at the second blended edge, so a third is not looked at.
        return false;
    });
    if (last_c == nullptr) {
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "\nblended edges of bi-blend vertex absent");
        return 0;
    }
    if (first_att->is_zero() || last_att->is_zero()) {
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "\nzero-blended edge at bi-blend vertex");
        raise(BL_BAD_ZERO_BL_ED);
    }
    // Both coedges leave the vertex, so a path through it runs against the first and along the
    // last. Each flag says whether the edge's own direction agrees with that path, which is why
    // the two tests have opposite senses.
    const bool first_fwd = first_c->sense() == REVERSED;
    const bool last_fwd = last_c->sense() == FORWARD;
    held_mates mates;
    mates.start = find_edge_mate(last_c, list, 1);
    mates.end = find_edge_mate(first_c, list, 1);
    // Where edge and path disagree, left and right are exchanged, so that both mates use the same
    // sides in the comparison below.
    if (mates.start != nullptr && !last_fwd) std::swap(mates.start->left_intercept, mates.start->right_intercept);
    if (mates.end != nullptr && !first_fwd) std::swap(mates.end->left_intercept, mates.end->right_intercept);
    if (mates.start != nullptr && mates.end != nullptr) {
        const sphere* a = sphere_beyond(mates.start);
        const sphere* b = sphere_beyond(mates.end);
        const bool on_sphere = a != nullptr && b != nullptr && (a->centre() - b->centre()).len() < resabs;
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n%s a sphere join ", on_sphere ? "IS" : "Is NOT");
        const bool same = named(mates.start->left_intercept) == named(mates.end->left_intercept) &&
                          named(mates.start->right_intercept) == named(mates.end->right_intercept);
        if (same) {
            // If the join fails, control goes on past this block, and a bi-blend vertex still gets
            // its chain.
            if (join_sheet_faces(mates.start, mates.end, deleted)) return 0;
        } else if (on_sphere) {
            ffblend_geom* g = get_ffblend_geometry(last_att);
            // When both springs of the last blend are curves, the roles are exchanged, mates and
            // attributes together, so that each mate keeps its partner blend.
            if (g != nullptr && g->left_spring.is_curve() && g->right_spring.is_curve()) {
                if (tracing(30)) vorn_fprintf(debug_file_ptr, "\nSwapping sphere attributes\n");
                std::swap(first_att, last_att);
                std::swap(mates.start, mates.end);
            }
            if (g != nullptr) g->remove();
            join_sheet_faces_on_sphere(mates.start, mates.end, deleted);
            // After an exchange this removes the blend that was met first round the vertex, not
            // the one met last.
            list.remove(last_att);
            return 0;
        }
    } else if (mates.start == nullptr && mates.end == nullptr) {
        // A roll-on vertex waits for its edge blends; the move itself refuses to wait past three
        // times the driver's first count (BL_UNFIN_SHEET), so it is never requeued for ever.
        if (rollon)
            move_bl_attrib_to_list_end(vb, list, nullptr);
        else if (tracing(10))
            vorn_fprintf(debug_file_ptr, "\nstart and end mate missing for bi-blend vertex");
        return 0;
    }
    // A roll-on vertex with a single mate, or with two that were not joined, stops here without
    // being moved in the list; only a bi-blend vertex goes on to a chain.
    if (rollon) return 0;
    bi_blend_ends ends;
    ends.vbl_att = vb;
    ends.first_c = first_c;
    ends.last_c = last_c;
    ends.first_att = first_att;
    ends.last_att = last_att;
    ends.first_fwd = first_fwd;
    ends.last_fwd = last_fwd;
    // The mates go by reference, so one found by looking ahead lands in the holder and is freed
    // here with the others.
    return run_blend_round_bi_blend_vertex(ends, list, sheet, deleted, mates.start, mates.end, faces);
}
