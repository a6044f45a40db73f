// The capping faces of a cap that lies on faces of the blank: split off the sheet's outer face
// beside the closing arcs (one for each stretch of one surface), or made with a loop of their
// own where the sheet has no outer face (docs/blending.md, "Capping an open coedge").
#include "open_cap_search.hxx"

using namespace capping_detail;

namespace capping_detail {

namespace {

// On a parametric surface every coedge of the capping face gets its parameter curve, fitted
// along its edge's curve and running the coedge's way.
void add_parameter_curves(FACE* face, const surface& surf) {
    if (face == nullptr || !surf.parametric()) return;
    for_face_coedges(face, [&](COEDGE* k) {
        EDGE* e = k->edge();
        if (k->geometry() != nullptr || e == nullptr || e->geometry() == nullptr) return;
        const curve& c = e->geometry()->equation();
        bool edge_forward = e->sense() == FORWARD;
        interval range(edge_forward ? e->start_param() : -e->end_param(), edge_forward ? e->end_param() : -e->start_param());
        pcurve pc(c, range, surf);
        if ((k->sense() == FORWARD) != edge_forward) pc.negate();
        k->set_geometry(new PCURVE(pc));
    });
}

// Splits a capping face off the sheet's outer face: spurs along the pieces from the end of
// `from` (each to the next point) and a last edge on the last piece to the start of `to`; the
// new face, on surf, takes that edge's coedge, which is returned.
COEDGE* split_off_capping_face(COEDGE* from, COEDGE* to, const surface& surf, std::vector<std::unique_ptr<curve>>& pieces,
                               const std::vector<position>& points) {
    size_t n = pieces.size();
    COEDGE* prev = from;
    for (size_t i = 0; i + 1 < n; ++i)
        prev = adev(prev, new APOINT(points[i]), make_curve(*pieces[i]), nullptr, nullptr, nullptr, 0);
    COEDGE* closing = aded(prev, to, make_curve(*pieces[n - 1]), make_surface(surf), nullptr, nullptr, 0);
    add_parameter_curves(face_of(closing), surf);
    return closing;
}

// The pieces of a stretch's walk laid against the cap's order (each negated, last first) and
// the points they end at but the last: the walk then runs from its far end back to its start.
void reverse_walk(std::vector<std::unique_ptr<curve>>& walk, const std::vector<position>& ends, const position& start,
                  std::vector<std::unique_ptr<curve>>& pieces, std::vector<position>& points) {
    size_t n = walk.size();
    if (n == 0) return;
    for (size_t i = n; i-- > 0;) {
        walk[i]->negate();
        pieces.push_back(std::move(walk[i]));
    }
    for (size_t i = n - 1; i-- > 0;) points.push_back(ends[i]);
    points.push_back(start);
}

}  // namespace

// The capping faces of a cap over faces of several surfaces, one for each stretch, split off
// the sheet's outer face across the arcs `sheet_side` (the cap's order, one arc per stretch):
// each face is bounded by its arc's outer coedge, its stretch's walk and the dividers to the
// stretches before and after it (docs/blending.md, "Capping an open coedge").
void add_capping_faces(const ENTITY_LIST& sheet_side, std::vector<cap_stretch>& stretches, int acwise) {
    size_t m = stretches.size();
    auto outer = [&](size_t i) { return static_cast<COEDGE*>(sheet_side[static_cast<int>(i)])->partner(); };
    COEDGE* closing = nullptr;
    for (size_t step = 0; step < m; ++step) {
        size_t i = acwise ? step : m - 1 - step;
        cap_stretch& st = stretches[i];
        std::unique_ptr<surface> surf(oriented_copy(st.face));
        std::vector<std::unique_ptr<curve>> pieces;
        std::vector<position> points;
        if (acwise) {
            for (auto& w : st.walk) pieces.push_back(std::move(w));
            points = st.ends;
            if (i + 1 < m) {
                pieces.push_back(std::move(st.divider));
                points.push_back(st.divider_end);
            }
        } else {
            reverse_walk(st.walk, st.ends, st.start, pieces, points);
            if (i > 0) {
                pieces.push_back(std::move(stretches[i - 1].divider));
                points.push_back(stretches[i - 1].divider_end);
            }
        }
        COEDGE* from = closing == nullptr ? outer(i) : closing->partner();
        closing = split_off_capping_face(from, outer(i), *surf, pieces, points);
    }
}

// The capping face on the blank's face g beside the closing arc, whose coedge on the sheet
// face is `arc`. With the sheet's outer face across the arc, spurs along the walk from one end
// of the arc and a last edge to its other end split the outer face, the new face (on g's
// surface) bounded by the walk and the arc; without one, the face is made with a loop of its
// own, its coedge on the arc partnering `arc`.
void add_capping_face(COEDGE* arc, FACE* g, std::vector<std::unique_ptr<curve>>& walk,
                      const std::vector<position>& ends, int acwise) {
    std::unique_ptr<surface> surf(oriented_copy(g));
    size_t n = walk.size();
    // Acwise the arc's other coedge ends where the walk starts; otherwise where it ends, and
    // the walk is laid backwards.
    std::vector<std::unique_ptr<curve>> pieces;
    std::vector<position> points;
    if (acwise) {
        for (size_t i = 0; i < n; ++i) pieces.push_back(std::move(walk[i]));
        points = ends;
    } else {
        reverse_walk(walk, ends, position(), pieces, points);
    }
    if (COEDGE* outer = arc->partner(); outer != nullptr && outer != arc) {
        split_off_capping_face(outer, outer, *surf, pieces, points);
        return;
    }
    auto* back = new COEDGE(arc->edge(), arc->sense() == FORWARD ? REVERSED : FORWARD);
    back->set_partner(arc);
    arc->set_partner(back);
    std::vector<VERTEX*> vertices{back->end()};
    for (size_t i = 0; i + 1 < n; ++i) vertices.push_back(new VERTEX(new APOINT(points[i])));
    vertices.push_back(back->start());
    std::vector<COEDGE*> ring{back};
    for (size_t i = 0; i < n; ++i) {
        auto* e = new EDGE(vertices[i], vertices[i + 1], make_curve(*pieces[i]), FORWARD);
        vertices[i]->add_edge(e);
        vertices[i + 1]->add_edge(e);
        ring.push_back(new COEDGE(e, FORWARD));
    }
    for (size_t i = 0; i < ring.size(); ++i) {
        ring[i]->set_next(ring[(i + 1) % ring.size()]);
        ring[(i + 1) % ring.size()]->set_previous(ring[i]);
    }
    FACE* sheet_face = face_of(arc);
    auto* face = new FACE(sheet_face, new LOOP(back), /*at_front=*/1);
    face->set_geometry(make_surface(*surf));
    face->set_sense(FORWARD);
    add_parameter_curves(face, *surf);
}

}  // namespace capping_detail
