// The result check's closed-form face containment classes points as the general face test
// does: on plane faces of straights and circular arcs, cylinder faces of rings and lines and
// sphere faces of circles and torus faces of rings made by Booleans (a hole through a block, a
// cylinder cutting a block's corner, a half cylinder, a block with a sphere, a sphere less a
// block, a sphere drilled through its centre, a sphere less a coaxial torus, a torus cut by
// planes across its axis), placed square to the axes and turned, at points over each face and beyond it, on
// its edges and vertices, and just off its surface; and it leaves faces bounded by
// intersection curves to the general test.
#include "setrix.hxx"

#include "boolean_pair_fixture.hxx"
#include "boolean_result_check.hxx"
#include "setrix_test_support.hxx"
#include "result_check_face_forms.hxx"
#include "crossor/containment.hxx"
#include "makrin.hxx"
#include "solcore/cone.hxx"
#include "solcore/copy.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_differentials.hxx"
#include "solcore/topology_queries.hxx"
#include "solcore/torus.hxx"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <set>
#include <vector>

namespace {

BODY* cylinder(double height, double radius) {
    BODY* b = nullptr;
    api_make_frustum(height, radius, radius, radius, b);
    return b;
}

BODY* block(double x, double y, double z) {
    BODY* b = nullptr;
    api_make_cuboid(x, y, z, b);
    return b;
}

struct form_case {
    const char* name;
    BOOL_TYPE type;
    std::function<BODY*()> blank, tool;
    double turn;  // both turned about (1, 2, 3) before the Boolean
};

void PrintTo(const form_case& c, std::ostream* os) { *os << c.name; }

BODY* placed(BODY* b, const vector& offset) {
    api_apply_transf(b, translate_transf(offset));
    return b;
}

class ClosedFormFaces : public boolean_pair_fixture, public ::testing::WithParamInterface<form_case> {};

// Points over the face: on a plane, a grid over the parameters of its box's corners grown by a
// fifth; on a cylinder, a grid of heights over its box along the axis (grown likewise) and
// angles all round; on a sphere, latitudes and longitudes; on a torus, angles round the tube
// and about the axis. Then the face's vertices, the middles of its edges, and points on the
// surface beside each middle, half and three resabs across the edge either way.
std::vector<position> points_over(FACE* face) {
    std::vector<position> points;
    const surface& surf = face->geometry()->equation();
    const box b = get_face_box(face);
    constexpr int n = 17;
    if (surf.type() == plane_type) {
        par_box uv;
        for (const double x : {b.low().x(), b.high().x()})
            for (const double y : {b.low().y(), b.high().y()})
                for (const double z : {b.low().z(), b.high().z()}) {
                    const par_pos c = surf.param(position(x, y, z));
                    uv = uv | par_box(c, c);
                }
        const double du = 0.2 * uv.u_range().length(), dv = 0.2 * uv.v_range().length();
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                points.push_back(surf.eval_position(par_pos(uv.u_range().low() - du + (uv.u_range().length() + 2 * du) * i / (n - 1),
                                                            uv.v_range().low() - dv + (uv.v_range().length() + 2 * dv) * j / (n - 1))));
    } else if (surf.type() == sphere_type) {
        const sphere& sp = static_cast<const sphere&>(surf);
        unit_vector e1, e2;
        compute_axes_from_z(sp.pole_dir(), e1, e2);
        const double r = std::fabs(sp.radius());
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < 2 * n; ++j) {
                const double latitude = std::numbers::pi * ((i + 0.5) / n - 0.5);
                const double longitude = 2 * std::numbers::pi * (j + 0.37) / (2 * n);
                points.push_back(sp.centre() + r * (std::cos(latitude) * (std::cos(longitude) * e1 + std::sin(longitude) * e2) +
                                                    std::sin(latitude) * vector(sp.pole_dir())));
            }
    } else if (surf.type() == torus_type) {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < 2 * n; ++j)
                points.push_back(surf.eval_position(
                    par_pos(2 * std::numbers::pi * (i + 0.21) / n, 2 * std::numbers::pi * (j + 0.37) / (2 * n))));
    } else {
        const cone& cyl = static_cast<const cone&>(surf);
        const unit_vector axis = cyl.direction();
        double low = INFINITY, high = -INFINITY;
        for (const double x : {b.low().x(), b.high().x()})
            for (const double y : {b.low().y(), b.high().y()})
                for (const double z : {b.low().z(), b.high().z()}) {
                    const double h = (position(x, y, z) - cyl.root_point()) % axis;
                    low = std::min(low, h), high = std::max(high, h);
                }
        const double grow = 0.2 * (high - low);
        const vector major = cyl.major_axis(), minor = vector(axis) * major;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < 2 * n; ++j) {
                const double h = low - grow + (high - low + 2 * grow) * i / (n - 1);
                const double angle = 2 * std::numbers::pi * (j + 0.37) / (2 * n);
                points.push_back(cyl.root_point() + h * vector(axis) + std::cos(angle) * major + std::sin(angle) * minor);
            }
    }
    for (LOOP* l = face->loop(); l != nullptr; l = l->next()) {
        COEDGE* first = l->start();
        COEDGE* c = first;
        do {
            points.push_back(coedge_start_pos(c));
            const position middle = coedge_mid_pos(c);
            points.push_back(middle);
            // Beside the middle either way across the edge, within resabs of it and just beyond.
            const vector across = vector(surf.eval_normal(surf.param(middle))) * vector(coedge_mid_dir(c));
            for (const double d : {-3 * resabs, -0.5 * resabs, 0.5 * resabs, 3 * resabs}) {
                position foot;
                surf.point_perp(middle + d * across, foot);
                points.push_back(foot);
            }
            c = c->next();
        } while (c != nullptr && c != first);
    }
    return points;
}

