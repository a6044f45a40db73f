// The equations of element meshes: the composite curve (a polyline through the nodes of its
// 1-D elements) and the mesh surface (affine on each triangle of its 2-D elements). See
// docs/element_mesh.md for the parameterisation.
#include "solcore/element_mesh.hxx"
#include "solcore/tolerance.hxx"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Twice the signed area of a, b, c in the parameter plane: positive when they run anticlockwise,
// zero when they lie on one line.
double par_cross(const par_pos& a, const par_pos& b, const par_pos& c) {
    return (b.u - a.u) * (c.v - a.v) - (b.v - a.v) * (c.u - a.u);
}

// One triangle of an element's fan, with its nodes in the element's order.
struct mesh_triangle {
    const P2NODE* n[3];
};

// Each element is split into triangles that share its node 0, so a four-node element gives (0, 1,
// 2) and (0, 2, 3). An element with fewer than three nodes gives none, and neither does a null
// mesh.
template <class Fn>
void for_each_triangle(const MESHSURF* mesh, Fn fn) {
    if (mesh == nullptr) return;
    for (const ELEM2D* e = mesh->first_element(); e != nullptr; e = e->next())
        for (int k = 1; k + 1 < e->node_count(); ++k) fn(mesh_triangle{{e->node(0), e->node(k), e->node(k + 1)}});
}

// Barycentric weights of uv in the triangle's parameter plane; false for a triangle of no area.
bool par_weights(const mesh_triangle& t, const par_pos& uv, double w[3]) {
    const double area = par_cross(t.n[0]->uv(), t.n[1]->uv(), t.n[2]->uv());
    if (area == 0.0) return false;
    // Dividing by the signed area makes the weights independent of the triangle's sense. For
    // (0,0), (1,0), (0,1) and uv (0.25, 0.5) the area term is 1, w[1] is 0.25, w[2] is 0.5, and
    // w[0] takes the remaining 0.25.
    w[1] = par_cross(t.n[0]->uv(), uv, t.n[2]->uv()) / area;
    w[2] = par_cross(t.n[0]->uv(), t.n[1]->uv(), uv) / area;
    w[0] = 1.0 - w[1] - w[2];
    return true;
}

// The triangle holding uv, or the one it lies least outside of.
bool locate(const MESHSURF* mesh, const par_pos& uv, mesh_triangle& found, double w[3]) {
    double best = -std::numeric_limits<double>::infinity();
    bool any = false;
    for_each_triangle(mesh, [&](const mesh_triangle& t) {
        double x[3];
        if (!par_weights(t, uv, x)) return;
        // Inside a triangle no weight is negative; outside, the smallest one drops further below
        // zero as uv moves away. The largest such minimum therefore picks the triangle, and on a
        // shared edge the first one visited is kept when the values tie.
        const double worst = std::min({x[0], x[1], x[2]});
        if (worst > best) {
            best = worst;
            found = t;
            std::copy(x, x + 3, w);
            any = true;
        }
    });
    // When this is false, found and w have not been written, so callers must test it before using
    // them.
    return any;
}

// The closest point of triangle (a, b, c) to p, as barycentric weights.
void closest_on_triangle(const position& p, const position& a, const position& b, const position& c, double w[3]) {
    const vector ab = b - a, ac = c - a, ap = p - a;
    const double d1 = ab % ap, d2 = ac % ap;
    auto set = [&](double x, double y, double z) { w[0] = x, w[1] = y, w[2] = z; };
    // Corners are tested first, then edges, then the interior. Here p lies behind a along both
    // edges that leave it, so a is the closest point.
    if (d1 <= 0.0 && d2 <= 0.0) return set(1, 0, 0);
    const vector bp = p - b;
    const double d3 = ab % bp, d4 = ac % bp;
    if (d3 >= 0.0 && d4 <= d3) return set(0, 1, 0);
    const double vc = d1 * d4 - d3 * d2;
    // A vc of zero or less puts p's projection on or beyond the line ab, and the signs of d1 and
    // d3 put it between the two ends. With a (0,0,0), b (4,0,0), c (0,4,0) and p (1,-1,0), d1 is 4
    // and d3 is -12, so s is 0.25 and the foot (1,0,0).
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) {
        const double s = d1 / (d1 - d3);
        return set(1 - s, s, 0);
    }
    const vector cp = p - c;
    const double d5 = ab % cp, d6 = ac % cp;
    if (d6 >= 0.0 && d5 <= d6) return set(0, 0, 1);
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) {
        const double s = d2 / (d2 - d6);
        return set(1 - s, 0, s);
    }
    const double va = d3 * d6 - d5 * d4;
    // The same test for the edge from b to c, where s is measured from b.
    if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0) {
        const double s = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        return set(0, 1 - s, s);
    }
    const double denom = va + vb + vc;
    // The sum equals the squared length of ab x ac, which is zero for a triangle without area; a
    // is then returned instead of dividing by zero.
    if (denom == 0.0) return set(1, 0, 0);
    set(va / denom, vb / denom, vc / denom);
}

