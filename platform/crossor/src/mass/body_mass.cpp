// Mass properties of bodies, areas of entities and plane properties of planar faces, summed
// face by face from the face integrator with an error estimate per face.
#include <cmath>
#include <limits>
#include <vector>

#include "crossor/mass_props.hxx"
#include "model_views.hxx"
#include "principal_axes.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/plane.hxx"
#include "solcore/topology_boxes.hxx"

using namespace mass_detail;

namespace {

// The finest relative accuracy asked of a face: below it a further level only measures
// rounding. The level bound keeps the cost of one face bounded; see docs/intersections.md.
constexpr double finest_relative_accuracy = 1e-13;
constexpr int max_level = 4;

struct face_result {
    moment_array moments{};
    double volume_error = 0.0;
    double area_error = 0.0;
    bool unbounded = false;
};

// Integrates a face at level 0 and, while the embedded rules' estimate exceeds the accuracy,
// at the next level (every piece halved), up to the bound. The area's estimate counts only when
// the area is asked (`area_asked`): mass properties report moments, and a face that adds no
// volume (a side parallel to the plane's normal) needs no nodes for an area nobody reads.
face_result integrate_to_accuracy(const FACE* face, const transf* t, const integration_plane& plane,
                                  double requested_accuracy, int slots, bool area_asked) {
    face_view view(face, t);
    face_result r;
    double tolerance = std::max(requested_accuracy, finest_relative_accuracy);
    double previous_error = std::numeric_limits<double>::infinity();
    int levels_without_gain = 0;
    for (int level = 0; level <= max_level; ++level) {
        face_errors errors;
        r.moments = integrate_face(*view.geometry, view.sign, view.loops, plane, level, r.unbounded, slots, &errors,
                                   tolerance, area_asked);
        if (r.unbounded) return r;
        r.volume_error = errors.volume;
        r.area_error = errors.area;
        double area_scale = std::fabs(r.moments[slot_area]);
        bool area_ok = !area_asked || r.area_error <= tolerance * area_scale;
        // A face that adds little or no volume (a side along the plane's normal) is measured
        // against a thousandth of the volume its size spans: its area times its square root, so
        // that the floor scales as a volume.
        bool volume_ok = r.volume_error <=
                         tolerance * std::max(std::fabs(r.moments[slot_volume]), 1e-3 * area_scale * std::sqrt(area_scale));
        if (area_ok && volume_ok) break;
        // An estimate that the rounding floor already dominates, or that two levels in a row did
        // not halve, falls no further with the levels: they would only measure rounding or what
        // no halving removes (the move of a coedge re-integrated across knot lines), each level
        // at twice the cost of the one before. Spline blend faces asked the finest accuracy
        // climbed to the last level for the 8e-10 or 5e-13 that level 0 or 1 had reached
        // (seconds a body). A smooth integrand's estimate falls by far more than half a level;
        // noise next to a pole can hold it for one level (a bicubic fit of a sphere).
        // The boundary's distance from its exact edges (nodes from fitted curves) is such a floor
        // too: an accuracy it does not allow is reported as not met, not chased.
        const bool volume_at_floor = r.volume_error <= 2.0 * (errors.volume_rounding + errors.volume_stand_off);
        const bool area_at_floor = !area_asked || r.area_error <= 2.0 * (errors.area_rounding + errors.area_stand_off);
        if (volume_at_floor && area_at_floor) break;
        const double error = std::max(r.volume_error, area_asked ? r.area_error : 0.0);
        levels_without_gain = error > 0.5 * previous_error ? levels_without_gain + 1 : 0;
        if (levels_without_gain == 2) break;
        previous_error = std::min(previous_error, error);
    }
    return r;
}

// The moments a selector asks for: 2 the volume, 1 also the first moment, 0 all.
int slots_for(int selector) { return selector == 2 ? slot_first : selector == 1 ? slot_second : slot_count; }

// Faces below an entity: a body, lump, shell or face (others hold none).
void collect_faces(ENTITY* entity, std::vector<FACE*>& faces) {
    auto add_shell = [&](SHELL* shell) {
        for (FACE* f = shell->first_face(); f != nullptr; f = f->next_face()) faces.push_back(f);
    };
    auto add_lump = [&](LUMP* lump) {
        for (SHELL* s = lump->shell(); s != nullptr; s = s->next()) add_shell(s);
    };
    if (auto* body = dynamic_cast<BODY*>(entity)) {
        for (LUMP* l = body->lump(); l != nullptr; l = l->next()) add_lump(l);
    } else if (auto* lump = dynamic_cast<LUMP*>(entity)) {
        add_lump(lump);
    } else if (auto* shell = dynamic_cast<SHELL*>(entity)) {
        add_shell(shell);
    } else if (auto* face = dynamic_cast<FACE*>(entity)) {
        faces.push_back(face);
    }
}

bool has_surface(const FACE* face) { return face->geometry() != nullptr && face->geometry()->has_equation(); }

symtensor second_moment_of(const moment_array& m) {
    return {vector(m[slot_second + 0], m[slot_second + 1], m[slot_second + 2]),
            vector(m[slot_second + 3], m[slot_second + 4], m[slot_second + 5])};
}

// Whether every coedge along a curve of the faces has a partner: the faces close, and what
// they bound does not depend on the plane.
bool faces_close(const std::vector<FACE*>& faces) {
    for (FACE* f : faces) {
        if (f->sides() == DOUBLE_SIDED || !has_surface(f)) continue;
        for (LOOP* l = f->loop(); l != nullptr; l = l->next()) {
            COEDGE* first = l->start();
            COEDGE* c = first;
            for (int steps = 0; c != nullptr && steps < 1000000; ++steps) {
                const EDGE* e = c->edge();
                if (e != nullptr && e->geometry() != nullptr && (c->partner() == nullptr || c->partner() == c))
                    return false;
                c = c->next();
                if (c == first) break;
            }
        }
    }
    return true;
}

// The point about which a body is integrated. Moments taken about a point far from the body (past
// its box's diagonal from the box's middle) lose the digits of the distance: such a body is
// integrated about the middle of its faces' boxes (model space) and the results are moved. What
// an open body (a sheet) bounds is measured against the plane, so for it the point stays in the
// plane. The plane's root when it is near or a box is not finite.
position integration_centre(const std::vector<FACE*>& faces, const transf* t, const plane& pl) {
    box all;
    for (FACE* f : faces) {
        if (f->sides() == DOUBLE_SIDED || !has_surface(f)) continue;
        all |= get_face_box(f, t);
    }
    if (all.empty() || !all.finite()) return pl.root_point();
    const position middle = all.mid();
    if ((middle - pl.root_point()).len() <= all.diagonal()) return pl.root_point();
    if (faces_close(faces)) return middle;
    const vector n = pl.normal();
    return middle - ((middle - pl.root_point()) % n) * n;
}

}  // namespace

