// Step bodies over blank faces: the nested trace with the blank face as start face, tidied so
// that the capping face's own coedges and those beside the faces it was cut along run in loops
// of their own, and completed on the blank face's surface; a dangling trace cut back to where
// it left a capping sheet; vertex records following the edges that stay.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "blend_test_support.hxx"
#include "blended_body_checks.hxx"
#include "crossor/intersections.hxx"
#include "rondix/capping_assembly.hxx"
#include "rondix/capping_info.hxx"
#include "rondix/capping_states.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/efint_lookup.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"

namespace {

class capping_blank_step_body : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(initialize_blending(), 1); }
    void TearDown() override { terminate_blending(); }
};

FACE* face_of(COEDGE* c) { return c->loop()->face(); }

std::vector<COEDGE*> loop_coedges(LOOP* l) {
    std::vector<COEDGE*> all;
    COEDGE* c = l->start();
    for (int n = 0; c != nullptr && n < 1000; ++n) {
        all.push_back(c);
        c = c->next();
        if (c == l->start()) break;
    }
    return all;
}

// A face without surface holding one loop that runs out along the points and back: out[i]
// from p[i] to p[i + 1], back[i] its partner; the loop is out[0] .. out[n-1], back[n-1] ..
// back[0], so the last edge is a dead end at its far point.
struct spike_chain {
    BODY* body = nullptr;
    std::vector<VERTEX*> vertices;
    std::vector<COEDGE*> out, back;
    explicit spike_chain(const std::vector<position>& p) {
        for (const position& q : p) vertices.push_back(new VERTEX(new APOINT(q)));
        for (size_t i = 0; i + 1 < p.size(); ++i) {
            auto* e = new EDGE(vertices[i], vertices[i + 1], new STRAIGHT(p[i], normalise(p[i + 1] - p[i])), FORWARD);
            vertices[i]->add_edge(e);
            vertices[i + 1]->add_edge(e);
            auto* o = new COEDGE(e, FORWARD);
            auto* b = new COEDGE(e, REVERSED);
            o->set_partner(b);
            b->set_partner(o);
            out.push_back(o);
            back.push_back(b);
        }
        std::vector<COEDGE*> ring = out;
        for (size_t i = back.size(); i-- > 0;) ring.push_back(back[i]);
        for (size_t i = 0; i < ring.size(); ++i) {
            ring[i]->set_next(ring[(i + 1) % ring.size()]);
            ring[(i + 1) % ring.size()]->set_previous(ring[i]);
        }
        auto* loop = new LOOP(ring.front());
        for (COEDGE* c : ring) c->set_owner(loop);
        body = new BODY(new LUMP(new SHELL(new FACE(loop))));
    }
    ~spike_chain() { cap_delete_body(body); }
    spike_chain(const spike_chain&) = delete;
    spike_chain& operator=(const spike_chain&) = delete;
};

BODY* bare_sheet() { return new BODY(new LUMP(new SHELL(new FACE()))); }
FACE* face_in(BODY* b) { return b->lump()->shell()->first_face(); }

} // namespace

// On the concave L's open end the step over the end face (its wall as face) gives the cap: the
// capping face on the end face's own surface, bounded by the quarter arc and the two corner
// edges (area 1 - pi/4), its coedges completed (no capping information left), in a loop of its
// own apart from the coedges beside the walls and the sheet face.
TEST_F(capping_blank_step_body, the_step_over_the_end_face_gives_the_capping_face_on_its_surface) {
    outcome got = api_frame("step", [&] {
        open_concave_end fx;
        ASSERT_NE(fx.open, nullptr);
        position P = fx.open->start_pos();
        COEDGE* body_coedge = fx.end_face_coedge_at(P);
        ASSERT_NE(body_coedge, nullptr);
        FACE* end_face = face_of(body_coedge);
        cap_info info(fx.base, fx.sheet, nullptr, fx.sheet_face, /*acwise=*/1, /*convex=*/0,
                      box(position(-30, -30, -30), position(30, 30, 30)), nullptr);
        external_cap_state root(P, face_of(body_coedge->partner()), end_face, &info, nullptr, nullptr);
        BODY* step = cap_make_step_body(&root);
        ASSERT_NE(step, nullptr);
        int completed = 0, beside_sheet = 0;
        double area = 0.0;
        ENTITY_LIST faces;
        get_faces(step, faces);
        for (int i = 0; i < faces.count(); ++i) {
            auto* f = static_cast<FACE*>(faces[i]);
            for (LOOP* l = f->loop(); l != nullptr; l = l->next()) {
                std::vector<COEDGE*> cycle = loop_coedges(l);
                int internal = 0, external = 0;
                for (COEDGE* c : cycle) {
                    ATT_CAP_INFO* ci = find_cap_att(c);
                    if (ci == nullptr) continue;
                    ci->external() ? ++external : ++internal;
                    beside_sheet += ci->face() == fx.sheet_face;
                }
                // No loop mixes the two kinds: the tidy relinked them apart.
                EXPECT_TRUE(internal == 0 || external == 0);
            }
            if (f->geometry() == nullptr) continue;
            ++completed;
            EXPECT_EQ(f->geometry(), end_face->geometry());
            ATT_CAP_INFO* marker = find_cap_att(f);
            ASSERT_NE(marker, nullptr);
            EXPECT_EQ(marker->face(), end_face);
            ASSERT_EQ(loop_coedges(f->loop()).size(), 3u);
            for (COEDGE* c : loop_coedges(f->loop())) EXPECT_EQ(find_cap_att(c), nullptr);
            double accuracy = 0.0;
            EXPECT_TRUE(api_ent_area(f, 1e-10, area, accuracy).ok());
        }
        COEDGE* other = nullptr;
        EXPECT_EQ(cap_find_vertex_switch(step), nullptr);
        EXPECT_EQ(cap_find_loop_switch(step, other), nullptr);
        EXPECT_EQ(completed, 1);
        EXPECT_EQ(beside_sheet, 1);
        EXPECT_NEAR(area, 1 - M_PI / 4, 1e-6);
        cap_delete_body(step);
    });
    ASSERT_TRUE(got.ok()) << got.error_ident();
}

