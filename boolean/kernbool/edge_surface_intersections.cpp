// Edges against surfaces: int_edge_sur stores, once per edge and face, the points where the
// edge meets the face's surface; int_edges_surf runs it over a face's boundary.
#include "setrix/edge_intersections.hxx"

#include "edge_intersection_steps.hxx"

#include "setrix/boolean_errors.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/efint_lookup.hxx"

#include "solcore/debug.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_differentials.hxx"

using namespace edge_intersection_steps;

namespace {

// The edge's curve in the common coordinates, running with the edge; null without a curve.
curve* edge_curve_copy(EDGE* edge, const transf& edge_tf) {
    // The caller owns the copy and deletes it.
    if (edge->geometry() == nullptr) return nullptr;
    return edge->geometry()->trans_curve(&edge_tf, edge->sense() == REVERSED);
}

}  // namespace

// Returns the list held by the edge's ATTRIB_EFINT for this face, so the caller must not delete
// it. Null means either that the edge misses the region or that no points were found. A miss is
// not stored, so a later call with another region tests the edge again.
edge_face_int* int_edge_sur(EDGE* edge, const transf& edge_tf, const surface& surf, FACE* face,
                            const transf& face_tf, const box& region) {
    (void)face_tf;
    if (edge_misses_region(edge, edge_tf, face, region, " and face ")) return nullptr;
    const bool closed = edge->start() == edge->end();
    if (face != nullptr)
        if (ATTRIB_EFINT* known = find_efint(edge, face)) {
            curve* c = nullptr;
            error_block([&] {
                c = edge_curve_copy(edge, edge_tf);
                // The list may have been computed for a different region, so it is checked against
                // the present one before it is reused. The curve is null here for an edge without
                // geometry.
                check_face_ints_against_box(known, c, region);
            }, [&] { delete c; }, /*always_cleanup=*/true);
            trace_records("Already evaluated:", known->int_list());
            return known->int_list();
        }

    auto on_surface = [&surf](const position& p, par_pos& uv) { return surf.test_point(p, nullptr, &uv); };
    end_test start = test_end_vertex("Start", edge->start(), edge_tf.transform(edge->start_pos()), face, region, on_surface);
    // With one vertex at both ends, the start's result serves for the end too.
    end_test end = closed ? start
                          : test_end_vertex("End", edge->end(), edge_tf.transform(edge->end_pos()), face, region, on_surface);
    const double t0 = edge->start_param();
    const double t1 = edge->end_param();

    curve_surf_int* points = nullptr;
    edge_face_int* records = nullptr;
    curve* c = nullptr;
    error_block([&] {
        if (edge->geometry() != nullptr) {
            c = edge_curve_copy(edge, edge_tf);
            points = int_cur_sur(*c, surf, curve_bounds(start.on, start.point, t0, end.on, end.point, t1), region);
            delete c;
            // Cleared so that the cleanup does not delete the curve a second time if a later step
            // fails.
            c = nullptr;
        } else {
            // With no curve to intersect, the points can come only from the two end tests.
            points = curveless_edge_points(start, end, t0, t1);
        }
        add_missing_end_points(points, start, end, t0, t1);
        records = make_edge_records(edge, points, t0, t1, /*reset_end_dummies=*/true);
        attach_end_records(records, start, end, t0, t1, closed);
    }, [&] {
        // On success the points are kept along with the records, which refer to them through
        // cs_int.
        delete c;
        delete_curve_surf_ints(points);
        delete_edge_records(records);
    });
    trace_records("Intersections:", records);
    // Stored even when the list is null, so that an edge found not to meet the surface is not
    // intersected again for this face.
    new ATTRIB_EFINT(edge, face, records, t0, t1);
    return records;
}

void int_edges_surf(FACE* face, const transf& face_tf, const surface& surf, FACE* other_face,
                    const transf& other_tf, const box& region) {
    auto print = [](const void* g) { static_cast<const surface*>(g)->debug("\t\t", debug_file_ptr); };
    // The edges belong to face, so face_tf serves as their transform, while other_face and
    // other_tf go with the surface.
    intersect_face_edges(
        face, face_tf, {" with face ", other_face, &surf, print}, [&](EDGE* edge) { return int_edge_sur(edge, face_tf, surf, other_face, other_tf, region); },
        [&surf](const unit_vector& face_normal, const edge_face_int* r) {
            // The length of the cross product of the two unit normals is the sine of the angle
            // between the surfaces: 0 where they are tangent, 0.5 at 30 degrees, 1 where they are
            // perpendicular.
            return (face_normal * surf.point_normal(r->int_point, &r->cs_int->surf_uv)).len();
        });
}

void check_face_ints_against_box(ATTRIB_EFINT* attrib, const curve* cur, const box& region) {
    if (attrib != nullptr) check_list_against_box(attrib, cur, region, /*point_test=*/true);
}

// Differs from check_face_ints_against_box only in leaving out the point test; a null attribute is
// passed over in both.
void check_ints_against_box(ATTRIB_EFINT* attrib, const curve* cur, const box& region) {
    if (attrib != nullptr) check_list_against_box(attrib, cur, region, /*point_test=*/false);
}