mass_property body_mass_pr(BODY* body, const plane& pl, int selector, double requested_accuracy, int& count) {
    count = 0;
    std::vector<FACE*> faces;
    collect_faces(body, faces);
    const transf* t = body_transform(body);
    const position centre = integration_centre(faces, t, pl);
    integration_plane ip{centre, pl.normal()};
    moment_array sum{};
    double error = 0.0;
    for (FACE* face : faces) {
        // A double-sided face bounds no volume: its two sides cancel.
        if (face->sides() == DOUBLE_SIDED || !has_surface(face)) continue;
        face_result r = integrate_to_accuracy(face, t, ip, requested_accuracy, slots_for(selector), /*area_asked=*/false);
        if (r.unbounded) {
            // Nothing can be measured of it: the error says so instead of the volume hiding it.
            error = std::numeric_limits<double>::infinity();
            continue;
        }
        for (int i = 0; i < slot_count; ++i) sum[i] += r.moments[i];
        error += r.volume_error;
        ++count;
    }
    double volume = sum[slot_volume];
    // The moments about the integration centre, then moved to the plane's root.
    const vector first_about_centre(sum[slot_first], sum[slot_first + 1], sum[slot_first + 2]);
    const symtensor second_about_centre = second_moment_of(sum);
    const vector offset = centre - pl.root_point();
    vector first = first_about_centre + volume * offset;
    symtensor second = second_about_centre + 2.0 * symtensor::sym_outer(first_about_centre, offset) +
                       volume * symtensor::outer(offset);
    vector inertias;
    matrix axes = matrix::scalar(0.0);
    if (selector == 0 && volume != 0.0) {
        const vector centroid = first_about_centre / volume;
        principal_axes(second_about_centre - volume * symtensor::outer(centroid), inertias, axes);
    }
    if (selector == 2) {
        first = vector();
        second = symtensor();
    } else if (selector == 1) {
        second = symtensor();
    }
    return mass_property(moments(volume, error, first, second), pl.root_point(), inertias, axes);
}

