// Moving bodies and transforming geometry: a body's transform, the geometry below an entity,
// and the trans_owner notifications of every entity's attributes. The rules (notification
// order, reflections, singular transforms) are in docs/entities.md and docs/geometry.md.
#include "solcore/copy.hxx"

#include "solcore/api_frame.hxx"
#include "solcore/attrib.hxx"
#include "solcore/checks.hxx"
#include "solcore/curve.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/geometry_errors.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_edits.hxx"
#include "solcore/topology_queries.hxx"

#include "../topology/topology_internal.hxx"

#include <cmath>
#include <unordered_set>
#include <vector>

namespace {

// Every entity a transform of `root` reaches, each once, in the order in which their
// attributes hear of it: the root, then below it its lumps, shells, subshells, wires, faces,
// loops, coedges, edges and vertices, then its geometry: surfaces, pcurves, curves and points.
// Each group is in the order of the get_ collections.
struct reached_entities {
    ENTITY_LIST all;   // in notification order
    std::vector<FACE*> faces;
    std::vector<EDGE*> edges;
    std::vector<SURFACE*> surfaces;
    std::vector<CURVE*> curves;
    std::vector<APOINT*> points;
};

void add_below(ENTITY* root, void (*get)(ENTITY*, ENTITY_LIST&), ENTITY_LIST& all) {
    ENTITY_LIST found;
    get(root, found);
    all.add(found);
}

// Adds the geometry entity to `geometry` (and to `kind`) unless it is already there.
template <class Geometry>
void add_geometry(Geometry* g, ENTITY_LIST& geometry, std::vector<Geometry*>* kind) {
    if (g == nullptr || geometry.lookup(g) >= 0) return;
    geometry.add(g);
    if (kind != nullptr) kind->push_back(g);
}

// Whether the entity is a body without wires or subshells, whose topology one walk down its
// lumps, shells, faces, loops and coedges reaches.
bool plain_body(ENTITY* root) {
    if (!is_BODY(root)) return false;
    BODY* body = static_cast<BODY*>(root);
    if (body->wire() != nullptr) return false;
    for (LUMP* l : solcore_topology::lumps_of(body))
        for (SHELL* s : solcore_topology::shells_of(l))
            if (s->wire() != nullptr || s->subshell() != nullptr) return false;
    return true;
}

// The topology below a plain body in the get_ collections' order, by one walk: its lumps, its
// shells, its faces, their loops, their coedges, the coedges' edges as first met, and their
// ends (start, then end) as first met.
void add_below_plain(BODY* body, ENTITY_LIST& all) {
    const std::vector<LUMP*> lumps = solcore_topology::lumps_of(body);
    std::vector<SHELL*> shells;
    for (LUMP* l : lumps) {
        all.add(l);
        for (SHELL* s : solcore_topology::shells_of(l)) shells.push_back(s);
    }
    std::vector<FACE*> faces;
    for (SHELL* s : shells) {
        all.add(s);
        for (FACE* f : solcore_topology::faces_from(s->face())) faces.push_back(f);
    }
    std::vector<LOOP*> loops;
    for (FACE* f : faces) {
        all.add(f);
        for (LOOP* l : solcore_topology::loops_of(f)) loops.push_back(l);
    }
    std::vector<COEDGE*> coedges;
    for (LOOP* l : loops) {
        all.add(l);
        for (COEDGE* c : solcore_topology::next_ring(l->start())) coedges.push_back(c);
    }
    for (COEDGE* c : coedges) all.add(c);
    for (COEDGE* c : coedges)
        if (c->edge() != nullptr) all.add(c->edge());
    for (COEDGE* c : coedges) {
        all.add(c->start());
        all.add(c->end());
    }
}

reached_entities reach(ENTITY* root) {
    reached_entities r;
    r.all.add(root);
    if (plain_body(root)) {
        add_below_plain(static_cast<BODY*>(root), r.all);
    } else {
        for (auto get : {get_lumps, get_shells, get_subshells, get_wires, get_faces, get_loops,
                         get_coedges, get_edges, get_vertices})
            add_below(root, get, r.all);
    }
    // The geometry in its groups: surfaces, pcurves, curves, points.
    ENTITY_LIST geometry;
    for (int i = 0; i < r.all.count(); ++i)
        if (is_FACE(r.all[i])) {
            r.faces.push_back(static_cast<FACE*>(r.all[i]));
            add_geometry(r.faces.back()->geometry(), geometry, &r.surfaces);
        }
    for (int i = 0; i < r.all.count(); ++i)
        if (is_COEDGE(r.all[i]))
            add_geometry<PCURVE>(static_cast<COEDGE*>(r.all[i])->geometry(), geometry, nullptr);
    for (int i = 0; i < r.all.count(); ++i)
        if (is_EDGE(r.all[i])) {
            r.edges.push_back(static_cast<EDGE*>(r.all[i]));
            add_geometry(r.edges.back()->geometry(), geometry, &r.curves);
        }
    for (int i = 0; i < r.all.count(); ++i)
        if (is_VERTEX(r.all[i])) add_geometry(static_cast<VERTEX*>(r.all[i])->geometry(), geometry, &r.points);
    r.all.add(geometry);
    return r;
}

// Whether any entity that a transform of the body reaches carries an attribute, found by one
// walk that allocates nothing. It answers yes, so that the caller takes the full walk of
// reach (which stops at revisits), for a body with wires or subshells, and for one whose
// chains hold more links than a sound body of the model's size can have (a damaged chain).
class attribute_finder {
public:
    bool any_below(BODY* body) {
        if (body->wire() != nullptr) return true;
        visit(body);
        for (LUMP* lump = body->lump(); lump != nullptr && !done(); lump = lump->next()) {
            visit(lump);
            for (SHELL* shell = lump->shell(); shell != nullptr && !done(); shell = shell->next()) {
                visit(shell);
                if (shell->subshell() != nullptr || shell->wire() != nullptr) return true;
                for (FACE* face = shell->face(); face != nullptr && !done(); face = face->next()) walk(face);
            }
        }
        return done();
    }

private:
    // Each entity of a sound body is met at most a few times (a vertex once per coedge at it).
    long budget_ = 8 * live_entity_count() + 64;
    bool found_ = false;

