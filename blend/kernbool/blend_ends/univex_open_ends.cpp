// Univex open ends: the blend face is trimmed where its surface runs into the body faces
// beyond its end. Where the springs meet the body edges is recorded (ATTRIB_EFINT), the blend
// surface is intersected with one body face at a time (ATTRIB_FACEINT), moving across the body
// edges that the intersection curves cross, and the open cross edge is replaced by pieces of
// those curves, split at each body face boundary.
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "crossor/containment.hxx"
#include "crossor/intersections.hxx"
#include "crossor/surf_surf.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/ffblend_attrib.hxx"
#include "rondix/open_ends.hxx"
#include "rondix/segment_records.hxx"
#include "rondix/vblend_attrib.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/edge_intersections.hxx"
#include "setrix/efint_lookup.hxx"
#include "setrix/face_face_attrib.hxx"
#include "setrix/face_face_intersection.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_differentials.hxx"
#include "solcore/values.hxx"

namespace {


bool tracing(int level) { return blend1_module_header.on(level); }
err_mess_type bl(blend_blending_error e) { return blending_error_code(e); }
err_mess_type walk_error() { return bl(BL_NON_MAN_EDVERT); }

FACE* face_of(const COEDGE* c) { return c != nullptr && c->loop() != nullptr ? c->loop()->face() : nullptr; }
position vpos(const VERTEX* v) { return v->geometry()->coords(); }
bool near(const position& a, const position& b) { return (a - b).len() < resabs; }

BODY* body_of(FACE* f) {
    if (f == nullptr || f->shell() == nullptr || f->shell()->lump() == nullptr) return nullptr;
    return f->shell()->lump()->body();
}

// The face on the other side of the record's body edge.
FACE* face_across(FACE* face, edge_face_int* record) {
    if (record == nullptr || record->edge == nullptr) sys_error(bl(BL_NO_CLEAN_INT));
    COEDGE* c = record->edge->coedge();
    if (c == nullptr) return nullptr;
    if (face_of(c) != face) return face_of(c);
    return c->partner() != nullptr ? face_of(c->partner()) : nullptr;
}

// A node of the crossings of the intersection curves with one body face's boundary.
struct ff_int_node {
    face_face_int* point = nullptr;
    edge_face_int* current = nullptr;
    surf_surf_int* curve_record = nullptr;
    ff_header* header = nullptr;
    bool reverse = false;
    bool touch = false;
    double angle = 0.0;
};

surface* oriented_copy(FACE* f) {
    surface* s = f->geometry()->equation().make_copy();
    if (f->sense() == REVERSED) s->negate();
    return s;
}

// Records at the point where one spring meets its body edge.
edge_face_int* spring_record(EDGE* edge, double par, const position& p, FACE* lateral,
                             const pcurve* pc, double pc_param) {
    auto* cs = new curve_surf_int(nullptr, p, par, curve_unknown, curve_unknown);
    if (pc != nullptr) cs->surf_uv = pc->eval_position(pc_param);
    auto* ef = new edge_face_int(nullptr, edge, cs);
    ef->int_point = p;
    ef->param = par;
    ef->body = body_of(lateral);
    ef->rel = ef_inside;
    return ef;
}

void note_vertex(edge_face_int* ef, EDGE* edge, FACE* sheet_face) {
    for (VERTEX* v : {edge->start(), edge->end()}) {
        if (near(vpos(v), ef->int_point)) {
            if (find_vfint(v, sheet_face) == nullptr) new ATTRIB_EFINT(v, sheet_face, ef, 0, 0);
            ef->vertex = v;
            return;
        }
    }
}

// How a chain of intersection points turns from the spring into the sheet face at one end of
// the open cross edge: measured round the sheet's normal from the spring's own direction, so the
// chain that turns into the face first has the smallest angle.
struct turn_frame {
    vector r;
    unit_vector nrm;
    int at_start = 1;
    double angle(const curve& cu, double t, bool reverse) const {
        vector d = cu.eval_deriv(t);
        if (reverse) d = -d;
        double y = (r * d) % nrm;
        if (!at_start) y = -y;
        const double x = -(r % d);
        double a = std::atan2(y, x);
        if (a < -resnor) a += rounded_full_turn;
        return a;
    }
};

std::optional<turn_frame> turn_frame_at(COEDGE* open_coedge, int at_start, FACE* sheet_face) {
    COEDGE* neighbour = at_start ? open_coedge->previous() : open_coedge->next();
    if (neighbour == nullptr || neighbour->edge()->geometry() == nullptr) return std::nullopt;
    turn_frame f;
    f.r = at_start ? coedge_end_dir(neighbour) : coedge_start_dir(neighbour);
    const position at = at_start ? coedge_start_pos(open_coedge) : coedge_end_pos(open_coedge);
    const surface& surf = sheet_face->geometry()->equation();
    f.nrm = surf.eval_normal(surf.param(at));
    if (sheet_face->sense() == REVERSED) f.nrm = -f.nrm;
    f.at_start = at_start;
    return f;
}

std::vector<ff_int_node> ff_ints_at_edge_int(COEDGE* open_coedge, edge_face_int* record, int at_start,
                                             surf_surf_int* curves, ff_header* headers, FACE* sheet_face) {
    std::vector<ff_int_node> nodes;
    if (record == nullptr) return nodes;
    ff_header* h = headers;
    for (surf_surf_int* c = curves; c != nullptr && h != nullptr; c = c->next, h = h->next) {
        for (face_face_int* p = h->ff_list; p != nullptr; p = p->next) {
            face_face_int* q = p->next;
            if (q != nullptr) {
                if (p->high_cont == cont_unknown) p->high_cont = q->low_cont;
                else if (q->low_cont == cont_unknown) q->low_cont = p->high_cont;
            }
            if (p->low_int != record && p->high_int != record) continue;
            ff_int_node node;
            node.point = p;
            node.current = record;
            node.curve_record = c;
            node.header = h;
            // The curve may run on into the face in either direction (it only touches the
            // boundary here): a node for each, and the ordering below takes the direction that
            // turns into the sheet face.
            bool after = p->high_cont == cont_in || p->high_cont == cont_on;
            bool before = p->low_cont == cont_in || p->low_cont == cont_on;
            if (after) {
                node.reverse = at_start == 0;
                nodes.push_back(node);
            }
            if (before) {
                node.reverse = at_start != 0;
                nodes.push_back(node);
            }
            if (!after && !before && p->low_int != p->high_int) {
                node.touch = true;
                nodes.push_back(node);
            }
        }
    }
    if (nodes.empty()) {
        if (tracing(40)) {
            vorn_fprintf(debug_file_ptr, "\n\tno crossing at edge intersection ");
            debug_pointer(record, debug_file_ptr);
            h = headers;
            for (surf_surf_int* c = curves; c != nullptr && h != nullptr; c = c->next, h = h->next)
                print_ff_int_list(h->ff_list, debug_file_ptr);
        }
        sys_error(bl(BL_INT_OFF_CURVE));
    }
    if (nodes.size() < 2) return nodes;
    const std::optional<turn_frame> frame = turn_frame_at(open_coedge, at_start, sheet_face);
    if (!frame) return nodes;
    for (ff_int_node& node : nodes) {
        if (node.touch || node.curve_record->cur == nullptr) continue;
        node.angle = frame->angle(*node.curve_record->cur, node.point->param, node.reverse);
    }
    std::vector<ff_int_node> ordered;
    for (const ff_int_node& node : nodes) {
        if (node.touch) {
            ordered.push_back(node);
            continue;
        }
        auto it = ordered.begin();
        while (it != ordered.end() && (it->touch ? 0.0 : it->angle) < node.angle) ++it;
        ordered.insert(it, node);
    }
    return ordered;
}

// The curve piece from point a to point b of the record, on the edge and coedge given.
void set_sheet_edge_geometry(EDGE* edge, COEDGE* coedge, surf_surf_int* record, face_face_int* a, face_face_int* b) {
    std::unique_ptr<curve> copy(record->cur->make_copy());
    double ta = a->param, tb = b->param;
    if (copy->periodic() && tb <= ta) tb += copy->param_period();
    std::unique_ptr<curve> piece(copy->subset(interval(ta, tb)));
    if (edge != nullptr) {
        edge->set_geometry(make_curve(*piece));
        edge->set_param_range(nullptr);
    }
    if (coedge != nullptr && record->pcurve1 != nullptr) {
        pcurve pc(*record->pcurve1);
        interval r = pc.param_range();
        if (ta > r.start_pt() + resnor && ta < r.end_pt()) pc = pc.split(ta);
        interval r2 = pc.param_range();
        if (tb < r2.end_pt() - resnor && tb > r2.start_pt()) pc.split(tb);
        coedge->set_geometry(new PCURVE(pc));
    }
}

// Splits the open cross edge where the curve leaves one body face: the new edge (between the
// new vertex and the old edge's end, or start) lies on the curve from a to b.
void split_sheet_edge(COEDGE* open_coedge, surf_surf_int* record, face_face_int* a, face_face_int* b, int at_end) {
    EDGE* old = open_coedge->edge();
    auto* v = new VERTEX(new APOINT(at_end ? a->int_point : b->int_point));
    bool forward = open_coedge->sense() == FORWARD;
    // The new edge takes over the old one's end (or start) vertex, relinking that vertex's
    // edge pointer; the old edge then ends (or starts) at the new vertex, which records it.
    bool takes_end = (at_end != 0) == forward;
    VERTEX* w = takes_end ? old->end() : old->start();
    EDGE* fresh = takes_end ? new EDGE(v, w, nullptr, FORWARD) : new EDGE(w, v, nullptr, FORWARD);
    if (w->edge_linked(old)) {
        w->delete_edge(old);
        w->add_edge(fresh);
    }
    if (takes_end)
        old->set_end(v);
    else
        old->set_start(v);
    v->delete_edge(fresh);
    v->add_edge(old);
    old->set_param_range(nullptr);
    split_attrib(old, fresh);
    COEDGE* c = at_end ? new COEDGE(fresh, FORWARD, open_coedge, open_coedge->next())
                       : new COEDGE(fresh, FORWARD, open_coedge->previous(), open_coedge);
    c->set_owner(open_coedge->owner());
    split_attrib(open_coedge, c);
    set_sheet_edge_geometry(fresh, c, record, a, b);
    COEDGE* p = open_coedge->partner();
    if (p != nullptr && p != open_coedge) {
        COEDGE* q = at_end ? new COEDGE(fresh, REVERSED, p->previous(), p) : new COEDGE(fresh, REVERSED, p, p->next());
        q->set_owner(p->owner());
        split_attrib(p, q);
    }
}

void make_sheet_edges(COEDGE* open_coedge, ff_int_node* start, ff_int_node* end) {
    ff_int_node* lead = start != nullptr ? start : end;
    surf_surf_int* record = lead->curve_record;
    if (record->cur == nullptr) sys_error(bl(BL_NO_CLEAN_INT));
    if (start != nullptr && end != nullptr && start->reverse != end->reverse) sys_error(bl(BL_BAD_REVERSE));
    bool reversed = lead->reverse;
    // The points in the chain's direction (working copies: the header's list is unchanged).
    std::vector<face_face_int*> pts;
    for (face_face_int* p = lead->header->ff_list; p != nullptr; p = p->next) pts.push_back(p);
    std::vector<face_face_int> work;
    work.reserve(pts.size());
    for (face_face_int* p : pts) {
        face_face_int w = *p;
        if (reversed) {
            w.param = -w.param;
            std::swap(w.low_cont, w.high_cont);
            std::swap(w.low_int, w.high_int);
            std::swap(w.low_uncertain, w.high_uncertain);
            std::swap(w.coedge1, w.coedge2);
            if (w.coedge_order != 1) w.coedge_order = 2 - w.coedge_order;
        }
        work.push_back(w);
    }
    std::vector<int> order(work.size());
    for (size_t k = 0; k < work.size(); ++k) order[k] = reversed ? static_cast<int>(work.size() - 1 - k) : static_cast<int>(k);
    auto index_of = [&](face_face_int* p) {
        for (size_t k = 0; k < order.size(); ++k)
            if (pts[order[k]] == p) return static_cast<int>(k);
        return -1;
    };
    std::unique_ptr<curve> negated;
    surf_surf_int temp(nullptr);
    surf_surf_int* used = record;
    if (reversed) {
        temp.cur = record->cur->make_copy();
        temp.cur->negate();
        if (record->pcurve1 != nullptr) {
            temp.pcurve1 = new pcurve(*record->pcurve1);
            temp.pcurve1->negate();
        }
        used = &temp;
    }
    int n = static_cast<int>(order.size());
    auto at = [&](int k) { return &work[order[((k % n) + n) % n]]; };
    bool periodic = used->cur->periodic();
    double period = periodic ? used->cur->param_period() : 0.0;
    int s = start != nullptr ? index_of(start->point) : -1;
    int e = end != nullptr ? index_of(end->point) : -1;
    // On a periodic curve the walk may pass the end of the list: parameters of points met after
    // wrapping round are a period on.
    auto param_of = [&](int from, int k) {
        double t = at(k)->param;
        if (periodic && k % n < from % n) t += period;
        return t;
    };
    auto point_copy = [&](int from, int k, face_face_int& out) {
        out = *at(k);
        out.param = param_of(from, k);
    };
    bool end_pending = end != nullptr;
    if (start != nullptr) {
        int k = s;
        int stop = s;
        for (int steps = 0; steps < n + 1; ++steps) {
            face_face_int* p = at(k);
            if (k != s && k % n == (e < 0 ? -1 : e)) { stop = k; break; }
            if (k + 1 < s + n || periodic) {
                face_face_int* q = at(k + 1);
                if (p->high_cont == cont_unknown) p->high_cont = q->low_cont;
            }
            if (p->high_cont == cont_out || p->high_cont == cont_unknown) { stop = k; break; }
            if (k != s && p->high_cont == cont_in && p->coedge_order != 1 && p->coedge1 != nullptr &&
                p->coedge2 != nullptr && face_of(p->coedge1) != face_of(p->coedge1->partner()) &&
                face_of(p->coedge2) != face_of(p->coedge2->partner())) { stop = k; break; }
            if (!periodic && k + 1 >= n) { stop = k; break; }
            ++k;
            stop = k;
        }
        if (stop != s) {
            face_face_int a, b;
            point_copy(s, s, a);
            point_copy(s, stop, b);
            if (e >= 0 && stop % n == e) {
                set_sheet_edge_geometry(open_coedge->edge(), open_coedge, used, &a, &b);
                open_coedge->edge()->set_sense(open_coedge->sense());
                open_coedge->edge()->set_param_range(nullptr);
                start->current = nullptr;
                end->current = nullptr;
                end_pending = false;
            } else {
                split_sheet_edge(open_coedge, used, &a, &b, 0);
                start->current = at(stop)->high_int;
            }
        }
    }
    if (end_pending) {
        int from = s >= 0 ? s + 1 : 0;
        int run = -1;
        bool met = false;
        for (int k = from, steps = 0; steps < n + 1; ++k, ++steps) {
            if (!periodic && k >= n) break;
            face_face_int* p = at(k);
            if (k % n == e) { met = true; break; }
            face_face_int* q = at(k + 1);
            if (p->high_cont == cont_unknown) p->high_cont = q->low_cont;
            if (p->high_cont == cont_in || p->high_cont == cont_on) {
                if (run < 0) run = k;
            } else {
                run = -1;
            }
        }
        if (!met) sys_error(bl(BL_BAD_REVERSE));
        if (run >= 0) {
            face_face_int a, b;
            point_copy(run, run, a);
            point_copy(run, e + (e < run % n ? n : 0), b);
            split_sheet_edge(open_coedge, used, &a, &b, 1);
            end->current = at(run)->low_int;
        }
    }
}

// A point for another passage of a node's curve through the node's corner, put into the
// header's list in parameter order: the face lies on the side above the parameter when
// `in_above`, below it otherwise.
face_face_int* insert_passage(const ff_int_node& node, double t, bool in_above) {
    auto* again = new face_face_int(*node.point);
    again->param = t;
    again->high_cont = in_above ? cont_in : cont_out;
    again->low_cont = in_above ? cont_out : cont_in;
    again->coedge_order = 1;
    face_face_int** slot = &node.header->ff_list;
    while (*slot != nullptr && (*slot)->param < t) slot = &(*slot)->next;
    again->next = *slot;
    *slot = again;
    return again;
}

// Where the passage not taken (at `old_t`) is the curve's own end, the curve is cut between the
// chain's far end (`far_t`) and it, so that the corner lies on the curve once: the Booleans take
// this record again.
void cut_off_passage(surf_surf_int* record, double old_t, double far_t, double same_corner) {
    const curve* cu = record->cur;
    const interval range = cu->param_range();
    if (!range.finite()) return;
    auto at_end = [&](double end) {
        const double speed = cu->eval_deriv(end).len();
        return std::fabs(old_t - end) * std::max(speed, 1.0) < same_corner;
    };
    if (!at_end(range.start_pt()) && !at_end(range.end_pt())) return;
    const double cut = 0.5 * (far_t + old_t);
    const interval kept = old_t > far_t ? interval(range.start_pt(), cut) : interval(cut, range.end_pt());
    curve* piece = record->cur->subset(kept);
    delete record->cur;
    record->cur = piece;
    if (old_t > far_t) {
        record->end_param = cut;
        if (record->end_term != nullptr) record->end_term->remove();
        record->end_term = nullptr;
    } else {
        record->start_param = cut;
        if (record->start_term != nullptr) record->start_term->remove();
        record->start_term = nullptr;
    }
}

// The fit within which two passages of a curve through one corner meet it.
double corner_reach(const curve& cu) {
    return resabs + (cu.type() == intcurve_type ? static_cast<const intcurve&>(cu).fitol() : 0.0);
}

// The curve's other passages through the node's corner: its ends (where its range is finite)
// and its split points, within `reach` of the corner, but for the node's own.
std::vector<double> other_passages(const ff_int_node& node, double reach) {
    const surf_surf_int* record = node.curve_record;
    const curve* cu = record->cur;
    std::vector<double> passages;
    const interval range = cu->param_range();
    if (range.finite()) {
        passages.push_back(range.start_pt());
        passages.push_back(range.end_pt());
    }
    for (int i = 0; i < record->split_count; ++i) passages.push_back(record->split_params[i]);
    std::vector<double> others;
    for (double t : passages)
        if (std::fabs(t - node.point->param) >= resnor && (cu->eval_position(t) - node.point->int_point).len() < reach)
            others.push_back(t);
    return others;
}

// Where the sheet surface touches a body face at a corner of the open end, the intersection
// curve passes the corner twice, and the crossing list holds the passage only where it meets
// the face's boundary; the curve's other passage (its other end, or a split point there) may be
// the one that runs into the sheet's own side. A sheet whose cross section is a quarter of a
// cylinder touching the face beyond it meets it in a loop round the cylinder: one passage runs
// round the front of the sheet to the face's far edge, the other round the back of the
// cylinder, which would leave the sheet face the unbounded rest of its cylinder. Of the
// passages whose piece of curve lies in the body face, the node is taken at the one that turns
// into the sheet face first (the ordering of `ff_ints_at_edge_int`). Answers whether it moved.
bool take_passage_into_sheet(ff_int_node& node, int at_start, COEDGE* open_coedge, FACE* sheet_face,
                             FACE* body_face) {
    surf_surf_int* record = node.curve_record;
    const curve* cu = record != nullptr ? record->cur : nullptr;
    if (cu == nullptr || cu->periodic() || node.point == nullptr || node.touch) return false;
    const std::optional<turn_frame> frame = turn_frame_at(open_coedge, at_start, sheet_face);
    if (!frame) return false;
    const double reach = corner_reach(*cu);
    const interval range = cu->param_range();
    struct passage {
        double t;
        bool above;
    };
    // The curve runs on from a passage on either side, but from its ends only inwards.
    std::vector<passage> others;
    for (double t : other_passages(node, reach)) {
        if (!(range.finite() && t == range.end_pt())) others.push_back({t, true});
        if (!(range.finite() && t == range.start_pt())) others.push_back({t, false});
    }
    if (others.empty()) return false;
    // A chain leaves its start along the curve's direction unless reversed, and arrives at its
    // end along it: the face lies after the point for a start taken forward or an end taken
    // backward.
    auto reverse_for = [&](bool above) { return at_start ? !above : above; };
    double best = frame->angle(*cu, node.point->param, node.reverse);
    std::optional<passage> chosen;
    double chosen_bound = 0.0;
    for (const passage& o : others) {
        // The piece from the passage to the next crossing (or the curve's end) must lie in the
        // face.
        double bound = o.above ? (range.finite() ? range.end_pt() : o.t + 1.0) : (range.finite() ? range.start_pt() : o.t - 1.0);
        for (face_face_int* p = node.header->ff_list; p != nullptr; p = p->next) {
            if (o.above && p->param > o.t + resnor && p->param < bound) bound = p->param;
            if (!o.above && p->param < o.t - resnor && p->param > bound) bound = p->param;
        }
        const point_containment mid = point_in_face(cu->eval_position(0.5 * (o.t + bound)), body_face);
        if (mid != point_inside && mid != point_boundary) continue;
        const double a = frame->angle(*cu, o.t, reverse_for(o.above));
        if (a < best - resnor) {
            best = a;
            chosen = o;
            chosen_bound = bound;
        }
    }
    if (!chosen) return false;
    if (tracing(40))
        vorn_fprintf(debug_file_ptr, "\n\tcorner taken at the passage %g that turns into the sheet (not %g)", chosen->t,
                     node.point->param);
    const double old_t = node.point->param;
    node.point = insert_passage(node, chosen->t, chosen->above);
    node.reverse = reverse_for(chosen->above);
    cut_off_passage(record, old_t, chosen_bound, reach);
    return true;
}

// Where the sheet surface touches the body face at a corner of the end (a round whose side
// spring runs into the line where a cylinder meets its face tangentially), the intersection
// curve passes that corner twice: a loop that starts and ends there, or a curve through a split
// point there. The boundary list records one passage only, and when it is the one whose curve
// runs away from the other corner, the two corners' directions disagree. `moving` is then
// taken at the other passage, from which the curve runs to `fixed` in fixed's direction, when
// the piece between them lies in the body face and no other crossing of the face's boundary
// lies on it: a point made for that passage is put into the header's list. Answers whether the
// corner was taken again.
bool retake_doubled_corner(ff_int_node& moving, const ff_int_node& fixed, bool moving_is_start, FACE* body_face) {
    surf_surf_int* record = moving.curve_record;
    const curve* cu = record->cur;
    if (cu == nullptr || cu->periodic() || moving.point == nullptr || fixed.point == nullptr) return false;
    const position corner = moving.point->int_point;
    // Both passages are fitted through a point where the surfaces touch: they meet the corner
    // within the curve's fit.
    const double same_corner = corner_reach(*cu);
    const double fixed_t = fixed.point->param;
    const bool forward = !fixed.reverse;
    // The curve runs from the start corner to the end one: forward, the start's parameter is the
    // lower; backward, the higher.
    const bool other_below = moving_is_start == forward;
    const interval range = cu->param_range();
    for (double t : other_passages(moving, same_corner)) {
        if (other_below ? !(t < fixed_t - resnor) : !(t > fixed_t + resnor)) continue;
        const double low = std::min(t, fixed_t), high = std::max(t, fixed_t);
        bool crossed = false;
        for (face_face_int* p = moving.header->ff_list; p != nullptr; p = p->next)
            if (p->param > low + resnor && p->param < high - resnor) crossed = true;
        if (crossed) continue;
        const point_containment mid = point_in_face(cu->eval_position(0.5 * (low + high)), body_face);
        if (mid != point_inside && mid != point_boundary) continue;
        // The passage is taken at the foot of the corner on the curve near it: a traced curve
        // ends only near the point where the surfaces touch, and its foot lies nearer.
        const double guess = t;
        const double foot = cu->param(corner, &guess);
        if (range.finite() && foot >= range.start_pt() && foot <= range.end_pt() &&
            (cu->eval_position(foot) - corner).len() < (cu->eval_position(t) - corner).len())
            t = foot;
        // The side towards the other corner lies in the face; the other side is the curve's
        // other branch through the corner, or nothing beyond its end.
        face_face_int* again = insert_passage(moving, t, t < fixed_t);
        if (tracing(40))
            vorn_fprintf(debug_file_ptr, "\n\tcorner taken at the curve's other passage %g (not %g)", t, moving.point->param);
        // Where the passage not taken is the curve's other end, the curve is cut between the
        // far corner and it, so that the corner lies on the curve once (for the Booleans, which
        // take this record again).
        cut_off_passage(record, moving.point->param, fixed_t, same_corner);
        moving.point = again;
        moving.reverse = fixed.reverse;
        return true;
    }
    return false;
}

// Intersects the sheet face with one body face and lays the curves on the open cross edge;
// the records come back where each chain now stands (none when it finished here).
void sheet_face_face(FACE* sheet_face, FACE* body_face, COEDGE* open_coedge, edge_face_int*& start_int,
                     edge_face_int*& end_int) {
    if (body_face == nullptr) return;
    if (tracing(20)) {
        vorn_fprintf(debug_file_ptr, "\nsheet_face_face starting:");
        vorn_fprintf(debug_file_ptr, "\n******** Intersect sheet face ");
        debug_pointer(sheet_face, debug_file_ptr);
    }
    std::unique_ptr<surface> sheet_surf(oriented_copy(sheet_face));
    std::unique_ptr<surface> body_surf(oriented_copy(body_face));
    box region = get_face_box(body_face);
    int_edges_surf(body_face, transf(), *sheet_surf, sheet_face, transf(), region);
    surf_surf_int* curves = nullptr;
    if (ATTRIB_FACEINT* known = find_faceint(sheet_face, body_face)) {
        if (tracing(20)) vorn_fprintf(debug_file_ptr, "****** surface intersection already known:\n");
        curves = known->int_list;
    } else {
        curves = int_surf_surf(*sheet_surf, sheet_face, nullptr, *body_surf, body_face, nullptr, region);
        new ATTRIB_FACEINT(sheet_face, body_face, curves);
    }
    if (curves == nullptr || (curves->next == nullptr && curves->cur == nullptr && curves->kind == 3))
        sys_error(bl(BL_NO_CLEAN_INT));
    ff_header* headers = nullptr;
    for (surf_surf_int* c = curves; c != nullptr; c = c->next) headers = new ff_header(headers);
    struct header_chain {
        ff_header* head;
        ~header_chain() {
            while (head != nullptr) {
                ff_header* n = head->next;
                delete head;
                head = n;
            }
        }
    } owned{headers};
    make_ff_int_list(body_face, transf(), sheet_face, curves, headers, 1, region);
    std::vector<ff_int_node> starts = ff_ints_at_edge_int(open_coedge, start_int, 1, curves, headers, sheet_face);
    std::vector<ff_int_node> ends = ff_ints_at_edge_int(open_coedge, end_int, 0, curves, headers, sheet_face);
    ff_int_node* s = starts.empty() ? nullptr : &starts.front();
    ff_int_node* e = ends.empty() ? nullptr : &ends.front();
    if (s != nullptr && e != nullptr && s->curve_record == e->curve_record) {
        // Both ends on one curve: the corner is taken at the passage that agrees with the other.
        if (s->reverse != e->reverse && !retake_doubled_corner(*s, *e, /*moving_is_start=*/true, body_face))
            retake_doubled_corner(*e, *s, /*moving_is_start=*/false, body_face);
    } else {
        // A chain that leaves this face over its boundary: its corner is taken at the passage
        // that turns into the sheet.
        if (s != nullptr) take_passage_into_sheet(*s, 1, open_coedge, sheet_face, body_face);
        if (e != nullptr) take_passage_into_sheet(*e, 0, open_coedge, sheet_face, body_face);
    }
    if (s == nullptr || e == nullptr || s->curve_record == e->curve_record) {
        make_sheet_edges(open_coedge, s, e);
    } else {
        make_sheet_edges(open_coedge, s, nullptr);
        make_sheet_edges(open_coedge, nullptr, e);
    }
    if (s != nullptr) start_int = s->current;
    if (e != nullptr) end_int = e->current;
}

} // namespace

