// Trace writers shared by the blending sources.
#include "blend_trace.hxx"

#include "solcore/debug.hxx"

namespace blend_trace {

void debug_position(const position& p, FILE* fp) { vorn_fprintf(fp, "(%g %g %g)", p.x(), p.y(), p.z()); }

void debug_vector(const vector& v, FILE* fp) { vorn_fprintf(fp, "(%g %g %g)", v.x(), v.y(), v.z()); }

void debug_box(const char* title, const box& b, FILE* fp) {
    debug_title(title, fp);
    // An empty box returns before the axis loop, so it prints one word and not three.
    if (b.empty()) {
        vorn_fprintf(fp, "empty\n");
        return;
    }
    for (int i = 0; i < 3; ++i) {
        if (i > 0) vorn_fprintf(fp, " ");
        debug_interval(b.range(i), fp);
    }
    vorn_fprintf(fp, "\n");
}

void debug_interval(const interval& r, FILE* fp) {
    if (r.empty()) {
        vorn_fprintf(fp, "empty");
        return;
    }
    // Fifteen significant digits, where positions get the six of %g, so 1234.5678 stays whole
    // instead of becoming 1234.57. Each end is tested on its own: a range from 0 with no upper
    // bound prints "[0, inf)".
    if (r.bounded_below()) vorn_fprintf(fp, "[%.*g", 15, r.low());
    else vorn_fprintf(fp, "(-inf");
    if (r.bounded_above()) vorn_fprintf(fp, ", %.*g]", 15, r.high());
    else vorn_fprintf(fp, ", inf)");
}

}  // namespace blend_trace
