// Ordering the faces that meet at an edge by angle about it, for the containment of a graph
// coedge or wire against the body there.
#include "coincidence_records.hxx"

#include "setrix/boolean_errors.hxx"
#include "setrix/intersection_coedge_attrib.hxx"
#include "body_intersection_settings.hxx"

#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"

#include "partner_ring.hxx"

#include <cmath>
#include <memory>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;
// Angles closer than this are decided by curvature.
constexpr double angle_tol = 0.05;

FACE* named_face(const COEDGE* c) {
    auto* a = static_cast<ATTRIB_INTCOED*>(find_attrib(c, ATTRIB_SYS_TYPE, ATTRIB_INTCOED_TYPE, -1, -1));
    return a != nullptr ? a->face() : nullptr;
}

// The face's surface in the face's sense, or null without geometry.
std::unique_ptr<surface> face_surface(const FACE* f) {
    if (f->geometry() == nullptr || !f->geometry()->has_equation()) return nullptr;
    return std::unique_ptr<surface>(f->geometry()->trans_surface(nullptr, f->sense() == REVERSED ? 1 : 0));
}

void print_vector(const char* leader, const vector& v) {
    vorn_printf("%s(%g, %g, %g)", leader, v.x(), v.y(), v.z());
}

}  // namespace

COEDGE* nearest_coedge_about_edge(const unit_vector& dir, const vector& curvature, double param,
                                  COEDGE* ring, const transf& ring_tf, int anticlockwise) {
    if (ring == nullptr || ring->edge() == nullptr) return nullptr;
    bool trace = bool1_module_header.on(35);
    // The ring is a graph edge's: its edge lies in the working space already, while its faces
    // lie in their body's space, which ring_tf takes into the working space.
    EDGE* edge = ring->edge();
    const position p = edge_param_pos(edge, param);
    const unit_vector e = edge_param_dir(edge, param);
    const unit_vector x = normalise(dir - (dir % e) * e);
    const transf to_ring = ring_tf.inverse();
    const position p_ring = to_ring.transform(p);
    const double scale = ring_tf.scaling() != 0 ? std::fabs(ring_tf.scaling()) : 1.0;
    if (trace) {
        vorn_printf("get_adjacent_coedge: ");
        print_vector("\n\tdirection ", dir);
        print_vector("\n\tcurvature ", curvature);
        vorn_printf("\n\t%sclockwise about ", anticlockwise ? "anti" : "");
        debug_pointer(edge);
        vorn_printf("\n");
    }

    double best_angle = anticlockwise ? 2 * pi : -2 * pi;
    COEDGE* best = nullptr;
    std::unique_ptr<surface> best_surface;
    bool best_curvature_known = false;
    double best_curvature = 0;
    // The cross curvature of a candidate along the edge, negated for a forward coedge.
    auto along_curvature = [&](const surface& s, const COEDGE* c) {
        double k = s.point_cross(p_ring, to_ring.transform(vector(e))) / scale;
        return c->sense() == FORWARD ? -k : k;
    };
    find_in_partner_ring(ring, false, [&](COEDGE* c) {
        FACE* f = named_face(c);
        if (f == nullptr) return false;
        std::unique_ptr<surface> s = face_surface(f);
        if (s == nullptr) return false;
        const unit_vector n = ring_tf.transform_normal(s->point_normal(p_ring));
        const vector y = c->sense() == FORWARD ? n * e : -n * e;
        double theta = std::atan2((y * x) % e, -(x % y));
        if (trace) {
            vorn_printf("\tcoedge ");
            debug_pointer(c);
            vorn_printf(" (face ");
            debug_pointer(f);
            vorn_printf(")\n");
            print_vector("\t\tnormal ", n);
            print_vector(" tangent ", y);
            vorn_printf(" angle %g\n", theta);
        }
        // A face folding back onto the datum face: which side it lies by curvature.
        if (std::fabs(theta + pi) < angle_tol || std::fabs(theta - pi) < angle_tol) {
            double kc = s->point_cross(p_ring, to_ring.transform(vector(normalise(n * dir)))) / scale;
            double kd = -(curvature % n);
            if (c->sense() == FORWARD) {
                kc = -kc;
                kd = -kd;
            }
            double tau = std::max(std::sqrt(2 * resabs * std::fabs(kc - kd)), resnor);
            if (trace) vorn_printf("\t\tdatum curvature %g\n\t\tthis face curvature %g\n", kd, kc);
            if (std::fabs(theta + pi) < tau || std::fabs(theta - pi) < tau) {
                if (kc > kd + resnor) theta = -pi;
                else if (kc < kd - resnor) theta = pi;
                else theta = anticlockwise ? -pi : pi;
            }
        }
        bool take;
        bool k_known = false;
        double k = 0;
        if (theta > best_angle + angle_tol) {
            take = !anticlockwise;
        } else if (theta <= best_angle - angle_tol) {
            take = anticlockwise;
        } else {
            k = along_curvature(*s, c);
            k_known = true;
            if (!best_curvature_known) {
                best_curvature = along_curvature(*best_surface, best);
                best_curvature_known = true;
            }
            double tau2 = std::sqrt(2 * resabs * std::fabs(k - best_curvature));
            if (trace)
                vorn_printf("\t\tnearest face curvature %g\n\t\tangle criterion %g\n", best_curvature, tau2);
            if (theta > best_angle + tau2) take = !anticlockwise;
            else if (theta <= best_angle - tau2) take = anticlockwise;
            else take = anticlockwise ? k <= best_curvature : k > best_curvature;
        }
        if (take) {
            if (trace) vorn_printf("\t\tthis face nearer\n");
            best = c;
            best_angle = theta;
            best_surface = std::move(s);
            best_curvature_known = k_known;
            best_curvature = k;
        }
        return false;
    });
    return best;
}

