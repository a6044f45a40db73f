// Covering wires, circuits and sheets: the faces made, their surfaces and areas, the bodies
// they close, the warnings and errors, and the roll-back of a cover that fails part way.
#include <memory>

#include "covering_fixture.hxx"

namespace {

TEST_F(CoveringTest, SquareWireGivesOnePlanarFaceOfUnitArea) {
    BODY* body = square_wire(nullptr, 0.0, 1.0);
    FACE* face = nullptr;
    outcome result = api_cover_wire(wire_of(body), NULL_REF, face);
    ASSERT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(is_PLANE(face->geometry()));
    EXPECT_NEAR(entity_area(face), 1.0, 1e-9);
    EXPECT_EQ(wire_of(body), nullptr);
    EXPECT_EQ(count_of(body, get_faces), 1);
    EXPECT_EQ(count_of(body, get_edges), 4);
    EXPECT_EQ(count_of(body, get_coedges), 4);  // the wire's coedges became the loop
}

TEST_F(CoveringTest, OpenWireIsLeftWithAWarning) {
    position points[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    BODY* body = nullptr;
    ASSERT_TRUE(api_make_wire(nullptr, 3, points, body).ok());
    FACE* face = reinterpret_cast<FACE*>(1);
    outcome result = api_cover_wire(wire_of(body), NULL_REF, face);
    ASSERT_TRUE(result.ok()) << result.error_ident();
    EXPECT_EQ(face, nullptr);
    EXPECT_TRUE(warned(cover_cover_errmod.message_code(WIRE_NOT_CLOSED)));
    EXPECT_NE(wire_of(body), nullptr);
    EXPECT_EQ(count_of(body, get_faces), 0);
}

TEST_F(CoveringTest, CoverWiresCoversTheClosedWireAndWarnsOfTheOpenOne) {
    BODY* body = square_wire(nullptr, 0.0, 2.0);
    position open[3] = {{5, 0, 0}, {6, 0, 0}, {6, 1, 0}};
    BODY* same = nullptr;
    ASSERT_TRUE(api_make_wire(body, 3, open, same).ok());
    ASSERT_EQ(same, body);
    ENTITY_LIST faces;
    ASSERT_TRUE(api_cover_wires(body, NULL_REF, faces).ok());
    EXPECT_TRUE(warned(cover_cover_errmod.message_code(WIRE_NOT_CLOSED)));
    EXPECT_EQ(faces.iteration_count(), 1);
    EXPECT_NEAR(entity_area(body), 4.0, 1e-9);
    EXPECT_EQ(count_of(body, get_wires), 1);  // the open wire stays
}

TEST_F(CoveringTest, CoplanarOuterAndInnerSquaresGiveOneFaceWithTwoLoops) {
    BODY* body = square_wire(nullptr, 0.0, 3.0);
    BODY* same = square_wire(body, 1.0, 1.0);
    ASSERT_EQ(same, body);
    ENTITY_LIST faces;
    ASSERT_TRUE(api_cover_wires(body, NULL_REF, faces).ok());
    ASSERT_EQ(faces.iteration_count(), 1);
    auto* face = static_cast<FACE*>(faces[0]);
    EXPECT_TRUE(is_PLANE(face->geometry()));
    EXPECT_EQ(count_of(face, get_loops), 2);
    EXPECT_NEAR(entity_area(face), 9.0 - 1.0, 1e-9);
}

TEST_F(CoveringTest, SquaresInParallelPlanesGiveTwoPlanarFaces) {
    BODY* body = square_wire(nullptr, 0.0, 1.0, 0.0);
    square_wire(body, 0.0, 2.0, 1.0);
    ENTITY_LIST faces;
    ASSERT_TRUE(api_cover_wires(body, NULL_REF, faces).ok());
    ASSERT_EQ(faces.iteration_count(), 2);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(is_PLANE(static_cast<FACE*>(faces[i])->geometry()));
    EXPECT_NEAR(entity_area(body), 1.0 + 4.0, 1e-9);
    EXPECT_EQ(count_of(body, get_lumps), 2);  // one lump per face
}

TEST_F(CoveringTest, CircuitOfWireEdgesGivesAUnitFaceAndDissolvesTheWire) {
    std::vector<EDGE*> edges;
    BODY* body = edge_ring({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, edges);
    ENTITY_LIST circuit;
    for (EDGE* e : edges) circuit.add(e);
    ENTITY_LIST* circuits[1] = {&circuit};
    ENTITY_LIST faces;
    ASSERT_TRUE(api_cover_circuits(1, circuits, NULL_REF, faces).ok());
    ASSERT_EQ(faces.iteration_count(), 1);
    EXPECT_NEAR(entity_area(faces[0]), 1.0, 1e-9);
    EXPECT_EQ(wire_of(body), nullptr);
    EXPECT_EQ(count_of(body, get_coedges), 4);  // reused, none added
}

TEST_F(CoveringTest, CircuitOutOfOrderFailsAndLeavesTheWireAsItWas) {
    std::vector<EDGE*> edges;
    BODY* body = edge_ring({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, edges);
    // The second edge shares no vertex with the third: the first edge's coedge has already
    // been taken out of its wire when the error is found.
    ENTITY_LIST circuit;
    for (int i : {0, 1, 3, 2}) circuit.add(edges[i]);
    ENTITY_LIST* circuits[1] = {&circuit};
    ENTITY_LIST faces;
    outcome result = api_cover_circuits(1, circuits, NULL_REF, faces);
    EXPECT_EQ(result.error_number(), cover_cover_errmod.message_code(DISCONN_EDS));
    EXPECT_STREQ(result.error_message(), "edge circuit is not connected");
    EXPECT_EQ(faces.iteration_count(), 0);
    ASSERT_NE(wire_of(body), nullptr);
    EXPECT_EQ(count_of(body, get_faces), 0);
    EXPECT_TRUE(api_closed_wire(body).ok());
    EXPECT_EQ(count_of(body, get_coedges), 4);
    // The rolled-back wire covers as before.
    ENTITY_LIST in_order;
    for (EDGE* e : edges) in_order.add(e);
    circuits[0] = &in_order;
    ASSERT_TRUE(api_cover_circuits(1, circuits, NULL_REF, faces).ok());
    EXPECT_NEAR(entity_area(body), 1.0, 1e-9);
}

TEST_F(CoveringTest, EmptyOrMissingCircuitIsRefused) {
    FACE* face_out = nullptr;
    ENTITY_LIST empty;
    ENTITY_LIST* circuits[1] = {&empty};
    ENTITY_LIST faces;
    EXPECT_EQ(api_cover_circuits(1, circuits, NULL_REF, faces).error_number(), kernel_api_errmod.message_code(18));
    circuits[0] = nullptr;
    EXPECT_EQ(api_cover_circuits(1, circuits, NULL_REF, faces).error_number(), kernel_api_errmod.message_code(8));
    // With argument checks off, a circuit holding a body or a loose edge is still refused.
    option_header* checking = find_option("api_checking");
    ASSERT_NE(checking, nullptr);
    checking->push(0);
    BODY* block = nullptr;
    EDGE* loose = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, block).ok());
    ASSERT_TRUE(api_curve_line(position(0, 0, 0), position(1, 0, 0), loose).ok());
    ENTITY_LIST not_edges, loose_edge;
    not_edges.add(block);
    loose_edge.add(loose);
    for (ENTITY_LIST* bad : {&not_edges, &loose_edge}) {
        circuits[0] = bad;
        outcome result = api_cover_circuits(1, circuits, NULL_REF, faces);
        EXPECT_EQ(result.error_number(), kernel_api_errmod.message_code(0)) << result.detail();
    }
    EXPECT_EQ(api_cover_wire(nullptr, NULL_REF, face_out).error_number(), kernel_api_errmod.message_code(9));
    checking->pop();
    EXPECT_EQ(faces.iteration_count(), 0);
    EXPECT_EQ(count_of(block, get_faces), 6);
}

TEST_F(CoveringTest, TubeSheetRimsGiveTwoPlanarFacesAndAClosedBody) {
    const double radius = 1.5, height = 2.0;
    BODY* tube = open_tube(radius, height);
    ENTITY_LIST faces;
    ASSERT_TRUE(api_cover_sheet(tube, NULL_REF, faces).ok());
    ASSERT_EQ(faces.iteration_count(), 2);
    for (int i = 0; i < 2; ++i) {
        auto* face = static_cast<FACE*>(faces[i]);
        EXPECT_TRUE(is_PLANE(face->geometry()));
        EXPECT_NEAR(entity_area(face), std::numbers::pi * radius * radius, 1e-6);
    }
    EXPECT_TRUE(is_solid_body(tube));
    EXPECT_NEAR(body_volume(tube), std::numbers::pi * radius * radius * height, 1e-5);
}

TEST_F(CoveringTest, CoveringASheetWithoutFreeEdgesMakesNothing) {
    BODY* block = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, block).ok());
    ENTITY_LIST faces;
    ASSERT_TRUE(api_cover_sheet(block, NULL_REF, faces).ok());
    EXPECT_EQ(faces.iteration_count(), 0);
    EXPECT_EQ(count_of(block, get_faces), 6);
}

