// The steps of a cap that lies on faces of the blank: the walk along their boundaries from
// spring to spring (over faces of one surface, and on across faces of others), and the arcs
// that close it on the sheet face (docs/blending.md, "Capping an open coedge"); the capping
// faces are made in capping_faces_on_blank.cpp.
#include "open_cap_search.hxx"

using namespace capping_detail;

namespace {

// The coedge of face g along which a walk from p goes on in direction `along` (with the
// coedge for +1, against it for -1): p lies on its edge and not at the end it walks to. One
// whose partner lies in `beside` is taken first.
COEDGE* boundary_coedge_at(FACE* g, const position& p, int along, FACE* beside) {
    COEDGE* found = nullptr;
    for_face_coedges(g, [&](COEDGE* k) {
        EDGE* e = k->edge();
        if (e->geometry() == nullptr) return;
        position to = along > 0 ? k->end_pos() : k->start_pos();
        if (near(to, p)) return;
        position from = along > 0 ? k->start_pos() : k->end_pos();
        if (!near(from, p)) {
            const curve& c = e->geometry()->equation();
            if (!c.test_point(p)) return;
            double t = c.param(p);
            if (e->sense() == REVERSED) t = -t;
            if (t < e->start_param() - resnor || t > e->end_param() + resnor) return;
        }
        bool preferred = k->partner() != nullptr && face_of(k->partner()) == beside;
        if (found == nullptr || (preferred && !(found->partner() != nullptr && face_of(found->partner()) == beside)))
            found = k;
    });
    return found;
}

// A copy of k's edge curve whose parameter grows in the walk's direction.
std::unique_ptr<curve> travel_curve(COEDGE* k, int along) {
    std::unique_ptr<curve> c(k->edge()->geometry()->equation().make_copy());
    bool with_curve = (k->sense() == FORWARD) == (k->edge()->sense() == FORWARD);
    if (with_curve != (along > 0)) c->negate();
    return c;
}

// One step of the walk round face g from p in direction `along`: to the end of the coedge
// there, or to q when that lies on the way. `beside` is the face across the step's coedge
// when known. False when p lies on no coedge of g.
struct boundary_step {
    COEDGE* coedge = nullptr;
    std::unique_ptr<curve> piece;
    position end;
    double length = 0.0;
};

bool step_along_boundary(FACE* g, FACE* beside, const position& p, int along, const position& q, boundary_step& step) {
    COEDGE* k = boundary_coedge_at(g, p, along, beside);
    if (k == nullptr) return false;
    std::unique_ptr<curve> c = travel_curve(k, along);
    position far_vertex = along > 0 ? k->end_pos() : k->start_pos();
    double tp = c->param(p);
    double tf = c->param(far_vertex);
    double period = c->periodic() ? c->param_period() : 0.0;
    if (period > 0.0 && tf <= tp + resnor) tf += period;
    double te = tf;
    step.end = far_vertex;
    if (c->test_point(q)) {
        double tq = c->param(q);
        if (period > 0.0 && tq <= tp + resnor) tq += period;
        if (tq > tp + resnor && tq <= tf + resnor) {
            te = tq;
            step.end = q;
        }
    }
    if (!(te > tp)) return false;
    step.coedge = k;
    step.piece.reset(c->subset(interval(tp, te)));
    step.length = c->length(tp, te);
    return true;
}

// From p past face g's boundary: the curve of g's coedge that leaves p in direction `along`,
// run backwards from p, to q, lying inside the face across that coedge.
bool step_beyond_boundary(FACE* g, FACE* beside, const position& p, int along, const position& q, boundary_step& step) {
    COEDGE* k = boundary_coedge_at(g, p, along, beside);
    if (k == nullptr || k->partner() == nullptr) return false;
    FACE* across = face_of(k->partner());
    std::unique_ptr<curve> c = travel_curve(k, -along);
    if (across == nullptr || !c->test_point(q)) return false;
    double tp = c->param(p), tq = c->param(q);
    if (c->periodic() && tq <= tp) tq += c->param_period();
    if (!(tq > tp + resnor)) return false;
    std::unique_ptr<curve> piece(c->subset(interval(tp, tq)));
    if (point_in_face(piece->eval_position(0.5 * (tp + tq)), across) != point_inside) return false;
    step.coedge = k;
    step.piece = std::move(piece);
    step.end = q;
    step.length = c->length(tp, tq);
    return true;
}

// The most faces of one surface a walk crosses into before it gives up.
constexpr int walk_face_bound = 16;

// The face of another surface of the blank that the walk round g comes onto at `at` when g's
// next coedge k leads along its edge with that face; null when k's face across is g's own
// surface (the walk then goes on over it) or no face of the blank with geometry.
FACE* face_of_other_surface(COEDGE* k, const position& at, FACE* g) {
    if (k == nullptr || k->partner() == nullptr || k->partner() == k || k->edge()->geometry() == nullptr) return nullptr;
    FACE* h = face_of(k->partner());
    if (h == nullptr || h == g || h->geometry() == nullptr || body_of(h) != body_of(g)) return nullptr;
    return same_surface_beyond(k, at) == nullptr ? h : nullptr;
}

// The piece of k's curve from `at` run back beyond the face's boundary (against the walk's
// direction `along` on k) to the nearest point where it meets the sheet face's surface inside
// the region: it divides the cap on k's face from the cap on the face across k. False when the
// curve meets that surface nowhere ahead inside the region.
bool divider_to_sheet(COEDGE* k, int along, const position& at, FACE* sheet_face, const box& region,
                      std::unique_ptr<curve>& piece, position& end) {
    std::unique_ptr<curve> c = travel_curve(k, -along);
    double t0 = c->param(at);
    double speed = c->eval_deriv_len(t0);
    if (!(speed > 0.0)) return false;
    double span = region.diagonal() / speed;
    if (c->periodic()) span = std::min(span, c->param_period());
    if (!std::isfinite(span) || !(span > resnor)) return false;
    std::unique_ptr<surface> s(oriented_copy(sheet_face));
    curve_bounds bounds(true, at, t0, false, c->eval_position(t0 + span), t0 + span);
    curve_surf_int* hits = int_cur_sur(*c, *s, bounds, region);
    const curve_surf_int* nearest = nullptr;
    for (const curve_surf_int* h = hits; h != nullptr; h = h->next)
        if (h->param > t0 + resnor && !near(h->int_point, at) && (nearest == nullptr || h->param < nearest->param))
            nearest = h;
    bool found = nearest != nullptr && strictly_inside(region, nearest->int_point);
    if (found) {
        end = nearest->int_point;
        piece.reset(c->subset(interval(t0, nearest->param)));
    }
    delete_curve_surf_ints(hits);
    return found;
}

// The length of the whole walk from p to q in direction `along` (its last step perhaps past
// the face's boundary), or -1 when it leaves the region or does not come to q within one round
// of the loops of the faces it walks on. Where the next coedge is an edge to a face of the same
// surface, the walk goes on along that face's boundary (the edge is no boundary of the cap);
// where it is an edge to a face of another surface that the sheet's surface crosses beyond
// the boundary, the walk may go on over that face (at most `faces_left` more faces).
double walk_length(FACE* g, FACE* beside, const position& p, int along, const position& q, const box& region,
                   FACE* sheet_face, int faces_left = walk_face_bound) {
    int coedges = 0;
    for_face_coedges(g, [&](COEDGE*) { ++coedges; });
    double total = 0.0;
    position at = p;
    for (int n = 0; n <= coedges; ++n) {
        boundary_step step;
        if (!step_along_boundary(g, beside, at, along, q, step)) return -1.0;
        total += step.length;
        if (near(step.end, q)) return total;
        if (!strictly_inside(region, step.end)) return -1.0;
        COEDGE* next = along > 0 ? step.coedge->next() : step.coedge->previous();
        at = step.end;
        if (FACE* on = same_surface_beyond(next, at); on != nullptr) {
            if (--faces_left <= 0) return -1.0;
            beside = g;
            g = on;
            for_face_coedges(g, [&](COEDGE*) { ++coedges; });
            continue;
        }
        FACE* floor = face_of(step.coedge->partner());
        beside = next != nullptr && next->partner() != nullptr ? face_of(next->partner()) : nullptr;
        boundary_step past;
        if (step_beyond_boundary(g, beside, at, along, q, past)) return total + past.length;
        std::unique_ptr<curve> divider;
        position divider_end;
        if (FACE* h = face_of_other_surface(next, at, g);
            h != nullptr && faces_left > 1 && divider_to_sheet(next, along, at, sheet_face, region, divider, divider_end)) {
            double over = walk_length(h, floor, at, along, q, region, sheet_face, faces_left - 1);
            if (over >= 0.0) return total + over;
        }
    }
    return -1.0;
}

}  // namespace

