// The faces a Boolean leaves as they were, as the result check finds them (fingerprints and the
// inputs' faces), and volumes summed face by face with the terms of unchanged faces kept.
// See docs/booleans.md, "Checking the result".
#include "result_check_kept_faces.hxx"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>

#include "crossor/mass_props.hxx"
#include "solcore/copy.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/straight.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_differentials.hxx"
#include "solcore/topology_queries.hxx"
#include "solcore/torus.hxx"

namespace result_check {
namespace {

// A loop longer than this is taken as broken: its face gets a fingerprint that matches nothing.
constexpr int longest_loop = 1000000;

void push(std::vector<double>& v, const position& p) {
    v.push_back(p.x());
    v.push_back(p.y());
    v.push_back(p.z());
}
void push(std::vector<double>& v, const vector& d) {
    v.push_back(d.x());
    v.push_back(d.y());
    v.push_back(d.z());
}

// The coedge's values: sense, ends and middle, and the face's outward normal at the middle. A
// coedge without a curve (an apex) gives its vertex.
void push_coedge(std::vector<double>& v, COEDGE* c, FACE* face, const transf* t) {
    v.push_back(c->sense() == FORWARD ? 1.0 : -1.0);
    EDGE* e = c->edge();
    if (e == nullptr || e->geometry() == nullptr) {
        v.push_back(0.0);
        push(v, coedge_start_pos(c, t));
        return;
    }
    v.push_back(1.0);
    const interval range = coedge_param_range(c);
    for (double f : {0.0, 0.5, 1.0}) push(v, coedge_param_pos(c, range.interpolate(f), t));
    push(v, vector(coedge_param_norm(c, range.mid_pt(), t, face)));
}

// The coedge's sense, its edge's parameter range and its vertices, and its point at the middle
// (model space, by t): the values a split, a merge or a moved vertex changes. False (matching
// nothing) for a coedge without a curve, without vertices or with an unbounded range.
bool coedge_values(COEDGE* c, const transf* t, std::array<double, 12>& v) {
    EDGE* e = c->edge();
    if (e == nullptr || e->geometry() == nullptr || e->start() == nullptr || e->end() == nullptr) return false;
    const interval range = coedge_param_range(c);
    if (!range.finite()) return false;
    v[0] = c->sense() == FORWARD ? 1.0 : -1.0;
    v[1] = range.low();
    v[2] = range.high();
    std::size_t at = 3;
    auto put = [&](const position& p) {
        v[at++] = p.x();
        v[at++] = p.y();
        v[at++] = p.z();
    };
    for (VERTEX* vertex : {e->start(), e->end()}) {
        if (vertex->geometry() == nullptr) return false;
        const position p = vertex->geometry()->coords();
        put(t != nullptr ? p * *t : p);
    }
    put(coedge_param_pos(c, range.mid_pt(), t));
    return true;
}

// Whether coedge_values gives the coedge values (it has a curve, vertices with points and a
// bounded range), without finding them.
bool has_coedge_values(COEDGE* c) {
    EDGE* e = c->edge();
    if (e == nullptr || e->geometry() == nullptr || e->start() == nullptr || e->end() == nullptr) return false;
    if (e->start()->geometry() == nullptr || e->end()->geometry() == nullptr) return false;
    return coedge_param_range(c).finite();
}

template <class Values>
bool same_values(const Values& a, const Values& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(std::fabs(a[i] - b[i]) <= resabs)) return false;  // a NaN matches nothing
    return true;
}

// A face without loops covers its surface: points and outward normals at fixed places of the
// surface's parameter box.
void push_surface(std::vector<double>& v, FACE* face, const transf* t) {
    const surface& s = face->geometry()->equation();
    const par_box range = s.param_range();
    if (!range.finite()) {
        v.push_back(std::nan(""));  // matches nothing
        return;
    }
    for (const double f : {0.2, 0.5, 0.7}) {
        const par_pos uv(range.u_range().interpolate(f), range.v_range().interpolate(1.0 - f * f));
        position p = s.eval_position(uv);
        vector n = vector(s.eval_normal(uv));
        if (face->sense() == REVERSED) n = -n;
        if (t != nullptr) {
            p = p * *t;
            n = n * *t;
            // A scaling transform scales the vector: the normal in model space is its direction.
            if (n.len() > 0.0) n = n / n.len();
        }
        push(v, p);
        push(v, n);
    }
}

}  // namespace

face_fingerprint fingerprint_of(FACE* face, const transf* t) {
    face_fingerprint fp;
    std::vector<double>& v = fp.values;
    v.reserve(64);
    if (face == nullptr || face->geometry() == nullptr) {
        v.push_back(std::nan(""));
        return fp;
    }
    v.push_back(face->sense() == FORWARD ? 1.0 : -1.0);
    v.push_back(face->sides() == SINGLE_SIDED ? 1.0 : 2.0);
    v.push_back(static_cast<double>(face->geometry()->equation().type()));
    if (face->loop() == nullptr) push_surface(v, face, t);
    for (LOOP* l = face->loop(); l != nullptr; l = l->next()) {
        v.push_back(-1.0);  // a loop starts
        COEDGE* first = l->start();
        COEDGE* c = first;
        for (int steps = 0; c != nullptr; ++steps) {
            if (steps >= longest_loop) {
                v.push_back(std::nan(""));
                break;
            }
            push_coedge(v, c, face, t);
            c = c->next();
            if (c == first) break;
        }
    }
    return fp;
}

namespace {

// The number of values fingerprint_of gives the face, from its topology alone: its sense,
// sides and surface kind; the points and normals of a face without loops; for every loop its
// start and for every coedge its sense and kind with its vertex (no curve) or its three points
// and normal.
std::size_t fingerprint_length(FACE* face) {
    if (face == nullptr || face->geometry() == nullptr) return 1;
    std::size_t n = 3;
    if (face->loop() == nullptr) n += face->geometry()->equation().param_range().finite() ? 18 : 1;
    for (LOOP* l = face->loop(); l != nullptr; l = l->next()) {
        ++n;
        COEDGE* first = l->start();
        COEDGE* c = first;
        for (int steps = 0; c != nullptr; ++steps) {
            if (steps >= longest_loop) {
                ++n;
                break;
            }
            n += c->edge() == nullptr || c->edge()->geometry() == nullptr ? 5 : 14;
            c = c->next();
            if (c == first) break;
        }
    }
    return n;
}

}  // namespace