// Points along every edge of the face lie on its surface.
double farthest_edge_point(FACE* face) {
    const surface& s = face->geometry()->equation();
    double worst = 0.0;
    ENTITY_LIST edges;
    get_edges(face, edges);
    edges.init();
    for (ENTITY* e = edges.next(); e != nullptr; e = edges.next()) {
        auto* edge = static_cast<EDGE*>(e);
        for (int i = 0; i <= 10; ++i) {
            double t = edge->start_param() + (edge->end_param() - edge->start_param()) * i / 10.0;
            position p = edge_param_pos(edge, t);
            position foot;
            unit_vector normal;
            s.point_perp(p, foot, normal);
            worst = std::max(worst, (foot - p).len());
        }
    }
    return worst;
}

// Points along every coedge's parameter curve, mapped by the face's surface, against the
// edge's own points at the same parameters.
double farthest_pcurve_point(FACE* face) {
    const surface& s = face->geometry()->equation();
    double worst = 0.0;
    COEDGE* first = face->loop()->start();
    COEDGE* c = first;
    do {
        EDGE* e = c->edge();
        EXPECT_NE(c->geometry(), nullptr);
        if (c->geometry() == nullptr) return 1e300;
        const pcurve& pc = c->geometry()->equation();
        const bool against = c->sense() != e->sense();
        for (int i = 0; i <= 10; ++i) {
            double t = e->start_param() + (e->end_param() - e->start_param()) * i / 10.0;
            double curve_t = e->sense() == REVERSED ? -t : t;
            position on_surface = s.eval_position(pc.eval_position(against ? -curve_t : curve_t));
            worst = std::max(worst, (on_surface - edge_param_pos(e, t)).len());
        }
        c = c->next();
    } while (c != first);
    return worst;
}

