// REFINEMENT: settings, sharing, comparison and merging, print and debug output, and the two
// saved forms (keyword from save version 107, fixed before). docs/faceting.md records the
// choices made where the saved forms lose data.
#include "meshor/refinement.hxx"

#include <cstring>

#include "meshor/faceter_attribs.hxx"
#include "meshor/faceting_driver.hxx"
#include "solcore/checks.hxx"
#include "solcore/debug.hxx"
#include "solcore/history.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/tolerance.hxx"

// Holds one set of faceting settings as a shared, use-counted entity, plus an array that picks a
// set by surface mode. The modes are packed into one word and reached through bit fields;
// tolerances and limits are plain members. Setters check their value, then record the old state
// for rollback, once per change or once per batch. A few older fields live beside the newer ones,
// and some setters write both. The use count belongs to the object rather than to its settings, so
// copying settings, comparing them and rolling history back each treat it apart.
ENTITY_IMPLEMENT(REFINEMENT, ENTITY, "yib_refinement")
ENTITY_RESTORE_DEF(REFINEMENT, ENTITY_subclasses)

// The fixed form has its own restore definition and type identifier; it builds a REFINEMENT.
int REFINEMENT_FIXED_FORM_TYPE = register_entity_type("REFINEMENT_FIXED_FORM", ENTITY::class_type(), 1);
// Defined above the restore definition because objects in one source file are initialised in order
// of definition, and that definition is given this list and the type identifier when it is
// constructed.
static subclass_list refinement_fixed_form_subclasses;
static ENTITY* restore_refinement_fixed_form() {
    auto* restored = new REFINEMENT;
    restored->restore_fixed_form();
    return restored;
}
// The name "refinement" must stay equal to the literal save_common writes for versions below 107.
// It differs from "yib_refinement", so the name in the record, not the save version, decides which
// reader runs.
static restore_def refinement_fixed_form_def(ENTITY_subclasses, "refinement",
                                             &REFINEMENT_FIXED_FORM_TYPE,
                                             restore_refinement_fixed_form,
                                             refinement_fixed_form_subclasses);

namespace {

// Keywords of the keyword form, in the order they are written.
constexpr const char* kw_grid = "grid ";
constexpr const char* kw_tri = "tri";
constexpr const char* kw_surf = "surf";
constexpr const char* kw_adj = "adj";
constexpr const char* kw_grad = "grad";
constexpr const char* kw_postcheck = "postcheck";
constexpr const char* kw_stol = "stol";
constexpr const char* kw_ntol = "ntol";
constexpr const char* kw_dsil = "dsil";
constexpr const char* kw_flatness = "flatness";
constexpr const char* kw_pixarea = "pixarea";
constexpr const char* kw_hmax = "hmax";
constexpr const char* kw_gridar = "gridar";
constexpr const char* kw_mgrid = "mgrid";
constexpr const char* kw_end = "end_fields";
constexpr std::size_t keyword_buffer_size = 128;
constexpr int keyword_form_version = 107;

// Setters refuse what no faceting run can use (docs/faceting.md, "Refinement values"): a value
// that is not finite, a negative one, and a nonzero one below the smallest the kernel resolves;
// 0 keeps its meaning of "criterion off".
void check_tolerance(double value, const char* name, double smallest) {
    check_finite(value, name);
    check_non_neg_value(value, name, 0.0);
    if (value != 0.0) check_non_neg_value(value, name, smallest);
}
constexpr double degrees_per_radian = 180.0 / 3.14159265358979323846;
// Normal tolerances are held in degrees while resnor is an angle in radians, so the lower limit is
// converted first. With resnor at 1e-10 the smallest nonzero value is about 5.7e-9 degrees.
void check_normal_tolerance(double value) {
    check_tolerance(value, "normal_tol", resnor * degrees_per_radian);
    check_range(0.0, 180.0, value, "normal_tol");
}
// Only the upper limit is checked here. Negative values pass, and each caller decides what to do
// with them; set_max_grid_lines turns them into 0.
void check_grid_lines(int value, const char* name) {
    if (value > refinement_grid_line_limit) check_range(0, refinement_grid_line_limit, value, name);
}

}  // namespace

