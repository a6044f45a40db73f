// Capping an open coedge of a blend sheet: the scored depth-first search over the faces of the
// blank beyond the open end (one external capping state per face crossed, each tracing the
// curve where that face meets the sheet face), the capping sheet of a solution and its merge
// into the blend sheet (docs/blending.md, "Capping an open coedge").
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "crossor/intersections.hxx"
#include "crossor/surf_surf.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/capping_info.hxx"
#include "rondix/capping_search.hxx"
#include "rondix/capping_states.hxx"
#include "rondix/capping_utilities.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/edge_intersections.hxx"
#include "setrix/efint_lookup.hxx"
#include "setrix/face_face_attrib.hxx"
#include "setrix/face_face_intersection.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"
#include "toplix/euler_ops.hxx"

namespace {

bool tracing(int level) { return blend1_module_header.on(level); }
FACE* face_of(const COEDGE* c) { return c != nullptr && c->loop() != nullptr ? c->loop()->face() : nullptr; }
BODY* body_of(FACE* f) {
    if (f == nullptr || f->shell() == nullptr || f->shell()->lump() == nullptr) return nullptr;
    return f->shell()->lump()->body();
}
bool near(const position& a, const position& b) { return (a - b).len() < resabs; }

// Inside the box shrunk by resabs on every side.
bool strictly_inside(const box& b, const position& p) {
    for (int i = 0; i < 3; ++i) {
        const interval& r = b.range(i);
        if (!(r.low() + resabs < p.coordinate(i) && p.coordinate(i) < r.high() - resabs)) return false;
    }
    return true;
}

void free_curve_list(surf_surf_int* list) {
    while (list != nullptr) {
        surf_surf_int* next = list->next;
        delete list;
        list = next;
    }
}

surface* oriented_copy(FACE* f) {
    surface* s = f->geometry()->equation().make_copy();
    if (f->sense() == REVERSED) s->negate();
    return s;
}

// Every coedge of every loop of the face, in loop order; the walk round one loop is bounded by
// the coedges the face can have.
template <class F> void for_face_coedges(FACE* f, F&& visit) {
    for (LOOP* l = f->loop(); l != nullptr; l = l->next()) {
        COEDGE* c0 = l->start();
        COEDGE* c = c0;
        for (int n = 0; c != nullptr && n < 100000; ++n) {
            visit(c);
            c = c->next();
            if (c == c0) break;
        }
    }
}

}  // namespace

// What every node of one open-coedge search shares: the open coedge and the point where the
// cap must come back to the sheet, and the curves of the sheet face with each blank face met
// (owned here until a merge hands them to the sheet face's ATTRIB_FACEINT).
struct open_cap_search {
    COEDGE* open = nullptr;
    FACE* sheet_face = nullptr;
    position start_point;
    position far_point;
    int expanded = 0;
    std::vector<std::pair<FACE*, surf_surf_int*>> owned_curves;

    open_cap_search() = default;
    open_cap_search(const open_cap_search&) = delete;
    open_cap_search& operator=(const open_cap_search&) = delete;
    ~open_cap_search() {
        for (auto& [face, curves] : owned_curves) free_curve_list(curves);
    }

    surf_surf_int* curves_with(FACE* f, const surface& sheet_surf, const surface& face_surf, const box& region) {
        if (ATTRIB_FACEINT* known = find_faceint(sheet_face, f)) return known->int_list;
        for (auto& [face, curves] : owned_curves)
            if (face == f) return curves;
        surf_surf_int* curves = int_surf_surf(sheet_surf, sheet_face, nullptr, face_surf, f, nullptr, region);
        owned_curves.emplace_back(f, curves);
        return curves;
    }

    // Hands the curves with f to the sheet face's record (made once).
    void record_curves(FACE* f) {
        if (find_faceint(sheet_face, f) != nullptr) return;
        for (auto& [face, curves] : owned_curves)
            if (face == f) {
                new ATTRIB_FACEINT(sheet_face, f, curves);
                curves = nullptr;
                return;
            }
    }
};

