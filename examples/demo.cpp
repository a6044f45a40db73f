// Demo session of the modeller family: builds a model with the libraries and reports what it did.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <crossor.hxx>
#include <gapsor.hxx>
#include <makrin.hxx>
#include <map>
#include <memory>
#include <meshor.hxx>
#include <pixlet.hxx>
#include <rondext.hxx>
#include <rondix.hxx>
#include <setrix.hxx>
#include <shadix.hxx>
#include <solcore.hxx>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Evaluates each analytic surface kind on a grid, inverts every point and prints the largest
// parameter and distance errors, with the normal and curvature at the middle of the grid.
void report_geometry() {
    // The equation is held through its base class, so one loop can treat planes, cones, spheres
    // and tori alike. The vector owns the surfaces and frees them when the function returns.
    struct named_surface {
        const char* name;
        std::unique_ptr<surface> equation;
    };
    std::vector<named_surface> surfaces;
    surfaces.push_back({"plane", std::make_unique<plane>(position(0, 0, 1), unit_vector(0, 1, 1))});
    // The cone class also serves for the cylinder: the last two arguments are 0 and 1 here and 0.6
    // and 0.8 for the cone below. The squares of each pair add up to 1, as a sine and cosine must.
    surfaces.push_back({"cylinder", std::make_unique<cone>(position(0, 0, 0), unit_vector(0, 0, 1),
                                                           vector(2, 0, 0), 1.0, 0.0, 1.0)});
    surfaces.push_back({"cone", std::make_unique<cone>(position(0, 0, 0), unit_vector(0, 0, 1),
                                                       vector(1, 0, 0), 1.0, 0.6, 0.8)});
    surfaces.push_back({"sphere", std::make_unique<sphere>(position(1, 2, 3), 2.0)});
    surfaces.push_back({"ring torus", std::make_unique<torus>(position(0, 0, 0), unit_vector(0, 0, 1), 10.0, 2.0)});
    // The negative first radius, smaller in size than the second, is what separates the lemon from
    // the ring torus above.
    surfaces.push_back({"lemon torus", std::make_unique<torus>(position(0, 0, 0), unit_vector(0, 0, 1), -1.0, 2.0)});

    std::printf("geometry: evaluation and inversion on a 9 x 9 grid per surface\n");
    for (const named_surface& entry : surfaces) {
        const surface& s = *entry.equation;
        interval ur = s.param_range_u(), vr = s.param_range_v();
        // The grid needs finite ends to interpolate between. An unbounded u range is first cut
        // with -1.5 to 1.5, which can keep a finite end it already has, and is replaced outright
        // only if that still leaves it unbounded. An unbounded v range is replaced at once.
        if (!ur.finite()) ur = ur & interval(-1.5, 1.5);
        if (!ur.finite()) ur = interval(-1.5, 1.5);
        if (!vr.finite()) vr = interval(-1.5, 1.5);
        double worst_distance = 0.0, worst_param = 0.0;
        for (int i = 0; i < 9; ++i)
            for (int j = 0; j < 9; ++j) {
                // Samples lie at cell centres, from 0.5 / 9 = 0.056 to 8.5 / 9 = 0.944 of the
                // range, and so stay off its ends, where a seam or a pole would give one point
                // several parameter values.
                par_pos uv(ur.interpolate((i + 0.5) / 9), vr.interpolate((j + 0.5) / 9));
                position p = s.eval_position(uv);
                // The parameters are compared directly, with no allowance for periods, so an
                // answer one full period away would show up as a large error. The known parameters
                // are passed in along with the point.
                par_pos back = s.param(p, &uv);
                worst_param = std::max({worst_param, std::fabs(back.u - uv.u), std::fabs(back.v - uv.v)});
                position foot;
                // The point is lifted half a unit along the normal and dropped back onto the
                // surface. The foot should be p again, so its distance from p is the error.
                s.point_perp(p + 0.5 * s.eval_normal(uv), foot, &uv);
                worst_distance = std::max(worst_distance, (foot - p).len());
            }
        par_pos mid = par_box(ur, vr).mid();
        unit_vector n = s.eval_normal(mid);
        surf_princurv k = s.eval_prin_curv(mid);
        std::printf("  %-12s param error %.1e, foot error %.1e, normal (%+.3f %+.3f %+.3f), "
                    "curvatures %.4f %.4f%s\n",
                    entry.name, worst_param, worst_distance, n.x(), n.y(), n.z(), k.cur1, k.cur2,
                    s.left_handed_uv() ? ", left-handed uv" : "");
    }
}

// ---------------------------------------------------------------------------------------------
// A first modelling session with the constructors: each primitive made through its public
// function, with its topology counts, volume, centroid and area, and one refused call.
// ---------------------------------------------------------------------------------------------

struct demo_primitive {
    const char* name;
    // Fills in the body and returns the outcome of the constructor, so the session loop can run
    // every primitive the same way.
    std::function<outcome(BODY*&)> make;
    // The measured error is divided by this value, so it must not be zero.
    double closed_form_volume;
};

// Serves both for measured counts and for expected ones. In boolean_session an expected count left
// at its zero default means that the counts are not compared.
struct demo_counts {
    int vertices = 0, edges = 0, faces = 0;
};

// Walks lumps, shells, faces, loops and coedges. Each edge is reached from every face that uses
// it, but the lists hold an entity once, so a cube's 24 coedges give 12 edges. Edges that bound no
// face, such as those of a wire, are not counted.
demo_counts count_body(BODY* body) {
    demo_counts n;
    ENTITY_LIST edges, vertices;
    for (LUMP* l = body->lump(); l; l = l->next())
        for (SHELL* s = l->shell(); s; s = s->next())
            for (FACE* f = s->first_face(); f; f = f->next_face()) {
                ++n.faces;
                for (LOOP* loop = f->loop(); loop; loop = loop->next()) {
                    COEDGE* c = loop->start();
                    // The walk ends on return to the starting coedge or on a null link. The guard
                    // stops it after 10000 steps should the ring never come back to its start.
                    for (int guard = 0; c && guard < 10000; ++guard) {
                        edges.add(c->edge());
                        // An edge may have no vertex at an end, so null ends are left out of the
                        // count.
                        if (c->edge()->start()) vertices.add(c->edge()->start());
                        if (c->edge()->end()) vertices.add(c->edge()->end());
                        c = c->next();
                        if (c == loop->start()) break;
                    }
                }
            }
    n.edges = edges.iteration_count();
    n.vertices = vertices.iteration_count();
    return n;
}

