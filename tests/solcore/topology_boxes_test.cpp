// Boxes of topology: the hand-made box with planes and straight edges, transforms, caching
// and resetting, curved faces, and api_get_entity_box under a body transform and along the
// axes of a working coordinate system.
#include "solcore/tolerance.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"
#include "solcore/wcs.hxx"
#include "kept_entities_fixture.hxx"
#include "topology_box_fixture.hxx"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// No live-count check here: api_get_entity_box runs in the public-function frame, whose
// history keeps the copies of the entities whose cached boxes it set.
class TopologyBoxes : public kept_entities_test {
protected:
    TopologyBoxes() : kept_entities_test(/*check_live_count=*/false) {}
};

void expect_box(const box& b, const position& low, const position& high, double tol) {
    ASSERT_FALSE(b.empty());
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(b.low()[i], low[i], tol) << "low " << i;
        EXPECT_NEAR(b.high()[i], high[i], tol) << "high " << i;
    }
}

TEST_F(TopologyBoxes, BoxOfTheHandMadeBox) {
    hand_made_box box3(2.0, 3.0, 4.0, /*with_geometry=*/true);
    keep(box3.body);
    double margin = 2 * resabs;
    expect_box(get_body_box(box3.body), position(0, 0, 0), position(2, 3, 4), margin);
    expect_box(get_face_box(box3.faces[1]), position(0, 0, 4), position(2, 3, 4), margin);
    expect_box(get_edge_box(box3.edge(0, 1)), position(0, 0, 0), position(2, 0, 0), margin);
    expect_box(get_lump_box(box3.body->lump()), position(0, 0, 0), position(2, 3, 4), margin);
    // A quarter turn about z takes x to y and y to -x.
    transf quarter = rotate_transf(std::numbers::pi / 2, vector(0, 0, 1));
    expect_box(get_shell_box(box3.body->lump()->shell(), &quarter), position(-3, 0, 0),
               position(0, 2, 4), 1e-9 + margin);
    // A translation moves the cached box.
    transf shift = translate_transf(vector(10, 0, 0));
    expect_box(get_body_box(box3.body, &shift), position(10, 0, 0), position(12, 3, 4), margin);
}

TEST_F(TopologyBoxes, CachedBoxesFollowResets) {
    hand_made_box box3(1.0, 1.0, 1.0, /*with_geometry=*/false);
    keep(box3.body);
    EXPECT_NEAR(get_body_box(box3.body).high().z(), 1.0, 2 * resabs);
    ASSERT_NE(box3.body->bound(), nullptr);
    // Move the top corners up without telling the boxes: the cache still answers 1.
    for (int i = 4; i < 8; ++i) {
        APOINT* p = box3.vertices[i]->geometry();
        p->set_coords(p->coords() + vector(0, 0, 1));
    }
    EXPECT_NEAR(get_body_box(box3.body).high().z(), 1.0, 2 * resabs);
    // Resetting a vertex clears its edges, their loops and faces, and the owners above.
    for (int i = 4; i < 8; ++i) reset_boxes(box3.vertices[i]);
    EXPECT_EQ(box3.body->bound(), nullptr);
    EXPECT_EQ(box3.faces[0]->bound() != nullptr, true);   // the bottom face is not touched
    EXPECT_NEAR(get_body_box(box3.body).high().z(), 2.0, 2 * resabs);
}

TEST_F(TopologyBoxes, FaceWithoutLoopsOnASphereIsTheSphereBox) {
    FACE* ball = keep(new FACE(nullptr, nullptr, new SPHERE(position(1, 2, 3), 2.0)));
    expect_box(get_face_box(ball), position(-1, 0, 1), position(3, 4, 5), 1e-6 + 2 * resabs);
}

TEST_F(TopologyBoxes, CurvedFaceBoxHoldsItsBulge) {
    // A cap of the unit sphere above z = 0.5 bounded by a circle: the box reaches the pole,
    // above every point of the boundary, and stays within the sphere's box (it may take in
    // the whole sphere: a pole that a loop may enclose is always included).
    double z = 0.5, r = std::sqrt(1 - z * z);
    VERTEX* v = new VERTEX(new APOINT(r, 0, z));
    EDGE* circle = new EDGE(v, v, new ELLIPSE(position(0, 0, z), unit_vector(0, 0, 1), vector(r, 0, 0), 1.0));
    COEDGE* c = new COEDGE(circle, FORWARD, nullptr, nullptr);
    c->set_next(c);
    c->set_previous(c);
    FACE* cap = keep(new FACE(new LOOP(c), nullptr, new SPHERE(position(0, 0, 0), 1.0)));
    box b = get_face_box(cap);
    EXPECT_GE(b.high().z(), 1.0);
    EXPECT_LE(b.high().z(), 1.0 + 1e-3);
    EXPECT_GE(b.high().x(), r);
    EXPECT_LE(b.high().x(), 1.0 + 2 * resabs);
    EXPECT_NEAR(get_edge_box(circle).high().z(), z, 2 * resabs);
}