REFINEMENT::REFINEMENT() = default;

// The levels, aspect ratio and mode go straight into the older fields, without passing through
// their setters. The mode word, grid-line limit and grid aspect ratio therefore keep their initial
// values. The tolerances do go through the setters and are checked, inside one batch.
REFINEMENT::REFINEMENT(int min_level, int max_level, float flatness, float silhouette,
                       float surface_deviation, float normal_deviation, float pixel_area,
                       float aspect_ratio, int mode, float edge_length)
    : minimum_level_(min_level), maximum_level_(max_level), aspect_ratio_(aspect_ratio), old_mode_(mode) {
    set_batch_update(1);
    set_max_edge_length(edge_length);
    set_surface_tol(surface_deviation);
    set_normal_tol(normal_deviation);
    set_silhouette_tol(silhouette);
    set_pixel_area_tol(pixel_area);
    set_flatness_tol(flatness);
    set_batch_update(0);
}

REFINEMENT::~REFINEMENT() { check_destroy(); }

// Reads a field as a signed number: when its top bit is set, 2 to the power of width is
// subtracted. In a 4-bit field 7 reads as 7, but 15 reads as 15 - 16 = -1. A 1-bit field that is
// set reads as 0 or -1, so test it against zero rather than against 1.
int REFINEMENT::field(int shift, int width) const {
    const std::uint32_t mask = (width >= 32) ? 0xFFFFFFFFu : ((1u << width) - 1u);
    std::uint32_t raw = (mode_word_ >> shift) & mask;
    const std::uint32_t top = 1u << (width - 1);
    if ((raw & top) != 0u) return static_cast<int>(raw) - static_cast<int>(1u << width);
    return static_cast<int>(raw);
}

// Replaces just the bits of one field. For shift 4, width 4 and value 3 the mask is 0xF0 and the
// bits 0x30 are put in. Bits of the value beyond the width are dropped, so a value that is too
// large cannot spill into the next field. Nothing is recorded here; the caller must have done
// that.
void REFINEMENT::set_field(int shift, int width, int value) {
    const std::uint32_t mask = ((1u << width) - 1u) << shift;
    mode_word_ = (mode_word_ & ~mask) | ((static_cast<std::uint32_t>(value) << shift) & mask);
}

// Must run before the member is written, since backup() has to see the old value. Inside a batch
// it does nothing, because set_batch_update has already taken the backup.
void REFINEMENT::before_change() {
    if (batch_update_ == 0) backup();
}

// Only the step from off to on takes a backup, so a second call with 1 adds none. This is a flag
// and not a counter: nested batches end at the first call with 0.
void REFINEMENT::set_batch_update(int on) {
    if (on != 0 && batch_update_ == 0) backup();
    batch_update_ = on;
}

// Layout of the mode word: bits 0-3 grid, 4-7 triangulation, 8-11 adjustment, 12-29 surface, 30
// grading, 31 postcheck. The same shifts and widths are repeated in set_mode and merge, and must
// change together with these.
void REFINEMENT::set_grid_mode(YF_GRID_MODE mode) { before_change(); set_field(0, 4, mode); }
void REFINEMENT::set_triang_mode(YF_TRIANG_MODE mode) { before_change(); set_field(4, 4, mode); }
void REFINEMENT::set_adjust_mode(YF_ADJUST_MODE mode) { before_change(); set_field(8, 4, mode); }
void REFINEMENT::set_surf_mode(YF_SURF_MODE mode) { before_change(); set_field(12, 18, mode); }
// The flag is reduced to 0 or 1 first because the field keeps only the lowest bit; a caller's 2
// would otherwise be stored as 0.
void REFINEMENT::set_grading_mode(int on) { before_change(); set_field(30, 1, on != 0 ? 1 : 0); }
void REFINEMENT::set_postcheck_mode(int on) { before_change(); set_field(31, 1, on != 0 ? 1 : 0); }