// Each primitive is built, measured, reported and discarded in turn. One that cannot be built is
// counted as a failure and skipped, so the rest of the table still appears. The result is 0 or 1,
// not the number of failures.
int modelling_session() {
    std::printf("\nA modelling session with the constructors\n");
    if (!api_initialize_constructors().ok()) {
        std::printf("  the constructors library did not start\n");
        return 1;
    }
    const double pi = 3.14159265358979323846;
    // The closed forms follow from the arguments. The hexagon of radius 1 has area 3 sqrt(3) / 2,
    // and height 2 doubles it. The pyramid's base radius sqrt(2) gives a square of side 2, so its
    // volume is 4 * 3 / 3 = 4. The frustum uses pi h / 3 (R^2 + R r + r^2) with h = 2, R = 2 and r
    // = 1, and the torus uses 2 pi^2 R r^2 with R = 3 and r = 1.
    const demo_primitive primitives[] = {
        {"box 2 x 4 x 6", [](BODY*& b) { return api_make_cuboid(2, 4, 6, b); }, 48.0},
        {"hexagonal prism", [](BODY*& b) { return api_make_prism(2, 1, 1, 6, b); }, 3 * std::sqrt(3.0)},
        {"square pyramid", [](BODY*& b) { return api_make_pyramid(3, std::sqrt(2.0), std::sqrt(2.0), 0, 4, b); }, 4.0},
        {"frustum", [](BODY*& b) { return api_make_frustum(2, 2, 2, 1, b); }, pi * 2 / 3 * (4 + 2 + 1)},
        {"cone", [](BODY*& b) { return api_make_frustum(3, 1, 1, 0, b); }, pi},
        {"cylinder", [](BODY*& b) { return api_make_frustum(2, 1, 1, 1, b); }, 2 * pi},
        {"sphere", [](BODY*& b) { return api_make_sphere(2, b); }, 32 * pi / 3},
        {"ring torus", [](BODY*& b) { return api_make_torus(3, 1, b); }, 6 * pi * pi},
    };
    int failures = 0;
    std::printf("  %-16s %3s %3s %3s  %14s %10s  %-24s %12s\n", "primitive", "V", "E", "F", "volume", "rel. err",
                "centroid", "area");
    for (const demo_primitive& p : primitives) {
        BODY* body = nullptr;
        outcome made = p.make(body);
        if (!made.ok()) {
            std::printf("  %-16s failed: %s\n", p.name, made.error_message());
            ++failures;
            continue;
        }
        demo_counts n = count_body(body);
        double volume = 0, accuracy = 0, moments[3], area = 0, area_accuracy = 0;
        position centroid;
        tensor inertia;
        unit_vector axes[3];
        api_body_mass_pr(body, position(), unit_vector(0, 0, 1), 0, 1e-9, volume, centroid, inertia, moments, axes,
                         accuracy);
        api_ent_area(body, 1e-9, area, area_accuracy);
        // The error is relative so that one limit suits every size: for the box of volume 48, 1e-9
        // allows a difference of 4.8e-8.
        double error = std::fabs(volume - p.closed_form_volume) / p.closed_form_volume;
        if (error > 1e-9) ++failures;
        std::printf("  %-16s %3d %3d %3d  %14.10f %10.1e  (%6.3f, %6.3f, %6.3f) %12.6f\n", p.name, n.vertices, n.edges,
                    n.faces, volume, error, centroid.x(), centroid.y(), centroid.z(), area);
        // The body goes only after its counts, volume and area have been read, and before the next
        // primitive is made.
        body->lose();
        flush_lost_entities();
    }
    BODY* refused = nullptr;
    // A negative radius has to be refused. The check below wants both a failed outcome and a body
    // pointer that is still null.
    outcome no_sphere = api_make_sphere(-1, refused);
    std::printf("  api_make_sphere(-1): %s: %s (%s)\n", no_sphere.error_ident(), no_sphere.error_message(),
                no_sphere.detail().c_str());
    if (no_sphere.ok() || refused != nullptr) ++failures;
    api_terminate_constructors();
    std::printf("  %s\n", failures == 0 ? "every volume matches its closed form to 1e-9" : "some results are wrong");
    return failures == 0 ? 0 : 1;
}


// ---------------------------------------------------------------------------------------------
// Booleans: two overlapping cubes united, intersected and subtracted, a cylinder drilled through
// a block, a block intersected with a wire, and a Boolean the library refuses, with the reason
// it gives.
// ---------------------------------------------------------------------------------------------

double body_volume(BODY* body);

// The blank and the tool are stored as builders rather than bodies. A Boolean changes its blank
// and uses up its tool, so each case needs fresh ones, and they are not built until the loop runs,
// after the library has started.
struct demo_boolean {
    const char* name;
    std::function<BODY*()> blank;
    std::function<BODY*()> tool;
    BOOL_TYPE type;
    demo_counts expected;
    double expected_volume;
};

// Returns the pointer it was given so that it can be used in a return statement. A null body or a
// zero offset skips the transform.
BODY* placed(BODY* body, const vector& offset) {
    if (body != nullptr && offset.len() > 0) api_apply_transf(body, translate_transf(offset));
    return body;
}