// A closed loop on one tube circle of the torus (R 2, r 1, axis z) at the given longitude.
COEDGE* tube_circle(double longitude, REVBIT sense) {
    const vector out(std::cos(longitude), std::sin(longitude), 0);
    VERTEX* v = new VERTEX(new APOINT(position(0, 0, 0) + 3.0 * out));
    EDGE* e = new EDGE(v, v, new ELLIPSE(position(0, 0, 0) + 2.0 * out, normalise(vector(0, 0, 1) * out), out, 1.0));
    COEDGE* c = new COEDGE(e, sense, nullptr, nullptr);
    c->set_next(c);
    c->set_previous(c);
    return c;
}

TEST_F(TopologyBoxes, TorusFacesBoundedByRingsHoldTheirWholeBand) {
    // Rings round the tube bound nothing about the axis: the band between the tube circles at
    // 0 and 90 degrees may run the long way round, and one circle used twice opens the torus
    // into a band that covers it all. Both boxes reach the far side of the torus.
    FACE* long_band = keep(new FACE(new LOOP(tube_circle(0.0, REVERSED), new LOOP(tube_circle(std::numbers::pi / 2, REVERSED))),
                                    nullptr, new TORUS(position(), unit_vector(0, 0, 1), 2.0, 1.0)));
    COEDGE* side = tube_circle(0.0, FORWARD);
    COEDGE* other = new COEDGE(side->edge(), REVERSED, nullptr, nullptr);
    other->set_next(other);
    other->set_previous(other);
    side->set_partner(other);
    other->set_partner(side);
    FACE* opened = keep(new FACE(new LOOP(side, new LOOP(other)), nullptr,
                                 new TORUS(position(), unit_vector(0, 0, 1), 2.0, 1.0)));
    for (FACE* f : {long_band, opened}) {
        const box b = get_face_box(f);
        EXPECT_LE(b.low().x(), -3.0);
        EXPECT_LE(b.low().y(), -3.0);
        EXPECT_GE(b.high().x(), 3.0);
        EXPECT_LE(b.high().x(), 3.0 + 1e-3);
    }
}

// A ring round the cylinder of radius 2 about `axis` through the origin, `height` along it:
// one whole circle, or two half-circle arcs between two vertices; `tilted`, the section of the
// cylinder by a plane turned by 40 degrees about the minor axis (an ellipse).
LOOP* cylinder_ring(const unit_vector& axis, const vector& major, double height, REVBIT sense, bool two_arcs,
                    LOOP* next = nullptr, bool tilted = false) {
    const position centre = position(0, 0, 0) + height * vector(axis);
    const double tilt = tilted ? 40.0 * std::numbers::pi / 180.0 : 0.0;
    const vector along_major = std::cos(tilt) * vector(normalise(major)) + std::sin(tilt) * vector(axis);
    const unit_vector normal = normalise(vector(axis) * std::cos(tilt) - std::sin(tilt) * vector(normalise(major)));
    const vector section_major = (major.len() / std::cos(tilt)) * along_major;
    const vector major_end = section_major;
    auto circle = [&] { return new ELLIPSE(centre, normal, section_major, std::cos(tilt)); };
    if (!two_arcs) {
        VERTEX* v = new VERTEX(new APOINT(centre + major_end));
        COEDGE* c = new COEDGE(new EDGE(v, v, circle()), sense, nullptr, nullptr);
        c->set_next(c);
        c->set_previous(c);
        return new LOOP(c, next);
    }
    VERTEX* a = new VERTEX(new APOINT(centre + major_end));
    VERTEX* b = new VERTEX(new APOINT(centre - major_end));
    COEDGE* first = new COEDGE(new EDGE(a, b, circle()), sense, nullptr, nullptr);
    COEDGE* second = new COEDGE(new EDGE(b, a, circle()), sense, nullptr, nullptr);
    first->set_next(second);
    second->set_next(first);
    first->set_previous(second);
    second->set_previous(first);
    return new LOOP(first, next);
}

