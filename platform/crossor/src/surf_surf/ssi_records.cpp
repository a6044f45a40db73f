// The surface-surface intersection records: terminators with use counts, curve records that
// own their curves and parameter curves, list deletion and printing.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "crossor/surf_surf.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/tolerance.hxx"

// Records of surface-surface intersections are built, split, printed and freed here. Each record
// joins a curve to an optional terminator at either end and links to the next record in a list.
// Terminators are shared by use count: a record adds a use for each end when built and gives it
// back when destroyed. The curve, parameter curves and surfaces belong to the record alone and die
// with it.
surf_surf_term::surf_surf_term(const position& point, const par_pos& uv1, const par_pos& uv2)
    : int_point(point), surf_param1(uv1), surf_param2(uv2) {}

surf_surf_term::~surf_surf_term() { delete term_data; }

void surf_surf_term::remove() {
    // The last release destroys the object, so a caller must not touch the pointer afterwards.
    if (--use_count_ <= 0) delete this;
}

void surf_surf_term::debug(const char* leader, FILE* fp) const {
    if (!fp) return;
    std::fprintf(fp, "%sterminator (%g, %g, %g) uses %d\n", leader, int_point.x(), int_point.y(),
                 int_point.z(), use_count_);
}

surf_surf_int::surf_surf_int(curve* c, surf_surf_int* n, surf_surf_term* start, surf_surf_term* end)
    : next(n), start_term(start), end_term(end), cur(c) {
    if (start_term) start_term->add();
    if (end_term) end_term->add();
    if (!cur) return;
    // The range runs from the start terminator to the end one; an end without a terminator is
    // the curve's own (a closed curve without terminators keeps its whole period).
    const interval own = cur->param_range();
    start_param = own.start_pt();
    end_param = own.end_pt();
    // An unbounded curve has no usable end values, so its searches start from 0.
    const double guess_start = own.finite() ? own.start_pt() : 0.0;
    const double guess_end = own.finite() ? own.end_pt() : 0.0;
    if (start_term) start_param = cur->param(start_term->int_point, &guess_start);
    if (end_term) end_param = cur->param(end_term->int_point, &guess_end);
    const double period = cur->param_period();
    // On a periodic curve the end is shifted by whole periods until it lies above the start by at
    // most one period. With period 6, start 5 and end 1, the end becomes 7; equal values give a
    // full turn.
    if (period > 0.0 && (start_term || end_term)) {
        while (end_param <= start_param) end_param += period;
        while (end_param - start_param > period) end_param -= period;
        // One terminator at both ends (a closed curve opened at a point) spans the period.
        if (start_term == end_term && (cur->eval_position(start_param) - cur->eval_position(end_param)).len() <= resabs)
            end_param = start_param + period;
    }
}

surf_surf_int::~surf_surf_int() {
    // A terminator serving both ends was counted twice, so both releases are needed.
    if (start_term) start_term->remove();
    if (end_term) end_term->remove();
    delete[] split_params;
    delete cur;
    delete pcurve1;
    delete pcurve2;
    delete surface1;
    delete surface2;
    delete aux_surf;
}

// Stores a sorted copy, so the caller keeps its array; duplicates stay, and 3, 1, 3 becomes 1, 3,
// 3. A count of zero or a null array just clears the old splits and piece relations.
void surf_surf_int::set_split_params(int count, const double* params) {
    delete[] split_params;
    split_params = nullptr;
    split_count = 0;
    piece_rels.clear();
    if (count <= 0 || !params) return;
    std::vector<double> sorted(params, params + count);
    std::sort(sorted.begin(), sorted.end());
    split_params = new double[sorted.size()];
    std::copy(sorted.begin(), sorted.end(), split_params);
    split_count = static_cast<int>(sorted.size());
}

void surf_surf_int::debug(const char* leader, FILE* fp) const {
    if (!fp) return;
    std::fprintf(fp, "%ssurface intersection: kind %d%s\n", leader, kind, tangent ? " tangent" : "");
    std::fprintf(fp, "%s\trelations left %d %d right %d %d\n", leader, left_rel[0], left_rel[1],
                 right_rel[0], right_rel[1]);
    std::fprintf(fp, "%s\tparameters %g to %g, %d split points\n", leader, start_param, end_param,
                 split_count);
    for (int i = 0; i < split_count; ++i) std::fprintf(fp, "%s\t\tsplit %g\n", leader, split_params[i]);
    if (start_term) start_term->debug("\tstart ", fp);
    if (end_term) end_term->debug("\tend ", fp);
    if (cur) cur->debug("\t", fp);
    else std::fprintf(fp, "%s\tno curve\n", leader);
}

void zq_delete_ss_list(surf_surf_int*& list) {
    while (list) {
        // The link is read before the record goes; the destructor does not follow it, and the
        // caller's pointer ends null.
        surf_surf_int* n = list->next;
        delete list;
        list = n;
    }
}

void print_ss_int_list(const surf_surf_int* list, FILE* fp) {
    if (!fp) return;
    if (!list) std::fprintf(fp, "\tnone\n");
    for (const surf_surf_int* r = list; r; r = r->next) r->debug("", fp);
}
