// Marking a chain of edges for advanced variable blends: the template attribute and its bounds,
// its copies on every edge, and the public function that gives plain requests the blending
// library's constant rounds or two-ends variable blends instead.
#include <cmath>
#include <memory>

#include "rondext/adv_var_blend.hxx"
#include "rondext/var_radius_blend.hxx"
#include "rondix/const_round.hxx"
#include "rondix/var_blend_attrib.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/attrib.hxx"
#include "solcore/checks.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/options.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/var_cross_section.hxx"
#include "solcore/var_radius.hxx"

namespace {

// Whether one of the edge's two coedges lies in the loop.
bool edge_in_loop(ENTITY* bound, LOOP* loop) {
    if (!is_EDGE(bound) || loop == nullptr) return false;
    COEDGE* c = static_cast<EDGE*>(bound)->coedge();
    if (c == nullptr) return false;
    return c->loop() == loop || (c->partner() && c->partner()->loop() == loop);
}

ATTRIB_VAR_BLEND* var_blend_on(ENTITY* e) {
    return static_cast<ATTRIB_VAR_BLEND*>(
        find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, ATTRIB_FFBLEND_TYPE, ATTRIB_VAR_BLEND_TYPE));
}

}  // namespace

// Builds an ownerless template, works out which bound belongs to which side of the first edge,
// lets set_ffblends mark the edges from it, and then finishes the attribute found on each edge.
void set_adv_var_blends(const ENTITY_LIST& edges, var_radius* left, var_radius* right, var_cross_section* section,
                        CURVE* def, EDGE* first, EDGE* last, ENTITY* bound1, ENTITY* bound2, int smooth1,
                        int smooth2, double setback_at_start, double setback_at_end, EDGE* loft) {
    auto* t = new ATTRIB_ADV_VAR_BLEND(nullptr, def, nullptr, left, right, section, setback_at_start, setback_at_end,
                                       nullptr, nullptr, first, last, loft);
    EDGE* e0 = edges.count() > 0 && is_EDGE(edges[0]) ? static_cast<EDGE*>(edges[0]) : nullptr;
    COEDGE* c = e0 ? e0->coedge() : nullptr;
    // Sides are named from the coedge running along the edge, so a is the loop on the forward
    // coedge's side and b the one on its partner's.
    if (c && c->sense() == REVERSED && c->partner()) c = c->partner();
    LOOP* a = c ? c->loop() : nullptr;
    LOOP* b = c && c->partner() ? c->partner()->loop() : nullptr;
    // k is the index of the bound that goes with loop a. If bound1 lies in b, k is 1 and j is 0,
    // so bound2 is passed first and bound1 second. bound2 is consulted only when bound1 settles
    // nothing, with the answers reversed.
    int k = -1;
    if (bound1) k = edge_in_loop(bound1, a) ? 0 : edge_in_loop(bound1, b) ? 1 : -1;
    if (k < 0 && bound2) k = edge_in_loop(bound2, a) ? 1 : edge_in_loop(bound2, b) ? 0 : -1;
    const bool decided = k >= 0;
    // With no bound matched to a loop, the bounds keep the order given and both smooth flags
    // become 1, whatever the caller passed.
    if (!decided) {
        k = 0;
        smooth1 = smooth2 = 1;
    }
    const int j = 1 - k;
    FACE* face[2] = {nullptr, nullptr};
    // The faces come from the first edge alone, so they are put in the template only when it is
    // the sole edge; for a longer chain they stay null.
    if (edges.count() == 1) {
        face[k] = a ? a->face() : nullptr;
        face[j] = b ? b->face() : nullptr;
    }
    ENTITY* bound[2] = {bound1, bound2};
    const int smooth[2] = {smooth1, smooth2};
    auto edge_of = [](ENTITY* e) { return is_EDGE(e) ? static_cast<EDGE*>(e) : nullptr; };
    t->set_bounds(face[k], edge_of(bound[k]), smooth[k], face[j], edge_of(bound[j]), smooth[j]);
    // Nothing owns the template, so it must be lost on the failure path as well as after a
    // successful marking.
    try {
        t->set_ffblends(edges);
    } catch (...) {
        t->lose();
        throw;
    }
    t->lose();
    for (int i = 0; i < edges.count(); ++i) {
        ATTRIB_VAR_BLEND* att = var_blend_on(edges[i]);
        if (att == nullptr) continue;
        att->set_edge_sense();
        att->set_v_range(att->base_v_range());
        // In the undecided case the bounds are written again on each copy, in the given order,
        // while the faces that copy already holds are passed back unchanged.
        if (!decided && is_ATTRIB_ADV_VAR_BLEND(att)) {
            auto* adv = static_cast<ATTRIB_ADV_VAR_BLEND*>(att);
            adv->set_bounds(adv->left_face(), edge_of(bound1), 1, adv->right_face(), edge_of(bound2), 1);
        }
    }
}

