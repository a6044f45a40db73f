// The document's default camera: fitted to the model, saved in the part, sized for loading.
#include "deskvu_fixture.hxx"

namespace {

using Camera = DocumentFixture;

TEST_F(Camera, AnEmptyDocumentsCameraIsThreeInchesWide) {
    vorn_camera& camera = document->GetDefaultCamera();
    // With no model to fit, the camera falls back to a square of 3 inches, 3 * 25.4 = 76.2 mm.
    EXPECT_DOUBLE_EQ(camera.width, 76.2);
    EXPECT_DOUBLE_EQ(camera.height, 76.2);
    EXPECT_DOUBLE_EQ(camera.focal_length, 50.0);
}

TEST_F(Camera, TheImageScaleIsFlooredToFourDecimals) {
    struct scale_case {
        double size;
        double scale;
    };
    // The scale starts as 76.2 divided by the model's size and keeps its leading digit. For 10,
    // 7.62 floors to 7. For 1000, 0.0762 is stepped up two decimals to 7.62, floored to 7 and
    // stepped back down to 0.07.
    const scale_case cases[] = {{10.0, 7.0}, {1000.0, 0.07}};
    for (const scale_case& c : cases) {
        // Emptying the document drops the previous block and its camera, so that each size is
        // fitted by itself.
        document->OnNewDocument();
        BODY* body = nullptr;
        ASSERT_TRUE(MakeBlock(position(0, 0, 0), position(c.size, c.size, c.size), body).ok());
        vorn_camera& camera = document->GetDefaultCamera();
        EXPECT_NEAR(camera.image_scale, c.scale, 1e-12) << c.size;
        // The fitted width comes from a box slightly larger than the block, hence a looser
        // tolerance than for the scale, where flooring swallows the difference.
        EXPECT_NEAR(camera.width, c.size, 1e-5) << c.size;
        EXPECT_NEAR((camera.target - position(c.size / 2, c.size / 2, c.size / 2)).len(), 0.0, 1e-5);
    }
}

TEST_F(Camera, AFlatModelIsSeenFromAtLeastOneAbove) {
    FACE* face = nullptr;
    vector up(0, 0, 1);
    ASSERT_TRUE(MakePlanarFace(position(0, 0, 0), 1e-3, 1e-3, &up, face).ok());
    vorn_camera& camera = document->GetDefaultCamera();
    // Standing off in proportion to its size, at about 2.857 times as for the block of 10 further
    // down, the eye would be some 0.003 above this face. The lower limit of 1 takes over instead.
    EXPECT_GE(camera.camera_position.z() - camera.target.z(), 1.0);
}

TEST_F(Camera, TheCameraIsSavedInThePartAndFoundAgain) {
    BODY* body = nullptr;
    ASSERT_TRUE(MakeBlock(position(0, 0, 0), position(10, 10, 10), body).ok());
    EXPECT_EQ(document->FindCamera(), nullptr);
    // The camera is returned by reference, so this changes the document's own. The value 33
    // differs from the fitted 10 and can be recognised after the round trip.
    document->GetDefaultCamera().width = 33.0;
    // A null argument stores the document's current default camera; a given camera would replace
    // that one as well.
    document->UpdateDefaultCamera(nullptr);
    VORN_CAMERA* saved = document->FindCamera();
    ASSERT_NE(saved, nullptr);
    EXPECT_DOUBLE_EQ(saved->camera().width, 33.0);
    EXPECT_EQ(document->ItemsStale(), 1);
    EXPECT_TRUE(host.IsModified());
    CMemFile file;
    ASSERT_EQ(document->SaveFile(&file, nullptr), 1);
    CDocument other_host;
    CVornDoc other(&other_host);
    // Saving leaves the file position behind the last byte written, so the load has to start from
    // a rewound file.
    file.Seek(0, CFile::begin);
    ASSERT_EQ(other.LoadFile(&file, nullptr), 1);
    EXPECT_DOUBLE_EQ(other.GetDefaultCamera().width, 33.0); // taken from the saved camera
}

TEST_F(Camera, DirectionsAndTheLoadingView) {
    vorn_camera camera;
    camera.camera_position = position(0, 0, 10);
    // The first vector points from the target to the eye. The distance of 10 is kept while the eye
    // swings from the z axis to the x axis.
    CVornDoc::SetDirection(camera, unit_vector(1, 0, 0), unit_vector(0, 0, 1));
    EXPECT_NEAR((camera.camera_position - position(10, 0, 0)).len(), 0.0, 1e-12);
    CVornDoc::SetDirection(camera, unit_vector(0, 0, 1), unit_vector(0, 0, 1)); // parallel: kept
    EXPECT_NEAR((camera.camera_position - position(10, 0, 0)).len(), 0.0, 1e-12);

    EXPECT_EQ(document->SetDisplayTol(), nullptr); // no default camera yet
    document->GetDefaultCamera();
    // The caller owns the returned view and has to delete it. It is also the active view for as
    // long as it lives.
    std::unique_ptr<view3d> view(document->SetDisplayTol());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(get_All_Views().active(), view.get());
    // 76.2 mm at 96 pixels an inch: 288 pixels.
    EXPECT_EQ(view->viewport_width(), 288);
    EXPECT_DOUBLE_EQ(view->camera().width, 76.2);
}

TEST_F(Camera, AFittedCameraStandsOffByTheModelsSizeAndLooksAsAsked) {
    BODY* body = nullptr;
    ASSERT_TRUE(MakeBlock(position(0, 0, 0), position(10, 10, 10), body).ok());
    struct direction_case {
        DefCamTypes type;
        vector from;
    };
    const direction_case cases[] = {{DefCamFitted, vector(0, 0, 1)},
                                    {DefCamIsometric, vector(1, -2, 1.5)},
                                    {DefCamFront, vector(0, -1, 0)},
                                    {DefCamRight, vector(1, 0, 0)}};
    for (const direction_case& c : cases) {
        // The camera type is a static setting shared by all documents, which is why it is put back
        // after the loop.
        CVornDoc::DefaultCamera = c.type;
        // Passing null discards the camera of the previous case, so the next request fits a new
        // one with the type just chosen.
        document->SetDefaultCamera(nullptr);
        vorn_camera& camera = document->GetDefaultCamera();
        EXPECT_NEAR(camera.distance(), 28.57142875, 1e-4) << c.type; // boxes grow by resabs
        vector seen_from = camera.camera_position - camera.target;
        EXPECT_NEAR((normalise(seen_from) - normalise(c.from)).len(), 0.0, 1e-12) << c.type;
        // The fitted camera looks straight down the z axis, so z cannot be its up vector; the
        // other three directions keep z up.
        if (c.type != DefCamFitted) {
            EXPECT_NEAR((camera.up - unit_vector(0, 0, 1)).len(), 0.0, 1e-12);
        }
    }
    CVornDoc::DefaultCamera = DefCamFitted;
}

TEST_F(Camera, AModelPastSevenHundredKilometresKeepsAnImageScale) {
    BODY* body = nullptr;
    ASSERT_TRUE(MakeBlock(position(0, 0, 0), position(1e6, 1e6, 1), body).ok());
    vorn_camera& camera = document->GetDefaultCamera();
    // 76.2 / 10^6 = 7.62e-5: four decimal steps leave 0.762, whose floor would be 0.
    EXPECT_NEAR(camera.image_scale, 7.62e-5, 1e-15);
    CSize extent;
    document->GetExtent(extent);
    // The model's 10^6 times the scale 7.62e-5 is 76.2 mm, or 7620 hundredths. Truncation may lose
    // one of them.
    EXPECT_NEAR(extent.cx, 7620, 1); // 0.01 mm, truncated
    document->ResizeExtent(CSize(96, 96)); // an inch of screen: 25.4 mm
    // The new screen size is divided by the image scale to get model units: 25.4 / 7.62e-5 is
    // about 333333.
    EXPECT_NEAR(camera.width, 25.4 / 7.62e-5, 1e-3);
}

TEST_F(Camera, ZoomsStayOneOnAnExtentOfZero) {
    document->GetDefaultCamera().width = 0.0;
    document->ComputeZoomFactors(CSize(96, 96));
    EXPECT_DOUBLE_EQ(document->GetHorizontalZoom(), 1.0);
    // An inch is 2540 hundredths of a millimetre against a camera height of 7620, which gives one
    // third. The horizontal quotient would divide by the zero width, so that zoom stays 1.
    EXPECT_NEAR(document->GetVerticalZoom(), 2540.0 / 7620.0, 1e-12);
}

TEST_F(Camera, TwoUpdatesKeepOneSavedCamera) {
    document->GetDefaultCamera();
    document->UpdateDefaultCamera(nullptr);
    vorn_camera other;
    other.width = 12.0;
    document->UpdateDefaultCamera(&other);
    ENTITY_LIST all;
    // The filter counts the stored cameras alone, whatever else the part holds. A second update
    // must overwrite the first entity, not add another beside it.
    entity_test_filter cameras([](const ENTITY* e) { return is_VORN_CAMERA(e); });
    part()->get_entities(all, &cameras);
    EXPECT_EQ(all.count(), 1);
    EXPECT_DOUBLE_EQ(document->FindCamera()->camera().width, 12.0);
    EXPECT_DOUBLE_EQ(document->GetDefaultCamera().width, 12.0);
}

TEST_F(Camera, TheLoadingViewLeavesTheActiveViewAsItWas) {
    view_3d_CDC shown;
    get_All_Views().set_active(&shown);
    document->GetDefaultCamera();
    // Creating the loading view makes it active; deleting it has to hand that place back, or the
    // list would point at a deleted view.
    delete document->SetDisplayTol();
    EXPECT_EQ(get_All_Views().active(), &shown);
    // A load makes and deletes one too.
    BODY* body = nullptr;
    ASSERT_TRUE(MakeBlock(position(0, 0, 0), position(1, 1, 1), body).ok());
    CMemFile file;
    ASSERT_EQ(document->SaveFile(&file, nullptr), 1);
    file.Seek(0, CFile::begin);
    ASSERT_EQ(document->LoadFile(&file, nullptr), 1);
    EXPECT_EQ(get_All_Views().active(), &shown);
}

} // namespace

namespace {

// Storing the camera in the part (a copy or a save does) is no step of the history: the next
// undo takes back the last command, and the stored camera stays.
TEST_F(DocumentFixture, StoringTheCameraIsNoUndoStep) {
    BODY* block = nullptr;
    ASSERT_TRUE(MakeBlock(position(0, 0, 0), position(10, 10, 10), block).ok());
    document->GetDefaultCamera();
    document->UpdateDefaultCamera(nullptr);
    ASSERT_NE(document->FindCamera(), nullptr);
    // Had storing the camera opened a step, this undo would remove the camera and leave the block
    // standing.
    document->OnEditUndo();
    EXPECT_EQ(part_body_count(part()), 0);
    EXPECT_NE(document->FindCamera(), nullptr);
    EXPECT_TRUE(history_logging());
}

} // namespace
