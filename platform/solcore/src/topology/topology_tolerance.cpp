// Tolerant edges and vertices: the tolerance record, its notifications, and the measurement of
// how far an edge's curve strays from its faces and its vertices from its curve's ends.
#include "solcore/topology_tolerance.hxx"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"
#include "topology_internal.hxx"

ENTITY_IMPLEMENT(TOL_ATTRIB, ATTRIB_SYS, "tol_attrib")
ENTITY_RESTORE_DEF(TOL_ATTRIB, ATTRIB_SYS_subclasses)

TOL_ATTRIB::TOL_ATTRIB(ENTITY* owner, double tolerance) : ATTRIB_SYS(owner), tolerance_(tolerance) {}
TOL_ATTRIB::~TOL_ATTRIB() { check_destroy(); }

void TOL_ATTRIB::set_tolerance(double tolerance) {
    backup();
    tolerance_ = tolerance;
}

void TOL_ATTRIB::split_owner(ENTITY* new_piece) {
    if (new_piece != nullptr) ::set_tolerance(new_piece, tolerance_);
}

void TOL_ATTRIB::merge_owner(ENTITY* other, int delete_owner) {
    if (delete_owner != 0 || other == nullptr) return;
    for (ATTRIB* a = other->attrib(); a != nullptr; a = a->next())
        if (is_TOL_ATTRIB(a) && static_cast<TOL_ATTRIB*>(a)->tolerance() > tolerance_)
            set_tolerance(static_cast<TOL_ATTRIB*>(a)->tolerance());
}

void TOL_ATTRIB::trans_owner(const transf& t) { set_tolerance(tolerance_ * std::fabs(t.scaling())); }

void TOL_ATTRIB::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ATTRIB_SYS::save_common(list);
    write_real(tolerance_);
}
void TOL_ATTRIB::restore_common() {
    ATTRIB_SYS::restore_common();
    tolerance_ = read_real();
    if (!(tolerance_ >= 0.0)) tolerance_ = 0.0;
}
void TOL_ATTRIB::copy_common(ENTITY_LIST& list, const TOL_ATTRIB* from, SCAN_TYPE reason) {
    ATTRIB_SYS::copy_common(list, from, reason);
    tolerance_ = from->tolerance_;
}
void TOL_ATTRIB::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_SYS::copy_scan_common(list, reason);
}
void TOL_ATTRIB::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATTRIB_SYS::fix_common(array, reason); }
void TOL_ATTRIB::debug_common(FILE* fp) const {
    ATTRIB_SYS::debug_common(fp);
    if (fp) std::fprintf(fp, "tolerance: %g\n", tolerance_);
}
void TOL_ATTRIB::fixup_copy(TOL_ATTRIB* copy) const { ATTRIB_SYS::fixup_copy(copy); }

