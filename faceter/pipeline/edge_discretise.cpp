// Edge discretisation (docs/faceting.md, "Edge discretisation and curvature estimation").
#include "pipeline/edge_discretise.hxx"

#include "pipeline/coedge_chain_params.hxx"

#include "meshor/faceter_attribs.hxx"
#include "solcore/element_mesh.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/tolerance.hxx"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr double yf_degree = rounded_half_turn / 180.0;
constexpr int max_depth = 10;
// A circle is cut into steps of at most this angle when no normal tolerance applies.
constexpr double circle_step_degrees = 89.0;

// The faces of an edge whose normals the subdivision judges, at most this many (an edge of
// more coedges has its further faces judged by the chord splitting after it alone).
constexpr std::size_t max_judged_faces = 4;

// A face the edge bounds, as one of its coedges sees the edge: its surface's parameters and
// normals at the edge's points, where the face's mesh will take them.
struct judged_face {
    yf_coedge_chain_params view;
    std::vector<position> poles;
};

// A face's normal at a span's end: the surface's own where it has one (`regular`), else the
// limit along each span is taken from `uv`.
struct end_normal {
    par_pos uv;
    unit_vector n;
    bool regular = false;
};

// A span's end: curve parameter, position, the curve's tangent and the judged faces' normals.
struct span_end {
    double t = 0.0;
    position p;
    unit_vector d;
    std::array<end_normal, max_judged_faces> n;
};

// What the subdivision of one edge reads and appends to.
struct edge_state {
    double tol_sq = 0.0;
    double max_length_sq = 0.0;
    double normal_cos = 0.0;
    const curve* equation = nullptr;
    int* next_id = nullptr;
    YF_POINT* tail = nullptr;
    bool depth_reached = false;
    std::vector<judged_face> faces;
};

void set_tolerances(edge_state& s, double stol, double hmax, double& ntol) {
    if (ntol > 0.0) {
        ntol = std::max(ntol, 1.0);
        s.normal_cos = std::cos(ntol * yf_degree);
    } else {
        s.normal_cos = 0.0;
    }
    s.tol_sq = stol * stol;
    s.max_length_sq = hmax * hmax;
}

void append(edge_state& s, double t, const position& p) {
    auto* point = new YF_POINT(static_cast<unsigned long>(++*s.next_id), s.tail);
    point->set_parameter(t);
    point->set_position(p);
    s.tail = point;
}

void raise_segment_count(double length, double step, int& n) {
    if (!(step > 0.0) || !(length > step)) return;
    const double d = length / step + 0.999;
    if (!(d < yf_max_edge_segments)) {
        // A tolerance far below the curve's size would ask for more segments than can be held.
        sys_warning(yf_edge_error(YF_EDGE_COUNT_LIMIT));
        n = std::max(n, yf_max_edge_segments);
        return;
    }
    n = std::max(n, static_cast<int>(d));
}

void add_uniform_points(edge_state& s, int n, double t0, double t1) {
    for (int i = 1; i < n; ++i) {
        const double t = t0 + i * (t1 - t0) / n;
        append(s, t, s.equation->eval_position(t));
    }
}

// The points of an edge on a composite curve strictly between the curve parameters t0 and t1,
// in that order: every element node, and inside each element the points its own curve needs.
// The elements of a composite curve are straight between their nodes, so only the maximum
// length splits them (into equal parts); the sag and angle tests hold on a straight span.
void add_composite_points(edge_state& s, const compcurv& eq, double t0, double t1, double max_length) {
    const double sign = eq.reversed() ? -1.0 : 1.0;
    std::vector<const P1NODE*> nodes;
    for_each_element(eq.get_com_cur(), [&](const ELEM1D* e) { nodes.push_back(e->end()); });
    const double low = std::min(t0, t1), high = std::max(t0, t1);
    const bool forward = (t1 >= t0) == (sign > 0.0);
    if (!forward) std::reverse(nodes.begin(), nodes.end());
    double span_start = t0;
    position start_point = eq.eval_position(t0);
    auto close_span = [&](double t, const position& p) {
        int n = 1;
        if (max_length > 0.0) raise_segment_count((p - start_point).len(), max_length, n);
        add_uniform_points(s, n, span_start, t);
        span_start = t;
        start_point = p;
    };
    for (const P1NODE* n : nodes) {
        const double t = sign * n->t();
        if (!(t > low + resabs && t < high - resabs)) continue;
        const position p = eq.node_position(n);
        close_span(t, p);
        append(s, t, p);
    }
    close_span(t1, eq.eval_position(t1));
}

