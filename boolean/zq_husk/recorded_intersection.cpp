// Known face-face intersections written as surface-surface records on the tool face, for stage
// one to use instead of intersecting the two surfaces, and the sharing of end points between
// the records of pairs whose edges meet (docs/booleans.md, "Staged Booleans").
#include "setrix/recorded_intersections.hxx"

#include "crossor/edge_relations.hxx"
#include "crossor/surf_surf.hxx"
#include "setrix/face_face_attrib.hxx"
#include "setrix/face_face_intersection.hxx"
#include "setrix/staged_booleans.hxx"
#include "solcore/attrib.hxx"
#include "solcore/debug.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"

#include <cmath>
#include <memory>

namespace {

// Coincidence kinds as the surface intersector writes them (docs/intersections.md).
constexpr int kind_crossing = 0;
// Also used by record_edge for surfaces that touch along a curve with opposed normals, so the kind
// alone does not mean the surfaces coincide.
constexpr int kind_normals_opposite = 1;
constexpr int kind_normals_agree = 2;

// A null reference stands for no transform; the rest of the code tests the pointer instead.
const transf* as_ptr(const transf& t) { return is_null_ref(t) ? nullptr : &t; }

// The face's surface moved by the transform and reversed with the face, or null.
std::unique_ptr<surface> face_surface(FACE* face, const transf* t) {
    if (face->geometry() == nullptr || !face->geometry()->has_equation()) return nullptr;
    // Reversing the surface with the face makes its normal the face's normal, which the kinds and
    // the inside and outside relations in record_edge depend on.
    return std::unique_ptr<surface>(face->geometry()->trans_surface(t, face->sense() == REVERSED ? 1 : 0));
}

// Whether the edge lies on the face: moved into the face's space, it runs along the face.
bool edge_on_face(EDGE* edge, FACE* face, const transf* face_transf) {
    const transf inverse = face_transf != nullptr ? face_transf->inverse() : transf();
    edge_entity_rel* rel = new edge_entity_rel(edge, face, nullptr, face_transf != nullptr ? &inverse : nullptr, nullptr);
    const bool on = rel->first_code == 0 && rel->second_code != 3;
    // The relation is disposed of with lose() rather than delete, so both codes are read before
    // it.
    rel->lose();
    return on;
}

void set_relations(surf_surf_int* r, int left1, int left2, int right1, int right2) {
    r->left_rel[0] = left1;
    r->left_rel[1] = left2;
    r->right_rel[0] = right1;
    r->right_rel[1] = right2;
}

// A coincidence has no curve and no end terms, because it holds for the surfaces as a whole and
// not along one edge.
surf_surf_int* coincidence_record(surf_surf_int* next, int kind) {
    auto* r = new surf_surf_int(nullptr, next);
    r->kind = kind;
    set_relations(r, ssi_rel_coincident, ssi_rel_coincident, ssi_rel_coincident, ssi_rel_coincident);
    return r;
}

bool ranges_differ(const interval& a, const interval& b) {
    return std::fabs(a.start_pt() - b.start_pt()) > resnor || std::fabs(a.end_pt() - b.end_pt()) > resnor;
}

// The edge's curve as a new curve in the edge's direction, cut to the edge; null without one.
std::unique_ptr<curve> edge_curve(EDGE* edge) {
    if (edge->geometry() == nullptr || !edge->geometry()->has_equation()) return nullptr;
    std::unique_ptr<curve> c(edge->geometry()->equation().make_copy());
    // Negate before reading the curve's range: the edge's range is in the edge's own direction, so
    // a curve over [-5, -2] must become [2, 5] before the two can be compared.
    if (edge->sense() == REVERSED) c->negate();
    const interval range = edge->param_range();
    const interval own = c->param_range();
    // A periodic curve takes the edge's range whole, since that may lie outside the base period:
    // [5, 7] on a circle held over [-pi, pi] would give an empty intersection. Other curves cannot
    // go beyond their own range.
    if (ranges_differ(own, range)) c.reset(c->subset(c->periodic() ? range : (own & range)));
    return c;
}

surf_surf_term* new_term(const position& p, const surface& s1, const surface& s2) {
    return new surf_surf_term(p, s1.param(p), s2.param(p));
}

// The record of one edge put in front of `list`; false when the edge cannot be recorded.
bool record_edge(EDGE* edge, const surface& s1, const surface& s2, const box& common, surf_surf_int*& list) {
    if (edge == nullptr) return false;
    std::unique_ptr<curve> c = edge_curve(edge);
    // An edge whose box misses the common box of the faces fails, and make_records then drops the
    // records of the whole pair.
    if (c == nullptr || !(get_edge_box(edge) && common)) return false;
    double t0 = edge->start_param(), t1 = edge->end_param();
    // The midpoint is evaluated on the stored curve, not on the copy c, so a reversed edge's
    // parameters are turned back: 2 to 5 becomes -5 to -2, with its middle at -3.5.
    if (edge->sense() == REVERSED) {
        std::swap(t0, t1);
        t0 = -t0;
        t1 = -t1;
    }
    const position p = edge->geometry()->equation().eval_position(0.5 * (t0 + t1));
    const unit_vector tangent = c->point_direction(p);
    const unit_vector n2 = s2.point_normal(p);
    const unit_vector n1 = s1.point_normal(p);
    const vector cross = n1 * n2;
    bool swapped = false;
    // The curve must run along n1 * n2, because the fixed relations of a crossing record are only
    // right in that direction.
    if (cross % tangent < 0) {
        c->negate();
        swapped = true;
    }
    // Both normals have unit length, so a cross product that vanishes within resabs means they are
    // parallel and the surfaces touch at the midpoint.
    const bool touching = std::fabs(cross.x()) < resabs && std::fabs(cross.y()) < resabs && std::fabs(cross.z()) < resabs;
    if (touching) {
        const int kind = n1 % n2 > 0 ? kind_normals_agree : kind_normals_opposite;
        // When the cross curvatures agree as well, the surfaces are taken as coincident. The
        // record needs no curve, so c stays owned here and is freed on return.
        if (std::fabs(s2.point_cross(p, tangent) - s1.point_cross(p, tangent)) < resabs) {
            list = coincidence_record(list, kind);
            return true;
        }
    }
    surf_surf_term* start = nullptr;
    surf_surf_term* end = nullptr;
    // A periodic curve has no ends and keeps null terms; a closed one that is not periodic shares
    // a single term between both ends.
    if (!c->periodic()) {
        if (c->closed()) {
            start = end = new_term(edge->end_pos(), s1, s2);
        } else {
            start = new_term(edge->start_pos(), s1, s2);
            end = new_term(edge->end_pos(), s1, s2);
        }
        // The terms were made in the edge's direction, so they change places when the curve was
        // negated.
        if (swapped) std::swap(start, end);
    }
    // Read the range first: release() on the next line hands the curve to the record and leaves c
    // null.
    const interval range = c->param_range();
    auto* r = new surf_surf_int(c.release(), list, start, end);
    list = r;
    r->start_param = range.start_pt();
    r->end_param = range.end_pt();
    if (touching) {
        r->kind = n1 % n2 > 0 ? kind_normals_agree : kind_normals_opposite;
        r->tangent = true;
        set_relations(r, ssi_rel_unknown, ssi_rel_unknown, ssi_rel_unknown, ssi_rel_unknown);
    } else {
        r->kind = kind_crossing;
        // With n1 = (0,0,1) and n2 = (1,0,0) the curve runs along (0,1,0). Left of it, surface 1
        // goes towards -x, inside surface 2, while surface 2 goes towards +z, outside surface 1;
        // the right side is the reverse.
        set_relations(r, ssi_rel_inside, ssi_rel_outside, ssi_rel_outside, ssi_rel_inside);
    }
    if (s1.parametric()) r->pcurve1 = new pcurve(*r->cur, range, s1, resfit);
    if (s2.parametric()) r->pcurve2 = new pcurve(*r->cur, range, s2, resfit);
    return true;
}

// The records of the pair, newest first; null (nothing to write) when an edge cannot be recorded.
surf_surf_int* make_records(const surface& s1, const surface& s2, int n, EDGE** edges, const box& common) {
    surf_surf_int* list = nullptr;
    // Equal surfaces give one coincidence record whatever the edges are, even with n = 0.
    // Different surfaces with n = 0 give null.
    if (s1 == s2) return coincidence_record(nullptr, kind_normals_agree);
    std::unique_ptr<surface> negated(s2.copy_surf());
    negated->negate();
    if (s1 == *negated) return coincidence_record(nullptr, kind_normals_opposite);
    error_block(
        [&] {
            for (int i = 0; i < n; ++i)
                if (!record_edge(edges[i], s1, s2, common, list)) {
                    zq_delete_ss_list(list);
                    return;
                }
        },
        [&] { zq_delete_ss_list(list); });
    return list;
}

void print_records(const surf_surf_int* list) {
    if (!zq_boolean_module_header.on(30)) return;
    int count = 0;
    // Each new record goes in front, so with three edges the number 0 is printed for edges[2].
    for (const surf_surf_int* r = list; r != nullptr; r = r->next, ++count) {
        vorn_printf("  ss_int for edge %d\n", count);
        r->debug("", debug_file_ptr);
    }
    vorn_printf("\n");
}

// Puts the list in front of the records of the pair on the tool face.
void attach_records(FACE* tool_face, FACE* blank_face, surf_surf_int* list) {
    ATTRIB_FACEINT* a = find_faceint(tool_face, blank_face);
    if (a == nullptr) {
        new ATTRIB_FACEINT(tool_face, blank_face, list);
        return;
    }
    // backup() has to come before the list changes, so that the state it saves is the old one. The
    // list must not be empty, as its last record is linked to the old ones.
    a->backup();
    surf_surf_int* last = list;
    while (last->next != nullptr) last = last->next;
    last->next = a->int_list;
    a->int_list = list;
}

// Takes the first such attribute on the face whatever the other face is, unlike find_faceint,
// which looks for a given pair.
ATTRIB_FACEINT* first_faceint(FACE* face) {
    return static_cast<ATTRIB_FACEINT*>(find_attrib(face, ATTRIB_SYS_TYPE, ATTRIB_FACEINT_TYPE, -1, -1));
}

// The term slot of an edge's record at one of the edge's vertices.
surf_surf_term*& term_slot(surf_surf_int* record, EDGE* edge, VERTEX* vertex) {
    const bool reversed = edge->sense() == REVERSED;
    const bool at_start = (vertex == edge->start() && !reversed) || (vertex == edge->end() && reversed);
    return at_start ? record->start_term : record->end_term;
}

// Each record end holding a term counts as one use. Without add() two records would share one
// count, and releasing the first could free a term the second still points to.
void take_term(surf_surf_term*& slot, surf_surf_term* given) {
    if (slot == given) return;
    given->add();
    if (slot != nullptr) slot->remove();
    slot = given;
}

}  // namespace