namespace capping_detail {

FACE* same_surface_beyond(COEDGE* k, const position& at) {
    if (k == nullptr || k->partner() == nullptr || k->partner() == k || k->partner()->partner() != k) return nullptr;
    FACE* g = face_of(k);
    FACE* across = face_of(k->partner());
    if (g == nullptr || across == nullptr || across == g || g->geometry() == nullptr || across->geometry() == nullptr ||
        body_of(across) != body_of(g))
        return nullptr;
    std::unique_ptr<surface> mine(oriented_copy(g));
    std::unique_ptr<surface> theirs(oriented_copy(across));
    if (!mine->equal(*theirs)) return nullptr;
    // The two faces must face the same way there, not lie back to back on one surface.
    unit_vector a = mine->eval_normal(mine->param(at));
    unit_vector b = theirs->eval_normal(theirs->param(at));
    return a % b > 0.0 ? across : nullptr;
}

}  // namespace capping_detail

// Walks along the boundary of the face the cap lies on, from P to the end of the coedge there
// (or to the far point when that lies on the way), or past that boundary (beyond).
bool external_cap_state::trace_along_boundary() {
    FACE* g = other_face();
    if (g == nullptr || g->geometry() == nullptr || body_of(g) != info()->blank) return false;
    boundary_step step;
    bool found = beyond_ ? step_beyond_boundary(g, face(), P(), along_, search_->far_point, step)
                         : step_along_boundary(g, face(), P(), along_, search_->far_point, step);
    if (!found) return false;
    piece_ = std::move(step.piece);
    far_end_ = step.end;
    boundary_coedge_ = step.coedge;
    if (tracing(30))
        vorn_fprintf(debug_file_ptr, "\ncapping step %s the boundary from (%g, %g, %g) to (%g, %g, %g)",
                     beyond_ ? "past" : "along", P().x(), P().y(), P().z(), far_end_.x(), far_end_.y(), far_end_.z());
    return true;
}

