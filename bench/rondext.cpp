// Benchmarks of advanced blending: a face support's imprint of a spring across the wiggle
// surface's top face, the change points of an edge support on a rolling-ball blend, and the
// root finder on a function with ten roots. Each reports the interferences or roots found.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "makrin.hxx"
#include "rondext.hxx"
#include "rondix/blend_attrib.hxx"
#include "solcore/attrib.hxx"
#include "solcore/blend_splines.hxx"
#include "solcore/copy.hxx"
#include "solcore/curve_functions.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/plane.hxx"
#include "solcore/spline.hxx"
#include "solcore/straight.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

namespace {

struct started_library {
    started_library() { initialize_advanced_blending(); }
    ~started_library() { terminate_advanced_blending(); }
};

int interference_count(const support_entity* s) {
    int n = 0;
    for (blend_int* i = s->interferences(); i; i = i->next()) ++n;
    return n;
}

void clear_interferences(support_entity* s) {
    if (s->interferences()) s->interferences()->delete_all();
    s->set_interferences(nullptr);
}

// The spline top face of a 10 x 10 x 5 wiggle, with a face support whose spring is the top
// surface's parameter line across its middle.
void BM_FaceSupportImprintOnWiggleTop(benchmark::State& state) {
    started_library started;
    BODY* body = nullptr;
    api_wiggle(10, 10, 5, 1, -1, 1, -1, 1, body);
    ENTITY_LIST faces;
    get_faces(body, faces);
    FACE* top = nullptr;
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        if (f->geometry() && f->geometry()->equation().type() == spline_type) top = f;
    }
    auto* att = new ATT_BL_ENT(body);
    ENTITY* entities[] = {top};
    att->set_entities(1, entities);
    const surface& sf = top->geometry()->equation();
    curve* across = sf.u_param_line(sf.param_range_v().mid_pt());
    att->set_geometry(new blend_geom_par(att, new plane(position(), unit_vector(0, 0, 1)), 0, resabs));
    support_entity* s = att->support();
    s->set_spring(new bl_point_curve(across, nullptr, nullptr), 0);
    int found = 0;
    for (auto _ : state) {
        clear_interferences(s);
        s->imprint();
        found = interference_count(s);
        benchmark::DoNotOptimize(found);
    }
    state.counters["interferences"] = found;
    body->lose();
    flush_lost_entities();
}
BENCHMARK(BM_FaceSupportImprintOnWiggleTop)->Unit(benchmark::kMillisecond);

// The edge y = 0, z = 0 of a 10-cube as the support of a rolling ball of radius 1 in the
// corner of its two faces; the change points are sought on both faces beside the edge.
void BM_EdgeChangePointsOnRollingBall(benchmark::State& state) {
    started_library started;
    BODY* body = nullptr;
    api_solid_block(position(0, 0, 0), position(10, 10, 10), body);
    change_body_trans(body, nullptr);
    ENTITY_LIST edges;
    get_edges(body, edges);
    EDGE* edge = nullptr;
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        if ((e->mid_pos() - position(5, 0, 0)).len() < 1e-9) edge = e;
    }
    plane floor(position(0, 0, 0), unit_vector(0, 0, 1));
    plane wall(position(0, 0, 0), unit_vector(0, 1, 0));
    straight spine(position(0, 1, 1), unit_vector(1, 0, 0));
    auto* def = new rb_blend_spl_sur(floor, wall, nullptr, nullptr, spine, interval(-1, 11), 1.0, 1.0, 0, 0);
    def->make_approximating_surface(0.0, nullptr, 0.0, box());
    auto* blend_surface = new spline(def);
    auto* att = new ATT_BL_ENT(body);
    ENTITY* entities[] = {edge};
    att->set_entities(1, entities);
    auto* g = new blend_geom_spl(att, blend_surface, def, resabs);
    g->set_first_at_u0(1);
    att->set_geometry(g);
    auto* s = static_cast<support_edge*>(att->support());
    s->set_edge_dir(bl_ed_with);
    auto* along = new straight(position(0, 0, 0), unit_vector(1, 0, 0), 1.0);
    along->limit(interval(-1, 11));
    s->set_spring(new bl_point_curve(along, nullptr, nullptr), 0);
    s->set_ed_help(new ed_help_pt(def, 0, 0));
    int found = 0;
    for (auto _ : state) {
        clear_interferences(s);
        s->imprint_vertex_pts();
        s->imprint_face_pts();
        found = interference_count(s);
        benchmark::DoNotOptimize(found);
    }
    state.counters["interferences"] = found;
    body->lose();
    flush_lost_entities();
}
BENCHMARK(BM_EdgeChangePointsOnRollingBall)->Unit(benchmark::kMillisecond);

