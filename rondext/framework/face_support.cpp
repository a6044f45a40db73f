// Face supports: the face's surface in the face's sense, the auxiliary surface of the spring,
// the face's box, surface parameters of points and the imprint of the spring on the face.
#include <cmath>

#include "crossor/containment.hxx"
#include "crossor/intersections.hxx"
#include "crossor/ssi_boundary.hxx"
#include "crossor/surf_surf.hxx"
#include "rondext/abl_errors.hxx"
#include "rondext/entity_blend.hxx"
#include "rondext/interferences.hxx"
#include "rondext/supports.hxx"
#include "rondix/edge_blend_segments.hxx"
#include "solcore/var_blend_surface.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/options.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"

// Finds where a blend's spring curve crosses the boundary of a supporting face and keeps the
// crossings as an ordered list of interferences. The imprint cuts the face with an auxiliary
// surface through the spring, turns the resulting records into interferences and then settles the
// containments at the spring's ends. Interferences asked for at other parameters take their
// containment from their neighbours in the list. The face's surface and the auxiliary surface are
// made on first use and kept, and the spring must be set before the imprint.
support_face::support_face(ATT_BL_ENT* att, FACE* f) : support_entity(att), box_done_(new int(0)) { entity_ = f; }

// The support owns both cached surfaces and the box flag; the face itself belongs to the body.
support_face::~support_face() {
    delete sf_cache_;
    delete aux_cache_;
    delete box_done_;
}

FACE* support_face::face() const { return static_cast<FACE*>(entity_); }

// Only the attribute, the face and the tangent flag are carried over. The copy makes its own
// surfaces and box flag, so no owned pointer is shared.
support_entity* support_face::copy() const {
    auto* c = new support_face(att_, face());
    c->set_tangent(tangent_);
    return c;
}

// Needs its own version so that the copy keeps its class, and with it the kind of interference
// that new_blend_int makes.
support_entity* support_thru_face::copy() const {
    auto* c = new support_thru_face(att_, face());
    c->set_tangent(tangent());
    return c;
}

// make_int and imprint create their interferences through this call, which lets a derived support
// supply its own kind.
blend_int_face* support_face::new_blend_int(face_face_int* record) { return new blend_int_face(this, record); }

blend_int_face* support_thru_face::new_blend_int(face_face_int* record) {
    return new blend_int_thru_f(this, record);
}

// A reversed face gets its surface turned over, so callers can use the normal as the face's own.
// Null is not cached, so a face that gains geometry later is served on the next call.
surface* support_face::sf() {
    if (sf_cache_ == nullptr && face() && face()->geometry())
        sf_cache_ = face()->geometry()->trans_surface(nullptr, face()->sense() == REVERSED ? 1 : 0);
    return sf_cache_;
}

// Returns null, without caching it, while the spring or the surface is missing, so a later call
// can succeed. Once made, the surface stays tied to the spring it was made from.
surface* support_face::aux_sf() {
    if (aux_cache_) return aux_cache_;
    if (spring_ == nullptr || spring_->crv() == nullptr || sf() == nullptr) return nullptr;
    pcurve* temporary = nullptr;
    // A parameter curve, if known, is copied for the construction and deleted afterwards; the
    // original stays with its owner.
    if (other_pp_pcur_ && other_pp_pcur_->bs2()) temporary = new pcurve(bs2_curve_copy(other_pp_pcur_->bs2()), 0.0, *sf());
    aux_cache_ = cross_surface(*spring_->crv(), *sf(), temporary);
    delete temporary;
    return aux_cache_;
}

// A sphere or torus face has its box made again once, with the kernel's tight box.
box support_face::get_box() const {
    option_header* tight = nullptr;
    if (*box_done_ == 0) {
        int type = face() && face()->geometry() ? face()->geometry()->equation().type() : 0;
        if (type == sphere_type) tight = find_option("tight_sphere_box");
        else if (type == torus_type) tight = find_option("tight_torus_box");
        // The stored bound is dropped on the first call for other surface types too, which makes
        // the kernel compute the box afresh. Later calls leave the bound in place and take the
        // plain path below.
        face()->set_bound(nullptr);
        *box_done_ = 1;
    }
    if (tight == nullptr) return get_face_box(face(), nullptr);
    // The option must be set while the box is being computed, and popping it gives other code its
    // former value back.
    tight->push(1);
    box b = get_face_box(face(), nullptr);
    tight->pop();
    return b;
}

