// Gap filling in a segment chain and the alternative processing of roll-on ends. A gap is a
// distance above resabs between one segment's end spine point and the next one's start.
#include "rondix/gap_filling.hxx"

#include "rondix/blend_debug.hxx"
#include "rondix/blend_one.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/edge_blend_segments.hxx"
#include "rondix/ffblend_attrib.hxx"
#include "rondix/rondext_hooks.hxx"
#include "rondix/segment_records.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/plane.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace {

// Closes the gap after a segment by building a new blend chain between its end and the next
// segment's start and splicing that chain in. The public entry works out a recursion depth;
// fill_gap then handles one gap, pointing the blend attribute at the faces past the end
// intercepts, making geometry and segments, and calling itself for gaps inside the new chain and
// behind it. Nested calls share the one attribute, so its faces and plane are temporary and are
// cleared once a build is over. Roll-on blends are not filled but handed to the rondext hook.
bool tracing(int level) { return blend1_module_header.on(level); }
err_mess_type walk_error() { return blending_error_code(BL_NON_MAN_EDVERT); }

FACE* face_of(const COEDGE* c) { return c != nullptr && c->loop() != nullptr ? c->loop()->face() : nullptr; }

// The face beyond an intercept on the given side, for the blend made again past a gap.
FACE* face_beyond(const intercept& i, bool left) {
    auto* c = i.si_ent != nullptr && is_COEDGE(i.si_ent) ? static_cast<COEDGE*>(i.si_ent) : nullptr;
    // On an edge the blend goes on over the partner's face, while along an edge the coedge's own
    // face is taken. At a vertex, left crosses the coedge before this one and right crosses this
    // one. A missing link gives null, which fill_gap stores as no face.
    switch (i.si_rel) {
    case si_in_face:
        return i.si_ent != nullptr && is_FACE(i.si_ent) ? static_cast<FACE*>(i.si_ent) : nullptr;
    case si_on_edge:
        return c != nullptr ? face_of(c->partner()) : nullptr;
    case si_at_vertex:
        if (c == nullptr) return nullptr;
        return left ? (c->previous() != nullptr ? face_of(c->previous()->partner()) : nullptr) : face_of(c->partner());
    case si_along_edge:
        return face_of(c);
    default:
        return nullptr;
    }
}

bool sharp_intercept(const intercept& i) {
    // An intercept in a face or at a vertex never counts as sharp, so it does not stop the
    // filling.
    if (i.si_rel != si_on_edge && i.si_rel != si_along_edge) return false;
    if (i.si_ent == nullptr || !is_COEDGE(i.si_ent)) return false;
    return !bl_edge_param_smooth(static_cast<COEDGE*>(i.si_ent)->edge(), i.edge_par);
}

bool apart(const segend* a, const segend* b) { return (a->spine_pos - b->spine_pos).len() > resabs; }

void restore_attribute(ATTRIB_FFBLEND* att, ENTITY* owner) {
    att->set_left_face(nullptr);
    att->set_right_face(nullptr);
    att->set_def_plane(NULL_REF);
    if (owner != nullptr && att->entity() != owner) att->move(owner);
}

void trace_gap(const char* title, ffsegment* t, ffsegment* u) {
    if (!tracing(30)) return;
    vorn_fprintf(debug_file_ptr, "%s", title);
    debug_pointer(t, debug_file_ptr);
    vorn_fprintf(debug_file_ptr, " next_seg ");
    debug_pointer(u, debug_file_ptr);
}

int fill_gap(ffsegment* s, ATTRIB_FFBLEND* att, ENTITY_LIST& list, int depth_left);

// Fills the gaps inside a new chain from `first`; false when one remains.
bool fill_inner_gaps(ffsegment* first, ATTRIB_FFBLEND* att, ENTITY_LIST& list, int depth_left) {
    bool ok = true;
    int limit = distinct_chain_length(first, [](ffsegment* f) { return f->next; });
    walk_chain(first, [](ffsegment* f) { return f->next; }, limit, walk_error(), [&](ffsegment* t) {
        ffsegment* u = t->next;
        // Ends at the last segment, or where a ring closes; the joint from the last segment back
        // to first is not tested.
        if (u == nullptr || u == first) return false;
        if (apart(t->end, u->start)) {
            trace_gap("\nlooking for later gap in chain: this_seg ", t, u);
            if (!fill_gap(t, att, list, depth_left)) ok = false;
        }
        return true;
    });
    return ok;
}