// Returns 1 once the records are attached to the tool face, and 0 with nothing attached when input
// is missing, a tested edge is off a face, a face has no surface or no records can be made.
int zq_update_intersection(FACE* tool_face, const transf& tool_transf, FACE* blank_face, const transf& blank_transf,
                           int n, EDGE** edges, int test) {
    if (zq_boolean_module_header.on(10)) vorn_printf("zq_update_intersection \n");
    if (tool_face == nullptr || blank_face == nullptr || (n > 0 && edges == nullptr)) return 0;
    const transf* tt = as_ptr(tool_transf);
    const transf* bt = as_ptr(blank_transf);
    // Without the test the caller's word is taken that the edges lie on both faces.
    if (test)
        for (int i = 0; i < n; ++i)
            if (edges[i] == nullptr || !edge_on_face(edges[i], tool_face, tt) || !edge_on_face(edges[i], blank_face, bt))
                return 0;
    const box common = get_face_box(tool_face, tt) & get_face_box(blank_face, bt);
    std::unique_ptr<surface> s2 = face_surface(blank_face, bt);
    if (s2 == nullptr) return 0;
    std::unique_ptr<surface> s1 = face_surface(tool_face, tt);
    if (s1 == nullptr) return 0;
    surf_surf_int* list = make_records(*s1, *s2, n, edges, common);
    if (list == nullptr) return 0;
    error_block(
        [&] {
            for (surf_surf_int* r = list; r != nullptr; r = r->next) {
                // Each record gets its own copies, since s1 and s2 are destroyed when this
                // function returns.
                r->surface1 = s1->copy_surf();
                r->surface2 = s2->copy_surf();
            }
            construct_split_points(list, common);
            print_records(list);
        },
        [&] { zq_delete_ss_list(list); });
    // From here the attribute holds the list, so this comes after the block whose cleanup would
    // delete it.
    attach_records(tool_face, blank_face, list);
    return 1;
}

