// Interferences: list order on periodic springs, the change tests, and for each kind how the
// blend goes on (intercepted) and from which coedge an end is capped.
#include "rondext/interferences.hxx"

#include <cmath>
#include <vector>

#include "crossor/intersections.hxx"
#include "rondext/abl_errors.hxx"
#include "rondext/entity_blend.hxx"
#include "rondext/supports.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"

// ---- common ----------------------------------------------------------------------------------

void blend_int::set_next(blend_int* n) {
    // Passing null ends the list at this node. The old neighbour is not touched, so its back link
    // still points here until someone resets it.
    next_ = n;
    if (n) n->prev_ = this;
}

void blend_int::set_prev(blend_int* p) {
    prev_ = p;
    if (p) p->next_ = this;
}

// The nodes are gathered first because next_ can't be read once a node is gone. Deletion runs from
// the tail back to this object, so the caller must not use it afterwards; nodes ahead of it in the
// list are not deleted.
void blend_int::delete_all() {
    std::vector<blend_int*> chain;
    for (blend_int* i = this; i; i = i->next_) chain.push_back(i);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) delete *it;
}

namespace {
bool spring_periodic(const support_entity* s) {
    return s && s->spring_point_curve() && s->spring_point_curve()->periodic();
}
}  // namespace

// On a periodic spring the head and the tail of the list stand for the same seam point, so they
// compare equal although they are two objects. The test goes by place in the list and compares
// neither parameters nor points.
int blend_int::operator==(const blend_int& other) const {
    if (this == &other) return 1;
    if (support_ != other.support_ || !spring_periodic(support_)) return 0;
    return (other.prev_ == nullptr && next_ == nullptr) || (other.next_ == nullptr && prev_ == nullptr);
}

// At the tail of a periodic list the walk goes on to the second node, because the first one is the
// tail's own twin. With A, B, C, where A and C share the seam, C gives B and not A; a lone node
// gives null.
blend_int* blend_int::next_int() const {
    if (next_ || !spring_periodic(support_)) return next_;
    blend_int* first = support_->interferences();
    return first ? first->next_ : nullptr;
}

// Mirror of next_int: from the head of a periodic list it steps to the node before the tail, so in
// A, B, C the node before A is B.
blend_int* blend_int::prev_int() const {
    if (prev_ || !spring_periodic(support_)) return prev_;
    blend_int* last = support_->last_int();
    return last ? last->prev_ : nullptr;
}

// Inside and on the boundary count as one side here, so going from in to on is no change, while on
// to out is.
int blend_int::change() const {
    return (before().in_on() && after().out()) || (before().out() && after().in_on());
}

int blend_int::global_change() const {
    return (global_before().in_on() && global_after().out()) || (global_before().out() && global_after().in_on());
}

// The support must have its attribute with a geometry, since neither is tested. If the spring has
// a parameter-space curve, its value at this parameter is the starting guess, which steers the
// inversion to the right solution where a surface has several, as across a seam.
par_pos blend_int::blend_uv() const {
    const surface* sf = support_->att()->geometry()->blend_surface();
    bl_point_curve* spring = support_->spring_point_curve();
    if (spring && spring->bs2_cur()) {
        par_pos guess = spring->pp_pcur().eval_position(param());
        return sf->param(point(), &guess);
    }
    return sf->param(point());
}

double blend_int::spring_respar() const { return support_->tolerance(); }

namespace {
// A user instruction attached to the entity at this point takes precedence over the caller's
// default.
blend_transition instruction_or(const ENTITY* e, const position& p, blend_transition otherwise) {
    ATT_BL_INST* inst = find_inst_attrib(e, p);
    return inst ? inst->action() : otherwise;
}

// The coedge's parameter at its start: the edge's start parameter for a forward coedge, its end
// parameter for a reversed one.
double coedge_start_edge_param(COEDGE* c) {
    return c->sense() == FORWARD ? c->edge()->start_param() : c->edge()->end_param();
}

// The surface parameters on the coedge's face of a point of the coedge.
par_pos coedge_face_param(COEDGE* c, const position& p) {
    // A coedge without a loop, face or surface gives a default par_pos instead of failing.
    FACE* f = c && c->loop() ? c->loop()->face() : nullptr;
    if (f == nullptr || f->geometry() == nullptr) return par_pos();
    return f->geometry()->equation().param(p);
}

FACE* coedge_face(COEDGE* c) { return c && c->loop() ? c->loop()->face() : nullptr; }

// The cross product of unit normals is the sine of their angle; times the blend width it is
// roughly the gap the kink opens across the blend. With width 10 the sine must stay below resabs /
// 100. The dot product rejects opposed normals, whose cross product vanishes too.
bool tangent_normals(const vector& p, const vector& q, double width) {
    return p % q > 0.0 && (p * q).len() * width < resabs / 10.0;
}

// Callers may pass a null reference for an output they don't want, so each one is tested on its
// own before it is written.
void write_next(ENTITY*& next_ent, bl_par_info& next_par, ENTITY* e, const bl_par_info& par) {
    if (!is_null_ref(next_ent)) next_ent = e;
    if (!is_null_ref(next_par)) next_par = par;
}

}  // namespace

