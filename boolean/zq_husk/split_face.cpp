// Cutting a face along a curve of a splitting surface without the Boolean stages: boundary
// edges are broken at the crossings, the stretches inside become edges, the loops are rebuilt
// by following the coedge links and separated into faces (docs/booleans.md, "Splitting and
// conversion").
#include <cmath>
#include <memory>
#include <vector>

#include "crossor/containment.hxx"
#include "crossor/ssi_boundary.hxx"
#include "makrin/pcurves.hxx"
#include "setrix/disposal_split_attribs.hxx"
#include "setrix/loop_containment.hxx"
#include "non_zero_genus.hxx"
#include "solcore/attrib.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "split_internal.hxx"

using split_detail::tracing;
using split_detail::trace_pointer;

namespace {

ATTRIB_SPLIT* split_attrib_of(EDGE* edge) {
    return static_cast<ATTRIB_SPLIT*>(find_attrib(edge, ATTRIB_SYS_TYPE, ATTRIB_SPLIT_TYPE, -1, -1));
}

// Whether the point lies at an end vertex of the edge: no split is needed there.
bool at_edge_end(EDGE* edge, const position& point) {
    return (point - edge->start()->geometry()->coords()).len() <= resabs ||
           (point - edge->end()->geometry()->coords()).len() <= resabs;
}

// Step 2: a vertex noted on the edge of every crossing that enters or runs along the face
// inside an edge; the edges noted are listed in `edges`.
void note_crossing_splits(face_face_int* crossings, const transf& inverse, ENTITY_LIST& edges) {
    for (face_face_int* x = crossings; x != nullptr; x = x->next) {
        const bool touches = x->low_cont == cont_in || x->low_cont == cont_on || x->high_cont == cont_in ||
                             x->high_cont == cont_on;
        if (!touches || x->coedge1 == nullptr) continue;
        const position point = x->int_point * inverse;
        EDGE* edge = x->coedge1->edge();
        if (edge->geometry() == nullptr || at_edge_end(edge, point)) continue;
        if (tracing(30)) {
            vorn_fprintf(debug_file_ptr, "split edge at seam param = %g dist = %g\n", x->param,
                         (point - x->coedge1->end()->geometry()->coords()).len());
        }
        // Edge parameters, not coedge ones: the notes are ordered along the edge, which is what
        // splitting from the highest note down relies on (a reversed coedge runs the other way).
        if (edge_split_recorded(edge, x->edge_param)) continue;
        record_edge_split(edge, new VERTEX(new APOINT(point)), x->edge_param);
        edges.add(edge);
    }
}

// Step 3: each noted edge is split at its notes, highest parameter first, so that each split
// cuts the piece that still holds the remaining vertices; the notes then go.
void split_noted_edges(ENTITY_LIST& edges) {
    for (int i = 0; i < edges.count(); ++i) {
        EDGE* edge = static_cast<EDGE*>(edges[i]);
        ATTRIB_SPLIT* notes = split_attrib_of(edge);
        if (notes == nullptr) continue;
        edge_split* entry = notes->split_list();
        notes->set_split_list(nullptr);
        notes->lose();
        while (entry != nullptr) {
            if (tracing(30)) vorn_fprintf(debug_file_ptr, "split edge at seam param = %g\n", entry->split_param);
            zq_split_edge_at_vertex(edge, entry->split_vertex);
            edge_split* next = entry->next;
            delete entry;
            entry = next;
        }
        reset_boxes(edge);
    }
}

// Step 5: the face's loops are made again from the coedge links. Every chain must close: an
// open chain would leave the face without a boundary there.
void rebuild_loops(FACE* face, ENTITY_LIST& coedges) {
    for (LOOP* l = face->loop(); l != nullptr;) {
        LOOP* next = l->next();
        l->set_start(nullptr);  // the coedges stay
        l->set_next(nullptr);
        l->lose();
        l = next;
    }
    face->set_loop(nullptr);
    LOOP* first = nullptr;
    ENTITY_LIST placed;
    for (int i = 0; i < coedges.count(); ++i) {
        COEDGE* start = static_cast<COEDGE*>(coedges[i]);
        if (placed.lookup(start) >= 0) continue;
        LOOP* loop = new LOOP(nullptr, first);
        loop->set_start(start);
        loop->set_face(face);
        for (COEDGE* c : split_detail::loop_chain(start)) {
            if (c->next() == nullptr || placed.lookup(c) >= 0) sys_error(split_error_code(BROKEN_SPLIT_LOOP));
            placed.add(c);
            c->set_loop(loop);
        }
        first = loop;
    }
    face->set_loop(first);
}

// Step 7: the loops separated into faces. Cutting a face keeps its side of the material, so
// a piece that the area test would turn over means the loops do not bound what was cut.
// Whether the face's loops are the two sides of one closed edge, each a loop of its own: a
// ring that cuts a closed surface of genus one into a band.
bool one_ring_band(FACE* face) {
    LOOP* first = face->loop();
    LOOP* second = first != nullptr ? first->next() : nullptr;
    if (second == nullptr || second->next() != nullptr) return false;
    COEDGE* a = first->start();
    COEDGE* b = second->start();
    return a->next() == a && b->next() == b && a->partner() == b && a->edge()->start() == a->edge()->end();
}

// The face's loops separated by containment, one face per outer loop, added to faces.
void sort_by_containment(FACE* face, ENTITY_LIST& faces) {
    ENTITY_LIST pieces;
    sort_out_ctmt(face, pieces);
    const REVBIT sense = face->sense();
    for (int i = 0; i < pieces.count(); ++i) {
        FACE* piece = static_cast<FACE*>(pieces[i]);
        if (piece->sense() != sense) sys_error(split_error_code(BROKEN_SPLIT_LOOP));
        faces.add(piece);
    }
    if (pieces.count() == 0) faces.add(face);
}

// Whether one of the face's loops rings its surface (winds round a periodic direction).
bool has_ring(FACE* face) {
    for (LOOP* l = face->loop(); l != nullptr; l = l->next())
        if (loop_rings_surface(face->geometry()->equation(), classify_loop_box(l))) return true;
    return false;
}

void separate_faces(FACE* face, ENTITY_LIST& faces) {
    const surface& surf = face->geometry()->equation();
    if (get_surface_genus(surf) != 0) {
        FACE* after = face->next();
        fix_non_zero_genus_face(face);
        const bool repaired = face->next() != after;
        // The repair separates pairs of rings only. A face it leaves whose loops ring nothing
        // (a torus face cut within one period into regions) is separated by containment like a
        // face of genus zero; loops it leaves together that still ring the surface and are
        // neither one loop nor one band would make a face of several regions.
        std::vector<FACE*> made;
        for (FACE* f = face; f != nullptr && f != after; f = f->next()) made.push_back(f);
        for (FACE* f : made) {
            const bool several = f->loop() != nullptr && f->loop()->next() != nullptr;
            if (several && !has_ring(f)) {
                sort_by_containment(f, faces);
                continue;
            }
            if (several && !repaired && !one_ring_band(f)) sys_error(split_error_code(BROKEN_SPLIT_LOOP));
            faces.add(f);
        }
        for (FACE* f = after; f != nullptr; f = f->next()) faces.add(f);
        return;
    }
    sort_by_containment(face, faces);
}

}  // namespace

