// One sheet face per blend segment. The face description has n = nR + nL + 4 corners and
// sides: corner 0 and 1 are the start's left and right sides, then the right intercepts,
// corner o = nR + 2 and u = nR + 3 the end's right and left sides, then the left intercepts.
// The boundary runs across the start, along the right spring, back across the end and along
// the left spring; along a side the pieces alternate between the spring on its face and gaps.
#include "rondix/sheet_face_from_segment.hxx"

#include <memory>
#include <vector>

#include "rondix/blend_attrib.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/blend_info_markers.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/ffblend_attrib.hxx"
#include "rondix/capping_info.hxx"
#include "rondix/capping_markers.hxx"
#include "rondix/curve_interval.hxx"
#include "rondix/intercept_attrib.hxx"
#include "rondix/mitres.hxx"
#include "rondix/open_ends.hxx"
#include "rondix/segment_records.hxx"
#include "rondix/sheet_face_topology.hxx"
#include "rondix/vblend_attrib.hxx"
#include "solcore/attrib.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/options.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/straight.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "toplix/euler_ops.hxx"

// On by default. When off, sheet_edge_consistent accepts an edge without testing it.
option_header bl_smooth_check("bl_smooth_check", 1);
// Off by default, when open ends and side gaps are closed through process_open_end. When on, those
// steps are skipped and the gaps are marked with ATTRIB_INTERCEPT records for cap_intercept_edges.
option_header bl_new_capping("bl_new_c#apping", 0);