// ---- edge interferences ----------------------------------------------------------------------

blend_int_edge::blend_int_edge(support_entity* support, const position& point, double param, ENTITY* bdry_ent,
                               const ed_cont_info& before, const ed_cont_info& after, int stationary)
    : blend_int(support), bdry_ent_(bdry_ent), before_info_(before), after_info_(after), stationary_(stationary),
      point_(point), param_(param) {}

// The list links and the cached smoothness answer are not handed to the copy.
blend_int* blend_int_edge::copy() const {
    return new blend_int_edge(support_, point_, param_, bdry_ent_, before_info_, after_info_, stationary_);
}

COEDGE* blend_int_edge::interior_coed() const { return static_cast<support_edge*>(support_)->interior_coed(); }

// Answers whether the boundary runs smoothly through the vertex. No boundary entity counts as
// smooth, one that is not a vertex as not smooth. The result is cached, so the width of the first
// computed call decides for later ones; a positive answer also leaves smooth_coedge_ set for
// intercepted.
int blend_int_edge::smooth(double width) {
    if (bdry_ent_ == nullptr) return 1;
    if (!is_VERTEX(bdry_ent_)) return 0;
    if (smooth_state_ == 0 || smooth_state_ == 1) return smooth_state_;
    COEDGE* interior = interior_coed();
    COEDGE* c = interior;
    // A reversed support and an outside after-state each switch to the partner, so when both hold
    // the two switches cancel out.
    if (c && support_->reversed()) c = c->partner();
    if (c && after().out()) c = c->partner();
    // Stored before the early return, so a missing coedge is remembered as not smooth.
    smooth_state_ = 0;
    if (c == nullptr) return 0;
    bool is_interior = c == interior;
    unit_vector d0 = coedge_start_dir(c);
    // Broken topology may never close the ring: the walk is bounded by the coedges it can visit.
    coedge_walk_bound_counter bound(c, rondext_abl_errmod.message_code(ABL_TRANS_COMPLEX_VERT));
    // The partner of the previous coedge starts at the same vertex, so each step turns to the next
    // coedge leaving that vertex until the ring closes.
    for (COEDGE* x = c->previous() ? c->previous()->partner() : nullptr; x && x != c;
         x = x->previous() ? x->previous()->partner() : nullptr) {
        bound.step();
        // Only the cross product is tested, so an opposite direction matches as well as an equal
        // one; an edge that carries straight on through the vertex leaves it in the opposite
        // direction.
        if ((d0 * coedge_start_dir(x)).len() * width < resabs / 10.0) {
            smooth_state_ = 1;
            smooth_coedge_ = x;
            // Starting from the interior coedge the first match wins; from a partner the walk goes
            // on and the last match wins.
            if (is_interior) break;
        }
    }
    return smooth_state_;
}