// The check comes before before_change, so a refused value leaves both the setting and the history
// untouched. The other tolerance setters keep the same order.
void REFINEMENT::set_surface_tol(double value) { check_tolerance(value, "surface_tol", resabs); before_change(); surface_tol_ = value; }
void REFINEMENT::set_normal_tol(double value) { check_normal_tolerance(value); before_change(); normal_tol_ = value; }
void REFINEMENT::set_silhouette_tol(double value) { check_tolerance(value, "silhouette_tol", resabs); before_change(); silhouette_tol_ = value; }
void REFINEMENT::set_flatness_tol(double value) { check_tolerance(value, "flatness_tol", resabs); before_change(); flatness_tol_ = value; }
void REFINEMENT::set_pixel_area_tol(double value) { check_tolerance(value, "pixel_area_tol", 0.0); before_change(); pixel_area_tol_ = value; }
void REFINEMENT::set_max_edge_length(double value) { check_tolerance(value, "max_edge_length", resabs); before_change(); max_edge_length_ = value; }
void REFINEMENT::set_grid_aspect_ratio(double value) { check_tolerance(value, "grid_aspect_ratio", 0.0); before_change(); grid_aspect_ratio_ = value; }
// A negative limit is stored as 0, so -5 becomes 0. maximum_level_ is left alone, which matters
// for the fixed saved form, as that writes maximum_level_ and not this limit.
void REFINEMENT::set_max_grid_lines(int value) { check_grid_lines(value, "max_grid_lines"); before_change(); max_grid_lines_ = value < 0 ? 0 : value; }

// A tolerance of 0 means the criterion is off, so one positive value among these three is enough.
int REFINEMENT::view_dependent() const {
    return (flatness_tol_ > 0.0 || silhouette_tol_ > 0.0 || pixel_area_tol_ > 0.0) ? 1 : 0;
}

void REFINEMENT::set_minimum_level(int value) { check_grid_lines(value, "minimum_level"); before_change(); minimum_level_ = value; }
// Writes the older level and the newer grid-line limit together. The link runs one way: after
// set_maximum_level(40) and then set_max_grid_lines(100), the level is still 40 and the limit is
// 100.
void REFINEMENT::set_maximum_level(int value) {
    check_grid_lines(value, "maximum_level");
    before_change();
    maximum_level_ = value;
    max_grid_lines_ = value;
}
// The float setters widen to double and use the same checks as the double ones. Widening keeps the
// float's rounding: 0.1f arrives as about 0.1000000015, a difference that same() is meant to
// absorb through its tolerance.
void REFINEMENT::set_flatness(float value) { set_flatness_tol(value); }
void REFINEMENT::set_silhouette(float value) { set_silhouette_tol(value); }
void REFINEMENT::set_surface_deviation(float value) { set_surface_tol(value); }
void REFINEMENT::set_normal_deviation(float value) { set_normal_tol(value); }
void REFINEMENT::set_pixel_area(float value) { set_pixel_area_tol(value); }
// Keeps the older and newer aspect ratio equal. set_grid_aspect_ratio changes only the newer one,
// so the two can differ after it is called.
void REFINEMENT::set_aspect_ratio(float value) {
    check_tolerance(value, "aspect_ratio", 0.0);
    before_change();
    aspect_ratio_ = value;
    grid_aspect_ratio_ = value;
}

