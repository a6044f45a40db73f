// How a face-face blend is spread over edges and follows the model: placement with the setback
// test, and the answers to splits, merges, transforms and the tidying of support chains after a
// blend. Mended behaviours are listed in docs/blending.md, "Face-face blends".
#include "rondix/ffblend_attrib.hxx"

#include <utility>
#include <vector>

#include "rondix/blend_support.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/const_chamfer.hxx"
#include "rondix/const_round.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/plane.hxx"
#include "solcore/topology.hxx"

namespace {

bool trace(int level) { return blending_module_header.on(level); }

void trace_pointer(const char* text, const void* p) {
    vorn_printf("%s", text);
    debug_pointer(p);
}

// The number of edges met walking the coedges round v: each step goes from a coedge ending at v
// to its partner, which starts at v, and on to that coedge's previous. An open fan is walked
// from both sides. The walk stops on a repeated coedge, so it ends on any structure.
int edges_round_vertex(VERTEX* v) {
    if (v == nullptr || v->count_edges() == 0) return 0;
    EDGE* first = v->edge(0);
    COEDGE* start = first->coedge();
    // The walk has to begin on a coedge that leaves v. If neither the edge's coedge nor its
    // partner does, there is no fan to follow and the vertex's own count is used.
    if (start != nullptr && start->start() != v) start = start->partner();
    if (start == nullptr || start->start() != v) return v->count_edges();
    std::vector<EDGE*> edges{first};
    std::vector<COEDGE*> seen;
    auto note = [&](EDGE* e) {
        for (EDGE* x : edges)
            if (x == e) return;
        edges.push_back(e);
    };
    auto repeated = [&](COEDGE* c) {
        for (COEDGE* x : seen)
            if (x == c) return true;
        seen.push_back(c);
        return false;
    };
    // One way: a coedge leaving v, the one before it arrives at v, its partner leaves v.
    for (COEDGE* c = start; c != nullptr && !repeated(c);) {
        // At the corner of a cube, starting on edge A, this meets B, then C, then A again, whose
        // partner is the starting coedge. A is already noted, so the count is 3.
        COEDGE* in = c->previous();
        if (in == nullptr) break;
        note(in->edge());
        c = in->partner();
        if (c == start) break;
    }
    // The first walk has recorded the starting coedge, so without this the second would stop at
    // once. The edge list is kept, and note() counts an edge met from both sides once.
    seen.clear();
    // The other way, for a fan open on the first side.
    for (COEDGE* c = start; c != nullptr && !repeated(c);) {
        COEDGE* in = c->partner();
        COEDGE* out = in != nullptr ? in->next() : nullptr;
        if (out == nullptr) break;
        note(out->edge());
        c = out;
        if (c == start) break;
    }
    return static_cast<int>(edges.size());
}

// An edge without coedges has no fan to walk, so the vertex's own count has to do. merge_owner()
// compares the result with 2 to see whether only the two merging edges meet there.
int edges_at_vertex(EDGE* kept, VERTEX* v) {
    if (v == nullptr) return 0;
    return kept->coedge() == nullptr ? v->count_edges() : edges_round_vertex(v);
}

// The parameter `setback` further into the edge from its end parameter p (inwards); false
// when it leaves the edge's range.
bool step_in(EDGE* edge, double p, double setback, bool at_start, double& moved) {
    const curve& c = edge->geometry()->equation();
    // On a reversed edge the parameter runs against that of the curve: 3 on the edge is -3 on the
    // curve.
    double curve_param = edge->sense() == REVERSED ? -p : p;
    // The speed is the length covered per unit of parameter and turns the setback into a parameter
    // step: a setback of 3 at speed 2 moves the parameter by 1.5. The speed at the end is used for
    // the whole step, which is exact where it is constant. A zero speed allows no step and counts
    // as failure.
    double speed = c.eval_deriv(curve_param).len();
    if (speed <= 0.0) return false;
    double step = setback / speed;
    moved = p + (at_start ? step : -step);
    interval range = edge->param_range();
    return moved >= range.start_pt() && moved <= range.end_pt();
}

}  // namespace

