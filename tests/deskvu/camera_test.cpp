// The document's default camera: fitted to the model, saved in the part, sized for loading.
#include "deskvu_fixture.hxx"

namespace {

using Camera = DocumentFixture;

TEST_F(Camera, AnEmptyDocumentsCameraIsThreeInchesWide) {
    vorn_camera& camera = document->GetDefaultCamera();
    EXPECT_DOUBLE_EQ(camera.width, 76.2);
    EXPECT_DOUBLE_EQ(camera.height, 76.2);
    EXPECT_DOUBLE_EQ(camera.focal_length, 50.0);
}

TEST_F(Camera, TheImageScaleIsFlooredToFourDecimals) {
    struct scale_case {
        double size;
        double scale;
    };
    const scale_case cases[] = {{10.0, 7.0}, {1000.0, 0.07}};
    for (const scale_case& c : cases) {
        document->OnNewDocument();
        BODY* body = nullptr;
        ASSERT_TRUE(MakeBlock(position(0, 0, 0), position(c.size, c.size, c.size), body).ok());
        vorn_camera& camera = document->GetDefaultCamera();
        EXPECT_NEAR(camera.image_scale, c.scale, 1e-12) << c.size;
        EXPECT_NEAR(camera.width, c.size, 1e-5) << c.size;
        EXPECT_NEAR((camera.target - position(c.size / 2, c.size / 2, c.size / 2)).len(), 0.0, 1e-5);
    }
}

TEST_F(Camera, AFlatModelIsSeenFromAtLeastOneAbove) {
    FACE* face = nullptr;
    vector up(0, 0, 1);
    ASSERT_TRUE(MakePlanarFace(position(0, 0, 0), 1e-3, 1e-3, &up, face).ok());
    vorn_camera& camera = document->GetDefaultCamera();
    EXPECT_GE(camera.camera_position.z() - camera.target.z(), 1.0);
}

TEST_F(Camera, TheCameraIsSavedInThePartAndFoundAgain) {
    BODY* body = nullptr;
    ASSERT_TRUE(MakeBlock(position(0, 0, 0), position(10, 10, 10), body).ok());
    EXPECT_EQ(document->FindCamera(), nullptr);
    document->GetDefaultCamera().width = 33.0;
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
    file.Seek(0, CFile::begin);
    ASSERT_EQ(other.LoadFile(&file, nullptr), 1);
    EXPECT_DOUBLE_EQ(other.GetDefaultCamera().width, 33.0); // taken from the saved camera
}

TEST_F(Camera, DirectionsAndTheLoadingView) {
    vorn_camera camera;
    camera.camera_position = position(0, 0, 10);
    CVornDoc::SetDirection(camera, unit_vector(1, 0, 0), unit_vector(0, 0, 1));
    EXPECT_NEAR((camera.camera_position - position(10, 0, 0)).len(), 0.0, 1e-12);
    CVornDoc::SetDirection(camera, unit_vector(0, 0, 1), unit_vector(0, 0, 1)); // parallel: kept
    EXPECT_NEAR((camera.camera_position - position(10, 0, 0)).len(), 0.0, 1e-12);

    EXPECT_EQ(document->SetDisplayTol(), nullptr); // no default camera yet
    document->GetDefaultCamera();
    std::unique_ptr<view3d> view(document->SetDisplayTol());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(get_All_Views().active(), view.get());
    // 76.2 mm at 96 pixels an inch: 288 pixels.
    EXPECT_EQ(view->viewport_width(), 288);
    EXPECT_DOUBLE_EQ(view->camera().width, 76.2);
}

} // namespace