// The major radius of an ellipse whose radius ratio is within 0.1 of 1, else 0.
double near_circle_radius(const CURVE* geometry) {
    if (!is_ELLIPSE(geometry)) return 0.0;
    const auto* e = dynamic_cast<const ellipse*>(&geometry->equation());
    if (e == nullptr || !(std::fabs(e->radius_ratio() - 1.0) < 0.1)) return 0.0;
    return e->major_radius();
}

bool edge_in_short_loop(const EDGE* edge) {
    COEDGE* first = edge->coedge();
    COEDGE* c = first;
    // The partner ring is walked at most once round; a broken ring ends the walk.
    for (int guard = 0; c != nullptr && guard < 1 << 16; ++guard) {
        if (c->next() != nullptr && c->next()->next() == c) return true;
        c = c->partner();
        if (c == first) break;
    }
    return false;
}

double safe_cos(const vector& a, const vector& b) {
    const double la = a.len(), lb = b.len();
    if (!(la > 0.0) || !(lb > 0.0)) return -1.0;
    return (a % b) / (la * lb);
}

// The faces whose normals a span of the edge is judged by: every face of a coedge of the edge
// whose normal can turn (not a plane, whose normal never does, nor an element mesh, whose edges
// keep their elements' nodes). The curve's tangent need not turn with them: where a curve runs
// nearly straight across a surface bending under it (an ellipse of a steep cut of a cylinder at
// the ends of its minor axis, a fitted section of a variable round), judged by the tangent alone
// the span turned the face's normal far past the tolerance, or just past it, and the face beside
// it could not meet the tolerance, since no face may split an edge's chord.
std::vector<judged_face> faces_to_judge(EDGE* edge) {
    std::vector<judged_face> faces;
    COEDGE* first = edge->coedge();
    COEDGE* c = first;
    for (int guard = 0; c != nullptr && guard < 1 << 16 && faces.size() < max_judged_faces; ++guard) {
        const FACE* face = c->loop() != nullptr ? c->loop()->face() : nullptr;
        if (face != nullptr && face->geometry() != nullptr && face->geometry()->has_equation()) {
            const surface& eq = face->geometry()->equation();
            if (eq.type() != plane_type && eq.type() != meshsurf_type)
                faces.push_back({yf_coedge_chain_params(eq, c, edge), yf_surface_poles(eq)});
        }
        c = c->partner();
        if (c == first) break;
    }
    return faces;
}

span_end make_end(const edge_state& s, double t, const position& p, const unit_vector& d, const position& at) {
    span_end e{t, p, d, {}};
    for (std::size_t k = 0; k < s.faces.size(); ++k) {
        const judged_face& f = s.faces[k];
        end_normal& n = e.n[k];
        n.uv = f.view.at(t, at);
        if (!yf_at_pole(f.poles, at)) {
            n.n = f.view.eq.eval_outdir(n.uv);
            n.regular = n.n % n.n > 0.5;
        }
    }
    return e;
}

span_end make_end(const edge_state& s, double t) {
    const position p = s.equation->eval_position(t);
    return make_end(s, t, p, s.equation->eval_direction(t), p);
}

// A face's normal at the span end `a` for the span towards `b` (its point `b_at`).
unit_vector normal_towards(const judged_face& f, const end_normal& a, const position& a_at, const end_normal& b,
                           const position& b_at) {
    if (a.regular) return a.n;
    return yf_chord_end_normal(f.view.eq, a.uv, a_at, b_at, b.uv, true);
}

// Whether each judged face's normal turns within the tolerance over the span: between its ends
// and from each end to its middle `q` (curve parameter `tq`), where a normal turning away and
// back shows.
bool faces_turn_within(const edge_state& s, const span_end& e0, const span_end& e1, double tq, const position& q) {
    for (std::size_t k = 0; k < s.faces.size(); ++k) {
        const judged_face& f = s.faces[k];
        const unit_vector n0 = normal_towards(f, e0.n[k], e0.p, e1.n[k], e1.p);
        const unit_vector n1 = normal_towards(f, e1.n[k], e1.p, e0.n[k], e0.p);
        // Where an end has no normal even along the span, the guard judges a chord by its other
        // end's alone.
        if (!(n0 % n0 > 0.5) || !(n1 % n1 > 0.5)) continue;
        if (n0 % n1 < s.normal_cos) return false;
        const unit_vector nq = f.view.eq.eval_outdir(f.view.at(tq, q));
        if (nq % nq > 0.5 && (n0 % nq < s.normal_cos || nq % n1 < s.normal_cos)) return false;
    }
    return true;
}

