// The offset sheet of a smooth chain of edges: a tube of radius r round each edge, continued
// by straight tubes from an open chain's ends out to the body's box, one face per element,
// neighbouring faces sharing the circle between them.
#include "rondext/edge_sheets.hxx"

#include <cmath>
#include <memory>

#include "rondext/blend_geometry_support.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/curve.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/straight.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_differentials.hxx"

namespace {

// One element of the chain: an edge's coedge along the chain, or a straight end extension
// (no coedge), with the boundary coedges of its tube face once made.
struct offset_chain_node {
    explicit offset_chain_node(COEDGE* c) : coedge(c) {}
    // A ring is opened at its prev link first, so the deletion runs along next and stops. For a
    // lone node linked to itself, that step clears its own next and nothing is deleted twice. The
    // coedges belong to the body and are left alone.
    ~offset_chain_node() {
        // Deleting the head deletes the chain, closed or open.
        if (prev) prev->next = nullptr;
        // Unlinked on both sides before it is deleted, or its destructor would reach back into
        // this node.
        offset_chain_node* rest = next;
        next = nullptr;
        if (rest) {
            rest->prev = nullptr;
            delete rest;
        }
    }
    offset_chain_node(const offset_chain_node&) = delete;
    offset_chain_node& operator=(const offset_chain_node&) = delete;
    // Keeps both directions of the link in step and frees the old neighbour. A former prev of n is
    // not told, so n must come without one; set_prev asks the same of its argument's next.
    void set_next(offset_chain_node* n) {
        if (next) next->prev = nullptr;
        next = n;
        if (n) n->prev = this;
    }
    void set_prev(offset_chain_node* p) {
        if (prev) prev->next = nullptr;
        prev = p;
        if (p) p->next = this;
    }
    // Borrowed from the body, and directed along the chain.
    COEDGE* coedge = nullptr;
    offset_chain_node* next = nullptr;
    offset_chain_node* prev = nullptr;
    // Null until this element's face is made. The neighbour looks here to find the circle it
    // should share, so a null means that it has to make the edge itself.
    COEDGE* start_coedge = nullptr;
    COEDGE* end_coedge = nullptr;
};

// The two must share the vertex itself, not merely a position. The dot product rules out a chain
// doubling back: (1,0,0) and (-1,0,0) have a zero cross product but a dot of -1.
bool continues_smoothly(COEDGE* a, COEDGE* b) {
    if (b->start() != a->end()) return false;
    const unit_vector da = coedge_end_dir(a), db = coedge_start_dir(b);
    return db % da > 0.0 && (db * da).len() < resnor;
}

// The coedges through which a walk round one vertex passes are bounded by the edges there.
constexpr int vertex_walk_limit = 100000;

// Follows the chain forward from c, appending nodes. Edges leave the list as they are used, so an
// edge cannot be taken twice and a closed chain comes to an end.
void grow_offset_chain(COEDGE* c, offset_chain_node*& head, offset_chain_node*& tail, ENTITY_LIST& edges) {
    for (;;) {
        edges.remove(c->edge());
        auto* node = new offset_chain_node(c);
        if (tail) tail->set_next(node);
        else head = node;
        tail = node;
        COEDGE* found = nullptr;
        // In a wire (no partners) the walk looks at c's next only.
        COEDGE* it = c->next();
        // Turns about c's end vertex from face to face until it comes back to c's partner. The
        // step limit stops a walk that does not close.
        for (int step = 0; it && it != c->partner() && step < vertex_walk_limit; ++step) {
            // An edge outside the list is passed over; the first listed one that continues
            // smoothly is taken.
            if (edges.lookup(it->edge()) != -1 && continues_smoothly(c, it)) {
                found = it;
                break;
            }
            it = it->partner() ? it->partner()->next() : nullptr;
        }
        if (found == nullptr) return;
        c = found;
    }
}

// Builds the chain through the first listed edge and takes its edges off the list; edges that do
// not connect stay there. A closed chain comes back as a ring, which the caller knows by
// head->prev being set. An empty list or a first entry that is no edge with a coedge gives null.
offset_chain_node* collect_offset_chain(ENTITY_LIST& edges) {
    EDGE* first = edges.count() > 0 && is_EDGE(edges[0]) ? static_cast<EDGE*>(edges[0]) : nullptr;
    COEDGE* c = first ? first->coedge() : nullptr;
    if (c == nullptr) return nullptr;
    offset_chain_node* head = nullptr;
    offset_chain_node* tail = nullptr;
    grow_offset_chain(c, head, tail, edges);
    // The backward walk starts from the partner, so a wire is followed forward only.
    if (c->partner()) {
        // The walk the other way: its first node is c's edge again; each later one runs the
        // other way along the chain and goes in front of the head.
        edges.add(c->edge());
        offset_chain_node* back_head = nullptr;
        offset_chain_node* back_tail = nullptr;
        grow_offset_chain(c->partner(), back_head, back_tail, edges);
        offset_chain_node* n = back_head->next;
        // Cuts the duplicate node loose first, since deleting it would otherwise take the rest of
        // the backward chain along.
        back_head->set_next(nullptr);
        delete back_head;
        // If the forward walk from C gave C D and the backward one C B A, B is put before C and A
        // before B, which makes A B C D.
        while (n) {
            offset_chain_node* following = n->next;
            n->set_next(nullptr);
            n->prev = nullptr;
            // The backward walk stored coedges running against the chain; the partner runs along
            // it.
            n->coedge = n->coedge->partner();
            head->set_prev(n);
            head = n;
            n = following;
        }
    }
    // Closes the ring when the last element runs smoothly into the first. A single edge counts
    // when it starts and ends at the same vertex, and its node is then linked to itself.
    if (tail != head && continues_smoothly(tail->coedge, head->coedge)) tail->set_next(head);
    else if (tail == head && head->coedge->end() == head->coedge->start() && continues_smoothly(tail->coedge, head->coedge))
        tail->set_next(head);
    return head;
}

// Where the ray from the line's root along its direction leaves the box.
position box_exit_point(const straight& line, const box& b) {
    const unit_vector d = line.direction();
    const position root = line.root_point();
    const double dirs[3] = {d.x(), d.y(), d.z()};
    const double lows[3] = {b.low().x(), b.low().y(), b.low().z()};
    const double highs[3] = {b.high().x(), b.high().y(), b.high().z()};
    const double roots[3] = {root.x(), root.y(), root.z()};
    bool any = false;
    double best = 0.0;
    for (int i = 0; i < 3; ++i) {
        // A line square to this axis does not reach its planes, and the division would blow up.
        if (std::fabs(dirs[i]) <= resnor) continue;
        const double corner = dirs[i] > 0.0 ? highs[i] : lows[i];
        const double t = (corner - roots[i]) / dirs[i];
        if (!any || t < best) best = t;
        any = true;
    }
    return root + best * d;
}

// What the two boundary circles of one tube face have in common, plus a, which is set for the
// circle at hand. The surface is borrowed.
struct tube_sides {
    const surface* s;
    double a;
    double period;
    // 1 when the circles run in u at a fixed v, 0 for a cone, where they run in v at a fixed u.
    int along_u;
    // 1 when the circles run left-handed about the chain's direction. It decides the senses and
    // the direction of the parameter lines.
    int turn;
};

void make_offset_boundary_coedge(COEDGE* ce, offset_chain_node* node, const curve& k, const tube_sides& t,
                                 int at_start) {
    // The circle is the whole loop, so its one coedge follows itself.
    ce->set_next(ce);
    ce->set_previous(ce);
    // Whichever of two neighbouring faces is made first creates the circle's edge, and the second
    // joins it as partner. In a ring the last face finds the head's start circle this way.
    offset_chain_node* neighbour = at_start ? node->prev : node->next;
    COEDGE* shared = neighbour ? (at_start ? neighbour->end_coedge : neighbour->start_coedge) : nullptr;
    if (shared) {
        ce->set_edge(shared->edge());
        ce->set_partner(shared);
        shared->set_partner(ce);
        // Partners run the shared edge in opposite ways.
        ce->set_sense(shared->sense() == FORWARD ? REVERSED : FORWARD);
    } else {
        // A closed edge has a single vertex, placed where the circle's parameter starts.
        auto* v = new VERTEX(new APOINT(k.eval_position(k.param_range().start_pt())));
        auto* e = new EDGE(v, v, make_curve(k), FORWARD);
        e->set_coedge(ce);
        ce->set_edge(e);
        // The two ends get opposite senses: with turn 1 the start circle is reversed and the end
        // circle forward, with turn 0 the other way round.
        ce->set_sense(t.turn == at_start ? REVERSED : FORWARD);
    }
    // Parameter curves are made for spline surfaces alone.
    if (t.s->type() != spline_type) return;
    EDGE* e = ce->edge();
    // A shared edge may have its vertex elsewhere on the circle than where this surface's
    // parameter starts, so the line begins at the vertex's own parameter.
    const double t0 = k.param(e->start()->geometry()->coords());
    const par_pos p = t.along_u ? par_pos(t0, t.a) : par_pos(t.a, t0);
    const par_pos p2 = t.along_u ? par_pos(t0 + t.period, t.a) : par_pos(t.a, t0 + t.period);
    // A straight line one full period long, drawn in the direction in which the loop runs.
    bs2_curve line = t.turn == at_start ? bs2_curve_make_line(p2, p, 0.0) : bs2_curve_make_line(p, p2, 0.0);
    if (!line) return;
    const interval r = e->param_range();
    // The line must carry the parameters of its edge, negated for a reversed coedge: an edge range
    // of 2 to 5 becomes -5 to -2.
    if (ce->sense() == FORWARD) bs2_curve_reparam(line, r.start_pt(), r.end_pt());
    else bs2_curve_reparam(line, -r.end_pt(), -r.start_pt());
    ce->set_geometry(new PCURVE(pcurve(line, 0.0, *t.s)));
}

// A loop of one boundary coedge on the face, after `previous` (null: the face's first loop).
LOOP* add_boundary_loop(FACE* face, LOOP* previous, offset_chain_node* node, const curve& k, tube_sides sides,
                        double a, int at_start) {
    auto* ce = new COEDGE();
    auto* loop = new LOOP(ce);
    if (previous) previous->set_next(loop);
    else face->set_loop(loop);
    loop->set_face(face);
    (at_start ? node->start_coedge : node->end_coedge) = ce;
    // sides came by value, so the caller's copy is untouched for the other boundary.
    sides.a = a;
    make_offset_boundary_coedge(ce, node, k, sides, at_start);
    ce->set_owner(loop);
    return loop;
}

// Makes the element's tube face in the shell; false when the element has no offset surface.
bool make_offset_tube_face(double r, offset_chain_node* node, SHELL* shell, const box& region) {
    std::unique_ptr<curve> extension;
    const curve* c = nullptr;
    // Start and end of the element along the chain, and the chain's direction at its start.
    position a, b;
    unit_vector dir;
    if (node->coedge) {
        EDGE* e = node->coedge->edge();
        if (!e->geometry()) return false;
        c = &e->geometry()->equation();
        a = node->coedge->start()->geometry()->coords();
        b = node->coedge->end()->geometry()->coords();
        dir = coedge_start_dir(node->coedge);
    } else if (node->next && node->next->coedge) {
        COEDGE* n = node->next->coedge;
        // The start extension is drawn outward from the chain's first vertex, so a and b change
        // roles and dir is turned back. For a chain leaving x = 0 along +x in a box reaching to x
        // = -5, a is at -5, b at 0 and dir is +x.
        auto* line = new straight(n->start()->geometry()->coords(), -coedge_start_dir(n), 1.0);
        extension.reset(line);
        b = line->root_point();
        a = box_exit_point(*line, region);
        dir = -line->direction();
    } else if (node->prev && node->prev->coedge) {
        COEDGE* p = node->prev->coedge;
        auto* line = new straight(p->end()->geometry()->coords(), coedge_end_dir(p), 1.0);
        extension.reset(line);
        a = line->root_point();
        b = box_exit_point(*line, region);
        dir = line->direction();
    } else {
        return false;
    }
    if (extension) c = extension.get();
    off_cur_spine_param which = off_cur_neither;
    std::unique_ptr<surface> s(offset_curve_into_surface(c, r, which));
    if (!s) return false;
    auto* face = new FACE(nullptr, nullptr, make_surface(*s), FORWARD);
    // The face goes in after its predecessor's, which keeps the shell's faces in chain order; the
    // first one made goes to the front.
    if (node->prev && node->prev->end_coedge) {
        FACE* before = node->prev->end_coedge->loop()->face();
        face->set_next(before->next());
        before->set_next(face);
    } else {
        face->set_next(shell->face());
        shell->set_face(face);
    }
    face->set_shell(shell);
    const bool is_cone = s->type() == cone_type;
    tube_sides sides{s.get(), 0.0, 0.0, is_cone ? 0 : 1, 0};
    double ua = 0.0, ub = 0.0;
    // On a cone the place along the tube is found by looking up the end points. Otherwise v is the
    // edge curve's own parameter and comes straight from the edge's range.
    if (is_cone) {
        sides.period = s->param_period_v();
        ua = s->param(a).u;
        ub = s->param(b).u;
    } else {
        sides.period = s->param_period_u();
        EDGE* e = node->coedge ? node->coedge->edge() : nullptr;
        const interval range = e ? e->param_range() : c->param_range();
        const bool forward = !node->coedge || node->coedge->sense() == FORWARD;
        ua = forward ? range.start_pt() : range.end_pt();
        ub = forward ? range.end_pt() : range.start_pt();
        // The tube was built on the curve as stored, which runs against a reversed edge, so the
        // edge's parameters change sign. A range of 2 to 5 gives ua = -2 and ub = -5 for a forward
        // coedge.
        if (e && e->sense() == REVERSED) {
            ua = -ua;
            ub = -ub;
        }
    }
    std::unique_ptr<curve> q(is_cone ? s->v_param_line(ua) : s->u_param_line(ua));
    std::unique_ptr<curve> w(is_cone ? s->v_param_line(ub) : s->u_param_line(ub));
    position p0;
    vector d0;
    q->eval(q->param_range().start_pt(), p0, &d0);
    // For dir = (0,0,1), a at the origin and p0 = (1,0,0), a right-handed circle has the tangent
    // (0,1,0); the product is (0,0,-1), so turn is 0.
    sides.turn = (unit_vector(d0) * unit_vector(p0 - a)) % dir > 0.0 ? 1 : 0;
    // The start boundary's loop first, the end boundary's after it.
    LOOP* start_loop = add_boundary_loop(face, nullptr, node, *q, sides, ua, 1);
    add_boundary_loop(face, start_loop, node, *w, sides, ub, 0);
    return true;
}

}  // namespace

