// Blended bodies end to end through the public functions alone: block edges rounded and
// chamfered, the top edge of a cylinder, the concave edge of an L-shaped block and a round too
// big for its faces. Topology is counted by walking the body's lumps, shells, faces, loops and
// coedges; volumes come from the mass properties.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "blend_test_support.hxx"
#include "makrin.hxx"
#include "rondix.hxx"
#include "setrix.hxx"
#include "setrix/boolean_driver.hxx"
#include "solcore/copy.hxx"
#include "solcore/cone.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/plane.hxx"
#include "solcore/torus.hxx"
#include "solcore/topology.hxx"
#include "solcore/values.hxx"

namespace {

// What a walk of the body's topology finds: faces, distinct edges and vertices, and the faces
// of each surface kind.
struct walked_body {
    int faces = 0, edges = 0, vertices = 0;
    std::vector<const surface*> surfaces;
};

walked_body walk(BODY* body) {
    walked_body w;
    std::set<const EDGE*> edges;
    std::set<const VERTEX*> vertices;
    for (LUMP* l = body->lump(); l != nullptr; l = l->next())
        for (SHELL* s = l->shell(); s != nullptr; s = s->next())
            for (FACE* f = s->first_face(); f != nullptr; f = f->next_face()) {
                ++w.faces;
                w.surfaces.push_back(&f->geometry()->equation());
                for (LOOP* lp = f->loop(); lp != nullptr; lp = lp->next()) {
                    COEDGE* first = lp->start();
                    COEDGE* c = first;
                    // A loop has no more coedges than the body has; 10000 is far beyond these.
                    for (int guard = 0; c != nullptr && guard < 10000; ++guard) {
                        edges.insert(c->edge());
                        vertices.insert(c->start());
                        vertices.insert(c->end());
                        c = c->next();
                        if (c == first) break;
                    }
                }
            }
    w.edges = static_cast<int>(edges.size());
    w.vertices = static_cast<int>(vertices.size());
    return w;
}

double volume_of(BODY* body) {
    double volume = 0, accuracy = 0;
    position centroid;
    tensor inertia;
    outcome o = api_body_mass_pr(body, position(0, 0, 0), unit_vector(0, 0, 1), 2, 0.0, volume, centroid, inertia,
                                 nullptr, nullptr, accuracy);
    EXPECT_TRUE(o.ok()) << o.error_ident();
    return volume;
}

bool near(double a, double b) { return std::fabs(a - b) < 1e-6; }

// A 10 x 10 x 10 block centred at the origin; the edge is its top edge along x at y = -5.
BODY* block() {
    BODY* b = nullptr;
    EXPECT_TRUE(api_make_cuboid(10, 10, 10, b).ok());
    return b;
}

// A cylinder of radius 5 and height 10 about the z axis, its ends at z = -5 and 5.
BODY* cylinder() {
    BODY* b = nullptr;
    EXPECT_TRUE(api_make_frustum(10, 5, 5, 5, b).ok());
    return b;
}

// The L-shaped block (blend_test_support.hxx).
BODY* l_block() { return l_shaped_block(); }

// A 50 x 40 x 4 plate with 20 holes of radius 1.5 through it, centred at the origin.
BODY* plate_with_holes() {
    BODY* plate = nullptr;
    EXPECT_TRUE(api_make_cuboid(50, 40, 4, plate).ok());
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) {
            BODY* hole = nullptr;
            EXPECT_TRUE(api_make_frustum(10, 1.5, 1.5, 1.5, hole).ok());
            EXPECT_TRUE(api_apply_transf(hole, translate_transf(vector(-20 + 10 * i, -15 + 10 * j, 0))).ok());
            EXPECT_TRUE(api_subtract(hole, plate).ok());
        }
    return plate;
}

