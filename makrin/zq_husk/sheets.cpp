// Sheets from faces, bodies made of given faces, and the lookups of a planar face by direction
// and of a vertex by position.
#include <map>
#include <vector>

#include "makrin/sheets.hxx"
#include "makrin/wires.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/attrib.hxx"
#include "solcore/checks.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/plane.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

// Builds sheets from faces and answers geometric lookups on a body. Copying a face goes loop by
// loop through a copy_record, which makes entities met twice come out as one copy and so keeps
// edges and vertices shared as in the source. Attributes are split only when the copy is complete,
// by walking the record's pairs in order. The lookups bring the caller's direction or point into
// the body's own space instead of transforming its geometry. The api functions check their
// arguments and pass the work to the plain functions above them.
module_debug sweeping_module_header("sweeping");

namespace {

// The pairs of source entity and copy, in the order made, and the copies found by source.
struct copy_record {
    // Entry i here belongs to entry i of copies; note adds to both or to neither, and
    // sheet_from_face relies on that when it splits attributes.
    ENTITY_LIST sources;
    ENTITY_LIST copies;
    std::map<const ENTITY*, ENTITY*> copy_of;  // looked up only, never iterated
    void note(ENTITY* source, ENTITY* copy) {
        // Null arguments are dropped, which lets a face without a shell, lump or body be recorded
        // without tests at the call. A source noted again keeps its first copy.
        if (source == nullptr || copy == nullptr || copy_of.count(source)) return;
        sources.add(source);
        copies.add(copy);
        copy_of[source] = copy;
    }
    // The cast holds only because note is given pairs of the same kind, a vertex with a vertex or
    // an edge with an edge; a mixed pair would break it.
    template <class T>
    T* find(const T* source) const {
        auto it = copy_of.find(source);
        return it == copy_of.end() ? nullptr : static_cast<T*>(it->second);
    }
};

VERTEX* copy_vertex(VERTEX* v, copy_record& record) {
    // Two edges meeting at a vertex have to receive the same copy, or the copied loop would fall
    // apart there.
    if (VERTEX* done = record.find(v)) return done;
    auto* point = new APOINT(v->geometry()->coords());
    auto* copy = new VERTEX(point);
    record.note(v->geometry(), point);
    record.note(v, copy);
    return copy;
}

CURVE* copy_curve(CURVE* c, copy_record& record) {
    // An edge without a curve, such as one standing for a single point, gets a copy without a
    // curve.
    if (c == nullptr || !c->has_equation()) return nullptr;
    if (CURVE* done = record.find(c)) return done;
    CURVE* copy = make_curve(c->equation());
    record.note(c, copy);
    return copy;
}

// The copy of one loop: vertices, curves, edges (shared by a seam's two coedges), coedges and
// pcurves, linked in loop order. A pcurve is copied as its own equation, which keeps a seam's
// shift in the parameter plane.
LOOP* copy_loop(LOOP* loop, FACE* copy_face, copy_record& record) {
    COEDGE* first = loop->start();
    // Made ahead of the walk because the last coedge may need it to close the loop.
    VERTEX* first_vertex_copy = copy_vertex(first->start(), record);
    std::vector<COEDGE*> copies;
    COEDGE* c = first;
    do {
        EDGE* e = c->edge();
        EDGE* edge_copy = record.find(e);
        if (edge_copy == nullptr) {
            VERTEX* from = copy_vertex(c->start(), record);
            bool last = c->next() == first || c->next() == nullptr;
            VERTEX* to = record.find(c->end());
            // A last coedge whose end vertex has no copy yet ends on the first vertex's copy, so
            // the copied loop closes on one vertex.
            if (to == nullptr) to = (c->start() == c->end() || last) ? first_vertex_copy : copy_vertex(c->end(), record);
            // The pair from and to follows the coedge, while the edge wants its own direction: a
            // reversed coedge running P to Q gives an edge that starts at Q and ends at P.
            VERTEX* edge_start = c->sense() == FORWARD ? from : to;
            VERTEX* edge_end = c->sense() == FORWARD ? to : from;
            edge_copy = new EDGE(edge_start, edge_end, copy_curve(e->geometry(), record), e->sense());
            record.note(e, edge_copy);
        }
        COEDGE* coedge_copy = new COEDGE(edge_copy, c->sense(), copies.empty() ? nullptr : copies.back(), nullptr);
        if (PCURVE* p = c->geometry()) {
            PCURVE* p_copy = record.find(p);
            if (p_copy == nullptr && p->has_equation()) {
                p_copy = new PCURVE(p);
                record.note(p, p_copy);
            }
            if (p_copy != nullptr) coedge_copy->set_geometry(p_copy);
        }
        record.note(c, coedge_copy);
        copies.push_back(coedge_copy);
        c = c->next();
    } while (c != nullptr && c != first);
    // The constructor was given only the preceding coedge, so the link from last to first is made
    // here. A source loop that stops at a null next also comes out closed.
    copies.back()->set_next(copies.front());
    copies.front()->set_previous(copies.back());
    // Each copy goes in front of the loops already there, so source loops A, B appear on the copy
    // as B, A.
    LOOP* loop_copy = new LOOP(copies.front(), copy_face->loop());
    loop_copy->set_face(copy_face);
    copy_face->set_loop(loop_copy);
    record.note(loop, loop_copy);
    return loop_copy;
}

// Lets each vertex of the loop record every edge group its coedges form there.
void record_edge_groups(LOOP* loop) {
    std::vector<COEDGE*> coedges;
    COEDGE* c = loop->start();
    do {
        coedges.push_back(c);
        c = c->next();
    } while (c != nullptr && c != loop->start());
    for (COEDGE* a : coedges) {
        VERTEX* v = a->start();
        int starts = 0;
        for (COEDGE* b : coedges) starts += b->start() == v ? 1 : 0;
        // A vertex the loop leaves only once needs nothing more; one it passes twice, as in a
        // figure of eight, may join separate groups of edges.
        if (starts < 2) continue;
        for (COEDGE* b : coedges) {
            if (b->start() != v && b->end() != v) continue;
            bool grouped = false;
            for (int i = 0; i < v->count_edges() && !grouped; ++i)
                grouped = v->edge(i)->coedge() != nullptr && same_edge_group(v, v->edge(i)->coedge(), b);
            // Added only when no edge already known to the vertex is in the same group, so one
            // edge stands for each group.
            if (!grouped) v->add_edge(b->edge());
        }
    }
}

// Both output pointers are set on every path, to null from the point where the chain of owners
// breaks off.
BODY* owning_body(FACE* face, SHELL*& shell, LUMP*& lump) {
    shell = face->shell();
    lump = shell != nullptr ? shell->lump() : nullptr;
    return lump != nullptr ? lump->body() : nullptr;
}

// On false neither output is touched, so callers keep what they put there. The normal is the
// plane's own: the face's sense is not applied, and callers must do that.
bool planar_data(FACE* face, position& root, unit_vector& normal) {
    if (face->geometry() == nullptr || !face->geometry()->has_equation()) return false;
    const surface& s = face->geometry()->equation();
    if (s.type() != plane_type) return false;
    const auto& p = static_cast<const plane&>(s);
    root = p.root_point();
    normal = p.normal();
    return true;
}

}  // namespace

