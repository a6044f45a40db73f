// Splitting picked curves at a position or where another edge (or the edge itself) crosses
// them, trimming a curve to a fillet, and copying edges out of bodies into free edges and
// wires.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "construction_frame.hxx"
#include "crossor/bounded_intersections.hxx"
#include "crossor/edge_relations.hxx"
#include "makrin/edges.hxx"
#include "makrin/trimming.hxx"
#include "picked_curves.hxx"
#include "solcore/attrib.hxx"
#include "solcore/checks.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

using namespace makrin_construction;

namespace {

// The cut points along the curve in the order of its parameter. A self-intersection is met
// twice along the curve, once at each of its two parameters.
std::vector<curve_point> self_cut_points(EDGE* edge, const bounded_curve& curve) {
    // Both parameters of a crossing become cuts, so a loop that crosses itself at 0.25 and 0.75
    // splits into three pieces: up to 0.25, the loop, and the rest from 0.75.
    curve_curve_int* list = nullptr;
    check_outcome(api_ed_self_inters(edge, list));
    std::vector<curve_point> cuts;
    for (const curve_curve_int* r = list; r != nullptr; r = r->next) {
        for (double edge_param : {r->param1, r->param2}) {
            // The intersector reports parameters of the edge, while set_edge_ends expects those of
            // the bounded curve.
            const double t = curve.bounded_param(edge_param);
            cuts.push_back({curve.eval_position(t), t});
        }
    }
    delete_curve_curve_ints(list);
    // Crossings come in pairs, so (0.1, 0.9) and (0.3, 0.6) are collected as 0.1, 0.9, 0.3, 0.6.
    // Unsorted, cut_at_points would skip 0.3 and 0.6 as lying behind the cut at 0.9.
    std::sort(cuts.begin(), cuts.end(), [](const curve_point& a, const curve_point& b) { return a.param < b.param; });
    return cuts;
}

std::vector<curve_point> crossing_cut_points(const bounded_curve& curve, const bounded_curve& other) {
    curve_curve_int* list = intersect_bcrv_bcrv(curve, other, 1);
    std::vector<curve_point> cuts;
    // The first parameter of each crossing belongs to the curve being split, because that curve is
    // passed first. The parameter on the other curve is not needed.
    for (const curve_curve_int* r = list; r != nullptr; r = r->next) cuts.push_back({r->int_point, r->param1});
    delete_curve_curve_ints(list);
    return cuts;
}

// Cuts the edge at each point in turn: the edge keeps the first piece, each later piece is a
// new edge on the same curve.
outcome cut_at_points(EDGE* edge, const bounded_curve& curve, const std::vector<curve_point>& cuts,
                      ENTITY_LIST& pieces) {
    curve_point from{curve.get_start_pt(), curve.get_start_param()};
    const curve_point end{curve.get_end_pt(), curve.get_end_param()};
    bool cut = false;
    // Points are told apart by parameter: a self-intersection is one point met twice.
    auto beyond = [&curve](const curve_point& q, const curve_point& p) {
        position at;
        vector d;
        curve.eval(p.param, at, d);
        // This is the same width that set_edge_ends uses at its start point. On a curve that is
        // not periodic it would refuse a shorter stretch, and on a periodic one it would turn it
        // into a whole turn.
        return q.param - p.param > resabs / std::max(d.len(), resnor);
    };
    for (const curve_point& q : cuts) {
        // Drops repeated cuts and a cut at the very start. The cuts must therefore come in rising
        // order of parameter.
        if (!beyond(q, from)) continue;
        // Each later piece starts as an edge on the whole bounded curve and is then narrowed to
        // its stretch.
        EDGE* piece = cut ? curve.make_edge() : edge;
        outcome result = set_edge_ends(piece, curve, from, q);
        if (!result.ok()) return result;
        if (cut) pieces.add(piece);
        cut = true;
        from = q;
    }
    // The rest after the last cut becomes a piece of its own. A last cut at the end of the curve
    // leaves no rest, and with no cut at all the edge is not touched.
    if (cut && beyond(end, from)) {
        EDGE* piece = curve.make_edge();
        outcome result = set_edge_ends(piece, curve, from, end);
        if (!result.ok()) return result;
        pieces.add(piece);
    }
    return outcome();
}

}  // namespace

