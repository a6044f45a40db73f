// The Qt front end's drawing through its QImage device (offscreen): a paint of a 1280 x 800
// view of 1,667 blocks (10,002 faces), and one rubber-band mouse move of the line tool with the
// erase and draw of its line and the paint and blit that follow it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <fstream>
#include <memory>

#include "deskvu.hxx"
#include "document_window.hxx"
#include "host_application.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"
#include "view_widget.hxx"

namespace {

constexpr int view_width = 1280, view_height = 800;
constexpr int block_count = 1667;

struct scene {
    QTemporaryDir folder;
    qt_host_app app;
    document_window* window = nullptr;
    QImage screen{view_width, view_height, QImage::Format_RGB32};
    int faces = 0;

    scene() {
        QString profile = folder.filePath("bench.ini");
        std::ofstream(profile.toStdString()) << "[VORN]\nBackgroundColor=white\n";
        if (!app.start(profile)) return;
        window = app.new_window();
        window->set_discard_on_close(true);
        window->view()->set_client_size(view_width, view_height);
        // Unit blocks two units apart on a square grid.
        for (int i = 0; i < block_count; ++i) {
            double x = 2.0 * (i % 41), y = 2.0 * (i / 41);
            BODY* block = nullptr;
            if (MakeBlock(position(x, y, 0), position(x + 1, y + 1, 1), block).ok()) {
                ENTITY_LIST list;
                get_faces(block, list);
                faces += list.count();
            }
        }
        window->run_command(ID_VIEW_ISOMETRIC);
        window->run_command(ID_VIEW_ISOMETRIC + 9); // zoom all
        window->view()->render();
    }
    // The paint of the widget: the view drawn into its image, the image blitted.
    void paint() {
        window->view()->render();
        QPainter painter(&screen);
        painter.drawImage(0, 0, window->view()->image());
    }
};

scene& the_scene() {
    static scene s;
    return s;
}

void BM_PaintView(benchmark::State& state) {
    scene& s = the_scene();
    if (s.window == nullptr) {
        state.SkipWithError("the front end did not start");
        return;
    }
    for (auto _ : state) {
        s.paint();
        benchmark::ClobberMemory();
    }
    state.counters["faces"] = s.faces;
    state.counters["pixels"] = view_width * view_height;
}
BENCHMARK(BM_PaintView)->Unit(benchmark::kMillisecond);

void BM_RubberBandMove(benchmark::State& state) {
    scene& s = the_scene();
    if (s.window == nullptr) {
        state.SkipWithError("the front end did not start");
        return;
    }
    CVornView* view = s.window->view()->vorn_view();
    s.app.set_tool(std::make_unique<LineTool>(), 1);
    view->OnMouseMove(0, CPoint(400, 300));
    view->OnLButtonDown(0, CPoint(400, 300));
    view->OnLButtonUp(0, CPoint(400, 300));
    int k = 0;
    for (auto _ : state) {
        // The line's old picture is drawn again (erased) and the new one drawn; the widget then
        // paints and blits.
        ++k;
        view->OnMouseMove(0, CPoint(600 + (k % 2) * 40, 500 - (k % 2) * 30));
        s.paint();
        benchmark::ClobberMemory();
    }
    s.app.clear_tools();
    state.counters["faces"] = s.faces;
}
BENCHMARK(BM_RubberBandMove)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