    bool done() const { return found_ || budget_ < 0; }
    void visit(const ENTITY* e) {
        if (e == nullptr) return;
        if (e->attrib() != nullptr) found_ = true;
        --budget_;
    }
    void walk(FACE* face) {
        visit(face);
        visit(face->geometry());
        for (LOOP* loop = face->loop(); loop != nullptr && !done(); loop = loop->next()) {
            visit(loop);
            COEDGE* first = loop->start();
            for (COEDGE* c = first; c != nullptr && !done();) {
                visit(c);
                visit(c->geometry());
                if (EDGE* edge = c->edge()) {
                    visit(edge);
                    visit(edge->geometry());
                }
                for (VERTEX* v : {c->start(), c->end()})
                    if (v != nullptr) {
                        visit(v);
                        visit(v->geometry());
                    }
                c = c->next();
                if (c == first) break;
            }
        }
    }
};

// A transform that collapses space (a zero scaling, a projection) or holds a value that is not
// finite. The rows' determinant is compared with the product of their lengths, so that the
// test does not depend on the size of the transform.
bool singular_transform(const transf& t) {
    const matrix& a = t.affine();
    double lengths = 1.0;
    for (int r = 0; r < 3; ++r) {
        vector row = a.row(r);
        if (!std::isfinite(row.x()) || !std::isfinite(row.y()) || !std::isfinite(row.z())) return true;
        lengths *= row.len();
    }
    const vector& shift = t.translation();
    if (!std::isfinite(shift.x()) || !std::isfinite(shift.y()) || !std::isfinite(shift.z())) return true;
    if (!std::isfinite(t.scaling()) || t.scaling() == 0.0) return true;
    return !(std::fabs(a.determinant()) > resmch * lengths);
}

void check_transform(const transf& t, const char* what) {
    if (singular_transform(t))
        sys_error(geometry_errmod.message_code(GEOMETRY_SINGULAR_TRANSFORM), what);
}

transf body_transf(const BODY* body) {
    return body->transform() != nullptr ? body->transform()->transform() : transf();
}

// The body's TRANSFORM counts its users itself (BODY::set_transform).
void set_body_transf(BODY* body, const transf& t) {
    if (t.identity()) body->set_transform(nullptr);
    else body->set_transform(new TRANSFORM(t));
}

template <class T>
void clear_bound(ENTITY* e) {
    auto* typed = static_cast<T*>(e);
    if (typed->bound() != nullptr) typed->set_bound(nullptr);
}

void clear_cached_box(ENTITY* e) {
    if (is_BODY(e)) clear_bound<BODY>(e);
    else if (is_LUMP(e)) clear_bound<LUMP>(e);
    else if (is_SHELL(e)) clear_bound<SHELL>(e);
    else if (is_SUBSHELL(e)) clear_bound<SUBSHELL>(e);
    else if (is_FACE(e)) clear_bound<FACE>(e);
    else if (is_LOOP(e)) clear_bound<LOOP>(e);
    else if (is_WIRE(e)) clear_bound<WIRE>(e);
    else if (is_EDGE(e)) clear_bound<EDGE>(e);
    else if (is_VERTEX(e)) clear_bound<VERTEX>(e);
}

// Transforms the geometry of the reached entities by t, each equation once. A reflection
// turns every face's loops round, so that they still run counterclockwise about the outward
// normal and the body stays the solid it was (docs/geometry.md); partner rings of more than two
// coedges are put back in radial order.
void transform_geometry(ENTITY* root, const reached_entities& r, const transf& t) {
    for (SURFACE* s : r.surfaces)
        if (s->has_equation()) s->equation_for_update() *= t;
    for (CURVE* c : r.curves)
        if (c->has_equation()) c->equation_for_update() *= t;
    for (APOINT* p : r.points) p->set_coords(p->coords() * t);
    if (t.reflect()) {
        std::unordered_set<const PCURVE*> negated;
        for (FACE* face : r.faces) solcore_topology::turn_face_loops(face, &negated);
        for (EDGE* edge : r.edges) sort_coedges(edge);
    }
    for (int i = 0; i < r.all.count(); ++i) clear_cached_box(r.all[i]);
    reset_boxes(root);
}

// Tells the attributes of every reached entity, once each and in order, that it moved by t.
void notify_attributes(const reached_entities& r, const transf& t) {
    if (t.identity()) return;
    for (int i = 0; i < r.all.count(); ++i) trans_attrib(r.all[i], t);
}

// Gives the body the transform `wanted` without moving it in space; the geometry takes up
// the difference, which is returned. A reflecting transform is never kept on a body: the body
// is then left without one and its geometry carries the whole placement.
transf rebase_body(BODY* body, const reached_entities& r, const transf& wanted) {
    transf kept = wanted.reflect() ? transf() : wanted;
    // World positions stay: geometry * now == (geometry * now * kept^-1) * kept.
    transf difference = body_transf(body) * kept.inverse();
    if (!difference.identity()) transform_geometry(body, r, difference);
    set_body_transf(body, kept);
    return difference;
}

}  // namespace