// Decides by kind of boundary, and an instruction generally outranks the geometric default. For a
// cap, or with no boundary at all, the outputs name the support's own entity; otherwise they name
// the edge, vertex or face where the blend goes on.
blend_transition blend_int_edge::intercepted(double width, ENTITY*& next_ent, bl_par_info& next_par) {
    blend_transition result = bl_trans_unknown;
    auto* s = static_cast<support_edge*>(support_);
    if (bdry_ent_ == nullptr) {
        result = bl_trans_rollon;
    } else if (is_VERTEX(bdry_ent_) && smooth(width)) {
        EDGE* e = smooth_coedge_->edge();
        // An instruction on the continuing edge settles the matter; the normals are compared only
        // without one.
        if (ATT_BL_INST* inst = find_inst_attrib(e, point())) {
            result = inst->action();
        } else {
            COEDGE* ic = interior_coed();
            unit_vector p;
            unit_vector q;
            // Both normals must be taken at the shared vertex. If the interior coedge starts
            // there, the smooth coedge's partner runs the other way and ends there, hence its end
            // normal; otherwise the interior coedge ends there and the smooth coedge's start
            // normal is used.
            if (ic && ic->start() == bdry_ent_) {
                p = coedge_start_norm(ic);
                q = coedge_end_norm(smooth_coedge_->partner() ? smooth_coedge_->partner() : smooth_coedge_);
            } else {
                p = ic ? coedge_end_norm(ic) : unit_vector();
                q = coedge_start_norm(smooth_coedge_);
            }
            result = tangent_normals(p, q, width) ? bl_trans_rollon : bl_trans_cap;
        }
        // The smooth coedge leaves the vertex, so its start parameter is the vertex's parameter on
        // that edge.
        if (result != bl_trans_cap) write_next(next_ent, next_par, e, bl_par_info(coedge_start_edge_param(smooth_coedge_)));
    } else if (is_VERTEX(bdry_ent_)) {
        result = instruction_or(bdry_ent_, point(), bl_trans_cap);
        if (result != bl_trans_cap) write_next(next_ent, next_par, bdry_ent_, bl_par_info());
    } else if (is_COEDGE(bdry_ent_) || is_EDGE(bdry_ent_)) {
        COEDGE* c = nullptr;
        if (s->edge_dir() != bl_ed_across) {
            c = is_COEDGE(bdry_ent_) ? static_cast<COEDGE*>(bdry_ent_) : interior_coed();
            result = instruction_or(coedge_face(c), point(), bl_trans_rollon);
            // A cap instruction found through the support's own interior coedge does not stop the
            // blend.
            if (result == bl_trans_cap && c == interior_coed()) result = bl_trans_rollon;
        } else {
            result = bl_trans_rollon;
            if (is_COEDGE(bdry_ent_)) {
                c = static_cast<COEDGE*>(bdry_ent_);
            } else {
                // Picks the side of the edge the blend enters. It begins with the forward coedge,
                // swaps if edge_stat_cw is 0, and swaps again if exactly one of outside
                // after-state and reversed support holds; a reversed support with an outside
                // after-state thus gets no second swap. If this ends on a null partner, the
                // outputs stay unwritten.
                c = s->edge()->coedge();
                if (c && c->sense() == REVERSED && c->partner()) c = c->partner();
                if (c && s->edge_stat_cw() == 0) c = c->partner();
                if (c && (after().out() != (support_->reversed() != 0))) c = c->partner();
            }
        }
        if (result != bl_trans_cap && c)
            write_next(next_ent, next_par, coedge_face(c), bl_par_info(coedge_face_param(c, point())));
    } else {
        return bl_trans_unknown;
    }
    if (result == bl_trans_cap || bdry_ent_ == nullptr)
        write_next(next_ent, next_par, support_->entity(), support_->param(point(), param()));
    return result;
}

// Gives the coedge from which the end is capped, with t as a parameter of its edge, not of the
// coedge. Null means there is none, and t is then left alone.
COEDGE* blend_int_edge::capping_coed(int at_end, double& t) {
    COEDGE* interior = interior_coed();
    if (bdry_ent_ && is_VERTEX(bdry_ent_) && interior) {
        if (at_end) {
            // The next coedge starts at the vertex where the interior one ends, so t is taken at
            // its start; for the other end, the previous coedge is taken at its finish.
            COEDGE* c = interior->next();
            t = c->sense() == FORWARD ? c->edge()->start_param() : c->edge()->end_param();
            return c;
        }
        COEDGE* c = interior->previous();
        t = c->sense() == FORWARD ? c->edge()->end_param() : c->edge()->start_param();
        return c;
    }
    // Away from a vertex only a stationary interference can be capped, from the interior coedge
    // itself.
    if (stationary_) {
        t = before_info_.param;
        return interior;
    }
    return nullptr;
}

// ---- face interferences ----------------------------------------------------------------------

blend_int_face::blend_int_face(support_entity* support, face_face_int* record) : blend_int(support), ff_int_(record) {}