namespace {

// Where the sheet's open end meets a blank edge the crossing is often a touch (the spring runs
// tangent to the face the edge bounds), which an edge-surface intersection finds poorly: the
// edge's record for the sheet face is made at the known point instead, as the blend's spring
// ends are recorded.
void seed_edge_record(EDGE* edge, FACE* sheet_face, const position& p) {
    if (edge == nullptr || edge->geometry() == nullptr || find_efint(edge, sheet_face) != nullptr) return;
    double t = 0.0;
    if (near(edge->start_pos(), p)) {
        t = edge->start_param();
    } else if (near(edge->end_pos(), p)) {
        t = edge->end_param();
    } else {
        const curve& c = edge->geometry()->equation();
        if (!c.test_point(p)) return;
        t = c.param(p);
        if (edge->sense() == REVERSED) t = -t;
        if (t < edge->start_param() - resnor || t > edge->end_param() + resnor) return;
    }
    auto* cs = new curve_surf_int(nullptr, p, t, curve_unknown, curve_unknown);
    auto* ef = new edge_face_int(nullptr, edge, cs);
    ef->int_point = p;
    ef->param = t;
    ef->body = body_of(sheet_face);
    ef->rel = ef_inside;
    new ATTRIB_EFINT(edge, sheet_face, ef, edge->start_param(), edge->end_param());
    for (VERTEX* v : {edge->start(), edge->end()})
        if (near(v->geometry()->coords(), p)) {
            if (find_vfint(v, sheet_face) == nullptr) new ATTRIB_EFINT(v, sheet_face, ef, 0, 0);
            ef->vertex = v;
            break;
        }
}

struct header_chain {
    ff_header* head = nullptr;
    header_chain() = default;
    header_chain(const header_chain&) = delete;
    header_chain& operator=(const header_chain&) = delete;
    ~header_chain() {
        while (head != nullptr) {
            ff_header* n = head->next;
            delete head;
            head = n;
        }
    }
};

// The record after (dir +1) or before p in the list; round the end of a periodic curve's list.
face_face_int* record_beside(face_face_int* head, face_face_int* p, int dir, bool periodic) {
    if (dir > 0) return p->next != nullptr ? p->next : (periodic && head != p ? head : nullptr);
    face_face_int* before = nullptr;
    face_face_int* last = nullptr;
    for (face_face_int* r = head; r != nullptr; r = r->next) {
        if (r->next == p) before = r;
        last = r;
    }
    if (before != nullptr) return before;
    return periodic && last != p ? last : nullptr;
}

}  // namespace

external_cap_state::external_cap_state(const position& p, FACE* face, FACE* other_face, cap_info* info,
                                       cap_state* parent, open_cap_search* search, int along)
    : cap_state(p, face, other_face, info, parent), search_(search), along_(along) {}

external_cap_state::~external_cap_state() {
    if (cap_sheet_ != nullptr) delete_body(cap_sheet_);
}

int external_cap_state::solution() {
    children();
    return solution_flag_;
}

bool external_cap_state::outside_region_or_revisited() const {
    if (!strictly_inside(region(), P())) return true;
    // A fork stands where its two walks start: it is no earlier visit.
    for (dfs_state* a = parent(); a != nullptr; a = a->parent())
        if (!static_cast<external_cap_state*>(a)->fork_ && near(static_cast<cap_state*>(a)->P(), P())) return true;
    return false;
}