// Moves p0 and p1 inwards by the positive setbacks and demands that some edge remains between
// them. On an edge from 0 to 10 at unit speed, setbacks of 4 and 5 leave p0 = 4 and p1 = 5 and
// fit, while 5 and 5 meet and are too large. A null edge, or no positive setback, gives 0.
int setback_too_large(EDGE* edge, double at_start, double at_end) {
    if (edge == nullptr) return 0;
    double p0 = edge->start_param();
    double p1 = edge->end_param();
    bool any = at_start > 0.0 || at_end > 0.0;
    // A setback cannot be measured without a curve, so it is refused. Without a setback missing
    // geometry does not matter.
    if (any && (edge->geometry() == nullptr || !edge->geometry()->has_equation())) return 1;
    if (at_start > 0.0 && !step_in(edge, p0, at_start, /*at_start=*/true, p0)) return 1;
    if (at_end > 0.0 && !step_in(edge, p1, at_end, /*at_start=*/false, p1)) return 1;
    if (trace(30))
        vorn_printf("\nsetback_too_large: %s %g %s %g", at_start > 0.0 ? "start_sb_param" : "", p0,
                    at_end > 0.0 ? "end_sb_param" : "", p1);
    return any && !(p0 < p1);
}

// Collects the edges of this_face and looks for the same edge pointers round that_face. The answer
// is the face itself when both are the same, a shared edge when they touch, and null otherwise or
// when a face is null. A caller that needs an edge must therefore test the type. Within a loop the
// first shared edge is taken, and a find in a later loop replaces it.
ENTITY* adjacent(FACE* this_face, FACE* that_face) {
    if (trace(40)) {
        trace_pointer("\ntest adjacency of this_face ", this_face);
        trace_pointer(" with that_face ", that_face);
    }
    ENTITY* answer = nullptr;
    if (this_face != nullptr && that_face != nullptr) {
        if (this_face == that_face) {
            answer = this_face;
        } else {
            ENTITY_LIST edges;
            for (LOOP* l = this_face->loop(); l != nullptr; l = l->next()) {
                COEDGE* c = l->start();
                // A closed loop ends when it is back at l->start(). The count ends the walk on a
                // ring that never returns there.
                for (int n = 0; c != nullptr && n < 1000000; ++n) {
                    edges.add(c->edge());
                    c = c->next();
                    if (c == l->start()) break;
                }
            }
            for (LOOP* l = that_face->loop(); l != nullptr; l = l->next()) {
                COEDGE* c = l->start();
                for (int n = 0; c != nullptr && n < 1000000; ++n) {
                    if (edges.lookup(c->edge()) >= 0) {
                        answer = c->edge();
                        break;
                    }
                    c = c->next();
                    if (c == l->start()) break;
                }
            }
        }
    }
    if (trace(40)) {
        vorn_printf("  result is %s ", answer != nullptr ? answer->type_name() : "");
        debug_pointer(answer);
        vorn_printf("\n");
    }
    return answer;
}

// ---- placement -----------------------------------------------------------------------------

void lose_ffblends(ENTITY* e) {
    while (ATTRIB_FFBLEND* old = find_ffblend(e)) old->lose();
}

// Convexity, faces and plane are given outright, so the blend does not depend on an edge to derive
// them from. The supports are numbered 0 for left and 1 for right, as in supports() and
// set_support(). The flag tells only convex from concave, so the smooth and cusp variants cannot
// be set this way.
void make_explicit_ffblend(ATTRIB_FFBLEND* blend, FACE* left, FACE* right, int convex, const plane& mid_plane) {
    blend->set_left_face(left);
    blend->set_right_face(right);
    blend->set_cvxty(convex ? bl_ed_convex : bl_ed_concave);
    blend->set_def_plane(mid_plane);
    new ATTRIB_BLEND_SUPPORT(left, blend, 0);
    new ATTRIB_BLEND_SUPPORT(right, blend, 1);
}

void ATTRIB_FFBLEND::set_ffblend(ENTITY* e) {
    backup();
    while (ATTRIB_FFBLEND* old = find_ffblend(e)) {
        // The blend may already sit on e. Losing it would destroy the attribute that is being
        // placed, so the search ends when it comes up.
        if (old == this) break;
        old->lose();
    }
    move(e);
}

namespace {

// The refusals that hold for every edge a blend is placed on.
void check_edge_for_blend(EDGE* edge, double at_start, double at_end) {
    // A blend runs between two sides, so an edge with no coedge or no partner is refused before
    // its setbacks are measured.
    if (edge->coedge() == nullptr || edge->coedge()->partner() == nullptr)
        sys_error(blending_error_code(BL_ON_SH_BNDRY));
    if (setback_too_large(edge, at_start, at_end)) sys_error(blending_error_code(BL_SETBACK_TOO_LARGE));
}

}  // namespace