// The walks round the face the cap lies on that come back to the sheet inside the region,
// the shorter first: the cap is the smaller piece of the face cut off by the blend.
cap_state* external_cap_state::fork_both_ways() {
    FACE* g = other_face();
    if (g == nullptr || g->geometry() == nullptr || body_of(g) != info()->blank) return nullptr;
    double lengths[2] = {walk_length(g, face(), P(), 1, search_->far_point, region(), search_->sheet_face),
                         walk_length(g, face(), P(), -1, search_->far_point, region(), search_->sheet_face)};
    cap_state* head = nullptr;
    cap_state* tail = nullptr;
    int order[2] = {0, 1};
    if (lengths[1] >= 0.0 && (lengths[0] < 0.0 || lengths[1] < lengths[0])) std::swap(order[0], order[1]);
    for (int i : order) {
        if (lengths[i] < 0.0) continue;
        auto* child = new external_cap_state(P(), face(), g, info(), this, search_, i == 0 ? 1 : -1);
        if (tail == nullptr) head = child;
        else tail->set_next(child);
        tail = child;
    }
    return head;
}

// The walk goes on along the next coedge of the face's loop, or else past the face's boundary,
// or else, where that coedge leads onto a face of another surface, over that face.
cap_state* external_cap_state::children_along() {
    COEDGE* k = along_ > 0 ? boundary_coedge_->next() : boundary_coedge_->previous();
    if (k == nullptr) return nullptr;
    // An edge to a face of the same surface is no boundary of the cap: the walk goes on along
    // that face's boundary (the cap then reaches over several faces).
    if (FACE* on_same = same_surface_beyond(k, far_end_); on_same != nullptr)
        return new external_cap_state(far_end_, other_face(), on_same, info(), this, search_, along_);
    FACE* across = k->partner() != nullptr ? face_of(k->partner()) : nullptr;
    auto* on = new external_cap_state(far_end_, across, other_face(), info(), this, search_, along_);
    auto* past = new external_cap_state(far_end_, across, other_face(), info(), this, search_, along_, /*beyond=*/true);
    on->set_next(past);
    past->set_next(turn_onto_next_face(k));
    return on;
}