void change_body_trans(BODY* body, const transf* t, int negate) {
    if (body == nullptr) return;
    transf wanted = t != nullptr ? *t : transf();
    check_transform(wanted, "new body transform");
    reached_entities r = reach(body);
    transf difference = rebase_body(body, r, wanted);
    notify_attributes(r, difference);
    if (negate) reverse_body_faces(body);
}

void change_entity_trans(ENTITY* entity, const transf* t, int negate) {
    if (is_BODY(entity)) change_body_trans(static_cast<BODY*>(entity), t, negate);
}

outcome api_apply_transf(ENTITY* entity, const transf& t) {
    return api_frame(
        "api_apply_transf",
        [&] {
            check_body(entity);
            check_transform(t, "transform");
        },
        [&] {
            BODY* body = static_cast<BODY*>(entity);
            transf moved = body_transf(body) * t;
            // A move that changes only the body's transform and has no attribute to tell needs
            // no walk of the whole body.
            if (!moved.reflect() && !attribute_finder().any_below(body)) {
                set_body_transf(body, moved);
                return;
            }
            reached_entities r = reach(body);
            if (moved.reflect()) {
                // A body's transform never reflects: the whole placement goes into the geometry.
                transform_geometry(body, r, moved);
                set_body_transf(body, transf());
            } else {
                set_body_transf(body, moved);
            }
            notify_attributes(r, t);
        });
}

outcome api_transform_entity(ENTITY* entity, const transf& t) {
    return api_frame(
        "api_transform_entity",
        [&] {
            check_entity(entity);
            check_transform(t, "transform");
        },
        [&] {
            if (solcore_topology::is_topology(entity)) {
                reached_entities r = reach(entity);
                transform_geometry(entity, r, t);
                notify_attributes(r, t);
            } else {
                ENTITY_LIST done;
                entity->apply_transform(t, done);
            }
        });
}