position weighted(const position& a, const position& b, const position& c, const double w[3]) {
    // Exact at a node: a weight of one gives that node's coordinates bit for bit.
    if (w[0] == 1.0) return a;
    if (w[1] == 1.0) return b;
    if (w[2] == 1.0) return c;
    return position(a.x() * w[0] + b.x() * w[1] + c.x() * w[2], a.y() * w[0] + b.y() * w[1] + c.y() * w[2],
                    a.z() * w[0] + b.z() * w[1] + c.z() * w[2]);
}

// A node's coordinates under an equation's placement (unchanged, bit for bit, when it is the
// identity).
position placed(const transf& placement, const NODE* node) {
    return placement.identity() ? node->coords() : placement.transform(node->coords());
}

// The first and last elements of a composite curve; false when it has none.
bool end_elements(const com_cur* owner, const ELEM1D*& first, const ELEM1D*& last) {
    // Clearing both first makes them null whenever the result is false.
    first = last = nullptr;
    for_each_element(owner, [&](const ELEM1D* e) {
        if (first == nullptr) first = e;
        last = e;
    });
    return first != nullptr;
}

}  // namespace

// ---- compcurv ----------------------------------------------------------------------------------

position compcurv::node_position(const NODE* node) const { return placed(placement_, node); }

P1NODE* compcurv::node_at(double s) const {
    if (owner_ == nullptr) return nullptr;
    // A reversed curve runs over the negated parameter, while the nodes keep their own t, so s is
    // converted before the owner is asked.
    const double t = reversed_ ? -s : s;
    ELEM1D* e = owner_->get_element(t);
    if (e == nullptr) return nullptr;
    // The match is made in parameter, not in space. A parameter between two nodes gives null.
    if (std::fabs(e->start()->t() - t) <= resabs) return e->start();
    if (std::fabs(e->end()->t() - t) <= resabs) return e->end();
    return nullptr;
}

bool compcurv::equal(const curve& other) const {
    const auto* c = dynamic_cast<const compcurv*>(&other);
    // Owners are compared by address, so two separate meshes with identical nodes are not equal.
    return c != nullptr && c->owner_ == owner_ && c->reversed_ == reversed_;
}

// Only the flag changes. The nodes belong to the owner and stay as they are, and the methods that
// take or return a parameter change its sign instead.
curve& compcurv::negate() {
    reversed_ = !reversed_;
    return *this;
}

curve& compcurv::operator*=(const transf& t) {
    // The transform is gathered in the placement and applied when a node is read, so the owner's
    // nodes are not moved.
    placement_ = placement_ * t;
    return *this;
}

interval compcurv::natural_range() const {
    const ELEM1D *first = nullptr, *last = nullptr;
    if (!end_elements(owner_, first, last)) return interval();
    const double a = first->start()->t(), b = last->end()->t();
    // Negating swaps the ends, so nodes running from 2 to 5 give a reversed range of -5 to -2.
    return reversed_ ? interval(-b, -a) : interval(a, b);
}

bool compcurv::closed() const {
    const ELEM1D *first = nullptr, *last = nullptr;
    if (!end_elements(owner_, first, last)) return false;
    // The end nodes need only coincide in space; they do not have to be the same node.
    return same_point(first->start()->coords(), last->end()->coords(), resabs);
}

