// The two-entity blend attribute ATT_BL_ENT_ENT: convexity, help position, the reference
// parameter, the geometry's sense and the extension of the blend surface past its supports.
#include <algorithm>
#include <cmath>

#include "rondext/abl_errors.hxx"
#include "rondext/blend_geom.hxx"
#include "rondext/entity_blend.hxx"
#include "rondext/sheet_convexity_split.hxx"
#include "rondext/supports.hxx"
#include "rondix/straight_range_in_box.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"

#include "debug_print.hxx"
#include "solcore/null_real.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/straight.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"

// Carries a blend between two supports from its settings to a surface long enough to cover them.
// establish_parameters first decides whether the request is complete; make_blend_geom then has the
// geometry built and, unless the extent forbids it, lengthens it. The extension measures with
// overhang how far each support's box reaches past its spring curve, and geom_sense limits growth
// to one side when an earmark gives a direction. The reference parameter and the sense are worked
// out on first use and kept, so both need geometry to exist.
ENTITY_IMPLEMENT(ATT_BL_ENT_ENT, ATT_BL_ENT, "bl_ent_ent")
ENTITY_RESTORE_DEF(ATT_BL_ENT_ENT, ATT_BL_ENT_subclasses)

const enum_table bl_convexity_table[] = {{bl_convexity_unknown, "unknown"},
                                         {bl_convexity_convex, "convex"},
                                         {bl_convexity_concave, "concave"},
                                         {enum_table_end, nullptr}};

// Does nothing when run; a call from elsewhere makes the linker take in this object file, and with
// it the static definitions above.
void link_in_ATT_BL_ENT_ENT() {}

// A null reference for help is stored as a default position with the flag at 0, so test
// help_pos_set_ before using help_pos_. ref_param_ starts as null_real, which ref_param() reads as
// not yet computed.
ATT_BL_ENT_ENT::ATT_BL_ENT_ENT(ENTITY* owner, bl_convexity convexity, const position& help)
    : ATT_BL_ENT(owner),
      convexity_(convexity),
      help_pos_set_(is_null_ref(help) ? 0 : 1),
      help_pos_(is_null_ref(help) ? position() : help),
      ref_param_(null_real) {}

ATT_BL_ENT_ENT::~ATT_BL_ENT_ENT() { check_destroy(); }

void ATT_BL_ENT_ENT::roll_notify(BULLETIN_TYPE type, ENTITY* other) {
    ATT_BL_ENT::roll_notify(type, other);
    // The live request is `other` when a change is undone; a request made by the fix and
    // rolled away is this one.
    if (type == CHANGE_BULLETIN && other != nullptr) drop_split_stage_of(other);
    drop_split_stage_of(this);
}

int ATT_BL_ENT_ENT::set_entities(ENTITY* first, ENTITY* second) {
    ENTITY* entities[2] = {first, second};
    return ATT_BL_ENT::set_entities(2, entities);
}

// As in the other setters, backup() comes before the write so that a roll back finds the old
// value.
void ATT_BL_ENT_ENT::set_convexity(bl_convexity convexity) {
    backup();
    convexity_ = convexity;
}

void ATT_BL_ENT_ENT::set_ref_param(double t) {
    backup();
    ref_param_ = t;
}

void ATT_BL_ENT_ENT::set_geom_sense(int sense) {
    backup();
    geom_sense_ = sense;
}

void ATT_BL_ENT_ENT::set_extent(ent_ent_blend_extent extent) {
    backup();
    extent_ = extent;
}

// Builds nothing and raises, so only a derived type's override lets make_blend_geom get past its
// first step. The override must store its result where geometry() finds it, as the return value is
// ignored there.
blend_geom* ATT_BL_ENT_ENT::make_ent_ent_blend_geom() { abl_raise(ABL_INTERNAL_ERROR); }

blend_geom* ATT_BL_ENT_ENT::make_blend_geom() {
    make_ent_ent_blend_geom();
    if (extent_ != extent_not_extended) extend_blend_geom(1, 1, 0);
    return geometry();
}

int ATT_BL_ENT_ENT::establish_parameters() {
    if (!ATT_BL_ENT::establish_parameters()) return 0;
    // A reference point is required, from the earmark or the help position, because ref_param()
    // measures from one of them.
    if (earmark() == nullptr && !help_pos_set_) return 0;
    if (convexity_ == bl_convexity_unknown) return 0;
    for (support_entity* s = support(); s; s = s->next())
        if (!s->establish_parameters()) return 0;
    return 1;
}

// Returns null_real, and caches nothing, while there is no geometry. An earmark's point takes
// precedence over the help position.
double ATT_BL_ENT_ENT::ref_param() {
    if (is_null_real(ref_param_) && geometry()) {
        const position& reference = earmark() ? earmark()->ref_point : help_pos_;
        set_ref_param(geometry()->ref_param(reference, NULL_REF));
    }
    return ref_param_;
}

// Gives 0 without an earmark, else 1 when the spine at the reference parameter runs along the
// earmark's direction and -1 when it runs against or square to it. The stored -2 means not yet
// computed.
int ATT_BL_ENT_ENT::geom_sense() {
    if (earmark() == nullptr) return 0;
    if (geom_sense_ == -2 && geometry()) {
        unit_vector spine_dir;
        geometry()->eval_ent_ent(ref_param(), NULL_REF, NULL_REF, spine_dir);
        set_geom_sense(spine_dir % earmark()->dir > 0.0 ? 1 : -1);
    }
    return geom_sense_;
}