// The edges of the body both of whose ends satisfy the test.
ENTITY_LIST edges_where(BODY* body, const std::function<bool(const position&)>& at) {
    ENTITY_LIST found;
    std::set<const EDGE*> seen;
    for (LUMP* l = body->lump(); l != nullptr; l = l->next())
        for (SHELL* s = l->shell(); s != nullptr; s = s->next())
            for (FACE* f = s->first_face(); f != nullptr; f = f->next_face())
                for (LOOP* lp = f->loop(); lp != nullptr; lp = lp->next()) {
                    COEDGE* c = lp->start();
                    for (int guard = 0; c != nullptr && guard < 10000; ++guard) {
                        EDGE* e = c->edge();
                        if (seen.insert(e).second && at(e->start()->geometry()->coords()) &&
                            at(e->end()->geometry()->coords()))
                            found.add(e);
                        c = c->next();
                        if (c == lp->start()) break;
                    }
                }
    return found;
}

ENTITY_LIST block_top_front_edge(BODY* b) {
    return edges_where(b, [](const position& p) { return near(p.y(), -5) && near(p.z(), 5); });
}
// The three edges meeting at the block's corner (5, 5, 5).
ENTITY_LIST block_corner_edges(BODY* b) {
    ENTITY_LIST all = edges_where(b, [](const position&) { return true; });
    ENTITY_LIST at;
    for (int i = 0; i < all.count(); ++i) {
        auto* e = static_cast<EDGE*>(all[i]);
        for (VERTEX* v : {e->start(), e->end()})
            if ((v->geometry()->coords() - position(5, 5, 5)).len() < 1e-9) at.add(e);
    }
    return at;
}
ENTITY_LIST cylinder_top_edge(BODY* b) {
    return edges_where(b, [](const position& p) { return near(p.z(), 5); });
}
ENTITY_LIST plate_top_hole_edges(BODY* b) {
    return edges_where(b, [](const position& p) { return near(p.z(), 2) && std::fabs(p.x()) < 24 && std::fabs(p.y()) < 19; });
}
ENTITY_LIST l_block_concave_edge(BODY* b) {
    return edges_where(b, [](const position& p) { return near(p.x(), 0) && near(p.z(), 5); });
}

enum class blend_face { cylinder, plane, torus, none };

// The faces of the body that carry a blend surface of the kind and sizes given.
int faces_of_kind(const walked_body& w, blend_face kind, double size, double minor) {
    int n = 0;
    for (const surface* s : w.surfaces) {
        switch (kind) {
        case blend_face::cylinder:
            if (s->type() == cone_type) {
                const auto* c = static_cast<const cone*>(s);
                if (c->cylinder() && std::fabs(c->major_axis().len() - size) < 1e-9) ++n;
            }
            break;
        case blend_face::plane:
            // A chamfer's plane leans at 45 degrees between two faces of the block: two
            // components of its normal have the size given, the third is 0.
            if (s->type() == plane_type) {
                const unit_vector& nrm = static_cast<const plane*>(s)->normal();
                int leaning = 0;
                for (double component : {nrm.x(), nrm.y(), nrm.z()}) leaning += std::fabs(std::fabs(component) - size) < 1e-9;
                if (leaning == 2) ++n;
            }
            break;
        case blend_face::torus:
            if (s->type() == torus_type) {
                const auto* t = static_cast<const torus*>(s);
                if (std::fabs(t->major_radius() - size) < 1e-9 && std::fabs(std::fabs(t->minor_radius()) - minor) < 1e-9)
                    ++n;
            }
            break;
        case blend_face::none:
            break;
        }
    }
    return n;
}

struct blended_body_case {
    const char* name;
    BODY* (*make)();
    ENTITY_LIST (*edges)(BODY*);
    bool chamfer;
    double size;
    // Expected result; an empty error means the call succeeds.
    std::string error;
    int faces, edges_after, vertices;
    blend_face kind;
    double kind_size, kind_minor;
    int blend_faces;
    double volume;
};

void PrintTo(const blended_body_case& c, std::ostream* os) { *os << c.name; }

const double pi = M_PI;

