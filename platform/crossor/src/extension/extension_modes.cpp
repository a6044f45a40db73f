// Extension with modes: the registries of kind functions and the dispatch to them.
#include "crossor/extension_modes.hxx"

#include "crossor/extension.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/tolerance.hxx"

namespace {

// Both registries start null, so each find tests its header first and answers null while nothing
// is registered; the dispatchers below then fall back to the plain extension.
polyadic_function_header* intcur_functions = nullptr;
polyadic_function_header* splsur_functions = nullptr;

// The ends of `have` that did not reach those of `want`.
void note_limits(const interval& have, const interval& want, bool periodic, extension_info* info) {
    if (!info) return;
    if (periodic) {
        info->set_both();
        return;
    }
    // An end counts as limited only if both intervals are bounded there and the shortfall exceeds
    // resnor: wanting 0 to 10 and having 0 to 8 sets the high flag alone.
    info->low_limited = want.bounded_below() && have.bounded_below() && have.start_pt() > want.start_pt() + resnor;
    info->high_limited = want.bounded_above() && have.bounded_above() && have.end_pt() < want.end_pt() - resnor;
}

}  // namespace

intcur_extend_calculator::intcur_extend_calculator(int kind, intcur_extend_function f)
    : monadic_function_entry(intcur_functions, kind, reinterpret_cast<void*>(f)) {}

intcur_extend_function intcur_extend_calculator::find(int kind) {
    // The entry holds an untyped pointer, so this cast must name exactly the function type that
    // the constructor cast away.
    return intcur_functions ? reinterpret_cast<intcur_extend_function>(intcur_functions->find(kind)) : nullptr;
}

splsur_extend_calculator::splsur_extend_calculator(int kind, splsur_extend_function f)
    : monadic_function_entry(splsur_functions, kind, reinterpret_cast<void*>(f)) {}

splsur_extend_function splsur_extend_calculator::find(int kind) {
    return splsur_functions ? reinterpret_cast<splsur_extend_function>(splsur_functions->find(kind)) : nullptr;
}

interval extend_curve(curve& c, const interval& range, int mode, extension_info* info) {
    if (c.type() == intcurve_type) {
        auto& ic = static_cast<intcurve&>(c);
        int_cur& kind = ic.get_int_cur_for_update();
        if (intcur_extend_function f = intcur_extend_calculator::find(kind.kind_id())) {
            // A registered function reports its own limits through info, and its interval is
            // returned as given, not reread from the curve after unlimit.
            const interval got = f(kind, range, mode, info);
            c.unlimit();
            return got;
        }
    }
    const interval got = extend_curve(c, range);
    note_limits(got, range, c.periodic(), info);
    return got;
}

par_box extend_surface(surface& s, const par_box& range, int mode, extension_info* u_info, extension_info* v_info) {
    if (s.type() == spline_type) {
        auto& sp = static_cast<spline&>(s);
        // The kind is looked up through the read-only accessor; the update accessor is called only
        // once a function is found.
        if (splsur_extend_function f = splsur_extend_calculator::find(sp.get_spl_sur().kind_id()))
            return f(sp.get_spl_sur_for_update(), range, mode, u_info, v_info);
    }
    // Null goes in as info because the limits are worked out here, separately for u and v, by
    // comparing the returned box with the requested one.
    const par_box got = extend_surface(s, range, mode, nullptr);
    note_limits(got.u_range(), range.u_range(), s.periodic_u(), u_info);
    note_limits(got.v_range(), range.v_range(), s.periodic_v(), v_info);
    return got;
}
