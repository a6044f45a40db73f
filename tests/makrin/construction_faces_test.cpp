// Faces and solids of the construction layer: rectangles from corners, refusals of zero sizes
// and directions, spheres and tori placed by the working axes, the torus v rule, spline-face
// refusals, and solids spanning their corners in the working system.
#include <cmath>

#include "constructors_fixture.hxx"
#include "construction_support.hxx"
#include "solcore/cone.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/sphere.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"
#include "topology_counts.hxx"

namespace {

constexpr double pi = 3.14159265358979323846;

// Refusals are compared by number, so a test fails when a call is refused for a different reason
// than the one expected.
int geomhusk(int entry) { return kernel_geomhusk_errmod.message_code(entry); }

struct extent {
    position low, high;
};
// A failed box call is recorded by EXPECT_TRUE but does not end the test; the caller then compares
// whatever corners e holds.
extent box_of(ENTITY* entity) {
    ENTITY_LIST list;
    list.add(entity);
    extent e;
    EXPECT_TRUE(api_get_entity_box(list, e.low, e.high).ok());
    return e;
}

// The mass call has to be given places for inertia, moments and axes, which are dropped here. The
// centroid is handed on only when the caller passes an address for it, so plain volume checks can
// leave it out.
double volume_of(BODY* body, position* centroid = nullptr) {
    double volume = 0.0, achieved = 0.0, moments[3];
    position c;
    tensor inertia;
    unit_vector axes[3];
    EXPECT_TRUE(api_body_mass_pr(body, position(0, 0, 0), unit_vector(0, 0, 1), 1, 1e-6, volume, c, inertia, moments,
                                 axes, achieved)
                    .ok());
    if (centroid) *centroid = c;
    return volume;
}

double area_of(ENTITY* entity) {
    double area = 0.0, achieved = 0.0;
    EXPECT_TRUE(api_ent_area(entity, 1e-6, area, achieved).ok());
    return area;
}

// Whether one of the entity's vertices lies at p.
bool has_vertex_at(ENTITY* entity, const position& p) {
    ENTITY_LIST vertices;
    // Vertex coordinates are read as stored, with no body transform applied, so p must be given in
    // the entity's own space. The turned-block test multiplies by the transform itself for this
    // reason.
    get_vertices(entity, vertices);
    for (int i = 0; i < vertices.count(); ++i)
        if (same_point(static_cast<VERTEX*>(vertices[i])->geometry()->coords(), p, 1e-6)) return true;
    return false;
}

// Boxes are enlarged by the distance tolerance.
constexpr double box_tol = 2e-6;

// The face's outward normal at a point on it.
unit_vector face_normal_at(FACE* face, const position& p) {
    // The surface's own normal takes no account of how the face uses it, so a REVERSED face needs
    // the opposite sign to point outward.
    const unit_vector n = face->geometry()->equation().point_normal(p);
    return face->sense() == REVERSED ? -n : n;
}

class ConstructionFaces : public ConstructorsTest {
protected:
    // The working system is cleared first, while the constructors are still running, because the
    // base TearDown flushes the lost entities and then stops them. Clearing it keeps a system made
    // active in one test out of the next.
    void TearDown() override {
        api_wcs_set_active(nullptr);
        ConstructorsTest::TearDown();
    }
};

}  // namespace