// Translates the older single mode number into mode word fields and also keeps the number itself,
// since the fixed saved form writes it. Any value outside 0 to 3, negative ones included, turns
// both grid and triangulation off.
void REFINEMENT::set_mode(int value) {
    before_change();
    old_mode_ = value;
    switch (value) {
    // Replaces the whole word, unlike the other cases, which touch only grid and triangulation.
    // 0x131 sets grid to 1, triangulation to 3 and adjustment to 1, and clears the surface mode,
    // grading and postcheck. Mode fields set before this call are lost.
    case 0: mode_word_ = 0x131; return;
    case 1: set_field(0, 4, YF_GRID_INTERIOR); set_field(4, 4, YF_TRIANG_ALL); return;
    case 2: set_field(0, 4, YF_GRID_INTERIOR); set_field(4, 4, YF_TRIANG_FRINGE_1); return;
    case 3: set_field(0, 4, YF_GRID_TO_EDGES); set_field(4, 4, YF_TRIANG_NONE); return;
    default: set_field(0, 4, YF_GRID_NONE); set_field(4, 4, YF_TRIANG_NONE); return;
    }
}

// Sharing.
REFINEMENT* REFINEMENT::share() {
    add();
    return this;
}

void REFINEMENT::add() {
    // Uses are not counted while history is being replayed; roll_notify carries the count across
    // states instead.
    if (restoring_history() == 0) ++use_count_;
}

// Gives up one use. With lose_if_zero at 0 the refinement stays alive at a count of 0, so the
// caller can still pass it on.
void REFINEMENT::remove(int lose_if_zero) {
    --use_count_;
    if (use_count_ == 0 && lose_if_zero != 0) ENTITY::lose();
}

// Gives up one use rather than deleting outright: at a count of 2 it drops to 1 and the refinement
// lives on. The is_lost test keeps a further call from losing the entity twice.
void REFINEMENT::lose() {
    --use_count_;
    if (use_count_ <= 0 && !is_lost()) ENTITY::lose();
}

void REFINEMENT::roll_notify(BULLETIN_TYPE type, ENTITY* other) {
    // Hands the current count to the other state of this refinement, so that rolling a settings
    // change does not bring back the number of users from an earlier time.
    if (type == CHANGE_BULLETIN && other != nullptr && other != this)
        static_cast<REFINEMENT*>(other)->use_count_ = use_count_;
    // Leaving the model (its creation rolled back): the faceter's default table gives up its
    // uses, since the history frees the refinement once no state can bring it back. Rolled
    // forward again it is not the default any more.
    if (type == CREATE_BULLETIN && other == nullptr) use_count_ -= yf_forget_default_refinement(this);
    ENTITY::roll_notify(type, other);
}

// The one list of what counts as a setting, used by copy, copy_to and copy_common. A new setting
// must be added here and in same(), and considered for merge and both saved forms. The use count
// and batch flag are left out because they belong to the object.
void REFINEMENT::assign_settings(const REFINEMENT& from) {
    mode_word_ = from.mode_word_;
    surface_tol_ = from.surface_tol_;
    normal_tol_ = from.normal_tol_;
    silhouette_tol_ = from.silhouette_tol_;
    flatness_tol_ = from.flatness_tol_;
    pixel_area_tol_ = from.pixel_area_tol_;
    max_edge_length_ = from.max_edge_length_;
    grid_aspect_ratio_ = from.grid_aspect_ratio_;
    max_grid_lines_ = from.max_grid_lines_;
    minimum_level_ = from.minimum_level_;
    maximum_level_ = from.maximum_level_;
    aspect_ratio_ = from.aspect_ratio_;
    old_mode_ = from.old_mode_;
}

REFINEMENT* REFINEMENT::copy() const {
    auto* result = new REFINEMENT;
    result->assign_settings(*this);
    return result;
}

// Overwrites an existing refinement in place, so pointers to it stay valid. A null target is
// ignored. The backup is taken whether or not the target is in a batch, and its count becomes 1
// whatever it was before.
void REFINEMENT::copy_to(REFINEMENT* target) const {
    if (target == nullptr) return;
    // The target's fields change, so it is recorded in the history like any other change.
    target->backup();
    target->assign_settings(*this);
    target->use_count_ = 1;
    target->batch_update_ = 0;
}

