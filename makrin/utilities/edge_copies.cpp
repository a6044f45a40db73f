// Transformed copies of edges and intersection records on an edge turned into entities.
#include "crossor/edge_relations.hxx"
#include "makrin/geometric_utilities.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/attrib.hxx"
#include "solcore/checks.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace {

// The pieces of a copy made so far, so that an error halfway loses exactly what was made.
struct edge_copy_pieces {
    VERTEX* start = nullptr;
    VERTEX* end = nullptr;
    CURVE* geometry = nullptr;
    EDGE* edge = nullptr;

    void lose_all() {
        if (edge != nullptr) {
            // Taking the curve off first leaves it with no use, so it is lost below.
            edge->set_geometry(nullptr);
            edge->lose();
        }
        if (geometry != nullptr && !geometry->is_lost()) geometry->lose();
        if (end != nullptr && end != start && !end->is_lost()) end->lose();
        if (start != nullptr && !start->is_lost()) start->lose();
    }
};

void build_copy(EDGE* edge, const transf* transform, edge_copy_pieces& pieces) {
    check_edge(edge);  // also with argument checking off: a null edge is refused, not read
    const position start = edge->start_pos() * transform;
    const position end = edge->end_pos() * transform;
    pieces.start = new VERTEX(new APOINT(start));
    pieces.end = same_point(start, end) ? pieces.start : new VERTEX(new APOINT(end));
    if (edge->geometry() != nullptr) {
        curve* moved = transform != nullptr ? edge->geometry()->trans_curve(transform, /*reversed=*/0)
                                            : edge->geometry()->trans_curve(nullptr, /*reversed=*/0);
        if (moved != nullptr) {
            pieces.geometry = make_curve(*moved);
            delete moved;
        }
    }
    pieces.edge = new EDGE(pieces.start, pieces.end, pieces.geometry, edge->sense());
    split_attrib(edge, pieces.edge);
    // An interrupt pending now is taken inside the block, so that the finished copy is lost
    // with the rest rather than left unreferenced.
    raise_if_interrupted();
}

}  // namespace

EDGE* zq_trans_edge(EDGE* edge, const transf& transform) {
    const transf* moving = is_null_ref(transform) ? nullptr : &transform;
    edge_copy_pieces pieces;
    error_block([&] { build_copy(edge, moving, pieces); }, [&] { pieces.lose_all(); });
    return pieces.edge;
}

outcome api_trans_edge(EDGE* edge, const transf& transform, EDGE*& copy) {
    return api_frame(
        "api_trans_edge", [&] { check_edge(edge); },
        [&] {
            if (!is_null_ref(transform)) {
                // A NaN in the transform would give a copy that cannot be measured or saved.
                for (int r = 0; r < 3; ++r) check_finite(transform.affine().row(r), "transform");
                check_finite(transform.scaling(), "transform scaling");
                check_finite(transform.translation(), "transform translation");
            }
            copy = nullptr;
            copy = zq_trans_edge(edge, transform);
        });
}

outcome api_ed_inters_to_ents(EDGE* edge, curve_curve_int* intersections, ENTITY_LIST& entities) {
    // The intersectors' worker returns the number of entities it added (docs/makrin.md,
    // "Geometric utilities"): every count, none included, is a success.
    return api_frame(
        "api_ed_inters_to_ents", [&] { check_edge(edge); },
        [&] {
            check_edge(edge);
            zq_ed_inters_to_ents(edge, intersections, entities);
        });
}
