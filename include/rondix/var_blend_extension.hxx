// Extension of blend geometry: spring curves, variable-radius blend surfaces and their supports,
// reached through the intersectors' registries and this library's support registry.
// Conventions: docs/blending.md, "Variable-radius blend geometry".
#pragma once

#include "rondix/export.hxx"

#include "crossor/extension_modes.hxx"
#include "solcore/var_blend_surface.hxx"

// The code of the kernel's variable-radius module for a support without an extension function
// (the bare error 123 of the support's extension; docs/blending.md).
inline constexpr int vrbln_no_support_extension = 9;

using blend_support_extend_function = void (*)(blend_support& support, var_blend_spl_sur& surf, interval v_range,
                                               int side);

// The registry of support extension functions, keyed by the support's kind identifier.
extern RONDIX_API polyadic_function_header* blend_support_extend_functions;

class RONDIX_API blend_support_extend_calculator : public monadic_function_entry {
public:
    blend_support_extend_calculator(int kind, blend_support_extend_function f);
};

// The registered function for the support's kind; null for a null support or an unknown kind.
RONDIX_API blend_support_extend_function find_blend_support_extend_function(const blend_support* support);
// Extends the support (side 1 the surface's left, 0 its right) over the v range; a kind
// without a function prints " Base class virtual fn called: blend_support::extend() " and
// raises VBL_NO_SUPPORT_EXTENSION of the kernel's variable-radius module.
RONDIX_API void extend_blend_support(blend_support& support, var_blend_spl_sur& surf, interval v_range, int side);

// The registered extension functions (called by the intersectors' extend_curve and
// extend_surface for these kinds); a null record is not written.
RONDIX_API interval extend_spring_int_cur(int_cur& spring, const interval& wanted, int mode, extension_info* info);
RONDIX_API par_box extend_srf_srf_surface(spl_sur& kind, const par_box& wanted, int mode, extension_info* u_info,
                                          extension_info* v_info);
RONDIX_API par_box extend_crv_srf_surface(spl_sur& kind, const par_box& wanted, int mode, extension_info* u_info,
                                          extension_info* v_info);
RONDIX_API par_box extend_crv_crv_surface(spl_sur& kind, const par_box& wanted, int mode, extension_info* u_info,
                                          extension_info* v_info);
// The in-place extension of a variable-radius blend surface over the wanted v range, cut to its
// legal range; a periodic surface or a wanted range that is not finite is left as it is.
RONDIX_API par_box extend_var_blend_surface(var_blend_spl_sur& s, const par_box& wanted, int mode,
                                            extension_info* u_info, extension_info* v_info);
// The extension that fits the approximation again over the wider v range (to resfit); a fit
// that fails puts the old approximation, v range and parameter curves back. The v record is
// written only where nothing is extended. A wanted range that is not finite changes nothing.
RONDIX_API par_box reapproximate_var_blend_surface(var_blend_spl_sur& s, const par_box& wanted, int mode,
                                                   extension_info* u_info, extension_info* v_info);
RONDIX_API void extend_support_surface(blend_support& support, var_blend_spl_sur& surf, interval v_range, int side);
RONDIX_API void extend_support_curve(blend_support& support, var_blend_spl_sur& surf, interval v_range, int side);