// Returns 1 when the settings agree. Modes and levels must match exactly, while real values are
// compared with resabs, angles and ratios included. Use count and batch flag play no part.
int REFINEMENT::same(const REFINEMENT* other) const {
    if (other == this) return 1;
    if (other == nullptr) return 0;
    const double tol = resabs;
    return mode_word_ == other->mode_word_ && same_value(surface_tol_, other->surface_tol_, tol) &&
                   same_value(normal_tol_, other->normal_tol_, tol) &&
                   same_value(silhouette_tol_, other->silhouette_tol_, tol) &&
                   same_value(flatness_tol_, other->flatness_tol_, tol) &&
                   same_value(pixel_area_tol_, other->pixel_area_tol_, tol) &&
                   same_value(grid_aspect_ratio_, other->grid_aspect_ratio_, tol) &&
                   same_value(static_cast<double>(max_grid_lines_), static_cast<double>(other->max_grid_lines_), tol) &&
                   same_value(max_edge_length_, other->max_edge_length_, tol) &&
                   minimum_level_ == other->minimum_level_ && maximum_level_ == other->maximum_level_ &&
                   same_value(static_cast<double>(aspect_ratio_), static_cast<double>(other->aspect_ratio_), tol) &&
                   old_mode_ == other->old_mode_
               ? 1
               : 0;
}

// Combines another refinement into this one, leaning towards the finer result: the larger mode
// values, and the smaller tolerances. Equal settings return early, so no needless history record
// is made. The other refinement is not changed.
void REFINEMENT::merge(const REFINEMENT* other) {
    if (other == nullptr || same(other)) return;
    // Merging changes settings a model may rely on, so it is recorded in the history.
    backup();
    // The modes are bit fields and cannot be passed by reference, so each is read into a local,
    // combined and written back.
    int value = get_surf_mode();
    set_to_greater(value, other->get_surf_mode());
    set_field(12, 18, value);
    value = get_triang_mode();
    set_to_greater(value, other->get_triang_mode());
    set_field(4, 4, value);
    value = get_grid_mode();
    set_to_greater(value, other->get_grid_mode());
    set_field(0, 4, value);
    value = get_adjust_mode();
    set_to_greater(value, other->get_adjust_mode());
    set_field(8, 4, value);
    set_field(30, 1, get_grading_mode() | other->get_grading_mode());
    set_field(31, 1, get_postcheck_mode() | other->get_postcheck_mode());
    // The cutoff is there because 0 means off: a plain minimum would let a criterion that is off
    // on one side cancel the other side's value. Merging 0 with 0.1 is to give 0.1.
    set_to_lesser_above_cutoff(surface_tol_, other->surface_tol_, resabs);
    set_to_lesser_above_cutoff(normal_tol_, other->normal_tol_, resabs);
    set_to_lesser_above_cutoff(silhouette_tol_, other->silhouette_tol_, resabs);
    set_to_lesser_above_cutoff(flatness_tol_, other->flatness_tol_, resabs);
    set_to_lesser_above_cutoff(pixel_area_tol_, other->pixel_area_tol_, resabs);
    set_to_lesser_above_cutoff(max_edge_length_, other->max_edge_length_, resabs);
    set_to_lesser(max_grid_lines_, other->max_grid_lines_);
    set_to_greater(minimum_level_, other->minimum_level_);
    set_to_greater(maximum_level_, other->maximum_level_);
    // aspect_ratio_ is a float, so it goes through a double local to suit the helper and is
    // narrowed again afterwards.
    double aspect = aspect_ratio_;
    set_to_lesser_above_cutoff(aspect, other->aspect_ratio_, resabs);
    aspect_ratio_ = static_cast<float>(aspect);
    set_to_greater(old_mode_, other->old_mode_);
}

// When two owners become one, looks up the other owner's refinement for this one's surface mode
// and merges it in. Without one there, nothing changes.
void REFINEMENT::merge_owner(ENTITY* other, int /*delete_owner*/) {
    if (other == nullptr) return;
    REFINEMENT* theirs = nullptr;
    if (yf_query(other, theirs, get_surf_mode())) merge(theirs);
}

