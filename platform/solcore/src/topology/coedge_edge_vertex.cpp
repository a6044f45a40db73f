// COEDGE, EDGE and VERTEX: construction, the partner ring, the vertex's edge list, setters
// and losing.
#include "solcore/attrib.hxx"
#include "solcore/curve.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "topology_internal.hxx"

#include <algorithm>

using solcore_topology::replace_box;

ENTITY_IMPLEMENT(COEDGE, ENTITY, "coedge")
ENTITY_IMPLEMENT(EDGE, ENTITY, "edge")
ENTITY_IMPLEMENT(VERTEX, ENTITY, "vertex")

// ---- COEDGE ---------------------------------------------------------------------------------
COEDGE::COEDGE(EDGE* edge, REVBIT sense, COEDGE* previous, COEDGE* next)
    : next_(next), previous_(previous), edge_(edge), sense_(sense) {
    if (previous != nullptr) previous->set_next(this);
    if (next != nullptr) next->set_previous(this);
    if (edge == nullptr) return;
    COEDGE* first = edge->coedge();
    if (first == nullptr) {
        edge->set_coedge(this);
    } else if (first->partner() == nullptr) {
        first->set_partner(this);
        partner_ = first;
    } else {
        partner_ = first->partner();
        first->set_partner(this);
    }
}

COEDGE::~COEDGE() { check_destroy(); }

void COEDGE::lose() {
    if (is_lost()) return;
    ENTITY::lose();   // marked first, so that a cyclic (damaged) structure ends
    const BODY* whole = solcore_topology::body_lost_whole();
    if (whole != nullptr && solcore_topology::partner_ring_within(this, whole) &&
        (edge_ == nullptr || edge_->coedge() == this || solcore_topology::lies_in(edge_->coedge(), whole))) {
        // Its body goes whole, partners included: nothing is left to link past this coedge.
        if (edge_ != nullptr) edge_->lose();
        if (geometry_ != nullptr) geometry_->remove();
        return;
    }
    // Leave the partner ring: the coedge before this one links past it.
    if (partner_ != nullptr) {
        COEDGE* before = nullptr;
        for (COEDGE* c : solcore_topology::partner_ring(partner_))
            if (c->partner() == this) before = c;
        if (before != nullptr) before->set_partner(before == partner_ ? nullptr : partner_);
    }
    if (edge_ != nullptr && !edge_->is_lost() && edge_->coedge() == this) {
        if (partner_ != nullptr) edge_->set_coedge(partner_);
        else edge_->lose();
    }
    if (geometry_ != nullptr) geometry_->remove();
}

LOOP* COEDGE::loop() const { return is_LOOP(owner_) ? static_cast<LOOP*>(owner_) : nullptr; }
WIRE* COEDGE::wire() const { return is_WIRE(owner_) ? static_cast<WIRE*>(owner_) : nullptr; }
SHELL* COEDGE::shell() const { return is_SHELL(owner_) ? static_cast<SHELL*>(owner_) : nullptr; }

VERTEX* COEDGE::start() const {
    if (edge_ == nullptr) return nullptr;
    return sense_ == FORWARD ? edge_->start() : edge_->end();
}
VERTEX* COEDGE::end() const {
    if (edge_ == nullptr) return nullptr;
    return sense_ == FORWARD ? edge_->end() : edge_->start();
}
position COEDGE::start_pos() const {
    if (edge_ == nullptr) return position();
    return sense_ == FORWARD ? edge_->start_pos() : edge_->end_pos();
}
position COEDGE::end_pos() const {
    if (edge_ == nullptr) return position();
    return sense_ == FORWARD ? edge_->end_pos() : edge_->start_pos();
}

