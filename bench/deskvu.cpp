// The application framework's speed: picking among 10,002 faces (1,667 blocks), a command with
// its undo and redo in a part of 10,000 entities, saving and loading that part, drawing a
// 1024 x 768 view of a sphere and of 1,667 blocks, a rubber-band update of a 30-position
// spline, and an image row of 1,920 pixels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "deskvu.hxx"
#include "drawix.hxx"
#include "hostkit.hxx"
#include "makrin/construction.hxx"
#include "scenor.hxx"
#include "solcore/copy.hxx"
#include "solcore/topology_queries.hxx"

namespace {

// The order of members matters: the document is built with a pointer to the host, so the host must
// come first, and on destruction the document goes before the host and the application object.
struct framework_host {
    CWinApp app;
    CDocument host;
    std::unique_ptr<CVornDoc> document = std::make_unique<CVornDoc>(&host);
};

// 1,667 unit blocks on a 41 x 41 grid (and a few more), each displayed.
struct block_field {
    framework_host host;
    view3d view;
    int faces = 0;
    // MakeBlock is given no document, yet the blocks are then counted in this host's part, so the
    // host must already be in place when the loop runs. That is why it is the first member.
    block_field() {
        int made = 0;
        for (int i = 0; made < 1667; ++i) {
            BODY* body = nullptr;
            // The remainder gives the column and the quotient the row, at a spacing of 2 that
            // leaves gaps of 1 between blocks. Block 840, for example, is column 20 of row 20, at
            // (40, 40).
            double x = 2.0 * (i % 41), y = 2.0 * (i / 41);
            MakeBlock(position(x, y, 0), position(x + 1, y + 1, 1), body);
            api_gi_display_entity(body);
            ++made;
        }
        // Faces are counted from the part itself, so the counter shows what was really built: 6 *
        // 1667 = 10,002 if each block has its six faces.
        ENTITY_LIST all;
        host.document->Part()->get_entities(all);
        for (int i = 0; i < all.count(); ++i) {
            ENTITY_LIST f;
            get_faces(all[i], f);
            faces += f.count();
        }
        // The camera looks straight down at (40, 40) and shows 100 units across 1000 pixels, which
        // is 10 pixels to a unit and takes in the whole grid.
        vorn_camera camera = view.camera();
        camera.camera_position = position(40, 40, 100);
        camera.target = position(40, 40, 0);
        camera.width = camera.height = 100;
        view.set_camera(camera);
        view.set_viewport(0, 0, 1000, 1000);
    }
};

// The field is built on the first call and kept until the program ends, so repeated runs of the
// benchmark do not build it again.
block_field& field() {
    static block_field f;
    return f;
}

void BM_PickFacesAmongBlocks(benchmark::State& state) {
    block_field& f = field();
    int hits = 0;
    for (auto _ : state) {
        ENTITY_LIST faces;
        api_gi_pick_faces(pick_event(505, 495, 1, &f.view), faces); // over the block at (40, 40)
        // The pixel is 5 to the right of and 5 above the view's centre (500, 500), that is at
        // (40.5, 40.5), the middle of that block.
        hits = faces.count();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["faces"] = f.faces;
    state.counters["hits"] = hits;
}
BENCHMARK(BM_PickFacesAmongBlocks)->Unit(benchmark::kMillisecond);

// A part of 10,000 line edges.
struct big_part {
    framework_host host;
    big_part() {
        for (int i = 0; i < 10000; ++i) {
            EDGE* edge = nullptr;
            MakeLine(position(i, 0, 0), position(i, 1, 0), edge);
        }
    }
};

// The undo, save and load benchmarks share this one part, so each must leave it with its 10,000
// edges.
big_part& part_of_lines() {
    static big_part p;
    return p;
}

void BM_MakeBlockUndoRedoInALargePart(benchmark::State& state) {
    big_part& p = part_of_lines();
    // MakeBlock names no document, and others may have been made since this one, so it is
    // activated before the commands run.
    p.host.document->Activate();
    // The timed steps take the part from 10,000 entities to 10,001, back to 10,000 and to 10,001
    // again. The undo in the pause removes the block once more, so every pass starts from the same
    // size.
    for (auto _ : state) {
        BODY* body = nullptr;
        MakeBlock(position(0, 0, 5), position(1, 1, 6), body);
        p.host.document->OnEditUndo();
        p.host.document->OnEditRedo();
        state.PauseTiming();
        p.host.document->OnEditUndo(); // keep the part at 10,000 entities
        state.ResumeTiming();
    }
    state.counters["entities"] = p.host.document->Part()->count();
}
BENCHMARK(BM_MakeBlockUndoRedoInALargePart)->Unit(benchmark::kMillisecond);

void BM_SaveFileOfALargePart(benchmark::State& state) {
    big_part& p = part_of_lines();
    long bytes = 0;
    for (auto _ : state) {
        // Each pass writes to a new, empty file, so the growth of the file's memory is timed and
        // the length is that of a single save.
        CMemFile file;
        p.host.document->SaveFile(&file, nullptr);
        bytes = file.GetLength();
    }
    state.counters["entities"] = p.host.document->Part()->count();
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveFileOfALargePart)->Unit(benchmark::kMillisecond);

void BM_LoadFileOfALargePart(benchmark::State& state) {
    big_part& p = part_of_lines();
    // The part is saved once, before the timing, and every pass reads the same bytes.
    CMemFile file;
    p.host.document->SaveFile(&file, nullptr);
    int loaded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CDocument host;
        auto target = std::make_unique<CVornDoc>(&host);
        // Automatic display is turned off so that the time is for loading and not for drawing what
        // was loaded.
        target->SetAutoDisplay(0);
        // The save leaves the file's position at the end of what it wrote, and each load moves it
        // too, so it is rewound before every load.
        file.Seek(0, CFile::begin);
        state.ResumeTiming();
        target->LoadFile(&file, nullptr);
        state.PauseTiming();
        loaded = target->Part()->count();
        // The reset puts the document's destruction inside the pause, and before that of the host
        // it points to; left to the end of the scope, it would be timed.
        target.reset();
        state.ResumeTiming();
    }
    // Other documents were created and destroyed in the loop, so the shared part's document is
    // made active again.
    p.host.document->Activate();
    state.counters["entities"] = loaded;
}
BENCHMARK(BM_LoadFileOfALargePart)->Unit(benchmark::kMillisecond);

// A document shown in a 1024 x 768 memory window through a framework view.
struct shown_document {
    // Each member is built on the one before it: the window points to the host's document and the
    // view to the window. Reordering them would use a member before it exists.
    framework_host host;
    CView window{&host.host};
    std::unique_ptr<CVornView> view;
    explicit shown_document(const position& eye) {
        window.client_rect = CRect(0, 0, 1024, 768);
        view = std::make_unique<CVornView>(&window);
        view->OnInitialUpdate(host.document.get());
        view->OnSize(0, 1024, 768);
        draw();
        vorn_camera camera = view->GetView3d()->camera();
        camera.target = position(0, 0, 0);
        camera.camera_position = eye;
        camera.up = unit_vector(0, 0, 1);
        // The field of view grows with the distance to the eye. For the sphere's eye (30, -60, 45)
        // the distance is about 80.8 and the view 59 units wide, enough for its diameter of 40.
        camera.width = camera.height = 2.2 * (eye - position(0, 0, 0)).len() / 3.0;
        view->GetView3d()->set_camera(camera);
    }
    void draw() {
        CDC* dc = window.GetDC();
        view->OnDraw(dc);
        window.ReleaseDC(dc);
    }
    // The sum covers the display lists that this view's context holds for the part's entities, so
    // it shows how much each draw has to work through. The cast is unchecked and relies on the
    // context being a display_list_context.
    std::size_t polylines() const {
        auto* context = static_cast<display_list_context*>(host.document->FindRenderingContext(view->GetView3d()));
        ENTITY_LIST all;
        host.document->Part()->get_entities(all);
        std::size_t n = 0;
        for (int i = 0; i < all.count(); ++i) n += context->display_list(all[i]).size();
        return n;
    }
};

void BM_OnDrawOfASphere(benchmark::State& state) {
    // The document and its view are made before the sphere, so that the sphere lands in this
    // document's part.
    shown_document shown(position(30, -60, 45));
    BODY* sphere = nullptr;
    MakeSphere(position(0, 0, 0), 20.0, sphere);
    shown.host.document->UpdateEntityCB(sphere); // its display list for the view's direction
    for (auto _ : state) shown.draw();
    state.counters["polylines"] = static_cast<double>(shown.polylines());
}
BENCHMARK(BM_OnDrawOfASphere)->Unit(benchmark::kMillisecond);

void BM_OnDrawOf1667Blocks(benchmark::State& state) {
    shown_document shown(position(40, -80, 90));
    for (int i = 0; i < 1667; ++i) {
        BODY* body = nullptr;
        // This is the grid of block_field shifted by -41 both ways, which centres it on the
        // camera's target at the origin.
        double x = 2.0 * (i % 41) - 41, y = 2.0 * (i / 41) - 41;
        MakeBlock(position(x, y, 0), position(x + 1, y + 1, 1), body);
    }
    int faces = 0;
    ENTITY_LIST all;
    shown.host.document->Part()->get_entities(all);
    for (int i = 0; i < all.count(); ++i) {
        ENTITY_LIST f;
        get_faces(all[i], f);
        faces += f.count();
    }
    for (auto _ : state) shown.draw();
    state.counters["faces"] = faces;
    state.counters["polylines"] = static_cast<double>(shown.polylines());
}
BENCHMARK(BM_OnDrawOf1667Blocks)->Unit(benchmark::kMillisecond);

// A 1024 x 768 window-bound view drawing into a memory context.
struct painted_view {
    // The context is declared before the view because the view is handed its address, and so it
    // also outlives the view.
    CDC paint{1024, 768};
    view_3d_CDC view;
    painted_view() {
        view.set_viewport(0, 0, 1024, 768);
        vorn_camera camera;
        camera.camera_position = position(0, 0, 50);
        // 40 by 30 units on 1024 by 768 pixels gives 25.6 pixels to a unit both ways, so shapes
        // are not stretched.
        camera.width = 40;
        camera.height = 30;
        view.set_camera(camera);
        view.SetPixelsPerUnit(1, 1);
        view.SetDC(&paint);
    }
};

void BM_SplineRubberbandUpdate(benchmark::State& state) {
    painted_view painted;
    rubberband_spline spline;
    for (int i = 0; i < 30; ++i) spline.add_position(position(-15 + i, 5 * std::sin(0.4 * i), 0));
    spline.start(pick_event(900, 300, 0, &painted.view));
    int x = 900;
    for (auto _ : state) {
        // The pointer jumps between 900 and 910, so every update gets a position different from
        // the last and has a changed curve to draw.
        x = x == 900 ? 910 : 900;
        spline.update(pick_event(x, 300, 0, &painted.view));
    }
    // The count is read before stop(), while the rubber band is still active.
    state.counters["display_points"] = spline.display_count();
    spline.stop();
}
BENCHMARK(BM_SplineRubberbandUpdate)->Unit(benchmark::kMicrosecond);

void BM_DrawScanlineOf1920Pixels(benchmark::State& state) {
    CDC paint(1920, 4, 96, 96, 24);
    view_3d_CDC view;
    view.SetPixelsPerUnit(1, 1);
    view.SetDC(&paint);
    std::vector<int> row(1920);
    // The largest value is 1919 * 66051 = 126,751,869, which fits in an int, and no two pixels of
    // the row are equal.
    for (int i = 0; i < 1920; ++i) row[static_cast<std::size_t>(i)] = i * 0x010203;
    // The image is opened once before the loop and closed once after it, so only the scanline
    // calls are timed; each pass draws the same row again.
    view.image_start(0, 0, 1920, 1);
    for (auto _ : state) view.draw_scanline(0, 1, 1920, row.data());
    view.image_end();
    state.counters["pixels"] = 1920;
}
BENCHMARK(BM_DrawScanlineOf1920Pixels)->Unit(benchmark::kMicrosecond);

} // namespace
