// Laws in save files: each law writes its symbol and then its own fields, depth first, and
// the law surface kind "lawsur" writes its placement and its law after the common fields.
#include "solcore/law_io.hxx"

#include <memory>
#include <string>
#include <vector>

#include "solcore/law.hxx"
#include "solcore/save_errors.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/spline.hxx"

namespace {

// Nesting beyond this depth in a file is refused: a law written by this kernel is shallow,
// and the bound keeps a corrupt file from exhausting the stack.
constexpr int max_law_depth = 64;
// The most components or values one law record may hold (the kernel evaluates laws of at most
// this many values).
constexpr int max_law_width = 16;

[[noreturn]] void bad_law(const std::string& what) {
    sys_error(kernel_save_errmod.message_code(SAVE_BAD_VALUE), "law: " + what);
}

// Releases a law's use when the reading of a larger law fails part way.
struct law_use {
    law* held = nullptr;
    ~law_use() {
        if (held) held->remove();
    }
    law* release() {
        law* l = held;
        held = nullptr;
        return l;
    }
};

law* restore_law_at(int depth) {
    if (depth > max_law_depth) bad_law("nested too deeply");
    std::string symbol = read_string();
    if (symbol == "X") return new identity_law(read_int_in_range(1, max_law_width, "law dimension"));
    if (symbol == "CONST") {
        int take = read_int_in_range(1, max_law_width, "law dimension");
        int n = read_int_in_range(1, max_law_width, "law value count");
        std::vector<double> values(static_cast<std::size_t>(n));
        for (double& v : values) v = read_real();
        return new constant_law(values, take);
    }
    if (symbol == "VEC") {
        int n = read_int_in_range(1, max_law_width, "law component count");
        std::vector<law_use> parts(static_cast<std::size_t>(n));
        std::vector<const law*> components;
        for (law_use& p : parts) {
            p.held = restore_law_at(depth + 1);
            if (!components.empty() && p.held->take_dim() != components.front()->take_dim())
                bad_law("vector components take different dimensions");
            components.push_back(p.held);
        }
        return new vector_law(components);  // takes its own use of each part
    }
    if (symbol == "COMPOSE") {
        law_use outer, inner;
        outer.held = restore_law_at(depth + 1);
        inner.held = restore_law_at(depth + 1);
        if (inner.held->return_dim() != outer.held->take_dim()) bad_law("composition dimensions differ");
        return new composite_law(outer.held, inner.held);
    }
    sys_error(kernel_save_errmod.message_code(SAVE_BAD_IDENT), "unknown law \"" + symbol + "\"");
}

}  // namespace

bool law_savable(const law* l) {
    if (l == nullptr) return false;
    if (dynamic_cast<const identity_law*>(l) || dynamic_cast<const constant_law*>(l)) return true;
    if (auto* v = dynamic_cast<const vector_law*>(l)) {
        for (const law* part : v->components())
            if (!law_savable(part)) return false;
        return true;
    }
    if (auto* c = dynamic_cast<const composite_law*>(l)) return law_savable(c->outer()) && law_savable(c->inner());
    return false;
}

void save_law(const law* l) {
    write_string(l->symbol());
    if (dynamic_cast<const identity_law*>(l)) {
        write_int(l->take_dim());
    } else if (dynamic_cast<const constant_law*>(l)) {
        // A constant's value is what it gives for any argument.
        std::vector<double> x(static_cast<std::size_t>(l->take_dim()), 0.0);
        std::vector<double> value(static_cast<std::size_t>(l->return_dim()));
        l->evaluate(x.data(), value.data());
        write_int(l->take_dim());
        write_int(l->return_dim());
        for (double v : value) write_real(v);
    } else if (auto* v = dynamic_cast<const vector_law*>(l)) {
        write_int(static_cast<int>(v->components().size()));
        for (const law* part : v->components()) save_law(part);
    } else if (auto* c = dynamic_cast<const composite_law*>(l)) {
        save_law(c->outer());
        save_law(c->inner());
    }
}

law* restore_law() { return restore_law_at(0); }

law* restore_law_of(int take, int ret, const char* what) {
    law* restored = restore_law();
    if (restored->take_dim() != take || restored->return_dim() != ret) {
        restored->remove();
        bad_law(what);
    }
    return restored;
}

void save_transf(const transf& t) {
    for (int r = 0; r < 3; ++r) write_vector(t.affine().row(r));
    write_real(t.scaling());
    write_vector(t.translation());
}

transf restore_transf() {
    vector r0 = read_vector(), r1 = read_vector(), r2 = read_vector();
    double scaling = read_real();
    vector translation = read_vector();
    if (!(scaling == scaling) || scaling == 0.0) bad_law("transform scaling");
    return transf(matrix(r0, r1, r2), scaling, translation);
}

void save_placed_law(const transf& placement, const law* l) {
    save_transf(placement);
    save_law(l);
}

void restore_placed_law(transf& placement, const law*& l, int take, int ret, const char* what) {
    placement = restore_transf();
    law* restored = restore_law_of(take, ret, what);
    if (l) l->remove();
    l = restored;
}

// ---- the law surface kind --------------------------------------------------------------------

bool law_spl_sur::savable() const { return law_savable(law_); }

void law_spl_sur::save_fields() const { save_placed_law(placement_, law_); }

void law_spl_sur::restore_fields() {
    restore_placed_law(placement_, law_, 2, 3, "a surface law takes 2 values and returns 3");
}

namespace {
const bool law_surface_registered = [] {
    register_spl_sur_kind("lawsur", []() -> spl_sur* { return new law_spl_sur(); });
    return true;
}();
}  // namespace