// This attribute is the pattern and stays where it is; the edges receive copies. Edges that
// connect are placed as one run, in which the first edge sets the direction and each further edge
// is reached through the coedge that continues it. Entities that are not edges are ignored.
void ATTRIB_FFBLEND::set_ffblends(const ENTITY_LIST& edges) const {
    std::vector<EDGE*> todo;
    edges.init();
    for (ENTITY* e = edges.next(); e != nullptr; e = edges.next())
        if (is_EDGE(e)) todo.push_back(static_cast<EDGE*>(e));
    if (todo.empty()) return;
    // A single edge has no neighbours to agree with, so its copy is placed in the edge's own
    // direction without any walk.
    if (todo.size() == 1) {
        check_edge_for_blend(todo[0], setback_at_start_, setback_at_end_);
        static_cast<ATTRIB_FFBLEND*>(copy())->set_ffblend(todo[0]);
        return;
    }
    // Gives the slot of an edge that still waits, so that place() can clear it; a null slot means
    // done. place() dereferences the answer, so it may be called only for an edge known to be
    // pending.
    auto pending = [&](EDGE* e) {
        for (EDGE*& x : todo)
            if (x == e) return &x;
        return static_cast<EDGE**>(nullptr);
    };
    // Every edge gets its copy through a coedge of a connected run; the setback test is made
    // on each of them, since a short edge reached through a neighbour is as short as any.
    auto place = [&](COEDGE* via) {
        EDGE* edge = via->edge();
        auto* c = static_cast<ATTRIB_FFBLEND*>(copy());
        try {
            check_edge_for_blend(edge, setback_at_start_, setback_at_end_);
        } catch (...) {
            // The copy is not on an edge yet, so nothing else would dispose of it when the error
            // leaves this function.
            c->lose();
            throw;
        }
        // A coedge running against its edge means that the run passes the edge backwards.
        // reverse() fits the copy, which follows the run, to the edge's own direction.
        if (via->sense() == REVERSED) c->reverse();
        c->set_ffblend(edge);
        *pending(edge) = nullptr;
    };
    for (EDGE*& slot : todo) {
        if (slot == nullptr) continue;
        EDGE* e = slot;
        check_edge_for_blend(e, setback_at_start_, setback_at_end_);
        // The run starts on the coedge that goes with the edge, so the first copy needs no
        // reversing.
        COEDGE* c0 = e->coedge()->sense() == REVERSED ? e->coedge()->partner() : e->coedge();
        static_cast<ATTRIB_FFBLEND*>(copy())->set_ffblend(e);
        slot = nullptr;
        std::vector<COEDGE*> run{c0};
        // The run grows while it is being walked, and push_back may move its storage, so it is
        // addressed by index. Each coedge added has both of its ends searched in turn, which
        // carries the blend through everything connected.
        for (std::size_t k = 0; k < run.size(); ++k) {
            COEDGE* c = run[k];
            for (int at_end = 0; at_end < 2; ++at_end) {
                // Round the vertex: stop on a coedge met before, so that a non-manifold fan
                // whose partner links never lead back to c cannot keep the walk going.
                std::vector<COEDGE*> seen;
                COEDGE* q = at_end ? c->next() : c->previous();
                // The turn round the vertex is complete when the partner of q is c, and it also
                // ends at an open boundary, where there is no partner. Edges that are not waiting
                // are passed over, so that listed edges beyond them at the same vertex are still
                // found.
                while (q != nullptr && q->partner() != nullptr && q->partner() != c) {
                    bool repeated = false;
                    for (COEDGE* s : seen) repeated = repeated || s == q;
                    if (repeated) break;
                    seen.push_back(q);
                    if (pending(q->edge()) != nullptr) {
                        place(q);
                        run.push_back(q);
                    }
                    q = at_end ? q->partner()->next() : q->partner()->previous();
                }
            }
        }
    }
}

// ---- model changes -------------------------------------------------------------------------

