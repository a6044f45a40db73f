#include "rondix/curve_on_surface.hxx"
curve* make_curve_on_surface(const position&, const position&, const surface*, const vector&, const vector&,
                             const par_pos&, const par_pos&, surface*&, pcurve*&) {
    return nullptr;
}