// Runs the table of solid cases first, then a block against a wire, then a Boolean that may be
// refused. All three parts add to one failure count, which becomes a result of 0 or 1.
int boolean_session() {
    std::printf("\nBooleans\n");
    if (!api_initialize_booleans().ok()) {
        std::printf("  the Boolean library did not start\n");
        return 1;
    }
    const double pi = 3.14159265358979323846;
    // The inner lambda captures by value because it runs later, from the table. The offset arrives
    // as a reference to a temporary that is gone by then, so a captured reference would dangle.
    auto cube = [](double side, const vector& offset) {
        return [side, offset] {
            BODY* b = nullptr;
            api_make_cuboid(side, side, side, b);
            return placed(b, offset);
        };
    };
    auto cylinder = [](double height, double radius) {
        return [height, radius] {
            BODY* b = nullptr;
            api_make_frustum(height, radius, radius, radius, b);
            return b;
        };
    };
    // The cubes span -1 to 1 and 0 to 2 on each axis and share a unit cube. The union is therefore
    // 8 + 8 - 1 = 15, the intersection 1 and the difference 8 - 1 = 7. The cylinder of height 40
    // passes right through the block of side 20 and removes pi * 25 * 20 = 500 pi.
    const demo_boolean cases[] = {
        {"cube unite moved cube", cube(2, vector()), cube(2, vector(1, 1, 1)), bool_unite, {20, 30, 12}, 15},
        {"cube intersect moved cube", cube(2, vector()), cube(2, vector(1, 1, 1)), bool_intersect, {8, 12, 6}, 1},
        {"cube minus moved cube", cube(2, vector()), cube(2, vector(1, 1, 1)), bool_subtract, {14, 21, 9}, 7},
        {"block 20 minus cylinder r5", cube(20, vector()), cylinder(40, 5), bool_subtract, {}, 8000 - 500 * pi},
    };
    int failures = 0;
    std::printf("  %-28s %3s %3s %3s  %14s %10s\n", "Boolean", "V", "E", "F", "volume", "rel. err");
    for (const demo_boolean& c : cases) {
        BODY* blank = c.blank();
        BODY* tool = c.tool();
        // The tool comes first and the blank second. On success the result is in the blank and the
        // tool is used up, so only the blank is deleted afterwards. On failure both bodies still
        // exist and both are deleted.
        const outcome result = api_boolean(tool, blank, c.type);
        if (!result.ok()) {
            std::printf("  %-28s failed: %s: %s\n", c.name, result.error_ident(), result.error_message());
            ++failures;
            delete_body(tool);
            delete_body(blank);
            continue;
        }
        const demo_counts n = count_body(blank);
        const double volume = body_volume(blank);
        const double error = std::fabs(volume - c.expected_volume) / c.expected_volume;
        // The drilled block gives no expected counts, so its zero face count turns this test off
        // and only its volume is judged.
        const bool counts_right = c.expected.faces == 0 || (n.vertices == c.expected.vertices &&
                                                            n.edges == c.expected.edges && n.faces == c.expected.faces);
        if (error > 1e-6 || !counts_right) ++failures;
        std::printf("  %-28s %3d %3d %3d  %14.6f %10.1e\n", c.name, n.vertices, n.edges, n.faces, volume, error);
        delete_body(blank);
        flush_lost_entities();
    }
    // A block intersected with a wire through it keeps the part of the wire inside the block.
    BODY* block = cube(2, vector())();
    BODY* wire = nullptr;
    // The wire is 4 long and runs through the middle of the block, which spans -1 to 1 in x. The
    // part kept should therefore be 2 long.
    position ends[2] = {position(-2, 0, 0), position(2, 0, 0)};
    api_make_wire(nullptr, 2, ends, wire);
    // As in the table above, the second argument receives the result, so the block pointer now
    // holds the piece of wire.
    const outcome inside = api_intersect(wire, block);
    ENTITY_LIST kept_edges;
    get_edges(block, kept_edges);
    double length = 0;
    for (int i = 0; i < kept_edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(kept_edges[i]);
        // The distance between the ends is the edge's length only because the wire is straight.
        length += (e->end_pos() - e->start_pos()).len();
    }
    std::printf("  block intersect wire: %s, %d straight edge(s) of length %.9f inside the block, %d faces\n",
                inside.ok() ? "done" : inside.error_ident(), kept_edges.count(), length, count_body(block).faces);
    // The result must be pure wire: a total length of 2 and no face left over from the block.
    if (!inside.ok() || std::fabs(length - 2.0) > 1e-9 || count_body(block).faces != 0) ++failures;
    delete_body(block);
    // A Boolean the library cannot do fails with its reason and leaves both bodies as they were.
    BODY* corner_block = cube(2, vector())();
    BODY* corner_sphere = nullptr;
    // The sphere is made about the origin and then moved so that its centre is on the block's
    // corner (1, 1, 1).
    api_make_sphere(0.5, corner_sphere);
    placed(corner_sphere, vector(1, 1, 1));
    const outcome refused = api_unite(corner_sphere, corner_block);
    const demo_counts kept = count_body(corner_block);
    std::printf("  block united with a sphere centred on its corner: %s: %s; the block keeps its %d faces\n",
                refused.error_ident(), refused.error_message(), kept.faces);
    // Only a refusal that changed the block counts as a failure. If the library manages the union,
    // that is accepted.
    if (!refused.ok() && kept.faces != 6) ++failures;
    // A successful union has already used up the sphere, so it is deleted here only after a
    // refusal.
    if (!refused.ok()) delete_body(corner_sphere);
    delete_body(corner_block);
    flush_lost_entities();
    api_terminate_booleans();
    std::printf("  %s\n", failures == 0 ? "every result has the counts and volume it should" : "some results are wrong");
    return failures == 0 ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// A part through its history: a block whose top edges are marked for rounding, scaled, mirrored,
// saved and restored, and rolled back, with its volume, containment and marks reported at each
// step.
// ---------------------------------------------------------------------------------------------

double body_volume(BODY* body) {
    // The mass property call fills in more than is wanted here. The centroid, inertia, moments and
    // axes are received and dropped.
    double volume = 0, accuracy = 0, moments[3];
    position centroid;
    tensor inertia;
    unit_vector axes[3];
    api_body_mass_pr(body, position(), unit_vector(0, 0, 1), 0, 1e-9, volume, centroid, inertia, moments, axes,
                     accuracy);
    return volume;
}

// The constant rounds on the body's edges: how many, and the radius of the first.
struct round_marks {
    int count = 0;
    double radius = 0;
};

// Only the first radius is recorded, and the others are not compared with it. With no constant
// round on the body, both the count and the radius stay 0.
round_marks rounds_on(BODY* body) {
    round_marks marks;
    ENTITY_LIST edges;
    get_edges(body, edges);
    for (int i = 0; i < edges.count(); ++i) {
        ATTRIB_FFBLEND* blend = find_ffblend(edges[i]);
        // The type test must come before the cast below, because an edge may carry another kind of
        // blend or none at all.
        if (blend == nullptr || !is_ATTRIB_CONST_ROUND(blend)) continue;
        // The count is tested before it is increased, so the radius is taken on the first round
        // only.
        if (marks.count++ == 0) marks.radius = static_cast<ATTRIB_CONST_ROUND*>(blend)->radius();
    }
    return marks;
}

const char* containment_name(point_containment c) {
    switch (c) {
        case point_inside: return "inside";
        case point_boundary: return "on the boundary";
        case point_outside: return "outside";
        default: return "unknown";
    }
}

// One line of the report; counts a failure when the facts are not the expected ones.
void report_step(const char* step, BODY* body, double expected_volume, int expected_rounds, double expected_radius,
                 const position& probe, int& failures) {
    // All four facts are measured afresh from the body on each call, so a step is judged by the
    // state of the model and not by what the previous step reported.
    const demo_counts n = count_body(body);
    const double volume = body_volume(body);
    const round_marks marks = rounds_on(body);
    const point_containment where = point_in_body(probe, body);
    // The volume is compared relatively, so 27000 allows a difference of 2.7e-5, while the radius
    // is compared absolutely. A probe on the boundary counts as wrong, so callers must choose one
    // strictly inside.
    const bool right = std::fabs(volume - expected_volume) < 1e-9 * expected_volume && marks.count == expected_rounds &&
                       std::fabs(marks.radius - expected_radius) < 1e-12 && where == point_inside;
    if (!right) ++failures;
    std::printf("  %-30s %3d %3d %3d  %12.6f  %d rounds of radius %-4g  (%g, %g, %g) %s%s\n", step, n.vertices,
                n.edges, n.faces, volume, marks.count, marks.radius, probe.x(), probe.y(), probe.z(),
                containment_name(where), right ? "" : "  <- wrong");
}

// Noting a state after each step closes that step as one unit of history, which is what lets the
// rollback further down be given as a number of steps. Adding a noted step between the marking and
// the rollback means changing that number too.
int part_history() {
    std::printf("\nA part through its history\n");
    if (!api_initialize_constructors().ok()) return 1;
    int failures = 0;
    // Earlier history is cleared so that the states noted from here on belong to this part alone.
    api_delete_all_states(nullptr);
    BODY* block = nullptr;
    if (!api_make_cuboid(10, 10, 10, block).ok()) return 1;
    DELTA_STATE* state = nullptr;
    // The creation of the block gets a state of its own, so rolling back the later steps leaves
    // the block in existence and the pointer usable.
    api_note_state(state);
    std::printf("  %-30s %3s %3s %3s  %12s  %-26s %s\n", "step", "V", "E", "F", "volume", "blend marks", "probe");

    // The four top edges: both ends at the block's top, z = 5.
    ENTITY_LIST edges, top;
    get_edges(block, edges);
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        // Both ends must be at the top, because a vertical edge has one end there as well. The
        // limit 4.999 leaves room for rounding in the coordinate 5.
        if (e->start_pos().z() > 4.999 && e->end_pos().z() > 4.999) top.add(e);
    }
    // The call inside yields no outcome of its own here. Running it within api_frame gives one
    // that can be tested like that of any other call.
    outcome marked = api_frame("demo_round_top_edges", [&] {
        set_const_rounds(top, 2.0, 1.0, 2.0, 0.0, 0.0, 1, 1, bl_how_default);
    });
    if (!marked.ok()) ++failures;
    api_note_state(state);
    // The edges are only marked, not yet rounded, so the volume is still the full 1000.
    report_step("top edges marked, radius 2", block, 1000, 4, 2, position(0, 0, 4), failures);

    // Scaling by 3 multiplies the volume by 27 and has to carry the marks along, so the radius
    // goes from 2 to 6. The top moves from z = 5 to z = 15, and the probe at z = 12 stays inside.
    api_apply_transf(block, scale_transf(3));
    api_note_state(state);
    report_step("scaled by 3", block, 27000, 4, 6, position(0, 0, 12), failures);

    // The block is symmetric about x = 0, so its volume and extent should not change. The step
    // shows that a reflection still leaves a solid with its inside on the right side and its marks
    // in place.
    api_apply_transf(block, reflect_transf(vector(1, 0, 0)));
    api_note_state(state);
    report_step("mirrored in x = 0", block, 27000, 4, 6, position(-3, 2, 12), failures);

    // Saved to a file and restored as a second body.
    std::FILE* file = std::tmpfile();
    ENTITY_LIST saved, restored;
    saved.add(block);
    outcome wrote = api_save_entity_list(file, /*text_mode=*/true, saved);
    // Writing leaves the file position at the end, so it must go back to the start before the
    // restore reads.
    std::rewind(file);
    outcome read = api_restore_entity_list(file, /*text_mode=*/true, restored);
    std::fclose(file);
    // The type test also protects the cast to BODY below, and the count test makes sure that there
    // is an element 0 to look at.
    if (!wrote.ok() || !read.ok() || restored.count() != 1 || !is_BODY(restored[0])) {
        std::printf("  save and restore failed: %s %s\n", wrote.error_ident(), read.error_ident());
        ++failures;
    } else {
        report_step("saved and restored", static_cast<BODY*>(restored[0]), 27000, 4, 6, position(-3, 2, 12),
                    failures);
        // The copy has served its purpose, and the steps that follow concern the first block only.
        api_del_entity(restored[0]);
    }

    // Back to before the scaling: past the restored copy (when it left a state), the mirror and
    // the scaling.
    DELTA_STATE* restore_state = nullptr;
    api_note_state(restore_state);
    int rolled = 0;
    // Without a state for the copy, two steps undo the mirror and the scaling. With one, a third
    // is needed. The marking is older than these, so the four rounds must still be there with
    // their radius back at 2.
    api_roll_n_states(nullptr, restore_state != nullptr ? -3 : -2, rolled);
    report_step("rolled back before the scaling", block, 1000, 4, 2, position(0, 0, 4), failures);

    // A refused transform leaves the part as it was.
    outcome flat = api_apply_transf(block, scale_transf(0));
    std::printf("  api_apply_transf(scale 0): %s: %s\n", flat.error_ident(), flat.error_message());
    if (flat.ok()) ++failures;
    report_step("after the refused transform", block, 1000, 4, 2, position(0, 0, 4), failures);

    // The block is deleted first and the history after it, so that the deletion does not stay
    // behind in the history when the library stops.
    api_del_entity(block);
    api_delete_all_states(nullptr);
    api_terminate_constructors();
    std::printf("  %s\n", failures == 0 ? "every step gave the expected part" : "some steps gave a wrong part");
    return failures == 0 ? 0 : 1;
}