void ATTRIB_FFBLEND::swap_convexity_for_reflection() {
    // trans_owner() has already made the backup. Plain smooth and plain cusp have no side to swap,
    // and an undefined convexity stays undefined, to be derived from the edge when it is asked
    // for.
    switch (cvxty_) {
    case bl_ed_convex: cvxty_ = bl_ed_concave; break;
    case bl_ed_concave: cvxty_ = bl_ed_convex; break;
    case bl_ed_convex_smooth: cvxty_ = bl_ed_concave_smooth; break;
    case bl_ed_concave_smooth: cvxty_ = bl_ed_convex_smooth; break;
    case bl_ed_convex_cusp: cvxty_ = bl_ed_concave_cusp; break;
    case bl_ed_concave_cusp: cvxty_ = bl_ed_convex_cusp; break;
    case bl_ed_smooth:
    case bl_ed_cusp: break;
    default: cvxty_ = bl_ed_undefined_cvxty; break;
    }
}

// The differences are signed with respect to the two sides, so 0.5 becomes -0.5 when the sides
// trade places. The setbacks belong to the ends of the edge and stay as they are. Faces that are
// not stored remain null and are still looked up from the edge.
void ATTRIB_FFBLEND::swap_sides() {
    backup();
    std::swap(left_face_, right_face_);
    setback_diff_at_start_ = -setback_diff_at_start_;
    setback_diff_at_end_ = -setback_diff_at_end_;
    drop_cache();
    reverse();
}

namespace {

// Whether the owner lies on faces whose loops this kernel turns round when it reflects them
// (docs/geometry.md): a face, or an edge with a coedge in a face's loop.
bool on_turned_faces(const ENTITY* owner) {
    if (is_FACE(owner)) return true;
    if (!is_EDGE(owner)) return false;
    COEDGE* c = static_cast<const EDGE*>(owner)->coedge();
    // A coedge without a loop belongs to a wire, which has no face to be turned round.
    return c != nullptr && c->loop() != nullptr;
}

}  // namespace

// A reflection turns a blend inside out, so convex and concave swap; this kernel flags every
// reflection, a plane mirror kept with a positive scaling included, by reflect(). Faces the
// kernel reflects have their loops turned round so that solids stay solid: an edge or face
// there keeps its convexity, and an edge's two faces trade sides under its blend.
void ATTRIB_FFBLEND::trans_owner(const transf& t) {
    backup();
    // Only a stored plane has to be moved; a derived one is taken from the edge whenever it is
    // needed.
    if (def_plane_ != nullptr && !def_plane_->undef()) *def_plane_ *= t;
    if (t.reflect()) {
        // There are three outcomes: away from faces the convexity swaps, an edge on faces trades
        // its two sides, and a blend that sits on a face itself needs neither.
        if (!on_turned_faces(owner())) swap_convexity_for_reflection();
        else if (is_EDGE(owner())) swap_sides();
    }
    // The cached geometry lies where the model used to be, so it goes after every transform, not
    // just after a reflection.
    drop_cache();
}

void ATTRIB_FFBLEND::split_owner(ENTITY* new_piece) {
    backup();
    if (trace(40)) {
        trace_pointer("\n\nsplit_owner (attrib_ffblend): this ", this);
        trace_pointer(" on ", owner());
        trace_pointer(" new_ent ", new_piece);
        vorn_printf("\n");
    }
    if (is_EDGE(new_piece)) {
        auto* c = static_cast<ATTRIB_FFBLEND*>(copy());
        // The move has to come first, because split_setbacks() reads both owners to find out which
        // piece lies ahead. Only blends whose type is exactly one of the two tested below share
        // out their end values; for other kinds nothing is redistributed here.
        c->move(new_piece);
        int leaf = identity(ATTRIB_CONST_ROUND_LEVEL);
        if (leaf == ATTRIB_CONST_ROUND_TYPE || leaf == ATTRIB_CONST_CHAMFER_TYPE) split_setbacks(c);
        return;
    }
    if (!is_FACE(new_piece)) return;
    auto* c = static_cast<ATTRIB_FFBLEND*>(copy());
    c->move(new_piece);
    if (trace(40)) trace_pointer("\n\tCOPY attrib ffblend obtaining ", c);
    ENTITY** list = nullptr;
    int count = supports(list);
    for (int i = 0; i < count && list != nullptr; ++i) {
        if (list[i] == nullptr) continue;
        if (trace(40)) {
            vorn_printf("\n\ti=%d this_sup_face ", i);
            debug_pointer(list[i]);
        }
        ATTRIB_BLEND_SUPPORT* previous_copy = nullptr;
        // A chain cannot have more members than there are support attributes in use, so this bound
        // ends the walk on a chain that loops without cutting a proper one short.
        const long bound = ATTRIB_BLEND_SUPPORT::free_list().in_use() + 1;
        ATTRIB_BLEND_SUPPORT* member = find_blend_support(list[i], this);
        for (long steps = 0; member != nullptr && steps < bound; ++steps, member = member->next_supp()) {
            // Splitting the blend face leaves its supports whole, so the new member goes on the
            // same face as the original. That face then carries one member for each of the two
            // blends.
            auto* piece = static_cast<ATTRIB_BLEND_SUPPORT*>(member->copy());
            piece->set_blend_att(c);
            piece->move(member->owner());
            // The first member gives c its support for this side, from which the chain is found
            // later. The following members are linked in both directions, which keeps the order of
            // the original chain.
            if (previous_copy == nullptr) {
                c->set_support(i, member->owner());
            } else {
                previous_copy->set_next_supp(piece);
                piece->set_previous_supp(previous_copy);
            }
            if (trace(40)) {
                trace_pointer("\n\tIn att ffbl split, COPY supp ", member);
                trace_pointer(" obtaining ", piece);
                trace_pointer("\n\tand place on face ", member->owner());
                vorn_printf("\n");
            }
            previous_copy = piece;
        }
    }
    // supports() allocated the array for this call.
    delete[] list;
}

