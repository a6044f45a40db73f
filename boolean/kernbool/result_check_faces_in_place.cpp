// The structure of a face the result check keeps in place, recorded before the Boolean and
// compared after it (docs/booleans.md, "Checking the result").
#include "result_check_faces_in_place.hxx"
#include "result_check_pointer_set.hxx"

#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"


namespace result_check {
namespace {

// A loop longer than this is taken as broken (and its face as changed).
constexpr std::size_t longest_loop = 1000000;

bool same_point(const position& a, const position& b) { return a.x() == b.x() && a.y() == b.y() && a.z() == b.z(); }

position vertex_point(VERTEX* v) {
    return v != nullptr && v->geometry() != nullptr ? v->geometry()->coords() : position(0, 0, 0);
}

}  // namespace

face_structure::face_structure(FACE* face, bool loops_may_be_added) : face_(face), loops_may_be_added_(loops_may_be_added) {
    sense_ = face->sense();
    sides_ = face->sides();
    surface_entity_ = face->geometry();
    if (surface_entity_ != nullptr && surface_entity_->has_equation()) equation_ = surface_entity_->shared_equation();
    // Its loops and coedges counted first (links alone), so that each record is made once in
    // place: growing them coedge by coedge cost more than the records themselves.
    std::size_t loop_count = 0, coedge_count = 0;
    for (LOOP* l = face->loop(); l != nullptr && loop_count < longest_loop; l = l->next(), ++loop_count) {
        COEDGE* first = l->start();
        for (COEDGE* c = first; c != nullptr && coedge_count < longest_loop;) {
            ++coedge_count;
            c = c->next();
            if (c == first) break;
        }
    }
    loops_.reserve(loop_count);
    coedges_.reserve(coedge_count);
    for (LOOP* l = face->loop(); l != nullptr; l = l->next()) {
        loop_record loop{l, coedges_.size(), 0};
        COEDGE* first = l->start();
        for (COEDGE* c = first; c != nullptr;) {
            if (loop.count >= longest_loop) {
                valid_ = false;
                break;
            }
            coedge_record r;
            r.coedge = c;
            r.next = c->next();
            r.sense = c->sense();
            r.edge = c->edge();
            if (EDGE* e = r.edge) {
                r.edge_sense = e->sense();
                r.low = e->param_range().start_pt();
                r.high = e->param_range().end_pt();
                r.curve_entity = e->geometry();
                if (r.curve_entity != nullptr && r.curve_entity->has_equation()) r.equation = r.curve_entity->shared_equation();
                r.start = e->start();
                r.end = e->end();
                r.start_point = vertex_point(r.start);
                r.end_point = vertex_point(r.end);
            }
            coedges_.push_back(std::move(r));
            ++loop.count;
            c = c->next();
            if (c == first) break;
        }
        loops_.push_back(loop);
    }
}

bool face_structure::face_values_unchanged() const {
    // Only live links are followed from the face (which the caller found in a body): an entity
    // recorded but since lost is compared by address and never reached.
    if (!valid_ || face_->is_lost()) return false;
    if (face_->sense() != sense_ || face_->sides() != sides_ || face_->geometry() != surface_entity_) return false;
    return surface_entity_ == nullptr ||
           (surface_entity_->has_equation() ? &surface_entity_->equation() : nullptr) == equation_.get();
}

bool face_structure::loop_unchanged(const loop_record& loop) const {
    LOOP* l = loop.loop;
    // A loop, coedge or edge lost while the face still links it is gone with the next flush: the
    // face is not as it was, whatever values it still holds.
    if (l->is_lost()) return false;
    COEDGE* c = l->start();
    for (std::size_t i = loop.first; i < loop.first + loop.count; ++i) {
        const coedge_record& r = coedges_[i];
        if (c != r.coedge || c->is_lost() || c->loop() != l || c->next() != r.next || c->sense() != r.sense ||
            c->edge() != r.edge)
            return false;
        if (EDGE* e = c->edge()) {
            if (e->is_lost() || e->sense() != r.edge_sense || e->param_range().start_pt() != r.low ||
                e->param_range().end_pt() != r.high || e->geometry() != r.curve_entity || e->start() != r.start ||
                e->end() != r.end)
                return false;
            if (r.curve_entity != nullptr &&
                (r.curve_entity->has_equation() ? &r.curve_entity->equation() : nullptr) != r.equation.get())
                return false;
            if (!same_point(vertex_point(e->start()), r.start_point) || !same_point(vertex_point(e->end()), r.end_point))
                return false;
        }
        c = c->next();
    }
    // The loop closes where it did.
    return loop.count == 0 || c == coedges_[loop.first].coedge;
}

bool face_structure::unchanged() const {
    if (!face_values_unchanged()) return false;
    LOOP* l = face_->loop();
    for (const loop_record& loop : loops_) {
        if (l != loop.loop || !loop_unchanged(loop)) return false;
        l = l->next();
    }
    return l == nullptr;
}

bool face_structure::holds_its_loops() const {
    if (!face_values_unchanged()) return false;
    // The recorded loops must be among the face's loops now (a loop lost, or moved to another
    // face, is compared by address and never followed). A Boolean that adds loops leaves the old
    // ones in their order, so they are looked for first as a run in order along the chain; only
    // where that fails are the face's loops now gathered, each once, and each recorded loop looked
    // for among them.
    const loop_record* const recorded = loops_.begin();
    std::size_t found = 0, steps = 0;
    for (LOOP* l = face_->loop(); l != nullptr && found < loops_.size(); l = l->next()) {
        if (++steps >= longest_loop) break;
        if (l == recorded[found].loop) ++found;
    }
    if (found < loops_.size()) {
        pointer_set now(loops_.size() + 4);
        steps = 0;
        for (LOOP* l = face_->loop(); l != nullptr && now.insert(l); l = l->next())
            if (++steps >= longest_loop) return false;
        for (const loop_record& loop : loops_)
            if (!now.contains(loop.loop)) return false;
    }
    for (const loop_record& loop : loops_)
        if (loop.loop->face() != face_ || !loop_unchanged(loop)) return false;
    return true;
}

std::vector<LOOP*> face_structure::loops() const {
    std::vector<LOOP*> out;
    out.reserve(loops_.size());
    for (const loop_record& loop : loops_) out.push_back(loop.loop);
    return out;
}

}  // namespace result_check
