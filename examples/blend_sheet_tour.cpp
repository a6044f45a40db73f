// A tour of the blend sheet construction through the exported functions only: the blend-one
// driver's errors and its deferral limit with a blend that defers itself, a four-sided face of
// a cylinder grown from corners and sides, the one segment of a round on a block edge, and the
// periodic parameter helpers. Each check is reported on one line; the exit status is the number
// of checks that failed.
#include <cmath>
#include <cstdio>
#include <string>

#include "makrin.hxx"
#include "rondix.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

namespace {

// Calls that may raise run inside api_frame, which hands the error back as an outcome; ident then
// turns it into a name that check can compare. The driver checks lean on one construction being
// open at a time, so their order matters: not started, refused, stopped by an error, already
// closed. The driver and the round share one block that main makes and loses, while the cylinder
// face and the parameter checks build what they need themselves.
constexpr double pi = 3.14159265358979323846;
int failures = 0;

void check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++failures;
}

// A success yields no name, so a comparison with an expected error fails when the call goes
// through as well as when it raises a different error.
std::string ident(const outcome& got) { return got.ok() ? "" : got.error_ident(); }

// A blend that moves itself to the end of the blend list every time it is asked to build.
class deferring_blend : public ATTRIB_BLEND {
  public:
    deferring_blend(ENTITY* owner, int* calls) : ATTRIB_BLEND(owner), calls_(calls) {}
    int make_sheet_faces(ENTITY_LIST& blends, int, int, BODY*, ENTITY_LIST&) override {
        // The count goes through a pointer to driver's local, so it can still be read after the
        // error has abandoned the construction.
        ++*calls_;
        move_bl_attrib_to_list_end(this, blends, nullptr);
        return 1;
    }

  private:
    int* calls_;
};

void driver(BODY* block) {
    ENTITY_LIST edges;
    get_edges(block, edges);
    BODY* none = nullptr;
    // This check has to run first, while no construction has been started.
    check(ident(api_frame("tour_no_init", [&] { do_one_blended_ent(0, none); })) == "BL_NO_INIT",
          "do_one_blended_ent before initialise_blend_one raises BL_NO_INIT");
    check(ident(api_frame("tour_empty",
                          [&] {
                              ENTITY_LIST empty;
                              initialise_blend_one(empty);
                          })) == "BL_EMPTY_SEQUENCE",
          "an empty blend list raises BL_EMPTY_SEQUENCE");
    int calls = 0;
    outcome deferred = api_frame("tour_deferral", [&] {
        ENTITY_LIST list;
        list.add(new deferring_blend(edges[0], &calls));
        list.add(new deferring_blend(edges[1], &calls));
        list.add(new deferring_blend(edges[2], &calls));
        BODY* sheet = initialise_blend_one(list);
        // The work is done in the loop condition. A zero return would end the loop, but here the
        // raised error leaves it: i runs from 0 to 7, since a deferred blend leaves its old index
        // behind and is met again at a later one.
        for (int i = 0; do_one_blended_ent(i, sheet) != 0; ++i) {
        }
    });
    // Moves reach indices 3, 4, ..., 10: the eighth, to 10 (> 3 x 3), fails.
    check(ident(deferred) == "BL_UNFIN_SHEET" && calls == 8,
          "three blends that defer themselves stop with BL_UNFIN_SHEET past index 3 x 3 (" + std::to_string(calls) +
              " builds asked)");
    check(ident(api_frame("tour_after", [&] { conclude_blend_one(none); })) == "BL_NO_INIT",
          "the error closed the construction: conclude_blend_one raises BL_NO_INIT");
}

