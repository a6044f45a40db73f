// Saving and restoring the spline kinds through the kernel's registry of curve and surface
// kinds: the kind's name, its common fields (spline, fit tolerance, surfaces, parameter
// curves) and its own fields. Layout in docs/geometry.md, "Splines".
#include <memory>
#include <string>
#include <vector>

#include "curvix/spline_io.hxx"
#include "solcore/geometry_save.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/save_errors.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/spline.hxx"

namespace {

// Writes and reads curves and surfaces of spline type as a kind name, a sense flag, the common
// fields and then the kind's own fields. Nothing here looks a field up by name, so each restore
// function must read in exactly the order in which its save partner writes. On restore the name
// picks a maker from a table, the new kind reads its own data, and an intcurve or spline then
// takes it over. Further kinds join the two tables through the public register functions.
class save_writer : public bs_writer {
public:
    void write_int(int v) override { ::write_int(v); }
    void write_real(double v) override { ::write_real(v); }
};

class save_reader : public bs_reader {
public:
    int read_int() override { return ::read_int(); }
    double read_real() override { return ::read_real(); }
};

// Does not return, so callers can go on using the pointer they have just tested.
[[noreturn]] void bad_spline(const char* what) {
    sys_error(kernel_save_errmod.message_code(SAVE_BAD_VALUE), std::string(what) + " is not a valid spline");
}

template <class T>
struct kind_entry {
    std::string name;
    T* (*make)();
};

// The table is a static inside the function, so it is built on first use. Kinds may register from
// initialisers in other source files, whose order against this one is not fixed; a plain global
// might not be built yet at that point.
std::vector<kind_entry<int_cur>>& int_cur_kinds() {
    static std::vector<kind_entry<int_cur>> kinds{
        {"exactcur", []() -> int_cur* { return new exact_int_cur(); }},
        {"parcur", []() -> int_cur* { return new par_int_cur(); }},
    };
    return kinds;
}

std::vector<kind_entry<spl_sur>>& spl_sur_kinds() {
    static std::vector<kind_entry<spl_sur>> kinds{
        {"exactsur", []() -> spl_sur* { return new exact_spl_sur(); }},
    };
    return kinds;
}

// The caller owns the new kind and still has to fill it with restore_common and restore_fields. An
// unknown name is an error, not a null result.
template <class T>
T* make_kind(std::vector<kind_entry<T>>& kinds, const std::string& name) {
    for (const auto& k : kinds)
        if (k.name == name) return k.make();
    sys_error(kernel_save_errmod.message_code(SAVE_BAD_IDENT), "unknown spline kind \"" + name + "\"");
}

// The flag goes first, so a missing curve is stored as the flag alone.
void save_bs2(bs2_curve c) {
    write_logical(c != nullptr);
    if (c) {
        save_writer w;
        bs2_curve_save(c, w);
    }
}

// Null means that no curve was saved. A curve that the flag announces but that cannot be read is
// an error, so the two cases stay apart.
bs2_curve restore_bs2() {
    if (!read_logical()) return nullptr;
    save_reader r;
    bs2_curve c = bs2_curve_restore(r);
    if (!c) bad_spline("parameter curve");
    return c;
}

void save_optional_surface(const surface* s) {
    write_logical(s != nullptr);
    if (s) save_surface(*s);
}

surface* restore_optional_surface() { return read_logical() ? restore_surface() : nullptr; }

void save_intcurve(const curve& c) {
    const auto& ic = static_cast<const intcurve&>(c);
    // A kind that cannot write its own fields is saved as its spline, like a law surface.
    bool own_kind = ic.get_int_cur().savable();
    write_string(own_kind ? ic.get_int_cur().type_name() : "exactcur");
    write_logical(ic.reversed(), "forward", "reversed");
    ic.get_int_cur().save_common();
    // An "exactcur" record written for another kind has no own fields, yet restore_intcurve still
    // calls restore_fields on it, so that kind may not expect any.
    if (own_kind) ic.get_int_cur().save_fields();
}

curve* restore_intcurve() {
    // The unique_ptr owns the kind until the intcurve takes it, so an exception during the reads
    // does not leak it.
    std::unique_ptr<int_cur> kind(make_kind(int_cur_kinds(), read_string()));
    bool reversed = read_logical("forward", "reversed");
    kind->restore_common();
    kind->restore_fields();
    return new intcurve(kind.release(), reversed);
}

// Searches the same table as make_kind, so a name that passes here is one for which restore_spline
// finds a maker.
bool restorable_kind(const std::string& name) {
    for (const auto& k : spl_sur_kinds())
        if (k.name == name) return true;
    return false;
}

void save_spline(const surface& s) {
    const auto& sp = static_cast<const spline&>(s);
    // A kind that no restorer knows (a law surface: its law may hold code, which a file cannot)
    // is saved as its B-spline approximation, so that the file restores; see docs/geometry.md.
    const char* name = sp.get_spl_sur().type_name();
    bool own_kind = restorable_kind(name) && sp.get_spl_sur().savable();
    write_string(own_kind ? name : "exactsur");
    write_logical(sp.reversed(), "forward", "reversed");
    sp.get_spl_sur().save_common();
    if (own_kind) sp.get_spl_sur().save_fields();
}

surface* restore_spline() {
    std::unique_ptr<spl_sur> kind(make_kind(spl_sur_kinds(), read_string()));
    bool reversed = read_logical("forward", "reversed");
    kind->restore_common();
    kind->restore_fields();
    return new spline(kind.release(), reversed);
}

// The spline kinds join the kernel's registry when the library loads.
const bool registered = [] {
    register_curve_kind("intcurve", save_intcurve, restore_intcurve);
    register_surface_kind("spline", save_spline, restore_spline);
    return true;
}();

}  // namespace