// Where a point has more than one parameter pair, as on a seam, the guess from the parameter curve
// at t selects the branch that the spring follows. Without that curve t has no effect.
bl_par_info support_face::param(const position& p, double t) {
    if (other_pp_pcur_) {
        par_pos guess = other_pp_pcur_->eval_position(t);
        return bl_par_info(sf()->param(p, &guess));
    }
    return bl_par_info(sf()->param(p));
}

point_support_containment support_face::on_support(v_bl_contacts* contacts, int which) {
    if (contacts == nullptr || contacts->level < 0 || face() == nullptr) return psc_no_test;
    const par_pos uv = contacts->spring_uv(which ? 1 : 0);
    // The cast relies on the two enumerations giving the same values to the same answers.
    return static_cast<point_support_containment>(
        point_in_face(contacts->spring_pt(which ? 1 : 0), face(), nullptr, &uv));
}

blend_int* support_face::make_int(double t) {
    blend_int* before = nullptr;
    blend_int* after = nullptr;
    // An interference already at t is returned as it is. Otherwise the lookup leaves the
    // neighbours on either side, which decide everything below.
    if (blend_int* found = lookup(t, before, after)) return found;
    double tol = tolerance();
    auto* record = new face_face_int();
    record->int_point = spring_ ? spring_->eval_position(t) : position();
    record->param = t;
    face_face_int* before_record = before ? static_cast<blend_int_face*>(before)->ff_int() : nullptr;
    face_face_int* after_record = after ? static_cast<blend_int_face*>(after)->ff_int() : nullptr;
    // Between two crossings the containment is constant, so the neighbour below passes on its high
    // side, or else the one above its low side. With no neighbours the point counts as outside.
    containment c = before_record ? before_record->high_cont : after_record ? after_record->low_cont : cont_out;
    record->low_cont = record->high_cont = c;
    record->boundary_kind = 1;
    if (c == cont_on) {
        int kind = 1;
        COEDGE* coedge = nullptr;
        if (before_record) {
            kind = before_record->boundary_kind;
            // The spring runs along an edge here, and the neighbour names it on the side facing t.
            // For the one below that is coedge2, for the one above coedge1; a boundary kind of 2
            // exchanges the two.
            coedge = kind == 2 ? before_record->coedge1 : before_record->coedge2;
        } else {
            // The containment can be on only if it came from a neighbour, so with none below the
            // record above must exist.
            kind = after_record->boundary_kind;
            coedge = kind == 2 ? after_record->coedge2 : after_record->coedge1;
        }
        record->boundary_kind = kind;
        record->coedge1 = record->coedge2 = coedge;
        if (spring_ && spring_->crv() && spring_->periodic()) {
            interval r = spring_->param_range();
            // Both ends of a periodic spring are the same place. Taking over the point already
            // found at the opposite end keeps the two from differing by rounding.
            if (std::fabs(t - r.start_pt()) >= tol && std::fabs(t - r.end_pt()) < tol) {
                if (blend_int* at_start = lookup(r.start_pt())) record->int_point = at_start->point();
            } else if (std::fabs(t - r.start_pt()) < tol) {
                if (blend_int* at_end = lookup(r.end_pt())) record->int_point = at_end->point();
            }
        }
        EDGE* e = coedge ? coedge->edge() : nullptr;
        if (e && e->geometry()) {
            const curve& ec = e->geometry()->equation();
            double te = ec.param(record->int_point);
            // A reversed edge runs against its curve, so its parameters are the negated curve
            // parameters.
            if (e->sense() == REVERSED) te = -te;
            if (!ec.periodic()) {
                record->edge_param = record->edge_param2 = te;
            } else {
                VERTEX* v = e->start();
                position vp = v && v->geometry() ? v->geometry()->coords() : position();
                // On a closed edge with a single vertex, a point at that vertex has two
                // parameters. For a forward coedge on a range of 0 to 6.28, edge_param becomes
                // 6.28 and edge_param2 becomes 0.
                if (e->start() == e->end() && (record->int_point - vp).len() < resabs) {
                    record->int_point = vp;
                    bool reversed_coedge = coedge->sense() == REVERSED;
                    record->edge_param = reversed_coedge ? e->start_param() : e->end_param();
                    record->edge_param2 = reversed_coedge ? e->end_param() : e->start_param();
                } else {
                    double period = ec.param_period();
                    // Whole periods are added or taken off until the value falls in the edge's
                    // range: with a period of 6.28 and a range of 3 to 9.28, 1 becomes 7.28. The
                    // guard limits the steps for a range that cannot be reached.
                    for (int guard = 0; te < e->start_param() - resnor && guard < 64; ++guard) te += period;
                    for (int guard = 0; te > e->end_param() + resnor && guard < 64; ++guard) te -= period;
                    record->edge_param = record->edge_param2 = te;
                }
            }
        }
    }
    blend_int_face* n = new_blend_int(record);
    add_int(n);
    return n;
}