face_volume_term face_volume_pr(FACE* face, const transf* t, const plane& pl, double requested_accuracy) {
    face_volume_term term;
    if (face == nullptr || face->sides() == DOUBLE_SIDED || !has_surface(face)) return term;
    const integration_plane ip{pl.root_point(), pl.normal()};
    const face_result r = integrate_to_accuracy(face, t, ip, requested_accuracy, slots_for(2), /*area_asked=*/false);
    term.unbounded = r.unbounded;
    term.volume = r.moments[slot_volume];
    term.error = r.volume_error;
    term.projected = r.moments[slot_projected];
    // The projected area's integrand is bounded by the area's, on the same nodes.
    term.projected_error = r.area_error;
    return term;
}

area_property ent_area_prop(ENTITY* entity, double requested_accuracy, double& achieved_accuracy) {
    std::vector<FACE*> faces;
    collect_faces(entity, faces);
    const transf* t = body_transform(entity);
    double area = 0.0, error = 0.0;
    bool measured = false, unbounded = false;
    integration_plane ip{position(0, 0, 0), unit_vector(0, 0, 1)};
    for (FACE* face : faces) {
        if (!has_surface(face)) continue;
        face_result r = integrate_to_accuracy(face, t, ip, requested_accuracy, slot_first, /*area_asked=*/true);
        if (r.unbounded) {
            unbounded = true;
            continue;
        }
        area += r.moments[slot_area];
        error += r.area_error;
        measured = true;
    }
    if (!measured || unbounded) {
        achieved_accuracy = -1.0;
    } else {
        achieved_accuracy = area != 0.0 ? std::fabs(error / area) : 0.0;
    }
    return area_property(area, achieved_accuracy);
}

double ent_area(ENTITY* entity, double requested_accuracy, double& achieved_accuracy) {
    return ent_area_prop(entity, requested_accuracy, achieved_accuracy).area();
}

void planar_face_pr(FACE* face, double requested_accuracy, double& area, position& centroid, double& min_moment,
                    double& max_moment, unit_vector& min_axis, unit_vector& max_axis, double& achieved_accuracy) {
    if (face == nullptr || !has_surface(face) || face->geometry()->equation().type() != plane_type)
        sys_error(kernel_api_errmod.message_code(10), "face is not planar");
    const plane& pl = static_cast<const plane&>(face->geometry()->equation());
    const transf* t = body_transform(face);
    position root = pl.root_point();
    unit_vector normal = face->sense() == REVERSED ? -pl.normal() : pl.normal();
    if (t && !t->identity()) {
        root = t->transform(root);
        normal = t->transform_normal(normal);
    }
    // Measured against the parallel plane one unit behind the face, the volume is the area and
    // the in-plane moments of the volume are those of the area.
    integration_plane ip{root - vector(normal), normal};
    face_result r = integrate_to_accuracy(face, t, ip, requested_accuracy, slot_count, /*area_asked=*/true);
    const moment_array& m = r.moments;
    area = m[slot_volume];
    achieved_accuracy = area != 0.0 ? std::fabs(r.volume_error / area) : 0.0;
    min_moment = max_moment = 0.0;
    min_axis = max_axis = unit_vector(1, 0, 0);
    if (area == 0.0) {
        centroid = root;
        return;
    }
    vector first(m[slot_first], m[slot_first + 1], m[slot_first + 2]);
    vector mean = first / area;                 // relative to ip.root
    vector in_plane = mean - (mean % normal) * vector(normal);
    centroid = ip.root + in_plane + vector(normal);
    // In-plane second moment about the centroid: project the second moment on the plane.
    symtensor s = second_moment_of(m);
    matrix projector = matrix::identity() + matrix(normal.x() * vector(normal), normal.y() * vector(normal),
                                                   normal.z() * vector(normal)) * -1.0;
    matrix central = projector * s.as_matrix() * projector;
    matrix shift(in_plane.x() * in_plane, in_plane.y() * in_plane, in_plane.z() * in_plane);
    central = central + shift * -area;
    symtensor c(vector(central.element(0, 0), central.element(1, 1), central.element(2, 2)),
                vector(central.element(1, 2), central.element(2, 0), central.element(0, 1)));
    vector values;
    matrix axes;
    principal_axes(c, values, axes);
    // One eigenvector is the normal (value 0); the other two lie in the plane.
    int out_of_plane = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(axes.row(i) % normal) > std::fabs(axes.row(out_of_plane) % normal)) out_of_plane = i;
    int a = out_of_plane == 0 ? 1 : 0, b = out_of_plane == 2 ? 1 : 2;
    // The spread λ along one principal direction is the second moment about the line through
    // the centroid along the other one.
    min_moment = values[a];
    max_moment = values[b];
    min_axis = normalise(axes.row(b));
    max_axis = normalise(axes.row(a));
}