// The child that walks on over the face across k, of another surface, from the far end along
// its edge with the face this step walked beside; the divider between the two caps is the
// piece of k's curve back beyond this face to the sheet's surface. Null when there is none,
// the face was walked before on the path, or more faces than the bound would be walked.
cap_state* external_cap_state::turn_onto_next_face(COEDGE* k) {
    FACE* h = face_of_other_surface(k, far_end_, other_face());
    if (h == nullptr) return nullptr;
    int walked = 0;
    for (dfs_state* a = this; a != nullptr; a = a->parent()) {
        auto* n = static_cast<external_cap_state*>(a);
        if (n->along_ == 0) break;
        if (n->other_face() == h || ++walked >= walk_face_bound) return nullptr;
    }
    std::unique_ptr<curve> divider;
    position divider_end;
    if (!divider_to_sheet(k, along_, far_end_, search_->sheet_face, region(), divider, divider_end)) return nullptr;
    FACE* floor = face_of(boundary_coedge_->partner());
    auto* turn = new external_cap_state(far_end_, floor, h, info(), this, search_, along_);
    turn->divider_ = std::move(divider);
    turn->divider_end_ = divider_end;
    return turn;
}

// The curve where the sheet face meets face g from p to q: of the pieces of those curves
// between the two points, the shortest (a blend's cross section turns through less than a half
// turn). Such an arc lies in the disc on its chord, so the curves are sought only over the box
// of the two points grown by the chord's length (twice the disc's radius, for arcs that are
// not quite circular); a cap can reach past the face it lies on.
bool external_cap_state::closing_arc(FACE* g, const position& p, const position& q, std::unique_ptr<curve>& arc,
                                     std::unique_ptr<pcurve>& arc_pcurve) const {
    FACE* sheet_face = search_->sheet_face;
    std::unique_ptr<surface> sheet_surf(oriented_copy(sheet_face));
    std::unique_ptr<surface> face_surf(oriented_copy(g));
    double chord = std::max((q - p).len(), 10.0 * resabs);
    vector grow(chord, chord, chord);
    box where(position(std::min(p.x(), q.x()), std::min(p.y(), q.y()), std::min(p.z(), q.z())) - grow,
              position(std::max(p.x(), q.x()), std::max(p.y(), q.y()), std::max(p.z(), q.z())) + grow);
    surf_surf_int* curves = search_->curves_with(g, *sheet_surf, *face_surf, where);
    double best = 0.0;
    for (surf_surf_int* c = curves; c != nullptr; c = c->next) {
        if (c->cur == nullptr || !c->cur->test_point(p) || !c->cur->test_point(q)) continue;
        for (int dir : {1, -1}) {
            std::unique_ptr<curve> whole(c->cur->make_copy());
            if (dir < 0) whole->negate();
            double ta = whole->param(p), tb = whole->param(q);
            if (whole->periodic() && tb <= ta) tb += whole->param_period();
            if (!(tb > ta + resnor)) continue;
            double length = whole->length(ta, tb);
            if (arc != nullptr && length >= best) continue;
            best = length;
            arc.reset(whole->subset(interval(ta, tb)));
            arc_pcurve.reset();
            if (c->pcurve1 != nullptr && sheet_surf->parametric()) arc_pcurve = sheet_pcurve_piece(*c->pcurve1, dir, ta, tb);
        }
    }
    return arc != nullptr;
}