// A trace that ran on beside a capping sheet's faces is cut back to where it left them: each
// dead-end edge whose other side lies beside the capping sheet goes with its far vertex, while
// the chain still doubles back.
TEST_F(capping_blank_step_body, dangling_edges_beside_the_capping_sheet_are_removed) {
    struct dangling_case {
        const char* name;
        int edges;
        int acwise;
        std::vector<int> beside_sheet; // the edges whose far side lies beside the capping sheet
        int removed;
    };
    const dangling_case cases[] = {
        {"one dead end", 2, 1, {1}, 1},
        {"two edges doubling back", 3, 1, {1, 2}, 2},
        {"the chain stops at an edge beside the blank", 3, 1, {2}, 1},
        {"traced backwards", 3, 0, {1, 2}, 2},
        {"a dead end beside the blank stays", 2, 1, {}, 0},
    };
    for (const dangling_case& k : cases) {
        SCOPED_TRACE(k.name);
        outcome got = api_frame("dangling", [&] {
            std::vector<position> points;
            for (int i = 0; i <= k.edges; ++i) points.emplace_back(i, i * i, 0);
            spike_chain chain(points);
            BODY* capping_sheet = bare_sheet();
            BODY* blank = bare_sheet();
            for (int i = 0; i < k.edges; ++i) {
                bool beside = false;
                for (int j : k.beside_sheet) beside = beside || j == i;
                // The dead end's far side: the partner of the coedge removed.
                COEDGE* far_side = k.acwise ? chain.back[static_cast<size_t>(i)] : chain.out[static_cast<size_t>(i)];
                new ATT_CAP_INFO(far_side, face_in(beside ? capping_sheet : blank));
            }
            size_t last = static_cast<size_t>(k.edges - 1);
            COEDGE* c = k.acwise ? chain.out[last] : chain.back[last];
            VERTEX* tip = chain.vertices.back();
            int removed = cap_remove_dangling_edges(c, k.acwise, capping_sheet);
            EXPECT_EQ(removed, k.removed);
            EXPECT_EQ(tip->is_lost(), k.removed > 0);
            // The edges left still form one loop that runs out and back.
            LOOP* l = face_in(chain.body)->loop();
            EXPECT_EQ(static_cast<int>(loop_coedges(l).size()), 2 * (k.edges - k.removed));
            VERTEX* new_tip = chain.vertices[static_cast<size_t>(k.edges - k.removed)];
            EXPECT_FALSE(new_tip->is_lost());
            EXPECT_GE(new_tip->count_edges(), 1);
            cap_delete_body(capping_sheet);
            cap_delete_body(blank);
        });
        ASSERT_TRUE(got.ok()) << got.error_ident();
    }
}