void COEDGE::set_next(COEDGE* next) {
    backup();
    next_ = next;
}
void COEDGE::set_previous(COEDGE* previous) {
    backup();
    previous_ = previous;
}
void COEDGE::set_partner(COEDGE* partner) {
    backup();
    partner_ = partner;
}
void COEDGE::set_edge(EDGE* edge) {
    backup();
    edge_ = edge;
}
void COEDGE::set_sense(REVBIT sense) {
    backup();
    sense_ = sense;
}
void COEDGE::set_owner(ENTITY* owner) {
    backup();
    owner_ = owner;
}
void COEDGE::set_loop(LOOP* loop) { set_owner(loop); }
void COEDGE::set_wire(WIRE* wire) { set_owner(wire); }
void COEDGE::set_shell(SHELL* shell) { set_owner(shell); }
void COEDGE::set_geometry(PCURVE* geometry) {
    if (geometry == geometry_) return;
    backup();
    if (geometry != nullptr) geometry->add();
    PCURVE* old = geometry_;
    geometry_ = geometry;
    if (old != nullptr) old->remove();
}

// ---- EDGE -----------------------------------------------------------------------------------
EDGE::EDGE(VERTEX* start, VERTEX* end, CURVE* geometry, REVBIT sense)
    : start_(start), end_(end), geometry_(geometry), sense_(sense) {
    if (geometry_ != nullptr) geometry_->add();
    if (start_ != nullptr && start_->count_edges() == 0) start_->add_edge(this);
    if (end_ != nullptr && end_->count_edges() == 0) end_->add_edge(this);
    set_param_range(nullptr);
}

EDGE::~EDGE() {
    check_destroy();
    delete bound_;
}

namespace {
// When a lost edge was the one its vertex listed for its group, another edge of the group (a
// neighbour through the edge's coedges at that vertex) takes its place; a vertex left with no
// edge at all is lost with it.
void release_vertex(VERTEX* v, EDGE* going) {
    if (v == nullptr || v->is_lost()) return;
    if (v->edge_linked(going)) {
        v->delete_edge(going);
        EDGE* replacement = nullptr;
        for (COEDGE* c : solcore_topology::partner_ring(going->coedge())) {
            COEDGE* around[2] = {c->previous(), c->next()};
            for (COEDGE* n : around) {
                if (n == nullptr || n == c || n->is_lost()) continue;
                EDGE* e = n->edge();
                if (e != nullptr && e != going && !e->is_lost() && (e->start() == v || e->end() == v))
                    replacement = replacement ? replacement : e;
            }
        }
        if (replacement != nullptr) v->add_edge(replacement);
    }
    if (v->count_edges() == 0) v->lose();
}

// While a body is lost whole, a vertex all of whose edges lie in it goes with them as it is;
// otherwise the going edge leaves its edge list.
void release_or_lose_vertex(VERTEX* v, EDGE* going) {
    if (v == nullptr || v->is_lost()) return;
    if (const BODY* whole = solcore_topology::body_lost_whole()) {
        bool within = true;
        for (int i = 0, n = v->count_edges(); i < n && within; ++i) {
            EDGE* e = v->edge(i);
            within = e != nullptr && e->coedge() != nullptr && solcore_topology::lies_in(e->coedge(), whole);
        }
        if (within) {
            v->lose();
            return;
        }
    }
    release_vertex(v, going);
}
}  // namespace

void EDGE::lose() {
    if (is_lost()) return;
    ENTITY::lose();
    if (geometry_ != nullptr) geometry_->remove();
    release_or_lose_vertex(start_, this);
    if (end_ != start_) release_or_lose_vertex(end_, this);
}

ENTITY* EDGE::owner() const { return coedge_; }

position EDGE::start_pos() const {
    return start_ != nullptr && start_->geometry() != nullptr ? start_->geometry()->coords() : position();
}
position EDGE::end_pos() const {
    return end_ != nullptr && end_->geometry() != nullptr ? end_->geometry()->coords() : position();
}
position EDGE::mid_pos() const {
    if (geometry_ != nullptr && geometry_->has_equation()) {
        double t = param_range_.mid_pt();
        return geometry_->equation().eval_position(sense_ == REVERSED ? -t : t);
    }
    return interpolate(0.5, start_pos(), end_pos());
}