BODY* sheet_from_face(FACE* face) {
    SURFACE* surface = face->geometry() != nullptr && face->geometry()->has_equation()
                           ? make_surface(face->geometry()->equation())
                           : nullptr;
    FACE* copy = new FACE(nullptr, nullptr, surface, face->sense());
    copy->set_sides(face->sides());
    copy->set_cont(face->cont());
    auto* shell = new SHELL(copy, nullptr, nullptr);
    auto* lump = new LUMP(shell, nullptr);
    auto* body = new BODY(lump);
    copy_record record;
    record.note(face, copy);
    SHELL* old_shell;
    LUMP* old_lump;
    BODY* old_body = owning_body(face, old_shell, old_lump);
    record.note(old_shell, shell);
    record.note(old_lump, lump);
    record.note(old_body, body);
    if (old_body != nullptr && old_body->transform() != nullptr) {
        // The loops are copied in the body's own coordinates, so the new body needs an equal
        // transform to lie in the same place.
        auto* t = new TRANSFORM(old_body->transform()->transform());
        body->set_transform(t);
        record.note(old_body->transform(), t);
    }
    lump->set_body(body);
    for (LOOP* l = face->loop(); l != nullptr; l = l->next())
        if (l->start() != nullptr) copy_loop(l, copy, record);
    // Pairs are matched by index, so the split is skipped altogether if the two lists differ in
    // length.
    if (record.sources.count() == record.copies.count())
        for (int i = 0; record.sources[i] != nullptr; ++i) split_attrib(record.sources[i], record.copies[i]);
    for (LOOP* l = copy->loop(); l != nullptr; l = l->next()) record_edge_groups(l);
    return body;
}

// The faces themselves are moved in, not copied. Each gets a shell and a lump of its own, put in
// front: faces A, B given to a body with lump L leave the order B, A, L. A null body means a new
// one is made.
BODY* body_from_faces(BODY* body, int n, FACE** faces) {
    if (body == nullptr) body = new BODY(static_cast<LUMP*>(nullptr));
    body->backup();
    for (int i = 0; i < n; ++i) {
        faces[i]->backup();
        auto* shell = new SHELL(faces[i], nullptr, nullptr);
        auto* lump = new LUMP(shell, body->lump());
        lump->set_body(body);
        body->set_lump(lump);
    }
    return body;
}

// A face that is not planar gives a vector of length zero, which the caller has to test for. The
// result is in the body's own space, without its transform.
unit_vector planar_face_normal(FACE* face) {
    position root;
    unit_vector normal(0.0, 0.0, 0.0);
    planar_data(face, root, normal);
    return face->sense() == REVERSED ? -normal : normal;
}