void ATTRIB_FFBLEND::split_setbacks(ATTRIB_FFBLEND* other) {
    auto* e1 = is_EDGE(owner()) ? static_cast<EDGE*>(owner()) : nullptr;
    auto* e2 = other != nullptr && is_EDGE(other->owner()) ? static_cast<EDGE*>(other->owner()) : nullptr;
    if (e1 == nullptr || e2 == nullptr) return;
    // The two pieces normally share one vertex, and that tells which comes first. When both ends
    // are shared, as in a closed edge cut in two, or neither is, the middle parameters decide if
    // the pieces lie on one curve. On different curves the other piece is taken to follow.
    bool follows;
    bool end_meets_start = e1->end() == e2->start();
    bool start_meets_end = e1->start() == e2->end();
    if (end_meets_start && !start_meets_end) follows = true;
    else if (start_meets_end && !end_meets_start) follows = false;
    else follows = e1->geometry() != e2->geometry() || e2->param_range().mid_pt() > e1->param_range().mid_pt();
    // An edge from 0 to 10 with setbacks 1 and 2, cut at 4, leaves this piece from 0 to 4 with 1
    // and 0, and gives the other piece 0 and 2. The two ends at the cut get no setback, no
    // difference and a set flag, since the blend runs straight on there.
    if (follows) {
        other->set_setback_at_end(setback_at_end_);
        other->set_setback_diff_at_end(setback_diff_at_end_);
        other->set_sbdiff_set_at_end(sbdiff_set_at_end_);
        // This end is cleared only after its values have been handed over; the other way round,
        // zeros would be passed on.
        set_setback_at_end(0);
        set_setback_diff_at_end(0);
        set_sbdiff_set_at_end(1);
        other->set_setback_at_start(0);
        other->set_setback_diff_at_start(0);
        other->set_sbdiff_set_at_start(1);
    } else {
        other->set_setback_at_start(setback_at_start_);
        other->set_setback_diff_at_start(setback_diff_at_start_);
        other->set_sbdiff_set_at_start(sbdiff_set_at_start_);
        set_setback_at_start(0);
        set_setback_diff_at_start(0);
        set_sbdiff_set_at_start(1);
        other->set_setback_at_end(0);
        other->set_setback_diff_at_end(0);
        other->set_sbdiff_set_at_end(1);
    }
}