// Every point over every plane, cylinder, sphere and torus face of the result, and each moved half resabs and
// three resabs off the surface, is classed in closed form as the general test classes it;
// most of them (all but the points of a cylinder patch beyond its arcs) are classed in closed
// form at all.
TEST_P(ClosedFormFaces, ClassPointsAsTheGeneralTest) {
    const form_case& c = GetParam();
    blank = c.blank();
    tool = c.tool();
    if (c.turn != 0)
        for (BODY* body : {blank, tool}) api_apply_transf(body, rotate_transf(c.turn, vector(1, 2, 3)));
    ASSERT_TRUE(run(c.type).ok());
    // In model space, as the result check reads it.
    if (blank->transform() != nullptr) change_body_trans(blank, nullptr);
    ENTITY_LIST faces;
    get_faces(blank, faces);
    int asked = 0, told = 0, boundary = 0, inside = 0, outside = 0, faces_told = 0;
    std::set<int> kinds, kinds_told;  // the surface kinds of the faces, and of those told in closed form
    for (int i = 0; i < faces.count(); ++i) {
        FACE* face = static_cast<FACE*>(faces[i]);
        ASSERT_TRUE(face->geometry() != nullptr);
        const surface& surf = face->geometry()->equation();
        if (surf.type() != plane_type && surf.type() != cone_type && surf.type() != sphere_type && surf.type() != torus_type)
            continue;
        int told_here = 0;
        kinds.insert(surf.type());
        for (const position& p : points_over(face)) {
            ++asked;
            const point_containment general = point_in_face(p, face);
            if (const std::optional<point_containment> closed = result_check::closed_form_in_face(face, p)) {
                ++told, ++told_here;
                EXPECT_EQ(*closed, general) << c.name << ": face " << i << " at " << p.x() << ", " << p.y() << ", " << p.z();
                (*closed == point_boundary ? boundary : *closed == point_inside ? inside : outside)++;
            }
            const unit_vector normal = surf.eval_normal(surf.param(p));
            for (const double off : {0.5 * resabs, 3 * resabs}) {
                const position q = p + off * vector(normal);
                EXPECT_EQ(result_check::on_face(face, q), point_on_face(q, face))
                    << c.name << ": face " << i << " off by " << off << " at " << q.x() << ", " << q.y() << ", " << q.z();
            }
        }
        if (told_here > 0) ++faces_told, kinds_told.insert(surf.type());
        EXPECT_TRUE(result_check::plain_edges(face));
    }
    EXPECT_GE(faces_told, 2) << c.name;
    EXPECT_EQ(kinds_told, kinds) << c.name;
    EXPECT_GE(told, 2 * asked / 3) << c.name;
    EXPECT_GT(boundary, 0) << c.name;
    EXPECT_GT(inside, 0) << c.name;
    EXPECT_GT(outside, 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Booleans, ClosedFormFaces,
    ::testing::Values(
        form_case{"HoleThroughABlock", bool_subtract, [] { return block(20, 20, 20); }, [] { return cylinder(40, 5); }, 0},
        form_case{"CornerCutByACylinder", bool_subtract, [] { return block(20, 20, 20); },
                  [] { return placed(cylinder(40, 6), vector(8, 7, 0)); }, 0},
        form_case{"CornerCutTurned", bool_subtract, [] { return block(20, 20, 20); },
                  [] { return placed(cylinder(40, 6), vector(8, 7, 0)); }, 0.7},
        form_case{"HalfCylinder", bool_subtract, [] { return cylinder(40, 5); },
                  [] { return placed(block(20, 20, 20), vector(10, 0, 0)); }, 0},
        form_case{"HalfCylinderTurned", bool_subtract, [] { return cylinder(40, 5); },
                  [] { return placed(block(20, 20, 20), vector(10, 0, 0)); }, -1.1},
        form_case{"BlockWithASphere", bool_intersect, [] { return block(20, 20, 20); }, [] { return made_sphere(13); }, 0},
        form_case{"SphereLessABlockTurned", bool_subtract, [] { return made_sphere(10); },
                  [] { return placed(block(20, 20, 20), vector(6, 5, 4)); }, 0.4},
        form_case{"SphereDrilledThroughItsCentre", bool_subtract, [] { return made_sphere(10); },
                  [] { return cylinder(40, 3); }, 0.3},
        form_case{"SphereLessACoaxialTorus", bool_subtract, [] { return made_sphere(10); }, [] { return made_torus(10, 3); }, 0},
        form_case{"SphereLessATorusTurned", bool_subtract, [] { return made_sphere(10); }, [] { return made_torus(10, 3); }, 0.6},
        // Planes across the axis at heights -1 and 2 cut the tube in four rings.
        form_case{"TorusCutByPlanes", bool_intersect, [] { return made_torus(10, 3); },
                  [] { return placed(block(40, 40, 3), vector(0, 0, 0.5)); }, 0},
        form_case{"TorusCutByPlanesTurned", bool_intersect, [] { return made_torus(10, 3); },
                  [] { return placed(block(40, 40, 3), vector(0, 0, 0.5)); }, -0.9},
        form_case{"TorusLessASlabTurned", bool_subtract, [] { return made_torus(10, 3); },
                  [] { return placed(block(40, 40, 3), vector(0, 0, 0.5)); }, 1.3}),
    [](const ::testing::TestParamInfo<form_case>& info) { return std::string(info.param.name); });

class FittedFaceForms : public boolean_pair_fixture {};

// Faces bounded by intersection curves (two crossing cylinders' union) are left to the general
// test, and so are their points.
TEST_F(FittedFaceForms, LeaveFacesOfIntersectionCurvesToTheGeneralTest) {
    blank = cylinder(40, 5);
    tool = cylinder(40, 4);
    api_apply_transf(tool, rotate_transf(std::numbers::pi / 2, vector(1, 0, 0)));
    ASSERT_TRUE(run(bool_unite).ok());
    ENTITY_LIST faces;
    get_faces(blank, faces);
    int fitted = 0;
    for (int i = 0; i < faces.count(); ++i) {
        FACE* face = static_cast<FACE*>(faces[i]);
        if (face->geometry()->equation().type() != cone_type) continue;
        ASSERT_FALSE(result_check::plain_edges(face));
        ++fitted;
        for (const position& p : points_over(face)) EXPECT_FALSE(result_check::closed_form_in_face(face, p).has_value());
    }
    EXPECT_GE(fitted, 2);
}

// A block drilled through by a cylinder of radius 5 and counterbored at its top (radius 7.5, 1
// deep) judged against the drill alone: the ring of the top between the two radii bounds the
// region and lies on no face of the result, and every other place of the inputs that bounds the
// region lies on the result, so only the top's test (a plane of straights and circles, asked in
// closed form) finds it. Refused whether the blank's top and bottom are kept in place or copied;
// the drill alone passes.
struct counterbore_case {
    const char* name;
    bool in_place;  // the top and bottom kept in place with their loops as they were
    bool counterbored;
};

void PrintTo(const counterbore_case& c, std::ostream* os) { *os << c.name; }

class Counterbores : public boolean_pair_fixture, public ::testing::WithParamInterface<counterbore_case> {};

TEST_P(Counterbores, AreMissingFromTheTopOfTheDrilledBlock) {
    const counterbore_case& c = GetParam();
    blank = block(20, 20, 20);
    BODY* drill = cylinder(40, 5);
    const boolean_input_volumes inputs = measure_boolean_inputs(drill, blank, bool_subtract);
    ASSERT_TRUE(inputs.measured);
    const boolean_input_copies copies =
        c.in_place ? boolean_input_copies(drill, blank, inputs, bool_subtract) : boolean_input_copies(drill, blank, inputs);
    ASSERT_EQ(copies.partial(), c.in_place);
    tool = cylinder(40, 5);
    if (c.counterbored) {
        BODY* bore = cylinder(2, 7.5);
        api_apply_transf(bore, translate_transf(vector(0, 0, 10)));
        ASSERT_TRUE(api_boolean(bore, tool, bool_unite).ok());
    }
    ASSERT_TRUE(run(bool_subtract).ok());
    EXPECT_EQ(detail_of([&] { check_boolean_covers_inputs(blank, bool_subtract, copies); }),
              c.counterbored ? "result of the Boolean: a part of an input's boundary missing from the result" : "no error")
        << c.name;
    delete_body(drill);
}

INSTANTIATE_TEST_SUITE_P(Drills, Counterbores,
                         ::testing::Values(counterbore_case{"KeptInPlace", true, true},
                                           counterbore_case{"Copied", false, true},
                                           counterbore_case{"DrillAloneKeptInPlace", true, false},
                                           counterbore_case{"DrillAloneCopied", false, false}),
                         [](const ::testing::TestParamInfo<counterbore_case>& info) { return std::string(info.param.name); });

}  // namespace