namespace {
thread_local fingerprint_scope* innermost_scope = nullptr;
}  // namespace

fingerprint_scope::fingerprint_scope() : outer_(innermost_scope) { innermost_scope = this; }
fingerprint_scope::~fingerprint_scope() { innermost_scope = outer_; }

const face_fingerprint& fingerprint_scope::of(FACE* face, const transf* t) {
    const auto it = known_.find(face);
    if (it != known_.end()) return it->second;
    return known_.emplace(face, fingerprint_of(face, t)).first->second;
}

face_fingerprint scoped_fingerprint_of(FACE* face, const transf* t) {
    return innermost_scope != nullptr ? innermost_scope->of(face, t) : fingerprint_of(face, t);
}

bool same_shape(const face_fingerprint& a, const face_fingerprint& b) { return same_values(a.values, b.values); }

std::vector<COEDGE*> loop_coedges(LOOP* loop) {
    std::vector<COEDGE*> out;
    COEDGE* first = loop->start();
    COEDGE* c = first;
    for (int steps = 0; c != nullptr && steps < longest_loop; ++steps) {
        out.push_back(c);
        c = c->next();
        if (c == first) break;
    }
    return out;
}

std::vector<FACE*> faces_of(ENTITY* owner) {
    ENTITY_LIST list;
    get_faces(owner, list);
    std::vector<FACE*> out;
    for (int i = 0; i < list.count(); ++i) out.push_back(static_cast<FACE*>(list[i]));
    return out;
}

namespace {

const transf* transform_of_body(BODY* body) {
    return body->transform() != nullptr ? &body->transform()->transform() : nullptr;
}

// The coedge's start vertex (placed by t), read from the vertex; the start of its curve for a
// coedge whose vertex has no point.
position start_vertex_pos(COEDGE* c, const transf* t) {
    VERTEX* v = c->start();
    if (v == nullptr || v->geometry() == nullptr) return coedge_start_pos(c, t);
    const position p = v->geometry()->coords();
    return t != nullptr ? p * *t : p;
}

// Whether the copy (model space) has the face's sense, surface kind, loops and coedge counts, and
// each loop's first vertex where the face (placed by t) has it: the copy made of the same face.
bool same_outline(FACE* face, const transf* t, FACE* copy) {
    if (face->sense() != copy->sense() || (face->geometry() == nullptr) != (copy->geometry() == nullptr)) return false;
    if (face->geometry() != nullptr && face->geometry()->equation().type() != copy->geometry()->equation().type())
        return false;
    LOOP* a = face->loop();
    LOOP* b = copy->loop();
    for (; a != nullptr && b != nullptr; a = a->next(), b = b->next()) {
        if ((a->start() == nullptr) != (b->start() == nullptr)) return false;
        if (a->start() == nullptr) continue;
        if ((start_vertex_pos(a->start(), t) - start_vertex_pos(b->start(), nullptr)).len() > resabs) return false;
        int counted = 0;
        COEDGE* ca = a->start();
        COEDGE* cb = b->start();
        do {
            ca = ca->next();
            cb = cb->next();
            if (ca == nullptr || cb == nullptr || ++counted >= longest_loop) return false;
        } while ((ca != a->start()) && (cb != b->start()));
        if ((ca == a->start()) != (cb == b->start())) return false;
    }
    return a == nullptr && b == nullptr;
}

}  // namespace

void give_copy_face_boxes(BODY* original, BODY* copy) {
    if (original == nullptr || copy == nullptr || copy->transform() != nullptr) return;
    const transf* t = transform_of_body(original);
    // Boxes follow a transform that only moves and scales (as solcore's cache moves them).
    if (t != nullptr && (t->rotate() || t->reflect() || t->shear())) return;
    const std::vector<FACE*> faces = faces_of(original), copies = faces_of(copy);
    if (faces.size() != copies.size()) return;
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (copies[i]->bound() == nullptr && same_outline(faces[i], t, copies[i]))
            copies[i]->set_bound(new box(get_face_box(faces[i], t)));
}

kept_faces::kept_faces(BODY* tool, BODY* tool_copy, BODY* blank, BODY* blank_copy) {
    if (tool == nullptr || tool_copy == nullptr || blank == nullptr || blank_copy == nullptr) return;
    input_faces_as_they_were inputs[2];
    for (const bool from_blank : {false, true}) {
        input_faces_as_they_were& in = inputs[from_blank ? 1 : 0];
        in.original = from_blank ? blank : tool;
        in.faces = faces_of(in.original);
        in.as_they_were = faces_of(from_blank ? blank_copy : tool_copy);
    }
    gather(inputs[0], inputs[1]);
    // The copies' boxes, found from their faces' boxes (kept on the faces by gather).
    if (known_) {
        tool_box_ = get_body_box(tool_copy);
        blank_box_ = get_body_box(blank_copy);
    }
}

kept_faces::kept_faces(const input_faces_as_they_were& tool, const input_faces_as_they_were& blank) {
    if (tool.original == nullptr || blank.original == nullptr) return;
    gather(tool, blank);
}

namespace {

// The slot of a face's address in a table of `slots` (a power of two) entries.
std::size_t slot_of(const FACE* f, std::size_t slots) {
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(f) * 0x9E3779B97F4A7C15ull) >> 32) & (slots - 1);
}

}  // namespace

std::size_t kept_faces::index_of(const FACE* original) const {
    const std::size_t slots = by_original_.size();
    if (slots == 0 || original == nullptr) return faces_.size();
    for (std::size_t at = slot_of(original, slots); by_original_[at].first != nullptr; at = (at + 1) & (slots - 1))
        if (by_original_[at].first == original) return by_original_[at].second;
    return faces_.size();
}