// Bounds and a loft edge rule out the simple forms because set_const_rounds and set_var_blends are
// given no argument for them. A null section counts as circular.
int plain_section_and_bounds(var_cross_section* section, ENTITY* bound1, ENTITY* bound2, EDGE* loft) {
    if (bound1 || bound2 || loft) return 0;
    return section == nullptr || section->form() == VAR_SECTION_CIRCULAR;
}

// Read r only after a return of 1. A null right, or the same object as left, means one radius for
// both sides. Constants 2.0 and 2.0 give 1 with r = 2.0; 2.0 and 3.0 give 0 with r back at -1.
int constant_radius_pair(var_radius* left, var_radius* right, double& r) {
    r = -1.0;
    if (left == nullptr || !left->is_constant(&r)) return 0;
    if (right == nullptr || right == left) return 1;
    const double left_constant = r;
    if (!right->is_constant(&r)) return 0;
    if (std::fabs(r - left_constant) < resabs) return 1;
    r = -1.0;
    return 0;
}

// Starts are compared with starts and ends with ends: left 1 to 3 matches right 1 to 3 but not
// right 3 to 1. On a mismatch both radii return to -1.
int two_ends_radius_pair(var_radius* left, var_radius* right, double& r0, double& r1) {
    r0 = r1 = -1.0;
    if (left == nullptr || left->form() != VAR_RAD_TWO_ENDS) return 0;
    r0 = left->start_rad();
    r1 = left->end_rad();
    if (right == nullptr || right == left) return 1;
    if (right->form() == VAR_RAD_TWO_ENDS && std::fabs(right->start_rad() - r0) < resabs &&
        std::fabs(right->end_rad() - r1) < resabs)
        return 1;
    r0 = r1 = -1.0;
    return 0;
}

outcome api_set_qel_blends(const ENTITY_LIST& edges, var_radius* left, var_radius* right, var_cross_section* section,
                           CURVE* def, EDGE* first, EDGE* last, ENTITY* bound1, ENTITY* bound2, int smooth1,
                           int smooth2, double setback_at_start, double setback_at_end, EDGE* loft) {
    // The call owns the objects until the attributes take them (see api_set_ee_vr_blend).
    std::unique_ptr<var_radius> held_left(left);
    // When both sides share one object only held_left may hold it, or it would be deleted twice.
    std::unique_ptr<var_radius> held_right(right != left ? right : nullptr);
    std::unique_ptr<var_cross_section> held_section(section);
    return api_frame(
        "api_set_qel_blends",
        [&] {
            check_non_neg_length(setback_at_start, "setback");
            check_non_neg_length(setback_at_end, "setback");
            for (int i = 0; i < edges.count(); ++i) check_edge(edges[i]);
            if (bound1) check_edge(bound1);
            if (bound2) check_edge(bound2);
        },
        [&] {
            // The simple forms take only numbers from the radius objects, so these are still held
            // on return and are deleted with the call. The constant form is tried before the
            // two-ends one.
            if (blend_make_simple_on() && plain_section_and_bounds(section, bound1, bound2, loft)) {
                double r = -1.0, r0 = -1.0, r1 = -1.0;
                if (constant_radius_pair(left, right, r)) {
                    set_const_rounds(edges, r, setback_at_start, setback_at_end, 0.0, 0.0, 1, 1, bl_how_default);
                    return;
                }
                if (two_ends_radius_pair(left, right, r0, r1)) {
                    set_var_blends(edges, r0, r1, setback_at_start, setback_at_end, def, first, last);
                    return;
                }
            }
            // Ownership is given up only here, just before the attributes take the objects; every
            // earlier way out leaves them to be deleted by the holders.
            held_left.release();
            held_right.release();
            held_section.release();
            set_adv_var_blends(edges, left, right, section, def, first, last, bound1, bound2, smooth1, smooth2,
                               setback_at_start, setback_at_end, loft);
        });
}