// Traces the curve where this node's face meets the sheet face from P, into the face, to the
// next point where it crosses the face's boundary.
bool external_cap_state::trace_step() {
    FACE* f = face();
    FACE* g = other_face();
    // Only the steps of a cap that runs along the sheet face are traced here.
    if (f == nullptr || g == nullptr || g != search_->sheet_face || f->geometry() == nullptr ||
        g->geometry() == nullptr || body_of(f) != info()->blank)
        return false;
    std::unique_ptr<surface> sheet_surf(oriented_copy(g));
    std::unique_ptr<surface> face_surf(oriented_copy(f));
    box face_box = get_face_box(f);
    for_face_coedges(f, [&](COEDGE* c) {
        seed_edge_record(c->edge(), g, P());
        seed_edge_record(c->edge(), g, search_->far_point);
    });
    int_edges_surf(f, transf(), *sheet_surf, g, transf(), face_box);
    surf_surf_int* curves = search_->curves_with(f, *sheet_surf, *face_surf, face_box);
    if (curves == nullptr) return false;
    header_chain headers;
    for (surf_surf_int* c = curves; c != nullptr; c = c->next) headers.head = new ff_header(headers.head);
    make_ff_int_list(f, transf(), g, curves, headers.head, 1, face_box);
    vector toward = search_->far_point - P();
    double best = -2.0;
    surf_surf_int* chosen = nullptr;
    face_face_int *from = nullptr, *to = nullptr;
    int chosen_dir = 0;
    ff_header* h = headers.head;
    for (surf_surf_int* c = curves; c != nullptr && h != nullptr; c = c->next, h = h->next) {
        if (c->cur == nullptr) continue;
        bool periodic = c->cur->periodic();
        for (face_face_int* p = h->ff_list; p != nullptr; p = p->next) {
            if (p->next != nullptr) {
                if (p->high_cont == cont_unknown) p->high_cont = p->next->low_cont;
                else if (p->next->low_cont == cont_unknown) p->next->low_cont = p->high_cont;
            }
        }
        for (face_face_int* p = h->ff_list; p != nullptr; p = p->next) {
            if (!near(p->int_point, P())) continue;
            for (int dir : {1, -1}) {
                containment into = dir > 0 ? p->high_cont : p->low_cont;
                if (into != cont_in && into != cont_on) continue;
                face_face_int* q = record_beside(h->ff_list, p, dir, periodic);
                if (q == nullptr || near(q->int_point, P())) continue;
                vector d = c->cur->eval_deriv(p->param) * static_cast<double>(dir);
                double along = d.len() > resabs && toward.len() > resabs ? (d % toward) / (d.len() * toward.len()) : -1.0;
                if (along > best) {
                    best = along;
                    chosen = c;
                    from = p;
                    to = q;
                    chosen_dir = dir;
                }
            }
        }
    }
    if (chosen == nullptr) return false;
    // The piece runs from P to the far crossing; backwards along the curve it is taken on the
    // negated curve.
    std::unique_ptr<curve> whole(chosen->cur->make_copy());
    double ta = from->param, tb = to->param;
    if (chosen_dir < 0) {
        whole->negate();
        ta = -ta;
        tb = -tb;
    }
    if (whole->periodic() && tb <= ta) tb += whole->param_period();
    if (!(tb > ta)) return false;
    piece_.reset(whole->subset(interval(ta, tb)));
    if (chosen->pcurve1 != nullptr && g->geometry()->equation().parametric()) {
        pcurve pc(*chosen->pcurve1);
        if (chosen_dir < 0) pc.negate();
        interval r = pc.param_range();
        if (ta > r.start_pt() + resnor && ta < r.end_pt()) pc = pc.split(ta);
        interval r2 = pc.param_range();
        if (tb < r2.end_pt() - resnor && tb > r2.start_pt()) pc.split(tb);
        sheet_pcurve_ = std::make_unique<pcurve>(pc);
    }
    far_end_ = to->int_point;
    start_record_ = *from;
    end_record_ = *to;
    for (face_face_int* r : {&start_record_, &end_record_}) {
        r->next = nullptr;
        r->low_int = r->high_int = r->primary_int = nullptr;  // the lists' own records stay with them
    }
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\ncapping step across face ");
        debug_pointer(f, debug_file_ptr);
        vorn_fprintf(debug_file_ptr, " from (%g, %g, %g) to (%g, %g, %g)", P().x(), P().y(), P().z(), far_end_.x(),
                     far_end_.y(), far_end_.z());
    }
    return true;
}

cap_state* external_cap_state::get_children() {
    ++search_->expanded;
    if (outside_region_or_revisited()) return nullptr;
    bool on_sheet = other_face() == search_->sheet_face;
    if (!on_sheet && along_ == 0) {
        fork_ = true;
        return fork_both_ways();
    }
    if (on_sheet ? !trace_step() : !trace_along_boundary()) return nullptr;
    if (near(far_end_, search_->far_point)) {
        if (on_sheet) build_cap_sheet();
        else build_closing_cap_sheet();
        solution_flag_ = cap_sheet_ != nullptr ? 1 : 0;
        return nullptr;
    }
    // The far end must stand strictly inside the region for the cap to go on from it.
    if (!strictly_inside(region(), far_end_)) return nullptr;
    return on_sheet ? children_across() : children_along();
}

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

}  // namespace

