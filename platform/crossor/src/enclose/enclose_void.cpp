// Enclosure from a face: the closed set of faces reached from a face across its edges, its
// signed volume, and the optional separation of that set into a shell of its own.
#include <cmath>
#include <vector>

#include "../mass/model_views.hxx"
#include "crossor/enclose_void.hxx"
#include "crossor/topology_errors.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

using namespace mass_detail;

namespace {

// Integration level of the volume: the sign is what matters, not the last digits.
constexpr int volume_level = 2;

// The coedges of a loop in order (a walk bounded by the coedges of the body: a loop that does
// not come back raises).
std::vector<COEDGE*> loop_coedges(LOOP* loop) {
    std::vector<COEDGE*> out;
    walk_loop(loop->start(), broken_ring_error(), [&](COEDGE* c) {
        out.push_back(c);
        return true;
    });
    return out;
}

// The partner ring of a coedge, the coedge first (bounded the same way).
std::vector<COEDGE*> ring_of(COEDGE* c) {
    std::vector<COEDGE*> ring;
    walk_partner_ring(c, broken_ring_error(), [&](COEDGE* p) {
        ring.push_back(p);
        return true;
    });
    return ring;
}

FACE* face_of(const COEDGE* c) { return c->loop() != nullptr ? c->loop()->face() : nullptr; }

// Collects the faces reachable from `start` in its shell; false when the set is not closed.
bool closed_set(FACE* start, ENTITY_LIST& faces) {
    SHELL* shell = start->shell();
    faces.add(start);
    bool closed = true;
    for (int i = 0; faces[i] != nullptr; ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        if (f->sides() == DOUBLE_SIDED || f->geometry() == nullptr || f->loop() == nullptr) closed = false;
        for (LOOP* l = f->loop(); l != nullptr; l = l->next())
            for (COEDGE* c : loop_coedges(l)) {
                std::vector<COEDGE*> ring = ring_of(c);
                bool degenerate = c->edge() != nullptr && c->edge()->geometry() == nullptr;
                if (degenerate) continue;  // a point edge (an apex) bounds nothing
                if (ring.size() != 2 || ring[0]->sense() == ring[1]->sense()) closed = false;
                for (COEDGE* p : ring) {
                    FACE* other = face_of(p);
                    if (other == nullptr || other->shell() != shell) closed = false;
                    else faces.add(other);
                }
            }
    }
    return closed;
}

double signed_volume(const ENTITY_LIST& faces) {
    integration_plane plane{position(0, 0, 0), unit_vector(0, 0, 1)};
    double volume = 0.0, area = 0.0;
    for (int i = 0; faces[i] != nullptr; ++i) {
        const auto* f = static_cast<const FACE*>(faces[i]);
        face_view view(f, body_transform(f));
        bool unbounded = false;
        moment_array m = integrate_face(*view.geometry, view.sign, view.loops, plane, volume_level, unbounded);
        if (unbounded) return 0.0;
        volume += m[slot_volume];
        area += std::fabs(m[slot_area]);
    }
    // Below this the sign is not trusted: the volume of a film of thickness resabs.
    return std::fabs(volume) > area * resabs ? volume : 0.0;
}

// Moves the faces out of their shell into a new shell of the same lump, in their old order.
void separate_faces(SHELL* shell, const ENTITY_LIST& faces) {
    std::vector<FACE*> kept, moved;
    for (FACE* f = shell->face(); f != nullptr; f = f->next()) (faces.lookup(f) >= 0 ? moved : kept).push_back(f);
    auto relink = [](const std::vector<FACE*>& list) {
        for (std::size_t i = 0; i < list.size(); ++i) list[i]->set_next(i + 1 < list.size() ? list[i + 1] : nullptr);
    };
    relink(kept);
    relink(moved);
    shell->set_face(kept.front());
    auto* made = new SHELL(moved.front(), nullptr, shell->next());
    made->set_lump(shell->lump());
    shell->set_next(made);
}

}  // namespace

int zq_enclose_from_face(FACE* face, int separate, int voids_only) {
    if (face == nullptr || face->shell() == nullptr) return enclosure_open;
    ENTITY_LIST faces;
    if (!closed_set(face, faces)) return enclosure_open;
    double volume = signed_volume(faces);
    int kind = volume < 0.0 ? enclosure_void : volume > 0.0 ? enclosure_solid : enclosure_open;
    if (kind == enclosure_open || !separate || (voids_only && kind != enclosure_void)) return kind;
    SHELL* shell = face->shell();
    // Only faces held by the shell itself are moved; a shell with subshells is left alone.
    if (shell->subshell() != nullptr) return kind;
    int in_shell = 0;
    for (FACE* f = shell->face(); f != nullptr; f = f->next()) ++in_shell;
    if (in_shell > faces.iteration_count()) separate_faces(shell, faces);
    return kind;
}