// Reads an ASCII STL file back and counts its facets and the facet edges not shared by exactly
// two facets running opposite ways (0 for a watertight, consistently oriented surface).
int stl_open_edges(const char* path, int& facets, int& nodes) {
    std::FILE* fp = std::fopen(path, "r");
    // Both counts are cleared before the file is tested, so a caller that gets -1 for an
    // unreadable file can still print them.
    facets = nodes = 0;
    if (fp == nullptr) return -1;
    using point = std::tuple<double, double, double>;
    // Corners are matched by exact coordinates, so two facets share a node only when the file
    // gives the same numbers for it in both.
    std::map<point, int> ids;
    std::map<std::pair<int, int>, int> edges;  // directed edge -> count
    std::vector<int> corners;
    char line[512];
    while (std::fgets(line, sizeof line, fp) != nullptr) {
        double x = 0, y = 0, z = 0;
        // Lines that do not match this pattern, such as normals and loop markers, are passed over.
        // The leading blank in the pattern accepts any indentation.
        if (std::sscanf(line, " vertex %lf %lf %lf", &x, &y, &z) == 3) {
            // A new point gets the next free number, starting at 0. A point already in the map
            // keeps its number, and emplace returns the existing entry.
            auto [it, added] = ids.emplace(point(x, y, z), static_cast<int>(ids.size()));
            corners.push_back(it->second);
            if (corners.size() == 3) {
                // A facet with corners a, b, c adds the directed edges ab, bc and ca. The
                // direction is kept so that orientation can be checked as well as closure.
                for (int i = 0; i < 3; ++i) ++edges[{corners[i], corners[(i + 1) % 3]}];
                corners.clear();
                ++facets;
            }
        }
    }
    std::fclose(fp);
    nodes = static_cast<int>(ids.size());
    int open = 0;
    for (const auto& [e, n] : edges) {
        const auto back = edges.find({e.second, e.first});
        // In a sound surface each directed edge occurs once and its reverse once. At a hole the
        // reverse is missing. Two neighbours that run the same way along their common edge give a
        // count of 2 and no reverse.
        if (n != 1 || back == edges.end() || back->second != 1) ++open;
    }
    return open;
}