void refine_edge_span(edge_state& s, int sense, const span_end& e0, const span_end& e1, int depth, int threshold) {
    if (depth <= 0) return;
    const curve& eq = *s.equation;
    const double t0 = e0.t, t1 = e1.t;
    const position &p0 = e0.p, &p1 = e1.p;
    const unit_vector &d0 = e0.d, &d1 = e1.d;
    const vector c = sense == 0 ? p1 - p0 : p0 - p1;
    const double l_sq = c % c;
    double sag_sq = 0.0;
    double sample_cos = 1.0;
    static constexpr double fractions[3] = {0.5, 0.381, 0.592};
    double tq[3];
    position q[3];
    for (int i = 0; i < 3; ++i) {
        const double f = fractions[i];
        tq[i] = t0 + f * (t1 - t0);
        q[i] = eq.eval_position(tq[i]);
        const position m = p0 + f * (p1 - p0);
        sag_sq = std::max(sag_sq, (q[i] - m) % (q[i] - m));
        sample_cos = std::min(sample_cos, safe_cos(d0, sense == 0 ? q[i] - p0 : p0 - q[i]));
    }
    const double c01 = d0 % d1;
    const double c0 = safe_cos(d0, c);
    const double c1 = safe_cos(d1, c);
    const bool met = (s.tol_sq <= 0.0 || sag_sq <= s.tol_sq) && c01 >= 0.0 &&
                     (s.normal_cos <= 0.0 || (c01 >= s.normal_cos && c0 >= s.normal_cos && c1 >= s.normal_cos &&
                                              sample_cos >= s.normal_cos && faces_turn_within(s, e0, e1, tq[0], q[0]))) &&
                     sag_sq < l_sq && (s.max_length_sq <= 0.0 || l_sq <= s.max_length_sq);
    if (met && depth <= threshold) return;
    // The halves of a span failing its tests at the last level are not tested any more.
    if (!met && depth == 1) s.depth_reached = true;
    const span_end em = make_end(s, t0 + 0.5 * (t1 - t0));
    refine_edge_span(s, sense, e0, em, depth - 1, threshold);
    append(s, em.t, em.p);
    refine_edge_span(s, sense, em, e1, depth - 1, threshold);
}

// The edge's ends as curve parameters: decreasing along the edge when it is reversed.
bool edge_curve_ends(const EDGE* edge, double& t0, double& t1) {
    const interval range = edge->param_range();
    if (!range.finite()) return false;
    t0 = range.interpolate(0.0);
    t1 = range.interpolate(1.0);
    if (edge->sense() == REVERSED) {
        t0 = -t0;
        t1 = -t1;
    }
    return true;
}

}  // namespace

