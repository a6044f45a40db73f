// Cutting a face along the curve where a splitting surface meets it: a block face cut straight
// across by a plane, a circle that crosses one edge twice (on a coedge reversed on its edge),
// a curve that only runs along the boundary, a closed curve wholly inside, and a spline face
// cut along a parameter line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "mass_checks.hxx"
#include "crossor/ssi_boundary.hxx"
#include "crossor/surf_surf.hxx"
#include "makrin.hxx"
#include "solcore.hxx"
#include "setrix.hxx"
#include "setrix_test_support.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/topology_boxes.hxx"
#include "split_model_checks.hxx"

namespace {

using FaceSurfaceSplitting = split_fixture;

// The face of the body whose outward normal at its box centre is `normal`.
FACE* face_facing(BODY* body, const unit_vector& normal) {
    ENTITY_LIST faces;
    get_faces(body, faces);
    for (int i = 0; i < faces.count(); ++i) {
        FACE* f = static_cast<FACE*>(faces[i]);
        if (!is_PLANE(f->geometry())) continue;
        unit_vector n = f->geometry()->equation().point_normal(get_face_box(f).mid());
        if (f->sense() == REVERSED) n = -n;
        if ((n - normal).len() < 1e-9) return f;
    }
    return nullptr;
}

// Cuts the face by every curve where the splitting surface meets its surface, one after
// another, through zq_split_face; returns the faces that come out of the last cut.
ENTITY_LIST cut_face(FACE* face, const surface& splitting) {
    const surface& fs = face->geometry()->equation();
    const box region = get_face_box(face);
    surf_surf_int* curves = int_surf_surf(fs, face, nullptr, splitting, nullptr, nullptr, region);
    EXPECT_NE(curves, nullptr);
    ENTITY_LIST out;
    out.add(face);
    while (curves != nullptr) {
        std::unique_ptr<surf_surf_int> record(curves);
        curves = curves->next;
        record->next = nullptr;
        ENTITY_LIST cut;
        for (int i = 0; i < out.count(); ++i) {
            FACE* f = static_cast<FACE*>(out[i]);
            ff_header* crossings = zq_trim_curves_to_face(f, nullptr, fs, splitting, record.get());
            zq_split_face(f, NULL_REF, fs, &splitting, record.get(), crossings, cut);
            zq_delete_ff_header(crossings);
        }
        out.clear();
        for (int i = 0; i < cut.count(); ++i) out.add(cut[i]);
    }
    return out;
}

double face_area(ENTITY* f) { return entity_area(f); }

// The areas of two pieces, smaller first.
std::vector<double> sorted_areas(const ENTITY_LIST& pieces) {
    std::vector<double> areas{face_area(pieces[0]), face_area(pieces[1])};
    std::sort(areas.begin(), areas.end());
    return areas;
}

// The cut block of side 2: its counts, closed topology and unchanged volume.
void expect_cut_block(BODY* block, const body_counts& expected) {
    const body_counts counts = count_body(block);
    EXPECT_EQ(counts.faces, expected.faces);
    EXPECT_EQ(counts.edges, expected.edges);
    EXPECT_EQ(counts.vertices, expected.vertices);
    EXPECT_EQ(closure_fault(block), "");
    EXPECT_NEAR(body_volume(block), 8.0, 1e-9);
}

TEST_F(FaceSurfaceSplitting, PlaneCutsBlockFaceStraightAcross) {
    BODY* block = keep(make_parallelepiped(2.0, 2.0, 2.0));
    FACE* top = face_facing(block, unit_vector(0, 0, 1));
    ASSERT_NE(top, nullptr);
    const plane cutter(position(0.3, 0, 0), unit_vector(1, 0, 0));
    ENTITY_LIST pieces = cut_face(top, cutter);
    ASSERT_EQ(pieces.count(), 2);
    EXPECT_EQ(pieces[0], top);
    const std::vector<double> areas = sorted_areas(pieces);
    EXPECT_NEAR(areas[0], 0.7 * 2.0, 1e-9);
    EXPECT_NEAR(areas[1], 1.3 * 2.0, 1e-9);
    expect_cut_block(block, {7, 15, 10});
    // The new edge's two coedges lie in the two different faces.
    ENTITY_LIST edges;
    get_edges(block, edges);
    int across = 0;
    for (int i = 0; i < edges.count(); ++i) {
        EDGE* e = static_cast<EDGE*>(edges[i]);
        if (std::fabs(e->start_pos().x() - 0.3) < 1e-9 && std::fabs(e->end_pos().x() - 0.3) < 1e-9) {
            ++across;
            EXPECT_NE(e->coedge()->loop()->face(), e->coedge()->partner()->loop()->face());
        }
    }
    EXPECT_EQ(across, 1);
}

TEST_F(FaceSurfaceSplitting, CircleCrossingAReversedCoedgeTwice) {
    BODY* block = keep(make_parallelepiped(2.0, 2.0, 2.0));
    // A face with a coedge reversed on its straight edge: the circle is centred on the edge's
    // middle, so it crosses that edge twice and runs inside the face between. Splitting by
    // the coedge's own parameters would order the two points the wrong way along the edge.
    FACE* top = nullptr;
    COEDGE* reversed = nullptr;
    ENTITY_LIST faces;
    get_faces(block, faces);
    for (int i = 0; i < faces.count() && reversed == nullptr; ++i) {
        top = static_cast<FACE*>(faces[i]);
        for (COEDGE* c = top->loop()->start(); reversed == nullptr; c = c->next()) {
            if (c->sense() == REVERSED) reversed = c;
            if (c->next() == top->loop()->start()) break;
        }
    }
    ASSERT_NE(reversed, nullptr);
    EDGE* crossed = reversed->edge();
    CURVE* line = crossed->geometry();
    const double length = (crossed->end_pos() - crossed->start_pos()).len();
    const position centre = crossed->mid_pos();
    unit_vector normal = top->geometry()->equation().point_normal(centre);
    const double r = 0.5;
    const vector across = crossed->end_pos() - crossed->start_pos();
    const cone cylinder(centre, normal, unit_vector(across) * r, 1.0, 0.0, 1.0);
    ENTITY_LIST pieces = cut_face(top, cylinder);
    ASSERT_EQ(pieces.count(), 2);
    const std::vector<double> areas = sorted_areas(pieces);
    EXPECT_NEAR(areas[0], M_PI * r * r / 2.0, 1e-4);
    EXPECT_NEAR(areas[1], 4.0 - M_PI * r * r / 2.0, 1e-4);
    expect_cut_block(block, {7, 15, 10});  // the crossed edge in three pieces and the arc
    // The middle piece of the crossed edge (the one under the arc) has the circle's centre in
    // the middle and its two ends on the circle.
    ENTITY_LIST edges;
    get_edges(block, edges);
    int middle = 0;
    for (int i = 0; i < edges.count(); ++i) {
        EDGE* e = static_cast<EDGE*>(edges[i]);
        if ((e->mid_pos() - centre).len() < 1e-9) {
            ++middle;
            EXPECT_NEAR((e->start_pos() - centre).len(), r, 1e-9);
            EXPECT_NEAR((e->end_pos() - centre).len(), r, 1e-9);
        }
    }
    EXPECT_EQ(middle, 1);
    // The three pieces of the crossed edge follow each other along it without overlapping.
    double pieces_length = 0.0;
    int on_line = 0;
    for (int i = 0; i < edges.count(); ++i) {
        EDGE* e = static_cast<EDGE*>(edges[i]);
        if (e->geometry() != line) continue;
        ++on_line;
        pieces_length += (e->end_pos() - e->start_pos()).len();
    }
    EXPECT_EQ(on_line, 3);
    EXPECT_NEAR(pieces_length, length, 1e-9);
}

TEST_F(FaceSurfaceSplitting, CurveAlongTheBoundaryLeavesTheFaceWhole) {
    BODY* block = keep(make_parallelepiped(2.0, 2.0, 2.0));
    FACE* top = face_facing(block, unit_vector(0, 0, 1));
    // The plane x = 1 meets the top face only along its edge at x = 1.
    LOOP* loop = top->loop();
    const plane cutter(position(1, 0, 0), unit_vector(1, 0, 0));
    ENTITY_LIST pieces = cut_face(top, cutter);
    EXPECT_EQ(pieces.count(), 1);
    EXPECT_EQ(top->loop(), loop);
    expect_cut_block(block, {6, 12, 8});
}

TEST_F(FaceSurfaceSplitting, ClosedCurveInsideGivesAnnulusAndDisc) {
    BODY* block = keep(make_parallelepiped(2.0, 2.0, 2.0));
    FACE* top = face_facing(block, unit_vector(0, 0, 1));
    const cone cylinder(position(0.2, -0.1, 0), unit_vector(0, 0, 1), vector(0.4, 0, 0), 1.0, 0.0, 1.0);
    ENTITY_LIST pieces = cut_face(top, cylinder);
    ASSERT_EQ(pieces.count(), 2);
    const std::vector<double> areas = sorted_areas(pieces);
    EXPECT_NEAR(areas[0], M_PI * 0.16, 1e-4);
    EXPECT_NEAR(areas[1], 4.0 - M_PI * 0.16, 1e-4);
    expect_cut_block(block, {7, 13, 9});
}

TEST_F(FaceSurfaceSplitting, CrossingAtAVertexSplitsNoEdge) {
    BODY* block = keep(make_parallelepiped(2.0, 2.0, 2.0));
    FACE* top = face_facing(block, unit_vector(0, 0, 1));
    // The diagonal plane x = y cuts the square from corner to corner.
    const plane cutter(position(0, 0, 0), unit_vector(1, -1, 0));
    ENTITY_LIST pieces = cut_face(top, cutter);
    ASSERT_EQ(pieces.count(), 2);
    EXPECT_NEAR(face_area(pieces[0]), 2.0, 1e-9);
    EXPECT_NEAR(face_area(pieces[1]), 2.0, 1e-9);
    expect_cut_block(block, {7, 13, 8});
}

TEST_F(FaceSurfaceSplitting, MissingSplittingSurfaceIsRefused) {
    BODY* block = keep(make_parallelepiped(2.0, 2.0, 2.0));
    FACE* top = face_facing(block, unit_vector(0, 0, 1));
    ENTITY_LIST pieces;
    const err_mess_type code = raised(
        [&] { zq_split_face(top, NULL_REF, top->geometry()->equation(), nullptr, nullptr, nullptr, pieces); });
    EXPECT_EQ(code, split_error_code(NO_SPLITTING_SURF));
    EXPECT_EQ(count_body(block).faces, 6);
}

}  // namespace