// Facets a block and a cylinder into an STL file and checks the file is watertight.
int faceting_session() {
    std::printf("\nFaceting to STL\n");
    if (!api_initialize_faceter().ok()) {
        std::printf("  the faceter did not start\n");
        return 1;
    }
    int failures = 0;
    REFINEMENT* r = nullptr;
    api_create_refinement(r);
    // The check on the file takes every three vertex lines as one facet, so all faces have to be
    // split into triangles.
    r->set_triang_mode(YF_TRIANG_ALL);
    r->set_grid_mode(YF_GRID_NONE);
    r->set_surface_tol(0.01);
    r->set_normal_tol(15.0);
    struct shape {
        const char* name;
        const char* path;
        BODY* body;
    } shapes[] = {{"block 10 x 20 x 30", "modeller_demo_block.stl", nullptr},
                  {"cylinder r 5 h 20", "modeller_demo_cylinder.stl", nullptr}};
    api_make_cuboid(10, 20, 30, shapes[0].body);
    api_make_frustum(20, 5, 5, 5, shapes[1].body);
    for (shape& s : shapes) {
        std::FILE* out = std::fopen(s.path, "w");
        // A body that could not be made is still null and is reported through the same branch as a
        // file that could not be opened.
        if (out == nullptr || s.body == nullptr) {
            std::printf("  %-20s could not be written\n", s.name);
            ++failures;
            continue;
        }
        outcome made;
        {
            // The manager lives in its own block so that it is destroyed while the file is still
            // open. It is also withdrawn from the library before that, so no pointer to a dead
            // object stays registered.
            STL_MESH_MANAGER stl(r);
            stl.set_output_file(out);
            api_set_mesh_manager(&stl);
            made = api_facet_entity(s.body);
            api_set_mesh_manager(nullptr);
        }
        // Closing the file flushes the buffered output, without which reading it back could miss
        // the last facets.
        std::fclose(out);
        int facets = 0, nodes = 0;
        // A failed faceting gives -1, which the lines below treat like an open surface: reported
        // as not watertight and counted as a failure.
        const int open = made.ok() ? stl_open_edges(s.path, facets, nodes) : -1;
        std::printf("  %-20s %6d facets on %6d nodes, %s, written to %s\n", s.name, facets, nodes,
                    open == 0 ? "watertight" : "NOT watertight", s.path);
        if (!made.ok()) std::printf("    faceting failed: %s: %s\n", made.error_ident(), made.error_message());
        if (open != 0) ++failures;
        api_del_entity(s.body);
    }
    // Both mesh managers were built on this refinement, so it is released only after the loop.
    r->remove(1);
    api_terminate_faceter();
    return failures;
}