namespace {

bool tracing(int level) { return blend1_module_header.on(level); }
const char* tf(bool b) { return b ? "T" : "F"; }
err_mess_type walk_error() { return blending_error_code(BL_NON_MAN_EDVERT); }

// The cast is not checked, so T has to be the class that belongs to the type code passed.
template <class T> T* leaf(const ENTITY* owner, int type) {
    return static_cast<T*>(find_attrib(owner, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, type));
}

int count_of(const segside* s) { return s != nullptr ? s->num_incpts() : 0; }

// The description handed to build_new_face, with the uses of the pcurves it holds.
struct face_description {
    // The arrays have n slots with one numbering: side i runs from corner i to corner i + 1, and
    // the last side returns to corner 0. A null curve on a side without a coedge stands for a gap
    // or a side of zero length.
    explicit face_description(int n)
        : n(n), trim(n, 0), corners(n), curves(n, nullptr), pcurves(n, nullptr), others(n, nullptr),
          corner_coedges(n, nullptr), side_coedges(n, nullptr) {}
    ~face_description() {
        for (PCURVE* p : pcurves)
            if (p != nullptr) p->remove();
    }
    // One use is counted per slot, so a single spring PCURVE can sit in several slots and the
    // destructor can give back each slot's use without looking for repeats.
    void set_pcurve(int i, PCURVE* p) {
        if (pcurves[i] != nullptr) pcurves[i]->remove();
        pcurves[i] = p;
        if (p != nullptr) p->add();
    }
    int n;
    std::vector<int> trim;
    std::vector<position> corners;
    // Borrowed from the segment's springs and segends, so they must outlive the description.
    std::vector<const curve*> curves;
    std::vector<PCURVE*> pcurves;
    std::vector<PCURVE*> others;
    // The coedge that starts at the corner; its start vertex is the corner's vertex.
    std::vector<COEDGE*> corner_coedges;
    std::vector<COEDGE*> side_coedges;
};

// A held PCURVE copied from a pcurve, released when the holder goes.
struct held_pcurve {
    PCURVE* p = nullptr;
    explicit held_pcurve(const pcurve* from) {
        // A null or empty pcurve leaves p null, and the sides of that spring then get no parameter
        // curve.
        if (from != nullptr && !from->empty()) {
            p = new PCURVE(*from);
            p->add();
        }
    }
    ~held_pcurve() {
        if (p != nullptr) p->remove();
    }
    // Copying is ruled out because two holders would give back the same use twice.
    held_pcurve(const held_pcurve&) = delete;
    held_pcurve& operator=(const held_pcurve&) = delete;
};

double spring_param(const curve* spring, const position& p) { return spring->param(p); }

// The point of a side at one end of the segment: the start of its sheet coedge, else its
// intercept's position.
position side_point(const intercept& i) {
    return i.sheet_vtx != nullptr ? i.sheet_vtx->start()->geometry()->coords() : i.pos;
}

// On a closed edge whose one vertex carries a vertex blend, the gap between the segment's end
// and its start (the spring from the end's parameter to the start's) is the vertex blend's:
// intercepts in it on the right side, or outside it on the left side (whose spring runs
// against the spine), are dropped, and the segside is replaced by one of those kept (none when
// all went). The side that remains.
segside* drop_intercepts_outside_segment(ffsegment* seg, segside* side, int left, const curve* spring) {
    segend* start = seg->start;
    segend* end = seg->end;
    // Unless both ends sit on one body vertex that carries a vertex blend, there is no such gap
    // and the side is returned as it is.
    if (start == nullptr || end == nullptr || start->blend_vertex == nullptr ||
        start->blend_vertex != end->blend_vertex || find_vblend_attrib(start->blend_vertex) == nullptr)
        return side;
    const intercept& at_start = left ? start->left_intercept : start->right_intercept;
    const intercept& at_end = left ? end->left_intercept : end->right_intercept;
    // On a spring that closes after 10, with the segment starting at 2 and ending at 8, the gap
    // runs from 8 through 10 to 2. An intercept at 9 is dropped on the right and kept on the left;
    // one at 5 is kept on the right and dropped on the left.
    curve_interval gap(spring->param(side_point(at_end)), spring->param(side_point(at_start)), spring);
    int m = side->num_incpts();
    std::vector<intercept> kept;
    for (int k = 0; k < m; ++k) {
        bool in_gap = gap >> spring->param((*side)[k].pos);
        // An intercept at a corner of the segment is that corner: the spring leaves its face
        // just where the vertex blend takes over (a cusp, where the spring meets the unblended
        // edge at the vertex blend's corner), and a side from the corner to itself is none.
        bool at_corner = ((*side)[k].pos - side_point(at_start)).len() < resabs ||
                         ((*side)[k].pos - side_point(at_end)).len() < resabs;
        bool keep = !at_corner && (left ? in_gap : !in_gap);
        if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\t\ttesting intercept %d: %s", k, keep ? "ok" : "ignore");
        if (keep) kept.push_back((*side)[k]);
    }
    // With nothing dropped the same record goes back, so running the function again on a side
    // already reduced changes nothing. make_side_entries relies on that, because the builder has
    // called it before.
    if (static_cast<int>(kept.size()) == m) return side;
    segside* replacement = nullptr;
    if (!kept.empty()) {
        // Allocated with new[] because the segside takes over the array and frees it with
        // delete[].
        auto* array = new intercept[kept.size()];
        for (size_t k = 0; k < kept.size(); ++k) array[k] = kept[k];
        replacement = new segside(static_cast<int>(kept.size()), array);
    }
    (left ? seg->left_segside : seg->right_segside) = replacement;
    // The old record is gone from here on. A caller has to go on with the returned pointer or read
    // the side from the segment again.
    delete side;
    if (tracing(40)) {
        vorn_fprintf(debug_file_ptr, "\n\tafter compacting, segment is ");
        seg->debug(debug_file_ptr);
    }
    return replacement;
}

// Fills the side's corner and piece slots from its segside; see the file comment.
void make_side_entries(int first_index, int backwards, int closed, int left, ffsegment* seg, face_description& d,
                       const curve* spring, PCURVE* spring_pcurve) {
    segside* side = left ? seg->left_segside : seg->right_segside;
    // A side without intercepts has just its corner slot, which the builder fills itself, so there
    // is nothing to do here.
    if (side == nullptr || side->num_incpts() == 0 || spring == nullptr) return;
    if (closed) side = drop_intercepts_outside_segment(seg, side, left, spring);
    if (side == nullptr) return;
    int m = side->num_incpts();
    int c = side->cur_null;
    int rot = 0;
    // On a closed spring the two intercepts can come with the later parameter first. They are then
    // taken in swapped order, and the alternation is flipped with them so that pieces and gaps
    // stay where they belong.
    if (closed && m == 2 &&
        spring_param(spring, (*side)[1].pos) < spring_param(spring, (*side)[0].pos)) {
        c = !c;
        rot = 1;
        if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\t\tcur_null_seq revd");
    }
    for (int k = 0; k < m; ++k) {
        int j = (k + rot) % m;
        int index = backwards ? first_index + m - 1 - k : first_index + k;
        const intercept& incpt = backwards ? (*side)[m - 1 - j] : (*side)[j];
        d.corners[index] = incpt.pos;
        // Take two intercepts going forwards from slot 2. With c true, k = 0 gives true != false,
        // a gap in slot 2, and k = 1 gives false != false, the spring in slot 3. With c false the
        // two swap.
        bool gap = ((k % 2) == 0) != ((backwards != 0) == (c != 0));
        d.curves[index] = gap ? nullptr : spring;
        if (!gap && spring_pcurve != nullptr) d.set_pcurve(index, spring_pcurve);
    }
    if (!c) {
        if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\t\tsetting side_curve[%d] to null", first_index - 1);
        d.curves[first_index - 1] = nullptr;
    }
}

// Processes the open gaps of one side as small open ends; 0 once one fails.
int make_side_caps(int start_index, int end_index, int at_start, int left, face_description& d, ffsegment* seg) {
    segside* side = left ? seg->left_segside : seg->right_segside;
    // No intercepts also answers 0, the same as a failure, so the caller has to test the count
    // before calling.
    if (side == nullptr || side->num_incpts() == 0) return 0;
    ATTRIB_FFBLEND* att = seg->ffbl_attrib;
    plane dp = att != nullptr ? att->def_plane() : plane();
    if (tracing(30))
        vorn_fprintf(debug_file_ptr, "\nmake_side_caps: start_index %d  end_index %d at_%s %s_side", start_index,
                     end_index, at_start ? "start" : "end", left ? "left" : "right");
    int ok = 1;
    // Gaps take every second slot, beginning at the first intercept when the side starts on its
    // face and one later otherwise. With slots 2 and 3 and cur_null set, the loop visits 2; with
    // it clear, it visits 3.
    for (int j = start_index + (side->cur_null ? 0 : 1); j < end_index && ok; j += 2) {
        int k = j - start_index;
        int k2 = k + 1, j2 = j;
        // When the side starts in a gap, the last gap goes on through the segment's end to the
        // first intercept, so it pairs the last intercept with number 0 and the last slot with the
        // one before the first. For slots 2 and 3 that is sides 3 and 1.
        if (!side->cur_null && j == end_index - 1) {
            k2 = 0;
            j2 = start_index - 1;
        }
        COEDGE* cj = d.side_coedges[j];
        // An edge that has geometry needs no cap, and an empty slot has nothing to cap.
        if (cj == nullptr || cj->edge()->geometry() != nullptr) continue;
        if (k2 >= side->num_incpts()) continue;
        const intercept& a = (*side)[k];
        const intercept& b = (*side)[k2];
        if (a.si_rel == si_unknown || b.si_rel == si_unknown) continue;
        // process_open_end works on a segment, so a temporary one is made whose end is this gap:
        // the gap's two intercepts are its sides, and the blend's definition plane supplies the
        // spine position and direction.
        auto* end = new segend(0.0, dp.root_point(), dp.normal(), a, b, nullptr, nullptr, nullptr);
        straight spine_line(dp.root_point(), dp.normal());
        point_cur no_curve;
        auto* geom = new ffblend_geom(no_curve, no_curve, point_cur(spine_line), nullptr);
        // The temporary segment owns both segends and deletes them when the loop body ends; the
        // end that is not in use gets an empty one.
        ffsegment temp(nullptr, nullptr, nullptr, nullptr, geom, at_start ? end : new segend(),
                       at_start ? new segend() : end);
        // The segment's constructor took its own use of the geometry, so the one held here is
        // given back at once.
        geom->remove();
        int gone1 = 0, gone2 = 0;
        ok = process_open_end(cj, d.side_coedges[j2], &temp, at_start, att != nullptr ? att->cvxty() : bl_ed_convex,
                              gone1, gone2);
        // Coedges reported as gone are cleared from the description, because mark_springs and the
        // linking of the segends read these slots later.
        if (gone1) d.side_coedges[j] = nullptr;
        if (gone2) d.side_coedges[j2] = nullptr;
    }
    return ok;
}

// Records at most one entry per edge on a vertex; when the edge is already there, the first
// parameter recorded stays.
void add_adjedge(VERTEX* v, EDGE* edge, double t) {
    for (auto* a = leaf<ATTRIB_ADJEDGE>(v, ATTRIB_ADJEDGE_TYPE); a != nullptr;
         a = static_cast<ATTRIB_ADJEDGE*>(find_next_attrib(a, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_ADJEDGE_TYPE)))
        if (a->edge() == edge) return;
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\n4adjedge attrib on ");
        debug_pointer(v, debug_file_ptr);
    }
    new ATTRIB_ADJEDGE(v, edge, t);
}