class NonPlanarCircuit : public CoveringTest, public ::testing::WithParamInterface<int> {};

TEST_P(NonPlanarCircuit, GivesASplineFaceThroughItsEdges) {
    option_header* option = find_option("new_cover");
    ASSERT_NE(option, nullptr);
    option->push(GetParam());
    std::vector<EDGE*> edges;
    edge_ring({{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 0}}, edges);
    ENTITY_LIST circuit;
    for (EDGE* e : edges) circuit.add(e);
    ENTITY_LIST* circuits[1] = {&circuit};
    ENTITY_LIST faces;
    outcome result = api_cover_circuits(1, circuits, NULL_REF, faces);
    option->pop();
    ASSERT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
    ASSERT_EQ(faces.iteration_count(), 1);
    auto* face = static_cast<FACE*>(faces[0]);
    ASSERT_TRUE(is_SPLINE(face->geometry()));
    EXPECT_LT(farthest_edge_point(face), 0.05);
    // The n-sided patch holds its sides to the kernel's fit tolerance.
    if (GetParam() == 1) {
        EXPECT_LE(farthest_pcurve_point(face), resfit);
    }
    ENTITY_LIST coedges;
    get_coedges(face, coedges);
    coedges.init();
    for (ENTITY* c = coedges.next(); c != nullptr; c = coedges.next())
        EXPECT_NE(static_cast<COEDGE*>(c)->geometry(), nullptr);
    // The hyperbolic paraboloid z = xy over the unit square has area about 1.28. Asked to 1e-3
    // (not to the last digit): the n-sided patch's B-spline is fitted to the kernel's fit
    // tolerance and has many spans.
    double area = 0, accuracy = 0;
    ASSERT_TRUE(api_ent_area(face, 1e-3, area, accuracy).ok());
    EXPECT_NEAR(std::fabs(area), 1.2808, 0.01);
}

INSTANTIATE_TEST_SUITE_P(NewCoverOnAndOff, NonPlanarCircuit, ::testing::Values(1, 0));