// Passes this same refinement on for the new piece, not a copy made here.
void REFINEMENT::split_owner(ENTITY* new_piece) {
    if (new_piece != nullptr) yf_update(new_piece, this);
}

void REFINEMENT::print(FILE* fp) const {
    vorn_fprintf(fp, "   Use-count     : %d\n", use_count_);
    vorn_fprintf(fp, "   %s : %s\n", "Surface type         ", yf_surf_mode_str(get_surf_mode()));
    vorn_fprintf(fp, "   %s : %f\n", "Normal deviation     ", normal_tol_);
    vorn_fprintf(fp, "   %s : %f\n", "Surface deviation    ", surface_tol_);
    vorn_fprintf(fp, "   %s : %f\n", "Maximum edge length    ", max_edge_length_);
    vorn_fprintf(fp, "   %s : %d\n", "Maximum grid lines   ", max_grid_lines_);
    vorn_fprintf(fp, "   %s : %f\n", "Grid aspect ratio    ", grid_aspect_ratio_);
    vorn_fprintf(fp, "   %s : %s\n", "Grid handling        ", yf_grid_mode_str(get_grid_mode()));
    vorn_fprintf(fp, "   %s : %s\n", "Triangulation control", yf_triang_mode_str(get_triang_mode()));
    vorn_fprintf(fp, "   %s : %s\n", "Triangle smoothing   ", yf_adjust_mode_str(get_adjust_mode()));
}

// Saving: the keyword form from version 107, the fixed form before.
void REFINEMENT::save_common(ENTITY_LIST& list) const {
    // Values in this branch have no labels, so their order and types must match restore_fixed_form
    // read for read. The mode word is not written; only old_mode_ stands for it, so a surface mode
    // set on its own does not survive this form.
    if (save_version_number < keyword_form_version) {
        write_id_level("refinement", class_level());
        ENTITY::save_common(list);
        write_int(minimum_level_);
        write_int(maximum_level_);
        write_real(flatness_tol_);
        write_real(silhouette_tol_);
        write_real(surface_tol_);
        write_real(normal_tol_);
        write_real(pixel_area_tol_);
        write_real(aspect_ratio_);
        write_int(old_mode_);
        write_real(max_edge_length_);
        return;
    }
    write_id_level(class_type_name(), class_level());
    ENTITY::save_common(list);
    // Each keyword is followed by one value of the type its reader expects. The older levels,
    // aspect ratio and mode are not part of this form, so they come back with their initial
    // values.
    write_string(kw_grid); write_int(get_grid_mode());
    write_string(kw_tri); write_int(get_triang_mode());
    write_string(kw_surf); write_int(get_surf_mode());
    write_string(kw_adj); write_int(get_adjust_mode());
    write_string(kw_grad); write_int(get_grading_mode());
    write_string(kw_postcheck); write_int(get_postcheck_mode());
    write_string(kw_stol); write_real(surface_tol_);
    write_string(kw_ntol); write_real(normal_tol_);
    write_string(kw_dsil); write_real(silhouette_tol_);
    write_string(kw_flatness); write_real(flatness_tol_);
    write_string(kw_pixarea); write_real(pixel_area_tol_);
    write_string(kw_hmax); write_real(max_edge_length_);
    write_string(kw_gridar); write_real(grid_aspect_ratio_);
    write_string(kw_mgrid); write_int(max_grid_lines_);
    write_string(kw_end);
}