void compcurv::eval(double s, position& pos, vector* first, vector* second) const {
    pos = position();
    if (first != nullptr) *first = vector();
    // This is also the final value: each piece is straight and linear in its parameter, so the
    // second derivative is zero.
    if (second != nullptr) *second = vector();
    if (owner_ == nullptr) return;
    const double t = reversed_ ? -s : s;
    const ELEM1D* e = owner_->get_element(t);
    if (e == nullptr) return;
    const double t0 = e->start()->t(), t1 = e->end()->t();
    const position a = node_position(e->start()), b = node_position(e->end());
    // An element whose two nodes share one t has no span to divide by, so its start is used.
    const double f = t1 > t0 ? (t - t0) / (t1 - t0) : 0.0;
    // At f of 0 or 1 the node's position is returned itself, since a + (b - a) could differ from b
    // by rounding.
    pos = f == 0.0 ? a : (f == 1.0 ? b : a + f * (b - a));
    // By the chain rule a reversed curve has the opposite sign. An element from t = 2 to 4 with b
    // - a = (6, 0, 0) gives (3, 0, 0), or (-3, 0, 0) when reversed.
    if (first != nullptr && t1 > t0) *first = (reversed_ ? -1.0 : 1.0) / (t1 - t0) * (b - a);
}

void compcurv::point_perp(const position& p, position& foot, unit_vector& tangent, vector& curvature,
                          const double*, double* actual) const {
    curvature = vector();
    double best = std::numeric_limits<double>::infinity(), best_t = 0.0;
    // Every element is tried, and the guess is not used, so the foot is the nearest over the whole
    // polyline and the cost grows with the number of elements.
    for_each_element(owner_, [&](const ELEM1D* e) {
        const position a = node_position(e->start()), b = node_position(e->end());
        const vector ab = b - a;
        const double len_sq = ab % ab;
        // Clamping keeps the foot on the segment when p projects past an end, and an element of no
        // length counts as its start point.
        const double f = len_sq > 0.0 ? std::clamp(((p - a) % ab) / len_sq, 0.0, 1.0) : 0.0;
        const position q = f == 0.0 ? a : (f == 1.0 ? b : a + f * ab);
        const double d = (p - q).len_sq();
        if (d < best) {
            best = d;
            foot = q;
            best_t = e->start()->t() + f * (e->end()->t() - e->start()->t());
        }
    });
    // best_t is in the nodes' parameter. It is turned into the curve's own before eval, which
    // converts it back and gives the tangent its reversed sense.
    const double s = reversed_ ? -best_t : best_t;
    vector d1;
    position unused;
    eval(s, unused, &d1);
    tangent = d1.len_sq() > 0.0 ? normalise(d1) : unit_vector();
    if (actual != nullptr) *actual = s;
}

// The interval is not used: the box holds the whole polyline even when a part is asked for.
// Straight pieces cannot leave the box of their nodes, so the nodes are enough.
box compcurv::bound(const interval&, const transf* t) const {
    box result;
    bool any = false;
    for_each_element(owner_, [&](const ELEM1D* e) {
        for (const P1NODE* n : {e->start(), e->end()}) {
            const box b(node_position(n) * t);
            result = any ? (result | b) : b;
            any = true;
        }
    });
    return result;
}

// ---- meshsurf ----------------------------------------------------------------------------------

position meshsurf::node_position(const NODE* node) const { return placed(placement_, node); }

bool meshsurf::equal(const surface& other) const {
    const auto* m = dynamic_cast<const meshsurf*>(&other);
    return m != nullptr && m->owner_ == owner_ && m->reversed_ == reversed_;
}

surface& meshsurf::negate() {
    // Unlike on the composite curve, the parameters keep their meaning: eval does not read the
    // flag, and eval_normal turns the normal over.
    reversed_ = !reversed_;
    return *this;
}

surface& meshsurf::operator*=(const transf& t) {
    placement_ = placement_ * t;
    return *this;
}

