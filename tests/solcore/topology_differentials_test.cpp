// Directions, curvatures and face normals along edges and coedges: the hand-made box for
// senses, a spherical cap and a cylinder band for curvatures, against closed forms.
#include "solcore/tolerance.hxx"
#include "solcore/topology_differentials.hxx"
#include "kept_entities_fixture.hxx"
#include "topology_box_fixture.hxx"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

class TopologyDifferentials : public kept_entities_test {
protected:
    // A face on `surface` bounded by one closed circular edge of radius r about the z axis at
    // height z, running counterclockwise seen from +z.
    COEDGE* circle_face(SURFACE* surface, double r, double z, REVBIT coedge_sense) {
        VERTEX* v = new VERTEX(new APOINT(r, 0, z));
        EDGE* e = new EDGE(v, v, new ELLIPSE(position(0, 0, z), unit_vector(0, 0, 1), vector(r, 0, 0), 1.0));
        COEDGE* c = new COEDGE(e, coedge_sense, nullptr, nullptr);
        c->set_next(c);
        c->set_previous(c);
        keep(new FACE(new LOOP(c), nullptr, surface));
        return c;
    }
};

void expect_vec(const vector& got, const vector& want, double tol) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tol) << "component " << i;
}

TEST_F(TopologyDifferentials, BoxCoedgesRunAlongTheirSense) {
    hand_made_box box3(2.0, 1.0, 1.0, /*with_geometry=*/true);
    keep(box3.body);
    EDGE* e = box3.edge(0, 1);
    COEDGE* fwd = e->coedge()->sense() == FORWARD ? e->coedge() : e->coedge()->partner();
    COEDGE* rev = fwd->partner();
    expect_vec(edge_start_dir(e), vector(1, 0, 0), 1e-12);
    expect_vec(coedge_start_dir(fwd), vector(1, 0, 0), 1e-12);
    expect_vec(coedge_start_dir(rev), vector(-1, 0, 0), 1e-12);
    expect_vec(coedge_start_pos(rev) - position(0, 0, 0), vector(2, 0, 0), 1e-12);
    expect_vec(coedge_mid_pos(rev) - position(0, 0, 0), vector(1, 0, 0), 1e-12);
    EXPECT_EQ(coedge_start_param(rev), e->end_param());
    EXPECT_EQ(coedge_start_param(fwd), e->start_param());
    // Straight edges have no curvature; a plane has no cross curvature.
    expect_vec(coedge_mid_curv(fwd), vector(), 1e-12);
    expect_vec(coedge_mid_cross(fwd), vector(), 1e-12);
    // The face normals on the two sides are the outward normals of the two faces.
    FACE* f_fwd = fwd->loop()->face();
    FACE* f_rev = rev->loop()->face();
    vector n_fwd = coedge_mid_norm(fwd), n_rev = coedge_mid_norm(rev);
    EXPECT_TRUE((f_fwd == box3.faces[2] && f_rev == box3.faces[0]) ||
                (f_fwd == box3.faces[0] && f_rev == box3.faces[2]));
    expect_vec(n_fwd + n_rev, vector(0, -1, -1), 1e-12);
    // Loops run counterclockwise about the outward normal: direction x normal points inwards
    // of the face, towards the face's centre.
    vector inward = n_fwd * coedge_mid_dir(fwd);
    position centre_of_face = f_fwd == box3.faces[2] ? position(1, 0, 0.5) : position(1, 0.5, 0);
    EXPECT_GT(inward % (centre_of_face - coedge_mid_pos(fwd)), 0.0);
    // With a transform.
    transf turn = rotate_transf(std::numbers::pi / 2, vector(0, 0, 1));
    expect_vec(coedge_start_dir(fwd, &turn), vector(0, 1, 0), 1e-12);
    expect_vec(edge_mid_pos(e, &turn) - position(0, 0, 0), vector(0, 1, 0), 1e-12);
}