TEST_F(ConstructionFaces, ARectangleFromItsCornerWidthAndHeight) {
    FACE* face = nullptr;
    // With no normal given the rectangle grows from its corner along +x by 2 and along +y by 3,
    // which gives the area of 6 and a normal along +z.
    ASSERT_TRUE(api_face_plane(position(0, 0, 0), 2, 3, nullptr, face).ok());
    ENTITY_LIST vertices;
    get_vertices(face, vertices);
    ASSERT_EQ(vertices.count(), 4);
    const extent e = box_of(face);
    expect_at(e.low, position(0, 0, 0), box_tol);
    expect_at(e.high, position(2, 3, 0), box_tol);
    EXPECT_NEAR(area_of(face), 6.0, 1e-9);
    EXPECT_NEAR(face_normal_at(face, position(1, 1, 0)).z(), 1.0, 1e-12);

    FACE* flipped = nullptr;
    // A negative width puts the rectangle on the other side of the corner, x from -2 to 0, and
    // turns its normal to -z. The probe point (-1, 1, 0) therefore lies inside the flipped face.
    ASSERT_TRUE(api_face_plane(position(0, 0, 0), -2, 3, nullptr, flipped).ok());
    EXPECT_NEAR(face_normal_at(flipped, position(-1, 1, 0)).z(), -1.0, 1e-12);

    // One pointer serves all the refusals below, so the last check of the test shows that none of
    // them left a face in it.
    FACE* none = nullptr;
    // A zero size and a zero direction have separate entries: a height of 0 gives entry 0, a zero
    // normal with good sizes gives entry 1.
    EXPECT_EQ(api_face_plane(position(0, 0, 0), 2, 0, nullptr, none).error_number(), geomhusk(0));
    const vector zero(0, 0, 0);
    EXPECT_EQ(api_face_plane(position(0, 0, 0), 2, 3, &zero, none).error_number(), geomhusk(1));
    EXPECT_EQ(api_face_sphere(position(0, 0, 0), 1, -90, 90, 0, 360, &zero, none).error_number(), geomhusk(18));
    EXPECT_EQ(api_face_torus(position(0, 0, 0), 3, 1, 0, 360, 0, 360, &zero, none).error_number(), geomhusk(18));
    // Here the zero vector is the axis of the cylinder itself, which gives neither a direction nor
    // a height.
    EXPECT_EQ(api_face_cylinder_cone(position(0, 0, 0), zero, 1, 1, 0, 360, 1, nullptr, none).error_number(),
              geomhusk(18));
    // A reference point on the axis has no part perpendicular to it, so no direction for the start
    // of the angles can be taken from it. The axis and both radii are good, which leaves the point
    // as the only cause of the refusal.
    const position on_axis(0, 0, 5);
    EXPECT_EQ(api_face_cylinder_cone(position(0, 0, 0), vector(0, 0, 2), 1, 1, 0, 360, 1, &on_axis, none)
                  .error_number(),
              geomhusk(18));
    EXPECT_EQ(none, nullptr);
}

TEST_F(ConstructionFaces, EqualRadiiMakeACylindricalFace) {
    FACE* face = nullptr;
    ASSERT_TRUE(api_face_cylinder_cone(position(0, 0, 0), vector(0, 0, 2), 1, 1, 0, 360, 1, nullptr, face).ok());
    // The type is asserted before the cast below, which would otherwise read some other surface as
    // a cone.
    ASSERT_TRUE(is_CONE(face->geometry()));
    const cone& c = static_cast<const cone&>(face->geometry()->equation());
    // A cylinder is held as a cone whose half angle has a sine of zero.
    EXPECT_NEAR(c.sine_angle(), 0.0, 1e-12);
    // Only the side counts: 2 pi r h with r = 1 and h = 2 is 4 pi. End discs would add another 2
    // pi.
    EXPECT_NEAR(area_of(face), 4 * pi, 1e-6);
}

TEST_F(ConstructionFaces, ASphereWithoutAPoleHasItsPolesOnTheWorkingYAxis) {
    FACE* face = nullptr;
    ASSERT_TRUE(api_face_sphere(position(0, 0, 0), 2, -90, 90, 0, 360, nullptr, face).ok());
    const sphere& s = static_cast<const sphere&>(face->geometry()->equation());
    // Either end of the y axis may serve as the pole direction, so the sign is left out of the
    // check.
    EXPECT_NEAR(std::fabs(s.pole_dir().y()), 1.0, 1e-12);
    // The full ranges of -90 to 90 and 0 to 360 degrees cover the whole sphere: 4 pi r squared
    // with r = 2 is 16 pi.
    EXPECT_NEAR(area_of(face), 16 * pi, 1e-5);
}

