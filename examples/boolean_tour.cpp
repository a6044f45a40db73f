// A tour of every public function of the Boolean library on real bodies: each call's result is
// checked (counts, volumes, lengths, or the error it must give) and reported on one line. The
// exit status is the number of checks that failed.
#include <cmath>
#include <cstdio>
#include <string>

#include "makrin.hxx"
#include "planar_face_lookup.hxx"
#include "setrix.hxx"
#include "staged_face_pairs.hxx"
#include "solcore/copy.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

namespace {

// Bodies are built by small helpers, passed to one library call, then judged by topology counts,
// volume or wire length against numbers that can be worked out by hand. The tours are independent:
// each makes its own bodies and disposes of what the calls leave behind. Most cases rest on two
// blocks of side 2 centred on the origin, one then moved by (1, 1, 1), so that they share a unit
// cube. The library must be started before the tours and stopped after them, which main does and
// also checks.
int failures = 0;

struct counts {
    int lumps, faces, edges, vertices;
};

counts count(BODY* body) {
    // The lists hold an entity once however many neighbours share it, so a block gives 12 edges
    // rather than 24.
    ENTITY_LIST l, f, e, v;
    get_lumps(body, l);
    get_faces(body, f);
    get_edges(body, e);
    get_vertices(body, v);
    return {l.iteration_count(), f.iteration_count(), e.iteration_count(), v.iteration_count()};
}

double volume(BODY* body) {
    double v = 0, accuracy = 0;
    position centroid;
    tensor inertia;
    double moments[3];
    unit_vector axes[3];
    if (!api_body_mass_pr(body, position(0, 0, 0), unit_vector(0, 0, 1), 2, 1e-9, v, centroid, inertia, moments, axes,
                          accuracy)
             .ok())
        return -1;
    return v;
}

// One line per public function: ok or FAIL, with what was seen.
void report(const char* function, bool ok, const std::string& seen) {
    // Callers build the seen text before this runs, on failure as well as on success, so that text
    // must not follow a null result body; hence the null tests in their arguments.
    std::printf("%-28s %-4s %s\n", function, ok ? "ok" : "FAIL", seen.c_str());
    if (!ok) ++failures;
}

std::string describe(const outcome& r) { return r.ok() ? std::string("succeeded") : std::string(r.error_ident()); }

std::string describe(const counts& c) {
    return std::to_string(c.lumps) + " lumps, " + std::to_string(c.faces) + " faces, " + std::to_string(c.edges) +
           " edges, " + std::to_string(c.vertices) + " vertices";
}

bool same(const counts& a, const counts& b) {
    return a.lumps == b.lumps && a.faces == b.faces && a.edges == b.edges && a.vertices == b.vertices;
}

// The tolerance is relative for large values and absolute near zero: 1.6e-5 for a wanted 15, and
// 1e-6 for a wanted 0.
bool near(double got, double want) { return std::fabs(got - want) <= 1e-6 * (1 + std::fabs(want)); }

BODY* block(double size, const vector& offset = vector()) {
    BODY* b = nullptr;
    api_make_cuboid(size, size, size, b);
    // A block without an offset skips the transform altogether and stays centred on the origin,
    // spanning -1 to 1 for size 2. With (1, 1, 1) it spans 0 to 2.
    if (b != nullptr && offset.len() > 0) api_apply_transf(b, translate_transf(offset));
    return b;
}

BODY* polyline(std::initializer_list<position> points) {
    std::vector<position> p(points);
    BODY* w = nullptr;
    // n points give n - 1 edges, so four points make a wire of three.
    api_make_wire(nullptr, static_cast<int>(p.size()), p.data(), w);
    return w;
}

EDGE* edge_of(BODY* body, int index) {
    ENTITY_LIST list;
    get_edges(body, list);
    // An index past the end gives null. The order is whatever get_edges found, so a caller that
    // needs a particular edge must look for it by position.
    return index < list.count() ? static_cast<EDGE*>(list[index]) : nullptr;
}

const counts plain_block{1, 6, 12, 8};
// A block of size 2 with the corner of another cut into it: three faces split, edges broken.
BODY* imprinted_block() {
    BODY* blank = block(2);
    BODY* tool = block(2, vector(1, 1, 1));
    // Imprinting keeps both bodies, so the tool has to be deleted here; the caller owns the blank.
    api_imprint(tool, blank);
    api_del_entity(tool);
    return blank;
}

void tour_booleans() {
    // Two blocks of size 2, the second moved by (1, 1, 1): they share a unit cube.
    struct kind {
        const char* name;
        outcome (*run)(BODY*, BODY*);
        double volume;
    };
    // The united volume is 8 + 8 - 1 = 15, the common part is 1, and the blank without it is 8 - 1
    // = 7. The lambda fixes the operation so that api_boolean fits the same two-body signature.
    const kind kinds[] = {
        {"api_boolean", [](BODY* t, BODY* b) { return api_boolean(t, b, bool_unite); }, 15},
        {"api_unite", api_unite, 15},
        {"api_intersect", api_intersect, 1},
        {"api_subtract", api_subtract, 7},
    };
    for (const kind& k : kinds) {
        // A fresh pair is needed each time, because the operation uses up the tool and leaves its
        // result in the blank.
        BODY* blank = block(2);
        BODY* tool = block(2, vector(1, 1, 1));
        const outcome r = k.run(tool, blank);
        const double v = volume(blank);
        report(k.name, r.ok() && tool->is_lost() && near(v, k.volume),
               describe(r) + ", volume " + std::to_string(v) + " (want " + std::to_string(k.volume) + ")");
        api_del_entity(blank);
    }

    BODY* blank = block(2);
    BODY* tool = block(2, vector(1, 1, 1));
    outcome r = api_imprint(tool, blank);
    counts c = count(blank);
    // Three faces of the blank meet at the corner inside the tool and each is split in two, giving
    // 6 + 3 = 9; the tool is split the same way at its own corner. Nothing is cut away, so the
    // volume stays 8.
    report("api_imprint", r.ok() && c.faces == 9 && near(volume(blank), 8) && count(tool).faces == 9,
           describe(r) + ", blank " + describe(c));
    api_del_entity(blank);
    api_del_entity(tool);

    blank = block(2);
    tool = block(2, vector(1, 1, 1));
    BODY* graph = nullptr;
    r = api_slice(tool, blank, NULL_REF, graph);
    // Three faces of each block reach the shared cube, which makes 9 pairs. Three of those are
    // parallel, and the other 6 cross in one unit edge each, hence 6 edges of total length 6.
    const bool sliced = r.ok() && graph != nullptr && count(graph).edges == 6 && near(wire_len(graph), 6);
    report("api_slice", sliced && same(count(blank), plain_block),
           describe(r) + (graph != nullptr ? ", " + std::to_string(count(graph).edges) + " edges of length " +
                                                 std::to_string(wire_len(graph))
                                           : std::string()));
    // A slice only adds the graph: both blocks survive it, so three bodies are deleted.
    if (graph != nullptr) api_del_entity(graph);
    api_del_entity(blank);
    api_del_entity(tool);
}

// Two blocks of size 2, the second moved by (1, 1, 1), staged with every face pair intersected.
void open_staged_pair(BODY*& tool, BODY*& blank) {
    blank = block(2);
    tool = block(2, vector(1, 1, 1));
    // This leaves a staged operation open, and the caller has to close it with one of the complete
    // calls before the next is started.
    api_boolean_start(tool, blank);
    intersect_every_pair(tool, blank);
}

void tour_staged() {
    BODY* blank = block(2);
    BODY* tool = block(2, vector(1, 1, 1));
    outcome r = api_boolean_start(tool, blank);
    report("api_boolean_start", r.ok() && staged_boolean_open(), describe(r));
    // The tool's face x = 0 crosses the blank's top z = 1 along x = 0, z = 1, y from 0 to 1.
    FACE* tool_face = face_facing(tool, unit_vector(-1, 0, 0));
    FACE* blank_face = face_facing(blank, unit_vector(0, 0, 1));
    EDGE* known = nullptr;
    api_mk_ed_line(position(0, 0, 1), position(0, 1, 1), known);
    // The known edge is recorded after the start and before the pairs are intersected. The call
    // reads the tool's transform, which the tool has because it was moved; a block made without an
    // offset is given none.
    r = api_update_intersection(tool_face, tool->transform()->transform(), blank_face, NULL_REF, 1, &known, 1);
    report("api_update_intersection", r.ok(), describe(r) + ", one known edge recorded");
    r = intersect_every_pair(tool, blank);
    // Six faces against six make the 36 pairs, the one with the known edge included.
    report("api_selectively_intersect", r.ok() && staged_boolean_open(), describe(r) + ", 36 face pairs");
    r = api_boolean_complete(bool_unite);
    const double v = volume(blank);
    // Completing must also close the stage, so the open state is tested again, now for false.
    report("api_boolean_complete", r.ok() && tool->is_lost() && near(v, 15) && !staged_boolean_open(),
           describe(r) + ", volume " + std::to_string(v) + " (want 15)");
    api_del_entity(blank);
    // The known edge was made by this function and is not used up with the tool, so it is deleted
    // separately.
    api_del_entity(known);

    open_staged_pair(tool, blank);
    r = api_imprint_complete(tool, blank);
    // The staged route must end where the single call api_imprint does: 9 faces on either body.
    report("api_imprint_complete", r.ok() && count(blank).faces == 9 && count(tool).faces == 9,
           describe(r) + ", blank " + describe(count(blank)));
    api_del_entity(blank);
    api_del_entity(tool);

    open_staged_pair(tool, blank);
    BODY* graph = nullptr;
    r = api_slice_complete(tool, blank, NULL_REF, graph);
    report("api_slice_complete",
           r.ok() && graph != nullptr && count(graph).edges == 6 && same(count(blank), plain_block),
           describe(r) + (graph != nullptr ? ", " + std::to_string(count(graph).edges) + " edges" : std::string()));
    if (graph != nullptr) api_del_entity(graph);
    api_del_entity(blank);
    api_del_entity(tool);
}

void tour_stitching() {
    // The top and the x = 1 side of a block, each unhooked as a sheet, share one edge.
    BODY* source = block(2);
    BODY* top = nullptr;
    BODY* side = nullptr;
    outcome r = api_unhook_face(face_facing(source, unit_vector(0, 0, 1)), top);
    api_unhook_face(face_facing(source, unit_vector(1, 0, 0)), side);
    // Both unhooks have run by now, so the block is down from 6 faces to 4, not 5.
    report("api_unhook_face", r.ok() && top != nullptr && count(source).faces == 4 && count(top).faces == 1,
           describe(r) + ", block left with " + std::to_string(count(source).faces) + " faces");
    r = api_stitch(top, side, 0);
    const counts joined = count(top);
    // Two squares bring 8 edges and 8 vertices; sharing one edge and its two ends leaves 7 and 6.
    // The side is used up and the result is in top.
    report("api_stitch", r.ok() && side->is_lost() && joined.faces == 2 && joined.edges == 7 && joined.vertices == 6,
           describe(r) + ", " + describe(joined));
    api_del_entity(top);
    api_del_entity(source);

    BODY* below = block(2);
    // Moved by (1, 1, 2), the upper block rests on the lower one's top z = 1 and touches it only
    // in the unit square from (0, 0) to (1, 1).
    BODY* above = block(2, vector(1, 1, 2));
    r = api_imprint_stitch(above, below);
    const counts one = count(above);
    // Either block gains one face, from the contact face being split, and has 7 faces, 16 edges
    // and 11 vertices. Stitching shares the square's 4 edges and 4 vertices but keeps both of its
    // faces: 14 faces, 32 - 4 = 28 edges, 22 - 4 = 18 vertices.
    report("api_imprint_stitch",
           r.ok() && below->is_lost() && one.lumps == 1 && one.faces == 14 && one.edges == 28 && one.vertices == 18,
           describe(r) + ", " + describe(one));
    api_del_entity(above);

    BODY* solid = block(2);
    BODY *solids = nullptr, *sheets = nullptr, *laminae = nullptr, *wires = nullptr;
    r = api_unstitch_nonmani(solid, solids, sheets, laminae, wires);
    // A kind of result that does not occur must come back as null, not as an empty body.
    report("api_unstitch_nonmani",
           r.ok() && solids != nullptr && sheets == nullptr && laminae == nullptr && wires == nullptr &&
               same(count(solids), plain_block),
           describe(r) + ", a block gives one solid and nothing else");
    for (BODY* b : {solids, sheets, laminae, wires})
        if (b != nullptr) api_del_entity(b);
}

void tour_tidying() {
    struct way {
        const char* name;
        outcome (*run)(BODY*);
    };
    // A function pointer carries no default arguments, so a function that takes more than the body
    // is wrapped in a lambda that supplies or defaults the rest.
    const way ways[] = {
        {"api_clean_entity", [](BODY* b) { return api_clean_entity(b); }},
        {"api_clean_body", api_clean_body},
        {"api_regularise_entity", [](BODY* b) { return api_regularise_entity(b); }},
        {"api_merge_faces", [](BODY* b) { return api_merge_faces(b, PLANE_TYPE); }},
    };
    for (const way& w : ways) {
        BODY* body = imprinted_block();
        const int before = count(body).faces;
        const outcome r = w.run(body);
        const counts c = count(body);
        // The count of 9 beforehand proves that the imprint took place; without it, a body that
        // was never split would pass with 6.
        report(w.name, r.ok() && before == 9 && c.faces == 6 && near(volume(body), 8),
               describe(r) + ", imprinted block of " + std::to_string(before) + " faces now " + describe(c));
        api_del_entity(body);
    }

    // A wire whose coedges all run one way already: cleaning keeps its three edges and length.
    BODY* wire = polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}});
    outcome r = api_clean_wire(wire);
    report("api_clean_wire", r.ok() && count(wire).edges == 3 && near(wire_len(wire), 3),
           describe(r) + ", " + std::to_string(count(wire).edges) + " edges");
    api_del_entity(wire);

    BODY* tool = polyline({{2, 0, 0}, {3, 0, 0}});
    BODY* blank = polyline({{0, 0, 0}, {2, 0, 0}});
    r = api_unite_wires(tool, blank);
    // The wires meet at (2, 0, 0) and are joined there without being merged: two collinear edges,
    // 2 + 1 = 3 long.
    report("api_unite_wires", r.ok() && tool->is_lost() && count(blank).edges == 2 && near(wire_len(blank), 3),
           describe(r) + ", blank wire of length " + std::to_string(wire_len(blank)));
    api_del_entity(blank);

    wire = polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}});
    EDGE* last = nullptr;
    // Only the last edge of the path reaches (1, 1, 1). Both its ends are tried, because neither
    // the list order nor the edge's direction is relied on.
    for (int i = 0; i < 3; ++i) {
        EDGE* e = edge_of(wire, i);
        if (e != nullptr && (e->start_pos() - position(1, 1, 1)).len() < 1e-9) last = e;
        if (e != nullptr && (e->end_pos() - position(1, 1, 1)).len() < 1e-9) last = e;
    }
    BODY* unhooked = nullptr;
    r = api_unhook_wire_edge(last, unhooked);
    report("api_unhook_wire_edge",
           r.ok() && unhooked != nullptr && count(unhooked).edges == 1 && count(wire).edges == 2,
           describe(r) + ", " + std::to_string(count(wire).edges) + " edges left");
    if (unhooked != nullptr) api_del_entity(unhooked);
    // One more edge goes from the two that the unhooking left, so this step depends on the one
    // above.
    r = api_remove_wire_edge(edge_of(wire, 0));
    report("api_remove_wire_edge", r.ok() && count(wire).edges == 1,
           describe(r) + ", " + std::to_string(count(wire).edges) + " edge left");
    api_del_entity(wire);

    BODY* body = block(2);
    r = api_remove_face(face_facing(body, unit_vector(0, 0, 1)));
    report("api_remove_face", r.ok() && count(body).faces == 5, describe(r) + ", " + describe(count(body)));
    api_del_entity(body);

    body = block(2);
    r = api_uncover_face(face_facing(body, unit_vector(0, 0, 1)));
    // The top's four edges are shared with the side faces, so all 12 remain although the face is
    // gone.
    report("api_uncover_face", r.ok() && count(body).faces == 5 && count(body).edges == 12,
           describe(r) + ", " + describe(count(body)));
    api_del_entity(body);

    BODY* cylinder = nullptr;
    api_make_frustum(2, 1, 1, 1, cylinder);
    r = api_split_periodic_faces(cylinder);
    const counts split = count(cylinder);
    // The cylinder starts with a side and two caps. Splitting halves the side and breaks each end
    // circle in two: 2 + 2 faces, 4 arcs plus 2 straight edges, and 4 vertices.
    report("api_split_periodic_faces", r.ok() && split.faces == 4 && split.edges == 6 && split.vertices == 4,
           describe(r) + ", cylinder " + describe(split));
    api_del_entity(cylinder);
}

