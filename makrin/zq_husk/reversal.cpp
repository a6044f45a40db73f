// Reversal of faces, bodies and wires in place, and the bridging sheet between two coedges.
#include <vector>

#include "makrin/reversal.hxx"
#include "makrin/spline_faces.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/coedge_sampling.hxx"
#include "solcore/copy.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_edits.hxx"

namespace {

void turn_coedge(COEDGE* c) {
    c->backup();
    COEDGE* old_next = c->next();
    c->set_next(c->previous());
    c->set_previous(old_next);
    c->set_sense(c->sense() == FORWARD ? REVERSED : FORWARD);
    if (c->geometry() != nullptr) c->geometry()->negate();
}

// After the turn, an open chain whose recorded first coedge is now its end: walk back to the
// new start. Branched, broken or cyclic chains leave the wire as it is.
void restart_open_chain(WIRE* wire) {
    COEDGE* c = wire->coedge();
    if (c->next() != c) return;
    ENTITY_LIST seen;
    for (;;) {
        seen.add(c);
        if (c->previous() == nullptr || c->next() == nullptr || c->partner() != nullptr) return;
        if (seen.lookup(c->next()) < 0) return;
        if (c->previous() == c) {
            wire->backup();
            wire->set_coedge(c);
            return;
        }
        if (seen.lookup(c->previous()) >= 0) return;
        c = c->previous();
    }
}

}  // namespace

outcome api_reverse_face(FACE*& face) {
    return api_frame("api_reverse_face", [&] { check_face(face); }, [&] { return face = reverse_face(face); });
}

void zq_reverse_body(BODY* body) {
    if (body == nullptr) return;
    const transf* own = body->transform() != nullptr ? &body->transform()->transform() : nullptr;
    // A copy: the body's transform entity may be replaced while it is given back.
    transf kept = own != nullptr ? *own : transf();
    change_body_trans(body, own != nullptr ? &kept : nullptr, /*negate=*/1);
}

outcome api_reverse_body(BODY* body) {
    return api_frame("api_reverse_body", [&] { check_body(body); }, [&] { zq_reverse_body(body); });
}

void zq_reverse_wire(WIRE* wire) {
    if (wire == nullptr || wire->coedge() == nullptr) return;
    ENTITY_LIST coedges;
    error_block(
        [&] {
            coedges.add(wire->coedge());
            for (int i = 0; coedges[i] != nullptr; ++i) {
                auto* c = static_cast<COEDGE*>(coedges[i]);
                coedges.add(c->next());
                coedges.add(c->previous());
                coedges.add(c->partner());
            }
            for (int i = 0; coedges[i] != nullptr; ++i) turn_coedge(static_cast<COEDGE*>(coedges[i]));
            restart_open_chain(wire);
        },
        [&] { coedges.clear(); });
}

outcome api_reverse_wire(WIRE* wire) {
    return api_frame("api_reverse_wire", [&] { check_wire(wire); }, [&] { zq_reverse_wire(wire); });
}

BODY* zq_bridge(COEDGE* first, COEDGE* second, int count) {
    if (first == nullptr || second == nullptr || count < 2) return nullptr;
    position s1 = first->start_pos(), e1 = first->end_pos();
    position s2 = second->start_pos(), e2 = second->end_pos();
    double same = (s1 - s2).len() + (e1 - e2).len();
    double cross = (s1 - e2).len() + (e1 - s2).len();
    int alike = same < cross ? 1 : 0;
    // The grid is u-major (docs/geometry.md, "Point grids"): u runs across from the first
    // coedge (u low) to the second (u high) and v along them, so the first coedge's samples
    // are the line u low and the second's the line u high.
    std::vector<position> points(static_cast<std::size_t>(2 * count));
    std::vector<unit_vector> first_directions(static_cast<std::size_t>(count));
    std::vector<unit_vector> second_directions(static_cast<std::size_t>(count));
    FACE* face = nullptr;
    outcome sampled = api_extract_coed_info(first, 1, 1, count, points.data(), first_directions.data());
    if (sampled.ok())
        sampled = api_extract_coed_info(second, alike, 0, count, points.data() + count, second_directions.data());
    if (sampled.ok() && !api_mk_fa_spl_fit(resfit, 2, count, points.data(), first_directions.data(),
                                           second_directions.data(), face)
                             .ok())
        face = nullptr;
    if (face == nullptr) return nullptr;
    return new BODY(new LUMP(new SHELL(face, nullptr, nullptr), nullptr));
}