// The edge itself is always the first entry in pieces, even when the split fails or finds nothing
// to cut. A position takes precedence over a second edge.
outcome split_curve(EDGE* edge, const position* at, EDGE* other, ENTITY_LIST& pieces) {
    pieces.add(edge);
    if (at == nullptr && other == nullptr)
        return geomhusk_failure(6, "a split needs a position or a second edge");
    std::unique_ptr<bounded_curve> curve;
    outcome result = take_picked_curve(edge, curve);
    if (!result.ok()) return result;
    if (at != nullptr) {
        // Unlike a trim, which uses the foot of the position, a split demands a point on the edge.
        if (!curve->test_point(*at)) return geomhusk_failure(16, "the split position does not lie on the edge");
        const curve_point s{curve->get_start_pt(), curve->get_start_param()};
        const curve_point e{curve->get_end_pt(), curve->get_end_param()};
        // A position at either end would leave an empty piece. That counts as success, with the
        // edge as the only piece.
        if (!is_equal(*at, s.point) && !is_equal(*at, e.point)) {
            const curve_point q{*at, curve->param(*at)};
            // The edge keeps the part from its start to the position, and the new edge gets the
            // rest. All three points were read from the bounded curve before the edge is changed.
            result = set_edge_ends(edge, *curve, s, q);
            if (!result.ok()) return result;
            EDGE* piece = curve->make_edge();
            result = set_edge_ends(piece, *curve, q, e);
            if (!result.ok()) return result;
            pieces.add(piece);
        }
    } else {
        std::vector<curve_point> cuts;
        // Naming the edge itself as the second edge asks for a split at its self-intersections.
        if (other == edge) {
            cuts = self_cut_points(edge, *curve);
        } else {
            std::unique_ptr<bounded_curve> limit;
            result = take_boundary_curve(other, limit);
            if (!result.ok()) return result;
            cuts = crossing_cut_points(*curve, *limit);
        }
        result = cut_at_points(edge, *curve, cuts, pieces);
        if (!result.ok()) return result;
    }
    // The attributes are dealt with once all cuts are made, once for each new piece. The loop
    // covers the whole list, so the list must hold nothing but this split's pieces.
    for (int i = 0; i < pieces.count(); ++i)
        if (pieces[i] != edge) split_attrib(edge, pieces[i]);
    return outcome();
}

outcome api_split_curve(EDGE* edge, const position* at, EDGE* other, ENTITY_LIST& pieces) {
    return api_frame("api_split_curve", [&] {
        // A list of its own keeps entities already in the caller's list out of the attribute step
        // of split_curve, and a failed split adds nothing to the caller's list.
        ENTITY_LIST found;
        outcome result = split_curve(edge, at, other, found);
        if (result.ok())
            for (int i = 0; i < found.count(); ++i) pieces.add(found[i]);
        return result;
    });
}

// Moves one end of the edge to the point where the fillet touches its curve. The edge can become
// longer as well as shorter.
outcome trim_to_fillet(EDGE* edge, bounded_curve* curve, bounded_curve* fillet, int at_end) {
    if (curve == nullptr || fillet == nullptr)
        return outcome(kernel_api_errmod.message_code(9), "the curve or the fillet to trim to is missing");
    if (!is_toplevel(edge)) return geomhusk_failure(5, "the edge to trim to the fillet is not top-level");
    const double tf = at_end ? fillet->get_end_param() : fillet->get_start_param();
    position contact;
    vector fillet_deriv;
    fillet->eval(tf, contact, fillet_deriv);
    unit_vector df = normalise(fillet_deriv);
    // At its start the fillet's derivative points into the fillet, at its end out of it. After the
    // flip df leads from the contact into the fillet in both cases.
    if (at_end == 1) df = -df;
    const double tc = curve->param(contact);
    const curve_point q{curve->eval_position(tc), tc};
    const unit_vector dc = curve->eval_direction(tc);
    curve_point s{curve->get_start_pt(), curve->get_start_param()};
    curve_point e{curve->get_end_pt(), curve->get_end_param()};
    // A positive value means the fillet carries on in the curve's direction, so the part before
    // the contact stays. On a line from x = 0 to 10 with the contact at 8 and df along +x, the
    // edge keeps 0 to 8. A negative value keeps the part after the contact.
    const double turn = df % dc;
    // A contact outside the stretch decides without the directions: the nearer end is extended to
    // it. At a right angle neither side is preferred, and the edge stays as it is.
    if (tc < curve->get_start_param()) s = q;
    else if (tc > curve->get_end_param()) e = q;
    else if (turn > 0.0) e = q;
    else if (turn < 0.0) s = q;
    else return outcome();
    // Coinciding ends would leave no length or make a whole turn, so the edge is left alone and
    // success is returned.
    if (is_equal(s.point, e.point)) return outcome();
    return set_edge_ends(edge, *curve, s, e);
}