void add_adjface(ENTITY* owner, FACE* face, const par_pos& uv) {
    for (auto* a = leaf<ATTRIB_ADJFACE>(owner, ATTRIB_ADJFACE_TYPE); a != nullptr;
         a = static_cast<ATTRIB_ADJFACE*>(find_next_attrib(a, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_ADJFACE_TYPE)))
        if (a->face() == face) return;
    new ATTRIB_ADJFACE(owner, face, uv);
}

// Ties a sheet vertex to the body vertex it stands for, once per pair, so a repeated call adds
// nothing.
void set_blvertvert(VERTEX* sheet_vertex, VERTEX* body_vertex) {
    for (auto* a = leaf<ATTRIB_XVERT>(sheet_vertex, ATTRIB_XVERT_TYPE); a != nullptr;
         a = static_cast<ATTRIB_XVERT*>(find_next_attrib(a, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_XVERT_TYPE)))
        if (a->vertex() == body_vertex) return;
    new ATTRIB_XVERT(sheet_vertex, body_vertex);
}

void add_corner_info(VERTEX* v, const intercept& i) {
    if ((i.si_rel == si_on_edge || i.si_rel == si_at_vertex || i.si_rel == si_along_edge) && i.si_ent != nullptr &&
        is_COEDGE(i.si_ent)) {
        EDGE* e = static_cast<COEDGE*>(i.si_ent)->edge();
        interval r(e->start_param(), e->end_param());
        // The parameter has to lie on the edge, give or take resabs. On an edge from 0 to 1 an
        // intercept at 1.2, on the curve beyond the edge, leaves no record.
        if (i.edge_par >= r.start_pt() - resabs && i.edge_par <= r.end_pt() + resabs) add_adjedge(v, e, i.edge_par);
    } else if (i.si_rel == si_in_face && i.si_ent != nullptr && is_FACE(i.si_ent)) {
        add_adjface(v, static_cast<FACE*>(i.si_ent), i.face_pars);
    }
}

// Marks the single sheet vertex of a zero-width end and the unblended edges round the body
// vertex it stands for.
void mark_zero_width_end(VERTEX* sheet_vertex, EDGE* blend_edge, VERTEX* body_vertex, const ENTITY_LIST& blends) {
    set_blvertvert(sheet_vertex, body_vertex);
    EDGE* first = body_vertex->edge();
    if (first == nullptr || first->coedge() == nullptr) return;
    COEDGE* c = first->coedge();
    // The walk needs a coedge that ends at the body vertex; if the edge's first one does not, its
    // partner is tried, and with neither the edges go unmarked.
    if (c->end() != body_vertex && c->partner() != nullptr) c = c->partner();
    if (c->end() != body_vertex) return;
    coedge_walk_bound_counter bound(c, walk_error());
    for (COEDGE* x = c;;) {
        EDGE* e = x->edge();
        // The blended edge itself and others in the blend list are passed over. The parameter
        // recorded is the one at the body vertex, where x ends: the edge's start for a reversed
        // coedge, its end for a forward one.
        if (e != blend_edge && blended_in_list(e, blends) == nullptr)
            add_adjedge(sheet_vertex, e, x->sense() == REVERSED ? e->start_param() : e->end_param());
        // The next coedge starts at the vertex and its partner ends there again, which keeps the
        // condition the loop needs. The walk stops at a free edge or when back at c, and the bound
        // raises an error if the links never close.
        COEDGE* n = x->next();
        if (n == nullptr || n->partner() == nullptr) break;
        x = n->partner();
        if (x == c) break;
        bound.step();
    }
}

COEDGE* coedge_from(EDGE* e, VERTEX* v) {
    // Prefers the coedge that starts at v. Without a partner the edge's own coedge is returned
    // even if it starts at the other end, and an edge without coedges gives null.
    COEDGE* c = e->coedge();
    if (c != nullptr && c->start() != v && c->partner() != nullptr) c = c->partner();
    return c;
}