// Walks along the boundary of the face the cap lies on, from P to the end of the coedge there,
// or to the point where the cap comes back to the sheet when that lies on the way.
bool external_cap_state::trace_along_boundary() {
    FACE* g = other_face();
    if (g == nullptr || g->geometry() == nullptr || body_of(g) != info()->blank) return false;
    COEDGE* k = boundary_coedge_at(g, P(), along_, face());
    if (k == nullptr) return false;
    std::unique_ptr<curve> c = travel_curve(k, along_);
    position far_vertex = along_ > 0 ? k->end_pos() : k->start_pos();
    double tp = c->param(P());
    double tf = c->param(far_vertex);
    double period = c->periodic() ? c->param_period() : 0.0;
    if (period > 0.0 && tf <= tp + resnor) tf += period;
    double te = tf;
    position e = far_vertex;
    const position& q = search_->far_point;
    if (c->test_point(q)) {
        double tq = c->param(q);
        if (period > 0.0 && tq <= tp + resnor) tq += period;
        if (tq > tp + resnor && tq <= tf + resnor) {
            te = tq;
            e = q;
        }
    }
    if (!(te > tp)) return false;
    piece_.reset(c->subset(interval(tp, te)));
    far_end_ = e;
    boundary_coedge_ = k;
    if (tracing(30))
        vorn_fprintf(debug_file_ptr, "\ncapping step along the boundary from (%g, %g, %g) to (%g, %g, %g)", P().x(), P().y(),
                     P().z(), far_end_.x(), far_end_.y(), far_end_.z());
    return true;
}

// Both walks round the face the cap lies on, the one whose first step heads more towards the
// far point first.
cap_state* external_cap_state::fork_both_ways() {
    FACE* g = other_face();
    if (g == nullptr || g->geometry() == nullptr || body_of(g) != info()->blank) return nullptr;
    vector toward = search_->far_point - P();
    double heading[2] = {-2.0, -2.0};
    for (int i = 0; i < 2; ++i) {
        int along = i == 0 ? 1 : -1;
        COEDGE* k = boundary_coedge_at(g, P(), along, face());
        if (k == nullptr || toward.len() < resabs) continue;
        std::unique_ptr<curve> c = travel_curve(k, along);
        vector d = c->eval_deriv(c->param(P()));
        if (d.len() > resabs) heading[i] = (d % toward) / (d.len() * toward.len());
    }
    int first = heading[1] > heading[0] ? -1 : 1;
    auto* a = new external_cap_state(P(), face(), g, info(), this, search_, first);
    auto* b = new external_cap_state(P(), face(), g, info(), this, search_, -first);
    a->set_next(b);
    return a;
}

// The walk goes on along the next coedge of the face's loop.
cap_state* external_cap_state::children_along() {
    COEDGE* k = along_ > 0 ? boundary_coedge_->next() : boundary_coedge_->previous();
    if (k == nullptr) return nullptr;
    FACE* across = k->partner() != nullptr ? face_of(k->partner()) : nullptr;
    return new external_cap_state(far_end_, across, other_face(), info(), this, search_, along_);
}

// One child for each face of the blank across the face's boundary at the far end, never a
// face the path has crossed; those on the preferred face first when "cap_pref#erence" is "old".
cap_state* external_cap_state::children_across() {
    std::vector<FACE*> faces;
    auto consider = [&](COEDGE* c) {
        if (c == nullptr || c->partner() == nullptr) return;
        for (COEDGE* k = c->partner(); k != nullptr && k != c; k = k->partner()) {
            FACE* across = face_of(k);
            bool fresh = across != nullptr && across != face() && across->geometry() != nullptr &&
                         body_of(across) == info()->blank;
            for (cap_state* a = this; fresh && a != nullptr; a = static_cast<cap_state*>(a->parent()))
                fresh = a->face() != across;
            for (FACE* x : faces) fresh = fresh && x != across;
            if (fresh) faces.push_back(across);
        }
    };
    consider(end_record_.coedge1);
    consider(end_record_.coedge2);
    if (cap_preference_is_old() && info()->preferred_face != nullptr) {
        std::vector<FACE*> ordered;
        for (FACE* x : faces)
            if (x == info()->preferred_face) ordered.push_back(x);
        for (FACE* x : faces)
            if (x != info()->preferred_face) ordered.push_back(x);
        faces.swap(ordered);
    }
    cap_state* head = nullptr;
    cap_state* tail = nullptr;
    for (FACE* x : faces) {
        auto* child = new external_cap_state(far_end_, x, other_face(), info(), this, search_);
        if (tail == nullptr) head = child;
        else tail->set_next(child);
        tail = child;
    }
    return head;
}

