// The structure of a face the result check keeps in place, recorded before the Boolean and
// compared after it, and what the open bulletin board shows the Boolean changed
// (docs/booleans.md, "Checking the result").
#include "result_check_faces_in_place.hxx"

#include <algorithm>

#include "solcore/geometry_entities.hxx"
#include "solcore/history.hxx"
#include "solcore/topology.hxx"


namespace result_check {
namespace {

// A loop longer than this is taken as broken (and its face as changed).
constexpr std::size_t longest_loop = 1000000;
// A partner ring longer than this is taken as broken: every face is then compared in full.
constexpr std::size_t longest_ring = 64;

bool same_point(const position& a, const position& b) { return a.x() == b.x() && a.y() == b.y() && a.z() == b.z(); }

bool same_range(const interval& a, const interval& b) {
    return a.start_pt() == b.start_pt() && a.end_pt() == b.end_pt();
}

template <class Geometry>
const void* equation_of(const Geometry* g) {
    return g != nullptr && g->has_equation() ? static_cast<const void*>(&g->equation()) : nullptr;
}

// Reads the entities as they stand.
struct live_view {
    template <class T>
    const T* operator()(T* e) const {
        return e;
    }
};

// Reads the entities as they were when the board opened.
struct board_view {
    const board_changes& changes;
    template <class T>
    const T* operator()(T* e) const {
        return static_cast<const T*>(changes.as_it_was(e));
    }
};

}  // namespace

// ---- what the board changed ----------------------------------------------------------------------

void board_changes::touch_loop(LOOP* l) {
    if (l == nullptr) return;
    loops_.insert(l);
    faces_.insert(l->face());
}

void board_changes::touch_edge_rings(EDGE* now, const EDGE* then) {
    // Every coedge of the edge's partner rings, as they stand and as they were (a coedge's
    // partner as it was is its first copy's): the loops of each. Rings hold a few coedges: those
    // met are looked for one by one, and a ring longer than `longest_ring` touches everything.
    std::vector<COEDGE*>& todo = ring_todo_;
    std::vector<COEDGE*>& met = ring_met_;
    todo.clear();
    met.clear();
    if (now != nullptr) todo.push_back(now->coedge());
    if (then != nullptr) todo.push_back(then->coedge());
    while (!todo.empty()) {
        COEDGE* c = todo.back();
        todo.pop_back();
        if (c == nullptr || std::find(met.begin(), met.end(), c) != met.end()) continue;
        if (met.size() >= longest_ring) {
            everything_ = true;
            return;
        }
        met.push_back(c);
        touch_loop(c->loop());
        const COEDGE* was = static_cast<const COEDGE*>(as_it_was(c));
        touch_loop(was->loop());
        todo.push_back(c->partner());
        todo.push_back(was->partner());
    }
}

std::shared_ptr<const board_changes> board_changes::read() {
    const BULLETIN_BOARD* board = current_bulletin_board();
    if (board == nullptr) return nullptr;
    auto out = std::make_shared<board_changes>();
    board_changes& c = *out;
    c.serial_ = board->serial();
    static const struct {
        int face = FACE::class_type(), loop = LOOP::class_type(), coedge = COEDGE::class_type(),
            edge = EDGE::class_type(), vertex = VERTEX::class_type(), point = APOINT::class_type(),
            curve = CURVE::class_type(), surface = SURFACE::class_type();
    } kinds;
    static_assert(FACE_LEVEL == 1 && LOOP_LEVEL == 1 && COEDGE_LEVEL == 1 && EDGE_LEVEL == 1 && VERTEX_LEVEL == 1 &&
                  APOINT_LEVEL == 1 && CURVE_LEVEL == 1 && SURFACE_LEVEL == 1);
    const std::size_t count = board->bulletins().size();
    // Only an entity's first bulletin holds it as it was when the board opened.
    pointer_set met(count / 2);
    std::vector<std::pair<EDGE*, const EDGE*>> edges;  // edges that changed: (now, as it was)
    std::vector<ENTITY*> lost;
    // A point, curve or surface whose values changed, with its uses when the board opened and
    // the entities of the board that used it then (faces, edges, vertices as their first copies,
    // or as they stand for those lost unchanged).
    struct geometry_change {
        int uses = 0;
        std::vector<std::pair<ENTITY*, const ENTITY*>> users;
    };
    std::unordered_map<const ENTITY*, geometry_change> changed_geometry;
    std::vector<std::pair<ENTITY*, const ENTITY*>> users;  // faces, edges and vertices of the board then
    users.reserve(count / 4);
    lost.reserve(count / 4);
    edges.reserve(count / 8);
    c.first_copies_.reserve(count / 8);
    pointer_set made(count / 8);  // faces, edges and vertices made in the board
    for (const BULLETIN& b : board->bulletins()) {
        if (b.type() == CREATE_BULLETIN) {
            ENTITY* e = b.new_entity_ptr();
            const int kind = e != nullptr ? e->identity(1) : 0;
            if (kind == kinds.face) c.made_.insert(e);
            if (kind == kinds.face || kind == kinds.edge || kind == kinds.vertex) made.insert(e);
            continue;
        }
        if (b.type() == DELETE_BULLETIN) {
            ENTITY* e = b.old_entity_ptr();
            const int kind = e != nullptr ? e->identity(1) : 0;
            if (kind == kinds.face || kind == kinds.loop || kind == kinds.coedge || kind == kinds.edge || kind == kinds.vertex)
                lost.push_back(e);
            // Lost as it was (no change before): it used then what it uses now.
            if ((kind == kinds.face || kind == kinds.edge || kind == kinds.vertex) && !made.contains(e) && met.insert(e))
                users.emplace_back(e, e);
            continue;
        }
        // A bulletin taken for the first attribute alone holds the entity as its next bulletin
        // does, but for that attribute (its first change of any other field takes a bulletin of
        // its own): the marks the Boolean puts on every face are passed over.
        if (b.type() != CHANGE_BULLETIN || b.attribute_chain_only()) continue;
        ENTITY* now = b.new_entity_ptr();
        const ENTITY* then = b.old_entity_ptr();
        if (now == nullptr || then == nullptr) continue;
        // Every kind read here derives from the entity base directly: one look at the kind.
        const int kind = now->identity(1);
        bool differs = false;
        if ((kind == kinds.face || kind == kinds.edge || kind == kinds.vertex) && !made.contains(now) && !met.contains(now))
            users.emplace_back(now, then);
        if (kind == kinds.face) {
            FACE* f = static_cast<FACE*>(now);
            const FACE* w = static_cast<const FACE*>(then);
            if (!met.insert(now)) continue;
            if (f->sense() != w->sense() || f->sides() != w->sides() || f->geometry() != w->geometry()) {
                c.face_values_.insert(f);
                c.faces_.insert(f);
                differs = true;
            }
            if (f->loop() != w->loop()) {
                c.loop_lists_.insert(f);
                c.faces_.insert(f);
                differs = true;
            }
        } else if (kind == kinds.loop) {
            LOOP* l = static_cast<LOOP*>(now);
            const LOOP* w = static_cast<const LOOP*>(then);
            if (!met.insert(now)) continue;
            if (l->start() != w->start() || l->face() != w->face()) {
                c.touch_loop(l);
                c.faces_.insert(w->face());
                differs = true;
            }
            if (l->next() != w->next()) {
                for (FACE* f : {l->face(), w->face()}) {
                    c.loop_lists_.insert(f);
                    c.faces_.insert(f);
                }
                differs = true;
            }
        } else if (kind == kinds.coedge) {
            COEDGE* k = static_cast<COEDGE*>(now);
            const COEDGE* w = static_cast<const COEDGE*>(then);
            if (!met.insert(now)) continue;
            if (k->next() != w->next() || k->sense() != w->sense() || k->edge() != w->edge() ||
                k->owner() != w->owner() || k->partner() != w->partner()) {
                c.touch_loop(k->loop());
                c.touch_loop(w->loop());
                differs = true;
            }
        } else if (kind == kinds.edge) {
            EDGE* e = static_cast<EDGE*>(now);
            const EDGE* w = static_cast<const EDGE*>(then);
            if (!met.insert(now)) continue;
            if (e->sense() != w->sense() || !same_range(e->param_range(), w->param_range()) ||
                e->geometry() != w->geometry() || e->start() != w->start() || e->end() != w->end()) {
                edges.emplace_back(e, w);
                differs = true;
            }
        } else if (kind == kinds.vertex) {
            if (!met.insert(now)) continue;
            if (static_cast<VERTEX*>(now)->geometry() != static_cast<const VERTEX*>(then)->geometry()) {
                c.geometry_.insert(now);
                differs = true;
            }
        } else if (kind == kinds.point) {
            if (!met.insert(now)) continue;
            if (!same_point(static_cast<APOINT*>(now)->coords(), static_cast<const APOINT*>(then)->coords())) {
                changed_geometry[now].uses = static_cast<const APOINT*>(then)->use_count();
                differs = true;
            }
        } else if (kind == kinds.curve) {
            if (!met.insert(now)) continue;
            if (equation_of(static_cast<CURVE*>(now)) != equation_of(static_cast<const CURVE*>(then))) {
                changed_geometry[now].uses = static_cast<const CURVE*>(then)->use_count();
                differs = true;
            }
        } else if (kind == kinds.surface) {
            if (!met.insert(now)) continue;
            if (equation_of(static_cast<SURFACE*>(now)) != equation_of(static_cast<const SURFACE*>(then))) {
                changed_geometry[now].uses = static_cast<const SURFACE*>(then)->use_count();
                differs = true;
            }
        }
        if (differs) c.first_copies_.emplace(now, then);
    }
    // A point, curve or surface that changed names the faces of its users when every use it had
    // when the board opened is one of the board's entities then: a face names itself, an edge its
    // partner rings, a lost vertex the rings of its edges. Any other (a use outside the board, a
    // vertex kept) leaves the faces to be searched for it (uses_changed_geometry).
    if (!changed_geometry.empty()) {
        for (const auto& [now, then] : users) {
            const int kind = now->identity(1);
            const ENTITY* used = kind == kinds.face   ? static_cast<const ENTITY*>(static_cast<const FACE*>(then)->geometry())
                                 : kind == kinds.edge ? static_cast<const ENTITY*>(static_cast<const EDGE*>(then)->geometry())
                                                      : static_cast<const ENTITY*>(static_cast<const VERTEX*>(then)->geometry());
            const auto it = changed_geometry.find(used);
            if (it != changed_geometry.end()) it->second.users.emplace_back(now, then);
        }
        for (auto& [geometry, change] : changed_geometry) {
            bool named = change.uses > 0 && static_cast<int>(change.users.size()) >= change.uses;
            for (const auto& [now, then] : change.users) {
                if (!named) break;
                const int kind = now->identity(1);
                if (kind == kinds.face) {
                    c.face_values_.insert(now);
                    c.faces_.insert(now);
                } else if (kind == kinds.edge) {
                    edges.emplace_back(static_cast<EDGE*>(now), static_cast<const EDGE*>(then));
                } else if (now->is_lost()) {
                    VERTEX* v = static_cast<VERTEX*>(now);
                    for (int i = 0; i < v->count_edges(); ++i) c.touch_edge_rings(v->edge(i), nullptr);
                } else {
                    named = false;
                }
            }
            if (!named) c.geometry_.insert(geometry);
        }
    }
    // The rings of the edges that changed, as they stand and as they were, with every first copy
    // known.
    for (const auto& [now, then] : edges) c.touch_edge_rings(now, then);
    // A lost face, loop, coedge or edge is taken as changed in every way, through its links as
    // they stand and (where it changed before it was lost) as they were. A lost vertex names the
    // rings of its edges. A point, curve or surface is lost only when nothing uses it.
    for (ENTITY* e : lost) {
        if (e == nullptr) continue;
        if (is_FACE(e)) {
            c.face_values_.insert(e);
            c.faces_.insert(e);
        } else if (is_LOOP(e)) {
            LOOP* l = static_cast<LOOP*>(e);
            c.touch_loop(l);
            for (FACE* f : {l->face(), static_cast<const LOOP*>(c.as_it_was(l))->face()}) {
                c.loop_lists_.insert(f);
                c.faces_.insert(f);
            }
        } else if (is_COEDGE(e)) {
            COEDGE* k = static_cast<COEDGE*>(e);
            c.touch_loop(k->loop());
            c.touch_loop(static_cast<const COEDGE*>(c.as_it_was(k))->loop());
        } else if (is_EDGE(e)) {
            c.touch_edge_rings(static_cast<EDGE*>(e), nullptr);
        } else if (is_VERTEX(e)) {
            VERTEX* v = static_cast<VERTEX*>(e);
            for (int i = 0; i < v->count_edges(); ++i) c.touch_edge_rings(v->edge(i), nullptr);
        }
    }
    return out;
}

bool board_changes::uses_changed_geometry(FACE* f, LOOP* only) const {
    if (geometry_.size() == 0) return false;
    if (only == nullptr && geometry_.contains(f->geometry())) return true;
    std::size_t steps = 0;
    for (LOOP* l = only != nullptr ? only : f->loop(); l != nullptr; l = only != nullptr ? nullptr : l->next()) {
        COEDGE* first = l->start();
        for (COEDGE* c = first; c != nullptr;) {
            if (++steps >= longest_loop) return true;
            if (EDGE* e = c->edge()) {
                if (geometry_.contains(e->geometry())) return true;
                for (VERTEX* v : {e->start(), e->end()})
                    if (v != nullptr && (geometry_.contains(v) || geometry_.contains(v->geometry()))) return true;
            }
            c = c->next();
            if (c == first) break;
        }
    }
    return false;
}

// ---- a face's structure --------------------------------------------------------------------------

face_structure::face_structure(FACE* face, bool loops_may_be_added) : face_(face), loops_may_be_added_(loops_may_be_added) {
    const std::shared_ptr<const board_changes> changes = scoped_board_changes();
    if (changes != nullptr && !changes->everything() && !changes->made_in_board(face) && !changes->face_touched(face) &&
        !changes->uses_changed_geometry(face) && !face->is_lost()) {
        // As it stands it is as it was when the board opened: the board's copies hold it from
        // here on. Its loops are listed for those that read them.
        board_ = changes->board();
        if (loops_may_be_added_) {
            std::size_t steps = 0;
            for (LOOP* l = face->loop(); l != nullptr; l = l->next()) {
                if (++steps >= longest_loop) {
                    valid_ = false;
                    break;
                }
                loops_.push_back(loop_record{l, 0, 0});
            }
        }
        return;
    }
    record(live_view{});
}

face_structure::face_structure(FACE* face, bool loops_may_be_added, const board_changes& as_it_was, in_full,
                               LOOP* only)
    : face_(face), loops_may_be_added_(loops_may_be_added) {
    if (only == nullptr) record(board_view{as_it_was});
    else record_loop(only, board_view{as_it_was});
}

template <class View>
void face_structure::record(const View& view) {
    const FACE* f = view(face_);
    sense_ = f->sense();
    sides_ = f->sides();
    surface_entity_ = f->geometry();
    if (surface_entity_ != nullptr) {
        const SURFACE* s = view(surface_entity_);
        if (s->has_equation()) equation_ = s->shared_equation();
    }
    std::size_t steps = 0;
    for (LOOP* l = f->loop(); l != nullptr && valid_; l = view(l)->next()) {
        if (++steps >= longest_loop) {
            valid_ = false;
            break;
        }
        record_loop(l, view);
    }
}

template <class View>
void face_structure::record_loop(LOOP* l, const View& view) {
    loop_record loop{l, coedges_.size(), 0};
    COEDGE* first = view(l)->start();
    for (COEDGE* c = first; c != nullptr;) {
        if (loop.count >= longest_loop) {
            valid_ = false;
            break;
        }
        const COEDGE* was = view(c);
        coedge_record r;
        r.coedge = c;
        r.next = was->next();
        r.sense = was->sense();
        r.edge = was->edge();
        if (EDGE* edge = r.edge) {
            const EDGE* e = view(edge);
            r.edge_sense = e->sense();
            r.low = e->param_range().start_pt();
            r.high = e->param_range().end_pt();
            r.curve_entity = e->geometry();
            if (r.curve_entity != nullptr) {
                const CURVE* k = view(r.curve_entity);
                if (k->has_equation()) r.equation = k->shared_equation();
            }
            r.start = e->start();
            r.end = e->end();
            for (auto [v, point] : {std::pair{r.start, &r.start_point}, std::pair{r.end, &r.end_point}}) {
                const VERTEX* vertex = v != nullptr ? view(v) : nullptr;
                APOINT* p = vertex != nullptr ? vertex->geometry() : nullptr;
                *point = p != nullptr ? view(p)->coords() : position(0, 0, 0);
            }
        }
        coedges_.push_back(std::move(r));
        ++loop.count;
        c = was->next();
        if (c == first) break;
    }
    loops_.push_back(loop);
}

namespace {

position vertex_point(VERTEX* v) {
    return v != nullptr && v->geometry() != nullptr ? v->geometry()->coords() : position(0, 0, 0);
}

}  // namespace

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
    if (board_ != 0) {
        const std::shared_ptr<const board_changes> now = scoped_board_changes();
        if (now == nullptr || now->board() != board_ || !valid_ || face_->is_lost()) return false;
        // Nothing of it touched: as it was. Otherwise compared in full with what it was.
        if (!now->face_touched(face_) && !now->uses_changed_geometry(face_)) return true;
        // A face the Boolean may add loops to whose loop list it changed is not unchanged (it is
        // then tested as one that gained loops, holds_its_loops), without a walk of every loop.
        if (loops_may_be_added_ && now->loop_list_touched(face_)) return false;
        return face_structure(face_, loops_may_be_added_, *now, in_full{}).unchanged();
    }
    if (!face_values_unchanged()) return false;
    LOOP* l = face_->loop();
    for (const loop_record& loop : loops_) {
        if (l != loop.loop || !loop_unchanged(loop)) return false;
        l = l->next();
    }
    return l == nullptr;
}