COEDGE* get_adjacent_coedge(COEDGE* coedge, const transf& coedge_tf, COEDGE* ring, const transf& ring_tf,
                            int anticlockwise) {
    if (coedge == nullptr || ring == nullptr || ring->edge() == nullptr) return nullptr;
    FACE* f = named_face(coedge);
    if (f == nullptr) return nullptr;
    const double t = ring->edge()->param_range().mid_pt();
    // The graph coedge lies in the working space and its face in its body's space: the face is
    // evaluated at the coedge's middle taken back through coedge_tf.
    std::unique_ptr<surface> s = face_surface(f);
    if (s == nullptr) return nullptr;
    const unit_vector d = coedge_mid_dir(coedge);
    const transf to_face = coedge_tf.inverse();
    const position p_face = to_face.transform(coedge_mid_pos(coedge));
    const unit_vector n = coedge_tf.transform_normal(s->point_normal(p_face));
    const unit_vector x0 = normalise(n * d);
    const double scale = coedge_tf.scaling() != 0 ? std::fabs(coedge_tf.scaling()) : 1.0;
    // The datum face's curvature across the coedge c (positive where the face bends away from
    // its normal, as a convex face does) as the vector -c n: a candidate face's normal N then
    // reads the datum's curvature about N as -K0 . N, in the candidates' own convention.
    const vector k0 = -(s->point_cross(p_face, to_face.transform(vector(d))) / scale) * n;
    if (bool1_module_header.on(35)) {
        vorn_printf("get_adjacent_coedge: coedge ");
        debug_pointer(coedge);
        vorn_printf(" %s on edge ", coedge->sense() == FORWARD ? "forward" : "reversed");
        debug_pointer(coedge->edge());
        print_vector("\n\tcoedge direction ", d);
        print_vector("\n\tface normal ", n);
        print_vector("\n\ttangent ", x0);
        vorn_printf("\n\t%sclockwise\n", anticlockwise ? "anti" : "");
    }
    return nearest_coedge_about_edge(x0, k0, t, ring, ring_tf, anticlockwise);
}

namespace {

// Inside when the nearest face is double-sided with containment inside, or single-sided and
// its coedge has the given sense. A ring without faces cannot be judged: raised, not guessed.
face_body_rel containment_of(const COEDGE* nearest, REVBIT inside_sense) {
    FACE* f = nearest != nullptr ? named_face(nearest) : nullptr;
    if (f == nullptr) sys_error(boolean_error_code(NO_ATTRIB_INTCOED));
    if (f->sides() == DOUBLE_SIDED) return f->cont() == BOTH_INSIDE ? face_inside : face_outside;
    return nearest->sense() == inside_sense ? face_inside : face_outside;
}

}  // namespace

face_body_rel test_coedge_containment(COEDGE* coedge, const transf& coedge_tf, COEDGE* ring,
                                      const transf& ring_tf) {
    if (coedge == nullptr) sys_error(boolean_error_code(NO_ATTRIB_INTCOED));
    COEDGE* a = get_adjacent_coedge(coedge, coedge_tf, ring, ring_tf, coedge->sense() == FORWARD ? 1 : 0);
    return containment_of(a, coedge->sense());
}

face_body_rel test_wire_containment(const unit_vector& dir, const vector& curvature, double param,
                                    COEDGE* ring, const transf& ring_tf) {
    COEDGE* a = nearest_coedge_about_edge(dir, curvature, param, ring, ring_tf, 1);
    return containment_of(a, FORWARD);
}