// sin t over (0.5, 10 pi + 0.5): ten roots, alternately falling and rising.
class sine_function : public CURVE_FUNCTION {
public:
    explicit sine_function(BOUNDED_CURVE* bc) : CURVE_FUNCTION(bc, resnor) {}
    CURVE_FVAL& curve_fval(CVEC& c) override {
        double t = c.t();
        value_.overwrite_cvec(c, std::sin(t), std::cos(t), -std::sin(t), 3);
        return value_;
    }

private:
    CURVE_FVAL value_;
};

void BM_SeekTenRoots(benchmark::State& state) {
    straight line(position(0, 0, 0), unit_vector(1, 0, 0));
    BOUNDED_CURVE bc(&line, interval(0, 40));
    int roots = 0;
    for (auto _ : state) {
        sine_function fn(&bc);
        std::unique_ptr<FVAL> low(fn.fval(0.5, 'U')->copy());
        std::unique_ptr<FVAL> high(fn.fval(10 * M_PI + 0.5, 'U')->copy());
        roots = fn.seek(low.get(), high.get(), 0);
        benchmark::DoNotOptimize(roots);
    }
    state.counters["roots"] = roots;
}
BENCHMARK(BM_SeekTenRoots)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// A constant-radius blend request between two free edges on an empty body.
ATT_BL_CR* edge_edge_request(BODY* body, EDGE* a, EDGE* b, double r, const position& help) {
    api_set_ee_cr_blend(body, a, b, bl_convexity_concave, help, r);
    return static_cast<ATT_BL_CR*>(find_attrib(body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE));
}

}  // namespace

// Skew lines 1.5 apart (along x, and along y 1.5 above), r = 1: the spine traced on the two
// tubes, the rolling-ball surface limited at its stationary points and approximated.
void BM_SkewLineEdgeEdgeGeometry(benchmark::State& state) {
    started_library started;
    EDGE* a = nullptr;
    EDGE* b = nullptr;
    api_curve_line(position(-10, 0, 0), position(10, 0, 0), a);
    api_curve_line(position(0, -10, 1.5), position(0, 10, 1.5), b);
    auto* body = new BODY();
    ATT_BL_CR* att = edge_edge_request(body, a, b, 1.0, position(0.2, 0.3, 0.75));
    double range = 0.0;
    for (auto _ : state) {
        blend_geom* g = att->make_blend_geom();
        range = g ? g->range().length() : 0.0;
        benchmark::DoNotOptimize(range);
    }
    state.counters["spine_range"] = range;
    body->lose();
    a->lose();
    b->lose();
    flush_lost_entities();
}
BENCHMARK(BM_SkewLineEdgeEdgeGeometry)->Unit(benchmark::kMillisecond);

// A closed wire of 20 arcs round a circle of radius 10, offset by 1: 20 torus faces.
void BM_OffsetOfTwentyEdgeChain(benchmark::State& state) {
    started_library started;
    EDGE* arcs[20];
    for (int i = 0; i < 20; ++i)
        api_curve_arc(position(0, 0, 0), 10.0, 2.0 * M_PI * i / 20.0, 2.0 * M_PI * (i + 1) / 20.0, arcs[i]);
    BODY* wire = nullptr;
    api_make_ewire(20, arcs, wire);
    int faces = 0;
    for (auto _ : state) {
        ENTITY_LIST edges;
        for (EDGE* e : arcs) edges.add(e);
        BODY* sheet = qel_edge_offset(wire, 1.0, edges);
        ENTITY_LIST made;
        if (sheet) get_faces(sheet, made);
        faces = made.count();
        if (sheet) sheet->lose();
        flush_lost_entities();
    }
    state.counters["faces"] = faces;
    wire->lose();
    flush_lost_entities();
}
BENCHMARK(BM_OffsetOfTwentyEdgeChain)->Unit(benchmark::kMillisecond);