namespace {
// True where the spring meets one edge, not a vertex between two different ones.
bool one_coedge(const face_face_int* r) { return r->coedge1 != nullptr && r->coedge1 == r->coedge2; }
}  // namespace

void support_face::imprint() {
    if (spring_ == nullptr || spring_->crv() == nullptr) abl_raise(ABL_CHG_PT_COMPLEX_FACE);
    surface* crossing = aux_sf();
    if (crossing == nullptr || sf() == nullptr) abl_raise(ABL_CHG_PT_COMPLEX_FACE);
    surf_surf_int line(spring_->crv()->copy_curve());
    ff_header header;
    {
        // The attribute may record the meetings of the face's edges with a temporary face
        // beforehand; the blending library's trim then takes them from there instead of
        // intersecting those edges again. The temporary face goes on every path.
        struct lost_on_exit {
            // A destructor does the removal so that an error raised by the trim loses the
            // temporary face as well.
            FACE* face;
            ~lost_on_exit() { face->lose(); }
        } temporary{new FACE(nullptr, nullptr, nullptr, FORWARD)};
        if (att_ && att_->optimise_face_imprint(this, temporary.face)) {
            ff_header* trimmed = nullptr;
            trim_face_line_to_face(face(), *crossing, &line, trimmed, temporary.face);
            if (trimmed) {
                header.ff_list = trimmed->ff_list;
                // The records now hang on the header. They are unhooked here so that deleting the
                // trim's own header cannot reach them.
                trimmed->ff_list = nullptr;
                delete trimmed;
            }
        } else {
            trim_line_to_face(face(), nullptr, *sf(), &line, &header, *crossing);
        }
    }
    bool made = false;
    while (face_face_int* record = header.ff_list) {
        // Each record is taken off the header before it is handed on, so that it is not in two
        // lists if a later step raises.
        header.ff_list = record->next;
        record->next = nullptr;
        blend_int_face* n = new_blend_int(record);
        made = true;
        blend_int* existing = add_int(n);
        if (existing == nullptr) continue;
        face_face_int* kept = static_cast<blend_int_face*>(existing)->ff_int();
        // Two records at one parameter are accepted when they name the two sides of the same edge.
        // They become one crossing, which keeps its low side and takes the new high side. Any
        // other clash raises, after the surplus interference is deleted.
        bool partners = one_coedge(kept) && one_coedge(record) && record->coedge1 == kept->coedge1->partner();
        if (partners) kept->high_cont = record->high_cont;
        delete n;
        if (!partners) abl_raise(ABL_CHG_PT_COMPLEX_FACE);
    }
    interval range = spring_->param_range();
    // With no crossing the spring lies wholly inside or wholly outside, so testing its middle
    // point settles the matter.
    if (!made && range.finite()) {
        position middle = spring_->eval_position(range.mid_pt());
        if (point_in_face(middle, face(), nullptr) == point_inside) {
            // The start must be marked inside before the end is asked for, since a new
            // interference takes its containment from the neighbour below. A spring that is
            // outside gets no interferences.
            face_face_int* r = static_cast<blend_int_face*>(request_int(range.start_pt()))->ff_int();
            r->low_cont = r->high_cont = cont_in;
            request_int(range.end_pt());
        }
    }
    canonicalise_interferences();
    if (!spring_->periodic() && range.finite()) {
        if (blend_int* first = interferences_) {
            face_face_int* r = static_cast<blend_int_face*>(first)->ff_int();
            // An open spring has nothing before its start. If it begins on an edge and goes out,
            // the missing side is set to inside, so the record reads as a crossing from in to out.
            if (first->after().out() && one_coedge(r) && r->edge_param == r->edge_param2) r->low_cont = cont_in;
        }
        if (blend_int* last = last_int()) {
            face_face_int* r = static_cast<blend_int_face*>(last)->ff_int();
            // The mirror case: a spring arriving from outside that ends on an edge is read as
            // going in there.
            if (last->before().out() && one_coedge(r) && r->edge_param == r->edge_param2) r->high_cont = cont_in;
        }
        blend_int* first = interferences_;
        // The ends of a closed but non-periodic spring meet at one point. If the spring enters
        // there, a second interference at the same point must start from inside to agree with the
        // first.
        if (first && spring_->crv()->closed() && first->before().out() && first->after().in()) {
            blend_int* j = first->next();
            if (j && (j->point() - first->point()).len() < resabs)
                static_cast<blend_int_face*>(j)->ff_int()->low_cont = cont_in;
        }
    }
}
