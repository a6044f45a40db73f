// Point containment in a shell by ray parity: the number of times a ray from the point crosses
// the shell's faces, corrected by the shell's orientation (its signed enclosed volume), so that
// a void shell classifies the points outside its cavity as inside. This is the path for shells
// of planar faces (their edges may be curved: they are followed by sampling); shells with other
// faces go to the general ray test of solid_containment.cpp.

#include "crossor/containment.hxx"
#include "shell_rays.hxx"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/plane.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace {

const err_mess_list containment_entries[] = {
    {"CONTAINMENT_NON_PLANAR", "point containment in a shell with non-planar faces is not available"},
    {"CONTAINMENT_AMBIGUOUS", "point containment undecided: every test ray grazed an edge"},
    {"CONTAINMENT_UNBOUNDED", "point containment in an unbounded shell is not defined"},
    {nullptr, nullptr},
};

// Samples per curved edge when a loop is followed as a polygon.
constexpr int curved_edge_samples = 32;

// The boundary of one planar face as polygons (one per loop) in model space.
struct planar_face {
    position root;
    unit_vector normal;
    std::vector<std::vector<position>> loops;
};

// The points of a coedge from its start towards (not including) its end.
void append_coedge_points(COEDGE* coedge, std::vector<position>& out) {
    EDGE* edge = coedge->edge();
    CURVE* geometry = edge->geometry();
    const bool straight_or_none = geometry == nullptr || !geometry->has_equation() ||
                                  geometry->equation().type() == straight_type;
    if (straight_or_none || edge->start() == nullptr) {
        out.push_back(coedge->start_pos());
        return;
    }
    const curve& c = geometry->equation();
    const double s0 = edge->start_param();
    const double s1 = edge->end_param();
    std::vector<position> points;
    for (int i = 0; i < curved_edge_samples; ++i) {
        const double s = s0 + (s1 - s0) * i / curved_edge_samples;
        points.push_back(c.eval_position(edge->sense() == REVERSED ? -s : s));
    }
    if (coedge->sense() == REVERSED) {
        // Walked backwards: from the edge's end (exclusive of the start) back to its start.
        points.push_back(c.eval_position(edge->sense() == REVERSED ? -s1 : s1));
        for (auto it = points.rbegin(); it + 1 != points.rend(); ++it) out.push_back(*it);
    } else {
        out.insert(out.end(), points.begin(), points.end());
    }
}

std::vector<planar_face> shell_faces(SHELL* shell) {
    std::vector<planar_face> faces;
    for (FACE* f = shell->first_face(); f != nullptr; f = f->next_face()) {
        SURFACE* s = f->geometry();
        if (s == nullptr || !s->has_equation()) continue;  // a face without surface bounds nothing
        if (s->equation().type() != plane_type)
            sys_error(containment_errmod.message_code(0), std::string("face of ") + s->type_name());
        const plane& p = static_cast<const plane&>(s->equation());
        planar_face pf{p.root_point(), p.normal(), {}};
        for (LOOP* l = f->loop(); l != nullptr; l = l->next()) {
            std::vector<position> polygon;
            COEDGE* start = l->start();
            COEDGE* c = start;
            do {
                if (c == nullptr || c->edge() == nullptr) break;
                append_coedge_points(c, polygon);
                c = c->next();
            } while (c != start && polygon.size() < 1000000);
            if (polygon.size() >= 3) pf.loops.push_back(std::move(polygon));
        }
        faces.push_back(std::move(pf));
    }
    return faces;
}

// Six times the signed volume enclosed by the loops (positive for outward-facing shells).
double signed_volume6(const std::vector<planar_face>& faces) {
    double v = 0.0;
    for (const planar_face& f : faces)
        for (const auto& loop : f.loops)
            for (std::size_t i = 1; i + 1 < loop.size(); ++i) {
                const vector a = loop[0] - position();
                const vector b = loop[i] - position();
                const vector c = loop[i + 1] - position();
                v += a % (b * c);
            }
    return v;
}

