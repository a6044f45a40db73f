// The sheet of an entity-entity blend as the blending driver asks for it: geometry, the
// supports' imprints, the rings of segments from their interferences, and the segments' faces.
// The segments and the attribute's statics live only for the call, whatever way it ends.
#include "rondext/blend_geom.hxx"
#include "rondext/blend_segments.hxx"
#include "rondext/boolean_records.hxx"
#include "rondext/interferences.hxx"
#include "rondext/startup.hxx"
#include "rondext/supports.hxx"
#include "rondix/blending_errors.hxx"
#include "solcore/errors.hxx"
#include "solcore/options.hxx"
#include "solcore/topology.hxx"
#include "rondext/segment_marker.hxx"
#include "rondix/blend_info_markers.hxx"
#include "rondix/capping_markers.hxx"
#include "rondix/capping_record.hxx"
#include "solcore/attrib.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/surface.hxx"

#include <vector>

namespace {

// Frees the attribute's segments and clears the statics when the sheet-making call ends, by a
// return or by an error.
struct sheet_making_scope {
    ATT_BL_ENT* att;
    ~sheet_making_scope() { att->end_sheet_making(); }
};

// Null when the entity carries no such attribute, so callers must test the result before using it.
ATTRIB_EXPBLEND* expblend_of(ENTITY* e) {
    return static_cast<ATTRIB_EXPBLEND*>(find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_EXPBLEND_TYPE));
}

}  // namespace

// A sheet can hold faces made for other blends. Comparing each marker's imp_blend() with att by
// pointer keeps just this blend's faces, in lump, shell, face order. A null sheet, or one without
// marked faces, gives an empty vector.
std::vector<FACE*> faces_of_blend(BODY* sheet, const ATT_BL_ENT* att) {
    std::vector<FACE*> faces;
    for (LUMP* lu = sheet ? sheet->lump() : nullptr; lu != nullptr; lu = lu->next())
        for (SHELL* sh = lu->shell(); sh != nullptr; sh = sh->next())
            for (FACE* f = sh->face(); f != nullptr; f = f->next()) {
                ATTRIB_EXPBLEND* marker = expblend_of(f);
                if (marker != nullptr && marker->imp_blend() == att) faces.push_back(f);
            }
    return faces;
}

namespace {

// The interference after x along the support's spring (before it for a reversed spring).
blend_int* step_from(const support_entity* s, const blend_int* x) { return s->reversed() ? x->prev() : x->next(); }

}  // namespace

// Can run after the segments are already gone: end_sheet_making_segments() returns at once on an
// empty list, and clearing the statics twice changes nothing.
void ATT_BL_ENT::end_sheet_making() {
    end_sheet_making_segments();
    store(nullptr, nullptr, nullptr);
}

// Appends at the tail, so a piece added while the list is being walked forward is still reached by
// that walk. The list ends in null, unlike the rings of blend_seg inside a segment.
void ATT_BL_ENT::add_segments(bl_segment* piece) {
    if (segments_ == nullptr) {
        segments_ = piece;
        return;
    }
    bl_segment* last = segments_;
    for (int steps = 0; last->next() != nullptr && steps < ring_walk_bound; ++steps) last = last->next();
    last->set_next(piece);
}

// Unlinks without deleting: piece leaves with both links null, and freeing it is up to the caller.
// The head has to move first, while piece->next() still holds.
void ATT_BL_ENT::remove_segment(bl_segment* piece) {
    if (segments_ == piece) segments_ = piece->next();
    if (piece->prev() != nullptr) piece->prev()->set_next(piece->next());
    else if (piece->next() != nullptr) piece->next()->set_prev(nullptr);
    piece->set_next(nullptr);
    piece->set_prev(nullptr);
}