void kept_faces::gather(const input_faces_as_they_were& tool, const input_faces_as_they_were& blank) {
    faces_.reserve(tool.faces.size() + blank.faces.size());
    for (const bool from_blank : {false, true}) {
        const input_faces_as_they_were& in = from_blank ? blank : tool;
        const std::vector<FACE*>& originals = in.faces;
        const std::vector<FACE*>& copies = in.as_they_were;
        if (originals.size() != copies.size()) return;
        const transf* t = transform_of_body(in.original);
        std::size_t next_in_place = 0;
        for (std::size_t i = 0; i < originals.size(); ++i) {
            input_face f;
            f.original = originals[i];
            f.copy = copies[i];
            f.from_blank = from_blank;
            if (copies[i] == originals[i]) {
                // Kept in place (in model space): judged by its structure, never sampled beside
                // its edges.
                if (t != nullptr || in.in_place == nullptr || next_in_place >= in.in_place->size() ||
                    (*in.in_place)[next_in_place].face() != originals[i])
                    return;
                f.in_place = &(*in.in_place)[next_in_place++];
                f.bounds = get_face_box(originals[i]);
                // A face the Boolean may add loops to is sampled beside its new edges: its old
                // coedges are known as they were from its structure, which proves them unchanged
                // (unchanged_coedge_kept_apart); nothing is recorded of them here, and a coedge
                // met where that is not proved matches nothing (coedge_kept_apart).
                faces_.push_back(std::move(f));
                continue;
            }
            f.shape_length = fingerprint_length(originals[i]);
            // The copy is in model space: it must be the original's face as it stands there.
            if (!same_outline(originals[i], t, copies[i])) return;
            // An original without a transform lies where its copy does: its box, found already
            // for the Boolean, is the copy's.
            if (t == nullptr && copies[i]->bound() == nullptr) copies[i]->set_bound(new box(get_face_box(originals[i])));
            f.bounds = get_face_box(copies[i]);
            record_coedges(originals[i], t, from_blank);
            faces_.push_back(std::move(f));
        }
        if (in.in_place != nullptr && next_in_place != in.in_place->size()) return;
    }
    tool_box_ = tool.bounds;
    blank_box_ = blank.bounds;
    std::size_t slots = 16;
    while (slots < 2 * faces_.size()) slots *= 2;
    by_original_.assign(slots, {nullptr, 0});
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        // The first of two entries for one face is kept, as a map keeps its first.
        std::size_t at = slot_of(faces_[i].original, slots);
        while (by_original_[at].first != nullptr && by_original_[at].first != faces_[i].original) at = (at + 1) & (slots - 1);
        if (by_original_[at].first == nullptr) by_original_[at] = {faces_[i].original, i};
    }
    known_ = true;
}

void kept_faces::record_coedges(FACE* face, const transf* t, bool from_blank) {
    for (LOOP* l = face->loop(); l != nullptr; l = l->next())
        for (COEDGE* c : loop_coedges(l)) {
            coedge_shape& shape = coedges_[c];
            shape.valid = coedge_values(c, t, shape.values);
            shape.from_blank = from_blank;
        }
}

const input_face* kept_faces::unchanged_input_face(FACE* result_face, const transf* t) const {
    if (!known_) return nullptr;
    const std::size_t at = index_of(result_face);
    if (at == faces_.size()) return nullptr;
    const input_face& f = faces_[at];
    if (f.in_place != nullptr) return f.in_place->unchanged() ? &f : nullptr;
    // A face with another count of loops or coedges (a face cut by a new hole) has another
    // fingerprint: told from its topology, without evaluating it.
    if (fingerprint_length(result_face) != f.shape_length) return nullptr;
    return same_shape(scoped_fingerprint_of(f.copy, nullptr), scoped_fingerprint_of(result_face, t)) ? &f : nullptr;
}

bool kept_faces::coedge_kept_apart(COEDGE* coedge, const transf* t, double margin) const {
    if (!known_ || coedge->edge() == nullptr) return false;
    const auto it = coedges_.find(coedge);
    if (it == coedges_.end() || !it->second.valid) return false;
    std::array<double, 12> now{};
    if (!coedge_values(coedge, t, now) || !same_values(it->second.values, now)) return false;
    return apart(get_edge_box(coedge->edge(), t), it->second.from_blank ? tool_box_ : blank_box_, margin);
}

bool kept_faces::unchanged_coedge_kept_apart(COEDGE* coedge, const transf* t, double margin) const {
    if (!known_ || coedge->edge() == nullptr || !has_coedge_values(coedge)) return false;
    return apart(get_edge_box(coedge->edge(), t), tool_box_, margin);
}

bool apart(const box& face_box, const box& other, double margin) {
    if (face_box.empty() || !face_box.finite()) return false;
    if (other.empty()) return true;
    return !(face_box.enlarged(margin) && other);
}

// ---- volumes face by face ---------------------------------------------------------------------