// Measures how close a block of side 2 about the origin comes to a unit sphere centred at
// (5, 0, 0): 3, between the block's face at x = 1 and the sphere's point at x = 4.
int clearance_session() {
    std::printf("\nClearance\n");
    if (!api_initialize_clearance().ok()) {
        std::printf("  the clearance library did not start\n");
        return 1;
    }
    BODY* block = nullptr;
    BODY* ball = nullptr;
    api_make_cuboid(2, 2, 2, block);
    api_make_sphere(1, ball);
    // The ball is made about the origin, where it would overlap the block, so it has to be moved
    // before the measurement.
    api_apply_transf(ball, translate_transf(vector(5, 0, 0)));
    position p1, p2;
    double distance = 0;
    const outcome measured = api_check_solid_clearance(block, ball, 0.0, 0.0, p1, p2, distance);
    int failures = 0;
    if (measured.ok()) {
        std::printf("  block 2 x 2 x 2 to unit sphere at (5, 0, 0): %.9f between (%g, %g, %g) and (%g, %g, %g)\n",
                    distance, p1.x(), p1.y(), p1.z(), p2.x(), p2.y(), p2.z());
        // The limit of 1e-6 is absolute. The two closest points are printed but not checked.
        if (std::fabs(distance - 3.0) > 1e-6) ++failures;
    } else {
        std::printf("  clearance failed: %s: %s\n", measured.error_ident(), measured.error_message());
        ++failures;
    }
    api_del_entity(block);
    api_del_entity(ball);
    api_terminate_clearance();
    return failures;
}