// The record is duplicated because each object deletes its own in the destructor; sharing it would
// delete it twice.
blend_int_face::blend_int_face(const blend_int_face& other)
    : blend_int(other.support_), ff_int_(other.copy_record()) {}

blend_int_face::~blend_int_face() { delete ff_int_; }

face_face_int* blend_int_face::copy_record() const {
    auto* r = new face_face_int(*ff_int_);
    // The duplicate is cut loose from the intersection list, whose other records belong elsewhere.
    r->next = nullptr;
    return r;
}

blend_int* blend_int_face::copy() const { return new blend_int_face(support_, copy_record()); }

// Overridden so that a copy keeps the class, and with it the different intercepted behaviour.
blend_int* blend_int_thru_f::copy() const { return new blend_int_thru_f(support_, copy_record()); }

namespace {
bl_containment from_code(containment c) {
    switch (c) {
        case cont_on: return bl_containment::on_cont;
        case cont_in: return bl_containment::in_cont;
        case cont_out: return bl_containment::out_cont;
        default: return bl_containment::unk_cont;
    }
}

// Angle order of two directions given as (cosine, sine) pairs: whether b's angle in [0, 2 pi)
// is smaller than a's, within the upper half plane first.
bool smaller_in_upper_half(double ca, double sa, double cb, double sb) {
    // Compares sines below about 45 degrees and cosines above, since each changes fastest there.
    // For a at 60 and b at 30 degrees, sa is 0.866, so the cosines decide: 0.866 > 0.5, and b is
    // smaller.
    if (ca >= 0.0 && cb >= 0.0) return (sa < 0.707 && sb < sa) || (sa >= 0.707 && cb > ca);
    // Mirroring the second quadrant onto the first reverses the order, hence the negation. It also
    // turns equal angles into true, so callers should test equal_angle beforehand.
    if (ca <= 0.0 && cb <= 0.0) return !smaller_in_upper_half(-ca, sa, -cb, sb);
    if (ca < 0.0) return true;
    return false;
}

// The positive dot product rules out opposite directions, for which the cross term is zero as
// well.
bool equal_angle(double ca, double sa, double cb, double sb) {
    return ca * cb + sa * sb > 0.0 && std::fabs(sa * cb - ca * sb) <= resnor;
}

bool smaller_angle(double ca, double sa, double cb, double sb) {
    if (sa >= 0.0 && sb >= 0.0) return smaller_in_upper_half(ca, sa, cb, sb);
    // Reflecting the lower half upward maps an angle to 2 pi minus itself, which again reverses
    // the order. In the mixed case below, a direction in the lower half is the larger: a at 270
    // and b at 90 degrees gives true.
    if (sa < 0.0 && sb < 0.0) return !smaller_in_upper_half(ca, -sa, cb, -sb);
    if (sa < 0.0) return true;
    return false;
}

// A reversed coedge runs against its edge, so its parameter is negated: edge parameter 3 becomes
// -3.
double coedge_own_param(COEDGE* c, double edge_param) { return c->sense() == REVERSED ? -edge_param : edge_param; }
}  // namespace

bl_containment blend_int_face::before() const { return from_code(ff_int_->low_cont); }
bl_containment blend_int_face::after() const { return from_code(ff_int_->high_cont); }
double blend_int_face::param() const { return ff_int_->param; }
// Only the parameter moves; the stored point stays as it was.
void blend_int_face::set_param(double t) { ff_int_->param = t; }
const position& blend_int_face::point() const { return ff_int_->int_point; }

// True if the record has no coedge, or if a single coedge is involved and either side lies on the
// boundary, so the spring merely touches or follows it.
bool blend_int_face::no_boundary_crossing() const {
    if (ff_int_->coedge1 == nullptr) return true;
    return ff_int_->coedge1 == ff_int_->coedge2 && (ff_int_->low_cont == cont_on || ff_int_->high_cont == cont_on);
}