namespace {

// A face's (or a loop's) terms measured so far, about up to two roots: the result check measures
// the result about two planes (see check_result_volume), and each keeps its terms.
struct rooted_term {
    position root;
    double accuracy = 0.0;
    face_volume_term term;
    bool set = false;
};
struct measured_term {
    face_fingerprint shape;
    std::array<rooted_term, 2> at;
};

bool same_root(const position& a, const position& b);

// The term kept about the root, measured to the accuracy asked or better; null when none is.
const face_volume_term* kept_term(const measured_term& m, const position& root, double accuracy) {
    for (const rooted_term& r : m.at)
        if (r.set && same_root(r.root, root) && r.accuracy <= accuracy) return &r.term;
    return nullptr;
}

// Keeps the term about the root in the store's entry for `key`: beside the term about another
// root when the shape is the one kept, in place of everything kept otherwise. It is kept for the
// accuracy it met, when that is finer than the one asked (its error against its volume): the
// result check's coarse measurement of a face that met 1e-6 stands for its fine one.
template <class Key>
void keep_term(std::unordered_map<const Key*, measured_term>& store, const Key* key, face_fingerprint&& shape,
               const position& root, double accuracy, const face_volume_term& term) {
    if (!term.unbounded && std::fabs(term.volume) > 0.0 && term.error / std::fabs(term.volume) < accuracy)
        accuracy = term.error / std::fabs(term.volume);
    measured_term& m = store[key];
    if (!same_shape(m.shape, shape) || m.shape.values.empty()) {
        m = measured_term{};
        m.shape = std::move(shape);
    }
    rooted_term* slot = nullptr;
    for (rooted_term& r : m.at)
        if (r.set && same_root(r.root, root)) slot = &r;
    if (slot == nullptr) {
        // The older term goes: the newest is kept first.
        m.at[1] = m.at[0];
        slot = &m.at[0];
    }
    *slot = rooted_term{root, accuracy, term, true};
}

// The kept term of `key` about the root, when its shape is `shape`.
template <class Key>
const face_volume_term* find_kept_term(const std::unordered_map<const Key*, measured_term>& store, const Key* key,
                                       const face_fingerprint& shape, const position& root, double accuracy) {
    const auto it = store.find(key);
    if (it == store.end() || !same_shape(it->second.shape, shape)) return nullptr;
    return kept_term(it->second, root, accuracy);
}

// The terms measured so far, by face. A face lost and another made in its place is told apart
// by its shape; the store is emptied when it grows past a bound.
constexpr std::size_t most_kept_terms = 20000;
thread_local std::unordered_map<const FACE*, measured_term> measured_terms;

// How far a plane's normal may lean off a level direction, or a cylinder's axis off z, as parts
// of a unit vector, and the face still be taken as level (the term's error bounds the lean):
// the rounding of a rotation into place, far below any accuracy asked.
constexpr double level_rounding = 1e-12;
// The relative rounding error allowed a term found in closed form from its pieces.
constexpr double closed_form_rounding = 1e-13;

bool same_root(const position& a, const position& b) { return a.x() == b.x() && a.y() == b.y() && a.z() == b.z(); }

// The terms of plane faces' loops measured so far, by loop, bounded as the faces' store is.
thread_local std::unordered_map<const LOOP*, measured_term> measured_loop_terms;

// A loop's shape as values in model space: its face's sense, sides and surface kind, and the
// loop's coedges as a face's fingerprint holds them.
face_fingerprint loop_fingerprint(FACE* face, LOOP* loop, const transf* t) {
    face_fingerprint fp;
    std::vector<double>& v = fp.values;
    v.push_back(face->sense() == FORWARD ? 1.0 : -1.0);
    v.push_back(face->sides() == SINGLE_SIDED ? 1.0 : 2.0);
    v.push_back(static_cast<double>(face->geometry()->equation().type()));
    const std::vector<COEDGE*> coedges = loop_coedges(loop);
    if (coedges.empty() || coedges.size() >= static_cast<std::size_t>(longest_loop)) v.push_back(std::nan(""));
    for (COEDGE* c : coedges) push_coedge(v, c, face, t);
    return fp;
}

// The loop's term alone: the loop copied onto a face of its own on the same surface, with the
// face's sense and sides, measured, and lost again.
face_volume_term single_loop_term(FACE* face, LOOP* loop, const transf* t, const plane& about, double accuracy) {
    LOOP* copy = static_cast<LOOP*>(copy_entity_from_entity(loop));
    if (copy == nullptr) return face_volume_term{0.0, 0.0, /*unbounded=*/true};
    FACE* single = new FACE(copy, nullptr, face->geometry(), face->sense());
    single->set_sides(face->sides());
    struct lost_on_exit {
        FACE* face;
        ~lost_on_exit() { delete_entity(face); }
    } lost{single};
    return face_volume_pr(single, t, about, accuracy);
}

// A plane face of one loop: its term is its loop's, kept for the loop too, so that a face cut
// by a hole inside it later measures the hole alone.
void remember_single_loop_term(FACE* face, const transf* t, const position& root, double accuracy,
                               const face_volume_term& term) {
    if (face->geometry()->equation().type() != plane_type || face->loop() == nullptr || face->loop()->next() != nullptr)
        return;
    if (measured_loop_terms.size() > most_kept_terms) measured_loop_terms.clear();
    keep_term(measured_loop_terms, face->loop(), loop_fingerprint(face, face->loop(), t), root, accuracy, term);
}

// The term of a plane face of several loops as the sum of its loops' terms: on a plane the
// face's integral is one along its boundary, loop by loop (a hole's term is negative), so a
// loop measured before, with the same shape, about the same root and to the accuracy asked or
// better, is taken again. A plate drilled hole by hole measures each new hole once, not its
// face again with every hole. None for other faces, and for a face without a bounded box.
std::optional<face_volume_term> plane_face_closed_term(FACE* face, const transf* t, const position& root, LOOP* only);

// The sum of the terms of the given loops of the plane face.
face_volume_term plane_term_of_loops(FACE* face, const std::vector<LOOP*>& loops, const transf* t, const plane& about,
                                     const position& root, double accuracy) {
    if (measured_loop_terms.size() > most_kept_terms) measured_loop_terms.clear();
    face_volume_term sum;
    for (LOOP* loop : loops) {
        face_volume_term term;
        // A loop of straights or one whole ellipse has its term in closed form.
        if (const std::optional<face_volume_term> exact = plane_face_closed_term(face, t, root, loop)) {
            sum.volume += exact->volume;
            sum.error += exact->error;
            sum.projected += exact->projected;
            sum.projected_error += exact->projected_error;
            continue;
        }
        face_fingerprint shape = loop_fingerprint(face, loop, t);
        if (const face_volume_term* kept = find_kept_term(measured_loop_terms, loop, shape, root, accuracy)) {
            term = *kept;
        } else {
            term = single_loop_term(face, loop, t, about, accuracy);
            keep_term(measured_loop_terms, loop, std::move(shape), root, accuracy, term);
        }
        sum.volume += term.volume;
        sum.error += term.error;
        sum.projected += term.projected;
        sum.projected_error += term.projected_error;
        sum.unbounded = sum.unbounded || term.unbounded;
    }
    return sum;
}

std::optional<face_volume_term> plane_term_by_loops(FACE* face, const transf* t, const plane& about,
                                                    const position& root, double accuracy) {
    if (face->geometry()->equation().type() != plane_type || face->loop() == nullptr || face->loop()->next() == nullptr)
        return std::nullopt;
    const box bounds = get_face_box(face, t);
    if (bounds.empty() || !bounds.finite()) return std::nullopt;
    std::vector<LOOP*> loops;
    for (LOOP* loop = face->loop(); loop != nullptr; loop = loop->next()) loops.push_back(loop);
    return plane_term_of_loops(face, loops, t, about, root, accuracy);
}

}  // namespace