TEST_F(TopologyDifferentials, SphericalCapCurvatures) {
    // A cap of the sphere of radius 2 bounded at height 1: the circle has radius sqrt(3).
    double R = 2.0, z = 1.0, r = std::sqrt(R * R - z * z);
    COEDGE* c = circle_face(new SPHERE(position(0, 0, 0), R), r, z, FORWARD);
    double t = coedge_param_range(c).start_pt();
    position p = coedge_param_pos(c, t);
    expect_vec(p - position(0, 0, 0), vector(r, 0, z), 1e-9);
    // The edge's curvature is that of the circle; the cross curvature that of the sphere.
    expect_vec(coedge_param_curv(c, t), vector(-1.0 / r, 0, 0), 1e-9);
    vector outward = (p - position(0, 0, 0)) / R;
    expect_vec(coedge_param_norm(c, t), outward, 1e-9);
    expect_vec(coedge_param_cross(c, t), -outward / R, 1e-7);
    expect_vec(coedge_start_outdir(c), outward, 1e-9);
    // Scaling by 3 divides curvatures by 3.
    transf triple = scale_transf(3.0);
    expect_vec(coedge_param_cross(c, t, &triple), -outward / (3 * R), 1e-7);
    expect_vec(coedge_param_pos(c, t, &triple) - position(0, 0, 0), 3.0 * vector(r, 0, z), 1e-9);
}

TEST_F(TopologyDifferentials, CylinderBandCurvesOnlyAroundItsAxis) {
    double R = 1.5;
    CONE* cylinder = new CONE(position(0, 0, 0), unit_vector(0, 0, 1), vector(R, 0, 0), 1.0, 0.0, 1.0);
    COEDGE* c = circle_face(cylinder, R, 2.0, REVERSED);
    double t = coedge_param_range(c).mid_pt();
    position p = coedge_param_pos(c, t);
    vector radial = vector(p.x(), p.y(), 0) / R;
    // The coedge runs clockwise seen from +z; across it the face runs along the axis, which
    // is straight: no cross curvature.
    expect_vec(coedge_param_dir(c, t), -(vector(0, 0, 1) * radial), 1e-9);
    expect_vec(coedge_param_cross(c, t), vector(), 1e-9);
    expect_vec(coedge_param_norm(c, t), radial, 1e-9);
    expect_vec(coedge_param_curv(c, t), -radial / R, 1e-9);
    // A reversed face turns its normals round.
    c->loop()->face()->set_sense(REVERSED);
    expect_vec(coedge_param_norm(c, t), -radial, 1e-9);
}

TEST_F(TopologyDifferentials, MissingGeometryGivesZero) {
    EDGE* bare = keep(new EDGE(new VERTEX(new APOINT(0, 0, 0)), new VERTEX(new APOINT(1, 0, 0))));
    COEDGE* c = new COEDGE(bare, FORWARD, nullptr, nullptr);
    EXPECT_EQ(coedge_mid_norm(c).len(), 0.0);
    EXPECT_EQ(coedge_mid_dir(c).len(), 0.0);
    EXPECT_EQ(coedge_mid_cross(c).len(), 0.0);
    EXPECT_EQ(edge_mid_pos(bare).x(), 0.0);   // no curve: the range is [0, 0], the start
    EXPECT_EQ(coedge_start_dir(nullptr).len(), 0.0);
    // Regression: a coedge without a curve ends at its end vertex, not at its start.
    EXPECT_EQ(coedge_start_pos(c).x(), 0.0);
    EXPECT_EQ(coedge_end_pos(c).x(), 1.0);
    COEDGE* back = new COEDGE(bare, REVERSED, nullptr, nullptr);
    EXPECT_EQ(coedge_start_pos(back).x(), 1.0);
    EXPECT_EQ(coedge_end_pos(back).x(), 0.0);
    back->lose();
    c->lose();
}

// A parameter cannot tell the ends of an edge without a curve apart: its coedges end at their
// vertices, in the coedge's direction.
TEST_F(TopologyDifferentials, CoedgeOfAnEdgeWithoutCurveEndsAtItsVertices) {
    EDGE* bare = keep(new EDGE(new VERTEX(new APOINT(0, 0, 0)), new VERTEX(new APOINT(1, 2, 3))));
    COEDGE* forward = new COEDGE(bare, FORWARD, nullptr, nullptr);
    expect_vec(coedge_start_pos(forward) - position(0, 0, 0), vector(0, 0, 0), 0.0);
    expect_vec(coedge_end_pos(forward) - position(0, 0, 0), vector(1, 2, 3), 0.0);
    COEDGE* reversed = new COEDGE(bare, REVERSED, nullptr, nullptr);
    expect_vec(coedge_start_pos(reversed) - position(0, 0, 0), vector(1, 2, 3), 0.0);
    expect_vec(coedge_end_pos(reversed) - position(0, 0, 0), vector(0, 0, 0), 0.0);
    const transf shift = translate_transf(vector(0, 0, 10));
    expect_vec(coedge_end_pos(forward, &shift) - position(0, 0, 0), vector(1, 2, 13), 1e-12);
    forward->lose();
    reversed->lose();
}

}  // namespace