namespace {

TOL_ATTRIB* tolerance_record(const ENTITY* entity) {
    if (entity == nullptr) return nullptr;
    for (ATTRIB* a = entity->attrib(); a != nullptr; a = a->next())
        if (is_TOL_ATTRIB(a)) return static_cast<TOL_ATTRIB*>(a);
    return nullptr;
}

double recorded_or_exact(const ENTITY* entity) {
    const TOL_ATTRIB* record = tolerance_record(entity);
    return record != nullptr ? std::max(record->tolerance(), resabs) : resabs;
}

// The point of the edge's curve at the edge's own parameter t (negated for a reversed edge).
position edge_point(const EDGE* edge, double t) {
    position p;
    edge->geometry()->equation().eval(edge->sense() == REVERSED ? -t : t, p);
    return p;
}

// The distance from p to the surface, the inversion started from `near` (the parameters of a
// point of the curve close by, when `have_near`): a fitted patch's inversion is dear from
// nowhere. `near` becomes the foot's parameters. A warm start can settle on a far foot (another
// sheet of a closed round's surface: the springs of the variable round round a cylinder were
// measured 8 off their faces, lying 2.4e-4 off): where the gap comes out over `expected` (the
// gap at the point the start came from, with room) the point is inverted from nowhere too,
// and the nearer foot counts.
double gap_from(const surface& s, const position& p, par_pos& near, bool have_near, double expected) {
    position foot;
    par_pos found;
    s.point_perp(p, foot, have_near ? &near : nullptr, &found);
    double gap = (foot - p).len();
    if (have_near && gap > expected) {
        position cold_foot;
        par_pos cold;
        s.point_perp(p, cold_foot, nullptr, &cold);
        if ((cold_foot - p).len() < gap) gap = (cold_foot - p).len(), found = cold;
    }
    near = found;
    return gap;
}

// How far past the gap at the point a warm start came from a gap may come out before it is
// checked from nowhere: a curve's gap changes little between close samples.
double expected_gap(double beside) { return 4.0 * beside + 10.0 * resabs; }

// The farthest the edge's curve lies from the surface over the edge's range: sampled, then each
// local maximum among the samples that comes near the largest refined by golden-section search
// between its neighbours (a fitted curve strays between its fit points, most where it is least
// held, and the largest sample need not lie beside the largest gap). Each inversion starts from
// the foot of the sample next to it.
double curve_gap_from(const EDGE* edge, const surface& s, int samples) {
    const double a = edge->start_param(), b = edge->end_param();
    const int n = std::max(samples, 3) - 1;
    auto param = [&](int i) { return a + (b - a) * i / n; };
    std::vector<double> g(static_cast<std::size_t>(n) + 1);
    std::vector<par_pos> uv(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        if (i > 0) uv[k] = uv[k - 1];
        g[k] = gap_from(s, edge_point(edge, param(i)), uv[k], i > 0, i > 0 ? expected_gap(g[k - 1]) : 0.0);
    }
    double worst = *std::max_element(g.begin(), g.end());
    // Beside the ends a curve meets the corners of the faces' surfaces (a fitted patch's corner,
    // a spline's boundary), where a gap can rise within a small fraction of the range: the first
    // and last spans are sampled finely too, each run from its end's sample.
    for (int end = 0; end < 2; ++end) {
        const std::size_t k = end == 0 ? 0 : static_cast<std::size_t>(n);
        par_pos near = uv[k];
        double last = g[k];
        for (int j = 1; j < 16; ++j) {
            const double t = end == 0 ? a + (b - a) * j / (16.0 * n) : b - (b - a) * j / (16.0 * n);
            last = gap_from(s, edge_point(edge, t), near, true, expected_gap(last));
            worst = std::max(worst, last);
        }
    }
    if (worst <= 0.0) return 0.0;
    const double ratio = 0.5 * (std::sqrt(5.0) - 1.0);
    // The largest eight sampled peaks (a fitted curve can have a peak in every span, more than
    // eight of them near the largest: the first eight along it left a spring of the closed
    // variable round 2% under its gap).
    std::vector<int> peaks;
    for (int i = 0; i <= n; ++i) {
        const double gi = g[static_cast<std::size_t>(i)];
        const bool peak = (i == 0 || gi >= g[static_cast<std::size_t>(i - 1)]) && (i == n || gi >= g[static_cast<std::size_t>(i + 1)]);
        if (peak && gi >= 0.5 * worst) peaks.push_back(i);
    }
    std::stable_sort(peaks.begin(), peaks.end(), [&](int x, int y) { return g[static_cast<std::size_t>(x)] > g[static_cast<std::size_t>(y)]; });
    if (peaks.size() > 8) peaks.resize(8);
    for (int i : peaks) {
        const double gi = g[static_cast<std::size_t>(i)];
        par_pos near = uv[static_cast<std::size_t>(i)];
        auto at = [&](double t) { return gap_from(s, edge_point(edge, t), near, true, expected_gap(gi)); };
        double lo = param(std::max(i - 1, 0)), hi = param(std::min(i + 1, n));
        double x1 = hi - ratio * (hi - lo), x2 = lo + ratio * (hi - lo);
        double g1 = at(x1), g2 = at(x2);
        // The gap is smooth near its peak: a dozen steps (the bracket down to 0.3% of two spans)
        // leave it within a part in 1e5 of the peak's height.
        for (int k = 0; k < 12 && hi - lo > 1e-12 * (std::fabs(a) + std::fabs(b) + 1.0); ++k) {
            if (g1 > g2) {
                hi = x2, x2 = x1, g2 = g1;
                x1 = hi - ratio * (hi - lo);
                g1 = at(x1);
            } else {
                lo = x1, x1 = x2, g1 = g2;
                x2 = lo + ratio * (hi - lo);
                g2 = at(x2);
            }
        }
        worst = std::max({worst, g1, g2});
    }
    return worst;
}

}  // namespace

double edge_tolerance(const EDGE* edge) { return recorded_or_exact(edge); }
double vertex_tolerance(const VERTEX* vertex) { return recorded_or_exact(vertex); }
bool is_tolerant(const ENTITY* entity) { return tolerance_record(entity) != nullptr; }

void set_tolerance(ENTITY* entity, double tolerance) {
    if (entity == nullptr) return;
    TOL_ATTRIB* record = tolerance_record(entity);
    if (!(tolerance > resabs)) {
        if (record != nullptr) record->lose();
        return;
    }
    if (record == nullptr) new TOL_ATTRIB(entity, tolerance);
    else if (record->tolerance() != tolerance) record->set_tolerance(tolerance);
}

