// The mitre at a vertex where two evaluated blended edges meet without a vertex blend: both
// sheet ends are cut along the mitre and the two sheet faces joined along the new cross edge.
#include <memory>

#include "rondix/blend_debug.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/ffblend_attrib.hxx"
#include "rondix/mitre_sheets.hxx"
#include "rondix/mitres.hxx"
#include "rondix/segment_records.hxx"
#include "rondix/sheet_face_topology.hxx"
#include "rondix/vertex_mates.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/topology.hxx"

namespace {

bool tracing(int level) { return blend1_module_header.on(level); }
const char* tf(bool b) { return b ? "T" : "F"; }

}  // namespace

// Finds the two evaluated blended edges leaving v, extracts a sheet end for each, cuts each end
// against the other and joins the faces. With fewer than two such edges, or an end that cannot be
// extracted, it returns and changes no sheet.
void form_mitre(VERTEX* v, ENTITY_LIST& list, ENTITY_LIST& deletions) {
    if (v == nullptr || v->edge() == nullptr) return;
    EDGE* first_edge = v->edge();
    COEDGE* start = first_edge->coedge();
    // The walk needs a coedge that leaves v. When the edge's first coedge runs into v, its partner
    // leaves it instead; if neither does, nothing is done.
    if (start != nullptr && start->start() != v && start->partner() != nullptr) start = start->partner();
    if (start == nullptr || start->start() != v) return;
    COEDGE* first_c = nullptr;
    COEDGE* second_c = nullptr;
    ATTRIB_FFBLEND* first_att = nullptr;
    ATTRIB_FFBLEND* second_att = nullptr;
    // Round the vertex: each step goes to the next edge leaving it; bounded by its edge count.
    int bound = 4 * num_edges_at_vertex(v) + 4;
    COEDGE* c = start;
    // Three edges at v give 4 * 3 + 4 = 16 steps at most, so links that never lead back to start
    // cannot loop forever.
    for (int step = 0; c != nullptr && step < bound; ++step) {
        if (tracing(30)) {
            vorn_fprintf(debug_file_ptr, "\nform_mitre: testing coedge ");
            debug_pointer(c, debug_file_ptr);
        }
        ATTRIB_BLEND* b = blended_in_list(c->edge(), list);
        // Having a sheet face is what counts as evaluated here; a blended edge in the list without
        // one is passed over like a plain edge.
        if (b != nullptr && is_ATTRIB_FFBLEND(b) && b->sheet_face(0) != nullptr) {
            if (first_c == nullptr) {
                first_c = c;
                first_att = static_cast<ATTRIB_FFBLEND*>(b);
            } else if (second_c == nullptr) {
                second_c = c;
                second_att = static_cast<ATTRIB_FFBLEND*>(b);
            } else {
                // A mitre joins exactly two sheets, so a third evaluated edge is an error.
                sys_error(blending_error_code(BL_MITRE_TOO_CMPLX));
            }
        }
        // The previous coedge ends at v, so its partner leaves v along the neighbouring edge. A
        // missing partner ends the walk.
        COEDGE* prev = c->previous();
        c = prev != nullptr ? prev->partner() : nullptr;
        if (c == start) break;
    }
    if (second_c == nullptr) {
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "\nblended edges absent or unevaluated");
        return;
    }
    // The unique_ptrs own the segends and free them on every return below.
    std::unique_ptr<segend> seg_a(ext_segend_of_eval_bl_edge(first_att, first_c, 1));
    std::unique_ptr<segend> seg_b(ext_segend_of_eval_bl_edge(second_att, second_c, 1));
    if (tracing(18)) {
        vorn_fprintf(debug_file_ptr, "\n\tmate_at_start %s mate_at_end %s", tf(seg_a != nullptr), tf(seg_b != nullptr));
        vorn_fprintf(debug_file_ptr, "\n\tfirst_fwd %s last_fwd %s", tf(first_c->sense() == REVERSED),
                     tf(second_c->sense() == FORWARD));
    }
    if (seg_a == nullptr || seg_b == nullptr) {
        if (tracing(20)) vorn_fprintf(debug_file_ptr, "\nstart or end mate missing for mitre vertex");
        return;
    }
    // Each end is cut against the other, hence two calls with the arguments swapped. If the first
    // fails the second is not tried, and the join must wait for both.
    if (!mitre_sheet_end(seg_a.get(), seg_b.get()) || !mitre_sheet_end(seg_b.get(), seg_a.get()))
        sys_error(blending_error_code(BL_MITRE_AWRY));
    if (tracing(18)) vorn_fprintf(debug_file_ptr, "\nafter mitre, segends are:");
    join_sheet_faces(seg_a.get(), seg_b.get(), deletions);
}