namespace {

// Folds this blend face's chain for support i into other's, dropping members on faces that
// other's chain already covers.
void fold_support_chain(ATTRIB_FFBLEND* self, ATTRIB_FFBLEND* other_att, int i, ENTITY* this_support,
                        ENTITY* other_support) {
    if (trace(40)) {
        vorn_printf("\n\t(i=%d) this_sup_face ", i);
        debug_pointer(this_support);
        trace_pointer("\n\tother_sup_face ", other_support);
    }
    ATTRIB_BLEND_SUPPORT* head = find_blend_support(this_support, self);
    if (head == nullptr) return;
    ATTRIB_BLEND_SUPPORT* other_head = find_blend_support(other_support, other_att);
    if (trace(40)) {
        trace_pointer("\n\tthis_bl_supp_att ", head);
        trace_pointer("\n\tother_bl_supp_att ", other_head);
    }
    const long bound = ATTRIB_BLEND_SUPPORT::free_list().in_use() + 1;
    // The faces in other's chain decide what may be added. If this chain lies on A and B and the
    // other on B and D, the member on B is dropped and the one on A is put behind D.
    std::vector<ENTITY*> covered;
    ATTRIB_BLEND_SUPPORT* other_tail = nullptr;
    for (long n = 0; other_head != nullptr && n < bound; ++n) {
        covered.push_back(other_head->owner());
        other_tail = other_head;
        other_head = other_head->next_supp();
    }
    auto is_covered = [&](ENTITY* e) {
        for (ENTITY* x : covered)
            if (x == e) return true;
        return false;
    };
    ATTRIB_BLEND_SUPPORT* first_kept = nullptr;
    ATTRIB_BLEND* head_blend = head->blend_att();
    ATTRIB_BLEND_SUPPORT* member = head;
    for (long n = 0; member != nullptr && n < bound; ++n) {
        // Read before the member may be lost, since its link cannot be used afterwards.
        ATTRIB_BLEND_SUPPORT* successor = member->next_supp();
        if (!is_covered(member->owner())) {
            if (trace(40) && member->blend_att() != head_blend) {
                trace_pointer("\n\n****wrong rel bl att ", member->blend_att());
                trace_pointer(" should be ", head_blend);
                vorn_printf("****\n\n");
            }
            // A kept member stays on its face and changes only the blend it serves.
            member->set_blend_att(other_att);
            if (first_kept == nullptr) {
                first_kept = member;
                if (trace(40)) trace_pointer("\n\tfirst bl_supp found ", member);
            }
        } else {
            if (trace(40)) trace_pointer("\n\tduplicate bl_supp found ", member);
            // other's chain already has a member on this face, so this one is detached from its
            // blend and then lost.
            member->set_blend_att(nullptr);
            member->lose();
        }
        member = successor;
    }
    if (first_kept == nullptr) return;
    // With no chain to append to, the kept members become the other blend's chain, and the face of
    // the first one becomes its support for this side.
    if (other_tail == nullptr) {
        other_att->set_support(i, first_kept->owner());
        return;
    }
    // The join is made in both directions and at the tail, so the head and order of other's chain
    // do not change.
    other_tail->set_next_supp(first_kept);
    first_kept->set_previous_supp(other_tail);
    check_chain(first_kept);
}

// Copies the setback, difference and flag at one end of `from` to one end of `to`.
void take_end_values(ATTRIB_FFBLEND* to, bool to_start, const ATTRIB_FFBLEND* from, bool from_start) {
    // The three values describe one end and are carried together; the difference can be read
    // properly only beside its flag.
    double setback = from_start ? from->setback_at_start() : from->setback_at_end();
    double diff = from_start ? from->setback_diff_at_start() : from->setback_diff_at_end();
    int flag = from_start ? from->sbdiff_set_at_start() : from->sbdiff_set_at_end();
    if (to_start) {
        to->set_setback_at_start(setback);
        to->set_setback_diff_at_start(diff);
        to->set_sbdiff_set_at_start(flag);
    } else {
        to->set_setback_at_end(setback);
        to->set_setback_diff_at_end(diff);
        to->set_sbdiff_set_at_end(flag);
    }
}

}  // namespace