// ---- copies -----------------------------------------------------------------------------------

namespace {

CURVE* curve_entity_of(const curve& equation) {
    // Straight lines and ellipses keep their own entity type. Every other curve type is stored as
    // an INTCURVE.
    switch (equation.type()) {
    case straight_type: return new STRAIGHT(equation);
    case ellipse_type: return new ELLIPSE(equation);
    default: return new INTCURVE(equation);
    }
}

}  // namespace

// The copy gets vertices of its own, so copies of edges that met at a vertex meet only in
// position.
outcome copy_solid_edge_ent(EDGE* edge, ENTITY*& copy, transf transform) {
    return untraced_block([&] {
        check_edge_geom(edge, "edge");
        // The curve is not reversed here, because the copy takes over the edge's sense. Doing both
        // would turn a REVERSED edge round.
        std::unique_ptr<curve> moved(edge->geometry()->trans_curve(transform, 0));
        VERTEX* first = new VERTEX(new APOINT(edge->start_pos() * transform));
        VERTEX* last = new VERTEX(new APOINT(edge->end_pos() * transform));
        EDGE* made = new EDGE(first, last, curve_entity_of(*moved), edge->sense());
        // Transforms keep the parameters, so the copy covers the same stretch (also for a
        // closed edge, whose two vertices coincide).
        const interval range = edge->param_range();
        made->set_param_range(&range);
        copy = made;
    });
}

outcome create_wire_from_edge_list(const ENTITY_LIST& edges, BODY*& wire_body) {
    // An empty list counts as success and leaves wire_body as it was.
    if (edges.count() == 0) return outcome();
    std::vector<EDGE*> wire_edges;
    for (int i = 0; i < edges.count(); ++i) {
        ENTITY* entry = edges[i];
        if (!is_EDGE(entry))
            return outcome(kernel_api_errmod.message_code(18), "entry " + std::to_string(i) + " is not an edge");
        EDGE* e = static_cast<EDGE*>(entry);
        // An edge with a coedge is already part of a body or wire, so a copy goes into the new
        // wire, placed by its owner's transform. A free edge is used itself, not copied.
        if (e->coedge() != nullptr) {
            ENTITY* copy = nullptr;
            check_outcome(copy_solid_edge_ent(e, copy, get_owner_transf(e)));
            e = static_cast<EDGE*>(copy);
        }
        wire_edges.push_back(e);
    }
    outcome result = api_make_ewire(static_cast<int>(wire_edges.size()), wire_edges.data(), wire_body);
    check_outcome(result);
    return result;
}

outcome get_curves_from_wires(ENTITY* body, ENTITY_LIST& copies) {
    if (!is_BODY(body)) return outcome(kernel_api_errmod.message_code(17), "the entity is not a body");
    ENTITY_LIST wires;
    get_wires(body, wires);
    // A body without wires is no failure, and nothing is added to the list.
    if (wires.count() == 0) return outcome();
    ENTITY_LIST wire_edges;
    // Only the first wire of the body is copied.
    get_edges(wires[0], wire_edges);
    // The body's transform is applied to each copy, since the free edges no longer have an owner
    // to supply it.
    const transf transform = get_owner_transf(body);
    outcome result;
    for (int i = 0; i < wire_edges.count(); ++i) {
        ENTITY* copy = nullptr;
        result = copy_solid_edge_ent(static_cast<EDGE*>(wire_edges[i]), copy, transform);
        if (result.ok()) copies.add(copy);
    }
    return result;
}