TEST_F(CoveringTest, GivenPlaneCoversTheWireOnThatPlane) {
    BODY* body = square_wire(nullptr, 0.0, 2.0);
    plane given(position(0, 0, 0), unit_vector(0, 0, -1));
    FACE* face = nullptr;
    ASSERT_TRUE(api_cover_wire(wire_of(body), given, face).ok());
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(is_PLANE(face->geometry()));
    EXPECT_NEAR(entity_area(face), 4.0, 1e-9);  // turned to a positive area
}

TEST_F(CoveringTest, NoSurfaceForTheLoopFailsAndLeavesTheWire) {
    // Three collinear points: no plane and (two real corners only) no patch.
    position points[4] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 0}};
    BODY* body = nullptr;
    ASSERT_TRUE(api_make_wire(nullptr, 4, points, body).ok());
    FACE* face = nullptr;
    outcome result = api_cover_wire(wire_of(body), NULL_REF, face);
    EXPECT_EQ(result.error_number(), kernel_api_errmod.message_code(0));
    EXPECT_EQ(face, nullptr);
    EXPECT_NE(wire_of(body), nullptr);
    EXPECT_EQ(count_of(body, get_faces), 0);
}

TEST_F(CoveringTest, CircuitOfOneClosedEdgeGivesADisc) {
    // A tilted circle: the plane comes from the vertex and the points a third of the way round.
    const double radius = 2.0;
    EDGE* circle = nullptr;
    ASSERT_TRUE(api_mk_ed_ellipse(position(1, 2, 3), normalise(vector(1, 1, 1)), vector(radius, -radius, 0) / std::sqrt(2.0),
                                  1.0, 0.0, 2 * std::numbers::pi, circle)
                    .ok());
    BODY* body = nullptr;
    ASSERT_TRUE(api_make_ewire(1, &circle, body).ok());
    ENTITY_LIST circuit;
    circuit.add(circle);
    ENTITY_LIST* circuits[1] = {&circuit};
    ENTITY_LIST faces;
    ASSERT_TRUE(api_cover_circuits(1, circuits, NULL_REF, faces).ok());
    ASSERT_EQ(faces.iteration_count(), 1);
    auto* face = static_cast<FACE*>(faces[0]);
    ASSERT_TRUE(is_PLANE(face->geometry()));
    EXPECT_NEAR(entity_area(face), std::numbers::pi * radius * radius, 1e-6);
    EXPECT_EQ(count_of(body, get_coedges), 1);
}

TEST_F(CoveringTest, OpenBoxCappedOnAGivenPlaneIsTheBlockAgain) {
    BODY* box = nullptr;
    ASSERT_TRUE(api_make_cuboid(2, 2, 2, box).ok());
    ENTITY_LIST faces;
    get_faces(box, faces);
    FACE* top = nullptr;
    double top_z = -1e9;
    faces.init();
    for (ENTITY* e = faces.next(); e != nullptr; e = faces.next()) {
        auto* f = static_cast<FACE*>(e);
        double z = static_cast<PLANE*>(f->geometry())->root_point().z();
        if (std::fabs(static_cast<PLANE*>(f->geometry())->normal().z()) > 0.5 && z > top_z) {
            top = f;
            top_z = z;
        }
    }
    ASSERT_NE(top, nullptr);
    double volume = body_volume(box);
    ASSERT_TRUE(api_remove_face(top).ok());
    // A separate plane object facing down: the cap is turned to face out of the box.
    plane given(position(0, 0, top_z), unit_vector(0, 0, -1));
    ENTITY_LIST caps;
    ASSERT_TRUE(api_cover_sheet(box, given, caps).ok());
    ASSERT_EQ(caps.iteration_count(), 1);
    EXPECT_TRUE(is_solid_body(box));
    EXPECT_NEAR(body_volume(box), volume, 1e-9);
    EXPECT_EQ(count_of(box, get_faces), 6);
}

// A closed square wire like a slice's: every wire coedge has a partner, and the coedges that
// are marked inside (all but the one given; -1 marks all) carry the graph attribute.
BODY* slice_like_square(int unmarked) {
    BODY* body = square_wire(nullptr, 0.0, 1.0);
    ENTITY_LIST coedges;
    get_coedges(body, coedges);
    for (int i = 0; i < coedges.count(); ++i) {
        auto* c = static_cast<COEDGE*>(coedges[i]);
        new COEDGE(c->edge(), c->sense() == FORWARD ? REVERSED : FORWARD, nullptr, nullptr);
        if (i != unmarked) new ATTRIB_INTCOED(c, nullptr, face_inside);
    }
    return body;
}

