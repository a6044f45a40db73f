// Slices of a variable-radius blend and the list that keeps them in order of v; the support
// kinds a ball rolls on; the function registries keyed by a kind's identifier.
#include <cmath>
#include <memory>
#include <string>

#include "solcore/geometry_save.hxx"
#include "solcore/save_errors.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/var_blend_surface.hxx"
#include "var_blend_sections.hxx"

// ---- registries ---------------------------------------------------------------------------

monadic_function_entry::monadic_function_entry(polyadic_function_header*& header, int key, void* function)
    : header_(&header), key_(key), function_(function) {
    // The first entry creates the header through the caller's pointer. The entry keeps that
    // pointer's address, so the pointer must outlive it.
    if (header == nullptr) header = new polyadic_function_header();
    // New entries go to the front, so for a duplicate key find() returns the latest, and removing
    // that one uncovers the older.
    next_ = header->first_;
    header->first_ = this;
}

monadic_function_entry::~monadic_function_entry() {
    polyadic_function_header* h = *header_;
    if (h == nullptr) return;
    // Walks the links rather than the entries, so unlinking the first entry needs no special case.
    for (monadic_function_entry** p = &h->first_; *p; p = &(*p)->next_)
        if (*p == this) {
            *p = next_;
            break;
        }
    // The last entry to go takes the header with it and nulls the shared pointer, so a later
    // registration starts a fresh header.
    if (h->first_ == nullptr) {
        delete h;
        *header_ = nullptr;
    }
}

void* polyadic_function_header::find(int key) const {
    for (monadic_function_entry* e = first_; e; e = e->next_)
        if (e->key_ == key) return e->function_;
    return nullptr;
}

int polyadic_function_header::count() const {
    int n = 0;
    for (monadic_function_entry* e = first_; e; e = e->next_) ++n;
    return n;
}

// Counts up from 1, so 0 is not handed out at the start. A kind's number depends on which id() is
// called first, so it holds only within one run; saved data uses names instead.
int new_kind_id() {
    static int next = 1;
    return next++;
}

// ---- supports -------------------------------------------------------------------------------

namespace {

struct support_kind {
    const char* name;
    blend_support* (*restore)();
};

// The support copies the surface it is given, so the restored one is only a temporary and is freed
// on return.
blend_support* restore_surface_support() {
    std::unique_ptr<surface> s(restore_surface());
    return new blend_support_surface(*s);
}

// The kind's name has already been read. What follows must be read as save() wrote it: the curve,
// a logical, then the surface if the logical is true.
blend_support* restore_curve_support() {
    std::unique_ptr<curve> c(restore_curve());
    std::unique_ptr<surface> s(read_logical() ? restore_surface() : nullptr);
    return new blend_support_curve_on_surface(*c, s.get());
}

blend_support* restore_curve_in_section_support() {
    std::unique_ptr<curve> c(restore_curve());
    std::unique_ptr<surface> s(read_logical() ? restore_surface() : nullptr);
    return new blend_support_curve_in_section(*c, s.get());
}

const support_kind support_kinds[] = {{"surface", restore_surface_support},
                                      {"curve_on_surface", restore_curve_support},
                                      {"curve_in_section", restore_curve_in_section_support}};

}  // namespace

// The name picks the reader, so a table entry must match what type_name() writes for that kind. An
// unknown name ends in sys_error, which must not return, since no value follows it.
blend_support* blend_support::restore() {
    const std::string name = read_string();
    for (const auto& k : support_kinds)
        if (name == k.name) return k.restore();
    sys_error(kernel_save_errmod.message_code(SAVE_BAD_IDENT), "unknown blend support \"" + name + "\"");
}

blend_support_surface::blend_support_surface(const surface& s) : surf_(s.make_copy()) {}
blend_support_surface::blend_support_surface(const blend_support_surface& other)
    : blend_support(other), surf_(other.surf_->make_copy()) {}
blend_support_surface::~blend_support_surface() { delete surf_; }

int blend_support_surface::id() {
    static const int value = new_kind_id();
    return value;
}

// Takes ownership of `s` and frees the old surface first, so `s` must not be the surface already
// held.
void blend_support_surface::set_surface(surface* s) {
    delete surf_;
    surf_ = s;
}