// The capping sheet of a solution: the pieces traced from the root to here as edges, the
// sheet-side coedges (capping information on the sheet face) running from the start of the cap
// and their partners (on the blank faces crossed) coming back, in one loop.
void external_cap_state::build_cap_sheet() {
    std::vector<external_cap_state*> path;
    for (dfs_state* a = this; a != nullptr; a = a->parent()) path.insert(path.begin(), static_cast<external_cap_state*>(a));
    size_t k = path.size();
    std::vector<VERTEX*> vertices;
    vertices.push_back(new VERTEX(new APOINT(path.front()->P())));
    for (external_cap_state* n : path) vertices.push_back(new VERTEX(new APOINT(n->far_end_)));
    std::vector<COEDGE*> sheet_side, blank_side;
    COEDGE* open = search_->open;
    int acwise = info()->acwise;
    // The sheet face's coedges at the two ends of the cap.
    COEDGE* at_start_in = acwise ? open->previous() : open;
    COEDGE* at_start_out = acwise ? open : open->next();
    COEDGE* at_end_in = acwise ? open : open->previous();
    COEDGE* at_end_out = acwise ? open->next() : open;
    for (size_t i = 0; i < k; ++i) {
        external_cap_state* n = path[i];
        auto* e = new EDGE(vertices[i], vertices[i + 1], make_curve(*n->piece_), FORWARD);
        auto* l = new COEDGE(e, FORWARD);
        auto* q = new COEDGE(e, REVERSED);
        sheet_side.push_back(l);
        blank_side.push_back(q);
        face_face_int* ls = nullptr;
        face_face_int* le = nullptr;
        if (i == 0) {
            ls = new face_face_int();
            ls->int_point = n->P();
            ls->coedge1 = at_start_in;
            ls->coedge2 = at_start_out;
        }
        if (i + 1 == k) {
            le = new face_face_int();
            le->int_point = n->far_end_;
            le->coedge1 = at_end_in;
            le->coedge2 = at_end_out;
        }
        pcurve* pc = n->sheet_pcurve_ != nullptr ? new pcurve(*n->sheet_pcurve_) : nullptr;
        new ATT_CAP_INFO(l, search_->sheet_face, /*univex=*/1, /*external=*/0, pc, 0, ls, le, /*fwd=*/1);
        new ATT_CAP_INFO(q, n->face(), /*univex=*/1, /*external=*/1, nullptr, 0, cap_copy_ff_int(&n->end_record_),
                         cap_copy_ff_int(&n->start_record_), /*fwd=*/0);
    }
    // Loop order: the sheet side out and the blank side back (acwise), or the reverse, so that
    // the chain walk meets the sheet side in the cap's order.
    std::vector<COEDGE*> ring = sheet_side;
    for (size_t i = k; i-- > 0;) ring.push_back(blank_side[i]);
    if (!acwise) std::reverse(ring.begin(), ring.end());
    for (size_t i = 0; i < ring.size(); ++i) {
        ring[i]->set_next(ring[(i + 1) % ring.size()]);
        ring[(i + 1) % ring.size()]->set_previous(ring[i]);
    }
    auto* loop = new LOOP(ring.front());
    auto* face = new FACE(loop);
    auto* shell = new SHELL(face);
    cap_sheet_ = new BODY(new LUMP(shell));
    set_coedge(sheet_side.back());
}

// The curve where the sheet face meets the face the cap lies on, from where the cap starts to
// where it comes back: of the pieces of those curves between the two points, the shortest (a
// blend's cross section turns through less than a half turn).
bool external_cap_state::closing_arc(std::unique_ptr<curve>& arc, std::unique_ptr<pcurve>& arc_pcurve) const {
    FACE* g = other_face();
    FACE* sheet_face = search_->sheet_face;
    std::unique_ptr<surface> sheet_surf(oriented_copy(sheet_face));
    std::unique_ptr<surface> face_surf(oriented_copy(g));
    surf_surf_int* curves = search_->curves_with(g, *sheet_surf, *face_surf, get_face_box(g));
    const position& p = search_->start_point;
    const position& q = search_->far_point;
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
            if (c->pcurve1 != nullptr && sheet_surf->parametric()) {
                pcurve pc(*c->pcurve1);
                if (dir < 0) pc.negate();
                interval r = pc.param_range();
                if (ta > r.start_pt() + resnor && ta < r.end_pt()) pc = pc.split(ta);
                interval r2 = pc.param_range();
                if (tb < r2.end_pt() - resnor && tb > r2.start_pt()) pc.split(tb);
                arc_pcurve = std::make_unique<pcurve>(pc);
            }
        }
    }
    return arc != nullptr;
}