TEST_F(CoveringTest, SliceWireKeepsItsInsideCoedgesAndLosesTheirPartners) {
    BODY* body = slice_like_square(-1);
    ENTITY_LIST faces;
    ASSERT_TRUE(api_cover_wires(body, NULL_REF, faces).ok());
    ASSERT_EQ(faces.iteration_count(), 1);
    EXPECT_NEAR(entity_area(faces[0]), 1.0, 1e-9);
    ENTITY_LIST edges;
    get_edges(body, edges);
    ASSERT_EQ(edges.iteration_count(), 4);
    for (int i = 0; i < 4; ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        EXPECT_EQ(e->coedge_count(), 1);
        EXPECT_EQ(find_attrib(e->coedge(), ATTRIB_SYS_TYPE, ATTRIB_INTCOED_TYPE), nullptr);
    }
}

TEST_F(CoveringTest, SliceWireCoedgeNotMarkedInsideIsCoveredWithAWarning) {
    BODY* body = slice_like_square(2);
    ENTITY_LIST faces;
    ASSERT_TRUE(api_cover_wires(body, NULL_REF, faces).ok());
    EXPECT_TRUE(warned(cover_cover_errmod.message_code(NOT_ALL_INSIDE)));
    ASSERT_EQ(faces.iteration_count(), 1);
    ENTITY_LIST edges;
    get_edges(faces[0], edges);
    int kept_partners = 0;
    for (int i = 0; i < edges.count(); ++i) kept_partners += static_cast<EDGE*>(edges[i])->coedge_count() == 2;
    EXPECT_EQ(kept_partners, 1);
}

TEST_F(CoveringTest, FourSplineEdgesGiveABoundaryCurvePatchWithTheOptionOff) {
    // Four cubic edges bulging up in the middle, in turn round the unit square.
    std::vector<position> corners = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    std::vector<EDGE*> edges;
    for (std::size_t i = 0; i < 4; ++i) {
        position a = corners[i], b = corners[(i + 1) % 4];
        position points[3] = {a, interpolate(0.5, a, b) + vector(0, 0, 0.25), b};
        EDGE* e = nullptr;
        ASSERT_TRUE(api_curve_spline(3, points, nullptr, nullptr, e).ok());
        edges.push_back(e);
    }
    BODY* body = nullptr;
    ASSERT_TRUE(api_make_ewire(4, edges.data(), body).ok());
    option_header* option = find_option("new_cover");
    ASSERT_NE(option, nullptr);
    option->push(0);
    FACE* face = nullptr;
    outcome result = api_cover_wire(wire_of(body), NULL_REF, face);
    option->pop();
    ASSERT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
    ASSERT_NE(face, nullptr);
    ASSERT_TRUE(is_SPLINE(face->geometry()));
    EXPECT_LT(farthest_edge_point(face), 1e-3);
    ENTITY_LIST coedges;
    get_coedges(face, coedges);
    for (int i = 0; i < coedges.count(); ++i) EXPECT_NE(static_cast<COEDGE*>(coedges[i])->geometry(), nullptr);
}

// The edges of the face's first loop in loop order.
void loop_circuit(FACE* face, ENTITY_LIST& circuit) {
    COEDGE* c = face->loop()->start();
    do {
        circuit.add(c->edge());
        c = c->next();
    } while (c != face->loop()->start());
}

TEST_F(CoveringTest, CoveringTheEdgesOfABlockFaceAgainMakesADoubleSidedFace) {
    BODY* block = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, block).ok());
    FACE* top = block->lump()->shell()->face();
    ENTITY_LIST edges;
    get_edges(top, edges);
    ENTITY_LIST circuit;
    loop_circuit(top, circuit);
    ENTITY_LIST* circuits[1] = {&circuit};
    ENTITY_LIST faces;
    ASSERT_TRUE(api_cover_circuits(1, circuits, NULL_REF, faces).ok());
    ASSERT_EQ(faces.iteration_count(), 1);
    auto* face = static_cast<FACE*>(faces[0]);
    EXPECT_EQ(face->sides(), DOUBLE_SIDED);
    for (int i = 0; i < edges.count(); ++i) EXPECT_EQ(static_cast<EDGE*>(edges[i])->coedge_count(), 3);
    EXPECT_NEAR(std::fabs(entity_area(face)), 1.0, 1e-9);
}