void record_edge_split(EDGE* edge, VERTEX* vertex, double param) {
    ATTRIB_SPLIT* notes = split_attrib_of(edge);
    if (notes == nullptr) {
        new ATTRIB_SPLIT(edge, new edge_split(nullptr, vertex, param));
        return;
    }
    edge_split* head = notes->split_list();
    if (head == nullptr || head->split_param <= param) {
        notes->set_split_list(new edge_split(head, vertex, param));
        return;
    }
    edge_split* before = head;
    while (before->next != nullptr && before->next->split_param > param) before = before->next;
    before->next = new edge_split(before->next, vertex, param);
}

bool edge_split_recorded(EDGE* edge, double param) {
    ATTRIB_SPLIT* notes = split_attrib_of(edge);
    if (notes == nullptr) return false;
    // The notes run in decreasing order: the one just above the parameter and the one reached
    // are its two neighbours, and either may lie within the tolerance.
    for (edge_split* entry = notes->split_list(); entry != nullptr; entry = entry->next) {
        if (std::fabs(entry->split_param - param) <= resabs) return true;
        if (entry->split_param < param) return false;
    }
    return false;
}

void zq_split_face(FACE* face, const transf& t, const surface& face_surface, const surface* splitting,
                   surf_surf_int* curve_record, ff_header* crossings, ENTITY_LIST& faces) {
    if (tracing(20)) {
        trace_pointer("zq_split_face(face=", face);
        vorn_fprintf(debug_file_ptr, ")\n");
    }
    if (splitting == nullptr) sys_error(split_error_code(NO_SPLITTING_SURF));
    ENTITY_LIST coedges;
    ENTITY_LIST noted;
    error_block(
        [&] {
            for (LOOP* l = face->loop(); l != nullptr; l = l->next())
                for (COEDGE* c : split_detail::loop_chain(l->start())) coedges.add(c);
            note_crossing_splits(crossings != nullptr ? crossings->ff_list : nullptr, split_detail::inverse_of(t),
                                 noted);
            split_noted_edges(noted);
            const int boundary_coedges = coedges.count();
            ff_header* fresh = nullptr;
            error_block(
                [&] {
                    fresh = zq_trim_curves_to_face(face, is_null_ref(t) ? nullptr : &t, face_surface, *splitting,
                                                   curve_record);
                    zq_split_loops(face, t, curve_record, fresh, coedges);
                },
                [&] { zq_delete_ff_header(fresh); }, /*always_cleanup=*/true);
            // A curve that adds no edge and split none leaves the face, its loops included, as
            // it was.
            if (coedges.count() == boundary_coedges && noted.count() == 0) {
                faces.add(face);
                return;
            }
            rebuild_loops(face, coedges);
            reset_boxes(face);
            zq_add_pcurves_to_entity(face);
            separate_faces(face, faces);
        },
        [] {});
}