void ATTRIB_FFBLEND::merge_owner(ENTITY* other, int delete_owner) {
    if (trace(40)) {
        vorn_printf("\nmerge_owner: (delete_owner %s) this ", delete_owner ? "T" : "F");
        debug_pointer(this);
        trace_pointer(" other_ent ", other);
    }
    backup();
    ATTRIB_FFBLEND* other_att = find_ffblend(other);
    if (trace(40)) trace_pointer("\n\tother_att ", other_att);
    // With no blend on the other entity, this one survives by moving there if its owner is about
    // to go. The stored plane belonged to the old owner, so it is cleared and def_plane() derives
    // it from the new one.
    if (other_att == nullptr) {
        if (delete_owner) {
            set_def_plane(NULL_REF);
            move(other);
        }
        return;
    }
    // Two blend faces become one, so the support chains are handed to the other blend before this
    // one's owner disappears.
    if (delete_owner && is_FACE(other_att->owner())) {
        ENTITY** mine = nullptr;
        ENTITY** theirs = nullptr;
        int n_mine = supports(mine);
        int n_theirs = other_att->supports(theirs);
        if (n_mine == n_theirs && mine != nullptr && theirs != nullptr)
            for (int i = 0; i < n_mine; ++i)
                if (mine[i] != nullptr) fold_support_chain(this, other_att, i, mine[i], theirs[i]);
        delete[] mine;
        delete[] theirs;
        return;
    }
    if (!is_EDGE(other_att->owner())) return;
    // The keeper is the blend on the edge that remains, the giver the one whose edge goes. Only
    // the keeper is changed below.
    ATTRIB_FFBLEND* keeper = delete_owner ? other_att : this;
    ATTRIB_FFBLEND* giver = delete_owner ? this : other_att;
    auto* kept = static_cast<EDGE*>(delete_owner ? other : owner());
    auto* gone = static_cast<EDGE*>(delete_owner ? owner() : other);
    if (!is_EDGE(kept) || !is_EDGE(gone)) return;
    // A count of 2 means that just the two merging edges meet at this vertex, so the kept edge
    // will extend to the far end of the other one. With kept v0 to v1 and gone v1 to v2 it takes
    // the giver's end values; with gone v2 to v1 it takes its start values. If a third edge meets
    // there the keeper's values stand. Both edges must still have their old vertices when this
    // runs.
    if (edges_at_vertex(kept, kept->end()) == 2) {
        if (kept->end() == gone->start()) take_end_values(keeper, false, giver, false);
        else if (kept->end() == gone->end()) take_end_values(keeper, false, giver, true);
    }
    // The same at the start. The giver is not altered above, so when the two edges close a ring
    // both ends still read its own values.
    if (edges_at_vertex(kept, kept->start()) == 2) {
        if (kept->start() == gone->end()) take_end_values(keeper, true, giver, true);
        else if (kept->start() == gone->start()) take_end_values(keeper, true, giver, false);
    }
}

void ATTRIB_FFBLEND::normalise_supports() {
    backup();
    if (trace(30)) {
        vorn_printf("\n\nnormalise_supports called for %s ", type_name());
        debug_pointer(this);
        trace_pointer(" on ", owner());
        vorn_printf("\n");
    }
    // The flag also marks the work as done: it is set at the very end, so a second call returns
    // here. A blend on an edge has no support chains to tidy.
    if (!is_FACE(owner()) || no_out_of_body_ptrs() != 0) return;
    FACE* blend_face = static_cast<FACE*>(owner());
    ENTITY** list = nullptr;
    int count = supports(list);
    const long bound = ATTRIB_BLEND_SUPPORT::free_list().in_use() + 1;
    for (int i = 0; i < count && list != nullptr; ++i) {
        if (list[i] == nullptr) continue;
        ATTRIB_BLEND_SUPPORT* member = find_blend_support(list[i], this);
        if (member == nullptr) continue;
        ENTITY* first_adjacent = nullptr;
        for (long n = 0; member != nullptr && n < bound; ++n) {
            // The member may be lost below, so its successor is read first.
            ATTRIB_BLEND_SUPPORT* successor = member->next_supp();
            ENTITY* support = member->owner();
            // A support is kept only if it shares an edge with the blend face. Members on faces
            // that the finished blend does not reach are lost.
            bool touching = is_FACE(support) && adjacent(blend_face, static_cast<FACE*>(support)) != nullptr;
            if (trace(40)) {
                vorn_printf("\n\ti=%d this_sup_ent (%s) %sadjacent ", i, support != nullptr ? support->type_name() : "",
                            touching ? "" : "not ");
                debug_pointer(support);
                vorn_printf("\n");
            }
            if (!touching) {
                member->lose();
            } else {
                member->set_no_out_of_body_ptrs(1);
                if (first_adjacent == nullptr) first_adjacent = support;
            }
            member = successor;
        }
        // The side now points at the first face in the chain that touches the blend. If none does
        // it becomes null, and a blend on a face has no edge to derive another from. A side for
        // which no chain was found is skipped above and keeps its face.
        set_support(i, first_adjacent);
    }
    delete[] list;
    // From here on save_common() writes the side faces and the copy functions carry them along.
    // That has to wait until the supports which do not touch the blend face have been removed.
    set_no_out_of_body_ptrs(1);
    if (trace(30)) vorn_printf("\n\tsupports normalised");
}