// The keyword form: pairs in any order, ended by "end_fields" or by an unknown keyword. A
// keyword longer than the buffer is a damaged record: read_string raises the kernel's error.
void REFINEMENT::restore_common() {
    ENTITY::restore_common();
    set_batch_update(1);
    char keyword[keyword_buffer_size];
    int more = 1;
    while (more != 0) {
        more = read_string(keyword, sizeof keyword);
        if (more == 0 || std::strcmp(keyword, kw_end) == 0) break;
        // kw_grid ends in a space and the comparison is exact, so the space is part of the saved
        // format. Since this pair is written first and an unknown keyword ends the loop, dropping
        // the space would lose every setting of records already saved.
        if (std::strcmp(keyword, kw_grid) == 0) set_grid_mode(static_cast<YF_GRID_MODE>(read_int()));
        else if (std::strcmp(keyword, kw_tri) == 0) set_triang_mode(static_cast<YF_TRIANG_MODE>(read_int()));
        else if (std::strcmp(keyword, kw_surf) == 0) set_surf_mode(static_cast<YF_SURF_MODE>(read_int()));
        else if (std::strcmp(keyword, kw_adj) == 0) set_adjust_mode(static_cast<YF_ADJUST_MODE>(read_int()));
        else if (std::strcmp(keyword, kw_grad) == 0) set_grading_mode(read_int());
        else if (std::strcmp(keyword, kw_postcheck) == 0) set_postcheck_mode(read_int());
        else if (std::strcmp(keyword, kw_stol) == 0) set_surface_tol(read_real());
        else if (std::strcmp(keyword, kw_ntol) == 0) set_normal_tol(read_real());
        else if (std::strcmp(keyword, kw_dsil) == 0) set_silhouette_tol(read_real());
        else if (std::strcmp(keyword, kw_flatness) == 0) set_flatness_tol(read_real());
        else if (std::strcmp(keyword, kw_pixarea) == 0) set_pixel_area_tol(read_real());
        else if (std::strcmp(keyword, kw_hmax) == 0) set_max_edge_length(read_real());
        else if (std::strcmp(keyword, kw_gridar) == 0) set_grid_aspect_ratio(read_real());
        else if (std::strcmp(keyword, kw_mgrid) == 0) set_max_grid_lines(read_int());
        else break;
    }
    set_batch_update(0);
}

// The fixed form: the saved maximum level becomes the grid-line limit, the saved aspect ratio
// the grid aspect ratio, the old mode sets the mode word; the trailing maximum edge length is
// read too, so that a refinement written in this form keeps its edge limit.
void REFINEMENT::restore_fixed_form() {
    // The integer read and dropped after the entity data is the minimum level. It must still be
    // consumed, or each later value would be read from the wrong place.
    ENTITY::restore_common();
    (void)read_int();
    set_batch_update(1);
    set_max_grid_lines(read_int());
    set_flatness_tol(read_real());
    set_silhouette_tol(read_real());
    set_surface_tol(read_real());
    set_normal_tol(read_real());
    set_pixel_area_tol(read_real());
    set_grid_aspect_ratio(read_real());
    // Rebuilds the mode word from the older number: a saved 2 gives interior grid with the first
    // fringe triangulation. The tolerances read before it are separate members and are not
    // disturbed.
    set_mode(read_int());
    set_max_edge_length(read_real());
    set_batch_update(0);
}

void REFINEMENT::copy_common(ENTITY_LIST& list, const REFINEMENT* from, SCAN_TYPE reason) {
    ENTITY::copy_common(list, from, reason);
    assign_settings(*from);
}

// The settings are plain numbers and refer to no other entities, so the base class scan is enough.
void REFINEMENT::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ENTITY::copy_scan_common(list, reason);
}

// A restored refinement starts with the caller's use; one the restore does not hand to the
// caller is held only by the attributes that refer to it (each takes its use when fixed), so
// it gives that use up and goes with the last of them.
void REFINEMENT::fix_common(ENTITY* array[], SCAN_TYPE reason) {
    ENTITY::fix_common(array, reason);
    if (fixing_unlisted_record(this, array)) --use_count_;
}

void REFINEMENT::fixup_copy(REFINEMENT* copy) const {
    ENTITY::fixup_copy(copy);
    // The copy starts without users of its own; roll_notify fills in the live count when the
    // history swaps states.
    copy->use_count_ = 0;
    copy->batch_update_ = batch_update_;
}