int number_faces(BODY* body) {
    int count = 0;
    for (LUMP* l = body->lump(); l != nullptr; l = l->next())
        for (SHELL* s = l->shell(); s != nullptr; s = s->next())
            for (FACE* f = s->first_face(); f != nullptr; f = f->next_face()) ++count;
    return count;
}

FACE* find_face(BODY* body, const unit_vector& direction) {
    unit_vector dir = direction;
    if (body->transform() != nullptr) dir = body->transform()->transform().inverse().transform(direction);
    double best_dot = 0.0, best_dist = 0.0;
    FACE* answer = nullptr;
    for (LUMP* l = body->lump(); l != nullptr; l = l->next())
        for (SHELL* s = l->shell(); s != nullptr; s = s->next())
            for (FACE* f = s->first_face(); f != nullptr; f = f->next_face()) {
                position root;
                unit_vector normal(0.0, 0.0, 0.0);
                if (!planar_data(f, root, normal)) continue;
                if (f->sense() == REVERSED) normal = -normal;
                double dot = normal % dir;
                double dist = (root - position(0, 0, 0)) % dir;
                if (sweeping_module_header.on(30))
                    vorn_printf("find_face: dir is (%g, %g, %g)\nfind_face: face_normal is (%g, %g, %g)\n"
                                "dot_prod is %g\ndist_prod is %g\n",
                                dir.x(), dir.y(), dir.z(), normal.x(), normal.y(), normal.z(), dot, dist);
                // Faces square to the direction or turned away from it never qualify, so the
                // answer is null when nothing faces that way.
                if (dot <= 0.0) continue;
                // The best aligned face wins, and among those equal within resnor the one lying
                // farthest along the direction: with +z and upward faces at z = 2 and z = 5, the
                // second replaces the first.
                if (dot > best_dot + resnor) {
                    answer = f;
                    best_dot = dot;
                    best_dist = dist;
                } else if (dot > best_dot - resnor && dist > best_dist + resabs) {
                    answer = f;
                    // best_dot is left alone, so a run of near ties cannot step by step lower the
                    // alignment required.
                    best_dist = dist;
                }
            }
    return answer;
}

// Returns the nearest vertex however far away it is, so a caller wanting a match must compare the
// distance itself. Null comes back only if no vertex has geometry.
VERTEX* find_vertex(BODY* body, const position& point) {
    position p = point;
    if (body->transform() != nullptr) p = body->transform()->transform().inverse().transform(point);
    ENTITY_LIST* vertices = enlist_vertices(body, 1, 1);
    if (sweeping_module_header.on(30)) vorn_printf("\tfind_vertex: testing %d vertices\n ", vertices->count());
    VERTEX* candidate = nullptr;
    double best = 0.0;
    for (int i = 0; (*vertices)[i] != nullptr; ++i) {
        auto* v = static_cast<VERTEX*>((*vertices)[i]);
        if (v->geometry() == nullptr) continue;
        double d = (v->geometry()->coords() - p).len();
        // The strict comparison keeps the first of several vertices at equal distance.
        if (candidate == nullptr || d < best) {
            candidate = v;
            best = d;
        }
    }
    // The list was allocated for this call and belongs to it; the vertices still belong to the
    // body.
    delete vertices;
    return candidate;
}

outcome api_sheet_from_ff(int n, FACE** faces, BODY*& sheet) {
    return api_frame(
        "api_sheet_from_ff",
        [&] {
            if (n > 0) check_array_exists(faces, "faces");
            for (int i = 0; i < n; ++i) check_face(faces[i]);
        },
        [&] {
            // The first face is read whatever the checking switch says: there must be one.
            check_range(1, 1 << 24, n, "n");
            check_array_exists(faces, "faces");
            check_face(faces[0], "faces[0]");
            // Only the first face becomes a sheet; the others are at most checked.
            return sheet = sheet_from_face(faces[0]);
        });
}

outcome api_mk_by_faces(BODY* body, int n, FACE** faces, BODY*& result) {
    return api_frame(
        "api_mk_by_faces",
        [&] {
            if (body != nullptr) check_body(body);
            check_array_exists(faces, "faces");
            for (int i = 0; i < n; ++i) check_face(faces[i]);
        },
        [&] {
            // With n = 0 the array is not read, so it is required here only when there are faces
            // to take from it.
            if (n > 0) check_array_exists(faces, "faces");
            return result = body_from_faces(body, n, faces);
        });
}

outcome api_find_face(BODY* body, const unit_vector& direction, FACE*& face) {
    return api_frame(
        "api_find_face",
        [&] {
            check_body(body);
            check_pos_length(direction.len(), "direction");
        },
        [&] {
            check_body(body);
            return face = find_face(body, direction);
        });
}

outcome api_find_vertex(BODY* body, const position& point, VERTEX*& vertex) {
    return api_frame("api_find_vertex", [&] { check_body(body); }, [&] {
        check_body(body);
        return vertex = find_vertex(body, point);
    });
}