double edge_gap_from_faces(const EDGE* edge, int samples) {
    if (edge == nullptr || edge->geometry() == nullptr || edge->coedge() == nullptr) return 0.0;
    double gap = 0.0;
    std::vector<const SURFACE*> seen;
    COEDGE* first = edge->coedge();
    COEDGE* c = first;
    for (int guard = 0; c != nullptr && guard < 1000; ++guard) {
        const FACE* face = c->loop() != nullptr ? c->loop()->face() : nullptr;
        const SURFACE* sf = face != nullptr ? face->geometry() : nullptr;
        if (sf != nullptr && std::find(seen.begin(), seen.end(), sf) == seen.end()) {
            seen.push_back(sf);
            gap = std::max(gap, curve_gap_from(edge, sf->equation(), samples));
        }
        c = c->partner();
        if (c == first) break;
    }
    return gap;
}

double vertex_gap_from_edge(const VERTEX* vertex, const EDGE* edge) {
    if (vertex == nullptr || edge == nullptr || edge->geometry() == nullptr || vertex->geometry() == nullptr)
        return 0.0;
    const position v = vertex->geometry()->coords();
    double gap = 0.0;
    if (edge->start() == vertex) gap = std::max(gap, (edge_point(edge, edge->start_param()) - v).len());
    if (edge->end() == vertex) gap = std::max(gap, (edge_point(edge, edge->end_param()) - v).len());
    return gap;
}

double update_edge_tolerance(EDGE* edge) {
    if (edge == nullptr) return 0.0;
    const double gap = edge_gap_from_faces(edge);
    set_tolerance(edge, gap);
    const double covers = edge_tolerance(edge);
    for (VERTEX* v : {edge->start(), edge->end()}) {
        if (v == nullptr) continue;
        const double needed = std::max(vertex_gap_from_edge(v, edge), is_tolerant(edge) ? covers : 0.0);
        if (needed > vertex_tolerance(v)) set_tolerance(v, needed);
    }
    return gap;
}

namespace {

// Whether a coedge's edge or either of its vertices is tolerant.
bool tolerant_at(const COEDGE* c) {
    const EDGE* e = c->edge();
    return e != nullptr && (is_tolerant(e) || (e->start() != nullptr && is_tolerant(e->start())) ||
                            (e->end() != nullptr && is_tolerant(e->end())));
}

// A body of faces only (no wires, no subshells), walked in place: every Boolean asks this of
// both its inputs, and listing a drilled plate's edges and vertices to ask it cost more than the
// Boolean's stage one. Answers nothing for any other body, which the lists then serve.
std::optional<bool> solid_has_tolerant_topology(const BODY* body) {
    if (body->wire() != nullptr) return std::nullopt;
    for (LUMP* lump = body->lump(); lump != nullptr; lump = lump->next())
        for (SHELL* shell = lump->shell(); shell != nullptr; shell = shell->next()) {
            if (shell->subshell() != nullptr || shell->wire() != nullptr) return std::nullopt;
            for (FACE* face = shell->face(); face != nullptr; face = face->next())
                for (LOOP* loop = face->loop(); loop != nullptr; loop = loop->next())
                    for (COEDGE* c : solcore_topology::next_ring(loop->start()))
                        if (tolerant_at(c)) return true;
        }
    return false;
}

}  // namespace

bool has_tolerant_topology(ENTITY* entity) {
    if (entity == nullptr) return false;
    if (is_BODY(entity))
        if (const std::optional<bool> known = solid_has_tolerant_topology(static_cast<const BODY*>(entity))) return *known;
    ENTITY_LIST edges, vertices;
    get_edges(entity, edges);
    for (int i = 0; i < edges.count(); ++i)
        if (is_tolerant(edges[i])) return true;
    get_vertices(entity, vertices);
    for (int i = 0; i < vertices.count(); ++i)
        if (is_tolerant(vertices[i])) return true;
    return false;
}

double update_tolerances_beside_tolerant(ENTITY* entity) {
    if (!has_tolerant_topology(entity)) return 0.0;
    ENTITY_LIST edges;
    get_edges(entity, edges);
    std::vector<EDGE*> rest;
    double worst = 0.0;
    // The tolerant edges first: they raise their vertices, which then mark the edges beside them.
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        if (is_tolerant(e)) worst = std::max(worst, update_edge_tolerance(e));
        else rest.push_back(e);
    }
    for (EDGE* e : rest)
        if ((e->start() != nullptr && is_tolerant(e->start())) || (e->end() != nullptr && is_tolerant(e->end())))
            worst = std::max(worst, update_edge_tolerance(e));
    return worst;
}
