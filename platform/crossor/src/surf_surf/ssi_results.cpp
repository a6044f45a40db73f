// The marcher's own results: its branches as intersection records on the offset surfaces.
#include <algorithm>
#include <memory>

#include "crossor/ssi_function_values.hxx"
#include "crossor/ssi_marching.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/tolerance.hxx"
#include "ssi_internal.hxx"

// Turns the marcher's branches into a linked list of intersection records, each with its curve or
// point, end terms, parameter curves and surface copies. The object owns the list: intersect frees
// the previous one, builds anew and returns a pointer it still owns. A caller that wants to keep
// the records calls remove_results before the next intersect or the destructor.
SSI::SSI(const surface& surf1, const surface& surf2, const box& region, double fit_tolerance, double,
         int, int, int, double offset1, double offset2)
    : SSI(surf1, surf2, region, offset1, offset2) {
    fit_tolerance_ = fit_tolerance;
}

SSI::~SSI() {
    zq_delete_ss_list(results_);
    delete fval_;
}

surf_surf_int* SSI::remove_results() {
    surf_surf_int* out = results_;
    // Cleared so that neither the destructor nor a later intersect frees the list now held by the
    // caller.
    results_ = nullptr;
    return out;
}

surf_surf_int* SSI::intersect() {
    zq_delete_ss_list(results_);
    surf_surf_int** tail = &results_;
    for (const ssi_branch& b : branches()) {
        ssi_piece piece = ssi_branch_curve(b, *surf_[0], *surf_[1], offset_[0], offset_[1]);
        position at = piece.point;
        if (piece.cur) piece.cur->eval(piece.range.start_pt(), at);
        position end = at;
        if (piece.cur) piece.cur->eval(piece.range.end_pt(), end);
        // A lone point needs a term; a curve needs one at an open end, unless it merely stopped at
        // the box.
        auto needs_term = [&](ssi_end_kind k) {
            return !piece.cur || (!piece.closed && k != ssi_end_box && k != ssi_end_closed);
        };
        auto make_term = [&](const position& p, const ssi_point& near) {
            return new surf_surf_term(p, near.uv1, near.uv2);
        };
        surf_surf_term* st = needs_term(piece.start_end) ? make_term(at, b.points.front()) : nullptr;
        // A point record shares one term for both ends. Both terms are made before release() below
        // empties piece.cur, which needs_term reads.
        surf_surf_term* et = !piece.cur ? st : needs_term(piece.end_end) ? make_term(end, b.points.back()) : nullptr;
        auto* r = new surf_surf_int(piece.cur.release(), nullptr, st, et);
        if (r->cur) {
            r->start_param = piece.range.start_pt();
            r->end_param = piece.range.end_pt();
        }
        double fit = fit_tolerance_ > 0.0 ? fit_tolerance_ : resfit;
        // The looser tolerance wins: a fit of 1e-6 with pcur_fit1 of 3e-6 records 3e-6.
        if (piece.pcur1) r->pcurve1 = new pcurve(piece.pcur1, std::max(fit, piece.pcur_fit1), *surf_[0]);
        if (piece.pcur2) r->pcurve2 = new pcurve(piece.pcur2, std::max(fit, piece.pcur_fit2), *surf_[1]);
        r->tangent = piece.tangent;
        r->surface1 = surf_[0]->make_copy();
        r->surface2 = surf_[1]->make_copy();
        *tail = r;
        tail = &r->next;
    }
    return results_;
}