TEST_F(ConstructionFaces, TorusAnglesRunAnticlockwiseAboutTheAxisFromTheReference) {
    // No axis given: the axis is the working y axis and the reference the working x axis, so
    // the quarter from 0 to 90 degrees turns from +x towards -z (anticlockwise about +y).
    FACE* quarter = nullptr;
    ASSERT_TRUE(api_face_torus(position(0, 0, 0), 3, 1, 0, 360, 0, 90, nullptr, quarter).ok());
    EXPECT_NEAR(area_of(quarter), pi * pi * 3 * 1, 1e-5);  // a quarter of 4 pi^2 R r
    // The vertices lie on the outer equator, at major plus tube radius, 3 + 1 = 4 from the centre.
    EXPECT_TRUE(has_vertex_at(quarter, position(4, 0, 0)));
    EXPECT_TRUE(has_vertex_at(quarter, position(0, 0, -4)));
    // The area is the same whichever way the quarter turns, so only the vertex positions can tell
    // -z from +z.
    EXPECT_FALSE(has_vertex_at(quarter, position(0, 0, 4)));
    // With the axis +z the same angles cover the quadrant x > 0, y > 0.
    const vector z(0, 0, 1);
    FACE* upright = nullptr;
    ASSERT_TRUE(api_face_torus(position(0, 0, 0), 3, 1, 0, 360, 0, 90, &z, upright).ok());
    EXPECT_TRUE(has_vertex_at(upright, position(4, 0, 0)));
    EXPECT_TRUE(has_vertex_at(upright, position(0, 4, 0)));
    EXPECT_FALSE(has_vertex_at(upright, position(0, -4, 0)));
}

TEST_F(ConstructionFaces, SplineFacesRefuseMissingNetsAndEmptyGrids) {
    splsurf net;
    // The u and v settings differ only in their second argument, 1 against 0. The 2 by 2 points
    // and both knot arrays are filled in below, but no weights are ever set, and the face maker
    // must answer with entry 11.
    net.set_u_param(1, 1, 0, 0);
    net.set_v_param(1, 0, 0, 0);
    net.set_ctrlpt_array(new position[4]{position(0, 0, 0), position(0, 1, 0), position(1, 0, 0), position(1, 1, 0)},
                         2, 2);
    net.set_u_knot_array(new double[2]{0, 1}, 2);
    net.set_v_knot_array(new double[2]{0, 1}, 2);
    FACE* none = nullptr;
    EXPECT_EQ(api_face_spl_ctrlpts(&net, none).error_number(), geomhusk(11));
    // A grid that was never given points is refused with the same entry by the approximating and
    // the interpolating maker.
    splgrid empty;
    EXPECT_EQ(api_face_spl_apprx(&empty, none).error_number(), geomhusk(20));
    EXPECT_EQ(api_face_spl_intrp(&empty, none).error_number(), geomhusk(20));
    EXPECT_EQ(none, nullptr);
}

TEST_F(ConstructionFaces, AnInterpolatedGridFaceHoldsEveryPointOfItsRows) {
    splgrid grid;
    // Three rows (v) of four points (u) on the saddle z = x y.
    position* points = new position[12];
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) points[row * 4 + column] = position(column, row, column * row);
    // The counts are passed as rows first, then points in a row; swapping them would read the same
    // twelve points as a different grid.
    grid.set_gridpts_array(points, 3, 4);
    FACE* face = nullptr;
    ASSERT_TRUE(api_face_spl_intrp(&grid, face).ok());
    const surface& s = face->geometry()->equation();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) {
            const position p(column, row, column * row);
            // The point is taken to its surface parameters and evaluated back. The two agree only
            // if the surface passes through the point, so a surface that merely comes near the
            // grid fails here.
            EXPECT_LT((s.eval_position(s.param(p)) - p).len(), 1e-6);
        }
    const extent e = box_of(face);
    // The far corner of the grid is at x = 3 and y = 2, so the face must reach its last column and
    // last row without running past them.
    EXPECT_NEAR(e.high.x(), 3.0, box_tol);
    EXPECT_NEAR(e.high.y(), 2.0, box_tol);
}

