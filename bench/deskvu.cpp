// The application framework's speed: picking among 10,002 faces (1,667 blocks), a command with
// its undo and redo in a part of 10,000 entities, and saving and loading that part.
#include <benchmark/benchmark.h>

#include <memory>

#include "deskvu.hxx"
#include "drawix.hxx"
#include "hostkit.hxx"
#include "makrin/construction.hxx"
#include "scenor.hxx"
#include "solcore/copy.hxx"
#include "solcore/topology_queries.hxx"

namespace {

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
    block_field() {
        int made = 0;
        for (int i = 0; made < 1667; ++i) {
            BODY* body = nullptr;
            double x = 2.0 * (i % 41), y = 2.0 * (i / 41);
            MakeBlock(position(x, y, 0), position(x + 1, y + 1, 1), body);
            api_gi_display_entity(body);
            ++made;
        }
        ENTITY_LIST all;
        host.document->Part()->get_entities(all);
        for (int i = 0; i < all.count(); ++i) {
            ENTITY_LIST f;
            get_faces(all[i], f);
            faces += f.count();
        }
        vorn_camera camera = view.camera();
        camera.camera_position = position(40, 40, 100);
        camera.target = position(40, 40, 0);
        camera.width = camera.height = 100;
        view.set_camera(camera);
        view.set_viewport(0, 0, 1000, 1000);
    }
};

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

big_part& part_of_lines() {
    static big_part p;
    return p;
}

void BM_MakeBlockUndoRedoInALargePart(benchmark::State& state) {
    big_part& p = part_of_lines();
    p.host.document->Activate();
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
    CMemFile file;
    p.host.document->SaveFile(&file, nullptr);
    int loaded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CDocument host;
        auto target = std::make_unique<CVornDoc>(&host);
        target->SetAutoDisplay(0);
        file.Seek(0, CFile::begin);
        state.ResumeTiming();
        target->LoadFile(&file, nullptr);
        state.PauseTiming();
        loaded = target->Part()->count();
        target.reset();
        state.ResumeTiming();
    }
    p.host.document->Activate();
    state.counters["entities"] = loaded;
}
BENCHMARK(BM_LoadFileOfALargePart)->Unit(benchmark::kMillisecond);

} // namespace
