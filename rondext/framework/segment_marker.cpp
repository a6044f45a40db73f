// The segment marker of sheet coedges and vertices: its fields, how it follows its owner
// through a split, its lookups, and the refusal to save or restore it (it points at
// interferences that live only while a sheet is built).
#include "rondext/segment_marker.hxx"

#include "rondext/abl_errors.hxx"
#include "rondext/interferences.hxx"
#include "rondext/spring_curves.hxx"
#include "rondext/supports.hxx"
#include "solcore/attrib.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

// Ties a coedge or vertex of a blend sheet to the interferences it runs between, so that the
// capping and segment code can get from topology back to the supports. A coedge marker has a start
// and an end, and whether these share a support makes it spring or cross. A marker made for a
// vertex by a split uses the start alone. The find_seg_attrib functions read the markers, and
// split_owner keeps them right when a coedge is cut. Interferences are referred to, not owned, so
// they must outlive the markers.
ENTITY_IMPLEMENT(ATT_BL_SEG, ATTRIB_BLINFO, "bl_seg")
ENTITY_RESTORE_DEF(ATT_BL_SEG, ATTRIB_BLINFO_subclasses)

ATT_BL_SEG::ATT_BL_SEG(ENTITY* owner, blend_int* start, blend_int* end, bl_convexity convexity, int primary,
                       ATT_BL_ENT* new_att)
    : ATTRIB_BLINFO(owner), start_(start), end_(end), primary_(primary), convexity_(convexity), new_att_(new_att),
      ref_point_(0, 0, 0), spine_point_(0, 0, 0), dir_(0, 0, 0) {}

ATT_BL_SEG::~ATT_BL_SEG() { check_destroy(); }

COEDGE* ATT_BL_SEG::coedge() const { return is_COEDGE(owner()) ? static_cast<COEDGE*>(owner()) : nullptr; }
VERTEX* ATT_BL_SEG::vertex() const { return is_VERTEX(owner()) ? static_cast<VERTEX*>(owner()) : nullptr; }

// backup() comes before the write so that the old value is what gets recorded for rollback; the
// other setters keep the same order.
ATT_BL_SEG* ATT_BL_SEG::set_start(blend_int* b) {
    backup();
    start_ = b;
    return this;
}

ATT_BL_SEG* ATT_BL_SEG::set_end(blend_int* b) {
    backup();
    end_ = b;
    return this;
}

ATT_BL_SEG* ATT_BL_SEG::set_new_att(ATT_BL_ENT* att) {
    backup();
    new_att_ = att;
    return this;
}

ATT_BL_SEG* ATT_BL_SEG::set_cross_info(const position& ref_point, const position& spine_point, const unit_vector& dir) {
    backup();
    ref_point_ = ref_point;
    spine_point_ = spine_point;
    dir_ = dir;
    return this;
}

// With either interference missing, both this and cross() answer 0, so a vertex marker without an
// end is neither kind.
int ATT_BL_SEG::spring() const {
    return start_ != nullptr && end_ != nullptr && start_->support() == end_->support();
}

int ATT_BL_SEG::cross() const {
    return start_ != nullptr && end_ != nullptr && start_->support() != end_->support();
}

// The new marker shares the interference and blend pointers with this one; changing its fields
// later leaves this marker as it was.
ATT_BL_SEG* ATT_BL_SEG::copy_onto(ENTITY* owner) const {
    auto* made = new ATT_BL_SEG(owner, start_, end_, convexity_, primary_, new_att_);
    made->ref_point_ = ref_point_;
    made->spine_point_ = spine_point_;
    made->dir_ = dir_;
    return made;
}