void cylinder_face() {
    // Corners of a quarter of the unit cylinder, in loop order: side i runs from corner i to
    // corner i + 1, and the last side returns to corner 0.
    position corners[4] = {{1, 0, 0}, {0, 1, 0}, {0, 1, 1}, {1, 0, 1}};
    ellipse bottom(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0);
    // The normal points down so that the arc runs from (0, 1, 1) to (1, 0, 1) through a quarter
    // turn. With the normal up, the same two ends would span the other three quarters.
    ellipse top(position(0, 0, 1), unit_vector(0, 0, -1), vector(1, 0, 0), 1.0);
    straight up(corners[1], unit_vector(0, 0, 1));
    straight down(corners[3], unit_vector(0, 0, -1));
    const curve* sides[4] = {&bottom, &up, &top, &down};
    int untrimmed[4] = {0, 0, 0, 0};
    PCURVE* pcurves[4] = {};
    PCURVE* others[4] = {};
    COEDGE* corner_coedges[4] = {};
    COEDGE* side_coedges[4] = {};
    ENTITY_LIST deleted;
    BODY* sheet = nullptr;
    FACE* face = nullptr;
    cone cylinder;
    outcome got = api_frame("tour_face", [&] {
        sheet = new BODY();
        face = build_new_face(4, untrimmed, corners, sides, pcurves, others, &cylinder, sheet, corner_coedges,
                              side_coedges, deleted);
    });
    // The walk stops on returning to the start, on a null link, or at 10 coedges, so a badly
    // linked loop gives a wrong count instead of running forever.
    int coedges = 0;
    if (face != nullptr)
        for (COEDGE* c = face->loop()->start(); c != nullptr && coedges < 10;) {
            ++coedges;
            c = c->next();
            if (c == face->loop()->start()) break;
        }
    check(got.ok() && face != nullptr && coedges == 4 && face->geometry() != nullptr && deleted.iteration_count() == 1,
          "build_new_face makes a four-sided cylinder face (and notes the first face made for deletion)");
    if (sheet != nullptr) sheet->lose();
}

void block_round(BODY* block) {
    ENTITY_LIST edges;
    get_edges(block, edges);
    auto* e = static_cast<EDGE*>(edges[0]);
    ffsegment* chain = nullptr;
    ffblend_geom* geom = nullptr;
    outcome got = api_frame("tour_segments", [&] {
        set_const_round(e, 1.0);
        // The attribute that set_const_round left on the edge is looked up again by type, because
        // the geometry and the segments are both built from it.
        auto* att = static_cast<ATTRIB_FFBLEND*>(find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, -1, -1));
        geom = get_ffblend_geometry(att);
        chain = edge_ffblend_segments(geom, att, nullptr, nullptr, 0, 0, 0, 0, 0, 0);
    });
    bool one = got.ok() && chain != nullptr && chain->next == nullptr;
    // The two faces meet at a right angle, so a ball of radius 1 touches each of them 1 away from
    // the edge. The contact points are then sqrt(2) apart, the chord of a quarter circle.
    bool quarter =
        one && chain->start->cross_curve != nullptr &&
        std::fabs((chain->start->left_intercept.pos - chain->start->right_intercept.pos).len() - std::sqrt(2.0)) < 1e-6;
    check(one && quarter,
          "edge_ffblend_segments cuts a round of radius 1 on a block edge into one segment with "
          "quarter-circle ends");
    delete chain;
    if (geom != nullptr) geom->remove();
}

void periodic_helpers() {
    interval r(0, 2 * pi);
    check(std::fabs(primary_value(-pi, r) - pi) < 1e-12, "primary_value(-pi, [0, 2pi]) = pi");
    // The top of the range folds to the bottom: 2 pi and 0 are the same parameter, and 0 is the
    // value wanted.
    check(std::fabs(primary_value(2 * pi, r)) < 1e-12, "primary_value(2pi, [0, 2pi]) = 0");
    check(std::fabs(primary_value(-2 * pi, r)) < 1e-12, "primary_value(-2pi, [0, 2pi]) = 0");
    // Neighbouring doubles near 1e300 lie much further apart than 2 pi, so no exact remainder is
    // asked for, only a finite result.
    check(std::isfinite(primary_value(1e300, r)), "primary_value(1e300, [0, 2pi]) is finite");
    double a = -3, b = 3, c = 5;
    // Both results fit a window one period long centred on the interval, [-1, 3): -3 + 4 = 1, and
    // 3 moves to 3 - 4 = -1. The values are exact in binary, so == is enough.
    shift_into_period(interval(0, 2), 4, a);
    shift_into_period(interval(0, 2), 4, b);
    shift_into_period(interval(0, 2), 0, c);
    check(a == 1 && b == -1, "shift_into_period([0, 2], 4): -3 -> 1, 3 -> -1");
    check(c == 5, "shift_into_period with period 0 returns at once, t unchanged");
}

} // namespace

int main() {
    initialize_constructors();
    BODY* block = nullptr;
    api_make_cuboid(10, 10, 10, block);
    driver(block);
    cylinder_face();
    block_round(block);
    periodic_helpers();
    block->lose();
    // Lost entities are flushed while the constructors are still running.
    flush_lost_entities();
    terminate_constructors();
    std::printf("%d checks failed\n", failures);
    return failures;
}