bool face_structure::holds_recorded_loops() const {
    // The face's loops now, each once: a recorded loop must be among them (a loop lost, or moved
    // to another face, is compared by address and never followed).
    pointer_set now(loops_.size() + 4);
    std::size_t steps = 0;
    for (LOOP* l = face_->loop(); l != nullptr && now.insert(l); l = l->next())
        if (++steps >= longest_loop) return false;
    for (const loop_record& loop : loops_)
        if (!now.contains(loop.loop) || loop.loop->face() != face_) return false;
    return true;
}

bool face_structure::holds_its_loops() const {
    if (board_ != 0) {
        const std::shared_ptr<const board_changes> now = scoped_board_changes();
        if (now == nullptr || now->board() != board_ || !valid_ || face_->is_lost()) return false;
        if (!now->face_touched(face_) && !now->uses_changed_geometry(face_)) return true;
        if (now->everything()) return face_structure(face_, loops_may_be_added_, *now, in_full{}).holds_its_loops();
        // Its sense, sides and surface as they were (a surface's equation that changed touches
        // everything).
        if (now->changed_geometry(face_->geometry())) return false;
        if (now->face_values_touched(face_)) {
            const FACE* was = static_cast<const FACE*>(now->as_it_was(face_));
            if (face_->sense() != was->sense() || face_->sides() != was->sides() || face_->geometry() != was->geometry())
                return false;
        }
        // Its loops as they were among its loops now, and each loop the board touched as it was.
        bool touched = now->loop_list_touched(face_);
        for (const loop_record& loop : loops_) {
            if (!now->loop_touched(loop.loop) && !now->uses_changed_geometry(face_, loop.loop)) continue;
            touched = true;
            face_structure was(face_, loops_may_be_added_, *now, in_full{}, loop.loop);
            if (!was.valid_ || !was.loop_unchanged(was.loops_.front())) return false;
        }
        return !touched || holds_recorded_loops();
    }
    if (!face_values_unchanged()) return false;
    if (!holds_recorded_loops()) return false;
    for (const loop_record& loop : loops_)
        if (!loop_unchanged(loop)) return false;
    return true;
}

std::vector<LOOP*> face_structure::loops() const {
    std::vector<LOOP*> out;
    out.reserve(loops_.size());
    for (const loop_record& loop : loops_) out.push_back(loop.loop);
    return out;
}

}  // namespace result_check