namespace {

// The term of a face without loops on a whole sphere or ring torus, in closed form: a closed
// surface's term about any plane is the volume it encloses (negative when its normal points
// in). None for other faces, and under a transform that reflects or shears.
std::optional<face_volume_term> closed_surface_term(FACE* face, const transf* t) {
    if (face->loop() != nullptr || face->geometry() == nullptr) return std::nullopt;
    if (t != nullptr && (t->reflect() || t->shear())) return std::nullopt;
    const double scale = t != nullptr ? t->scaling() : 1.0;
    const surface& s = face->geometry()->equation();
    double enclosed = 0.0;
    if (s.type() == sphere_type) {
        const double r = static_cast<const sphere&>(s).radius() * scale;
        enclosed = (r < 0 ? -1.0 : 1.0) * 4.0 / 3.0 * std::numbers::pi * std::fabs(r * r * r);
    } else if (s.type() == torus_type) {
        const torus& tor = static_cast<const torus&>(s);
        const double major = tor.major_radius() * scale, minor = tor.minor_radius() * scale;
        if (!(major > std::fabs(minor)) || minor == 0.0) return std::nullopt;  // apple, lemon or degenerate
        enclosed = (minor < 0 ? -1.0 : 1.0) * 2.0 * std::numbers::pi * std::numbers::pi * major * minor * minor;
    } else {
        return std::nullopt;
    }
    face_volume_term term;
    term.volume = face->sense() == REVERSED ? -enclosed : enclosed;
    return term;
}

// The term of a face whose outward normal is everywhere normal to z (a plane face along z, a
// cylinder about an axis along z): the integrand holds the normal's z part, so the term is
// zero, up to the rounding of a normal or axis a transform turned into place, which the error
// bounds (that part times an area bound, a box's diagonal squared or the cylinder's
// circumference times the diagonal, times the farthest height above the root's plane). None
// for other faces, under a transform that shears, or for a face without a bounded box.
std::optional<face_volume_term> level_face_term(FACE* face, const transf* t, const position& root) {
    if (t != nullptr && t->shear()) return std::nullopt;
    const surface& s = face->geometry()->equation();
    vector across;  // the normal of a plane, the axis of a cylinder
    double area_per_length = 0.0;
    if (s.type() == plane_type) {
        across = vector(static_cast<const plane&>(s).normal());
    } else if (s.type() == cone_type && static_cast<const cone&>(s).cylinder()) {
        const cone& c = static_cast<const cone&>(s);
        across = vector(c.direction());
        area_per_length = 2.0 * std::numbers::pi * c.major_axis().len() * std::max(1.0, std::fabs(c.radius_ratio()));
    } else {
        return std::nullopt;
    }
    if (t != nullptr) across = across * *t;
    if (across.len() == 0.0) return std::nullopt;
    const double z_part = across.z() / across.len();
    const bool level = s.type() == plane_type ? std::fabs(z_part) <= level_rounding : 1.0 - std::fabs(z_part) <= level_rounding;
    if (!level) return std::nullopt;
    const box b = get_face_box(face, t);
    if (b.empty() || !b.finite()) return std::nullopt;
    const double height = std::max(std::fabs(b.low().z() - root.z()), std::fabs(b.high().z() - root.z()));
    const double diagonal = b.diagonal();
    const double scale = t != nullptr ? t->scaling() : 1.0;
    const double area = s.type() == plane_type ? diagonal * diagonal : area_per_length * scale * diagonal;
    // The normal's z part: the plane's own, or at most the axis's tilt for a cylinder.
    const double normal_z = s.type() == plane_type ? std::fabs(z_part) : std::sqrt(std::max(0.0, 1.0 - z_part * z_part));
    face_volume_term term;
    term.error = normal_z * area * height;
    term.projected_error = normal_z * area;
    return term;
}

// The signed area and first moment of the region a closed boundary bounds in a plane, summed
// as the triangles from a point O of the plane to each piece of the boundary: a straight piece
// from a to b adds the triangle (O, a, b), a whole ellipse (its axes A and B, run forward) its
// disc. Signed about the normal n: positive where the boundary runs anticlockwise about it.
struct planar_moments {
    double area = 0.0;
    vector first;         // the integral of (p - origin) over the region
    double magnitude = 0.0;  // the sum of the pieces' absolute areas, the scale of the rounding
    void add(double piece, const position& centroid) {
        area += piece;
        first = first + piece * (centroid - position(0, 0, 0));
        magnitude += std::fabs(piece);
    }
};

// Adds the loop's pieces: every coedge a straight, or one coedge running once round an
// ellipse. False for any other loop (arcs, splines), whose region has no closed form here.
bool add_loop_moments(LOOP* loop, const transf* t, const position& o, const unit_vector& n, planar_moments& m) {
    const std::vector<COEDGE*> coedges = loop_coedges(loop);
    if (coedges.empty() || coedges.size() >= static_cast<std::size_t>(longest_loop)) return false;
    for (COEDGE* c : coedges) {
        EDGE* e = c->edge();
        if (e == nullptr || e->geometry() == nullptr) return false;
        const curve& cur = e->geometry()->equation();
        if (cur.type() == straight_type) {
            const position a = coedge_start_pos(c, t), b = coedge_end_pos(c, t);
            const double piece = 0.5 * (n % ((a - o) * (b - o)));
            m.add(piece, position(0, 0, 0) + ((o - position(0, 0, 0)) + (a - position(0, 0, 0)) + (b - position(0, 0, 0))) / 3.0);
            continue;
        }
        if (cur.type() != ellipse_type || coedges.size() != 1) return false;
        const ellipse& el = static_cast<const ellipse&>(cur);
        const interval range = e->param_range();
        const double turn = 2.0 * std::numbers::pi;
        if (!range.finite() || std::fabs(range.length() - turn) > 1e-12 * turn) return false;
        const vector major = el.major_axis() * t, minor = el.minor_axis() * t;
        const bool backwards = (e->sense() == REVERSED) != (c->sense() == REVERSED);
        const double piece = (backwards ? -1.0 : 1.0) * std::numbers::pi * (n % (major * minor));
        m.add(piece, el.centre() * t);
    }
    return true;
}

// The term of a plane face bounded by straights and whole ellipses, in closed form: its
// outward normal's z part times the integral of the height above the root's plane over the
// face, from the face's signed area and first moment; with `only`, the term of that loop alone
// (on a plane the face's term is the sum of its loops'). None for other faces and loops, and
// under a transform that reflects, shears or scales by a negative factor.
std::optional<face_volume_term> plane_face_closed_term(FACE* face, const transf* t, const position& root,
                                                       LOOP* only) {
    const surface& s = face->geometry()->equation();
    if (s.type() != plane_type || face->loop() == nullptr) return std::nullopt;
    if (t != nullptr && (t->reflect() || t->shear() || !(t->scaling() > 0.0))) return std::nullopt;
    const plane& pl = static_cast<const plane&>(s);
    vector normal = vector(pl.normal()) * t;
    if (face->sense() == REVERSED) normal = -normal;
    if (normal.len() == 0.0) return std::nullopt;
    const unit_vector n = normalise(normal);
    const position o = pl.root_point() * t;
    planar_moments m;
    for (LOOP* loop = face->loop(); loop != nullptr; loop = loop->next())
        if ((only == nullptr || loop == only) && !add_loop_moments(loop, t, o, n, m)) return std::nullopt;
    const box b = get_face_box(face, t);
    if (b.empty() || !b.finite()) return std::nullopt;
    const double height = std::max(std::fabs(b.low().z() - root.z()), std::fabs(b.high().z() - root.z()));
    face_volume_term term;
    term.volume = n.z() * (m.first.z() - root.z() * m.area);
    // Rounding only: each piece's area and centroid are exact.
    term.error = closed_form_rounding * m.magnitude * (height + b.diagonal());
    term.projected = n.z() * m.area;
    term.projected_error = closed_form_rounding * m.magnitude;
    return term;
}

// A loop of one coedge running once round a circle, in model space: its centre, radius and
// the axis it runs anticlockwise about. None for other loops.
struct circle_loop {
    position centre;
    double radius = 0.0;
    vector axis;
};
std::optional<circle_loop> whole_circle(LOOP* loop, const transf* t) {
    COEDGE* coedge = loop->start();
    if (coedge == nullptr || coedge->next() != coedge) return std::nullopt;
    EDGE* e = coedge->edge();
    if (e == nullptr || e->geometry() == nullptr || e->geometry()->equation().type() != ellipse_type) return std::nullopt;
    const ellipse& circle = static_cast<const ellipse&>(e->geometry()->equation());
    const interval range = e->param_range();
    const double turn = 2.0 * std::numbers::pi;
    if (std::fabs(circle.radius_ratio() - 1.0) > 1e-12 || !range.finite() || std::fabs(range.length() - turn) > 1e-12 * turn)
        return std::nullopt;
    circle_loop out;
    out.centre = circle.centre() * t;
    out.radius = (circle.major_axis() * t).len();
    out.axis = vector(circle.normal()) * t;
    out.axis = out.axis / out.axis.len();
    // Run backwards the circle turns the other way about its normal.
    if ((e->sense() == REVERSED) != (coedge->sense() == REVERSED)) out.axis = -out.axis;
    return out;
}

// The term about the plane normal to z through `root` of the cap of a sphere (centre c, radius
// rho, the radial normal outward) round the unit axis a whose rim lies at the angle with cosine
// k from it: with n the radial direction and the integrals over the cap's solid angle,
// rho^2 (c_z - z0) \int n_z + rho^3 \int n_z^2, where \int n = pi (1 - k^2) a and
// \int n n^T = A I + B a a^T (A and B from its trace 2 pi (1 - k) and its value along a,
// 2 pi (1 - k^3) / 3).
// The cap's projected area on the plane is rho^2 \int n_z, given in `projected`.
double sphere_cap_term(const position& c, double rho, const vector& a, double k, const position& root,
                       double& projected) {
    const double pi = std::numbers::pi;
    const double first = pi * (1.0 - k * k) * a.z();
    const double along = 2.0 * pi * (1.0 - k * k * k) / 3.0;
    const double spread = 0.5 * (2.0 * pi * (1.0 - k) - along);
    const double second = spread + (along - spread) * a.z() * a.z();
    projected = rho * rho * first;
    return rho * rho * (c.z() - root.z()) * first + rho * rho * rho * second;
}

// The term of a sphere face each of whose loops is one coedge running once round a circle of
// the sphere, in closed form. The face lies left of its loops seen from its outward normal, so
// each loop bounds a cap on the face's side; the caps on the other side are apart, so the face
// is the sum of the n caps on its side less n - 1 whole spheres. None for other faces, and
// under a transform that reflects, shears or scales by a negative factor.
std::optional<face_volume_term> sphere_face_closed_term(FACE* face, const transf* t, const position& root) {
    const surface& s = face->geometry()->equation();
    if (s.type() != sphere_type || face->loop() == nullptr) return std::nullopt;
    if (t != nullptr && (t->reflect() || t->shear() || !(t->scaling() > 0.0))) return std::nullopt;
    const sphere& sp = static_cast<const sphere&>(s);
    const double scale = t != nullptr ? t->scaling() : 1.0;
    const double rho = std::fabs(sp.radius()) * scale;
    if (!(rho > 0.0)) return std::nullopt;
    const position c = sp.centre() * t;
    // +1 where the face's outward normal is the radial direction out of the sphere.
    const double outward = (sp.radius() < 0 ? -1.0 : 1.0) * (face->sense() == REVERSED ? -1.0 : 1.0);
    const double on_sphere = 10.0 * resabs;
    double sum = 0.0, projected = 0.0;
    int loops = 0;
    for (LOOP* loop = face->loop(); loop != nullptr; loop = loop->next(), ++loops) {
        const std::optional<circle_loop> circle = whole_circle(loop, t);
        if (!circle) return std::nullopt;
        const position centre = circle->centre;
        const double radius = circle->radius;
        const vector axis = circle->axis;
        const vector offset = centre - c;
        if (std::fabs(offset.len_sq() + radius * radius - rho * rho) > on_sphere * rho || (offset * axis).len() > on_sphere)
            return std::nullopt;
        // The face's side of the loop is the cap round the axis, or round the other way when
        // the face's outward normal points into the sphere.
        const vector a = outward * axis;
        const double k = std::clamp((offset % a) / rho, -1.0, 1.0);
        double cap_projected = 0.0;
        sum += sphere_cap_term(c, rho, a, k, root, cap_projected);
        projected += cap_projected;  // a whole sphere's projected area is zero
    }
    const double whole = 4.0 / 3.0 * std::numbers::pi * rho * rho * rho;
    face_volume_term term;
    term.volume = outward * (sum - (loops - 1) * whole);
    term.error = closed_form_rounding * (loops + 1) * 4.0 * std::numbers::pi * rho * rho * (rho + std::fabs(c.z() - root.z()));
    term.projected = outward * projected;
    term.projected_error = closed_form_rounding * (loops + 1) * 4.0 * std::numbers::pi * rho * rho;
    return term;
}

// The term of a ring torus face between two circles about its axis (parallels), in closed
// form. With a the axis, w its z part, q^2 = 1 - w^2, D the centre's height above the root's
// plane and v the angle round the tube from the equator outward towards a, the term over the
// band of v from v0 to v1 (round the axis whole, the normal the tube's outward one) is
// F(v1) - F(v0) with F(v) = r {2 pi w D (-R cos v + r sin^2 v / 2) + 2 pi r w^2 (R (v/2 -
// sin 2v / 4) + r sin^3 v / 3) + pi q^2 (R^2 sin v + 2 R r (v/2 + sin 2v / 4) + r^2 (sin v -
// sin^3 v / 3))}. The face lies on the side of growing v of the loop that runs anticlockwise
// about a (its outward normal the tube's outward one), so the band runs from that loop round
// to the other. None for other faces, and under a transform that reflects, shears or scales
// by a negative factor.
std::optional<face_volume_term> torus_band_closed_term(FACE* face, const transf* t, const position& root) {
    const surface& s = face->geometry()->equation();
    if (s.type() != torus_type || face->loop() == nullptr || face->loop()->next() == nullptr ||
        face->loop()->next()->next() != nullptr)
        return std::nullopt;
    if (t != nullptr && (t->reflect() || t->shear() || !(t->scaling() > 0.0))) return std::nullopt;
    const torus& tor = static_cast<const torus&>(s);
    const double scale = t != nullptr ? t->scaling() : 1.0;
    const double major = tor.major_radius() * scale, tube = std::fabs(tor.minor_radius()) * scale;
    if (!(major > tube) || !(tube > 0.0)) return std::nullopt;  // ring tori only
    const position c = tor.centre() * t;
    vector a = vector(tor.normal()) * t;
    a = a / a.len();
    const double outward = (tor.minor_radius() < 0 ? -1.0 : 1.0) * (face->sense() == REVERSED ? -1.0 : 1.0);
    const double near = 10.0 * resabs;
    double start = 0.0, end = 0.0;
    bool have_start = false, have_end = false;
    for (LOOP* loop = face->loop(); loop != nullptr; loop = loop->next()) {
        const std::optional<circle_loop> circle = whole_circle(loop, t);
        if (!circle || (circle->axis * a).len() > 1e-9) return std::nullopt;
        const vector offset = circle->centre - c;
        if ((offset * a).len() > near) return std::nullopt;  // its centre off the axis
        const double height = offset % a, out = circle->radius - major;
        if (std::fabs(std::hypot(out, height) - tube) > near) return std::nullopt;  // not on the torus
        const double v = std::atan2(height, out);
        bool& have = outward * (circle->axis % a) > 0.0 ? have_start : have_end;
        if (have) return std::nullopt;  // both loops bound the band on one side
        (&have == &have_start ? start : end) = v;
        have = true;
    }
    if (!have_start || !have_end) return std::nullopt;
    const double turn = 2.0 * std::numbers::pi;
    double span = std::fmod(end - start, turn);
    if (span < 0.0) span += turn;
    if (!(span > 0.0)) return std::nullopt;
    const double pi = std::numbers::pi, w = a.z(), q2 = 1.0 - w * w, d = c.z() - root.z(), r = tube, big = major;
    auto antiderivative = [&](double v) {
        const double sv = std::sin(v), cv = std::cos(v), s2v = std::sin(2.0 * v);
        return r * (2.0 * pi * w * d * (-big * cv + r * sv * sv / 2.0) +
                    2.0 * pi * r * w * w * (big * (v / 2.0 - s2v / 4.0) + r * sv * sv * sv / 3.0) +
                    pi * q2 * (big * big * sv + 2.0 * big * r * (v / 2.0 + s2v / 4.0) + r * r * (sv - sv * sv * sv / 3.0)));
    };
    // The term's rate with the centre's height D: the band's projected area.
    auto projected_antiderivative = [&](double v) {
        const double sv = std::sin(v);
        return r * 2.0 * pi * w * (-big * std::cos(v) + r * sv * sv / 2.0);
    };
    face_volume_term term;
    term.volume = outward * (antiderivative(start + span) - antiderivative(start));
    term.error = closed_form_rounding * 8.0 * pi * pi * r * big * (r + big + std::fabs(d));
    term.projected = outward * (projected_antiderivative(start + span) - projected_antiderivative(start));
    term.projected_error = closed_form_rounding * 8.0 * pi * pi * r * big;
    return term;
}

// The term of a round cylinder's band between two circles about its axis, in closed form. With
// a the axis, rho the radius and L the band's length along a, the outward normal's z part is
// sigma (cos v e1_z + sin v e2_z) (sigma +1 where it points away from the axis); the height
// above the root's plane is linear in the point, so over whole turns only its radial part times
// the normal's survives: sigma pi rho^2 (1 - a_z^2) L, and the projected area is zero. A loop
// running anticlockwise about a has the face on its sigma a side, so the band runs from the
// loop whose face side points up a to the one whose side points down it, above it. None for
// other faces (a face beyond both circles runs to the cylinder's ends), and under a transform
// that reflects, shears or scales by a negative factor.
std::optional<face_volume_term> cylinder_band_closed_term(FACE* face, const transf* t, const position& root) {
    const surface& s = face->geometry()->equation();
    if (s.type() != cone_type || face->loop() == nullptr || face->loop()->next() == nullptr ||
        face->loop()->next()->next() != nullptr)
        return std::nullopt;
    const cone& cyl = static_cast<const cone&>(s);
    if (!cyl.cylinder() || std::fabs(cyl.radius_ratio() - 1.0) > 1e-12) return std::nullopt;
    if (t != nullptr && (t->reflect() || t->shear() || !(t->scaling() > 0.0))) return std::nullopt;
    const position base = cyl.root_point() * t;
    vector a = vector(cyl.direction()) * t;
    a = a / a.len();
    const double rho = (cyl.major_axis() * t).len();
    if (!(rho > 0.0)) return std::nullopt;
    const double sigma = (cyl.hollow() ? -1.0 : 1.0) * (face->sense() == REVERSED ? -1.0 : 1.0);
    const double near = 10.0 * resabs;
    double low = 0.0, high = 0.0;
    bool have_low = false, have_high = false;
    for (LOOP* loop = face->loop(); loop != nullptr; loop = loop->next()) {
        const std::optional<circle_loop> circle = whole_circle(loop, t);
        if (!circle || (circle->axis * a).len() > 1e-9) return std::nullopt;
        const vector offset = circle->centre - base;
        const double along = offset % a;
        if ((offset - along * a).len() > near || std::fabs(circle->radius - rho) > near) return std::nullopt;
        // The face lies up the axis from this loop (the band's low end) or down it (its high end).
        const bool up = sigma * (circle->axis % a) > 0.0;
        bool& have = up ? have_low : have_high;
        if (have) return std::nullopt;  // both loops bound the band on one side
        (up ? low : high) = along;
        have = true;
    }
    if (!have_low || !have_high || !(high > low)) return std::nullopt;
    const double length = high - low, pi = std::numbers::pi;
    const double height = std::fabs(base.z() - root.z()) + std::fabs(low) + std::fabs(high) + rho;
    face_volume_term term;
    term.volume = sigma * pi * rho * rho * (1.0 - a.z() * a.z()) * length;
    term.error = closed_form_rounding * 2.0 * pi * rho * length * (rho + height);
    term.projected = 0.0;
    term.projected_error = closed_form_rounding * 2.0 * pi * rho * length;
    return term;
}

// The face's term in closed form, where one of the forms above applies: exact up to rounding,
// so kept whatever accuracy is asked later.
std::optional<face_volume_term> closed_form_term(FACE* face, const transf* t, const position& root) {
    if (std::optional<face_volume_term> term = closed_surface_term(face, t)) return term;
    if (std::optional<face_volume_term> term = level_face_term(face, t, root)) return term;
    if (std::optional<face_volume_term> term = torus_band_closed_term(face, t, root)) return term;
    if (std::optional<face_volume_term> term = cylinder_band_closed_term(face, t, root)) return term;
    if (std::optional<face_volume_term> term = sphere_face_closed_term(face, t, root)) return term;
    return plane_face_closed_term(face, t, root, /*only=*/nullptr);
}

}  // namespace