void yf_mark_edge_to_tol(EDGE* edge, int& next_id, double surface_tol, double max_length, double normal_tol) {
    if (edge == nullptr) return;
    CURVE* geometry = edge->geometry();
    if (geometry == nullptr || !geometry->has_equation()) return;
    double t0 = 0.0, t1 = 0.0;
    if (!edge_curve_ends(edge, t0, t1)) return;
    const int threshold = edge_in_short_loop(edge) ? max_depth - 1 : max_depth;

    edge_state s;
    set_tolerances(s, surface_tol, max_length, normal_tol);
    s.equation = &geometry->equation();
    s.next_id = &next_id;
    const curve& eq = *s.equation;
    const position p0 = eq.eval_position(t0), p1 = eq.eval_position(t1);

    append(s, t0, p0);
    YF_POINT* head = s.tail;
    try {
        const double radius = near_circle_radius(geometry);
        if (eq.type() == compcurv_type) {
            // The element nodes are among the points: a face on an element mesh keeps its mesh,
            // and its neighbours share these boundary positions.
            add_composite_points(s, static_cast<const compcurv&>(eq), t0, t1, max_length);
        } else if (is_STRAIGHT(geometry)) {
            if (max_length > 0.0) {
                int n = 1;
                raise_segment_count((p1 - p0).len(), max_length, n);
                add_uniform_points(s, n, t0, t1);
            }
        } else if (radius > 0.0) {
            const double span = std::fabs(t1 - t0);
            double angle = normal_tol;
            if (angle <= 0.0 || angle > circle_step_degrees) angle = circle_step_degrees;
            int n = 1;
            raise_segment_count(span, angle * yf_degree, n);
            if (surface_tol > 0.0) raise_segment_count(span, std::sqrt(8.0 * surface_tol / radius), n);
            raise_segment_count(radius * span, max_length, n);
            add_uniform_points(s, n, t0, t1);
        } else if (max_length > 0.0 || surface_tol > 0.0 || s.normal_cos > 0.0) {
            if (s.normal_cos > 0.0) s.faces = faces_to_judge(edge);
            // The faces' normals at the ends are taken at the vertices, where the ring's ends
            // will stand.
            const position v0 = edge->start() != nullptr && edge->start()->geometry() != nullptr
                                    ? edge->start()->geometry()->coords()
                                    : p0;
            const position v1 =
                edge->end() != nullptr && edge->end()->geometry() != nullptr ? edge->end()->geometry()->coords() : p1;
            refine_edge_span(s, edge->sense() == REVERSED ? 1 : 0, make_end(s, t0, p0, eq.eval_direction(t0), v0),
                             make_end(s, t1, p1, eq.eval_direction(t1), v1), max_depth, threshold);
            if (s.depth_reached) sys_warning(yf_edge_error(YF_EDGE_DEPTH_LIMIT));
        }
        append(s, t1, p1);
        // The end points are the vertices themselves, so that every edge meeting at a vertex
        // gives its faces the same node position there, bit for bit.
        if (edge->start() != nullptr && edge->start()->geometry() != nullptr)
            head->set_position(edge->start()->geometry()->coords());
        if (edge->end() != nullptr && edge->end()->geometry() != nullptr)
            s.tail->set_position(edge->end()->geometry()->coords());
        head->attach(edge);
    } catch (...) {
        YF_POINT_LIST unfinished(head);  // frees the ring
        throw;
    }
}

namespace {

// Subdivides the one segment from p towards its neighbour in the ring direction `backward`
// into pieces that start at h and grow by g.
void grade_points(const curve& eq, double h, double g, YF_POINT* p, int backward) {
    YF_POINT* q = p->next(backward);
    if (q == nullptr || q == p) return;
    int added = 0;
    while ((q->get_position() - p->get_position()).len() > h) {
        if (added == yf_max_grading_points) {
            sys_warning(yf_edge_error(YF_EDGE_GRADE_LIMIT));
            return;
        }
        const double f = h / (q->get_position() - p->get_position()).len();
        const double t = p->get_parameter() + std::min(f, 1.0 / (1.0 + g)) * (q->get_parameter() - p->get_parameter());
        auto* point = new YF_POINT(0, p, backward);
        point->set_parameter(t);
        point->set_position(eq.eval_position(t));
        p = point;
        h *= g;
        ++added;
    }
}

}  // namespace

void yf_grade_coedge_head(COEDGE* coedge, double factor) {
    if (coedge == nullptr || coedge->next() == nullptr) return;
    COEDGE* successor = coedge->next();
    EDGE* edge = coedge->edge();
    EDGE* next_edge = successor->edge();
    if (edge == nullptr || next_edge == nullptr) return;
    double g = factor;
    if (g > 0.0 && g < 1.0) g = 1.0 / g;
    if (g < 1.05) g = 1.05;

    YF_POINT *first1 = nullptr, *last1 = nullptr, *first2 = nullptr, *last2 = nullptr;
    if (!YF_POINT::find(edge, coedge->sense() == REVERSED, first1, last1)) return;
    if (!YF_POINT::find(next_edge, successor->sense() == REVERSED, first2, last2)) return;
    // In the ring, a coedge's direction is forward for a FORWARD coedge and backward otherwise.
    const int back1 = coedge->sense() == REVERSED ? 0 : 1;   // from the coedge's end towards its start
    const int fwd2 = successor->sense() == REVERSED ? 1 : 0;  // from the successor's start onwards
    const double l1 = (last1->get_position() - last1->next(back1)->get_position()).len();
    const double l2 = (first2->next(fwd2)->get_position() - first2->get_position()).len();
    // A zero-length neighbour segment gives nothing to grade to: its allowance would never grow.
    if (l2 * g < l1) {
        if (l2 * g > resabs && edge->geometry() != nullptr)
            grade_points(edge->geometry()->equation(), l2 * g, g, last1, back1);
    } else if (l1 * g < l2) {
        if (l1 * g > resabs && next_edge->geometry() != nullptr)
            grade_points(next_edge->geometry()->equation(), l1 * g, g, first2, fwd2);
    }
}