// The capping sheet of a cap that lies on one face of the blank: the closing arc on the sheet
// face and its partner on that face; the boundary walk stays with the path of nodes.
void external_cap_state::build_closing_cap_sheet() {
    std::unique_ptr<curve> arc;
    std::unique_ptr<pcurve> arc_pcurve;
    if (!closing_arc(arc, arc_pcurve)) return;
    COEDGE* open = search_->open;
    int acwise = info()->acwise;
    auto* e = new EDGE(new VERTEX(new APOINT(search_->start_point)), new VERTEX(new APOINT(search_->far_point)),
                       make_curve(*arc), FORWARD);
    auto* l = new COEDGE(e, FORWARD);
    auto* q = new COEDGE(e, REVERSED);
    auto* ls = new face_face_int();
    ls->int_point = search_->start_point;
    ls->coedge1 = acwise ? open->previous() : open;
    ls->coedge2 = acwise ? open : open->next();
    auto* le = new face_face_int();
    le->int_point = search_->far_point;
    le->coedge1 = acwise ? open : open->previous();
    le->coedge2 = acwise ? open->next() : open;
    // Where the arc meets the face's boundary again: inside the edge the walk ended on.
    auto* back = new face_face_int();
    back->int_point = search_->far_point;
    back->coedge1 = back->coedge2 = boundary_coedge_;
    new ATT_CAP_INFO(l, search_->sheet_face, /*univex=*/0, /*external=*/0, arc_pcurve.release(), 0, ls, le, /*fwd=*/1);
    new ATT_CAP_INFO(q, other_face(), /*univex=*/0, /*external=*/1, nullptr, 0, back, nullptr, /*fwd=*/0);
    l->set_next(q);
    l->set_previous(q);
    q->set_next(l);
    q->set_previous(l);
    cap_sheet_ = new BODY(new LUMP(new SHELL(new FACE(new LOOP(l)))));
    set_coedge(l);
}

void cap_collect_chain(COEDGE* c0, BODY* sheet, int acwise, int take_partners, ENTITY_LIST& chain) {
    if (c0 == nullptr) return;
    COEDGE* last = c0;
    int bound = 0;
    for (COEDGE* c = acwise ? c0->previous() : c0->next(); c != nullptr && c != c0 && bound < 100000;
         c = acwise ? c->previous() : c->next(), ++bound)
        if (find_cap_att(c, sheet) != nullptr) last = c;
    bound = 0;
    for (COEDGE* c = last; c != nullptr && c != c0 && bound < 100000; c = acwise ? c->next() : c->previous(), ++bound)
        chain.add(take_partners ? c->partner() : c);
}