const blended_body_case cases[] = {
    {"block edge round r1", block, block_top_front_edge, false, 1.0, "", 7, 15, 10, blend_face::cylinder, 1.0, 0, 1,
     1000 - (1 - pi / 4) * 10},
    {"block edge chamfer 1", block, block_top_front_edge, true, 1.0, "", 7, 15, 10, blend_face::plane,
     std::sqrt(0.5), 0, 1, 995},
    // Three chamfers at a corner meet in a point: each removes 5, each pair overlaps in 1/3 and
    // all three in 1/4, so 15 - 1 + 1/4 goes.
    {"block corner chamfers 1", block, block_corner_edges, true, 1.0, "", 9, 21, 14, blend_face::plane,
     std::sqrt(0.5), 0, 3, 1000 - 14.25},
    {"cylinder top edge round r1", cylinder, cylinder_top_edge, false, 1.0, "", 4, 3, 3, blend_face::torus, 4.0,
     1.0, 1, 250 * pi - (9 * pi - 2 * pi * pi - 2 * pi / 3)},
    {"L-block concave edge round r1", l_block, l_block_concave_edge, false, 1.0, "", 9, 21, 14,
     blend_face::cylinder, 1.0, 0, 1, 3000 + (1 - pi / 4) * 10},
    // Each hole's top edge rounded by 0.5 removes the corner of area r^2 (1 - pi/4) whose
    // centroid lies r (10 - 3 pi) / (3 (4 - pi)) out from the hole's wall (Pappus).
    {"plate top hole edges round r0.5", plate_with_holes, plate_top_hole_edges, false, 0.5, "", 46, 72, 68,
     blend_face::torus, 2.0, 0.5, 20,
     8000 - 20 * 9 * pi - 20 * 2 * pi * (1.5 + 0.5 * (10 - 3 * pi) / (3 * (4 - pi))) * 0.25 * (1 - pi / 4)},
    // Refused, the body unchanged. The springs of a radius 20 lie wholly outside the block's
    // faces: no segment is made and the sheet stays empty. A chamfer of 6 on the cylinder's
    // top edge offsets the side by more than its radius.
    {"block edge round too big r20", block, block_top_front_edge, false, 20.0, "BL_EMPTY_SHEET", 6, 12, 8,
     blend_face::none, 0, 0, 0, 1000},
    {"cylinder top edge chamfer too big 6", cylinder, cylinder_top_edge, true, 6.0, "BL_BLEND_TOO_BIG", 3, 2, 2,
     blend_face::none, 0, 0, 0, 250 * pi},
};

class blended_bodies : public ::testing::TestWithParam<blended_body_case> {
protected:
    void SetUp() override { ASSERT_EQ(initialize_blending(), 1); }
    void TearDown() override { terminate_blending(); }
};

TEST_P(blended_bodies, counts_surface_and_volume) {
    const blended_body_case& c = GetParam();
    BODY* body = c.make();
    ASSERT_NE(body, nullptr);
    ENTITY_LIST edges = c.edges(body);
    ASSERT_GE(edges.count(), 1);
    const walked_body before = walk(body);
    const double volume_before = volume_of(body);
    outcome o = c.chamfer ? api_chamfer_edges(edges, c.size) : api_blend_edges(edges, c.size);
    walked_body after = walk(body);
    if (c.error.empty()) {
        ASSERT_TRUE(o.ok()) << o.error_ident() << " " << o.detail();
        EXPECT_EQ(faces_of_kind(after, c.kind, c.kind_size, c.kind_minor), c.blend_faces);
    } else {
        EXPECT_STREQ(o.error_ident(), c.error.c_str());
        // Refused: the body is exactly as it was.
        EXPECT_EQ(after.faces, before.faces);
        EXPECT_EQ(after.edges, before.edges);
        EXPECT_EQ(after.vertices, before.vertices);
        EXPECT_NEAR(volume_of(body), volume_before, 1e-9 * volume_before);
    }
    EXPECT_EQ(after.faces, c.faces);
    EXPECT_EQ(after.edges, c.edges_after);
    EXPECT_EQ(after.vertices, c.vertices);
    EXPECT_NEAR(volume_of(body), c.volume, 1e-6 * c.volume);
    body->lose();
}

INSTANTIATE_TEST_SUITE_P(public_functions, blended_bodies, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<blended_body_case>& i) {
                             std::string n = i.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

}  // namespace
