// Overlapping open sheet ends: two blend faces that are not neighbours in the sheet but whose
// open ends reach over the same short unblended edge, so that each end's cross coedge crosses
// the other's and each end's spring crosses the other's. Each face is cut along the curve where
// the two surfaces meet, between those two crossings; the corners beyond go and the two faces
// share the cut as one edge, as two rounds meeting at a mitre do (docs/blending.md,
// "Overlapping sheet ends").
#include "rondix/overlapping_sheet_ends.hxx"

#include <cmath>
#include <memory>
#include <vector>

#include "crossor/intersections.hxx"
#include "crossor/surf_surf.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/blend_info_markers.hxx"
#include "rondix/mitre_sheets.hxx"
#include "rondix/sheet_edge_edits.hxx"
#include "solcore/attrib.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"

namespace {

bool tracing(int level) { return blend1_module_header.on(level); }

// Points nearer than this to an edge's end are no crossing inside it; a cut curve must pass
// this near both crossings. Ten resabs: the crossings are found by the intersectors to resabs.
double crossing_tolerance() { return 10.0 * resabs; }

// A corner of a sheet face where an open cross coedge and an open spring coedge meet at a
// vertex that lists no other edge.
struct open_corner {
    COEDGE* cross = nullptr;
    COEDGE* spring = nullptr;
    bool cross_first = false;  // the loop runs from the cross coedge through the corner to the spring
    VERTEX* vertex = nullptr;
};

bool has_curve(const COEDGE* c) { return c->edge() != nullptr && c->edge()->geometry() != nullptr; }

std::vector<open_corner> open_corners(FACE* f) {
    std::vector<open_corner> corners;
    for (LOOP* loop = f->loop(); loop != nullptr; loop = loop->next()) {
        COEDGE* first = loop->start();
        COEDGE* c = first;
        // Bounded by a generous coedge count: a loop that does not close ends the walk.
        for (int step = 0; c != nullptr && step < 100000; ++step) {
            COEDGE* n = c->next();
            if (n == nullptr) break;
            if (c->partner() == nullptr && n->partner() == nullptr && c != n && c->end() == n->start() &&
                c->end()->count_edges() <= 2 && has_curve(c) && has_curve(n)) {
                const bool c_spring = is_spring_edge(c->edge()) != 0;
                const bool n_spring = is_spring_edge(n->edge()) != 0;
                if (c_spring != n_spring)
                    corners.push_back({c_spring ? n : c, c_spring ? c : n, !c_spring, c->end()});
            }
            c = n;
            if (c == first) break;
        }
    }
    return corners;
}

// Whether p lies on e's curve strictly inside the edge, clear of its ends.
bool inside_edge(EDGE* e, const position& p) {
    const curve& k = e->geometry()->equation();
    const interval r = e->param_range();
    const bool reversed = e->sense() == REVERSED;
    const double guess = reversed ? -r.mid_pt() : r.mid_pt();
    const double t = k.param(p, &guess);
    if ((k.eval_position(t) - p).len() > crossing_tolerance()) return false;
    const double along = reversed ? -t : t;
    if (!(along > r.start_pt() && along < r.end_pt())) return false;
    return (p - e->start_pos()).len() > crossing_tolerance() && (p - e->end_pos()).len() > crossing_tolerance();
}

// The one point where the two coedges' edges cross inside both; false for none or several.
bool single_crossing(COEDGE* a, COEDGE* b, position& at) {
    EDGE* ea = a->edge();
    EDGE* eb = b->edge();
    const box region = get_edge_box(ea) & get_edge_box(eb);
    if (region.empty()) return false;
    curve_curve_int* all = int_cur_cur(ea->geometry()->equation(), eb->geometry()->equation(), region, 0.0);
    int found = 0;
    for (curve_curve_int* x = all; x != nullptr; x = x->next) {
        if (!inside_edge(ea, x->int_point) || !inside_edge(eb, x->int_point)) continue;
        if (found > 0 && (x->int_point - at).len() < crossing_tolerance()) continue;
        at = x->int_point;
        ++found;
    }
    delete_curve_curve_ints(all);
    return found == 1;
}

// The curve where the two faces' surfaces meet through both points, run from `from` to `to`
// along its shorter piece between them; null when no such curve is found.
curve* cut_curve(FACE* a, FACE* b, const position& from, const position& to) {
    const double reach = (to - from).len();
    const vector grow(reach, reach, reach);
    const box region(box(from - grow, from + grow) | box(to - grow, to + grow));
    surf_surf_int* all = int_surf_surf(a->geometry()->equation(), a, nullptr, b->geometry()->equation(), b, nullptr,
                                       region);
    curve* chosen = nullptr;
    for (surf_surf_int* r = all; r != nullptr && chosen == nullptr; r = r->next) {
        if (r->cur == nullptr) continue;
        std::unique_ptr<curve> k(r->cur->make_copy());
        k->unlimit();
        const double t0 = k->param(from);
        const double t1 = k->param(to, &t0);
        if ((k->eval_position(t0) - from).len() > crossing_tolerance() ||
            (k->eval_position(t1) - to).len() > crossing_tolerance())
            continue;
        const double period = k->param_period();
        bool negate = false;
        if (period > 0.0) {
            double end = t0 + std::fmod(t1 - t0, period);
            if (end <= t0) end += period;
            // The shorter way round is the piece inside both faces.
            negate = end - t0 > 0.5 * period;
        } else {
            negate = t1 < t0;
        }
        if (negate) k->negate();
        chosen = k.release();
    }
    zq_delete_ss_list(all);
    return chosen;
}

// One face's side of the cut: the corner's two edges now end at the crossings, and a coedge of
// the cut edge runs between them through where the corner was.
void cut_corner(const open_corner& k, VERTEX* on_cross, VERTEX* on_spring, EDGE* cut, REVBIT sense) {
    move_sheet_edge_end(k.cross, k.vertex, on_cross);
    move_sheet_edge_end(k.spring, k.vertex, on_spring);
    COEDGE* prev = k.cross_first ? k.cross : k.spring;
    COEDGE* next = k.cross_first ? k.spring : k.cross;
    auto* c = new COEDGE(cut, sense, prev, next);
    c->set_owner(k.cross->owner());
    if (FACE* f = k.cross->loop() != nullptr ? k.cross->loop()->face() : nullptr) f->set_bound(nullptr);
}

bool blend_face(FACE* f) {
    if (f->geometry() == nullptr) return false;
    auto* made_by =
        static_cast<ATTRIB_EXPBLEND*>(find_attrib(f, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_EXPBLEND_TYPE, -1));
    return made_by != nullptr && !made_by->end_cap();
}

bool share_an_edge(FACE* a, FACE* b) {
    for (LOOP* loop = a->loop(); loop != nullptr; loop = loop->next()) {
        COEDGE* first = loop->start();
        COEDGE* c = first;
        for (int step = 0; c != nullptr && step < 100000; ++step) {
            COEDGE* p = c->partner();
            if (p != nullptr && p->loop() != nullptr && p->loop()->face() == b) return true;
            c = c->next();
            if (c == first) break;
        }
    }
    return false;
}

// Cuts the pair at the first two corners whose crossings match; true when cut.
bool cut_pair(FACE* a, FACE* b) {
    for (const open_corner& ka : open_corners(a)) {
        for (const open_corner& kb : open_corners(b)) {
            // The two faces run the cut opposite ways: one loop goes cross to spring through
            // its corner, the other spring to cross.
            if (ka.cross_first == kb.cross_first) continue;
            position on_cross, on_spring;
            if (!single_crossing(ka.cross, kb.cross, on_cross) || !single_crossing(ka.spring, kb.spring, on_spring))
                continue;
            // In a the cut runs from the cross crossing to the spring crossing when its loop
            // comes along the cross coedge into the corner.
            std::unique_ptr<curve> k(cut_curve(a, b, on_cross, on_spring));
            if (k == nullptr) continue;
            if (tracing(20))
                vorn_fprintf(debug_file_ptr, "\ncutting overlapping sheet ends between (%g %g %g) and (%g %g %g)",
                             on_cross.x(), on_cross.y(), on_cross.z(), on_spring.x(), on_spring.y(), on_spring.z());
            auto* v_cross = new VERTEX(new APOINT(on_cross));
            auto* v_spring = new VERTEX(new APOINT(on_spring));
            auto* cut = new EDGE(v_cross, v_spring, make_curve(*k), FORWARD);
            cut_corner(ka, v_cross, v_spring, cut, ka.cross_first ? FORWARD : REVERSED);
            cut_corner(kb, v_cross, v_spring, cut, kb.cross_first ? FORWARD : REVERSED);
            for (VERTEX* gone : {ka.vertex, kb.vertex})
                if (gone->count_edges() == 0) gone->lose();
            return true;
        }
    }
    return false;
}

}  // namespace

void move_sheet_edge_end(COEDGE* c, VERTEX* from, VERTEX* to) {
    EDGE* e = c->edge();
    if (e->start() == from) e->set_start(to);
    if (e->end() == from) e->set_end(to);
    from->delete_edge(e);
    to->add_edge(e);
    e->set_param_range(nullptr);
    e->set_bound(nullptr);
}

int cut_overlapping_sheet_ends(BODY* sheet) {
    if (sheet == nullptr) return 0;
    std::vector<FACE*> faces;
    for (LUMP* lump = sheet->lump(); lump != nullptr; lump = lump->next())
        for (SHELL* shell = lump->shell(); shell != nullptr; shell = shell->next())
            for (FACE* f = shell->first_face(); f != nullptr; f = f->next_face())
                if (blend_face(f) && !open_corners(f).empty()) faces.push_back(f);
    int cut = 0;
    for (size_t i = 0; i < faces.size(); ++i)
        for (size_t j = i + 1; j < faces.size(); ++j) {
            if (!(get_face_box(faces[i]) && get_face_box(faces[j])) || share_an_edge(faces[i], faces[j])) continue;
            if (cut_pair(faces[i], faces[j])) ++cut;
        }
    return cut;
}
