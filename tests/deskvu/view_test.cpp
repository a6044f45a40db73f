// The framework view: mouse messages, sizing and drawing, colours, printing, the locators,
// and pasting.
#include "deskvu_fixture.hxx"

HOST_IMPLEMENT_RUNTIME(HostView, CView, 0xFFFF, nullptr)

namespace {

// A tool that records the events it hears.
class recording_tool : public input_event_handler {
  public:
    // Overrides process_event itself, so it hears every type and button, where a position handler
    // would only get the left button going down.
    int process_event(mouse_event_type type, const pick_event& event) override {
        heard.push_back({type, event.button(), event.keys(), event.view()});
        return 1;
    }
    struct heard_event {
        int type, button;
        unsigned keys;
        view3d* view;
    };
    std::vector<heard_event> heard;
};

using View = ViewFixture;

TEST_F(View, MouseMessagesBecomeEventsOfTheirTypeAndButton) {
    recording_tool tool;
    PushTool(&tool, 7);
    struct message_case {
        void (CVornView::*handler)(unsigned, CPoint);
        int type, button;
    };
    // In the type column 0 is a move, 1 a press, 2 a release and 3 a double click. Buttons are 1
    // for left and 3 for right, and a move carries 0.
    const message_case cases[] = {{&CVornView::OnLButtonDblClk, 3, 1}, {&CVornView::OnLButtonDown, 1, 1},
                                  {&CVornView::OnLButtonUp, 2, 1},     {&CVornView::OnRButtonDblClk, 3, 3},
                                  {&CVornView::OnRButtonDown, 1, 3},   {&CVornView::OnRButtonUp, 2, 3},
                                  {&CVornView::OnMouseMove, 0, 0}};
    // Each message goes to a new pixel because a move to the place of the last event is dropped,
    // as the end of this test shows; the move in the last row would otherwise risk being lost.
    long x = 10;
    for (const message_case& c : cases) {
        tool.heard.clear();
        (view.get()->*c.handler)(MK_SHIFT, CPoint(++x, 20));
        ASSERT_EQ(tool.heard.size(), 1u);
        EXPECT_EQ(tool.heard[0].type, c.type);
        EXPECT_EQ(tool.heard[0].button, c.button);
        // The Windows flag MK_SHIFT must arrive as the pick event's own shift_key.
        EXPECT_EQ(tool.heard[0].keys, unsigned(pick_event::shift_key));
        EXPECT_EQ(tool.heard[0].view, view->GetView3d());
    }
    tool.heard.clear();
    view->OnMouseMove(0, CPoint(x, 20)); // where the last event was
    EXPECT_TRUE(tool.heard.empty());
    // The event's view leads back to the framework view and its document.
    EXPECT_EQ(view->GetView3d()->application_data(), view.get());
    EXPECT_EQ(view->GetView3d()->flags() & 2u, 2u);
    // The tool is a local, so it has to leave the stack before it is destroyed.
    PopTool(&tool);
}

TEST_F(View, ADrawnBlockShowsOffTheBackground) {
    BODY* body = nullptr;
    ASSERT_TRUE(MakeBlock(position(-5, -5, 0), position(5, 5, 10), body).ok());
    paint();
    const CDC* image = window->image();
    ASSERT_NE(image, nullptr);
    // A loose lower bound: enough to show that the block was drawn, without depending on the exact
    // rendering.
    EXPECT_GT(image->count_pixels_not(GetSysColor(COLOR_WINDOW)), 200);
    EXPECT_TRUE(view->IsAdded());
    EXPECT_TRUE(document->FindRenderingContext(view->GetView3d()) != nullptr);
    // Every device context fetched for drawing has been released again.
    EXPECT_EQ(window->dc_fetch_count(), window->dc_release_count());
}

TEST_F(View, SizingAndActivation) {
    EXPECT_EQ(view->IsSizeValid(), 1);
    EXPECT_EQ(view->IsWindowSized(), 1);
    EXPECT_EQ(view->IsInPlaceSized(), 1);
    EXPECT_EQ(get_All_Views().active(), view->GetView3d());
    EXPECT_EQ(CurrentVornDoc(), document.get());
    // Neither a minimised window nor one without width may resize the viewport: both calls leave
    // it at 400, so a usable size is still there when the window comes back.
    view->OnSize(1, 50, 50); // minimised
    EXPECT_EQ(view->GetView3d()->viewport_width(), 400);
    view->OnSize(0, 0, 50);
    EXPECT_EQ(view->GetView3d()->viewport_width(), 400);
    view->OnSize(0, 200, 100); // in-place sized: resized
    EXPECT_EQ(view->GetView3d()->viewport_width(), 200);
    // After a reset the stored size no longer counts, and SetWindowSize reports 0 as it has none
    // to apply.
    view->ResetView();
    EXPECT_EQ(view->IsSizeValid(), 0);
    EXPECT_EQ(view->SetWindowSize(), 0);
    const char* name = nullptr;
    EXPECT_EQ(view->Create(name), 1);
    // Create fills in the name of the window class it registered. Without CS_DBLCLKS Windows would
    // send no double-click messages, and the view's double-click handlers would never run.
    EXPECT_EQ(registered_class_style(name), CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
    CREATESTRUCT cs;
    EXPECT_EQ(view->PreCreateWindow(cs), 1);
    // These two styles keep drawing in this window from painting over its child and sibling
    // windows.
    EXPECT_EQ(cs.style, WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
}

TEST_F(View, AFixedBackgroundSurvivesASystemColourChange) {
    view->OnSysColorChange();
    EXPECT_EQ(view->GetView3d()->GetDriver()->GetBackgroundColorref(), GetSysColor(COLOR_WINDOW));
    // Until a colour is set here the background follows the system's window colour; from now on a
    // system colour change must leave it alone.
    view->SetBgColor(RGB(1, 2, 3));
    set_system_color(COLOR_WINDOW, RGB(200, 200, 200));
    view->OnSysColorChange();
    EXPECT_EQ(view->GetView3d()->GetDriver()->GetBackgroundColorref(), RGB(1, 2, 3));
    // System colours are shared by the tests, so white is put back for those that compare with
    // COLOR_WINDOW.
    set_system_color(COLOR_WINDOW, 0xFFFFFF);
}

TEST_F(View, PrintingFitsThePage) {
    EXPECT_EQ(view->Get_PrintOpt(), PRINT_FIT_VIEW);
    CPrintInfo info;
    struct print_case {
        PRINT_OPT option;
        int page_width, page_height;
        int x, y, width, height;
    };
    // The view's 400 by 300 pixels are scaled by one factor, the smaller of page width / 400 and
    // page height / 300, to keep its shape. For 800 x 1000 these are 2 and 3.33, so 2 gives 800 x
    // 600 and part of the page's height stays empty.
    const print_case cases[] = {
        {PRINT_FIT_VIEW, 1000, 600, 0, 0, 800, 600}, // e = 2.5 makes 750 > 600: e = 2
        {PRINT_FIT_PAGE, 1000, 600, 0, 0, 800, 600},
        {PRINT_FIT_VIEW, 800, 1000, 0, 0, 800, 600},
        // At the screen's size: 400 x 300 pixels of 96 an inch are 2500 x 1875 at 600 an inch;
        // too large for the page, so the page is fitted.
        {PRINT_SCREEN_SIZE, 1000, 600, 0, 0, 800, 600},
        {PRINT_SCREEN_SIZE, 3000, 2000, 0, 0, 2500, 1875}};
    for (const print_case& c : cases) {
        view->Set_PrintOpt(c.option);
        CPrinterDC printer(c.page_width, c.page_height);
        view->OnBeginPrinting(&printer, &info);
        view3d* v = view->GetView3d();
        EXPECT_EQ(v->viewport_x(), c.x);
        EXPECT_EQ(v->viewport_width(), c.width) << c.option << " " << c.page_width;
        EXPECT_EQ(v->viewport_height(), c.height) << c.option << " " << c.page_width;
        EXPECT_EQ(document->FindRenderingContext(v)->rendering_to_bitmap(), 1);
        // Begin and end must come in pairs: the end restores the screen's viewport and leaves
        // bitmap rendering, and without it the window would go on drawing at the page's size.
        view->OnEndPrinting(&printer, &info);
        EXPECT_EQ(v->viewport_width(), 400);
        EXPECT_EQ(v->viewport_height(), 300);
        EXPECT_EQ(document->FindRenderingContext(v)->rendering_to_bitmap(), 0);
    }
}

TEST_F(View, AViewportWithoutAreaIsKeptAndPrintsNothing) {
    BODY* body = nullptr;
    ASSERT_TRUE(MakeBlock(position(-5, -5, 0), position(5, 5, 10), body).ok());
    // A width of 0 leaves no ratio to scale by, as page width / viewport width would divide by
    // zero. The viewport is therefore kept as it is, and the block in the part does not reach the
    // page.
    view->GetView3d()->set_viewport(0, 0, 0, 300);
    CPrinterDC printer(1000, 600);
    CPrintInfo info;
    view->OnBeginPrinting(&printer, &info);
    EXPECT_EQ(view->GetView3d()->viewport_width(), 0);
    view->OnDraw(&printer);
    EXPECT_EQ(printer.count_pixels_not(0), 0);
    view->OnEndPrinting(&printer, &info);
}

TEST_F(View, LocatorsRelinkWhenOneGoes) {
    EXPECT_EQ(document->FindFirstView(), view.get());
    auto* a = new CVornViewLocator(RUNTIME_CLASS(CView), nullptr);
    auto* b = new CVornViewLocator(RUNTIME_CLASS(CView), nullptr);
    // Each new locator puts itself at the head of the list, so the order is the newest first: b,
    // a, then the fixture's locator.
    EXPECT_EQ(CVornViewLocator::First(), b);
    EXPECT_EQ(b->Next(), a);
    EXPECT_EQ(a->Next(), &locator);
    // Removing one from the middle has to join its neighbours, while removing the head has to move
    // First on. Both cases are checked since they change different pointers.
    delete a; // not the head
    EXPECT_EQ(b->Next(), &locator);
    delete b; // the head
    EXPECT_EQ(CVornViewLocator::First(), &locator);
    CWnd plain;
    // A window that no locator's class fits gives null, so callers have to check the result.
    EXPECT_EQ(CVornViewLocator::find(&plain), nullptr);
    EXPECT_EQ(CVornViewLocator::find(window.get()), &HostView::framework_view);
}

TEST_F(View, AForeignPasteDoesNothing) {
    EmptyClipboard();
    SetClipboardData(RegisterClipboardFormat("CF_TEXT"), {'h', 'i'});
    CCmdUI command;
    view->OnUpdateEditPaste(&command);
    EXPECT_FALSE(command.enabled);
    // Called in spite of the disabled command, to show that the paste itself also turns down a
    // foreign format, adding nothing and showing no message.
    view->OnEditPaste();
    EXPECT_EQ(part()->count(), 0);
    EXPECT_EQ(shown_message_boxes().size(), 0u);
}

TEST_F(View, CutDeletesTheSelection) {
    BODY* body = nullptr;
    ASSERT_TRUE(MakeBlock(position(0, 0, 0), position(1, 1, 1), body).ok());
    document->GetSelection()->Add(body);
    CCmdUI command;
    view->OnUpdateEditCut(&command);
    EXPECT_TRUE(command.enabled);
    // Read just before the cut, so that the increase comes from the cut and not from making or
    // selecting the block.
    int invalidations = window->invalidation_count();
    view->OnEditCut();
    EXPECT_EQ(part_body_count(part()), 0);
    EXPECT_GT(window->invalidation_count(), invalidations);
}

TEST_F(View, ADestroyedViewLeavesItsDocument) {
    // Kept here because the view forgets its 3D view in OnDestroy. Afterwards the pointer only
    // serves to ask the context whether it still lists that view.
    view3d* v = view->GetView3d();
    rendering_context* context = document->FindRenderingContext(v);
    ASSERT_NE(context, nullptr);
    view->OnDestroy();
    EXPECT_EQ(view->GetView3d(), nullptr);
    EXPECT_FALSE(context->find_view(v));
    view->OnDraw(window->GetDC()); // nothing without a 3D view
    window->ReleaseDC(window->GetDC());
}

} // namespace