namespace {

int subdivide(double t0, const position& p0, double t1, const position& p1, const curve& equation, double tol_sq,
              double max_length_sq, YF_EDGE_POINT_FN f, int& index, int depth, int threshold, bool& depth_reached) {
    if (depth <= 0) return 0;
    const double tm = t0 + 0.5 * (t1 - t0);
    const position pm = equation.eval_position(tm);
    const vector a = pm - p0, b = p1 - pm, c = p1 - p0;
    const vector sag = pm - (p0 + 0.5 * (p1 - p0));
    const double ab = a % b;
    const double denominator = (a % a) * (b % b);
    const bool turn_ok = denominator > 0.0 && ab * ab / denominator >= 0.5;
    const bool met = sag % sag <= tol_sq && ab >= 0.0 && turn_ok && (max_length_sq <= 0.0 || c % c <= max_length_sq);
    if (met && depth <= threshold) return 0;
    if (!met && depth == 1) depth_reached = true;
    int result = subdivide(t0, p0, tm, pm, equation, tol_sq, max_length_sq, f, index, depth - 1, threshold, depth_reached);
    if (result < 0) return result;
    result = f(index++, tm, pm);
    if (result < 0) return result;
    return subdivide(tm, pm, t1, p1, equation, tol_sq, max_length_sq, f, index, depth - 1, threshold, depth_reached);
}

}  // namespace

int yf_subdivide_curve(double t0, position p0, double t1, position p1, const curve& equation, double tol_sq,
                       double max_length_sq, YF_EDGE_POINT_FN f, int& index, int depth, int threshold) {
    bool depth_reached = false;
    const int result = subdivide(t0, p0, t1, p1, equation, tol_sq, max_length_sq, f, index, depth, threshold, depth_reached);
    if (depth_reached) sys_warning(yf_edge_error(YF_EDGE_DEPTH_LIMIT));
    return result;
}

int yf_discretize_edge(EDGE* edge, double tol, YF_EDGE_POINT_FN f, int min_levels, int max_levels) {
    if (max_levels > max_depth) max_levels = max_depth;
    if (max_levels < 0) max_levels = 1;
    if (min_levels < 0) min_levels = 0;
    const int threshold = max_levels - min_levels;
    if (edge == nullptr || f == nullptr) return 0;
    CURVE* geometry = edge->geometry();
    if (geometry == nullptr || !geometry->has_equation()) return 0;
    if (tol < resabs) tol = resabs;
    double t0 = 0.0, t1 = 0.0;
    if (!edge_curve_ends(edge, t0, t1)) return 0;
    const curve& eq = geometry->equation();
    const position p0 = eq.eval_position(t0), p1 = eq.eval_position(t1);
    int index = 0;
    int result = f(index++, t0, p0);
    if (result < 0) return result;
    if (!is_STRAIGHT(geometry)) {
        result = yf_subdivide_curve(t0, p0, t1, p1, eq, tol * tol, 0.0, f, index, max_levels, threshold);
        if (result < 0) return result;
    }
    return f(index++, t1, p1);
}

int yf_coedge_is_seam(COEDGE* coedge) {
    if (coedge == nullptr || coedge->loop() == nullptr) return 0;
    FACE* face = coedge->loop()->face();
    if (face == nullptr) return 0;
    int guard = 0;
    for (COEDGE* c = coedge->partner(); c != nullptr && c != coedge && guard < 1 << 16; c = c->partner(), ++guard)
        if (c->loop() != nullptr && c->loop()->face() == face) return 1;
    return 0;
}

int yf_edge_transform(EDGE* edge, transf& t) {
    YF_POINT *first = nullptr, *last = nullptr;
    if (!YF_POINT::find(edge, 0, first, last)) return 0;
    YF_POINT* p = first;
    do {
        p->set_position(p->get_position() * t);
        p = p->next();
    } while (p != first);
    return 1;
}

double yf_end_param(COEDGE* coedge) {
    if (coedge == nullptr || coedge->edge() == nullptr) return 0.0;
    const EDGE* edge = coedge->edge();
    const interval range = edge->param_range();
    if (!range.finite()) return 0.0;
    // The coedge's end vertex in the edge's own parameter, then as a curve parameter.
    const double t = coedge->sense() == REVERSED ? range.start_pt() : range.end_pt();
    return edge->sense() == REVERSED ? -t : t;
}