volume_sum volume_by_faces(BODY* body, const position& root, double accuracy) {
    if (body == nullptr) {
        volume_sum none;
        none.ok = false;
        return none;
    }
    return volume_by_faces(faces_of(body), transform_of_body(body), root, accuracy);
}

namespace {

// Adds a face's term to the body's sum.
void add_term(volume_sum& sum, const face_volume_term& term) {
    if (term.unbounded) sum.ok = false;
    sum.volume += term.volume;
    sum.error += term.error;
    sum.projected += term.projected;
    sum.projected_error += term.projected_error;
    sum.projected_magnitude += std::fabs(term.projected);
}

}  // namespace

volume_sum volume_by_faces(const std::vector<FACE*>& faces, const transf* t, const position& root, double accuracy,
                           const loops_as_they_were& as_they_were) {
    volume_sum sum;
    const plane about(root, unit_vector(0, 0, 1));
    if (measured_terms.size() > most_kept_terms) measured_terms.clear();
    for (FACE* face : faces) {
        if (face->sides() == DOUBLE_SIDED || face->geometry() == nullptr) continue;
        face_volume_term term;
        // A plane face as it was, before loops were added to it: the sum of its loops' terms (on
        // a plane the face's integral is one along its boundary, loop by loop).
        if (const std::vector<LOOP*>* loops = as_they_were ? as_they_were(face) : nullptr) {
            if (face->geometry()->equation().type() != plane_type) {
                sum.ok = false;
                continue;
            }
            term = plane_term_of_loops(face, *loops, t, about, root, accuracy);
            add_term(sum, term);
            continue;
        }
        // A term in closed form is found afresh each time: it costs less than the face's
        // fingerprint, which a kept term would be matched by.
        if (const std::optional<face_volume_term> exact = closed_form_term(face, t, root)) {
            term = *exact;
            add_term(sum, term);
            continue;
        }
        face_fingerprint shape = scoped_fingerprint_of(face, t);
        if (const face_volume_term* kept = find_kept_term(measured_terms, face, shape, root, accuracy)) {
            term = *kept;
        } else if (const std::optional<face_volume_term> by_loops = plane_term_by_loops(face, t, about, root, accuracy)) {
            term = *by_loops;
            keep_term(measured_terms, face, std::move(shape), root, accuracy, term);
        } else {
            term = face_volume_pr(face, t, about, accuracy);
            remember_single_loop_term(face, t, root, accuracy, term);
            keep_term(measured_terms, face, std::move(shape), root, accuracy, term);
        }
        add_term(sum, term);
    }
    return sum;
}

}  // namespace result_check