bool blend_support_surface::foot(const position& p, const par_pos* guess, position& at, unit_vector& normal,
                                 par_pos& uv) const {
    surf_->point_perp(p, at, normal, guess, &uv);
    // A unit normal has length 1 and a degenerate one 0; one half tells them apart.
    return normal.len() > 0.5;
}

void blend_support_surface::transform(const transf& t) { *surf_ *= t; }

void blend_support_surface::save() const {
    write_string(type_name());
    save_surface(*surf_);
}

blend_support_curve_on_surface::blend_support_curve_on_surface(const curve& c, const surface* s)
    : curve_(c.make_copy()), surf_(s ? s->make_copy() : nullptr) {}
blend_support_curve_on_surface::blend_support_curve_on_surface(const blend_support_curve_on_surface& other)
    : blend_support(other), curve_(other.curve_->make_copy()), surf_(other.surf_ ? other.surf_->make_copy() : nullptr) {}
blend_support_curve_on_surface::~blend_support_curve_on_surface() {
    delete curve_;
    delete surf_;
}

int blend_support_curve_on_surface::id() {
    static const int value = new_kind_id();
    return value;
}

// The ball touches the curve: the direction from the foot towards p stands for the normal.
bool blend_support_curve_on_surface::foot(const position& p, const par_pos* guess, position& at,
                                          unit_vector& normal, par_pos& uv) const {
    double t = 0.0;
    const double g = guess ? guess->u : 0.0;
    curve_->point_perp(p, at, guess ? &g : nullptr, &t);
    // The curve parameter travels in u and v stays 0; a guess is read the same way, from its u.
    uv = par_pos(t, 0.0);
    const vector d = p - at;
    // With p on the curve there is no direction to use as a normal. The result is false, though
    // `at` and `uv` have been written.
    if (d.len() < resabs) return false;
    normal = unit_vector(d);
    return true;
}

int blend_support_curve_in_section::id() {
    static const int value = new_kind_id();
    return value;
}

// Callable on a const support: it sets only the plane that later foot() calls use, and that plane
// stays until the next call.
void blend_support_curve_in_section::set_section(const position& root, const unit_vector& normal) const {
    have_section_ = true;
    root_ = root;
    normal_ = normal;
}

bool blend_support_curve_in_section::foot(const position& p, const par_pos* guess, position& at,
                                          unit_vector& normal, par_pos& uv) const {
    // Until a section is set, the foot is the curve's nearest point, as in the base class.
    if (!have_section_) return blend_support_curve_on_surface::foot(p, guess, at, normal, uv);
    double t = 0.0;
    const double g = guess ? guess->u : 0.0;
    // With a section the foot is where the curve crosses the plane, which need not be the point
    // nearest p. No crossing means no foot.
    if (!curve_plane_crossing(*support_curve(), root_, normal_, at, guess ? &g : nullptr, &t)) return false;
    uv = par_pos(t, 0.0);
    const vector d = p - at;
    if (d.len() < resabs) return false;
    normal = unit_vector(d);
    return true;
}

void blend_support_curve_on_surface::transform(const transf& t) {
    *curve_ *= t;
    if (surf_) *surf_ *= t;
}

void blend_support_curve_on_surface::unlimit() { curve_->unlimit(); }

// Both curve readers above expect this layout, so a change here must be made in them too.
void blend_support_curve_on_surface::save() const {
    write_string(type_name());
    save_curve(*curve_);
    write_logical(surf_ != nullptr);
    if (surf_) save_surface(*surf_);
}

// ---- contacts --------------------------------------------------------------------------------

unit_vector contact_svec::N() const { return surf_ ? surf_->eval_normal(uv_) : unit_vector(0, 0, 0); }

double contact_svec::kn(const vector& t) const {
    if (!surf_ || t.len() < resabs) return 0.0;
    return surf_->eval_curvature(uv_, t);
}