// Gives the new piece of a split coedge its own marker. Cross markers, vertex markers and supports
// without a spring curve get a plain copy; a spring coedge has its span divided at the parameter
// of the new vertex.
void ATT_BL_SEG::split_owner(ENTITY* new_piece) {
    COEDGE* c = coedge();
    if (c == nullptr || cross() || start_ == nullptr) {
        copy_onto(new_piece);
        return;
    }
    // A spring coedge: the two pieces meet at a new interference on the support.
    backup();
    support_entity* s = start_->support();
    const curve* k = s->spring_point_curve() ? s->spring_point_curve()->crv() : nullptr;
    if (k == nullptr) {
        copy_onto(new_piece);
        return;
    }
    // If the owner no longer begins at the point of its start interference, it has become the
    // later part, and the new vertex is at its start; otherwise the new vertex is at its end.
    const bool second_part = (c->start_pos() - start_->point()).len() > resabs;
    VERTEX* at = second_part ? c->start() : c->end();
    blend_int* meeting = s->request_int(k->param(at->geometry()->coords()));
    // The copy is taken before either end of this marker changes, so the piece keeps the original
    // outer interference and only its inner end is replaced.
    ATT_BL_SEG* piece = copy_onto(new_piece);
    if (second_part) {
        piece->end_ = meeting;
        start_ = meeting;
    } else {
        piece->start_ = meeting;
        end_ = meeting;
    }
    // The new vertex gets a marker too, since searches by vertex and support would otherwise find
    // nothing at the cut.
    ATT_BL_SEG* corner = copy_onto(at);
    corner->start_ = meeting;
    corner->end_ = nullptr;
}

void ATT_BL_SEG::save_common(ENTITY_LIST&) const {
    // Refused before anything is written, so no half record is left in the file.
    abl_raise(ABL_ATTRIB_BAD_PROC);
}

void ATT_BL_SEG::restore_common() {
    ATTRIB_BLINFO::restore_common();
    abl_raise(ABL_ATTRIB_BAD_PROC);
}

void ATT_BL_SEG::copy_common(ENTITY_LIST& list, const ATT_BL_SEG* from, SCAN_TYPE reason) {
    ATTRIB_BLINFO::copy_common(list, from, reason);
    // The interference and blend pointers are copied as they are: they are not entities.
    start_ = from->start_;
    end_ = from->end_;
    primary_ = from->primary_;
    convexity_ = from->convexity_;
    new_att_ = from->new_att_;
    ref_point_ = from->ref_point_;
    spine_point_ = from->spine_point_;
    dir_ = from->dir_;
}

void ATT_BL_SEG::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_BLINFO::copy_scan_common(list, reason);
}

void ATT_BL_SEG::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATTRIB_BLINFO::fix_common(array, reason); }

void ATT_BL_SEG::fixup_copy(ATT_BL_SEG* copy) const { ATTRIB_BLINFO::fixup_copy(copy); }

void ATT_BL_SEG::debug_common(FILE* fp) const {
    ATTRIB_BLINFO::debug_common(fp);
    if (fp == nullptr) return;
    const bool on_coedge = coedge() != nullptr;
    if (on_coedge) debug_string("Type", spring() ? "Spring" : "Cross", fp);
    debug_title(on_coedge ? "Start" : "At", fp);
    debug_newline(fp);
    if (on_coedge) {
        debug_title("End", fp);
        debug_newline(fp);
        debug_string("Primary", primary_ ? "Yes" : "No", fp);
    }
}

namespace {
ATT_BL_SEG* first_marker(const ENTITY* e) {
    return static_cast<ATT_BL_SEG*>(find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATT_BL_SEG_TYPE));
}
ATT_BL_SEG* next_marker(const ATT_BL_SEG* m) {
    return static_cast<ATT_BL_SEG*>(find_next_attrib(m, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATT_BL_SEG_TYPE));
}
template <class Pred>
ATT_BL_SEG* first_marker_where(const VERTEX* v, Pred&& keep) {
    for (ATT_BL_SEG* m = first_marker(v); m != nullptr; m = next_marker(m))
        if (keep(m)) return m;
    return nullptr;
}
}  // namespace

ATT_BL_SEG* find_seg_attrib(const COEDGE* c) { return first_marker(c); }
ATT_BL_SEG* find_seg_attrib(const VERTEX* v) { return first_marker(v); }

// A null support accepts the first marker on the vertex; otherwise markers without a start are
// passed over.
ATT_BL_SEG* find_seg_attrib(const VERTEX* v, support_entity* support) {
    return first_marker_where(
        v, [&](ATT_BL_SEG* m) { return support == nullptr || (m->start() && m->start()->support() == support); });
}

// The blend is matched through the support of the start interference, not through new_att, which
// may name another blend.
ATT_BL_SEG* find_seg_attrib(const VERTEX* v, ATT_BL_ENT* blend) {
    return first_marker_where(v, [&](ATT_BL_SEG* m) {
        return blend == nullptr || (m->start() && m->start()->support() && m->start()->support()->att() == blend);
    });
}
