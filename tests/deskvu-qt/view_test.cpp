// The view on the screen: rubber-band feedback drawn by XOR and taken back pixel for pixel, the
// profile's background, the view toolbar with its texts, and the context menu at the point
// clicked.
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>

#include "frontend_fixture.hxx"
#include "toolbar_bitmap.hxx"

namespace {

// The tests drive the window with menu commands and simulated mouse events, then read back pixels,
// toolbar items, the open menu or the camera. Pixel tests go through grab, which repaints first
// and returns a copy, so that later painting cannot change an image already taken. RedBackground
// runs its test once for each spelling of the colour.
TEST_F(FrontEnd, TheRubberBandLineIsTakenBackPixelForPixel) {
    trigger(ID_VIEW_ISOMETRIC);
    make_block();
    trigger(tool_id("Line"));
    QPoint a(200, 150), b(320, 260), c(120, 300);
    QTest::mouseMove(view(), a);
    QImage before = grab();
    click(a);
    QTest::mouseMove(view(), b);
    QImage at_b = grab();
    EXPECT_NE(at_b, before); // the line is drawn
    QTest::mouseMove(view(), c);
    QImage at_c = grab();
    EXPECT_NE(at_c, at_b);
    // Back to b after c: a trace left by the line to c, or a line to b drawn differently, would
    // make this image differ from the first.
    QTest::mouseMove(view(), b);
    EXPECT_EQ(grab(), at_b);
    // Drops the tool in the middle of its gesture, which must also take back the line that is
    // still showing.
    app->clear_tools();
    EXPECT_EQ(grab(), before);
}

// The profile's background by name and by number: 0x0000FF has red in its low byte.
class RedBackground : public FrontEnd, public ::testing::WithParamInterface<const char*> {
  protected:
    // Called while FrontEnd::SetUp writes the profile, so the colour is in place before the
    // application starts.
    std::string profile_lines() const override { return std::string("BackgroundColor=") + GetParam() + "\n"; }
};

TEST_P(RedBackground, TheProfilesColourFillsTheView) {
    make_block();
    QImage image = grab();
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    // The corner opposite to the first, so that a fill which stops short is noticed.
    EXPECT_EQ(image.pixel(image.width() - 1, image.height() - 1), qRgb(255, 0, 0));
}
// Both must give full red; if the number were read with red in its high byte, 0x0000FF would come
// out blue.
INSTANTIATE_TEST_SUITE_P(NameAndNumber, RedBackground, ::testing::Values("red", "0x0000FF"));

TEST_F(FrontEnd, TheViewToolbarHasTheFrameworksButtonsAndTexts) {
    QToolBar* toolbar = window->view_toolbar();
    ASSERT_NE(toolbar, nullptr);
    QList<QAction*> items = toolbar->actions();
    // Six buttons and one separator, which stands between Right View and Activate Orbiting.
    ASSERT_EQ(items.size(), 7);
    EXPECT_TRUE(items[4]->isSeparator());
    const char* tips[] = {"Isometric View", "Top View", "Front View", "Right View", "Activate Orbiting",
                          "Activate Panning"};
    // Counts buttons only: past the separator, items[5] belongs to tips[4].
    int k = 0;
    for (QAction* item : items) {
        if (item->isSeparator()) continue;
        EXPECT_EQ(item->toolTip(), tips[k]) << k;
        QPixmap icon = item->icon().pixmap(16, 15);
        EXPECT_EQ(icon.size(), QSize(16, 15)) << k;
        ++k;
    }
    // The buttons are cut from one 96 x 15 bitmap of 16 colours, each button its own picture.
    QImage bitmap = view_toolbar_bitmap();
    EXPECT_EQ(bitmap.size(), QSize(96, 15));
    EXPECT_EQ(bitmap.colorCount(), 16);
    // Compares each picture with its left neighbour, at 16, 32, 48, 64 and 80; pictures further
    // apart are not compared.
    for (int left = 16; left < 96; left += 16)
        EXPECT_NE(bitmap.copy(left, 0, 16, 15), bitmap.copy(left - 16, 0, 16, 15)) << left;
    EXPECT_EQ(items[0]->statusTip(), "Show an isometric view");
    // Sends the tip to the window as hovering over the button would.
    items[0]->showStatusText(window);
    EXPECT_EQ(window->statusBar()->currentMessage(), "Show an isometric view");
}

TEST_F(FrontEnd, TheContextMenuOpensWhereTheViewWasClicked) {
    trigger(tool_id("Anything", "Select"));
    QPoint at(40, 30);
    QTest::mouseMove(view(), at);
    QTest::mouseClick(view(), Qt::RightButton, Qt::NoModifier, at);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    // A popup's position is in screen coordinates, while the click is in the view's, hence the
    // mapping.
    EXPECT_EQ(menu->pos(), view()->mapToGlobal(at));
    QStringList texts;
    // Menu texts carry an ampersand for the shortcut letter, which is dropped before comparing.
    for (QAction* action : menu->actions()) texts.append(action->text().remove('&'));
    EXPECT_EQ(texts, QStringList({"Cut", "Copy", "Paste", "Delete"}));
    menu->close();
}

TEST_F(FrontEnd, TheViewCommandsTurnTheCamera) {
    struct direction_case {
        unsigned id;
        vector towards_camera;
    };
    // Each vector points from the target to the camera: the top view has the camera above, on +z.
    // The seven commands have consecutive identifiers.
    const direction_case cases[] = {{ID_VIEW_ISOMETRIC, vector(1, -1, 1)}, {ID_VIEW_ISOMETRIC + 1, vector(0, 0, 1)},
                                    {ID_VIEW_ISOMETRIC + 2, vector(0, -1, 0)}, {ID_VIEW_ISOMETRIC + 3, vector(1, 0, 0)},
                                    {ID_VIEW_ISOMETRIC + 4, vector(0, 1, 0)}, {ID_VIEW_ISOMETRIC + 5, vector(0, 0, -1)},
                                    {ID_VIEW_ISOMETRIC + 6, vector(-1, 0, 0)}};
    for (const direction_case& c : cases) {
        trigger(c.id);
        const vorn_camera& camera = view3()->camera();
        vector back = camera.camera_position - camera.target;
        // Both vectors are brought to unit length, so only the direction counts and not the
        // camera's distance.
        EXPECT_NEAR((normalise(back) - normalise(c.towards_camera)).len(), 0.0, 1e-12) << c.id;
    }
    double width = view3()->camera().width;
    trigger(ID_VIEW_ZOOM_OUT);
    EXPECT_NEAR(view3()->camera().width, width * 1.25, 1e-9);
    trigger(ID_VIEW_ZOOM_OUT - 1);
    // The identifier just below undoes the step exactly: a width of 100 goes to 125 and back to
    // 100, so it divides by 1.25 and does not take a quarter off.
    EXPECT_NEAR(view3()->camera().width, width, 1e-9);
}

} // namespace
