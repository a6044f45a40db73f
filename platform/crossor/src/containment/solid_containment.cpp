// Point containment in shells with faces of any kind, in lumps and in bodies. A ray from the
// point is intersected with every face's surface; the nearest crossing that lies inside its
// face tells the side, because the ray leaves the material there exactly when it crosses the
// face from its inside (against its outward normal) to its outside. Rays that graze an edge,
// touch a face or run along one are abandoned for the next direction. A ray that meets no face
// leaves the shell's region: outside for a shell bounding material, inside for a void.

#include <array>
#include <cmath>

#include "crossor/containment.hxx"
#include "crossor/intersections.hxx"
#include "shell_rays.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"

namespace {

const std::array<vector, 7> directions = {
    vector(0.5773, 0.5776, 0.5771), vector(-0.3121, 0.8367, 0.4502),
    vector(0.7071, -0.2903, -0.6446), vector(-0.6018, -0.5125, 0.6126),
    vector(0.1234, 0.3456, -0.9302), vector(-0.8112, 0.1399, -0.5678),
    vector(0.2687, -0.9531, 0.1389)};

enum class ray_answer { inside, outside, boundary, escaped, ambiguous };

// The answer of one ray from `from` along dir over the given length.
ray_answer cast(const position& from, const unit_vector& dir, double length, SHELL* shell) {
    straight ray(from, dir);
    double nearest = length;
    ray_answer answer = ray_answer::escaped;
    for (FACE* f = shell->first_face(); f != nullptr; f = f->next_face()) {
        SURFACE* s = f->geometry();
        if (s == nullptr || !s->has_equation()) continue;
        curve_surf_int* hits =
            int_cur_sur(ray, s->equation(), curve_bounds(false, from, 0.0, false, from, length));
        const bool reversed = f->sense() == REVERSED;
        for (curve_surf_int* h = hits; h != nullptr; h = h->next) {
            if (h->param < -resabs) continue;  // behind the point
            if (h->param <= resabs) {
                if (point_in_face(h->int_point, f, nullptr, &h->surf_uv) != point_outside) {
                    delete_curve_surf_ints(hits);
                    return ray_answer::boundary;
                }
                continue;
            }
            if (h->param >= nearest) continue;
            const point_containment where = point_in_face(h->int_point, f, nullptr, &h->surf_uv);
            if (where == point_outside) continue;
            nearest = h->param;
            const bool crossing = (h->low_rel == curve_in || h->low_rel == curve_out) &&
                                  (h->high_rel == curve_in || h->high_rel == curve_out) &&
                                  h->low_rel != h->high_rel;
            if (where != point_inside || !crossing) {
                answer = ray_answer::ambiguous;
            } else {
                const bool leaves = (h->low_rel == curve_in) != reversed;
                answer = leaves ? ray_answer::inside : ray_answer::outside;
            }
        }
        delete_curve_surf_ints(hits);
    }
    return answer;
}

// Whether the shell bounds a cavity: seen from far away, the first face a ray meets is crossed
// from its inside.
bool void_shell(SHELL* shell, const box& bounds) {
    const double reach = 2.0 * bounds.diagonal() + 1.0;
    for (const vector& raw : directions) {
        const unit_vector d = normalise(raw);
        const position far = bounds.mid() + reach * d;
        const ray_answer a = cast(far, unit_vector(-d), 2.0 * reach, shell);
        if (a == ray_answer::inside) return true;
        if (a == ray_answer::outside) return false;
    }
    return false;
}

// The box of the shell from its edges, and from the surfaces of faces without loops (a whole
// sphere or torus). Faces bounded by edges lie within their edges' box only on surfaces that
// bulge no further; the surfaces' own boxes over the edges' parameter ranges are added for that.
box shell_extent(SHELL* shell) {
    box b;
    for (FACE* f = shell->first_face(); f != nullptr; f = f->next_face()) {
        SURFACE* s = f->geometry();
        if (f->loop() == nullptr) {
            if (s != nullptr && s->has_equation()) b |= s->equation().bound(par_box(), nullptr, true);
            continue;
        }
        for (LOOP* l = f->loop(); l != nullptr; l = l->next()) b |= get_loop_box(l);
        if (s != nullptr && s->has_equation()) {
            const box whole = s->equation().bound(par_box(), nullptr, true);
            if (whole.finite()) b |= whole;
        }
    }
    return b;
}

}  // namespace

point_containment point_in_curved_shell(const position& point, SHELL* shell) {
    const box bounds = shell_extent(shell);
    if (bounds.empty()) return point_outside;
    if (!bounds.finite()) sys_error(containment_errmod.message_code(2), "shell without bounded box");
    const double length = bounds.diagonal() + (point - bounds.mid()).len() + 1.0;
    for (const vector& raw : directions) {
        switch (cast(point, normalise(raw), length, shell)) {
            case ray_answer::inside: return point_inside;
            case ray_answer::outside: return point_outside;
            case ray_answer::boundary: return point_boundary;
            case ray_answer::escaped:
                return void_shell(shell, bounds) ? point_inside : point_outside;
            case ray_answer::ambiguous: break;
        }
    }
    sys_error(containment_errmod.message_code(1));
}

// Whether some coedge of the shell has no partner: an open sheet, which bounds no region.
bool open_shell(SHELL* shell) {
    for (FACE* f = shell->first_face(); f != nullptr; f = f->next_face())
        for (LOOP* l = f->loop(); l != nullptr; l = l->next()) {
            COEDGE* first = l->start();
            COEDGE* c = first;
            int guard = 0;
            do {
                if (c == nullptr) break;
                if (c->partner() == nullptr || c->partner() == c) return true;
                c = c->next();
            } while (c != first && ++guard < 1000000);
        }
    return false;
}

point_containment point_in_lump(const position& point, LUMP* lump) {
    if (lump == nullptr) return point_unknown;
    bool any = false;
    for (SHELL* s = lump->shell(); s != nullptr; s = s->next()) {
        if (s->first_face() == nullptr || open_shell(s)) continue;
        any = true;
        const point_containment c = point_in_shell(point, s, 1);
        if (c != point_inside) return c;
    }
    return any ? point_inside : point_outside;
}

point_containment point_in_body(const position& point, BODY* body) {
    if (body == nullptr) return point_unknown;
    position local = point;
    if (body->transform() != nullptr) local = point * body->transform()->transform().inverse();
    point_containment result = point_outside;
    for (LUMP* l = body->lump(); l != nullptr; l = l->next()) {
        const point_containment c = point_in_lump(local, l);
        if (c == point_inside) return c;
        if (c == point_boundary) result = c;
    }
    return result;
}