void find_spring_edge(const intercept& it, int backwards, VERTEX* v, EDGE*& edge, double& par) {
    edge = nullptr;
    par = 0.0;
    switch (it.si_rel) {
    case si_unknown:
        sys_error(bl(BL_BAD_INTERCEPT));
    case si_on_edge:
    case si_at_vertex:
    case si_along_edge:
        if (it.si_ent == nullptr || !is_COEDGE(it.si_ent)) sys_error(bl(BL_BAD_INTERCEPT));
        edge = static_cast<COEDGE*>(it.si_ent)->edge();
        par = it.edge_par;
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "find_spring_edge: edge from intercept\n");
        return;
    case si_in_face:
        break;
    }
    auto* face = static_cast<FACE*>(it.si_ent);
    EDGE* first_edge = v != nullptr ? v->edge() : nullptr;
    COEDGE* c = first_edge != nullptr ? first_edge->coedge() : nullptr;
    if (c != nullptr && c->start() != v) c = c->partner();
    if (c == nullptr || c->start() != v) sys_error(walk_error());
    COEDGE* in_face = nullptr;
    walk_round_vertex(c, v, walk_error(), [&](COEDGE* x) {
        if (face_of(x) == face) {
            in_face = x;
            return false;
        }
        return true;
    });
    if (in_face == nullptr) sys_error(bl(BL_NO_FACE_AT_VERT));
    if (backwards) in_face = in_face->previous();
    COEDGE* found = nullptr;
    walk_loop(in_face, walk_error(), [&](COEDGE* x) {
        EDGE* e = x->edge();
        if (near(it.pos, vpos(e->start()))) {
            par = e->start_param();
        } else if (near(it.pos, vpos(e->end()))) {
            par = e->end_param();
        } else if (e->geometry() != nullptr && e->geometry()->has_equation()) {
            const curve& cu = e->geometry()->equation();
            if (!cu.test_point(it.pos)) return true;
            double t = cu.param(it.pos);
            if (e->sense() == REVERSED) t = -t;
            if (t < e->start_param() - resnor || t > e->end_param() + resnor) return true;
            par = t;
        } else {
            return true;
        }
        found = x;
        return false;
    }, backwards != 0);
    if (found == nullptr) sys_error(bl(BL_NO_CAP));
    edge = found->edge();
}