int ATT_BL_ENT::make_sheet_faces(ENTITY_LIST& blends, int, int, BODY* sheet, ENTITY_LIST& deletions) {
    // The parent coedge's next must be the partner of the coedge before its partner. That holds
    // when just two edges meet at the parent's end vertex, so the same pair of faces carries on
    // past it. Otherwise the blend is marked dead and the next test leaves without making faces.
    if (parent_ != nullptr) {
        COEDGE* before_partner = parent_->partner() ? parent_->partner()->previous() : nullptr;
        if (parent_->next() != (before_partner ? before_partner->partner() : nullptr)) set_dead();
    }
    if (sheet_faces_made_ || dead_) return 1;
    // Set before any work, so a second call returns 1 straight away, even if the first one ended
    // in an error. attach_ints() refuses to run until this is set.
    set_sheet_faces_made();
    store(&blends, sheet, &deletions);
    sheet_making_scope scope{this};
    if (!establish_parameters()) abl_raise(ABL_NO_GEOM);
    if (geometry_ == nullptr) make_blend_geom();
    if (geometry_ == nullptr) abl_raise(ABL_NO_GEOM);
    // When the split has taken over the work, this attribute makes no segments or faces of its
    // own, and the call still counts as done.
    if (split_sheet_into_pieces()) return 1;
    // Has to follow the geometry, whose blend surface it reads, and come before
    // check_sheet_sides_imprinted(), which uses the flags set here. That check also walks the
    // supports' interferences, so it waits until the loop below has imprinted them.
    decide_sheet_sides();
    int steps = 0;
    for (support_entity* s = supports_; s != nullptr && steps < ring_walk_bound; s = s->next(), ++steps) {
        s->imprint();
        if (abl_require_on_support_option.on() && !touches_support(s)) abl_raise(ABL_OFF_SUPPORT);
    }
    check_sheet_sides_imprinted();
    make_segments();
    if (segments_ == nullptr) abl_raise(ABL_NO_SEGMS);
    int segment_steps = 0;
    for (bl_segment* g = segments_; g != nullptr && segment_steps < ring_walk_bound; g = g->next(), ++segment_steps)
        g->make_topology();
    // The segments are used up once their topology exists; the scope's destructor then finds an
    // empty list.
    end_sheet_making_segments();
    if (abl_caps_option.on()) {
        steps = 0;
        // A lateral face that already has a cap marker keeps it and gets no second one.
        for (support_entity* s = supports_; s != nullptr && steps < ring_walk_bound; s = s->next(), ++steps)
            if (FACE* lateral = s->lateral_face(); lateral != nullptr && find_cap_ext(lateral) == nullptr)
                new ATT_CAP_EXT(lateral, nullptr, nullptr);
        process_caps();
    }
    // Gathered only after capping, so the list describes the sheet as process_caps() leaves it.
    std::vector<FACE*> faces = faces_of_blend(sheet, this);
    for (FACE* f : faces) {
        align_periodic_pcurves(f);
        make_transition_blends(f);
    }
    set_sheet_face_list(static_cast<int>(faces.size()), faces.data());
    return 1;
}

void ATT_BL_ENT::end_sheet_making_segments() {
    if (segments_ == nullptr) return;
    bl_segment* first = segments_;
    // The member is cleared before the deletion, so it never points at freed segments.
    segments_ = nullptr;
    first->delete_all();
}