TEST_F(CoveringTest, GivenSurfaceOfANeighbourIsSharedWithTheOppositeSense) {
    BODY* block = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, block).ok());
    FACE* top = block->lump()->shell()->face();
    ENTITY_LIST circuit;
    loop_circuit(top, circuit);
    ENTITY_LIST* circuits[1] = {&circuit};
    ENTITY_LIST faces;
    ASSERT_TRUE(api_cover_circuits(1, circuits, top->geometry()->equation(), faces).ok());
    ASSERT_EQ(faces.iteration_count(), 1);
    auto* face = static_cast<FACE*>(faces[0]);
    EXPECT_EQ(face->geometry(), top->geometry());
    EXPECT_NE(face->sense(), top->sense());
    // An equal but separate surface object is not the neighbour's: the face gets its own.
    ENTITY_LIST again;
    std::unique_ptr<surface> copy(top->geometry()->equation().make_copy());
    ENTITY_LIST* same_circuit[1] = {&circuit};
    ASSERT_TRUE(api_cover_circuits(1, same_circuit, *copy, again).ok());
    ASSERT_EQ(again.iteration_count(), 1);
    EXPECT_NE(static_cast<FACE*>(again[0])->geometry(), top->geometry());
}

TEST_F(CoveringTest, SheetOfTwoLumpsGetsOneCoverFacePerLump) {
    FACE* plates[2] = {nullptr, nullptr};
    ASSERT_TRUE(api_make_plface(position(0, 0, 0), position(1, 0, 0), position(0, 1, 0), plates[0]).ok());
    ASSERT_TRUE(api_make_plface(position(0, 0, 5), position(2, 0, 5), position(0, 2, 5), plates[1]).ok());
    BODY* sheet = body_from_faces(nullptr, 2, plates);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(count_of(sheet, get_lumps), 2);
    ENTITY_LIST faces;
    ASSERT_TRUE(api_cover_sheet(sheet, NULL_REF, faces).ok());
    ASSERT_EQ(faces.iteration_count(), 2);
    for (LUMP* lump = sheet->lump(); lump != nullptr; lump = lump->next()) {
        EXPECT_EQ(count_of(lump, get_faces), 2);
        // Every edge of the lump now lies between the plate and its cover.
        ENTITY_LIST edges;
        get_edges(lump, edges);
        for (int i = 0; i < edges.count(); ++i) EXPECT_EQ(static_cast<EDGE*>(edges[i])->coedge_count(), 2);
    }
    double plate_areas = entity_area(plates[0]) + entity_area(plates[1]);
    EXPECT_NEAR(entity_area(faces[0]) + entity_area(faces[1]), plate_areas, 1e-9);
}

// Covers the one circuit: the single spline face made, or null (the failure recorded).
FACE* spline_cover_of(ENTITY_LIST& circuit) {
    ENTITY_LIST* circuits[1] = {&circuit};
    ENTITY_LIST faces;
    outcome result = api_cover_circuits(1, circuits, NULL_REF, faces);
    EXPECT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
    EXPECT_EQ(faces.iteration_count(), 1);
    if (!result.ok() || faces.iteration_count() != 1) return nullptr;
    auto* face = static_cast<FACE*>(faces[0]);
    EXPECT_TRUE(is_SPLINE(face->geometry()));
    return is_SPLINE(face->geometry()) ? face : nullptr;
}

TEST_F(CoveringTest, NonPlanarHexagonGivesAnNSidedSplineFace) {
    // Six straight edges whose corners rise and fall in turn: two sides of the patch hold two
    // edges each.
    std::vector<position> corners;
    for (int i = 0; i < 6; ++i) {
        double a = 2 * std::numbers::pi * i / 6;
        corners.emplace_back(std::cos(a), std::sin(a), i % 2 ? 0.3 : 0.0);
    }
    std::vector<EDGE*> edges;
    edge_ring(corners, edges);
    ENTITY_LIST circuit;
    for (EDGE* e : edges) circuit.add(e);
    FACE* face = spline_cover_of(circuit);
    ASSERT_NE(face, nullptr);
    // The patch holds its sides, and so its corners, to the kernel's fit tolerance.
    EXPECT_LE(farthest_edge_point(face), resfit);
    EXPECT_LE(farthest_pcurve_point(face), resfit);
    // Larger than the flat hexagon it stands over, smaller than that with the rise added.
    double flat = 1.5 * std::sqrt(3.0), area = 0, accuracy = 0;
    ASSERT_TRUE(api_ent_area(face, 1e-3, area, accuracy).ok());
    EXPECT_GT(std::fabs(area), flat);
    EXPECT_LT(std::fabs(area), 1.1 * flat);
}