TEST_F(TopologyBoxes, CylinderFacesReachTheirEndsOnlyWhereTheirRingsDoNotCancel) {
    // A tilted cylinder of radius 2: a band between rings at heights 1 and 4 is its boundary's
    // box (the exact extremes of its two circles), whatever the rings' edges; one ring, or two
    // turning the same way, leave the face running to an end of the cylinder, so its box is not
    // bounded along the axis. Circles about the axis turn by their ranges; the oblique sections
    // (ellipses) are followed by samples.
    const unit_vector axis = normalise(vector(1, 2, 2));
    const vector major = 2.0 * normalise(vector(2, -1, 0));
    struct row {
        const char* name;
        REVBIT low, high;
        bool with_high, two_arcs, bounded, tilted;
    };
    const row rows[] = {
        {"band of circles", FORWARD, REVERSED, true, false, true, false},
        {"band turned the other way", REVERSED, FORWARD, true, false, true, false},
        {"band of half-circle arcs", FORWARD, REVERSED, true, true, true, false},
        {"one ring", FORWARD, FORWARD, false, false, false, false},
        {"one ring of arcs, reversed", REVERSED, REVERSED, false, true, false, false},
        {"two rings turning alike", FORWARD, FORWARD, true, false, false, false},
        {"band with an oblique section", FORWARD, REVERSED, true, false, true, true},
        {"band with an oblique section of arcs", REVERSED, FORWARD, true, true, true, true},
        {"one oblique section", FORWARD, FORWARD, false, false, false, true},
        {"an oblique section and a circle turning alike", REVERSED, REVERSED, true, true, false, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        LOOP* high = r.with_high ? cylinder_ring(axis, major, 4.0, r.high, r.two_arcs) : nullptr;
        LOOP* loops = cylinder_ring(axis, major, 1.0, r.low, r.two_arcs, high, r.tilted);
        FACE* face = keep(new FACE(loops, nullptr, new CONE(position(0, 0, 0), axis, major, 1.0, 0.0, 1.0)));
        const box b = get_face_box(face);
        ASSERT_FALSE(b.empty());
        if (!r.bounded) {
            EXPECT_FALSE(b.finite());
            continue;
        }
        ASSERT_TRUE(b.finite());
        if (r.tilted) {
            // The section lies on the cylinder and its box holds it, and the band's box holds
            // the upper circle.
            const ELLIPSE* section = static_cast<const ELLIPSE*>(loops->start()->edge()->geometry());
            for (int k = 0; k < 64; ++k) {
                const position p = section->equation().eval_position(2.0 * std::numbers::pi * k / 64);
                const vector d = p - position(0, 0, 0);
                EXPECT_NEAR((d - (d % axis) * axis).len(), 2.0, 1e-9);
                EXPECT_TRUE(b.contains(p, resabs)) << k;
            }
            continue;
        }
        for (int i = 0; i < 3; ++i) {
            // A circle of radius 2 square to the axis reaches 2 sqrt(1 - a_i^2) either side of
            // its centre along coordinate i.
            const double reach = 2.0 * std::sqrt(1.0 - axis[i] * axis[i]);
            const double low = std::min(1.0 * axis[i], 4.0 * axis[i]);
            const double high = std::max(1.0 * axis[i], 4.0 * axis[i]);
            EXPECT_NEAR(b.low()[i], low - reach, 3 * resabs) << i;
            EXPECT_NEAR(b.high()[i], high + reach, 3 * resabs) << i;
        }
    }
}

TEST_F(TopologyBoxes, EntityBoxUsesTheBodyTransform) {
    hand_made_box box3(1.0, 1.0, 1.0, /*with_geometry=*/true);
    keep(box3.body);
    ENTITY_LIST done;
    box3.body->apply_transform(translate_transf(vector(0, 0, 5)), done);
    ENTITY_LIST list;
    list.add(box3.faces[0]);
    list.add(box3.edge(4, 5));
    position low, high;
    outcome result = api_get_entity_box(list, low, high);
    ASSERT_TRUE(result.ok());
    EXPECT_NEAR(low.z(), 5.0, 2 * resabs);
    EXPECT_NEAR(high.z(), 6.0, 2 * resabs);
    // A list with nothing that has a box fails without touching the corners.
    ENTITY_LIST empty;
    position untouched(7, 7, 7);
    EXPECT_FALSE(api_get_entity_box(empty, untouched, high).ok());
    EXPECT_EQ(untouched.x(), 7.0);
}

// Along a system turned 45 degrees about z and moved by (1, 0, 0), the unit box (shifted up by
// its body transform) spans sqrt(1/2) each way of the system's x axis and 0 to sqrt(2) along
// its y axis; the corners come
// back as model positions of that turned box.
TEST_F(TopologyBoxes, EntityBoxAlongWorkingAxes) {
    hand_made_box box3(1.0, 1.0, 1.0, /*with_geometry=*/true);
    keep(box3.body);
    ENTITY_LIST done;
    box3.body->apply_transform(translate_transf(vector(0, 0, 5)), done);
    WCS* system = nullptr;
    const position origin(1, 0, 0);
    ASSERT_TRUE(api_wcs_create(origin, origin + vector(1, 1, 0), origin + vector(-1, 1, 0), system).ok());
    keep(system);
    ENTITY_LIST list;
    list.add(box3.body);
    position low, high;
    ASSERT_TRUE(api_get_entity_box(list, system, low, high).ok());
    const double h = std::sqrt(0.5);
    const double margin = 3 * resabs;
    expect_box(box(system->to_wcs(low), system->to_wcs(high)), position(-h, 0, 5),
               position(h, 2 * h, 6), margin);
    // Without a system the global box is given.
    ASSERT_TRUE(api_get_entity_box(list, nullptr, low, high).ok());
    expect_box(box(low, high), position(0, 0, 5), position(1, 1, 6), margin);
}

}  // namespace