// Walks the face's first loop and moves each pcurve by whole periods until it starts within half a
// period of where the previous one ends. Surfaces other than splines, and splines without a
// period, are left as they are.
void ATT_BL_ENT::align_periodic_pcurves(FACE* face) {
    const surface& s = face->geometry()->equation();
    if (s.type() != spline_type) return;
    const double pu = s.param_period_u(), pv = s.param_period_v();
    if (pu == 0.0 && pv == 0.0) return;
    LOOP* l = face->loop();
    COEDGE* start = l ? l->start() : nullptr;
    if (start == nullptr) return;
    // A reversed coedge's pcurve runs on the negated edge parameter. On an edge from 2 to 5, a
    // reversed coedge starts at the edge's end, so its pcurve is evaluated from -5 to -2.
    auto end_uv = [](const COEDGE* c, bool at_end) {
        const EDGE* e = c->edge();
        const bool edge_end = (c->sense() == FORWARD) == at_end;
        const double t = edge_end ? e->end_param() : e->start_param();
        return c->geometry()->equation().eval_position(c->sense() == FORWARD ? t : -t);
    };
    COEDGE* c = start->next();
    for (int steps = 0; c != nullptr && steps < ring_walk_bound; ++steps) {
        COEDGE* p = c->previous();
        const bool p_lacks = p->geometry() == nullptr, c_lacks = c->geometry() == nullptr;
        if (p_lacks || c_lacks) {
            // A missing pcurve is accepted only where its edge has no curve either, and the
            // alignment then stops there. On an edge with a curve it is an error.
            const bool quiet = (p_lacks && p->edge()->geometry() == nullptr) || (c_lacks && c->edge()->geometry() == nullptr);
            if (!quiet) abl_raise(ABL_INTERNAL_ERROR);
            return;
        }
        const par_pos a = end_uv(p, true), b = end_uv(c, false);
        par_vec shift(0.0, 0.0);
        // With period 6 and gap 10 the offset goes to 6, then 12, leaving -2, which is within 3
        // either way. A remainder of exactly half a period stays put. The count stops the loop on
        // a gap that never settles.
        auto settle = [](double gap, double period, double& offset) {
            if (period == 0.0) return;
            for (int k = 0; gap - offset > period / 2 && k < 1000; ++k) offset += period;
            for (int k = 0; gap - offset < -period / 2 && k < 1000; ++k) offset -= period;
        };
        settle(a.u - b.u, pu, shift.du);
        settle(a.v - b.v, pv, shift.dv);
        if (shift.du != 0.0 || shift.dv != 0.0) {
            pcurve moved(c->geometry()->equation());
            moved.shift(shift);
            c->set_geometry(new PCURVE(moved));
        }
        if (c == start) return;
        c = c->next();
    }
}

int ATT_BL_ENT::attach_ints(BODY* sheet, BODY* blank) {
    if (dead_) return 1;
    if (!sheet_faces_made_ || geomless_copy_) abl_raise(ABL_ATTRIB_BAD_PROC);
    std::vector<FACE*> faces = faces_of_blend(sheet, this);
    for (FACE* f : faces) attach_sheet_face_ints(f, this, blank, 0);
    return 1;
}

// One interference with either side in or on the face is enough; a support without interferences
// counts as not touched.
int ATT_BL_ENT::touches_support(const support_entity* s) {
    int steps = 0;
    for (blend_int* i = s->interferences(); i != nullptr && steps < ring_walk_bound; i = i->next(), ++steps)
        if (i->global_before().in_on() || i->global_after().in_on()) return 1;
    return 0;
}