// Finishes the start (at_start) or end of a first or last segment.
void finish_cross_end(ffsegment* seg, face_description& d, int side, int corner, bool at_start, int open, int mitre,
                      EDGE* blend_edge, COEDGE* rel_coedge, int rem_cross_cur, bl_ed_convexity cvx, bool new_capping,
                      const ENTITY_LIST& blends) {
    COEDGE* cross = d.side_coedges[side];
    if (cross != nullptr) {
        // An open, unmitred end on a blended edge is closed by process_open_end, or left for the
        // later capping when new_capping is on. Other ends are tied to the blend's coedge through
        // an ATTRIB_XEDGE, and an end without a cross coedge is handled as zero width.
        if (open && !mitre && blend_edge != nullptr) {
            // Taken before the call, since process_open_end may put another coedge in place of the
            // cross one. Whatever follows `before` afterwards is the new start of the boundary.
            COEDGE* before = cross->previous();
            if (!new_capping) {
                if (!process_open_end(cross, cross, seg, at_start ? 1 : 0, cvx, NULL_REF, NULL_REF))
                    sys_error(blending_error_code(BL_END_TOO_CMPLX));
                if (before != nullptr) {
                    d.side_coedges[side] = before->next();
                    d.corner_coedges[corner] = before->next();
                }
            }
        } else if (blend_edge != nullptr || rel_coedge != nullptr) {
            // A coedge named by the caller wins over the one found from the blended edge at this
            // end's vertex.
            COEDGE* blend_coedge = rel_coedge != nullptr ? rel_coedge
                                   : coedge_from(blend_edge, at_start ? blend_edge->start() : blend_edge->end());
            bool has = false;
            for (auto* x = leaf<ATTRIB_XEDGE>(cross->edge(), ATTRIB_XEDGE_TYPE); x != nullptr && !has;
                 x = static_cast<ATTRIB_XEDGE*>(find_next_attrib(x, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_XEDGE_TYPE)))
                has = x->coedge() == blend_coedge;
            // A neighbouring segment that shares this cross edge may have attached the same record
            // already.
            if (!has) {
                auto* x = new ATTRIB_XEDGE(cross->edge(), blend_coedge);
                if (rem_cross_cur) x->set_rem_xcur(rem_cross_cur);
            }
            // Raised when the curves at the cross edge's vertices miss the vertex points or the
            // edge does not lie on the face.
            if (!sheet_edge_consistent(cross->edge()) || !cross_edge_on_face(cross))
                sys_error(blending_error_code(BL_INCONS_SHEET));
        }
    } else if (blend_edge != nullptr && d.corner_coedges[corner] != nullptr) {
        mark_zero_width_end(d.corner_coedges[corner]->start(), blend_edge,
                            at_start ? blend_edge->start() : blend_edge->end(), blends);
    }
}

// Makes a fresh copy on which no use has been taken yet; the caller hands it to set_pcurve, which
// takes one. Later trimming therefore leaves the segend's own curve unchanged.
PCURVE* get_cross_pcurve(segend* s) {
    if (s == nullptr || s->cross_pcurve == nullptr) return nullptr;
    auto* p = new PCURVE(*s->cross_pcurve);
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\nGet cross pcurve: result is ");
        debug_pointer(p, debug_file_ptr);
    }
    return p;
}

// Cuts the blend-surface pcurve to the coedge's range.
void trim_pcurve(PCURVE* pc, COEDGE* coedge) {
    if (pc == nullptr || !pc->has_equation()) return;
    EDGE* e = coedge->edge();
    // The range in the coedge's direction, as parameter curves are measured: an edge from 1 to 3
    // gives 1 to 3 on a forward coedge and -3 to -1 on a reversed one.
    double t0 = coedge->sense() == FORWARD ? e->start_param() : -e->end_param();
    double t1 = coedge->sense() == FORWARD ? e->end_param() : -e->start_param();
    if (!(t1 > t0)) return;
    pcurve copy(pc->equation());
    interval r = copy.param_range();
    // The first cut goes on with the piece that split returns, the second with the piece left in
    // copy. An end within resnor of the wanted value is not cut, which avoids splitting off a
    // sliver.
    if (r.start_pt() < t0 - resnor && t0 < r.end_pt()) copy = copy.split(t0);
    interval r2 = copy.param_range();
    if (t1 < r2.end_pt() - resnor && t1 > r2.start_pt()) copy.split(t1);
    // Sets the range to exactly t0 to t1, taking up the small differences the cuts left alone.
    copy.reparam(t0, t1);
    pc->set_def(copy);
}

// Puts the spring markers on the side's pieces that lie on the face.
void mark_springs(face_description& d, ffsegment* seg, int first_side, int first_incpt_side, int count, bool on,
                  int left, bool trim_first) {
    // With `on` set the side starts on its face, so its corner slot gets a marker and the later
    // pieces on the face sit one slot after each gap. For two intercepts from slot 2, slot 3 is
    // marked; with `on` clear it is slot 2.
    COEDGE* s1 = d.side_coedges[first_side];
    if (s1 != nullptr && on) {
        if (trim_first) trim_edge_geom(s1->edge());
        new ATTRIB_SPRING(s1->edge(), left, seg);
    }
    for (int k = 0; k < count; k += 2) {
        int j = first_incpt_side + k + (on ? 1 : 0);
        // With an odd count and `on` set the slot worked out can lie past the last one, so it is
        // checked against n before use.
        if (j < d.n && d.side_coedges[j] != nullptr) new ATTRIB_SPRING(d.side_coedges[j]->edge(), left, seg);
    }
}