// Looks for a face that continues this one tangentially and, on finding it, leaves it in
// next_face_. The answer is cached like that of the edge case, so the first width decides.
int blend_int_face::smooth(double width) {
    if (no_boundary_crossing()) return 1;
    if (smooth_state_ == 0 || smooth_state_ == 1) return smooth_state_;
    smooth_state_ = 0;
    COEDGE* first = ff_int_->coedge1;
    if (first == ff_int_->coedge2) {
        COEDGE* partner = first->partner();
        if (partner == nullptr) return 0;
        double t = coedge_own_param(first, ff_int_->edge_param);
        unit_vector p = coedge_param_norm(first, t);
        // The partner runs the opposite way along the same edge, so the same point has the negated
        // parameter there.
        unit_vector q = coedge_param_norm(partner, -t);
        if (tangent_normals(p, q, width)) {
            smooth_state_ = 1;
            next_face_ = coedge_face(partner);
        }
        return smooth_state_;
    }
    bl_point_curve* spring = support_->spring_point_curve();
    if (spring == nullptr || spring->crv() == nullptr) return 0;
    vector d = spring->crv()->eval_direction(param());
    // Turns the spring direction so that it points out of the face, whichever way the spring
    // crosses the boundary.
    if (before().out()) d = -d;
    COEDGE* second = ff_int_->coedge2;
    unit_vector nx = coedge_param_norm(second, coedge_own_param(second, ff_int_->edge_param2));
    COEDGE* x = second;
    coedge_walk_bound_counter bound(second, rondext_abl_errmod.message_code(ABL_TRANS_COMPLEX_FACE));
    do {
        bound.step();
        // The partner of x ends where x starts, so its next coedge is the following one leaving
        // the vertex, and it bounds the neighbouring face.
        COEDGE* y = x->partner() ? x->partner()->next() : nullptr;
        if (y == nullptr) break;
        unit_vector ny = coedge_start_norm(y);
        if (tangent_normals(nx, ny, width)) {
            unit_vector dx = coedge_start_dir(x);
            unit_vector dy = coedge_start_dir(y);
            // Cosine and sine of the angles from dy to dx, the sector the face of y fills at the
            // vertex, and from dy to the spring direction d, both turning about nx.
            double ca = dy % dx, sa = (dy * dx) % nx;
            double cb = dy % d, sb = (dy * d) % nx;
            // The spring leaves along an edge here, as it does in the equal-angle case below. That
            // is smooth, but no single face lies ahead, so next_face_ is not set.
            if (cb > 0.0 && std::fabs(sb) < resnor) {
                smooth_state_ = 1;
                break;
            }
            if (equal_angle(ca, sa, cb, sb)) {
                smooth_state_ = 1;
                break;
            }
            // The spring heads into the sector. With a sector of 90 degrees and d at 45, b is the
            // smaller angle and the face of y is the one to go on to.
            if (smaller_angle(ca, sa, cb, sb)) {
                smooth_state_ = 1;
                next_face_ = coedge_face(y);
                break;
            }
        }
        x = y;
    } while (x != second);
    return smooth_state_;
}

blend_transition blend_int_face::intercepted(double width, ENTITY*& next_ent, bl_par_info& next_par) {
    blend_transition result = bl_trans_unknown;
    bool crossing = !no_boundary_crossing();
    if (!crossing) {
        result = bl_trans_rollon;
    } else {
        bool capped_by_instruction = false;
        if (smooth(width)) {
            // Smooth without a face means the spring runs out along an edge at a vertex, which is
            // reported as too complex.
            if (next_face_ == nullptr) abl_raise(ABL_TRANS_COMPLEX_FACE);
            ATT_BL_INST* inst = find_inst_attrib(next_face_, point());
            // A cap instruction on the next face does not return here; the edge or vertex tests
            // below then decide.
            if (inst == nullptr || inst->action() != bl_trans_cap) {
                COEDGE* partner = ff_int_->coedge1->partner();
                write_next(next_ent, next_par, next_face_,
                           bl_par_info(partner ? coedge_face_param(partner, point()) : par_pos()));
                return inst ? inst->action() : bl_trans_rollon;
            }
            capped_by_instruction = true;
        }
        (void)capped_by_instruction;
        COEDGE* first = ff_int_->coedge1;
        // One coedge at one parameter is a plain edge crossing, capped unless an instruction on
        // that edge says otherwise. In the other case the crossing is at a vertex, where anything
        // but a cap raises an error.
        if (first == ff_int_->coedge2 && ff_int_->edge_param == ff_int_->edge_param2) {
            result = instruction_or(first->edge(), point(), bl_trans_cap);
            if (result != bl_trans_cap) write_next(next_ent, next_par, first->edge(), bl_par_info(ff_int_->edge_param));
        } else {
            result = instruction_or(first->end(), point(), bl_trans_cap);
            if (result != bl_trans_cap) abl_raise(ABL_TRANS_COMPLEX_FACE);
        }
    }
    if (result == bl_trans_cap || !crossing)
        write_next(next_ent, next_par, support_->entity(), support_->param(point(), param()));
    return result;
}