// Joins pair k only to the pairs before it, so k = 2 looks at 0 and 1; sharing across a whole set
// takes a call for each k. Both arrays need at least k + 1 entries. The result is 1 even when no
// ends meet.
int zq_fixup_intersection(int k, EDGE** edges, FACE** faces) {
    if (k < 0 || edges == nullptr || faces == nullptr || edges[k] == nullptr || faces[k] == nullptr) return 0;
    ATTRIB_FACEINT* ak = first_faceint(faces[k]);
    if (ak == nullptr || ak->int_list == nullptr) return 0;
    EDGE* ek = edges[k];
    for (int i = 0; i < k; ++i) {
        if (faces[i] == nullptr || edges[i] == nullptr) continue;
        ATTRIB_FACEINT* ai = first_faceint(faces[i]);
        if (ai == nullptr || ai->int_list == nullptr) continue;
        EDGE* ei = edges[i];
        surf_surf_int* a = ak->int_list;
        surf_surf_int* b = ai->int_list;
        for (VERTEX* vk : {ek->start(), ek->end()})
            for (VERTEX* vi : {ei->start(), ei->end()}) {
                // Vertices are matched by identity, so two separate vertices at the same position
                // do not share a term.
                if (vk != vi) continue;
                surf_surf_term*& slot_a = term_slot(a, ek, vk);
                surf_surf_term*& slot_b = term_slot(b, ei, vi);
                // The earlier pair's term wins, which lets one term spread along a chain of pairs;
                // pair k's term is used only when the earlier slot is empty.
                if (slot_b != nullptr) take_term(slot_a, slot_b);
                else if (slot_a != nullptr) take_term(slot_b, slot_a);
            }
    }
    return 1;
}
