// Planes for cover faces: the plane through every loop of a face, the test of a loop against a
// plane, and the split of a face into groups of coplanar loops.
#include <vector>

#include "cover_internal.hxx"
#include "crossor/mass_props.hxx"
#include "curvix/bs3_curve.hxx"
#include "curvix/bs_arrays.hxx"
#include "setrix/loop_containment.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/plane_polygon.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"

namespace {

// The coedges of a loop from its start by next, until back at the start or an open end.
std::vector<COEDGE*> loop_coedges(LOOP* loop) {
    std::vector<COEDGE*> coedges;
    ring_walk walk("a loop");
    COEDGE* c = loop->start();
    while (c != nullptr) {
        walk.visit(c);
        coedges.push_back(c);
        c = c->next();
        // This test comes before the next visit, since coming back to the start is the normal
        // close and must not count as a repeat.
        if (c == loop->start()) break;
    }
    return coedges;
}

// The edge's range in the direction of its curve's parameter (negated for a reversed edge).
interval curve_range(EDGE* edge) {
    // Edge parameters 1 to 3 on a reversed edge give -1 and -3, whose middle, -2, can go straight
    // to the curve's equation through curve_point.
    double t0 = edge->start_param(), t1 = edge->end_param();
    if (edge->sense() == REVERSED) return interval(-t0, -t1);
    return interval(t0, t1);
}

bool curved(EDGE* edge) { return is_ELLIPSE(edge->geometry()) || is_INTCURVE(edge->geometry()); }

double distance_to_plane(const position& p, const plane& pl) { return std::fabs((p - pl.root_point()) % pl.normal()); }

// The mean of the loop vertices and of points along their curved edges; false for fewer than
// three points.
bool root_point(FACE* face, position& root) {
    vector sum(0, 0, 0);
    int count = 0;
    const position origin(0, 0, 0);
    for (LOOP* l = face->loop(); l != nullptr; l = l->next()) {
        std::vector<COEDGE*> coedges = loop_coedges(l);
        for (COEDGE* k : coedges) {
            sum = sum + (k->start()->geometry()->coords() - origin);
            ++count;
            EDGE* e = k->edge();
            if (e->geometry() == nullptr || !curved(e)) continue;
            // A loop of one closed edge has a single vertex, so two points at the thirds bring it
            // up to the required three: for parameters 0 to 6 they lie at 2 and 4. On a full
            // circle the mean of the three is the centre.
            if (coedges.size() == 1 && k->next() == k) {
                double t0 = e->start_param(), t1 = e->end_param();
                sum = sum + (edge_param_pos(e, (2 * t0 + t1) / 3) - origin) + (edge_param_pos(e, (2 * t1 + t0) / 3) - origin);
                count += 2;
            } else {
                sum = sum + (edge_mid_pos(e) - origin);
                ++count;
            }
        }
    }
    if (count < 3) {
        if (cover_trace_on(30)) vorn_printf("Cover failed to find root point of plane\n");
        return false;
    }
    root = origin + sum / count;
    return true;
}

position curve_point(EDGE* edge, double t) { return edge->geometry()->equation().eval_position(t); }

// Samples per edge of the polygon that stands for a loop when loops are oriented.
constexpr int loop_polygon_samples = 8;

// The loop as a polygon in the plane's own (u, v) axes, in loop order.
std::vector<par_pos> loop_polygon(LOOP* loop, const plane& pl) {
    unit_vector n = pl.normal();
    // The helper axis changes from x to y when the normal is close to x, which keeps the cross
    // product well away from zero length. With v = n * u the axes are right-handed about the
    // normal, so a positive signed area means anticlockwise about it. For n = (0, 0, 1), u is (0,
    // -1, 0) and v is (1, 0, 0).
    unit_vector u = normalise(std::fabs(n.x()) < 0.9 ? vector(1, 0, 0) * n : vector(0, 1, 0) * n);
    vector v = n * u;
    std::vector<par_pos> polygon;
    for (COEDGE* k : loop_coedges(loop)) {
        EDGE* e = k->edge();
        double t0 = e->start_param(), t1 = e->end_param();
        if (k->sense() == REVERSED) std::swap(t0, t1);
        int samples = e->geometry() != nullptr ? loop_polygon_samples : 1;
        // The end of the range is left out because the next coedge supplies that point: a range 0
        // to 1 is sampled at 0, 0.125 and so on to 0.875.
        for (int i = 0; i < samples; ++i) {
            position p = e->geometry() != nullptr ? edge_param_pos(e, t0 + (t1 - t0) * i / samples)
                                                  : k->start()->geometry()->coords();
            vector d = p - pl.root_point();
            polygon.emplace_back(d % u, d % v);
        }
    }
    return polygon;
}

// Shoelace sum with the last point joined to the first. The unit square (0,0), (1,0), (1,1), (0,1)
// sums to 2 and gives 1; walked the other way it gives -1.
double signed_area(const std::vector<par_pos>& polygon) {
    double area = 0.0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const par_pos& a = polygon[i];
        const par_pos& b = polygon[(i + 1) % polygon.size()];
        area += a.u * b.v - b.u * a.v;
    }
    return 0.5 * area;
}

