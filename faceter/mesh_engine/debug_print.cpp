// Debug printers writing to the application's log file; silent while it is null.
#include "mesh_engine/debug_print.hxx"

#include <cstdint>

// Writes values as text with fprintf to one shared stream. The put functions end the line, while
// the put_ functions leave it open, so a line can be built from several put_ calls and closed with
// put(). The stream is neither opened nor closed by these functions: whoever sets log_file must
// keep it valid while they may run.
FILE* log_file = nullptr;

// Output may sit in the stream's buffer until this is called, so call it where the text must
// survive an abrupt end.
void put_flush() {
    if (log_file) std::fflush(log_file);
}
void put(const char* s) {
    if (log_file) std::fprintf(log_file, "%s\n", s);
}
void put(int i) {
    if (log_file) std::fprintf(log_file, "%d\n", i);
}
void put_(int i) {
    if (log_file) std::fprintf(log_file, "%d ", i);
}
void put_(const char* s) {
    if (log_file) std::fprintf(log_file, "%s ", s);
}
// Six decimals are printed, so a value such as 0.0000001 shows as 0.000000.
void put_(double d) {
    if (log_file) std::fprintf(log_file, "%lf ", d);
}
// Addresses print whole with %p (64-bit systems).
void put_(void* p) {
    if (log_file) std::fprintf(log_file, "@%p ", p);
}
void put_(const position& p) {
    if (log_file) std::fprintf(log_file, "%lf %lf %lf ", p.x(), p.y(), p.z());
}
void put_(const PAR_POS& p) {
    if (log_file) std::fprintf(log_file, "%lf %lf ", p.u, p.v);
}
void put_(const par_pos& p) {
    if (log_file) std::fprintf(log_file, "%lf %lf ", p.u, p.v);
}
// No space follows the bracket, so the next item joins on directly.
void put_(const INTERVAL& range) {
    if (log_file) std::fprintf(log_file, "(%lf,%lf)", range.start_pt(), range.end_pt());
}
void put(const char* s, const char* t) {
    if (log_file) std::fprintf(log_file, "%s %s\n", s, t);
}
void put(const char* s, const PAR_POS& p) {
    if (log_file) std::fprintf(log_file, "%s %lf %lf\n", s, p.u, p.v);
}
void put(const char* s, int i, double d, const PAR_POS& p) {
    if (log_file) std::fprintf(log_file, "%s %d %lf (%lf,%lf)\n", s, i, d, p.u, p.v);
}
void put(const char* s, const PAR_POS& p, PAR_POS& q) {
    if (log_file) std::fprintf(log_file, "%s (%lf %lf)  (%lf %lf)\n", s, p.u, p.v, q.u, q.v);
}
void put(const char* s, const position& p) {
    if (log_file) std::fprintf(log_file, "%s %lf %lf %lf\n", s, p.x(), p.y(), p.z());
}
void put(const char* s, const vector& v) {
    if (log_file) std::fprintf(log_file, "%s %lf %lf %lf\n", s, v.x(), v.y(), v.z());
}
void put(const char* s, double d) {
    if (log_file) std::fprintf(log_file, "%s %lf\n", s, d);
}
void put(const char* s, int i) {
    if (log_file) std::fprintf(log_file, "%s %d\n", s, i);
}
void put(const char* s, int i, int j) {
    if (log_file) std::fprintf(log_file, "%s %d %d\n", s, i, j);
}
void put(const char* s, int i, char* t, int j, char* last) {
    // One test up front covers the separate writes that make up this line.
    if (!log_file) return;
    std::fprintf(log_file, "%s %d %s %d", s, i, t, j);
    if (last != nullptr) std::fprintf(log_file, " %s", last);
    std::fprintf(log_file, "\n");
}
// A zero denominator prints 0.000000 instead of dividing. The casts keep the fraction: 3 and 4
// print as (3/4) 0.750000.
void put_fraction(const char* s, int a, int b) {
    if (log_file)
        std::fprintf(log_file, "%s (%d/%d) %lf\n", s, a, b,
                     b == 0 ? 0.0 : static_cast<double>(a) / static_cast<double>(b));
}
void put(const char* s, double d, double e) {
    if (log_file) std::fprintf(log_file, "%s %lf %lf\n", s, d, e);
}
void put(const char* s, const position& p, const char* t, double d) {
    // Each piece adds its own trailing space, so the line ends in a space before the newline.
    put_(s);
    put_(p);
    put_(t);
    put_(d);
    put();
}
void put() {
    if (log_file) std::fprintf(log_file, "\n");
}