enum class in_polygon { inside, outside, on_boundary };

// Crossing-number test of a point of the face's plane against the face's loops.
in_polygon point_in_face(const planar_face& face, const position& q) {
    const vector n = face.normal;
    int drop = 0;
    if (std::fabs(n.y()) > std::fabs(n.x())) drop = 1;
    if (std::fabs(n.z()) > std::fabs(drop == 0 ? n.x() : n.y())) drop = 2;
    auto u = [drop](const position& p) { return drop == 0 ? p.y() : p.x(); };
    auto w = [drop](const position& p) { return drop == 2 ? p.y() : p.z(); };
    bool inside = false;
    for (const auto& loop : face.loops) {
        for (std::size_t i = 0; i < loop.size(); ++i) {
            const position& a = loop[i];
            const position& b = loop[(i + 1) % loop.size()];
            // On the segment: within resabs of it in space.
            const vector ab = b - a;
            const double len2 = ab % ab;
            double t = len2 > 0.0 ? ((q - a) % ab) / len2 : 0.0;
            t = t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
            if ((q - (a + t * ab)).len() <= resabs) return in_polygon::on_boundary;
            const double ua = u(a), wa = w(a), ub = u(b), wb = w(b), uq = u(q), wq = w(q);
            if ((wa > wq) != (wb > wq)) {
                const double cross = ua + (wq - wa) * (ub - ua) / (wb - wa);
                if (cross > uq) inside = !inside;
            }
        }
    }
    return inside ? in_polygon::inside : in_polygon::outside;
}

// Ray directions tried in turn; none is parallel to a coordinate plane.
const std::array<vector, 5> ray_directions = {
    vector(0.5773, 0.5776, 0.5771), vector(-0.3121, 0.8367, 0.4502),
    vector(0.7071, -0.2903, -0.6446), vector(-0.6018, -0.5125, 0.6126),
    vector(0.1234, 0.3456, -0.9302)};

}  // namespace

message_module containment_errmod("crossor/containment", containment_entries);

point_containment point_in_shell(const position& point, SHELL* shell, int /*shell_type*/) {
    if (shell == nullptr) return point_unknown;
    for (FACE* f = shell->first_face(); f != nullptr; f = f->next_face()) {
        SURFACE* s = f->geometry();
        if (s != nullptr && s->has_equation() && s->equation().type() != plane_type)
            return point_in_curved_shell(point, shell);
    }
    const std::vector<planar_face> faces = shell_faces(shell);
    if (faces.empty()) return point_outside;
    const bool reversed_shell = signed_volume6(faces) < 0.0;
    for (const vector& raw : ray_directions) {
        const unit_vector dir = normalise(raw);
        int crossings = 0;
        bool ambiguous = false;
        for (const planar_face& f : faces) {
            const double denom = f.normal % dir;
            const double height = f.normal % (f.root - point);
            if (std::fabs(height) <= resabs) {
                in_polygon on = point_in_face(f, point);
                if (on != in_polygon::outside) return point_boundary;
            }
            if (std::fabs(denom) < resnor) continue;
            const double t = height / denom;
            if (t <= resabs) continue;
            const in_polygon hit = point_in_face(f, point + t * dir);
            if (hit == in_polygon::on_boundary) {
                ambiguous = true;
                break;
            }
            if (hit == in_polygon::inside) ++crossings;
        }
        if (ambiguous) continue;
        const bool inside = (crossings % 2 == 1) != reversed_shell;
        return inside ? point_inside : point_outside;
    }
    sys_error(containment_errmod.message_code(1));
}

position find_shell_point(SHELL* shell) {
    if (shell == nullptr) return position();
    if (FACE* f = shell->first_face())
        if (f->loop() != nullptr && f->loop()->start() != nullptr) return f->loop()->start()->start_pos();
    if (WIRE* w = shell->first_wire())
        if (w->coedge() != nullptr) return w->coedge()->start_pos();
    return position();
}
