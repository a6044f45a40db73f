// The accuracy that mass properties report on spline faces: a volume measured to a coarse
// relative accuracy lies within its reported error of the same volume measured to the finest,
// on the spline face of a variable round (whose springs end a fit tolerance past the knot line
// the face ends on, and cross the surface's knot lines) and on a plain bicubic patch.
#include "rondext_models.hxx"
#include "blended_body_checks.hxx"
#include "crossor/mass_props.hxx"
#include "makrin.hxx"
#include "solcore/plane.hxx"
#include "solcore/spline.hxx"
#include "solcore/var_radius_forms.hxx"

#include <cmath>

namespace {

// Each asked accuracy's volume (of the face, against z = 0) within its own reported error of the
// finest one, and its error within what was asked.
void expect_face_within_reported_error(FACE* face, const char* what) {
    const plane base(position(0, 0, 0), unit_vector(0, 0, 1));
    const face_volume_term finest = face_volume_pr(face, nullptr, base, 0.0);
    ASSERT_FALSE(finest.unbounded) << what;
    for (double asked : {1e-4, 1e-6}) {
        SCOPED_TRACE(asked);
        const face_volume_term term = face_volume_pr(face, nullptr, base, asked);
        EXPECT_LE(std::fabs(term.volume - finest.volume), term.error + finest.error) << what;
        EXPECT_LE(term.error, asked * std::fabs(term.volume)) << what;
    }
}

// The same for the body's volume and the relative accuracy it reports.
void expect_body_within_reported_accuracy(BODY* body, const char* what) {
    double finest_accuracy = 0.0;
    const double finest = body_volume_to(body, 0.0, finest_accuracy);
    for (double asked : {1e-4, 1e-6}) {
        SCOPED_TRACE(asked);
        double accuracy = 0.0;
        const double volume = body_volume_to(body, asked, accuracy);
        EXPECT_LE(std::fabs(volume - finest), (accuracy + finest_accuracy) * std::fabs(finest)) << what;
    }
}

FACE* spline_face_of(BODY* body) {
    ENTITY_LIST faces;
    get_faces(body, faces);
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        if (f->geometry() != nullptr && f->geometry()->equation().type() == spline_type) return f;
    }
    return nullptr;
}

}  // namespace

// The concave variable round, radius 5 to 6, on the block (0, 0, 0)-(10, 8, 10)'s top edges: its
// face once measured 703.84955 at 1e-4 and 1e-6 (reporting 2e-7 and 2e-8) against 703.84950.
TEST(SplineFaceMassAccuracy, VariableRoundOnTheBlocksTopEdgesMeetsItsReportedAccuracy) {
    block b(position(0, 0, 0), position(10, 8, 10));
    EDGE* front = b.edge_at(position(5, 0, 10));
    EDGE* back = b.edge_at(position(5, 8, 10));
    ASSERT_TRUE(front && back);
    straight def(position(0, 4, 10), unit_vector(1, 0, 0), 1.0);
    def.limit(interval(0.0, 10.0));
    ASSERT_TRUE(api_set_ee_vr_blend(b.body, front, back, bl_convexity_concave, position(5, 4, 20), def,
                                    new var_rad_two_ends(5.0, 6.0), nullptr, nullptr)
                    .ok());
    ASSERT_TRUE(fix_blends_of(b.body).ok());
    FACE* blend_face = spline_face_of(b.body);
    ASSERT_NE(blend_face, nullptr);
    expect_face_within_reported_error(blend_face, "variable round's face");
    expect_body_within_reported_accuracy(b.body, "variable round's body");
}

// A box whose top is a bicubic patch (the wiggle).
TEST(SplineFaceMassAccuracy, BicubicPatchMeetsItsReportedAccuracy) {
    BODY* body = nullptr;
    ASSERT_TRUE(api_wiggle(4, 6, 2, 1, -1, 2, -2, 1, body).ok());
    FACE* patch = spline_face_of(body);
    ASSERT_NE(patch, nullptr);
    expect_face_within_reported_error(patch, "bicubic patch");
    expect_body_within_reported_accuracy(body, "wiggle");
    body->lose();
}