TEST_F(ConstructionFaces, ABlockSpansItsCornersWhateverTheirOrder) {
    BODY* block = nullptr;
    // The second corner is below the first in x and above it in y and z, so the block has to sort
    // each coordinate separately: x runs from -1 to 0. The volume is 1 * 2 * 3 = 6.
    ASSERT_TRUE(api_solid_block(position(0, 0, 0), position(-1, 2, 3), block).ok());
    const extent e = box_of(block);
    expect_at(e.low, position(-1, 0, 0), box_tol);
    expect_at(e.high, position(0, 2, 3), box_tol);
    EXPECT_NEAR(volume_of(block), 6.0, 1e-9);
    // A box has 6 faces, 12 edges and 8 vertices; extra or missing topology would not show in the
    // volume.
    const topology_counts n = count_topology(block);
    EXPECT_EQ(n.faces, 6);
    EXPECT_EQ(n.edges, 12);
    EXPECT_EQ(n.vertices, 8);
}

TEST_F(ConstructionFaces, ABlockInATurnedSystemSpansTheCornersInThatSystem) {
    WCS* w = nullptr;
    // With h about 0.7071 the points (h, h, 0) and (-h, h, 0) lie at unit distance from the origin
    // and at right angles, so the system is the model system turned by 45 degrees about z.
    const double h = std::sqrt(0.5);
    ASSERT_TRUE(api_wcs_create(position(0, 0, 0), position(h, h, 0), position(-h, h, 0), w).ok());
    const position corner(1, 1, 0);
    // The offsets along the system's own axes are 2, 1 and 0.5, a volume of 1. A block aligned
    // with the model axes between the same corners would measure h * 3h * 0.5 = 0.75, so the
    // volume check tells the two apart.
    const position opposite = corner + 2.0 * w->x_axis() + 1.0 * w->y_axis() + 0.5 * w->z_axis();
    BODY* block = nullptr;
    ASSERT_TRUE(create_block(corner, opposite, w, block).ok());
    position centroid;
    EXPECT_NEAR(volume_of(block, &centroid), 1.0, 1e-9);
    expect_at(centroid, interpolate(0.5, corner, opposite));
    // The corners are vertices of the block.
    ENTITY_LIST vertices;
    get_vertices(block, vertices);
    const transf& t = block->transform()->transform();
    int found = 0;
    for (int i = 0; i < vertices.count(); ++i) {
        // The stored coordinates are in the body's own space and must go through its transform
        // before they can be compared with model points.
        const position p = static_cast<VERTEX*>(vertices[i])->geometry()->coords() * t;
        if (same_point(p, corner, 1e-9) || same_point(p, opposite, 1e-9)) ++found;
    }
    // Each of the two opposite corners is matched by exactly one vertex; the other six vertices
    // match neither.
    EXPECT_EQ(found, 2);
}

TEST_F(ConstructionFaces, CylindersConesSpheresAndTori) {
    BODY* cylinder = nullptr;
    ASSERT_TRUE(api_solid_cylinder_cone(position(0, 0, 0), position(0, 0, 2), 1, 1, 1, nullptr, cylinder).ok());
    // The volume pi r squared h with r = 1 and h = 2 gives 2 pi.
    EXPECT_NEAR(volume_of(cylinder), 2 * pi, 1e-6);
    const extent c = box_of(cylinder);
    EXPECT_NEAR(c.low.z(), 0.0, box_tol);
    EXPECT_NEAR(c.high.z(), 2.0, box_tol);

    // This point gives only the direction of the first base radius. Its height of 1 along the axis
    // and its distance of 5 do not affect the size, as the box checks show.
    const position major(0, 5, 1);
    BODY* elliptic = nullptr;
    ASSERT_TRUE(api_solid_cylinder_cone(position(0, 0, 0), position(0, 0, 2), 2, 1, 2, &major, elliptic).ok());
    const extent e = box_of(elliptic);
    EXPECT_NEAR(e.high.y(), 2.0, box_tol);  // the first base radius along +y
    EXPECT_NEAR(e.high.x(), 1.0, box_tol);

    BODY* ball = nullptr;
    ASSERT_TRUE(api_solid_sphere(position(1, 2, 3), 2, ball).ok());
    position centroid;
    // Four thirds of pi times 2 cubed is 32 pi / 3.
    EXPECT_NEAR(volume_of(ball, &centroid), 32 * pi / 3, 1e-5);
    expect_at(centroid, position(1, 2, 3), 1e-6);

    BODY* refused = nullptr;
    // A negative major radius leaves only the part of the tube that reaches across the axis. With
    // -1 and 1 that reach is -1 + 1 = 0 and no solid remains, so the call is refused.
    EXPECT_EQ(api_solid_torus(position(0, 0, 0), -1, 1, refused).error_number(), geomhusk(15));
    EXPECT_EQ(refused, nullptr);
    BODY* lemon = nullptr;
    // With a tube radius of 2 the reach is -1 + 2 = 1, so a lemon-shaped solid remains.
    ASSERT_TRUE(api_solid_torus(position(0, 0, 0), -1, 2, lemon).ok());
    const extent l = box_of(lemon);
    EXPECT_LT(l.high.x(), 2.0 + box_tol);  // no wider than the tube
    EXPECT_GT(volume_of(lemon), 0.0);
}

