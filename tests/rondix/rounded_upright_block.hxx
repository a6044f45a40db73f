// The 10-block with its four upright edges rounded (radius 2): its top loop of four lines and
// four quarter arcs, which meet tangentially at the eight joints down the sides, and the closed
// form of the block with that loop rounded. For the tests of blends through or stepping across
// those joints.
#pragma once

#include <cmath>

#include "blend_test_support.hxx"
#include "mass_checks.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/plane.hxx"
#include "solcore/surface.hxx"

constexpr double upright_radius = 2.0;

// The block, its top loop's lines and arcs apart.
struct rounded_upright_block {
    block_model block;
    ENTITY_LIST lines, arcs;
    rounded_upright_block() {
        ENTITY_LIST all, upright;
        get_edges(block.body, all);
        for (int i = 0; i < all.count(); ++i) {
            auto* e = static_cast<EDGE*>(all[i]);
            if (std::fabs(e->start_pos().z() - e->end_pos().z()) > 1.0) upright.add(e);
        }
        EXPECT_EQ(upright.count(), 4);
        EXPECT_TRUE(api_blend_edges(upright, upright_radius).ok());
        ENTITY_LIST top = block.top_edges();
        for (int i = 0; i < top.count(); ++i) {
            auto* e = static_cast<EDGE*>(top[i]);
            (e->geometry()->equation().type() == ellipse_type ? arcs : lines).add(e);
        }
    }
    ENTITY_LIST loop() const {
        ENTITY_LIST all;
        for (const ENTITY_LIST* part : {&lines, &arcs})
            for (int i = 0; i < part->count(); ++i) all.add((*part)[i]);
        return all;
    }
};

// The distance from the corner of a round's section (radius 1) to its centroid: the section
// (the unit square less the quarter disc about its far corner) has its centroid at
// (10 - 3 pi) / (12 - 3 pi) along each leg.
inline double round_section_centroid() { return (10.0 - 3.0 * M_PI) / (12.0 - 3.0 * M_PI); }

// The volume of the block with upright edges of radius R rounded, less the top loop's round of
// radius r: each line (10 - 2R long) loses (1 - pi/4) r^2 per unit length, each quarter arc the
// same section swept a quarter turn about the upright axis at the distance of its centroid
// (Pappus), R less the centroid's distance from the corner. The arcs' rounds may have a radius
// of their own: the sections step in the planes across the joints.
inline double rounded_loop_volume(double R, double r, double arc_r = -1.0) {
    if (arc_r < 0.0) arc_r = r;
    const double section = (1.0 - M_PI / 4.0) * r * r;
    const double arc_section = (1.0 - M_PI / 4.0) * arc_r * arc_r;
    const double centroid = R - arc_r * round_section_centroid();
    const double block = 1000.0 - 4.0 * (1.0 - M_PI / 4.0) * R * R * 10.0;
    return block - 4.0 * section * (10.0 - 2.0 * R) - 4.0 * arc_section * (M_PI / 2.0) * centroid;
}

// The planar faces across the joints (x or y = +-3, facing along x or y) and their area.
inline int joint_step_faces(BODY* body, double& area) {
    ENTITY_LIST faces;
    get_faces(body, faces);
    int n = 0;
    area = 0.0;
    auto across = [](double normal, double root) {
        return std::fabs(std::fabs(normal) - 1) < 1e-9 && std::fabs(std::fabs(root) - 3) < 1e-9;
    };
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        const surface& s = f->geometry()->equation();
        if (s.type() != plane_type) continue;
        const auto& p = static_cast<const plane&>(s);
        if (!across(p.normal().x(), p.root_point().x()) && !across(p.normal().y(), p.root_point().y())) continue;
        ++n;
        area += entity_area(f);
    }
    return n;
}