// Cuts the support's spring at the interferences where it enters or leaves the face. On an open
// blend with a (out to in) and b (in to out) this gives sidecap(null, a), spring(a, b), sidecap(b,
// null), a null marking an open end. On a periodic blend the run is closed into a ring.
blend_seg* ATT_BL_ENT::make_support_run(support_entity* s, int periodic, blend_seg*& last) {
    blend_int* first_int = s->reversed() ? s->last_int() : s->interferences();
    blend_int* previous = periodic ? first_int : nullptr;
    blend_int* current = periodic ? (first_int ? step_from(s, first_int) : nullptr) : first_int;
    const bool reversed = s->reversed();
    // On a reversed spring the before and after sides swap roles. With no interference at all the
    // run is taken as outside and becomes a single sidecap.
    bool outside = current == nullptr || (reversed ? current->global_after() : current->global_before()).out();
    blend_seg* first = nullptr;
    last = nullptr;
    for (int steps = 0; steps < ring_walk_bound; ++steps) {
        // Interferences without a global change do not end a segment. On a periodic spring the
        // last one in the list does, change or not, because the ring closes there.
        while (current != nullptr && !current->global_change() && !(periodic && step_from(s, current) == nullptr))
            current = step_from(s, current);
        blend_seg* made = outside ? static_cast<blend_seg*>(new sidecap_seg(s, previous, current, nullptr))
                                  : new spring_seg(s, previous, current, nullptr);
        if (last != nullptr) last->set_next(made);
        else first = made;
        last = made;
        if (current == nullptr || (periodic && step_from(s, current) == nullptr)) break;
        outside = (reversed ? current->global_before() : current->global_after()).out();
        previous = current;
        current = step_from(s, current);
    }
    if (!periodic) return first;
    last->set_next(first);
    // Take a periodic list p, a, b, q with changes only at a and b: the loop made spring(p, a),
    // sidecap(a, b), spring(b, q). Here the last becomes spring(b, a) and the first is dropped,
    // leaving a ring of two.
    if (first != last && first->start() != nullptr && !first->start()->global_change()) {
        // The first segment does not start at a change: the last one runs on across the seam.
        blend_seg* discarded = first;
        first = discarded->next();
        last->set_end(discarded->end());
        last->set_next(first);
        discarded->set_next(nullptr);
        discarded->set_prev(nullptr);
        delete discarded;
    }
    // The run's first segment as handed back is its last one.
    return last;
}

// An open blend gets one ring through all supports: run, endcap, run, endcap and back to the first
// run. A periodic blend has no ends, so each support's run is a ring of its own, and the rings are
// linked as chains of one segment.
void ATT_BL_ENT::make_segments() {
    const int periodic = geometry_->period() != 0.0;
    bl_seg_chain* chains = nullptr;
    bl_seg_chain* last_chain = nullptr;
    blend_seg* ring_first = nullptr;
    blend_seg* previous_cap = nullptr;
    int steps = 0;
    for (support_entity* s = supports_; s != nullptr && steps < ring_walk_bound; s = s->next(), ++steps) {
        blend_seg* run_last = nullptr;
        blend_seg* run_first = make_support_run(s, periodic, run_last);
        if (periodic) {
            auto* chain = new bl_seg_chain(nullptr, run_first);
            if (last_chain) last_chain->set_next(chain);
            else chains = chain;
            last_chain = chain;
            continue;
        }
        if (previous_cap != nullptr) previous_cap->set_next(run_first);
        else ring_first = run_first;
        auto* cap = new endcap_seg(nullptr, nullptr, nullptr);
        run_last->set_next(cap);
        previous_cap = cap;
    }
    if (!periodic) {
        // Without supports segments_ stays null, which make_sheet_faces() reports as ABL_NO_SEGMS.
        if (previous_cap == nullptr) return;
        previous_cap->set_next(ring_first);
        chains = new bl_seg_chain(nullptr, ring_first);
    }
    if (chains == nullptr) return;
    // All chains start out in one segment. The loops after process_segment() begin again from
    // segments_, so they take the list as that call leaves it.
    segments_ = new bl_segment(this, chains);
    process_segment();
    int segment_steps = 0;
    for (bl_segment* g = segments_; g != nullptr && segment_steps < ring_walk_bound; g = g->next(), ++segment_steps)
        g->tidy();
    segment_steps = 0;
    for (bl_segment* g = segments_; g != nullptr && segment_steps < ring_walk_bound; g = g->next(), ++segment_steps) {
        // A segment made up only of points has no extent to build a face from. The flag starts
        // true, so a segment with no chain is rejected as well.
        bool all_points = true;
        int chain_steps = 0;
        for (bl_seg_chain* c = g->seg_chain(); c != nullptr && chain_steps < ring_walk_bound;
             c = c->next(), ++chain_steps)
            for_each_in_ring(c->seg(), [&](blend_seg* x) { all_points = all_points && x->point(); });
        if (all_points) abl_raise(ABL_INCONS_SEGMS);
    }
}