void meshsurf::eval(const par_pos& uv, position& pos, vector* first, vector* second) const {
    pos = position();
    if (first != nullptr) first[0] = first[1] = vector();
    if (second != nullptr) second[0] = second[1] = second[2] = vector();
    mesh_triangle t{};
    double w[3];
    // A uv outside the mesh still gets a point: the nearest triangle's weights, one or more of
    // them negative, extend its plane. Without a usable triangle the outputs keep the zero values
    // set above.
    if (!locate(owner_, uv, t, w)) return;
    const position a = node_position(t.n[0]), b = node_position(t.n[1]), c = node_position(t.n[2]);
    pos = weighted(a, b, c, w);
    if (first == nullptr) return;
    const par_pos& pa = t.n[0]->uv();
    const double du1 = t.n[1]->uv().u - pa.u, dv1 = t.n[1]->uv().v - pa.v;
    const double du2 = t.n[2]->uv().u - pa.u, dv2 = t.n[2]->uv().v - pa.v;
    // This is the same signed area that par_weights requires to be nonzero, so a triangle from
    // locate can be divided by it.
    const double det = du1 * dv2 - du2 * dv1;
    const vector e1 = b - a, e2 = c - a;
    // Solves e1 = du1 * Pu + dv1 * Pv and e2 = du2 * Pu + dv2 * Pv for the two derivatives. With
    // du1 = 2, dv1 = 0, du2 = 0 and dv2 = 1, det is 2, Pu is e1 / 2 and Pv is e2. They are
    // constant over a triangle and may jump at its edges.
    first[0] = (1.0 / det) * (dv2 * e1 - dv1 * e2);
    first[1] = (1.0 / det) * (du1 * e2 - du2 * e1);
}

unit_vector meshsurf::eval_normal(const par_pos& uv) const {
    position p;
    vector d[2];
    eval(uv, p, d);
    const vector n = d[0] * d[1];
    // A triangle can have area in parameters and none in space, and eval leaves zero derivatives
    // when it finds no triangle; neither case has a direction to normalise.
    if (n.len_sq() == 0.0) return unit_vector();
    return reversed_ ? normalise(-n) : normalise(n);
}

void meshsurf::point_perp(const position& p, position& foot, unit_vector& normal, surf_princurv& curvature,
                          const par_pos*, par_pos* actual) const {
    curvature = surf_princurv();
    double best = std::numeric_limits<double>::infinity();
    par_pos best_uv;
    // With no triangles to search, the foot stays at p itself.
    foot = p;
    for_each_triangle(owner_, [&](const mesh_triangle& t) {
        const position a = node_position(t.n[0]), b = node_position(t.n[1]), c = node_position(t.n[2]);
        double w[3];
        closest_on_triangle(p, a, b, c, w);
        const position q = weighted(a, b, c, w);
        const double d = (p - q).len_sq();
        if (d < best) {
            best = d;
            foot = q;
            const par_pos &ua = t.n[0]->uv(), &ub = t.n[1]->uv(), &uc = t.n[2]->uv();
            // A foot on a node takes that node's parameters unchanged, so no rounding moves it off
            // the node.
            best_uv = w[0] == 1.0   ? ua
                      : w[1] == 1.0 ? ub
                      : w[2] == 1.0 ? uc
                                    : par_pos(ua.u * w[0] + ub.u * w[1] + uc.u * w[2],
                                              ua.v * w[0] + ub.v * w[1] + uc.v * w[2]);
        }
    });
    // The triangle is looked up again from best_uv. On a shared edge or node the normal is
    // therefore that of the triangle locate picks, not an average of the neighbours.
    normal = eval_normal(best_uv);
    if (actual != nullptr) *actual = best_uv;
}

par_pos meshsurf::param(const position& p, const par_pos*) const {
    position foot;
    unit_vector normal;
    surf_princurv curvature;
    par_pos uv;
    point_perp(p, foot, normal, curvature, nullptr, &uv);
    return uv;
}

// This is the span of the triangles' nodes, not the exact domain: a uv within both ranges may
// still fall outside the mesh.
interval meshsurf::param_range_u(const box*) const {
    interval r;
    for_each_triangle(owner_, [&](const mesh_triangle& t) {
        for (const P2NODE* n : t.n) r = r | interval(n->uv().u);
    });
    return limited_range_u(r);
}

interval meshsurf::param_range_v(const box*) const {
    interval r;
    for_each_triangle(owner_, [&](const mesh_triangle& t) {
        for (const P2NODE* n : t.n) r = r | interval(n->uv().v);
    });
    return limited_range_v(r);
}

// The patch is not used, so the box covers the whole mesh. A flat triangle stays within the box of
// its corners, which is why only nodes are visited.
box meshsurf::bound(const par_box&, const transf* t, bool) const {
    box result;
    bool any = false;
    for_each_triangle(owner_, [&](const mesh_triangle& tri) {
        for (const P2NODE* n : tri.n) {
            const box b(node_position(n) * t);
            // The first box is taken as it is, so the result does not depend on how a default box
            // behaves in a union.
            result = any ? (result | b) : b;
            any = true;
        }
    });
    return result;
}