// Finds the parameter direction whose surface image is closest to t; any part of t along the
// normal drops out. With Su = (2, 0, 0), Sv = (0, 1, 0) and t = (4, 3, 0): a = 4, b = 0, c = 1,
// det = 4, x = 8, y = 3, which gives (2, 3).
par_vec contact_svec::direction(const vector& t) const {
    if (!surf_ || t.len() < resmch) return par_vec(0, 0);
    vector d[2];
    position p;
    surf_->eval(uv_, p, d);
    // Least squares: [Su.Su Su.Sv; Su.Sv Sv.Sv] (du, dv) = (Su.t, Sv.t).
    const double a = d[0] % d[0], b = d[0] % d[1], c = d[1] % d[1];
    const double det = a * c - b * b;
    // The determinant vanishes where Su and Sv are parallel or one of them is zero; a zero
    // direction is returned instead of dividing.
    if (std::fabs(det) < resmch) return par_vec(0, 0);
    const double x = d[0] % t, y = d[1] % t;
    return par_vec((c * x - b * y) / det, (a * y - b * x) / det);
}

// ---- slices ---------------------------------------------------------------------------------

v_bl_contacts::v_bl_contacts(const v_bl_contacts& other)
    : v(other.v), def_pt(other.def_pt), def_tan(other.def_tan), centre(other.centre),
      centre_deriv(other.centre_deriv), left_pt(other.left_pt), right_pt(other.right_pt), left_uv(other.left_uv),
      right_uv(other.right_uv), left_tan(other.left_tan), right_tan(other.right_tan), left_rad(other.left_rad),
      right_rad(other.right_rad), left_rad_deriv(other.left_rad_deriv), right_rad_deriv(other.right_rad_deriv),
      left_svec(other.left_svec), right_svec(other.right_svec), level(other.level), next(nullptr) {}

void v_bl_contacts::debug(const char* leader, int brief, FILE* fp) const {
    if (!fp) return;
    std::fprintf(fp, "%sv %g level %d radii %g %g\n", leader, v, level, left_rad, right_rad);
    if (brief) return;
    std::fprintf(fp, "%s  centre (%g, %g, %g)\n", leader, centre.x(), centre.y(), centre.z());
    std::fprintf(fp, "%s  left (%g, %g, %g) right (%g, %g, %g)\n", leader, left_pt.x(), left_pt.y(), left_pt.z(),
                 right_pt.x(), right_pt.y(), right_pt.z());
}

void delete_chain(v_bl_contacts* first) {
    while (first) {
        // The link is read before the slice that holds it is deleted.
        v_bl_contacts* n = first->next;
        delete first;
        first = n;
    }
}

// Assignment first empties the target, so head_ must already be null when this body runs.
list_of_contacts::list_of_contacts(const list_of_contacts& other) { *this = other; }

list_of_contacts& list_of_contacts::operator=(const list_of_contacts& other) {
    if (this == &other) return *this;
    remove_all();
    v_bl_contacts** tail = &head_;
    for (v_bl_contacts* s = other.head_; s; s = s->next) {
        auto* c = new v_bl_contacts(*s);
        // first_ and last_ point into the chain, so they are moved to the matching copies and not
        // copied as pointers into the other list.
        if (s == other.first_) first_ = c;
        if (s == other.last_) last_ = c;
        *tail = c;
        tail = &c->next;
    }
    return *this;
}

v_bl_contacts* list_of_contacts::end() const {
    v_bl_contacts* s = head_;
    while (s && s->next) s = s->next;
    return s;
}

// Keeps v ascending and puts a slice after those of equal v: adding 1 to 0, 1, 2 places it between
// 1 and 2. The list takes ownership and overwrites s->next, so `s` must not be in another chain.
// first_ and last_ are left as they were.
void list_of_contacts::add(v_bl_contacts* s) {
    if (!s) return;
    v_bl_contacts** at = &head_;
    while (*at && (*at)->v <= s->v) at = &(*at)->next;
    s->next = *at;
    *at = s;
}

// Returns the first slice within tol, not the nearest: with slices at 1.0 and 1.2, locate(1.2,
// 0.3) gives the one at 1.0.
v_bl_contacts* list_of_contacts::locate(double v, double tol) const {
    for (v_bl_contacts* s = head_; s; s = s->next)
        if (std::fabs(s->v - v) <= tol) return s;
    return nullptr;
}

int list_of_contacts::n_contacts() const {
    int n = 0;
    for (v_bl_contacts* s = head_; s; s = s->next) ++n;
    return n;
}

void list_of_contacts::remove_all() {
    delete_chain(head_);
    // first_ and last_ pointed at slices just freed, so they are cleared along with the head.
    head_ = first_ = last_ = nullptr;
}