// Sets value to the ray parameter where the support's box begins, negative when the box reaches
// past the spring curve's end. With a derivative of length 2 and a box reaching 6 beyond the end,
// that is -3. Mode 0 keeps the larger overhang of the two supports, mode 1 the smaller. Use value
// only when the result is true.
bool ATT_BL_ENT_ENT::overhang(bool at_end, int mode, double& value) {
    bool found = false;
    int index = 0;
    for (support_entity* s = support(); s && index < 2; s = s->next(), ++index) {
        bl_point_curve* spring = s->spring_point_curve();
        if (spring == nullptr || spring->crv() == nullptr) continue;
        interval range = spring->param_range();
        if (!range.finite()) continue;
        double t = at_end ? range.end_pt() : range.start_pt();
        position p;
        vector d;
        spring->crv()->eval(t, p, &d);
        // A vanishing derivative gives the ray no direction and no scale.
        if (d.len() < resabs) continue;
        // The ray points back into the curve at the end; its scale turns distances into
        // spring parameters.
        straight ray(p, unit_vector(at_end ? -d : d), d.len());
        interval projected = straight_range_in_box(ray, s->get_box());
        if (projected.empty()) continue;
        double own = projected.start_pt();
        if (!found || (mode == 1 && own > value) || (mode == 0 && own < value)) value = own;
        found = true;
    }
    return found && value <= -resnor;
}

int ATT_BL_ENT_ENT::extend_blend_geom(int at_start, int at_end, int mode) {
    blend_geom* g = geometry();
    if (g == nullptr || g->blend_surface() == nullptr || !g->blend_surface()->parametric()) return 1;
    int sense = geom_sense();
    // With an earmark only the side its direction points to may grow: the end for sense 1, the
    // start for -1. Sense 0 leaves both open.
    bool start = at_start && sense != 1;
    bool end = at_end && sense != -1;
    const int max_passes = 10;
    for (int pass = 0; pass < max_passes && (start || end); ++pass) {
        // A periodic blend closes on itself and has no end to lengthen.
        if (g->period() != 0.0) break;
        double start_over = 0.0;
        double end_over = 0.0;
        bool start_has = start && overhang(false, mode, start_over);
        bool end_has = end && overhang(true, mode, end_over);
        if (!start_has && !end_has) break;
        interval range = g->range();
        double step = range.length() / 10.0;
        double lo = range.start_pt();
        double hi = range.end_pt();
        // Grows by the overhang plus a tenth, but at least a tenth of the range. On 0 to 10, an
        // overhang of -3 moves the start to -3.3, and one of -0.5 moves it to -1.
        if (start_has) lo -= std::max(std::fabs(1.1 * start_over), step);
        if (end_has) hi += std::max(std::fabs(1.1 * end_over), step);
        if (!g->extend(interval(lo, hi))) break;
        interval grown = g->range();
        // A side that did not move although asked to is given up, else the passes would repeat the
        // same request.
        if (start_has && std::fabs(grown.start_pt() - range.start_pt()) < resnor) start = false;
        if (end_has && std::fabs(grown.end_pt() - range.end_pt()) < resnor) end = false;
        if (!start_has) start = false;
        if (!end_has) end = false;
    }
    return 1;
}

void ATT_BL_ENT_ENT::save_common(ENTITY_LIST& list) const {
    // Raised before anything is written, so no partial record is left by this check.
    if (sheet_faces_made()) abl_raise(ABL_ATTRIB_BAD_PROC);
    write_id_level(class_type_name(), class_level());
    ATT_BL_ENT::save_common(list);
    write_enum(convexity_, bl_convexity_table);
    write_logical(help_pos_set_ != 0, "unset", "set");
    // Written even when unset, because restore_common reads a position whatever the flag says.
    write_position(help_pos_);
}

void ATT_BL_ENT_ENT::restore_common() {
    ATT_BL_ENT::restore_common();
    convexity_ = static_cast<bl_convexity>(read_enum(bl_convexity_table));
    help_pos_set_ = read_logical("unset", "set") ? 1 : 0;
    help_pos_ = read_position();
}

void ATT_BL_ENT_ENT::copy_common(ENTITY_LIST& list, const ATT_BL_ENT_ENT* from, SCAN_TYPE reason) {
    ATT_BL_ENT::copy_common(list, from, reason);
    convexity_ = from->convexity_;
    help_pos_set_ = from->help_pos_set_;
    help_pos_ = from->help_pos_;
    face_imprint_state_ = from->face_imprint_state_;
    start_vertex_ = from->start_vertex_;
    end_vertex_ = from->end_vertex_;
    // Unlike the saved record, a copy also takes over the computed parameter, the sense and the
    // extent.
    ref_param_ = from->ref_param_;
    geom_sense_ = from->geom_sense_;
    extent_ = from->extent_;
}

void ATT_BL_ENT_ENT::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATT_BL_ENT::copy_scan_common(list, reason);
}

void ATT_BL_ENT_ENT::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATT_BL_ENT::fix_common(array, reason); }

void ATT_BL_ENT_ENT::fixup_copy(ATT_BL_ENT_ENT* copy) const { ATT_BL_ENT::fixup_copy(copy); }

void ATT_BL_ENT_ENT::debug_common(FILE* fp) const {
    ATT_BL_ENT::debug_common(fp);
    if (fp == nullptr) return;
    const char* name = enum_table_name(bl_convexity_table, convexity_);
    debug_string("Convexity", name ? name : "???", fp);
    if (help_pos_set_) {
        debug_title("Start Pos", fp);
        debug_point_value(help_pos_, fp);
        debug_newline(fp);
    } else {
        debug_string("Start Pos", "Unset", fp);
    }
}
