// Intercept capping over open body boundaries: a round on the fold of an open sheet (a block's
// top and front faces) runs out over free edges at both ends, where no cap of body faces
// exists; each end is closed by a curve laid across the round's face. With the block's end
// face kept at one end, that end is capped by the search and only the other is laid across.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "blend_test_support.hxx"
#include "rondix/blend_one.hxx"
#include "rondix/sheet_face_from_segment.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/options.hxx"
#include "solcore/topology_queries.hxx"

namespace {

// The 10-block (centred on the origin) with every face `keep` refuses taken away: the kept
// faces' edges with a removed face become free edges. `fold` is the edge of the top and front
// faces.
BODY* open_block(const std::function<bool(const position&)>& keep, EDGE*& fold) {
    BODY* b = nullptr;
    EXPECT_TRUE(api_make_cuboid(10, 10, 10, b).ok());
    ENTITY_LIST faces;
    get_faces(b, faces);
    std::vector<FACE*> gone;
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        if (!keep(get_face_box(f).mid())) gone.push_back(f);
    }
    auto each_coedge = [](FACE* f, const std::function<void(COEDGE*)>& visit) {
        for (LOOP* l = f->loop(); l != nullptr; l = l->next()) {
            COEDGE* c0 = l->start();
            COEDGE* c = c0;
            do {
                COEDGE* n = c->next();
                visit(c);
                c = n;
            } while (c != c0);
        }
    };
    for (FACE* f : gone)
        each_coedge(f, [](COEDGE* c) {
            if (COEDGE* p = c->partner(); p != nullptr && p != c) {
                p->set_partner(nullptr);
                c->set_partner(nullptr);
                c->edge()->set_coedge(p);
            }
        });
    for (FACE* f : gone) {
        each_coedge(f, [&](COEDGE* c) {
            // Edges the kept faces still use stay with them.
            if (c->edge()->coedge() != c) c->set_edge(nullptr);
        });
        delete_face(f);
    }
    fold = nullptr;
    ENTITY_LIST edges;
    get_edges(b, edges);
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        position m = e->mid_pos();
        if (std::fabs(m.y() + 5) < 1e-9 && std::fabs(m.z() - 5) < 1e-9) fold = e;
    }
    return b;
}

struct sheet_result {
    bool ok = false;
    std::string error;
    body_counts counts;
    int without_geometry = 0;
    int quarter_arcs = 0;  // circular edges of radius 1 spanning a quarter turn
};

sheet_result round_the_fold(const std::function<bool(const position&)>& keep, int new_capping) {
    sheet_result r;
    EDGE* fold = nullptr;
    BODY* blank = open_block(keep, fold);
    EXPECT_NE(fold, nullptr);
    if (fold == nullptr) return r;
    set_const_round(fold, 1.0);
    ENTITY_LIST list;
    list.add(find_blend(fold));
    BODY* sheet = nullptr;
    bl_new_capping.push(new_capping);
    outcome got = api_frame("round_the_fold", [&] { sheet = make_sheet_from_blend_list(list); });
    bl_new_capping.pop();
    r.ok = got.ok();
    r.error = got.error_ident();
    if (sheet != nullptr) {
        r.counts = count_body(sheet);
        ENTITY_LIST edges;
        get_edges(sheet, edges);
        for (int i = 0; i < edges.count(); ++i) {
            auto* e = static_cast<EDGE*>(edges[i]);
            if (e->geometry() == nullptr) {
                ++r.without_geometry;
                continue;
            }
            const curve& c = e->geometry()->equation();
            if (c.type() != ellipse_type) continue;
            const auto& el = static_cast<const ellipse&>(c);
            interval range = e->param_range();
            bool fwd = e->sense() == FORWARD;
            double length = c.length(fwd ? range.start_pt() : -range.end_pt(), fwd ? range.end_pt() : -range.start_pt());
            if (std::fabs(el.major_axis().len() - 1.0) < 1e-9 && std::fabs(length - rounded_quarter_turn) < 1e-6)
                ++r.quarter_arcs;
        }
        sheet->lose();
    }
    blank->lose();
    return r;
}

}  // namespace

TEST(InterceptCappingFallback, RoundOnAFoldEndsAcrossItsFaceAtFreeEdges) {
    struct model_case {
        const char* name;
        std::function<bool(const position&)> keep;
        body_counts counts;
    } cases[] = {
        {"top and front", [](const position& m) { return m.z() > 4 || m.y() < -4; }, {1, 4, 4}},
        {"with one end face", [](const position& m) { return m.z() > 4 || m.y() < -4 || m.x() < -4; }, {1, 4, 4}},
    };
    for (const model_case& c : cases) {
        sheet_result own = round_the_fold(c.keep, 0);
        sheet_result capped = round_the_fold(c.keep, 1);
        EXPECT_TRUE(own.ok) << c.name << " " << own.error;
        EXPECT_TRUE(capped.ok) << c.name << " " << capped.error;
        EXPECT_TRUE(capped.counts == c.counts) << c.name << " " << capped.counts.faces << " " << capped.counts.edges
                                               << " " << capped.counts.vertices;
        EXPECT_TRUE(own.counts == capped.counts) << c.name;
        EXPECT_EQ(capped.without_geometry, 0) << c.name;
        // Both ends are the round's quarter-circle sections, as the builder's own trim gives.
        EXPECT_EQ(capped.quarter_arcs, 2) << c.name;
        EXPECT_EQ(own.quarter_arcs, 2) << c.name;
    }
}