// Facets a cylinder into indexed meshes and renders it lit from the eye into a PNG file,
// reporting how many pixels show the model rather than the background.
int rendering_session() {
    std::printf("\nRendering to PNG\n");
    const char* path = "modeller_demo.png";
    // The renderer is started only if the faceter has started, and it reports success as the value
    // 1 rather than through an outcome.
    if (!api_initialize_faceter().ok() || initialize_basic_rendering() != 1) {
        std::printf("  the faceter or the renderer did not start\n");
        return 1;
    }
    int failures = 0;
    BODY* body = nullptr;
    api_make_frustum(20, 5, 5, 5, body);
    REFINEMENT* r = nullptr;
    api_create_refinement(r);
    r->set_surface_tol(0.05);
    r->set_normal_tol(10.0);
    // The refinement is attached to the body here, unlike in faceting_session, where it is given
    // to the mesh manager.
    api_set_entity_refinement(body, r, /*propagate=*/1);
    MESH_MANAGER* previous = nullptr;
    // The manager in force is remembered and put back before the local one is destroyed, so the
    // library does not keep a pointer to an object that has gone out of scope.
    api_get_mesh_manager(previous);
    outcome faceted;
    {
        INDEXED_MESH_MANAGER indexed;
        api_set_mesh_manager(&indexed);
        faceted = api_facet_entity(body);
        api_set_mesh_manager(previous);
    }
    const int width = 320, height = 240;
    api_rh_set_resolution(width, height);
    // The eye is about 55.9 from the origin, since 900 + 1600 + 625 = 3125. That places the
    // cylinder well between the clipping distances 1 and 500 set below.
    api_rh_set_view(position(30, -40, 25), position(0, 0, 0), vector(0, 0, 1), /*perspective=*/1, 40.0);
    api_rh_set_clipping(1.0, 500.0);
    PdbBackground grey;
    grey.colour[0] = grey.colour[1] = grey.colour[2] = 0.2;
    RH_BACKGROUND* background = new RH_BACKGROUND(grey);
    // The renderer finds the background through this global pointer, so the object must live until
    // rendering is done, and the pointer is cleared before the object is deleted.
    current_background = background;
    PdbLight light;
    light.type = 1;
    light.location[0] = 30;
    light.location[1] = -40;
    light.location[2] = 25;
    RH_LIGHT* lamp = new RH_LIGHT(light);
    ENTITY_LIST lights;
    lights.add(lamp);
    rh_set_current_lights(lights);
    rh_set_image_output_path(path);
    ENTITY_LIST scene;
    scene.add(body);
    // If faceting failed there is nothing to draw, and its outcome is passed on so that the branch
    // below reports the real cause.
    const outcome rendered = faceted.ok() ? api_rh_render_entities(scene, 0) : faceted;
    if (rendered.ok()) {
        const rh_frame& frame = rh_last_frame();
        // The background value is converted to a byte with rounding: 0.2 * 255 + 0.5 = 51.5, which
        // the cast cuts to 51. A pixel that differs from 51 in any channel counts as model.
        const unsigned char back = static_cast<unsigned char>(0.2 * 255 + 0.5);
        int model = 0;
        for (size_t i = 0; i + 2 < frame.rgb.size(); i += 3)
            if (frame.rgb[i] != back || frame.rgb[i + 1] != back || frame.rgb[i + 2] != back) ++model;
        std::printf("  cylinder r 5 h 20 at %d x %d: %d of %d pixels show the model, written to %s\n", frame.width,
                    frame.height, model, frame.width * frame.height, path);
        // No model pixels means that nothing was drawn, and a full frame of them means that the
        // background does not show. Either one is a failure.
        if (model == 0 || model == frame.width * frame.height) ++failures;
    } else {
        std::printf("  rendering failed: %s: %s\n", rendered.error_ident(), rendered.error_message());
        ++failures;
    }
    rh_set_image_output_path("");
    // The lights and the background are detached from the renderer before the entities are deleted
    // below.
    rh_clear_current_lights();
    current_background = nullptr;
    api_del_entity(lamp);
    api_del_entity(background);
    api_del_entity(body);
    r->remove(1);
    terminate_basic_rendering();
    api_terminate_faceter();
    return failures;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Blending: rounds, a chamfer, a rounded rim, two rounds mitred at a corner, four chamfers round
// a block's top, every edge of a block rounded (spheres at its corners), a variable round, blends
// between two faces and between two edges,
// each against the closed form of its volume, and a round too big for its faces, refused with the body as it was.
// ---------------------------------------------------------------------------------------------

namespace {

// The edges of the body both of whose ends satisfy the test.
ENTITY_LIST edges_where(BODY* body, const std::function<bool(const position&)>& at) {
    // Only the two ends are tested, not the curve between them. A closed edge that starts and ends
    // at the same vertex, such as a cylinder's rim, is found by testing that vertex twice.
    ENTITY_LIST all, found;
    get_edges(body, all);
    for (int i = 0; i < all.count(); ++i) {
        auto* e = static_cast<EDGE*>(all[i]);
        if (at(e->start()->geometry()->coords()) && at(e->end()->geometry()->coords())) found.add(e);
    }
    return found;
}

bool near(double a, double b) { return std::fabs(a - b) < 1e-9; }

// One row of the blending table: how to build the body, what to blend and the expected result. The
// selected entities need not be edges, since one case selects two faces and passes them to its
// blend function through the same list.
struct blend_case {
    const char* name;
    bool cylinder;                                   // a cylinder r 5 h 10, else a 10-cube
    std::function<ENTITY_LIST(BODY*)> edges;         // the edges blended
    std::function<outcome(ENTITY_LIST&)> blend;
    int vertices, edges_after, faces;                // counts afterwards
    double volume;                                   // volume afterwards
    double tolerance;                                // relative
};

}  // namespace

// Each case builds a new body, selects entities on it, blends them and compares the counts and
// volume with the table. The advanced library is started on top of the basic one for the cases
// that blend between two faces or two edges.
int blending_session() {
    std::printf("\nBlending\n");
    if (!api_initialize_blending().ok()) {
        std::printf("  the blending library did not start\n");
        return 1;
    }
    const double pi = 3.14159265358979323846;
    // The block is [-5, 5]^3: its top front edge, and the two edges at the corner (5, 5, 5)
    // along x and y; the cylinder's top rim.
    auto top_front = [](BODY* b) { return edges_where(b, [](const position& p) { return near(p.y(), -5) && near(p.z(), 5); }); };
    auto corner_pair = [](BODY* b) {
        ENTITY_LIST x = edges_where(b, [](const position& p) { return near(p.y(), 5) && near(p.z(), 5); });
        ENTITY_LIST y = edges_where(b, [](const position& p) { return near(p.x(), 5) && near(p.z(), 5); });
        // Exactly one block edge has both ends at x = 5 and z = 5, so the first element is the one
        // wanted. It meets the edge already in the list at the corner.
        x.add(y[0]);
        return x;
    };
    // On the cylinder this selects the single rim, and on the block it selects all four top edges,
    // so the same selector serves both.
    auto rim = [](BODY* b) { return edges_where(b, [](const position& p) { return near(p.z(), 5); }); };
    // The face of a block whose outward normal is n.
    auto face_facing = [](BODY* b, const vector& n) -> FACE* {
        ENTITY_LIST faces;
        get_faces(b, faces);
        for (int i = 0; i < faces.count(); ++i) {
            auto* f = static_cast<FACE*>(faces[i]);
            const surface& s = f->geometry()->equation();
            if (s.type() != plane_type) continue;
            // A reversed face points against its plane's normal, so the sign has to be turned to
            // get the outward direction before comparing.
            const vector normal = (f->sense() == REVERSED ? -1.0 : 1.0) * static_cast<const plane&>(s).normal();
            if ((normal - n).len() < 1e-9) return f;
        }
        return nullptr;
    };
    // A blend between two faces (advanced blending): the top and the side x = 5, convex, the
    // ball on the side of the help position.
    auto between_faces = [face_facing](BODY* b) {
        ENTITY_LIST faces;
        faces.add(face_facing(b, vector(0, 0, 1)));
        faces.add(face_facing(b, vector(1, 0, 0)));
        return faces;
    };
    auto face_face_round = [](ENTITY_LIST& faces) {
        // The blend call needs the owning body, which is found by climbing from the first face
        // through its shell and lump.
        BODY* body = static_cast<FACE*>(faces[0])->shell()->lump()->body();
        // This call only sets up the blend, and api_fix_blends below carries it out on the body.
        // If the setup fails, its outcome is returned and nothing is fixed.
        const outcome set = api_set_ee_cr_blend(body, faces[0], faces[1], bl_convexity_convex, position(4, 0, 4), 2.0);
        if (!set.ok()) return set;
        ENTITY_LIST bodies;
        bodies.add(body);
        return api_fix_blends(bodies);
    };
    // A round whose ball rests on the top's front and back edges (advanced blending), concave,
    // the ball above the top: it takes away the segment its arc cuts off the block.
    auto front_and_back = [top_front](BODY* b) {
        ENTITY_LIST edges = top_front(b);
        edges.add(edges_where(b, [](const position& p) { return near(p.y(), 5) && near(p.z(), 5); })[0]);
        return edges;
    };
    auto edge_edge_round = [](ENTITY_LIST& edges) {
        BODY* body = static_cast<EDGE*>(edges[0])->coedge()->loop()->face()->shell()->lump()->body();
        // The ball's centre is above the top at height sqrt(36 - 25), about 3.317, so the arc dips
        // about 2.683 below the top face. The radius must be more than 5, half the distance
        // between the edges, for the arc to span them.
        const outcome set = api_set_ee_cr_blend(body, edges[0], edges[1], bl_convexity_concave, position(0, 0, 20), 6.0);
        if (!set.ok()) return set;
        ENTITY_LIST bodies;
        bodies.add(body);
        return api_fix_blends(bodies);
    };
    // The angle is about 1.970 radians. The segment cut off has area 18 (arc - sin arc), about
    // 18.88, so over the length 10 the last case loses about 188.8.
    const double arc = 2.0 * std::asin(5.0 / 6.0);  // the arc of radius 6 over the 10-wide top
    // Returns a function holding its own copy of the radius, so it can be stored in the table and
    // called later.
    auto round = [](double r) { return [r](ENTITY_LIST& e) { return api_blend_edges(e, r); }; };
    // A round of radius r along an edge of length 10 removes 10 r^2 (1 - pi / 4), about 2.146 for
    // r = 1, and a unit chamfer removes 10 * 0.5 = 5. Four top chamfers remove 20 - 4 / 3, less
    // than four times 5, because they overlap at the corners. With all twelve edges rounded, what
    // remains is a core of 8^3 = 512, six slabs of 64, twelve quarter cylinders of length 8 and
    // eight sphere octants that make one whole unit ball.
    const blend_case cases[] = {
        {"10-cube, one edge rounded r = 1", false, top_front, round(1.0), 10, 15, 7,
         1000.0 - 10.0 * (1.0 - pi / 4.0), 1e-9},
        {"10-cube, one edge rounded r = 2.5", false, top_front, round(2.5), 10, 15, 7,
         1000.0 - 62.5 * (1.0 - pi / 4.0), 1e-9},
        {"10-cube, one edge chamfered 1", false, top_front,
         [](ENTITY_LIST& e) { return api_chamfer_edges(e, 1.0); }, 10, 15, 7, 995.0, 1e-9},
        {"cylinder r 5, top rim rounded r = 1", true, rim, round(1.0), 3, 3, 4,
         250.0 * pi - (9.0 * pi - 2.0 * pi * pi - 2.0 * pi / 3.0), 1e-9},
        {"10-cube, two rounds mitred", false, corner_pair, round(1.0), 11, 17, 8,
         1000.0 - 20.0 * (1.0 - pi / 4.0) + (5.0 / 3.0 - pi / 2.0), 1e-9},
        {"10-cube, four top edges chamfered 1", false, rim,
         [](ENTITY_LIST& e) { return api_chamfer_edges(e, 1.0); }, 12, 20, 10, 1000.0 - 2.0 * (10.0 - 2.0 / 3.0),
         1e-9},
        {"10-cube, all twelve edges rounded", false,
         [](BODY* b) { return edges_where(b, [](const position&) { return true; }); }, round(1.0), 24, 48, 26,
         512.0 + 6.0 * 64.0 + 12.0 * 8.0 * pi / 4.0 + 4.0 * pi / 3.0, 1e-9},
        {"10-cube, one edge, intercept caps", false, top_front,
         [](ENTITY_LIST& e) {
             // The new capping finds each end's cap by searching the faces the round runs into.
             option_header* capping = find_option("bl_new_capping");
             if (capping == nullptr) return api_blend_edges(e, -1.0);
             // The option is changed for this one call. The outcome is stored first so that the
             // old value can be restored before returning, whether or not the blend succeeded.
             capping->push(1);
             const outcome done = api_blend_edges(e, 1.0);
             capping->pop();
             return done;
         },
         10, 15, 7, 1000.0 - 10.0 * (1.0 - pi / 4.0), 1e-9},
        {"10-cube, edge rounded r 1 to 2", false, top_front,
         [](ENTITY_LIST& e) {
             // The radius grows evenly from 1 to 2, so the mean of its square is 7 / 3, and over
             // the length 10 that gives the factor 70 / 3 in the expected volume.
             outcome set = api_set_var_blends(e, 1.0, 2.0, 0.0, 0.0, nullptr, nullptr, nullptr);
             return set.ok() ? api_fix_blends(e) : set;
         },
         10, 15, 7, 1000.0 - (1.0 - pi / 4.0) * 70.0 / 3.0, 1e-6},
        {"10-cube, two faces blended r = 2", false, between_faces, face_face_round, 10, 15, 7,
         1000.0 - 40.0 * (1.0 - pi / 4.0), 1e-9},
        {"10-cube, round on top edges r = 6", false, front_and_back, edge_edge_round, 8, 12, 6,
         1000.0 - 10.0 * 18.0 * (arc - std::sin(arc)), 1e-9},
    };
    const bool advanced = api_initialize_advanced_blending().ok();
    if (!advanced) std::printf("  the advanced blending library did not start\n");
    // A failed start of the advanced library already counts as one failure, but the whole table is
    // still run.
    int failures = advanced ? 0 : 1;
    std::printf("  %-36s %3s %3s %3s  %14s %10s\n", "blend", "V", "E", "F", "volume", "rel. err");
    for (const blend_case& c : cases) {
        BODY* body = nullptr;
        if (c.cylinder) api_make_frustum(10, 5, 5, 5, body);
        else api_make_cuboid(10, 10, 10, body);
        // The selection is made on the body just built, since the entities belong to that body and
        // go with it.
        ENTITY_LIST chosen = c.edges(body);
        const outcome done = c.blend(chosen);
        if (!done.ok()) {
            std::printf("  %-36s failed: %s: %s\n", c.name, done.error_ident(), done.error_message());
            ++failures;
        } else {
            const demo_counts n = count_body(body);
            const double volume = body_volume(body);
            // The error is relative, so a tolerance of 1e-9 allows about 1e-6 on a volume of 1000.
            const double error = std::fabs(volume - c.volume) / c.volume;
            std::printf("  %-36s %3d %3d %3d  %14.9f %10.1e\n", c.name, n.vertices, n.edges, n.faces, volume, error);
            if (n.faces != c.faces || n.edges != c.edges_after || n.vertices != c.vertices || error > c.tolerance)
                ++failures;
        }
        // The body is deleted on both paths, since a failed blend leaves it in existence as well.
        delete_body(body);
        flush_lost_entities();
    }
    // A round of radius 20 is larger than the faces it would join: refused, nothing changed.
    BODY* block = nullptr;
    api_make_cuboid(10, 10, 10, block);
    ENTITY_LIST edge = top_front(block);
    const outcome refused = api_blend_edges(edge, 20.0);
    const demo_counts kept = count_body(block);
    std::printf("  10-cube, one edge rounded r = 20: %s; the block keeps its %d faces and volume %.6f\n",
                refused.ok() ? "done" : refused.error_ident(), kept.faces, body_volume(block));
    // The refusal alone is not enough: the face count and the volume must show that the block was
    // not touched. The volume limit here is absolute.
    if (refused.ok() || kept.faces != 6 || std::fabs(body_volume(block) - 1000.0) > 1e-9) ++failures;
    delete_body(block);
    flush_lost_entities();
    // The libraries are stopped in the reverse of the order they were started, the advanced one
    // only if it did start.
    if (advanced) api_terminate_advanced_blending();
    api_terminate_blending();
    std::printf("  %s\n", failures == 0 ? "every blended body has the counts and volume it should" : "some results are wrong");
    return failures == 0 ? 0 : 1;
}

// The sessions run one after another, each starting and stopping the libraries it needs, and a
// failure in one does not keep the others from running. Some return 0 or 1 and others a count of
// failures, so each result is compared with 0 and the exit status is just 0 or 1. The geometry
// report is printed for reading and has no effect on the status.
int main() {
    report_geometry();
    const int session = modelling_session();
    const int history = part_history();
    const int booleans = boolean_session();
    const int faceting = faceting_session();
    const int clearance = clearance_session();
    const int blending = blending_session();
    const int rendering = rendering_session();
    return session != 0 || history != 0 || booleans != 0 || blending != 0 || faceting != 0 || clearance != 0 ||
                   rendering != 0
               ? 1
               : 0;
}