TEST_F(CoveringTest, PentagonOfArcsWithAnEdgeRunningBackwardsHoldsItsSidesToTheFitTolerance) {
    // Five arcs through raised mid points, corners rising and falling; the third edge is made
    // from its loop end to its loop start, so its coedge runs against it.
    std::vector<position> corners;
    for (int i = 0; i < 5; ++i) {
        double a = 2 * std::numbers::pi * i / 5;
        corners.emplace_back(2 * std::cos(a), 2 * std::sin(a), i % 2 ? 0.5 : 0.0);
    }
    ENTITY_LIST circuit;
    std::vector<EDGE*> edges;
    for (int i = 0; i < 5; ++i) {
        position p0 = corners[i], p1 = corners[(i + 1) % 5];
        position mid = p0 + 0.5 * (p1 - p0) + vector(0, 0, 0.4);
        EDGE* e = nullptr;
        if (i == 2)
            ASSERT_TRUE(api_curve_arc_3pt(p1, mid, p0, 0, e).ok());
        else
            ASSERT_TRUE(api_curve_arc_3pt(p0, mid, p1, 0, e).ok());
        edges.push_back(e);
        circuit.add(e);
    }
    BODY* wire = nullptr;
    ASSERT_TRUE(api_make_ewire(5, edges.data(), wire).ok());
    FACE* face = spline_cover_of(circuit);
    ASSERT_NE(face, nullptr);
    int against = 0;
    COEDGE* first = face->loop()->start();
    COEDGE* c = first;
    do {
        if (c->sense() != c->edge()->sense()) ++against;
        c = c->next();
    } while (c != first);
    EXPECT_EQ(against == 1 || against == 4, true) << against;
    EXPECT_LE(farthest_edge_point(face), resfit);
    EXPECT_LE(farthest_pcurve_point(face), resfit);
    // The corners are the patch's own: each vertex lies on the surface.
    ENTITY_LIST vertices;
    get_vertices(face, vertices);
    ASSERT_EQ(vertices.iteration_count(), 5);
    for (int i = 0; i < vertices.count(); ++i) {
        position p = static_cast<VERTEX*>(vertices[i])->geometry()->coords(), foot;
        unit_vector normal;
        face->geometry()->equation().point_perp(p, foot, normal);
        EXPECT_LE((foot - p).len(), resfit);
    }
}

}  // namespace

// The planar section of a solid is a closed wire that covers with one face of the section's
// area: a square across a block, a circle across a cylinder.
TEST_F(CoveringTest, PlanarSectionsOfSolidsAreCoveredByOneFace) {
    ASSERT_EQ(initialize_booleans(), 1);
    struct section_case {
        const char* name;
        BODY* solid;
        double area;
    };
    BODY* block = nullptr;
    BODY* cylinder = nullptr;
    ASSERT_TRUE(api_make_cuboid(2, 2, 2, block).ok());
    ASSERT_TRUE(api_make_frustum(2, 1, 1, 1, cylinder).ok());
    const section_case cases[] = {{"block", block, 4.0}, {"cylinder", cylinder, std::numbers::pi}};
    for (const section_case& c : cases) {
        SCOPED_TRACE(c.name);
        BODY* section = nullptr;
        ASSERT_TRUE(api_planar_slice(c.solid, position(0, 0, 0.25), unit_vector(0, 0, 1), section).ok());
        ASSERT_NE(section, nullptr);
        ENTITY_LIST faces;
        ASSERT_TRUE(api_cover_wires(section, NULL_REF, faces).ok());
        ASSERT_EQ(faces.iteration_count(), 1);
        EXPECT_NEAR(entity_area(faces[0]), c.area, 1e-6 * c.area);
        delete_body(section);
        delete_body(c.solid);
    }
    terminate_booleans();
}