namespace {

// The checks that decide the merge, made before anything changes.
bool chain_fits_open_coedge(COEDGE* open, const ENTITY_LIST& chain, int acwise) {
    if (open == nullptr || open->loop() == nullptr || open->edge()->geometry() != nullptr || chain.count() == 0)
        return false;
    position p = acwise ? open->start_pos() : open->end_pos();
    position q = acwise ? open->end_pos() : open->start_pos();
    auto* first = static_cast<COEDGE*>(chain[0]);
    auto* last = static_cast<COEDGE*>(chain[chain.count() - 1]);
    if (!near(first->start_pos(), p) || !near(last->end_pos(), q)) return false;
    for (int i = 0; i < chain.count(); ++i)
        if (static_cast<COEDGE*>(chain[i])->edge()->geometry() == nullptr) return false;
    return true;
}

// Lays the chain's edges into the sheet in place of the open coedge (and its partner on the
// sheet's outer side): the open end is then trimmed along the cap. The new sheet-face coedges
// go to `out` in the cap's order.
void merge_chain_into_sheet(COEDGE* open, const ENTITY_LIST& chain, int acwise, ENTITY_LIST& out) {
    VERTEX* at_p = acwise ? open->start() : open->end();
    VERTEX* at_q = acwise ? open->end() : open->start();
    EDGE* old = open->edge();
    int k = chain.count();
    std::vector<VERTEX*> vertices{at_p};
    for (int i = 0; i + 1 < k; ++i)
        vertices.push_back(new VERTEX(new APOINT(static_cast<COEDGE*>(chain[i])->end_pos())));
    vertices.push_back(at_q);
    bool parametric = face_of(open)->geometry()->equation().parametric();
    std::vector<COEDGE*> sheet_side, outer_side;
    COEDGE* outer = open->partner() != nullptr && open->partner() != open ? open->partner() : nullptr;
    for (int i = 0; i < k; ++i) {
        auto* cap = static_cast<COEDGE*>(chain[i]);
        auto* e = new EDGE(vertices[i], vertices[i + 1], cap->edge()->geometry(), FORWARD);
        for (VERTEX* v : {vertices[i], vertices[i + 1]}) v->add_edge(e);
        auto* s = new COEDGE(e, acwise ? FORWARD : REVERSED);
        s->set_owner(open->owner());
        ATT_CAP_INFO* info = find_cap_att(cap);
        if (parametric && info != nullptr && info->pcur() != nullptr) {
            pcurve pc(*info->pcur());
            if (!acwise) pc.negate();
            s->set_geometry(new PCURVE(pc));
        }
        sheet_side.push_back(s);
        if (outer != nullptr) {
            auto* o = new COEDGE(e, acwise ? REVERSED : FORWARD);
            o->set_owner(outer->owner());
            s->set_partner(o);
            o->set_partner(s);
            outer_side.push_back(o);
        }
    }
    // In the sheet face's loop the pieces run from the open coedge's start to its end.
    auto splice = [](COEDGE* gone, std::vector<COEDGE*> pieces) {
        COEDGE* before = gone->previous();
        COEDGE* after = gone->next();
        for (size_t i = 0; i + 1 < pieces.size(); ++i) {
            pieces[i]->set_next(pieces[i + 1]);
            pieces[i + 1]->set_previous(pieces[i]);
        }
        bool alone = before == gone;
        pieces.front()->set_previous(alone ? pieces.back() : before);
        pieces.back()->set_next(alone ? pieces.front() : after);
        if (!alone) {
            before->set_next(pieces.front());
            after->set_previous(pieces.back());
        }
        if (LOOP* l = gone->loop(); l != nullptr && l->start() == gone) l->set_start(pieces.front());
        gone->set_next(nullptr);
        gone->set_previous(nullptr);
    };
    std::vector<COEDGE*> in_loop = sheet_side;
    if (!acwise) std::reverse(in_loop.begin(), in_loop.end());
    splice(open, in_loop);
    if (outer != nullptr) {
        std::vector<COEDGE*> back = outer_side;
        if (acwise) std::reverse(back.begin(), back.end());
        splice(outer, back);
    }
    for (VERTEX* v : {at_p, at_q})
        if (v->edge_linked(old)) v->delete_edge(old);
    if (outer != nullptr) outer->lose();
    open->lose();
    if (!old->is_lost()) old->lose();
    for (COEDGE* s : sheet_side) out.add(s);
}

// The capping face on the blank's face g, made in the sheet's outer face beside the closing arc:
// spurs along the walk from one end of the arc and a last edge to its other end split the
// outer face, the new face (on g's surface) bounded by the walk and the arc. `outer` is the
// arc's coedge on the outer face.
void add_capping_face(COEDGE* outer, FACE* g, std::vector<std::unique_ptr<curve>>& walk,
                      const std::vector<position>& ends, int acwise) {
    std::unique_ptr<surface> surf(oriented_copy(g));
    size_t n = walk.size();
    // Acwise the outer coedge ends where the walk starts; otherwise where it ends, and the walk
    // is laid backwards.
    std::vector<std::unique_ptr<curve>> pieces;
    std::vector<position> points;
    if (acwise) {
        for (size_t i = 0; i < n; ++i) pieces.push_back(std::move(walk[i]));
        points = ends;
    } else {
        for (size_t i = n; i-- > 0;) {
            walk[i]->negate();
            pieces.push_back(std::move(walk[i]));
        }
        for (size_t i = n - 1; i-- > 0;) points.push_back(ends[i]);
    }
    COEDGE* prev = outer;
    for (size_t i = 0; i + 1 < n; ++i)
        prev = adev(prev, new APOINT(points[i]), make_curve(*pieces[i]), nullptr, nullptr, nullptr, 0);
    aded(prev, outer, make_curve(*pieces[n - 1]), make_surface(*surf), nullptr, nullptr, 0);
}

}  // namespace