int EDGE::coedge_count() const {
    return static_cast<int>(solcore_topology::partner_ring(coedge_).size());
}

void EDGE::set_start(VERTEX* start) {
    backup();
    start_ = start;
}
void EDGE::set_end(VERTEX* end) {
    backup();
    end_ = end;
}
void EDGE::set_coedge(COEDGE* coedge) {
    backup();
    coedge_ = coedge;
}
void EDGE::set_geometry(CURVE* geometry) {
    if (geometry == geometry_) return;
    backup();
    if (geometry != nullptr) geometry->add();
    CURVE* old = geometry_;
    geometry_ = geometry;
    if (old != nullptr) old->remove();
    set_param_range(nullptr);
}
void EDGE::set_sense(REVBIT sense) {
    backup();
    sense_ = sense;
    set_param_range(nullptr);
}
void EDGE::set_bound(box* b) {
    backup();
    replace_box(bound_, b);
}

// The range runs in the edge's direction: on a reversed edge a curve parameter t is the edge
// parameter -t. On a periodic curve the end is taken past the start (a whole period for an
// edge that starts and ends at one vertex).
void EDGE::set_param_range(const interval* range) {
    backup();
    if (range != nullptr) {
        param_range_ = *range;
        return;
    }
    if (geometry_ == nullptr || !geometry_->has_equation() || start_ == nullptr || end_ == nullptr) {
        param_range_ = interval(0.0, 0.0);
        return;
    }
    const curve& c = geometry_->equation();
    double s = c.param(start_pos());
    double e = c.param(end_pos());
    if (sense_ == REVERSED) {
        s = -s;
        e = -e;
    }
    double period = c.param_period();
    if (period > 0.0) {
        while (e <= s + resnor) e += period;
        while (e - s > period + resnor) e -= period;
    } else if (start_ == end_) {
        interval natural = c.param_range();
        param_range_ = sense_ == REVERSED ? -natural : natural;
        return;
    }
    param_range_ = interval(s, e);
}

// ---- VERTEX ---------------------------------------------------------------------------------
VERTEX::VERTEX(APOINT* geometry) : geometry_(geometry) {
    if (geometry_ != nullptr) geometry_->add();
}

VERTEX::~VERTEX() {
    check_destroy();
    delete bound_;
}

void VERTEX::lose() {
    if (is_lost()) return;
    ENTITY::lose();   // marked first, so that a cyclic (damaged) structure ends
    if (geometry_ != nullptr) geometry_->remove();
}

ENTITY* VERTEX::owner() const { return edge(0); }

void VERTEX::set_geometry(APOINT* geometry) {
    if (geometry == geometry_) return;
    backup();
    if (geometry != nullptr) geometry->add();
    APOINT* old = geometry_;
    geometry_ = geometry;
    if (old != nullptr) old->remove();
}

void VERTEX::set_bound(box* b) {
    backup();
    replace_box(bound_, b);
}

EDGE* VERTEX::edge(int i) const {
    if (i < 0 || i >= count_edges()) return nullptr;
    return edges_[static_cast<std::size_t>(i)];
}

void VERTEX::add_edge(EDGE* edge) {
    if (edge == nullptr || edge_linked(edge)) return;
    backup();
    edges_.push_back(edge);
}

void VERTEX::delete_edge(EDGE* edge) {
    auto found = std::find(edges_.begin(), edges_.end(), edge);
    if (found == edges_.end()) return;
    backup();
    edges_.erase(found);
}

bool VERTEX::edge_linked(const EDGE* edge) const {
    return edge != nullptr && std::find(edges_.begin(), edges_.end(), edge) != edges_.end();
}

void VERTEX::set_edge(EDGE* edge) {
    backup();
    edges_.clear();
    if (edge != nullptr) edges_.push_back(edge);
}