void tour_sections() {
    // The top of a block of size 2 and the x = 0 side of a block moved by (1, 1, 1) cross in a
    // unit segment.
    BODY* lower = block(2);
    BODY* upright = block(2, vector(1, 1, 1));
    BODY* graph = nullptr;
    outcome r = api_fafa_int(face_facing(lower, unit_vector(0, 0, 1)), face_facing(upright, unit_vector(-1, 0, 0)), graph);
    // The graph is one straight edge; its length is measured on the edge, since a section
    // wire may run each edge both ways.
    EDGE* crossing = graph != nullptr ? edge_of(graph, 0) : nullptr;
    const double length = crossing != nullptr ? (crossing->end_pos() - crossing->start_pos()).len() : -1;
    report("api_fafa_int", r.ok() && graph != nullptr && count(graph).edges == 1 && near(length, 1),
           describe(r) + ", edge of length " + std::to_string(length) + " (want 1)");
    if (graph != nullptr) api_del_entity(graph);
    api_del_entity(upright);

    BODY* section = nullptr;
    r = api_planar_slice(lower, position(0, 0, 0), unit_vector(0, 0, 1), section);
    report("api_planar_slice",
           r.ok() && section != nullptr && count(section).edges == 4 && near(wire_len(section), 8),
           describe(r) + (section != nullptr ? ", square of length " + std::to_string(wire_len(section)) : std::string()));
    if (section != nullptr) api_del_entity(section);

    ENTITY_LIST entities, slices;
    entities.add(lower);
    int done = 0;
    // The slab between 0.25 and 0.75 along z cuts out 2 x 2 x 0.5 = 2, and the block itself must
    // keep its volume of 8.
    r = api_slice_of_model(entities, slices, position(0, 0, 0), vector(0, 0, 1), 0.25, 0.75, done);
    const double v = slices.iteration_count() == 1 ? volume(static_cast<BODY*>(slices[0])) : -1;
    report("api_slice_of_model", r.ok() && done == 1 && near(v, 2) && near(volume(lower), 8),
           describe(r) + ", slice of volume " + std::to_string(v) + " (want 2)");
    // The loop runs to count(), which can include removed slots, so null and deleted entries are
    // skipped.
    for (int i = 0; i < slices.count(); ++i)
        if (slices[i] != nullptr && slices[i] != LIST_ENTRY_DELETED) api_del_entity(slices[i]);
    api_del_entity(lower);
}

}  // namespace

int main() {
    outcome r = api_initialize_booleans();
    report("api_initialize_booleans", r.ok(), describe(r));
    tour_booleans();
    tour_staged();
    tour_stitching();
    tour_tidying();
    tour_sections();
    r = api_terminate_booleans();
    const outcome again = api_terminate_booleans();
    // The second stop must be refused with the kernel's first error. Its number is asked of the
    // module, so no literal code is written here.
    report("api_terminate_booleans", r.ok() && again.error_number() == kernel_api_errmod.message_code(0),
           describe(r) + ", a second stop: " + describe(again));
    std::printf("%d check(s) failed\n", failures);
    return failures;
}