int cap_open_coedge(COEDGE* open, COEDGE* body_coedge, cap_info* info, cap_scorer* scorer, ENTITY_LIST& coedges,
                    int& count) {
    count = 0;
    coedges.clear();
    capping_faceint_list().clear();
    if (open == nullptr || body_coedge == nullptr || info == nullptr || face_of(open) == nullptr) return 0;
    int acwise = info->acwise;
    position p = acwise ? open->start_pos() : open->end_pos();
    int conv = info->convex ? cap_cvx_convex : cap_cvx_concave;
    int flags = cap_edge_convexity(body_coedge->edge());
    FACE* face = nullptr;
    FACE* other_face = nullptr;
    if ((flags & conv) != 0 || (flags & cap_cvx_smooth) != 0) {
        face = face_of(body_coedge);
        other_face = face_of(open);
    } else if ((flags & cap_cvx_cusp) != 0) {
        return 0;
    } else {
        face = body_coedge->partner() != nullptr ? face_of(body_coedge->partner()) : nullptr;
        other_face = face_of(body_coedge);
    }
    open_cap_search search;
    search.open = open;
    search.sheet_face = face_of(open);
    search.start_point = p;
    search.far_point = acwise ? open->end_pos() : open->start_pos();
    seed_edge_record(body_coedge->edge(), search.sheet_face, p);
    auto* root = new external_cap_state(p, face, other_face, info, nullptr, &search);
    ++*root;
    auto collect = [](cap_state* s, ENTITY_LIST& chain) {
        if (s->coedge() != nullptr)
            cap_collect_chain(s->coedge()->partner(), s->info()->sheet, s->acwise(), 0, chain);
    };
    int solutions = 0;
    cap_state* best = cap_search_best(root, scorer, collect, &solutions);
    count = search.expanded;
    if (tracing(20))
        vorn_fprintf(debug_file_ptr, "\ncap_open_coedge: %d cap(s) scored, %s", solutions, best != nullptr ? "one kept" : "none kept");
    if (best == nullptr) return 0;
    auto* winner = static_cast<external_cap_state*>(best);
    BODY* cap = winner->cap_sheet();
    winner->set_cap_sheet(nullptr);
    ENTITY_LIST chain;
    cap_collect_chain(winner->coedge()->partner(), info->sheet, acwise, 0, chain);
    ENTITY_LIST faces_crossed;
    for (dfs_state* a = winner; a != nullptr; a = a->parent()) faces_crossed.add(static_cast<cap_state*>(a)->face());
    // A cap on one face of the blank: the walk along that face's boundary, in order.
    FACE* cap_face = winner->along() != 0 ? winner->other_face() : nullptr;
    std::vector<std::unique_ptr<curve>> walk;
    std::vector<position> walk_ends;
    for (dfs_state* a = winner; cap_face != nullptr && a != nullptr; a = a->parent()) {
        auto* n = static_cast<external_cap_state*>(a);
        if (n->along() == 0) continue;
        walk.insert(walk.begin(), std::unique_ptr<curve>(n->piece()->make_copy()));
        walk_ends.insert(walk_ends.begin(), n->far_end());
    }
    --*best;  // the rest of the tree goes; the cap sheet is detached
    bool fits = chain_fits_open_coedge(open, chain, acwise);
    // The face on the blank joins the sheet through the sheet's outer side of the open coedge;
    // its walk edges take no parameter curves, so its surface must not need them.
    if (cap_face != nullptr)
        fits = fits && open->partner() != nullptr && open->partner() != open && !walk.empty() &&
               !cap_face->geometry()->equation().parametric();
    if (!fits) {
        delete_body(cap);
        return 0;
    }
    merge_chain_into_sheet(open, chain, acwise, coedges);
    if (cap_face != nullptr) {
        add_capping_face(static_cast<COEDGE*>(coedges[0])->partner(), cap_face, walk, walk_ends, acwise);
        if (find_faceint(search.sheet_face, cap_face) == nullptr) new ATTRIB_FACEINT(search.sheet_face, cap_face, nullptr);
    } else {
        for (int i = 0; i < faces_crossed.count(); ++i) search.record_curves(static_cast<FACE*>(faces_crossed[i]));
    }
    delete_body(cap);
    capping_faceint_list().clear();
    return 1;
}

int cap_open_coedge(COEDGE* open, COEDGE* body_coedge, cap_info* info, cap_scorer* scorer, ENTITY_LIST& coedges) {
    int expanded = 0;
    return cap_open_coedge(open, body_coedge, info, scorer, coedges, expanded);
}