// Returns a new body for the caller to own, or null without a body, a chain or an offset surface
// for some element. The list of edges is used up as the chain is collected.
BODY* qel_edge_offset(BODY* body, double r, ENTITY_LIST& edges) {
    if (body == nullptr) return nullptr;
    offset_chain_node* head = collect_offset_chain(edges);
    if (head == nullptr) return nullptr;
    std::unique_ptr<offset_chain_node> chain(head);
    // No prev means an open chain, which gets an extension node at either end; a ring needs none.
    if (head->prev == nullptr) {
        offset_chain_node* tail = head;
        while (tail->next) tail = tail->next;
        auto* before = new offset_chain_node(nullptr);
        head->set_prev(before);
        auto* after = new offset_chain_node(nullptr);
        tail->set_next(after);
        // The new head owns the chain now.
        static_cast<void>(chain.release());
        // The old head is part of the longer chain now. Without the release above, this reset
        // would delete it along with its neighbours.
        chain.reset(before);
        head = before;
    }
    auto* shell = new SHELL();
    auto* lump = new LUMP(shell);
    auto* sheet = new BODY(lump);
    if (body->transform()) sheet->set_transform(new TRANSFORM(body->transform()->transform()));
    box region = get_body_box(body, nullptr);
    // Grown by r on each side, so the end tubes run that much beyond the body: with r = 2, a side
    // from 0 to 10 becomes -2 to 12.
    region = box(region.low() - vector(r, r, r), region.high() + vector(r, r, r));
    offset_chain_node* n = head;
    // Stops at the end of an open chain or on coming back to the head of a ring.
    do {
        if (!make_offset_tube_face(r, n, shell, region)) {
            // An element without an offset surface: nothing is handed back.
            sheet->lose();
            return nullptr;
        }
        n = n->next;
    } while (n && n != head);
    return sheet;
}

// Checks the body before the work starts. sheet takes whatever comes back, null included, and the
// caller's list loses the edges of the chain.
outcome api_qel_edge_offset(BODY* body, double r, ENTITY_LIST& edges, BODY*& sheet) {
    return api_frame(
        "api_qel_edge_offset", [&] { check_body(body); }, [&] { return sheet = qel_edge_offset(body, r, edges); });
}