COEDGE* blend_int_face::capping_coed(int at_end, double& t) {
    if (ff_int_->coedge1 == ff_int_->coedge2) {
        t = ff_int_->edge_param;
        return ff_int_->coedge1;
    }
    int k = ff_int_->coedge_order;
    // Reversing the support swaps orders 0 and 2 and leaves 1 alone.
    if (support_->reversed()) k = k == 0 ? 2 : k == 2 ? 0 : 1;
    if (k == 2) {
        if (at_end) {
            // For order 2 the cap starts from the neighbours across the two coedges, so both must
            // have partners; there is no test for that.
            COEDGE* c = ff_int_->coedge2->partner()->next();
            t = c->sense() == FORWARD ? c->edge()->start_param() : c->edge()->end_param();
            return c;
        }
        COEDGE* c = ff_int_->coedge1->partner()->previous();
        t = c->sense() == FORWARD ? c->edge()->end_param() : c->edge()->start_param();
        return c;
    }
    if (at_end) {
        t = ff_int_->edge_param2;
        return ff_int_->coedge2;
    }
    t = ff_int_->edge_param;
    return ff_int_->coedge1;
}

// The width is ignored, as no smoothness test is made: once a boundary is met, only an instruction
// other than cap lets the blend go on.
blend_transition blend_int_thru_f::intercepted(double, ENTITY*& next_ent, bl_par_info& next_par) {
    face_face_int* r = ff_int();
    auto on_support_itself = [&] { write_next(next_ent, next_par, support_->entity(), support_->param(point(), param())); };
    if (r->coedge1 == nullptr) {
        on_support_itself();
        return bl_trans_rollon;
    }
    if (r->coedge1 == r->coedge2) {
        ATT_BL_INST* inst = find_inst_attrib(r->coedge1->edge(), point());
        COEDGE* partner = r->coedge1->partner();
        if (inst && inst->action() != bl_trans_cap && partner) {
            write_next(next_ent, next_par, coedge_face(partner), bl_par_info(coedge_face_param(partner, point())));
            return inst->action();
        }
        on_support_itself();
        return bl_trans_cap;
    }
    blend_transition result = instruction_or(r->coedge1->end(), point(), bl_trans_cap);
    if (result == bl_trans_cap) {
        on_support_itself();
        return bl_trans_cap;
    }
    // At a vertex the blend goes on without a known next entity: next_ent becomes null and
    // next_par stays as the caller had it.
    if (!is_null_ref(next_ent)) next_ent = nullptr;
    return bl_trans_rollon;
}

// ---- vertex interferences --------------------------------------------------------------------

blend_int_vertex::blend_int_vertex(support_entity* support, bl_containment before, bl_containment after,
                                   double param, ENTITY* ent)
    : blend_int(support), ent_(ent), param_(param), before_(before), after_(after) {}

blend_int* blend_int_vertex::copy() const { return new blend_int_vertex(support_, before_, after_, param_, ent_); }

// The position is fetched from the support on each call and kept in the object, so that a
// reference can be returned; it lasts as long as this object does.
const position& blend_int_vertex::point() const {
    point_ = static_cast<support_vertex*>(support_)->pos();
    return point_;
}

// Goes on over the support vertex itself if there is no entity, or over the coedge's edge from the
// parameter where the coedge starts. Any other kind of entity is an error.
blend_transition blend_int_vertex::intercepted(double, ENTITY*& next_ent, bl_par_info& next_par) {
    if (ent_ == nullptr) {
        write_next(next_ent, next_par, support_->entity(), bl_par_info());
    } else if (is_COEDGE(ent_)) {
        auto* c = static_cast<COEDGE*>(ent_);
        write_next(next_ent, next_par, c->edge(), bl_par_info(coedge_start_edge_param(c)));
    } else {
        abl_raise(ABL_TRANS_COMPLEX_VERT);
    }
    return bl_trans_rollon;
}
