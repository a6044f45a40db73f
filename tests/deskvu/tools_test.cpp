// The tools driven by mouse messages through a framework view: sketching, selecting and
// dragging, solids and Booleans, zooming, cameras and working coordinate systems.
#include "deskvu_fixture.hxx"

#include "deskvu/rubberband_drivers.hxx"
#include "deskvu/tool_classes.hxx"

namespace {

// Goes over the entities that the part lists and keeps those passing the test. The test is a plain
// function pointer, so lambdas given here cannot capture anything.
int count_of(PART* part, bool (*test)(const ENTITY*)) {
    ENTITY_LIST all;
    entity_test_filter filter(test);
    part->get_entities(all, &filter);
    return all.count();
}
// The least x of a body's vertices (read without a public function, which would cache boxes as
// an undo step of its own).
double lowest_x(ENTITY* body) {
    ENTITY_LIST vertices;
    get_vertices(body, vertices);
    // Larger than any coordinate in use, so the first vertex replaces it. A body without vertices
    // would return it unchanged.
    double lowest = 1e300;
    // Vertex coordinates are in the body's own space. A move may be held in the body's
    // transformation alone, and without applying it here a dragged body would seem not to have
    // moved.
    transf placement = get_owner_transf(body);
    for (int i = 0; i < vertices.count(); ++i)
        lowest = std::min(lowest, (static_cast<VERTEX*>(vertices[i])->geometry()->coords() * placement).x());
    return lowest;
}
// Counts boxes by title, a comparison adding 0 or 1, so that boxes of other kinds do not count as
// kernel errors.
int errors_shown() {
    int n = 0;
    for (const message_box_record& box : shown_message_boxes()) n += box.title == "VORN Error";
    return n;
}
int edge_count(PART* part) { return count_of(part, [](const ENTITY* e) { return is_EDGE(e); }); }

class Tools : public ViewFixture {
  protected:
    // Pushes a tool made with new (the stack does not own it); it is deleted at tear-down
    // unless it popped itself.
    template <class Tool>
    Tool* push(Tool* tool) {
        SetTool(tool, 1);
        owned.emplace_back(tool);
        return tool;
    }
    void right_click(const position& p, unsigned flags = 0) {
        CPoint at = pixel_of(p);
        view->OnRButtonDown(flags, at);
        view->OnRButtonUp(flags, at);
    }
    // Uses EXPECT because gtest's ASSERT macros can only stand in functions returning void. After
    // a failed MakeBlock the test goes on with whatever body then holds.
    BODY* block(const position& low, const position& high) {
        BODY* body = nullptr;
        EXPECT_TRUE(MakeBlock(low, high, body).ok());
        return body;
    }
    // Held by base pointer so that tools of different classes share one list; tests that need the
    // real class cast owned.back() down to it.
    std::vector<std::unique_ptr<input_event_handler>> owned;
};

TEST_F(Tools, SketchToolsTakeTheirClicks) {
    // The edges column counts what one finished sketch makes, and bodies tells whether those edges
    // come inside a wire body or stand in the part by themselves.
    struct sketch_case {
        input_event_handler* tool;
        int clicks;
        int edges;
        int bodies;
    };
    // Each tool is made here and passes to owned when its row is pushed.
    const sketch_case cases[] = {{new LineTool, 2, 1, 0},
                                 {new RectangleTool, 2, 4, 1},
                                 {new CircleTool(rubberband_circle::CENTER_EDGE), 2, 1, 0},
                                 {new CircleTool(rubberband_circle::THREE_POINT), 3, 1, 0},
                                 {new CircleTool(rubberband_circle::DIAGONAL), 2, 1, 0}};
    // The two-click tools use the first two points and only THREE_POINT reaches the third. The
    // three must not lie on one line, or no circle would pass through them.
    const position points[] = {position(0, 0, 0), position(10, 4, 0), position(3, 12, 0)};
    for (const sketch_case& c : cases) {
        // Empties the part so that each row counts only what its own tool made.
        document->DeleteContents();
        push(c.tool);
        for (int i = 0; i < c.clicks; ++i) {
            // Checked before every click, the last one included: nothing may be in the part until
            // the tool has all its positions.
            EXPECT_EQ(edge_count(part()), 0) << i;
            click(points[i]);
        }
        // The rectangle's edges belong to its wire body, so the part lists no edge of its own and
        // 0 is expected. Its 4 edges are counted from the body further down.
        EXPECT_EQ(edge_count(part()) + count_of(part(), [](const ENTITY* e) { return is_BODY(e); }) * 0,
                  c.bodies ? 0 : c.edges);
        if (c.bodies) {
            ENTITY_LIST wires;
            entity_test_filter bodies([](const ENTITY* e) { return is_BODY(e); });
            part()->get_entities(wires, &bodies);
            ASSERT_EQ(wires.count(), c.bodies);
            ENTITY_LIST edges;
            get_edges(wires[0], edges);
            EXPECT_EQ(edges.count(), c.edges);
        }
        // A finished sketch must take its rubber band away too.
        EXPECT_EQ(rb_driver_count(), 0);
    }
}

TEST_F(Tools, SplinesAndPolylinesEndOnARightClick) {
    auto* spline = push(new SplineTool);
    click(position(0, 0, 0));
    EXPECT_EQ(spline->GetCount(), 1);
    EXPECT_EQ(rb_driver_count(), 1);
    right_click(position(0, 0, 0)); // done with one position: emptied, nothing made
    EXPECT_EQ(spline->GetCount(), 0);
    EXPECT_EQ(part()->count(), 0);
    click(position(0, 0, 0));
    click(position(5, 2, 0));
    click(position(9, -1, 0));
    // Three positions less one leaves two, and the driver has to drop its position along with the
    // tool, or the preview would show a point that the curve no longer has.
    right_click(position(9, -1, 0), MK_SHIFT); // takes the last back
    EXPECT_EQ(spline->GetCount(), 2);
    EXPECT_EQ(spline->GetDriver()->count(), 2);
    right_click(position(9, -1, 0));
    // However many positions it passes through, a spline makes one edge.
    EXPECT_EQ(edge_count(part()), 1);

    auto* polyline = push(new PolylineTool(0, 0));
    click(position(0, 0, 0));
    right_click(position(0, 0, 0), MK_SHIFT); // backing up the only position
    EXPECT_EQ(polyline->GetCount(), 0);
    // Once the last position is backed out the driver is gone as well, so GetDriver has to be
    // checked for null in this state.
    EXPECT_EQ(polyline->GetDriver(), nullptr);
    right_click(position(0, 0, 0), MK_SHIFT); // and with none: harmless
    click(position(0, 0, 0));
    right_click(position(0, 0, 0));
    // Still the spline's edge alone: a polyline ended with one position has no segment to make.
    EXPECT_EQ(edge_count(part()), 1);
    click(position(0, 0, 0));
    click(position(5, 0, 0));
    click(position(5, 5, 0));
    paint(); // the pending polyline is drawn again after the view
    right_click(position(5, 5, 0));
    // The part was not emptied in between, so this is the spline's 1 edge plus the 2 segments
    // between three positions.
    EXPECT_EQ(edge_count(part()), 3);
}

// Tool copies share the driver by use count instead of cloning it. Each copy or assignment adds
// one use and each destroyed tool gives one back, which lets the tools die in any order.
TEST_F(Tools, CopiesOwnWhatTheToolOwns) {
    SplineTool original;
    unit_vector x(1, 0, 0);
    original.SetStartDirection(&x);
    // Read after the start direction is set and used as the base, so the test does not depend on
    // how many uses a single tool holds.
    int uses = original.GetDriver()->use_count();
    {
        SplineTool copy(original);
        EXPECT_EQ(copy.GetDriver(), original.GetDriver());
        EXPECT_EQ(original.GetDriver()->use_count(), uses + 1);
        SplineTool assigned;
        assigned = copy;
        // Three tools now hold the driver: the original, the copy and the assigned one, two more
        // than at the start.
        EXPECT_EQ(original.GetDriver()->use_count(), uses + 2);
    }
    // Both tools in the block have been destroyed, so their uses must be returned. A higher count
    // would be a leaked driver, a lower one a driver released while still in use.
    EXPECT_EQ(original.GetDriver()->use_count(), uses);
    TrimTool trim;
    TrimTool trim_copy(trim);
    PolylineTool polyline(1, 1);
    {
        PolylineTool polyline_copy(polyline);
        PolylineTool assigned;
        assigned = polyline_copy;
    }
    paint(); // no callback of a copy is left behind
}

TEST_F(Tools, TrimmingKeepsAddingWithShiftAndAFailedPickChangesNothing) {
    EDGE* a = nullptr;
    EDGE* b = nullptr;
    ASSERT_TRUE(MakeLine(position(-10, 0, 0), position(10, 0, 0), a).ok());
    ASSERT_TRUE(MakeLine(position(0, -10, 0), position(0, 10, 0), b).ok());
    auto* trim = push(new TrimTool(TrimTool::TRIM_TWO_CURVES));
    click(position(30, 30, 0)); // nothing there
    EXPECT_EQ(trim->GetCurveCount(), 0);
    // Each pick is 6 units from the crossing at the origin, so only one of the two lines is under
    // the pixel.
    click(position(-6, 0, 0));
    click(position(0, 6, 0), MK_SHIFT);
    EXPECT_EQ(trim->GetCurveCount(), 2);
    EXPECT_TRUE(is_highlighted(a));
    // A miss while shift is held leaves both earlier picks in place.
    click(position(30, 30, 0), MK_SHIFT);
    EXPECT_EQ(trim->GetCurveCount(), 2);
    // The reset has to remove the highlighting as well as the picks, as nothing else would unmark
    // the edges.
    trim->process_reset_event();
    EXPECT_EQ(trim->GetCurveCount(), 0);
    EXPECT_FALSE(is_highlighted(a));
}

TEST_F(Tools, SelectionByClickShiftAndWindow) {
    BODY* first = block(position(-20, -5, 0), position(-10, 5, 10));
    BODY* second = block(position(10, -5, 0), position(20, 5, 10));
    push(new SelectionTool);
    CVornSelection* selection = document->GetSelection();
    // The middle of the first block's top face, with the second block well away from the pixel.
    click(position(-15, 0, 10));
    EXPECT_EQ(selection->GetCount(), 1);
    EXPECT_TRUE(selection->Contains(first));
    click(position(15, 0, 10), MK_SHIFT);
    EXPECT_EQ(selection->GetCount(), 2);
    click(position(-15, 0, 10), MK_SHIFT); // toggled off
    EXPECT_EQ(selection->GetCount(), 1);
    // The toggle must remove only the body that was clicked, so the second one stays.
    EXPECT_TRUE(selection->Contains(second));
    EXPECT_FALSE(is_highlighted(first));
    click(position(0, 60, 0)); // empty space
    EXPECT_TRUE(selection->IsEmpty());
    // A window round both blocks.
    CPoint low = pixel_of(position(-60, 0, -40)), high = pixel_of(position(60, 0, 40));
    // The two model points may project in either order, so min and max sort out left and right.
    // Five pixels are added at the sides, and rows 2 to 298 cover nearly the whole height of the
    // 300-pixel view.
    CPoint from(std::min(low.x, high.x) - 5, 2), to(std::max(low.x, high.x) + 5, 298);
    // A window needs the full sequence of press, move and release. The selection was empty before,
    // so the 2 below comes from the window alone.
    view->OnLButtonDown(0, from);
    view->OnMouseMove(0, to);
    view->OnLButtonUp(0, to);
    EXPECT_EQ(selection->GetCount(), 2);
}

TEST_F(Tools, AWindowIntoAnotherViewSelectsWhatIsUnderTheRelease) {
    BODY* first = block(position(-20, -5, 0), position(-10, 5, 10));
    block(position(10, -5, 0), position(20, 5, 10));
    HostView other_window(&host);
    other_window.client_rect = CRect(0, 0, 400, 300);
    CVornView other(&other_window);
    // The window and the view refer to each other, and both links have to be there before
    // OnInitialUpdate attaches the view to the document.
    other_window.vorn = &other;
    other.OnInitialUpdate(document.get());
    // With the same camera and the same size of 400 by 300, a pixel worked out for the first view
    // shows the same model point in this one.
    other.GetView3d()->set_camera(view->GetView3d()->camera());
    other.OnSize(0, 400, 300);
    push(new SelectionTool);
    // Press and release are pixels of different windows and cannot span one rectangle. The release
    // therefore counts as a pick where it happens, and only the first block is selected.
    view->OnLButtonDown(0, CPoint(2, 2));
    other.OnLButtonUp(0, pixel_of(position(-15, 0, 10)));
    EXPECT_EQ(document->GetSelection()->GetCount(), 1);
    EXPECT_TRUE(document->GetSelection()->Contains(first));
}

TEST_F(Tools, DraggingTheSelectionIsOneStep) {
    BODY* body = block(position(0, 0, 0), position(4, 4, 4));
    // The body is selected before the press. Pressing on a body that is already selected starts a
    // drag.
    document->GetSelection()->Add(body);
    push(new SelectionTool);
    CPoint grab = pixel_of(position(2, 2, 4));
    view->OnLButtonDown(0, grab);
    EXPECT_TRUE(static_cast<SelectionTool*>(owned.back().get())->IsDragging());
    // The grab maps to the working plane under the pixel; the release 5 along x from there.
    input_position start, end;
    pick_event grab_event(static_cast<int>(grab.x), static_cast<int>(grab.y), 1, view->GetView3d());
    ASSERT_TRUE(map_position(grab_event, start, 0, nullptr));
    CPoint release = pixel_of(start.get_position() + vector(5, 0, 0));
    // No mouse move comes in between: the press and the release alone determine the displacement.
    view->OnLButtonUp(0, release);
    pick_event release_event(static_cast<int>(release.x), static_cast<int>(release.y), 1, view->GetView3d());
    ASSERT_TRUE(map_position(release_event, end, 0, nullptr));
    // The block started at x = 0, so its lowest x now equals the distance moved. That is compared
    // with the mapped pixels, because the release was rounded to a whole pixel; the nominal 5 is
    // only met within 0.3.
    EXPECT_NEAR(lowest_x(body), (end.get_position() - start.get_position()).x(), 1e-9);
    EXPECT_NEAR(lowest_x(body), 5.0, 0.3); // within a pixel
    // A single undo must bring the body all the way back, which it would not if the drag had
    // recorded several steps.
    document->OnEditUndo();
    EXPECT_NEAR(lowest_x(body), 0.0, 1e-12);
}

TEST_F(Tools, ADragReleasedWhereNothingMapsChangesNothing) {
    BODY* body = block(position(0, 0, 0), position(4, 4, 4));
    document->GetSelection()->Add(body);
    push(new SelectionTool);
    // The press maps while the camera is still normal, so a drag does begin. Only then is the
    // camera turned, which leaves the release without a position.
    view->OnLButtonDown(0, pixel_of(position(2, 2, 4)));
    // A view looking along the working plane: its rays never meet it.
    vorn_camera edge_on = view->GetView3d()->camera();
    edge_on.camera_position = position(0, -40, 0);
    // The up vector has to change with the viewpoint, since it must not run along the new line of
    // sight.
    edge_on.up = unit_vector(0, 0, 1);
    view->GetView3d()->set_camera(edge_on);
    view->OnLButtonUp(0, CPoint(300, 150));
    EXPECT_NEAR(lowest_x(body), 0.0, 1e-12);
}

TEST_F(Tools, TheContextMenuGoesToTheMenuSink) {
    // Tracked menus collect in shared state, so the list is emptied first and the size of 1 below
    // stands for this click.
    clear_tracked_popup_menus();
    CMenu bar, popup;
    popup.AppendMenu(10, "Properties");
    bar.AppendSubMenu(popup);
    // The number only has to match the one given to the SelectionTool below, which finds the menu
    // through it.
    register_menu_resource(4242, bar);
    CWnd main_window;
    app.m_pMainWnd = &main_window;
    push(new SelectionTool(SelectionTool::BODIES, 4242, 1, 1));
    right_click(position(0, 0, 0));
    ASSERT_EQ(tracked_popup_menus().size(), 1u);
    EXPECT_EQ(tracked_popup_menus()[0].owner, &main_window);
    // The other flags are masked out; this checks only that the right button can choose from the
    // menu.
    EXPECT_EQ(tracked_popup_menus()[0].flags & TPM_RIGHTBUTTON, unsigned(TPM_RIGHTBUTTON));
    // main_window is a local and is destroyed at the end of this test, so the application must not
    // keep pointing to it.
    app.m_pMainWnd = nullptr;
}

TEST_F(Tools, BooleansOfPickedBodies) {
    BODY* blank = block(position(-10, -10, 0), position(10, 10, 10));
    BODY* tool = block(position(5, 5, 5), position(15, 15, 15));
    auto* boolean = push(new BooleanTool(bool_unite));
    // The bell count runs on across tests, so the miss is measured as an increase of one.
    int bells = system_bell_count();
    click(position(40, -40, 0)); // nothing
    EXPECT_EQ(system_bell_count(), bells + 1);
    EXPECT_EQ(last_bell_duration(), 100);
    EXPECT_EQ(last_bell_frequency(), 440);
    // This point on the top of the first block is outside the region the two blocks share. The
    // next pick is the far corner of the second block.
    click(position(-5, -5, 10));
    click(position(15, 15, 15), MK_SHIFT);
    EXPECT_EQ(boolean->GetPickedCount(), 2);
    // Picking only gathers bodies; the Boolean waits for the right click.
    EXPECT_EQ(part_body_count(part()), 2);
    right_click(position(0, 0, 0));
    EXPECT_EQ(boolean->GetPickedCount(), 0);
    EXPECT_EQ(part_body_count(part()), 1);
    // The blank survives as the result. The blocks overlap at a corner, so three faces of each are
    // notched and three stay whole: 6 + 6 = 12.
    EXPECT_EQ(face_count(blank), 12);
    (void)tool;
    // One body and a right release: success, nothing changes.
    click(position(-5, -5, 10));
    right_click(position(0, 0, 0));
    EXPECT_EQ(errors_shown(), 0);
    EXPECT_EQ(face_count(blank), 12);
}

TEST_F(Tools, UndoingAPickedBodyDropsThePickSet) {
    block(position(-10, -10, 0), position(10, 10, 10));
    auto* boolean = push(new BooleanTool(bool_subtract));
    click(position(0, 0, 10));
    EXPECT_EQ(boolean->GetPickedCount(), 1);
    // Picking records no undo step, so this undo takes back the making of the block. The tool must
    // then let go of the body, or it would hold a pointer to something no longer in the part.
    document->OnEditUndo();
    EXPECT_EQ(boolean->GetPickedCount(), 0);
}

TEST_F(Tools, ADocumentThatGoesTakesItsPickedBodiesFromTheTools) {
    block(position(-10, -10, 0), position(10, 10, 10));
    auto* boolean = push(new BooleanTool(bool_subtract));
    click(position(0, 0, 10));
    ASSERT_EQ(boolean->GetPickedCount(), 1);
    // The view goes before the document it shows. The tool outlives both, as owned keeps it until
    // tear-down, so its pick set must have been emptied by then.
    view.reset();
    document.reset();
    EXPECT_EQ(boolean->GetPickedCount(), 0);
}

TEST_F(Tools, PrimitiveSolidsFromClicks) {
    struct solid_case {
        input_event_handler* tool;
        std::vector<position> clicks;
        int faces;
    };
    // Clicks give a corner, the opposite corner and a height for the block; centre, radius point
    // and height for the cylinder; centre and radius point for the sphere. Faces are 6 for the
    // block, 3 for the cylinder (side and two ends) and 1 for the sphere.
    const solid_case cases[] = {
        {new SolidBlockTool, {position(0, 0, 0), position(10, 10, 0), position(10, 10, 10)}, 6},
        {new SolidCylinderTool, {position(0, 0, 0), position(6, 0, 0), position(0, 0, 10)}, 3},
        {new SolidSphereTool, {position(0, 0, 0), position(6, 0, 0)}, 1}};
    for (const solid_case& c : cases) {
        document->DeleteContents();
        push(c.tool);
        for (const position& p : c.clicks) click(p);
        ENTITY_LIST bodies;
        entity_test_filter is_body([](const ENTITY* e) { return is_BODY(e); });
        part()->get_entities(bodies, &is_body);
        ASSERT_EQ(bodies.count(), 1) << c.faces;
        EXPECT_EQ(face_count(bodies[0]), c.faces);
        EXPECT_EQ(rb_driver_count(), 0);
    }
}

TEST_F(Tools, AHeightOnTheBasePlaneGivesWhatAZeroHeightBlockGives) {
    push(new SolidBlockTool);
    click(position(0, 0, 0));
    click(position(10, 10, 0));
    auto* tool = static_cast<SolidBlockTool*>(owned.back().get());
    // State 2 means that both base corners are in and the height is awaited, which the next step
    // depends on.
    ASSERT_EQ(tool->GetState(), 2);
    // A height point on the base plane: it projects to the second corner itself.
    tool->process_position_event(input_position(position(0, 0, 0)));
    // The tool returns to its first state whether or not the block could be made, so it is ready
    // for another one.
    EXPECT_EQ(tool->GetState(), 0);
    EXPECT_EQ(rb_driver_count(), 0);
    // The tool passes on what the command gives for a block of no height, and shows its failure.
    int boxes = static_cast<int>(shown_message_boxes().size());
    BODY* flat = nullptr;
    outcome direct = MakeBlock(position(0, 0, 0), position(10, 10, 0), flat);
    // If a block of no height is allowed, the tool and the direct call have made one each, hence
    // 2; if it is refused, neither leaves a body.
    EXPECT_EQ(part_body_count(part()), direct.ok() ? 2 : 0);
    if (!direct.ok()) {
        ASSERT_EQ(boxes, 1);
        EXPECT_EQ(shown_message_boxes()[0].title, "VORN Error");
        EXPECT_EQ(shown_message_boxes()[0].text, find_err_mess(direct.error_number()));
    }
}

TEST_F(Tools, ZoomWindowClickClickIgnoresReleases) {
    double width = view->GetView3d()->camera().width;
    auto* zoom = new ZoomWindowTool(1);
    // Pushed directly and not through push, because this tool pops and deletes itself when done;
    // owned would delete it a second time.
    PushTool(zoom, 9);
    view->OnLButtonDown(0, CPoint(100, 100));
    view->OnLButtonUp(0, CPoint(200, 150));
    EXPECT_EQ(CurrentTool(), 9u); // still waiting for the second click
    EXPECT_DOUBLE_EQ(view->GetView3d()->camera().width, width);
    view->OnLButtonDown(0, CPoint(300, 200)); // done: zoomed, popped and deleted
    EXPECT_EQ(CurrentTool(), 0u);
    // The window runs between the two presses and is 200 by 100 pixels in a view of 400 by 300.
    // Its width takes the larger share, 1/2 against 1/3, so the camera's width is halved and the
    // whole window stays visible.
    EXPECT_NEAR(view->GetView3d()->camera().width, 200 * width / 400, 1e-9);
}

TEST_F(Tools, TheCameraToolPutsTheSilhouetteSettingBack) {
    // The test only means something if the setting starts at 1, the value it must return to.
    ASSERT_EQ(silhouette_display(), 1);
    auto* camera = new CameraTool(rubberband_view::ORBIT);
    PushTool(camera, 3);
    vector before = view->GetView3d()->camera().camera_position - position(0, 0, 0);
    view->OnLButtonDown(0, CPoint(200, 150));
    // Silhouettes are switched off for the length of the drag, from the press to the release.
    EXPECT_EQ(silhouette_display(), 0);
    view->OnMouseMove(0, CPoint(260, 150));
    EXPECT_GT((view->GetView3d()->camera().camera_position - position(0, 0, 0) - before).len(), 1.0);
    view->OnLButtonUp(0, CPoint(260, 150));
    EXPECT_EQ(silhouette_display(), 1);
    // A second drag is started so that the tool is destroyed while the setting is 0.
    view->OnLButtonDown(0, CPoint(200, 150));
    // With no release to come, the destructor has to restore the setting and take the tool off the
    // stack.
    delete camera; // destroyed mid-drag
    EXPECT_EQ(silhouette_display(), 1);
    EXPECT_EQ(CurrentTool(), 0u);
    rb_clear_drivers(1);
}

TEST_F(Tools, WorkingSystemsFromAnOriginAndFromAFace) {
    auto* wcs = new WcsTool(WcsTool::MOVE_ORIGIN);
    PushTool(wcs, 5);
    click(position(3, 4, 0));
    WCS* active = nullptr;
    ASSERT_TRUE(api_wcs_get_active(active).ok());
    ASSERT_NE(active, nullptr);
    // The origin comes from a pixel, so it is only met within 0.3. The axes do not depend on the
    // pixel and keep the model's directions almost exactly.
    EXPECT_NEAR((wcs_origin() - position(3, 4, 0)).len(), 0.0, 0.3);
    EXPECT_NEAR((wcs_x_axis() - unit_vector(1, 0, 0)).len(), 0.0, 1e-12);
    EXPECT_NEAR((wcs_y_axis() - unit_vector(0, 1, 0)).len(), 0.0, 1e-12);
    EXPECT_EQ(CurrentTool(), 0u);
    // The active system is shared state. It is cleared so that the block below is made in model
    // coordinates and no later test inherits it.
    api_wcs_set_active(nullptr);

    BODY* body = block(position(1, 2, 0), position(5, 7, 3));
    ENTITY_LIST faces;
    get_faces(body, faces);
    struct frame_case {
        vector normal;
        unit_vector x, y;
        position origin;
    };
    // The y axis is the normal crossed with x: for the +y face (0,1,0) x (1,0,0) = (0,0,-1). The
    // origin is the corner lowest along both axes, so with y pointing down it is at the top, z =
    // 3, giving (1,7,3).
    const frame_case cases[] = {{vector(0, 0, 1), unit_vector(1, 0, 0), unit_vector(0, 1, 0), position(1, 2, 3)},
                                {vector(0, 1, 0), unit_vector(1, 0, 0), unit_vector(0, 0, -1), position(1, 7, 3)}};
    for (const frame_case& c : cases) {
        FACE* chosen = nullptr;
        for (int i = 0; i < faces.count(); ++i) {
            auto* face = static_cast<FACE*>(faces[i]);
            const auto* plane = static_cast<const PLANE*>(face->geometry());
            // A reversed face uses its plane from the other side, so the normal is flipped to
            // point out of the body. Without this the wrong face, or none, could match.
            vector n = face->sense() == REVERSED ? -plane->normal() : vector(plane->normal());
            if ((n - c.normal).len() < 1e-9) chosen = face;
        }
        ASSERT_NE(chosen, nullptr);
        position origin;
        unit_vector x, y;
        ASSERT_TRUE(WcsTool::FaceFrame(chosen, origin, x, y));
        EXPECT_NEAR((x - c.x).len(), 0.0, 1e-12);
        EXPECT_NEAR((y - c.y).len(), 0.0, 1e-12);
        EXPECT_NEAR((origin - c.origin).len(), 0.0, 1e-12);
    }
    // The face pick makes the top face's system.
    auto* face_tool = new WcsTool(WcsTool::PLANAR_FACE);
    PushTool(face_tool, 6);
    click(position(3, 4, 3));
    ASSERT_TRUE(api_wcs_get_active(active).ok());
    ASSERT_NE(active, nullptr);
    // The tolerance is far tighter than for MOVE_ORIGIN: the pixel only chooses the face, and the
    // origin comes from the face's corner at (1,2,3), not from the point clicked.
    EXPECT_NEAR((wcs_origin() - position(1, 2, 3)).len(), 0.0, 1e-9);
    api_wcs_set_active(nullptr);
}

} // namespace
