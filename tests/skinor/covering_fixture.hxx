// The fixture of the covering tests: starts the covering library before each test and stops it
// after, and the small models the tests cover (square wires, edge circuits, an open tube).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "mass_checks.hxx"
#include "makrin.hxx"
#include "setrix.hxx"
#include "skinor.hxx"
#include "solcore.hxx"

class CoveringTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_covering(), 1); }
    void TearDown() override {
        flush_lost_entities();
        terminate_covering();
    }
};

// A closed wire of straight edges round the square [x0, x0 + side]^2 at height z.
inline BODY* square_wire(BODY* into, double x0, double side, double z = 0.0) {
    position points[5] = {{x0, x0, z}, {x0 + side, x0, z}, {x0 + side, x0 + side, z}, {x0, x0 + side, z}, {x0, x0, z}};
    BODY* body = nullptr;
    EXPECT_TRUE(api_make_wire(into, 5, points, body).ok());
    return body;
}

// A wire body of straight edges through the corners in turn and back to the first; the edges
// are returned in order.
inline BODY* edge_ring(const std::vector<position>& corners, std::vector<EDGE*>& edges) {
    edges.clear();
    for (std::size_t i = 0; i < corners.size(); ++i) {
        EDGE* e = nullptr;
        EXPECT_TRUE(api_curve_line(corners[i], corners[(i + 1) % corners.size()], e).ok());
        edges.push_back(e);
    }
    BODY* body = nullptr;
    EXPECT_TRUE(api_make_ewire(static_cast<int>(edges.size()), edges.data(), body).ok());
    return body;
}

inline int count_of(ENTITY* entity, void (*collect)(ENTITY*, ENTITY_LIST&)) {
    ENTITY_LIST list;
    collect(entity, list);
    return list.iteration_count();
}

// A cylinder of the radius and height with both planar caps removed: an open tube sheet.
inline BODY* open_tube(double radius, double height) {
    BODY* body = nullptr;
    EXPECT_TRUE(api_make_frustum(height, radius, radius, radius, body).ok());
    ENTITY_LIST faces;
    get_faces(body, faces);
    std::vector<FACE*> caps;
    faces.init();
    for (ENTITY* e = faces.next(); e != nullptr; e = faces.next())
        if (is_PLANE(static_cast<FACE*>(e)->geometry())) caps.push_back(static_cast<FACE*>(e));
    EXPECT_EQ(caps.size(), 2u);
    for (FACE* cap : caps) EXPECT_TRUE(api_remove_face(cap).ok());
    return body;
}

// The body's first wire, held by the body or by one of its shells; null when it has none.
inline WIRE* wire_of(BODY* body) {
    ENTITY_LIST wires;
    get_wires(body, wires);
    return wires.iteration_count() > 0 ? static_cast<WIRE*>(wires[0]) : nullptr;
}

// Whether the warnings recorded since the last public call began include the code.
inline bool warned(err_mess_type code) {
    for (err_mess_type w : get_warnings())
        if (w == code) return true;
    return false;
}