TEST_F(ConstructionFaces, MassPropertiesTakeTheBoxCentreWhenNoRootIsGiven) {
    BODY* block = nullptr;
    ASSERT_TRUE(api_solid_block(position(2, 0, 0), position(4, 2, 6), block).ok());
    // The root starts far from the block, so the check below can only pass if the call replaced
    // it.
    position root(9, 9, 9);
    unit_vector normal(0, 0, 1);
    double volume = 0.0, achieved = 0.0, moments[3];
    position centroid;
    unit_vector axes[3];
    tensor inertia;
    ASSERT_TRUE(calculate_solid_mass_properties(block, 0, 1e-6, root, 0, normal, volume, centroid, moments, axes,
                                                inertia, achieved)
                    .ok());
    // The centre of the box is ((2 + 4) / 2, (0 + 2) / 2, (0 + 6) / 2) = (3, 1, 3). The centroid
    // of a block is the same point, and its volume is 2 * 2 * 6 = 24.
    expect_at(root, position(3, 1, 3));
    EXPECT_NEAR(volume, 24.0, 1e-9);
    expect_at(centroid, position(3, 1, 3));
}

TEST_F(ConstructionFaces, ACylinderOfUnboundedSurfaceGetsTheFiniteBoxOfItsFacesForItsRoot) {
    BODY* cylinder = nullptr;
    ASSERT_TRUE(api_solid_cylinder_cone(position(1, 1, 1), position(1, 1, 5), 1, 1, 1, nullptr, cylinder).ok());
    position root;
    unit_vector normal(0, 0, 1);
    double volume = 0.0, achieved = 0.0;
    position centroid;
    tensor inertia;
    // The second argument is 1 here and the moments and axes are passed as null, where the block
    // test passes 0 with both arrays.
    ASSERT_TRUE(calculate_solid_mass_properties(cylinder, 1, 1e-6, root, 0, normal, volume, centroid, nullptr, nullptr,
                                                inertia, achieved)
                    .ok());
    // The axis stands at x = y = 1 and runs from z = 1 to z = 5, so the box centre is at z = 3. A
    // box taken from the endless side surface would have no such centre.
    expect_at(root, position(1, 1, 3), 1e-5);
    EXPECT_NEAR(volume, 4 * pi, 1e-5);
}

namespace {

// A surface law whose value is not a number anywhere: no boundary curve can be made on it.
class not_a_number_law : public law {
public:
    // Two inputs and three outputs give the law the shape of a surface, parameters u and v to a
    // point, so that it gets as far as being evaluated.
    int take_dim() const override { return 2; }
    int return_dim() const override { return 3; }
    void evaluate(const double*, double* answer) const override {
        // All three coordinates are spoiled at every parameter, so no sample taken along a
        // boundary can give a usable point.
        answer[0] = answer[1] = answer[2] = std::nan("");
    }
    const char* symbol() const override { return "NAN"; }
};

}  // namespace

TEST_F(ConstructionFaces, ALawFaceThatCannotBeMadeIsAFailureNotANullFace) {
    not_a_number_law* broken = new not_a_number_law;
    FACE* face = nullptr;
    const outcome result = api_face_law(broken, 0, 1, 0, 1, &face);
    // The failure is reported from the general kernel messages, not from the geomhusk entries that
    // the refusals above use.
    EXPECT_EQ(result.error_number(), kernel_api_errmod.message_code(0));
    EXPECT_EQ(face, nullptr);
    // The test gives up its law through remove() instead of delete, and only after the call that
    // used it has returned.
    broken->remove();
}