// Side caps for intercept capping: every gap edge of one side without geometry.
void add_side_intercepts(int start_index, int end_index, int left, face_description& d, ffsegment* seg) {
    segside* side = left ? seg->left_segside : seg->right_segside;
    if (side == nullptr || side->num_incpts() == 0) return;
    // The choice of gaps and of their intercepts has to stay in step with make_side_caps, which
    // closes the same gaps when the new capping is off.
    for (int j = start_index + (side->cur_null ? 0 : 1); j < end_index; j += 2) {
        int k = j - start_index;
        int k2 = (!side->cur_null && j == end_index - 1) ? 0 : k + 1;
        COEDGE* cj = d.side_coedges[j];
        if (cj == nullptr || cj->edge()->geometry() != nullptr || k2 >= side->num_incpts()) continue;
        new ATTRIB_INTERCEPT(cj->edge(), (*side)[k], (*side)[k2], /*endcap=*/0, /*preferred=*/0, nullptr);
    }
}

// Marks the capping records round the new face for intercept capping.
void prepare_intercept_capping(FACE* face, ENTITY_LIST& deleted) {
    // The entities to be deleted are marked first, because the loop below asks find_del_att
    // whether a neighbouring face is one of them.
    for (ENTITY* e = (deleted.init(), deleted.next()); e != nullptr; e = deleted.next()) add_del_att(e, &deleted);
    for (LOOP* l = face->loop(); l != nullptr; l = l->next()) {
        walk_loop(l->start(), walk_error(), [&](COEDGE* c) {
            // A capping record from an earlier pass is removed before a new one may be attached,
            // here and on the partner below.
            if (ATT_CAP_INFO* info = find_cap_att(c)) info->lose();
            COEDGE* p = c->partner();
            // Across a spring edge the partner coedge is given the spring's lateral face, and that
            // face gets one extension record however many springs touch it.
            if (auto* spring = leaf<ATTRIB_SPRING>(c->edge(), ATTRIB_SPRING_TYPE)) {
                FACE* lateral = spring->lateral_face();
                if (p != nullptr) new ATT_CAP_INFO(p, lateral, 0, 1);
                if (lateral != nullptr && find_cap_ext(lateral) == nullptr) new ATT_CAP_EXT(lateral, nullptr, nullptr);
            } else if (p != nullptr) {
                if (ATT_CAP_INFO* info = find_cap_att(p)) info->lose();
                FACE* pf = p->loop() != nullptr ? p->loop()->face() : nullptr;
                if (pf != nullptr && find_del_att(pf, &deleted) != nullptr) new ATT_CAP_INFO(p, nullptr, 0, 1);
            }
            return true;
        });
    }
}

// The end cap of an open end for intercept capping; the end's cross coedge and sheet vertices
// are left to the capping.
void add_end_intercept(segend* s, COEDGE* cross, bool at_start, const ffblend_geom* geom) {
    if (cross != nullptr) {
        bool forward = cross->sense() == FORWARD;
        // `first` is the intercept at the start of the edge, not of the coedge. At a segment's
        // start the coedge runs from left to right, so a forward one starts at the left and a
        // reversed one at the right; at a segment's end the sides change places.
        const intercept& first = at_start ? (forward ? s->left_intercept : s->right_intercept)
                                          : (forward ? s->right_intercept : s->left_intercept);
        const intercept& other = &first == &s->left_intercept ? s->right_intercept : s->left_intercept;
        int preferred = 0;
        if (geom->spine.is_curve()) {
            const curve* spine = geom->spine.cur();
            double guess = s->spine_par;
            double ps = spine->param(first.pos, &guess), pe = spine->param(other.pos, &guess);
            // Gives 1 when the first intercept lies at least as far out of the segment along the
            // spine as the other, and -1 otherwise. With parameters 0.4 and 0.1 for first and
            // other, the start yields -1 and the end 1.
            preferred = at_start ? (ps > pe ? -1 : 1) : (ps < pe ? -1 : 1);
        }
        new ATTRIB_INTERCEPT(cross->edge(), first, other, /*endcap=*/1, preferred, s->blend_vertex);
    }
    // Cleared even when there was no cross coedge, so nothing in the segend points at topology
    // that the capping is about to change.
    s->cross_sh_coed = nullptr;
    s->left_intercept.sheet_vtx = nullptr;
    s->right_intercept.sheet_vtx = nullptr;
}

} // namespace

// Goes round the vertex and tests that the curve of each edge met passes through the vertex's
// point at the edge's parameter there. A vertex without edges, or with no coedge that starts at
// it, passes.
int vertex_edges_consistent(VERTEX* v) {
    EDGE* first = v != nullptr ? v->edge() : nullptr;
    if (first == nullptr || first->coedge() == nullptr) return 1;
    COEDGE* c = first->coedge();
    if (c->start() != v && c->partner() != nullptr) c = c->partner();
    if (c->start() != v) return 1;
    position p = v->geometry()->coords();
    coedge_walk_bound_counter bound(c, walk_error());
    for (COEDGE* x = c;;) {
        EDGE* e = x->edge();
        // Edges without geometry, such as gaps not yet capped, are skipped and do not count
        // against the vertex.
        if (e->geometry() != nullptr && e->geometry()->has_equation()) {
            // x starts at the vertex, so the parameter is the edge's start for a forward coedge
            // and its end for a reversed one. On a reversed edge the curve runs the other way,
            // hence the change of sign before the curve is tested.
            double t = x->sense() == REVERSED ? e->end_param() : e->start_param();
            if (e->sense() == REVERSED) t = -t;
            if (!e->geometry()->equation().test_point(p, &t)) {
                if (tracing(30)) vorn_fprintf(debug_file_ptr, "\nTopological inconsistency at vertex: ");
                return 0;
            }
        }
        // The partner's next coedge starts at the vertex again. The walk ends at a free edge or
        // when it comes back to c.
        if (x->partner() == nullptr || x->partner()->next() == nullptr) break;
        x = x->partner()->next();
        if (x == c) break;
        bound.step();
    }
    return 1;
}