bool partnerless(LOOP* loop) {
    for (COEDGE* k : loop_coedges(loop))
        if (k->partner() != nullptr) return false;
    return true;
}

void reverse_loop(LOOP* loop) {
    // The coedges are gathered before any link changes, so the walk is not disturbed. The links
    // and the sense must change together, so that each coedge still ends where its new next one
    // begins.
    for (COEDGE* k : loop_coedges(loop)) {
        COEDGE* next = k->next();
        k->set_next(k->previous());
        k->set_previous(next);
        k->set_sense(k->sense() == FORWARD ? REVERSED : FORWARD);
    }
}

}  // namespace

// Loops made from wires run the way their wires happened to run. When no loop of the face has
// a partner (nothing fixes their direction), each is turned so that a loop nested in an even
// number of others runs anticlockwise about the plane normal and one nested in an odd number
// runs clockwise: the face's outer boundaries and holes then read as such (docs/covering.md).
void orient_free_loops(FACE* face, const plane& pl) {
    std::vector<LOOP*> loops;
    for (LOOP* l = face->loop(); l != nullptr; l = l->next()) {
        // One partnered loop ends the function before any loop has been turned.
        if (!partnerless(l)) return;
        loops.push_back(l);
    }
    if (loops.size() < 2) return;
    std::vector<std::vector<par_pos>> polygons;
    for (LOOP* l : loops) polygons.push_back(loop_polygon(l, pl));
    for (std::size_t i = 0; i < loops.size(); ++i) {
        if (polygons[i].size() < 3) continue;
        // The first sample stands for the whole loop, which relies on the loops not crossing. A
        // boundary has depth 0, a hole in it depth 1 and an island in that hole depth 2, so the
        // island runs anticlockwise like the boundary. Turning a loop does not change what it
        // contains, so the polygons stay valid.
        int depth = 0;
        for (std::size_t j = 0; j < loops.size(); ++j)
            if (j != i && polygons[j].size() >= 3 && point_in_polygon(polygons[i][0], polygons[j])) ++depth;
        bool anticlockwise = signed_area(polygons[i]) > 0.0;
        if (anticlockwise != (depth % 2 == 0)) reverse_loop(loops[i]);
    }
}

int check_planar_loop(LOOP* loop, const plane& pl) {
    if (cover_trace_on(30)) vorn_printf("check_planar_loop: enter\n");
    for (COEDGE* k : loop_coedges(loop)) {
        // Only start vertices are tested, as the end of each coedge is the start of the next; a
        // straight edge needs no more.
        double off = distance_to_plane(k->start()->geometry()->coords(), pl);
        if (off > resabs) {
            if (cover_trace_on(30)) vorn_printf("check_planar_loop: vertex out of plane by %g\n", off);
            return 0;
        }
        EDGE* e = k->edge();
        CURVE* crv = e->geometry();
        if (is_ELLIPSE(crv)) {
            const auto& ell = static_cast<const ellipse&>(crv->equation());
            // With parallel normals, a vertex in the plane puts the whole ellipse in it. Otherwise
            // both ends could still lie on the line where the two planes meet, so the middle of
            // the edge decides.
            if ((ell.normal() * pl.normal()).len() > resnor) {
                interval r = curve_range(e);
                if (distance_to_plane(curve_point(e, 0.5 * (r.start_pt() + r.end_pt())), pl) > resabs) {
                    if (cover_trace_on(30)) vorn_printf("check_planar_loop: ellipse curve out of plane\n");
                    return 0;
                }
            }
        } else if (is_INTCURVE(crv)) {
            const auto& ic = static_cast<const intcurve&>(crv->equation());
            unit_vector normal;
            int planar = bs3_curve_planar(ic.cur(), normal, resabs);
            if (planar == 0) {
                if (cover_trace_on(30)) vorn_printf("check_planar_loop: spline not planar\n");
                return 0;
            }
            // A tilt above resnor is not yet a refusal, since a short spline may still stay within
            // resabs of the plane. The control points decide, because with positive weights the
            // curve keeps inside their hull.
            if (planar == 1 && (normal * pl.normal()).len() > resnor) {
                const bs_curve_arrays spline = bs3_curve_arrays(ic.cur());
                bool off_plane = false;
                for (int i = 0; i < spline.count && !off_plane; ++i)
                    off_plane = distance_to_plane(spline.points[i], pl) > resabs;
                if (off_plane) {
                    if (cover_trace_on(30)) vorn_printf("check_planar_loop: spline planar, but has ctrlpt out of plane\n");
                    return 0;
                }
            }
        }
    }
    return 1;
}