// Where a pass separates the cycles round a vertex, the vertex's edge-face records follow the
// edges that stay: a record naming an edge round the vertex from the coedge given first is lost,
// and an edge round it from the second gives the vertex its record for a face it had none for.
TEST_F(capping_blank_step_body, vertex_records_move_to_the_edges_that_stay) {
    outcome got = api_frame("records", [&] {
        spike_chain gone({position(0, 0, 0), position(1, 0, 0)});
        spike_chain kept({position(0, 0, 0), position(0, 1, 0)});
        // One vertex at the origin for both spikes.
        VERTEX* v = gone.vertices[0];
        EDGE* kept_edge = kept.out[0]->edge();
        VERTEX* old = kept.vertices[0];
        old->delete_edge(kept_edge);
        kept_edge->set_start(v);
        v->add_edge(kept_edge);
        old->lose();
        BODY* blank = nullptr;
        ASSERT_TRUE(api_make_cuboid(1, 1, 1, blank).ok());
        ENTITY_LIST faces;
        get_faces(blank, faces);
        auto* f = static_cast<FACE*>(faces[0]);
        auto* g = static_cast<FACE*>(faces[1]);
        auto record_at = [&](EDGE* e, FACE* face) {
            auto* r = new edge_face_int(
                nullptr, e, new curve_surf_int(nullptr, v->geometry()->coords(), 0.0, curve_unknown, curve_unknown));
            r->vertex = v;
            new ATTRIB_EFINT(e, face, r, e->start_param(), e->end_param());
            return r;
        };
        edge_face_int* on_gone = record_at(gone.out[0]->edge(), f);
        new ATTRIB_EFINT(v, f, on_gone, 0, 0);
        edge_face_int* on_kept = record_at(kept_edge, g);
        ASSERT_EQ(find_vfint(v, g), nullptr);
        cap_move_vertex_efints(gone.out[0], kept.out[0]);
        EXPECT_EQ(find_vfint(v, f), nullptr);
        ATTRIB_EFINT* moved = find_vfint(v, g);
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(moved->int_list(), on_kept);
        // A second call finds the record there and adds none.
        cap_move_vertex_efints(gone.out[0], kept.out[0]);
        int records = 0;
        for (ATTRIB* a = find_attrib(v, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE); a != nullptr;
             a = find_next_attrib(a, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE))
            ++records;
        EXPECT_EQ(records, 1);
        blank->lose();
    });
    ASSERT_TRUE(got.ok()) << got.error_ident();
}

// On the search's path: capping the concave L's open end from the open coedge's start, the
// root's step body over the end face gives the cap (its steps run across the traced capping
// face, no walk along the end face's boundary is needed) and the sheet gets the capping face of
// area 1 - pi/4 on the end face's plane beside the arc, as the walks give it.
TEST_F(capping_blank_step_body, the_search_caps_the_concave_end_by_the_traced_capping_face) {
    int result = -1, faces = 0, planar = 0, open_edges = -1, nodes = 0, on_end_surface = 0, markers = -1;
    double cap_area = 0.0;
    std::string trace, fault;
    outcome got = api_frame("cap", [&] {
        open_concave_end fx;
        ASSERT_NE(fx.open, nullptr);
        COEDGE* body_coedge = fx.end_face_coedge_at(fx.open->start_pos());
        ASSERT_NE(body_coedge, nullptr);
        SURFACE* end_surface = face_of(body_coedge)->geometry();
        cap_info info(fx.base, fx.sheet, nullptr, fx.sheet_face, /*acwise=*/1, /*convex=*/0,
                      box(position(-30, -30, -30), position(30, 30, 30)), nullptr);
        cap_scorer first;
        ENTITY_LIST coedges;
        trace = captured_trace("blend1", 30,
                               [&] { result = cap_open_coedge(fx.open, body_coedge, &info, &first, coedges, nodes); });
        ENTITY_LIST fs;
        get_faces(fx.sheet, fs);
        faces = fs.iteration_count();
        planar = planar_faces(fx.sheet, cap_area);
        open_edges = edges_without_geometry(fx.sheet);
        // The capping face is the step body's own, completed on the end face's surface.
        for (int i = 0; i < fs.count(); ++i) on_end_surface += static_cast<FACE*>(fs[i])->geometry() == end_surface;
        // No capping marker is left on the sheet's faces, loops, coedges or vertices.
        markers = 0;
        ENTITY_LIST all;
        get_faces(fx.sheet, all);
        get_coedges(fx.sheet, all);
        get_vertices(fx.sheet, all);
        for (int i = 0; i < all.count(); ++i) {
            markers += find_cap_att(all[i]) != nullptr;
            if (is_FACE(all[i]))
                for (LOOP* l = static_cast<FACE*>(all[i])->loop(); l != nullptr; l = l->next())
                    markers += find_cap_att(l) != nullptr;
        }
        fault = sheet_fault(fx.sheet);
    });
    ASSERT_TRUE(got.ok()) << got.error_ident();
    EXPECT_EQ(result, 1);
    EXPECT_NE(trace.find("cap laid in by the capping-body merge"), std::string::npos);
    EXPECT_EQ(on_end_surface, 1);
    EXPECT_EQ(markers, 0);
    EXPECT_EQ(fault, "");
    EXPECT_NE(trace.find("capping step across face"), std::string::npos);
    EXPECT_EQ(trace.find("capping step along the boundary"), std::string::npos);
    // The root and its across child.
    EXPECT_EQ(nodes, 2);
    EXPECT_EQ(faces, 3);
    EXPECT_EQ(planar, 2);
    EXPECT_EQ(open_edges, 0);
    // The new cap and the builder's at the other end.
    EXPECT_NEAR(cap_area, 2 * (1 - M_PI / 4), 1e-6);
}