int sheet_edge_consistent(EDGE* e) {
    if (!bl_smooth_check.on()) return 1;
    return vertex_edges_consistent(e->start()) && vertex_edges_consistent(e->end());
}

void cleanup_sheet_face(FACE* face) {
    if (face == nullptr) return;
    const SURFACE* sf = face->geometry();
    std::vector<EDGE*> props;
    for (LOOP* l = face->loop(); l != nullptr; l = l->next()) {
        walk_loop(l->start(), walk_error(), [&](COEDGE* c) {
            // Both coedges in one loop mean an edge with the same face on either side. Taking just
            // the forward coedge lists such an edge once. The edges are collected first because ke
            // would change the loop while it is being walked.
            if (c->partner() != nullptr && c->partner()->loop() == l && c->sense() == FORWARD) props.push_back(c->edge());
            return true;
        });
    }
    // A parametric surface keeps these edges, since its seam is needed to bound the face in
    // parameter space.
    if (sf != nullptr && sf->has_equation() && sf->equation().parametric()) return;
    for (EDGE* e : props) ke(e);
}

namespace {

// The one segment of a closed chain has its start and end cross edges on the same section,
// since its own start has no sheet coedge while the face is described: the two coedges of the
// face become partners on one edge (a seam, which cleanup_sheet_face removes from a surface
// that is not parametric) and their partners outside the face partners on the other. Every
// corner then starts a spring side: corners 0 and u the left spring's, 1 and o the right's.
void close_single_segment_chain(face_description& d, int o, int u) {
    COEDGE* a = d.side_coedges[0];
    COEDGE* b = d.side_coedges[o];
    // Nothing changes unless both cross coedges exist, lie on different edges and belong to one
    // loop.
    if (a == nullptr || b == nullptr || a->edge() == b->edge() || a->loop() != b->loop()) return;
    // The two must run against each other between the same two vertices and follow the same path;
    // otherwise joining them would glue different sections together.
    if (a->start() != b->end() || a->end() != b->start() || !coedges_coincident(a, b)) return;
    COEDGE* pa = a->partner();
    COEDGE* pb = b->partner();
    if (pa == nullptr || pb == nullptr || pa == a || pb == b) return;
    EDGE* kept = a->edge();
    EDGE* other = b->edge();
    auto sense_on = [](COEDGE* c, EDGE* e) { return c->start() == e->start() ? FORWARD : REVERSED; };
    b->set_edge(kept);
    b->set_sense(sense_on(b, kept));
    pa->set_edge(other);
    pa->set_sense(sense_on(pa, other));
    a->set_partner(b);
    b->set_partner(a);
    pa->set_partner(pb);
    pb->set_partner(pa);
    kept->set_coedge(a);
    other->set_coedge(pb);
    // No cross edge is left between start and end, so the slots are emptied and the segends are
    // later linked with a null cross_sh_coed.
    d.side_coedges[0] = nullptr;
    d.side_coedges[o] = nullptr;
    d.corner_coedges[0] = d.corner_coedges[u] = d.side_coedges[u];
    d.corner_coedges[1] = d.corner_coedges[o] = d.side_coedges[1];
}

} // namespace