// Returns 1 only when this gap and those met while filling it are closed. A 0 can also come after
// the new chain was spliced in, so callers must not take it to mean that s->next is unchanged.
int fill_gap(ffsegment* s, ATTRIB_FFBLEND* att, ENTITY_LIST& list, int depth_left) {
    if (s == nullptr || s->next == nullptr || s->end == nullptr || s->next->start == nullptr) return 0;
    // Nested calls get one less, so builds that keep leaving gaps end here instead of recursing
    // without limit.
    if (depth_left <= 0) return 0;
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\nfill_gap_in_chain for segment ");
        s->debug(debug_file_ptr);
    }
    segend* e = s->end;
    segend* n = s->next->start;
    intercept left = e->left_intercept;
    intercept right = e->right_intercept;
    bool roll_on = att->bl_how() == bl_how_roll_on;
    if (!roll_on && (sharp_intercept(left) || sharp_intercept(right))) return 0;
    if (roll_on) {
        do_alternative_processing(att, list, e, 0);
        return 0;
    }
    ENTITY* owner = att->entity();
    att->set_left_face(face_beyond(left, true));
    att->set_right_face(face_beyond(right, false));
    // The plane stands halfway across the gap, square to it: for spine points (0,0,0) and (4,0,0)
    // it passes through (2,0,0) with normal (1,0,0). Points within resabs give no usable
    // direction, so no plane is set for them.
    position mid = interpolate(0.5, e->spine_pos, n->spine_pos);
    vector along = n->spine_pos - e->spine_pos;
    if (along.len() > resabs) att->set_def_plane(plane(mid, normalise(along)));
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\nin fill_gap, new faces are left ");
        debug_pointer(att->stored_left_face(), debug_file_ptr);
        vorn_fprintf(debug_file_ptr, " and right ");
        debug_pointer(att->stored_right_face(), debug_file_ptr);
    }
    ffsegment* chain = nullptr;
    ffblend_geom* geom = make_ffblend_geometry(att, 0, 0, e, n);
    if (geom != nullptr) {
        chain = edge_ffblend_segments(geom, att, nullptr, nullptr, 0, 0, 0, 0, 0, 0);
        geom->remove();
        if (chain != nullptr && tracing(30)) {
            vorn_fprintf(debug_file_ptr, "\n\nnew chain to fill gap:");
            debug_ffseg_chain(chain, debug_file_ptr);
        }
    }
    if (chain == nullptr) {
        restore_attribute(att, owner);
        return 0;
    }
    // The first new segment has to advance along the spine; one whose ends lie within resabs of
    // each other would leave the gap as wide as before.
    if (!apart(chain->start, chain->end)) {
        // Freed before the error so nothing of the new chain is left behind.
        for (ffsegment* f = chain; f != nullptr;) {
            ffsegment* next = f->next;
            delete f;
            f = next;
        }
        restore_attribute(att, owner);
        sys_error(blending_error_code(BL_BLEND_TOO_BIG));
    }
    // Inner gaps are filled while the new chain is still detached, so this walk cannot run on into
    // the old segments.
    bool ok = fill_inner_gaps(chain, att, list, depth_left - 1);
    ffsegment* last = chain;
    // The guard keeps a ring from being circled: for three segments the loop advances twice and
    // stops on the third.
    for (int guard = distinct_chain_length(chain, [](ffsegment* f) { return f->next; }); last->next != nullptr && guard > 1;
         --guard)
        last = last->next;
    ffsegment* old_next = s->next;
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "\nsplice in end of new chain");
    // The end is joined first because the nested fill_gap reads last->next->start. If that call
    // splices in more segments, it resets last->next and old_next->prev itself, so neither may be
    // written again afterwards.
    last->next = old_next;
    old_next->prev = last;
    if (apart(last->end, old_next->start)) {
        trace_gap("\nlooking for further gap in chain: this_seg ", last, old_next);
        if (!fill_gap(last, att, list, depth_left - 1)) ok = false;
    }
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "\nsplice in start of new chain");
    s->next = chain;
    chain->prev = s;
    restore_attribute(att, owner);
    return ok ? 1 : 0;
}

} // namespace

int fill_gap_in_chain(ffsegment* s, ATTRIB_FFBLEND* att, ENTITY_LIST& list) {
    if (s == nullptr || att == nullptr) return 0;
    // The depth of gaps within gaps is bounded by the chain's own segment count.
    int depth = distinct_chain_length(s, [](ffsegment* f) { return f->next; });
    // Adds the segments before s to those from s onwards: for the third of five, 3 + 2 = 5.
    // Meeting s again ends the walk on a ring.
    for (ffsegment* p = s->prev; p != nullptr && p != s && depth < 1 << 20; p = p->prev) ++depth;
    return fill_gap(s, att, list, depth);
}

void do_alternative_processing(ATTRIB_FFBLEND* att, ENTITY_LIST& list, segend* s, int at_start) {
    if (tracing(10)) vorn_fprintf(debug_file_ptr, "\nCalled do_alternative_processing\n");
    if (tracing(20) && s != nullptr) s->debug(debug_file_ptr);
    // Without an installed hook the call does nothing beyond tracing.
    if (do_rondext_processing_function != nullptr) do_rondext_processing_function(att, list, s, at_start);
    if (tracing(20)) vorn_fprintf(debug_file_ptr, "\ndo_alternative_processing ending");
}