// The plane passes through the mean point of all loops, with a normal from two chords of the
// first. For a unit square starting (0,0) to (1,0), samples on the first edge are collinear and
// passed over; the middle of the second, (1, 0.5), gives the normal (0, 0, -1). The result has
// meaning only when 1 is returned.
int plane_from_face(FACE* face, plane& result) {
    if (face->loop() == nullptr || face->loop()->start() == nullptr) return 0;
    position root;
    if (!root_point(face, root)) return 0;
    COEDGE* first = face->loop()->start();
    position p0 = first->start()->geometry()->coords();
    position p1 = first->end()->geometry()->coords();
    // On a closed edge both vertices coincide and p0 - p1 would have no direction, so the middle
    // of the edge replaces p1.
    if (first->start() == first->end() && first->edge()->geometry() != nullptr) {
        interval r = curve_range(first->edge());
        p1 = curve_point(first->edge(), 0.5 * (r.start_pt() + r.end_pt()));
    }
    std::vector<COEDGE*> coedges = loop_coedges(face->loop());
    // Sampling refines from halves to 128ths, and only when no sample leaves the line of the chord
    // does the search end in 0.
    for (int m = 2; m < 201; m *= 2)
        for (COEDGE* k : coedges) {
            EDGE* e = k->edge();
            if (e->geometry() == nullptr) continue;
            interval r = curve_range(e);
            for (int j = 1; j < m; ++j) {
                position q = curve_point(e, r.start_pt() + (r.end_pt() - r.start_pt()) * j / m);
                vector v = normalise(p0 - p1) * normalise(q - p1);
                if (v.len() <= resabs) continue;
                result = plane(root, normalise(v));
                for (LOOP* l = face->loop(); l != nullptr; l = l->next())
                    if (!check_planar_loop(l, result)) {
                        if (cover_trace_on(30))
                            vorn_printf("\tplane from face: one of the loops is not in the new plane...cover fails\n\t");
                        return 0;
                    }
                return 1;
            }
        }
    return 0;
}

// The face must already have its surface, since the sign of the area depends on how the loops run
// about it.
void fix_sense_by_area(FACE* face) {
    double achieved = 0.0;
    area_property area = ent_area_prop(face, 0.001, achieved);
    if (area.area() < 0.0) face->set_sense(face->sense() == FORWARD ? REVERSED : FORWARD);
}

// Loops A, B, C, D, with A and C in one plane and B and D in another, leave the given face with C,
// A and a new face with D, B. A face whose first loop has no plane stays in the list without
// geometry; 0 is returned only when that holds for all.
int surfaces_from_face(FACE* face, ENTITY_LIST& faces) {
    std::vector<FACE*> planar;
    error_block(
        [&] {
            faces.add(face);
            FACE* current = face;
            for (;;) {
                LOOP* rest = current->loop()->next();
                // The first loop is cut off so that plane_from_face judges it alone, not against
                // loops lying in other planes.
                current->loop()->set_next(nullptr);
                plane pl;
                if (plane_from_face(current, pl)) {
                    planar.push_back(current);
                    LOOP* kept = nullptr;
                    LOOP* kept_tail = nullptr;
                    for (LOOP* l = rest; l != nullptr;) {
                        LOOP* next = l->next();
                        l->set_next(nullptr);
                        if (check_planar_loop(l, pl)) {
                            l->set_next(current->loop());
                            current->set_loop(l);
                            l->set_face(current);
                        } else if (kept == nullptr) {
                            kept = kept_tail = l;
                        } else {
                            kept_tail->set_next(l);
                            kept_tail = l;
                        }
                        l = next;
                    }
                    rest = kept;
                }
                if (rest == nullptr) break;
                FACE* next_face = new FACE(rest, face->shell()->face(), nullptr, FORWARD);
                next_face->set_shell(face->shell());
                face->shell()->set_face(next_face);
                faces.add(next_face);
                current = next_face;
            }
        },
        [] {});
    if (planar.empty()) return 0;
    error_block(
        [&] {
            for (FACE* p : planar) {
                // The first pass kept the faces but not their planes, so the plane is worked out
                // again. Orienting comes first, then the geometry, then the sense, because the
                // area needs both the final loops and the surface.
                plane pl;
                plane_from_face(p, pl);
                orient_free_loops(p, pl);
                p->set_geometry(new PLANE(pl));
                fix_sense_by_area(p);
                ENTITY_LIST split;
                sort_out_ctmt(p, split);
                split.init();
                for (ENTITY* e = split.next(); e != nullptr; e = split.next()) {
                    auto* f = static_cast<FACE*>(e);
                    if (f != p) f->set_geometry(new PLANE(pl));
                    fix_sense_by_area(f);
                    faces.add(f);
                }
            }
        },
        [] {});
    return 1;
}