FACE* build_sheet_face_from_ffsegment(ffsegment* seg, const ENTITY_LIST& blends, BODY* sheet,
                                      COEDGE* start_rel_coedge, COEDGE* end_rel_coedge, bl_ed_convexity cvx,
                                      int open_at_start, int open_at_end, int mitre_at_start, int mitre_at_end,
                                      ENTITY_LIST& deleted) {
    // Without a blend surface there is nothing to lay the face on; the caller gets null and the
    // sheet is unchanged.
    if (seg == nullptr || seg->ffbl_geom == nullptr || seg->ffbl_geom->blend_surf == nullptr) return nullptr;
    ffblend_geom* geom = seg->ffbl_geom;
    ATTRIB_FFBLEND* att = seg->ffbl_attrib;
    ENTITY* owner = att != nullptr ? att->entity() : nullptr;
    EDGE* blend_edge = owner != nullptr && is_EDGE(owner) ? static_cast<EDGE*>(owner) : nullptr;
    // A blended edge with the same vertex at both ends. For a blend that is not on an edge this is
    // false, and so are the steps for closed edges below.
    int closed = blend_edge != nullptr && blend_edge->start() == blend_edge->end();
    surface* bsurf = geom->blend_surf;
    bool parametric = bsurf->parametric();
    // In a chain that closes on itself no piece is first or last, so neither branch applies there
    // and finish_cross_end is not run for it.
    bool first = seg->prev == nullptr;
    bool last = seg->next == nullptr;
    bool new_capping = bl_new_capping.on();
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\n\nbuild_sheet_face_from_segment");
        vorn_fprintf(debug_file_ptr, "\nfirst %s last %s open_at_start %s open_at_end %s", tf(first), tf(last),
                     tf(open_at_start != 0), tf(open_at_end != 0));
        vorn_fprintf(debug_file_ptr, "\n\tn_left_ints %d n_right_ints %d", count_of(seg->left_segside),
                     count_of(seg->right_segside));
        vorn_fprintf(debug_file_ptr, "\nclosed_edge %s", tf(closed != 0));
    }
    const curve* right = geom->right_spring.is_curve() ? geom->right_spring.cur() : nullptr;
    const curve* left = geom->left_spring.is_curve() ? geom->left_spring.cur() : nullptr;
    // The intercepts that the vertex blend of a closed edge takes go before the face is sized,
    // so that every slot of the description is filled.
    if (closed && right != nullptr && seg->right_segside != nullptr)
        drop_intercepts_outside_segment(seg, seg->right_segside, 0, right);
    if (closed && left != nullptr && seg->left_segside != nullptr)
        drop_intercepts_outside_segment(seg, seg->left_segside, 1, left);
    // Sized from the segment's current sides, after the drops above. Two intercepts on the right
    // and none on the left give n = 6, with the end's corners at 4 and 5.
    face_description d(count_of(seg->right_segside) + count_of(seg->left_segside) + 4);

    // One counted copy per spring, shared by the slots of its pieces.
    held_pcurve right_pc(right != nullptr ? geom->right_spring.bl_pcur() : nullptr);
    make_side_entries(2, 0, closed, 0, seg, d, right, right_pc.p);
    int nR = count_of(seg->right_segside);
    int o = nR + 2, u = nR + 3;
    held_pcurve left_pc(left != nullptr ? geom->left_spring.bl_pcur() : nullptr);
    make_side_entries(u + 1, 1, closed, 1, seg, d, left, left_pc.p);
    int nL = count_of(seg->left_segside);
    int n = d.n;
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\ti2=%d i3=%d n_items=%d", o, u, n);

    segend* start = seg->start;
    segend* end = seg->end;
    // Start and end corners: a first or last segment takes the sheet coedges its ends already
    // have; a middle one shares the neighbour's cross edge when they meet within resabs.
    if (first) {
        d.corner_coedges[0] = start->left_intercept.sheet_vtx;
        d.corner_coedges[1] = start->right_intercept.sheet_vtx;
        // Both corners at one coedge means an end of zero width, which has no cross side.
        if (d.corner_coedges[0] != d.corner_coedges[1]) d.side_coedges[0] = start->cross_sh_coed;
    } else if (seg->prev->end->cross_sh_coed != nullptr &&
               (seg->prev->end->spine_pos - start->spine_pos).len() <= resabs) {
        // The neighbour's cross coedge already bounds its face, so this face uses the partner on
        // the same edge. That coedge starts at corner 0, and the one after it starts at corner 1.
        d.side_coedges[0] = seg->prev->end->cross_sh_coed->partner();
        d.corner_coedges[0] = d.side_coedges[0];
        d.corner_coedges[1] = d.side_coedges[0] != nullptr ? d.side_coedges[0]->next() : nullptr;
    }
    if (last) {
        d.corner_coedges[o] = end->right_intercept.sheet_vtx;
        d.corner_coedges[u] = end->left_intercept.sheet_vtx;
        if (d.corner_coedges[o] != d.corner_coedges[u]) d.side_coedges[o] = end->cross_sh_coed;
    } else if (seg->next->start->cross_sh_coed != nullptr &&
               (seg->next->start->spine_pos - end->spine_pos).len() <= resabs) {
        // As at the start, but this cross side runs from right to left, so the partner starts at
        // corner o and its next coedge at u.
        d.side_coedges[o] = seg->next->start->cross_sh_coed->partner();
        d.corner_coedges[o] = d.side_coedges[o];
        d.corner_coedges[u] = d.side_coedges[o] != nullptr ? d.side_coedges[o]->next() : nullptr;
    }
    // A position is needed just for corners that have no sheet coedge yet; the others take their
    // vertex from it.
    if (d.corner_coedges[0] == nullptr) d.corners[0] = start->left_intercept.pos;
    if (d.corner_coedges[1] == nullptr) d.corners[1] = start->right_intercept.pos;
    if (d.corner_coedges[o] == nullptr) d.corners[o] = end->right_intercept.pos;
    if (d.corner_coedges[u] == nullptr) d.corners[u] = end->left_intercept.pos;

    // Picks the geometry of one cross side. With no coedge there, the segend's cross curve is used
    // if the corners differ, either as sheet coedges or by at least resabs. A side of zero width
    // keeps a null curve, and then no parameter curve either.
    auto cross_side = [&](int side, int c0, int c1, segend* s) {
        if (d.side_coedges[side] == nullptr) {
            if (d.corner_coedges[c0] != nullptr || d.corner_coedges[c1] != nullptr) {
                if (d.corner_coedges[c0] != d.corner_coedges[c1]) d.curves[side] = s->cross_curve;
            } else if ((d.corners[c0] - d.corners[c1]).len() >= resabs) {
                d.curves[side] = s->cross_curve;
            }
        }
        if (parametric && (d.side_coedges[side] != nullptr || d.curves[side] != nullptr)) {
            // The copy has no use yet; set_pcurve takes the first one, so the description's
            // destructor can release it.
            PCURVE* p = get_cross_pcurve(s);
            if (p != nullptr) {
                d.set_pcurve(side, p);
            }
        }
    };
    cross_side(0, 0, 1, start);
    if (d.side_coedges[1] == nullptr && right != nullptr) {
        d.trim[1] = open_at_start || open_at_end;
        d.curves[1] = right;
        if (parametric && right_pc.p != nullptr) d.set_pcurve(1, right_pc.p);
    }
    int rem_start = start->rem_cross_cur;
    cross_side(o, o, u, end);
    if (d.side_coedges[u] == nullptr && left != nullptr) {
        d.trim[u] = open_at_start || open_at_end;
        d.curves[u] = left;
        if (parametric && left_pc.p != nullptr) d.set_pcurve(u, left_pc.p);
    }
    int rem_end = end->rem_cross_cur;
    if (parametric) {
        // A side that already has a coedge has its range fixed by that edge, so the copied
        // parameter curve is cut to match before the face is built.
        if (d.side_coedges[0] != nullptr) trim_pcurve(d.pcurves[0], d.side_coedges[0]);
        if (d.side_coedges[o] != nullptr) trim_pcurve(d.pcurves[o], d.side_coedges[o]);
    }
    // The remaining pieces of the right spring share slot 1's parameter curve; gap slots are known
    // by their null curve and are left without one.
    if (d.pcurves[1] != nullptr)
        for (int i = 2; i < o; ++i)
            if (d.curves[i] != nullptr) d.set_pcurve(i, d.pcurves[1]);
    if (d.pcurves[u] != nullptr)
        for (int i = u + 1; i < n; ++i)
            if (d.curves[i] != nullptr) d.set_pcurve(i, d.pcurves[u]);

    // The coedge arrays serve both ways: they go in with the coedges to reuse and come back with
    // those of the new face, which the steps below read. A null face ends the build before any
    // attribute is attached.
    FACE* face = build_new_face(n, d.trim.data(), d.corners.data(), d.curves.data(), d.pcurves.data(),
                                d.others.data(), bsurf, sheet, d.corner_coedges.data(), d.side_coedges.data(), deleted);
    if (face == nullptr) return nullptr;
    if (tracing(40)) {
        vorn_fprintf(debug_file_ptr, "\n\n!!!! Sheet just after build_new_face:\n\n");
        debug_pointer(sheet, debug_file_ptr);
    }
    if (first)
        finish_cross_end(seg, d, 0, 0, true, open_at_start, mitre_at_start, blend_edge, start_rel_coedge, rem_start,
                         cvx, new_capping, blends);
    if (last)
        finish_cross_end(seg, d, o, o, false, open_at_end, mitre_at_end, blend_edge, end_rel_coedge, rem_end, cvx,
                         new_capping, blends);
    if (!new_capping) {
        // A failed gap cap would leave edges without geometry reported as built.
        int right_ok = seg->right_segside == nullptr || nR == 0 || make_side_caps(2, nR + 2, 1, 0, d, seg);
        int left_ok = seg->left_segside == nullptr || nL == 0 || make_side_caps(u + 1, u + nL + 1, 1, 1, d, seg);
        if (!right_ok || !left_ok) sys_error(blending_error_code(BL_END_TOO_CMPLX));
    }
    // A side without intercepts lies on its face from end to end; otherwise cur_null tells whether
    // it starts there.
    bool right_on = seg->right_segside == nullptr || seg->right_segside->cur_null;
    mark_springs(d, seg, 1, 2, nR, right_on, 0,
                 d.trim[1] && !mitre_at_start && (nR > 0 || !mitre_at_end));
    bool left_on = seg->left_segside == nullptr || seg->left_segside->cur_null;
    mark_springs(d, seg, u, u + 1, nL, left_on, 1,
                 d.trim[u] && !mitre_at_end && (nL > 0 || !mitre_at_start));

    // Just the chain of one segment needs this: its prev and next are itself and neither side is
    // broken by an intercept. The spring markers are already in place on sides 1 and u.
    if (closed && seg->prev == seg && seg->next == seg && nR == 0 && nL == 0) close_single_segment_chain(d, o, u);
    // Ties the segends to the new face. The next segment of the chain reads this end's
    // cross_sh_coed to share the edge, so segments built later depend on these links.
    start->cross_sh_coed = d.side_coedges[0];
    start->left_intercept.sheet_vtx = d.corner_coedges[0];
    start->right_intercept.sheet_vtx = d.corner_coedges[1];
    end->cross_sh_coed = d.side_coedges[o];
    end->left_intercept.sheet_vtx = d.corner_coedges[u];
    end->right_intercept.sheet_vtx = d.corner_coedges[o];
    const intercept* corner_incpts[4] = {&start->left_intercept, &start->right_intercept, &end->right_intercept,
                                          &end->left_intercept};
    // Runs parallel to corner_incpts: start left, start right, end right, end left. With two
    // intercepts on the right the corners are 0, 1, 4 and 5.
    int corner_index[4] = {0, 1, o, u};
    for (int k = 0; k < 4; ++k)
        if (d.corner_coedges[corner_index[k]] != nullptr)
            add_corner_info(d.corner_coedges[corner_index[k]]->start(), *corner_incpts[k]);
    // Comes after the corner records, which still read the coedges in the description.
    cleanup_sheet_face(face);
    new ATTRIB_EXPBLEND(face, att, cvx);
    FACE* result = face;
    if (new_capping) {
        prepare_intercept_capping(face, deleted);
        // The coedge is taken from the description because add_end_intercept clears the segend's
        // own link to it. Mitred ends get no end cap.
        if (open_at_start && !mitre_at_start) add_end_intercept(start, d.side_coedges[0], true, geom);
        if (open_at_end && !mitre_at_end) add_end_intercept(end, d.side_coedges[o], false, geom);
        add_side_intercepts(2, nR + 2, 0, d, seg);
        add_side_intercepts(u + 1, u + nL + 1, 1, d, seg);
        // When the capping produces a face, that one is returned in place of the sheet face, which
        // itself stays in the sheet.
        if (FACE* cap = cap_intercept_edges(att, sheet)) result = cap;
        // The capping may have changed what follows the cross coedge, so the corner at its far end
        // is read again: the right one at the start, the left one at the end. An end handed to
        // add_end_intercept has a null link and is passed over.
        if (start->cross_sh_coed != nullptr) start->right_intercept.sheet_vtx = start->cross_sh_coed->next();
        if (end->cross_sh_coed != nullptr) end->left_intercept.sheet_vtx = end->cross_sh_coed->next();
    }
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\nsheet face made (for edge or face pair) ");
        debug_pointer(face, debug_file_ptr);
    }
    return result;
}