// The capping sheet of a cap that lies on faces of the blank: the closing arcs on the sheet
// face, one for each surface the walk went over (from the cap's start to each divider's end
// and on to the far point), and their partners on those faces; the boundary walk stays with
// the path of nodes.
void external_cap_state::build_closing_cap_sheet() {
    // The faces the arcs lie on and the points between them, in the cap's order.
    std::vector<FACE*> faces;
    std::vector<position> points{search_->far_point};
    for (external_cap_state* n = this; n != nullptr && n->along_ != 0; n = static_cast<external_cap_state*>(n->parent())) {
        if (faces.size() < points.size()) faces.push_back(n->other_face());
        if (n->divider_ != nullptr) points.push_back(n->divider_end_);
    }
    points.push_back(search_->start_point);
    std::reverse(faces.begin(), faces.end());
    std::reverse(points.begin(), points.end());
    size_t k = faces.size();
    if (k + 1 != points.size()) return;
    std::vector<std::unique_ptr<curve>> arcs(k);
    std::vector<std::unique_ptr<pcurve>> arc_pcurves(k);
    for (size_t i = 0; i < k; ++i)
        if (!closing_arc(faces[i], points[i], points[i + 1], arcs[i], arc_pcurves[i])) return;
    COEDGE* open = search_->open;
    int acwise = info()->acwise;
    std::vector<VERTEX*> vertices;
    for (const position& x : points) vertices.push_back(new VERTEX(new APOINT(x)));
    std::vector<COEDGE*> sheet_side, blank_side;
    for (size_t i = 0; i < k; ++i) {
        // As the nested trace along the sheet face draws them: the sheet side runs from the
        // cap's start to its far end when acwise, else back, and carries each record at its
        // own end of the coedge.
        auto* e = new EDGE(vertices[i], vertices[i + 1], make_curve(*arcs[i]), FORWARD);
        auto* l = new COEDGE(e, acwise ? FORWARD : REVERSED);
        auto* q = new COEDGE(e, acwise ? REVERSED : FORWARD);
        face_face_int* ls = nullptr;
        face_face_int* le = nullptr;
        face_face_int* back = nullptr;
        if (i == 0) {
            ls = new face_face_int();
            ls->int_point = search_->start_point;
            ls->coedge1 = acwise ? open->previous() : open;
            ls->coedge2 = acwise ? open : open->next();
        }
        if (i + 1 == k) {
            le = new face_face_int();
            le->int_point = search_->far_point;
            le->coedge1 = acwise ? open : open->previous();
            le->coedge2 = acwise ? open->next() : open;
            // Where the arc meets the face's boundary again: inside the edge the walk ended on.
            back = new face_face_int();
            back->int_point = search_->far_point;
            back->coedge1 = back->coedge2 = boundary_coedge_;
        }
        pcurve* arc_pcurve = arc_pcurves[i].release();
        if (arc_pcurve != nullptr && !acwise) arc_pcurve->negate();
        if (acwise) {
            new ATT_CAP_INFO(l, search_->sheet_face, /*univex=*/0, /*external=*/0, arc_pcurve, 0, ls, le, /*fwd=*/1);
            new ATT_CAP_INFO(q, faces[i], /*univex=*/0, /*external=*/1, nullptr, 0, back, nullptr, /*fwd=*/0);
        } else {
            new ATT_CAP_INFO(l, search_->sheet_face, /*univex=*/0, /*external=*/0, arc_pcurve, 0, le, ls, /*fwd=*/0);
            new ATT_CAP_INFO(q, faces[i], /*univex=*/0, /*external=*/1, nullptr, 0, nullptr, back, /*fwd=*/1);
        }
        sheet_side.push_back(l);
        blank_side.push_back(q);
    }
    // Loop order as the chain walk expects: the sheet side out and the blank side back
    // (acwise), or the reverse.
    std::vector<COEDGE*> ring = sheet_side;
    for (size_t i = k; i-- > 0;) ring.push_back(blank_side[i]);
    if (!acwise) std::reverse(ring.begin(), ring.end());
    for (size_t i = 0; i < ring.size(); ++i) link(ring[i], ring[(i + 1) % ring.size()]);
    cap_sheet_ = new BODY(new LUMP(new SHELL(new FACE(new LOOP(ring.front())))));
    set_coedge(sheet_side.back());
}