// Uses the saved form's keywords as labels, so debug output can be matched to a save file, and
// adds the older fields and the use count, which the keyword form does not hold.
void REFINEMENT::debug_common(FILE* fp) const {
    ENTITY::debug_common(fp);
    debug_string(kw_grid, yf_grid_mode_str(get_grid_mode()), fp);
    debug_string(kw_tri, yf_triang_mode_str(get_triang_mode()), fp);
    debug_string(kw_adj, yf_adjust_mode_str(get_adjust_mode()), fp);
    debug_int(kw_grad, get_grading_mode(), fp);
    debug_string(kw_surf, yf_surf_mode_str(get_surf_mode()), fp);
    debug_real(kw_stol, surface_tol_, fp);
    debug_real(kw_ntol, normal_tol_, fp);
    debug_real(kw_dsil, silhouette_tol_, fp);
    debug_real(kw_hmax, max_edge_length_, fp);
    debug_real(kw_gridar, grid_aspect_ratio_, fp);
    debug_int(kw_mgrid, max_grid_lines_, fp);
    debug_int(kw_postcheck, get_postcheck_mode(), fp);
    debug_int("Minimum level", minimum_level_, fp);
    debug_int("Maximum level", maximum_level_, fp);
    debug_real("Aspect ratio", aspect_ratio_, fp);
    debug_int("Mode", old_mode_, fp);
    debug_int("Use count", use_count_, fp);
}

// REFINEMENT_ARRAY.
REFINEMENT_ARRAY::REFINEMENT_ARRAY() {
    for (REFINEMENT*& entry : entries_) entry = nullptr;
}

// Files the refinement under its own surface mode as it is now; changing that mode later does not
// move the entry.
void REFINEMENT_ARRAY::insert(REFINEMENT* refinement) {
    if (refinement != nullptr) insert(refinement, refinement->get_surf_mode());
}

// Stores the bare pointer without taking a use, so the refinement must be kept alive elsewhere. An
// existing entry is replaced, a null pointer clears it, and an invalid mode is ignored, which also
// guards the array index.
void REFINEMENT_ARRAY::insert(REFINEMENT* refinement, YF_SURF_MODE mode) {
    if (YF_SURF_MODE_MANAGER::valid(mode)) entries_[mode] = refinement;
}

// The result says whether the mode is valid, not whether an entry exists: a valid mode with an
// empty entry returns 1 and a null pointer. No parent is tried, unlike in find.
int REFINEMENT_ARRAY::read(YF_SURF_MODE mode, REFINEMENT*& refinement) const {
    if (!YF_SURF_MODE_MANAGER::valid(mode)) {
        refinement = nullptr;
        return 0;
    }
    refinement = entries_[mode];
    return 1;
}

// Falls back from the exact mode to its parents and stops at the first entry set. If the specific
// entry is empty but its class has one, the class entry is returned. The result is null when the
// whole chain is empty; an invalid mode gets the entry for all surfaces.
REFINEMENT* REFINEMENT_ARRAY::find(YF_SURF_MODE mode) const {
    if (!YF_SURF_MODE_MANAGER::valid(mode)) return entries_[YF_SURF_ALL];
    // The chain has at most three steps (specific, class, all).
    while (entries_[mode] == nullptr && mode != YF_SURF_ALL) mode = YF_SURF_MODE_MANAGER::get_parent(mode);
    return entries_[mode];
}

// Fills only empty entries, trying this array's own chain before the other array. An own entry for
// all surfaces therefore wins over a more specific one in the other array. Entries filled earlier
// in the loop are seen by later find calls, so the visiting order affects the result. Entries with
// no match on either side stay null.
void REFINEMENT_ARRAY::fill(const REFINEMENT_ARRAY* other) {
    for (YF_SURF_MODE_ITERATOR it; it.valid(); it.advance()) {
        YF_SURF_MODE mode = it.get_mode();
        if (entries_[mode] != nullptr) continue;
        entries_[mode] = find(mode);
        if (entries_[mode] == nullptr && other != nullptr) entries_[mode] = other->find(mode);
    }
}