void process_univex_open_end(COEDGE* open_coedge, FACE* start_lateral, FACE* end_lateral, ffsegment* seg,
                             int at_start) {
    segend* end = at_start ? seg->start : seg->end;
    const intercept& si = at_start ? end->left_intercept : end->right_intercept;
    const intercept& ei = at_start ? end->right_intercept : end->left_intercept;
    VERTEX* v = end->blend_vertex;
    EDGE* start_edge = nullptr;
    EDGE* end_edge = nullptr;
    double sp = 0.0, ep = 0.0;
    find_spring_edge(si, 1, v, start_edge, sp);
    find_spring_edge(ei, 0, v, end_edge, ep);
    // At a vertex blend the cross edge carries on the blend of the two spring edges when they
    // have the same one, for the vertex blend's sheet to meet.
    if (v != nullptr && find_vblend_attrib(v) != nullptr) {
        ATTRIB_BLEND* a = find_blend_attrib(start_edge);
        ATTRIB_BLEND* b = find_blend_attrib(end_edge);
        if (a != nullptr && b != nullptr && *a == *b) a->copy()->move(open_coedge->edge());
    }
    FACE* sheet_face = face_of(open_coedge);
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\nprocess_open_edge: edge ");
        debug_pointer(open_coedge->edge(), debug_file_ptr);
    }
    auto pc_of = [](COEDGE* c) -> const pcurve* {
        return c != nullptr && c->geometry() != nullptr && c->geometry()->has_equation() ? &c->geometry()->equation() : nullptr;
    };
    COEDGE* prev = open_coedge->previous();
    COEDGE* next = open_coedge->next();
    edge_face_int* start_int = spring_record(start_edge, sp, coedge_start_pos(open_coedge), start_lateral,
                                             pc_of(prev), prev != nullptr ? prev->edge()->end_param() : 0.0);
    new ATTRIB_EFINT(start_edge, sheet_face, start_int, start_edge->start_param(), start_edge->end_param());
    note_vertex(start_int, start_edge, sheet_face);
    edge_face_int* end_int = spring_record(end_edge, ep, coedge_end_pos(open_coedge), end_lateral,
                                           pc_of(next), next != nullptr ? next->edge()->start_param() : 0.0);
    if (end_edge == start_edge) {
        ATTRIB_EFINT* shared = find_efint(start_edge, sheet_face);
        if (start_int->param <= end_int->param) {
            start_int->next = end_int;
        } else {
            end_int->next = start_int;
            shared->set_int_list(end_int);
        }
    } else {
        new ATTRIB_EFINT(end_edge, sheet_face, end_int, end_edge->start_param(), end_edge->end_param());
    }
    note_vertex(end_int, end_edge, sheet_face);

    FACE* start_face = start_lateral != nullptr ? face_across(start_lateral, start_int) : nullptr;
    FACE* end_face = end_lateral != nullptr ? face_across(end_lateral, end_int) : nullptr;
    // Each step crosses to another body face: the faces of the body bound the walk.
    int faces = 0;
    if (BODY* b = body_of(start_lateral))
        for (LUMP* l = b->lump(); l != nullptr; l = l->next())
            for (SHELL* sh = l->shell(); sh != nullptr; sh = sh->next())
                for (FACE* f = sh->first_face(); f != nullptr; f = f->next_face()) ++faces;
    walk_bound bound(2 * faces + 2, bl(BL_NO_CAP));
    if (tracing(40)) {
        vorn_fprintf(debug_file_ptr, "\n\tlaterals ");
        debug_pointer(start_lateral, debug_file_ptr);
        debug_pointer(end_lateral, debug_file_ptr);
        vorn_fprintf(debug_file_ptr, " faces beyond ");
        debug_pointer(start_face, debug_file_ptr);
        debug_pointer(end_face, debug_file_ptr);
        vorn_fprintf(debug_file_ptr, " edges ");
        debug_pointer(start_edge, debug_file_ptr);
        debug_pointer(end_edge, debug_file_ptr);
    }
    for (;;) {
        bound.step();
        edge_face_int* init = nullptr;
        edge_face_int* fin = nullptr;
        if (start_face != nullptr) {
            bool same = start_face == end_face;
            init = start_int;
            fin = same ? end_int : nullptr;
            sheet_face_face(sheet_face, start_face, open_coedge, init, fin);
            if (init == nullptr && fin == nullptr) break;
            if (init != nullptr) {
                start_int = init;
                start_face = face_across(start_face, start_int);
                if (start_face == start_lateral) sys_error(bl(BL_NO_CAP));
            }
            if (same && fin != nullptr) {
                end_int = fin;
                end_face = face_across(end_face, end_int);
                if (end_face == end_lateral) sys_error(bl(BL_NO_CAP));
            }
        }
        if (end_face != nullptr && end_face != start_face) {
            init = nullptr;
            fin = end_int;
            sheet_face_face(sheet_face, end_face, open_coedge, init, fin);
            if (init == nullptr && fin == nullptr) break;
            if (fin != nullptr) {
                end_int = fin;
                end_face = face_across(end_face, end_int);
                if (end_face == end_lateral) sys_error(bl(BL_NO_CAP));
            }
        }
        if (start_face == nullptr && end_face == nullptr) break;
    }
}
