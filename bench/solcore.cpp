// Benchmarks of the kernel's analytic geometry: evaluation with derivatives and point
// inversion (param and point_perp) for each curve and surface kind, one point per iteration
// over a fixed set of points scattered near the geometry. Also the history: noting and rolling
// back a state after a small change on a large model.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <solcore.hxx>
#include <utility>
#include <vector>

#include "large_spline.hxx"

namespace {

// Times geometry queries and history rolls. In the geometry benchmarks the argument is a kind
// number that picks both the object, through make_curve or make_surface, and its label, so the
// cases, the name tables and the registered ranges must stay in step. The inversion benchmarks
// prepare their points before the timed loop and cycle through them. The history benchmarks build
// their model and note a state before the loop, so that each iteration's change forms a state of
// its own, which a roll by -1 undoes before the next.
constexpr int point_count = 1024;

// Points around a box, from a fixed linear congruential sequence so that runs compare.
std::vector<position> scattered_points(const box& around) {
    std::vector<position> points;
    unsigned long long state = 12345;
    auto next = [&state] {
        // Unsigned arithmetic wraps modulo 2^64. Dropping the low 11 bits leaves 53, as many as a
        // double holds exactly, so dividing by 2^53 gives a value from 0 up to but not including
        // 1.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return double(state >> 11) / double(1ull << 53);
    };
    position lo = around.low(), hi = around.high();
    for (int i = 0; i < point_count; ++i)
        points.push_back(position(lo.x() + (hi.x() - lo.x()) * next(),
                                  lo.y() + (hi.y() - lo.y()) * next(),
                                  lo.z() + (hi.z() - lo.z()) * next()));
    return points;
}

std::unique_ptr<curve> make_curve(int kind) {
    switch (kind) {
    case 0: return std::make_unique<straight>(position(1, 2, 3), unit_vector(1, 1, 1), 2.0);
    case 1: return std::make_unique<ellipse>(position(0, 0, 0), unit_vector(0, 0, 1), vector(3, 0, 0), 1.0);
    // The major axis must be perpendicular to the normal: (1, 2, 3) . (3, -3, 1) = 3 - 6 + 3 = 0.
    // The circle above is the same class with a ratio of 1.
    default: return std::make_unique<ellipse>(position(0, 0, 0), unit_vector(1, 2, 3), vector(3, -3, 1), 0.4);
    }
}
const char* curve_names[] = {"straight", "circle", "ellipse"};

std::unique_ptr<surface> make_surface(int kind) {
    switch (kind) {
    case 0: return std::make_unique<plane>(position(0, 0, 1), unit_vector(1, 1, 1));
    // Cases 1 to 3 share the cone class: a zero in the fifth argument makes the cylinder, and a
    // ratio of 0.5 in the fourth turns the cone into the elliptic one.
    case 1: return std::make_unique<cone>(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0, 0.0, 1.0);
    case 2: return std::make_unique<cone>(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0, 0.5, 1.0);
    case 3: return std::make_unique<cone>(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 0.5, 0.5, 1.0);
    case 4: return std::make_unique<sphere>(position(1, 0, 0), 2.0);
    case 5: return std::make_unique<torus>(position(0, 0, 0), unit_vector(0, 0, 1), 5.0, 1.0);
    default: return std::make_unique<torus>(position(0, 0, 0), unit_vector(0, 0, 1), -1.0, 2.0);
    }
}
const char* surface_names[] = {"plane", "cylinder", "cone", "elliptic cone", "sphere", "ring torus", "lemon torus"};

box region_near(const surface& s) {
    interval u = s.param_range_u(), v = s.param_range_v();
    // Unbounded surfaces need a finite patch before they can be boxed. A u range open at one end
    // keeps its part within [-2, 2], and falls back to the whole of [-2, 2] if that is still not
    // finite; a v range that is not finite is simply replaced. A plane is thus boxed over [-2, 2]
    // both ways, then enlarged by 1 so that points also fall off the surface.
    if (!u.finite()) u = u & interval(-2, 2);
    if (!u.finite()) u = interval(-2, 2);
    if (!v.finite()) v = interval(-2, 2);
    return s.bound(par_box(u, v), nullptr, true).enlarged(1.0);
}

void curve_eval(benchmark::State& state) {
    std::unique_ptr<curve> c = make_curve(int(state.range(0)));
    state.SetLabel(curve_names[state.range(0)]);
    double t = 0.0;
    for (auto _ : state) {
        position p;
        vector d1, d2;
        c->eval(t, p, &d1, &d2);
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(d2);
        // Moving the parameter gives each iteration a different evaluation, not one repeated
        // input.
        t += 0.001;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(curve_eval)->DenseRange(0, 2);

void curve_point_perp(benchmark::State& state) {
    std::unique_ptr<curve> c = make_curve(int(state.range(0)));
    state.SetLabel(curve_names[state.range(0)]);
    // The straight has no finite extent, so the box is taken over [-3, 3] and enlarged to scatter
    // points off the curve as well.
    std::vector<position> points = scattered_points(c->bound(interval(-3, 3)).enlarged(1.0));
    size_t i = 0;
    for (auto _ : state) {
        position foot;
        unit_vector tangent;
        double t;
        c->point_perp(points[i++ % points.size()], foot, tangent, nullptr, &t);
        benchmark::DoNotOptimize(t);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(curve_point_perp)->DenseRange(0, 2);

void surface_eval(benchmark::State& state) {
    std::unique_ptr<surface> s = make_surface(int(state.range(0)));
    state.SetLabel(surface_names[state.range(0)]);
    par_pos uv(0.1, 0.2);
    for (auto _ : state) {
        position p;
        vector d[2], dd[3];
        s->eval(uv, p, d, dd);
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(dd[2]);
        // Only v moves; u stays at 0.1 throughout.
        uv.v += 0.001;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(surface_eval)->DenseRange(0, 6);

void surface_param(benchmark::State& state) {
    std::unique_ptr<surface> s = make_surface(int(state.range(0)));
    state.SetLabel(surface_names[state.range(0)]);
    // Points on the surface: inversion of evaluated points.
    std::vector<position> on_surface;
    // The scattered points lie off the surface in general, so each is inverted and evaluated back
    // onto it. This happens before the loop, so that only the inversion of points already on the
    // surface is timed.
    for (position p : scattered_points(region_near(*s))) on_surface.push_back(s->eval_position(s->param(p)));
    size_t i = 0;
    for (auto _ : state) {
        par_pos uv = s->param(on_surface[i++ % on_surface.size()]);
        benchmark::DoNotOptimize(uv);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(surface_param)->DenseRange(0, 6);

void surface_point_perp(benchmark::State& state) {
    std::unique_ptr<surface> s = make_surface(int(state.range(0)));
    state.SetLabel(surface_names[state.range(0)]);
    // Unlike in surface_param, the points are used as scattered, so the foot usually has to be
    // found at some distance from the point.
    std::vector<position> points = scattered_points(region_near(*s));
    size_t i = 0;
    for (auto _ : state) {
        position foot;
        unit_vector normal;
        par_pos uv;
        s->point_perp(points[i++ % points.size()], foot, normal, nullptr, &uv);
        benchmark::DoNotOptimize(uv);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(surface_point_perp)->DenseRange(0, 6);

}  // namespace

// ---- history ------------------------------------------------------------------------------

// An attribute with one number, changed through a setter that backs it up.
class ATTRIB_BENCH_MARK : public ATTRIB_SYS {
    ENTITY_FUNCTIONS(ATTRIB_BENCH_MARK, ATTRIB_SYS)
public:
    explicit ATTRIB_BENCH_MARK(ENTITY* owner = nullptr) : ATTRIB_SYS(owner) {}
    void set_value(int value) {
        // The backup must come before the assignment: it saves the value that a roll back
        // restores, and after the write the old value would be gone.
        backup();
        value_ = value;
    }

private:
    int value_ = 0;
};

ENTITY_TYPE_DECL(ATTRIB_BENCH_MARK)
ENTITY_IMPLEMENT(ATTRIB_BENCH_MARK, ATTRIB_SYS, "bench_mark")
ENTITY_DEFAULT_HELPERS(ATTRIB_BENCH_MARK, ATTRIB_SYS)

namespace {

// A sheet of nx x ny planar square faces sharing their edges and vertices, each face with a
// mark attribute: 1000 faces for 40 x 25.
BODY* face_grid(int nx, int ny, std::vector<ATTRIB_BENCH_MARK*>& marks) {
    std::vector<VERTEX*> vertices;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) vertices.push_back(new VERTEX(new APOINT(i, j, 0)));
    // Vertices are stored row by row, nx + 1 to a row: with nx = 40, vertex(2, 1) is element 1 *
    // 41 + 2 = 43.
    auto vertex = [&](int i, int j) { return vertices[static_cast<std::size_t>(j * (nx + 1) + i)]; };
    std::map<std::pair<VERTEX*, VERTEX*>, EDGE*> edges;
    FACE* first_face = nullptr;
    FACE* last_face = nullptr;
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            // The corners run anticlockwise seen from +z, which agrees with the plane normal (0,
            // 0, 1) given to the face.
            VERTEX* corners[4] = {vertex(i, j), vertex(i + 1, j), vertex(i + 1, j + 1), vertex(i, j + 1)};
            COEDGE* first = nullptr;
            COEDGE* last = nullptr;
            for (int k = 0; k < 4; ++k) {
                VERTEX* from = corners[k];
                VERTEX* to = corners[(k + 1) % 4];
                bool forward = from < to;
                // Neighbouring faces walk their common side in opposite directions. Ordering the
                // pair by address gives both the same key, hence the same edge, and the forward
                // flag tells each coedge whether it runs along that edge or against it.
                auto key = forward ? std::make_pair(from, to) : std::make_pair(to, from);
                // A reference into the map: a new key starts as null, and assigning the new edge
                // here also stores it for the neighbour.
                EDGE*& edge = edges[key];
                if (edge == nullptr) {
                    position a = key.first->geometry()->coords(), b = key.second->geometry()->coords();
                    edge = new EDGE(key.first, key.second, new STRAIGHT(a, unit_vector(b - a)));
                }
                last = new COEDGE(edge, forward ? FORWARD : REVERSED, last, nullptr);
                if (first == nullptr) first = last;
            }
            // The loop above links each coedge to the one before it; these two calls join the
            // fourth to the first and close the ring.
            last->set_next(first);
            first->set_previous(last);
            FACE* face = new FACE(new LOOP(first), nullptr, new PLANE(position(i, j, 0), unit_vector(0, 0, 1)));
            marks.push_back(new ATTRIB_BENCH_MARK(face));
            if (last_face != nullptr) last_face->set_next(face);
            else first_face = face;
            last_face = face;
        }
    }
    return new BODY(new LUMP(new SHELL(first_face)));
}

// One iteration: a public function changes one face attribute, the state is noted and rolled
// back. The face grid has 1000 faces, 2065 edges and 1066 vertices.
void history_face_attribute_roll(benchmark::State& state) {
    std::vector<ATTRIB_BENCH_MARK*> marks;
    BODY* body = nullptr;
    api_frame("make grid", [&] { body = face_grid(40, 25, marks); });
    DELTA_STATE* noted = nullptr;
    // Noting a state here closes off the making of the grid, so that the roll in the loop undoes
    // the mark's change and not the grid, and the pointers in marks stay usable.
    api_note_state(noted);
    int value = 0;
    for (auto _ : state) {
        // The 1000 must not exceed the number of marks, 40 * 25. The local value is not rolled
        // back, so successive iterations move on to the next face: the first sets mark 0 to 1, the
        // second mark 1 to 2.
        ATTRIB_BENCH_MARK* mark = marks[static_cast<std::size_t>(value % 1000)];
        api_frame("change mark", [&] { mark->set_value(++value); });
        api_note_state(noted);
        int rolled = 0;
        api_roll_n_states(nullptr, -1, rolled);
    }
    state.counters["faces"] = static_cast<double>(marks.size());
    // Deleting the body first lets the next call drop any history of the deletion along with the
    // rest.
    api_del_entity(body);
    api_delete_all_states();
}
BENCHMARK(history_face_attribute_roll);

// One iteration: a public function takes a use of a 300 x 300 bicubic spline surface, the
// state is noted and rolled back.
void history_spline_use_count_roll(benchmark::State& state) {
    const int n = 300;
    bs3_surface sur = wavy_bicubic_net(n);
    SURFACE* surface = nullptr;
    // This is not the make_surface(int) above, which returns a plain surface: given a spline, the
    // call yields a SURFACE entity.
    api_frame("make surface", [&] { surface = make_surface(spline(sur)); });
    DELTA_STATE* noted = nullptr;
    api_note_state(noted);
    for (auto _ : state) {
        // The change is to a use count, not to the 300 * 300 = 90000 control points, so a history
        // that copied the net would show in the time. Rolling back undoes each added use, so they
        // do not pile up before the surface is lost at the end.
        api_frame("take a use", [&] { surface->add(); });
        api_note_state(noted);
        int rolled = 0;
        api_roll_n_states(nullptr, -1, rolled);
    }
    state.counters["control_points"] = static_cast<double>(n * n);
    api_frame("drop", [&] { surface->lose(); });
    api_delete_all_states();
}
BENCHMARK(history_spline_use_count_roll);

}  // namespace