// Registering a name again swaps its maker. A second entry would have no effect, since make_kind
// takes the first match.
void register_int_cur_kind(const char* name, int_cur* (*make)()) {
    for (auto& k : int_cur_kinds())
        if (k.name == name) {
            k.make = make;
            return;
        }
    int_cur_kinds().push_back({name, make});
}

void register_spl_sur_kind(const char* name, spl_sur* (*make)()) {
    for (auto& k : spl_sur_kinds())
        if (k.name == name) {
            k.make = make;
            return;
        }
    spl_sur_kinds().push_back({name, make});
}

void int_cur::save_common() const {
    save_writer w;
    bs3_curve_save(cur_, w);
    write_real(fitol_);
    save_optional_surface(surf1_);
    save_optional_surface(surf2_);
    save_bs2(pcur1_);
    save_bs2(pcur2_);
}

void int_cur::restore_common() {
    save_reader r;
    // The new curve is read and tested before the old one is deleted, so bad curve data leaves
    // cur_ as it was.
    bs3_curve c = bs3_curve_restore(r);
    if (!c) bad_spline("intcurve");
    bs3_curve_delete(cur_);
    cur_ = c;
    fitol_ = read_real();
    // The negated test also rejects NaN, for which any ordered comparison is false.
    if (!(fitol_ >= 0.0)) sys_error(kernel_save_errmod.message_code(SAVE_BAD_VALUE), "negative fit tolerance");
    delete surf1_;
    surf1_ = restore_optional_surface();
    delete surf2_;
    surf2_ = restore_optional_surface();
    bs2_curve_delete(pcur1_);
    pcur1_ = restore_bs2();
    bs2_curve_delete(pcur2_);
    pcur2_ = restore_bs2();
}

void spl_sur::save_common() const {
    save_writer w;
    bs3_surface_save(sur_, w);
    write_real(fitol_);
}

void spl_sur::restore_common() {
    save_reader r;
    bs3_surface s = bs3_surface_restore(r);
    if (!s) bad_spline("spline surface");
    bs3_surface_delete(sur_);
    sur_ = s;
    fitol_ = read_real();
    if (!(fitol_ >= 0.0)) sys_error(kernel_save_errmod.message_code(SAVE_BAD_VALUE), "negative fit tolerance");
}

void pcurve::save() const {
    save_bs2(cur_);
    write_real(fitol_);
    save_optional_surface(surf_);
}

pcurve pcurve::restore() {
    pcurve p;
    // Same order as save: curve, fit tolerance, surface. The curve and the surface may each come
    // back null.
    p.cur_ = restore_bs2();
    p.fitol_ = read_real();
    p.surf_ = restore_optional_surface();
    return p;
}

void save_bs2_curve(bs2_curve c) { save_bs2(c); }
bs2_curve restore_bs2_curve() { return restore_bs2(); }
