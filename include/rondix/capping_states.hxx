// The external capping state: one step of a cap, across one face of the blank along the curve
// where that face meets the sheet face, or along the boundary of the blank face the cap lies
// on; and the chain of capping coedges a solution carries (docs/blending.md, "Capping an open
// coedge").
#pragma once

#include "rondix/export.hxx"

#include <memory>
#include <vector>

#include "crossor/intersections.hxx"
#include "rondix/capping_search.hxx"
#include "solcore/curve.hxx"
#include "solcore/pcurve.hxx"

class surf_surf_int;
struct open_cap_search;

class RONDIX_API external_cap_state : public cap_state {
public:
    // `search` is shared by every node of one search and outlives them. `along` 0 traces the
    // curve where `face` meets the sheet face (other_face); +1 or -1 walks other_face's boundary
    // from P with (or against) its coedges, along its edge with `face`; `beyond` walks on past
    // that face's boundary at P, along the next edge's curve run backwards into the face across.
    external_cap_state(const position& p, FACE* face, FACE* other_face, cap_info* info, cap_state* parent,
                       open_cap_search* search, int along = 0, bool beyond = false);
    external_cap_state(const external_cap_state&) = delete;
    external_cap_state& operator=(const external_cap_state&) = delete;
    ~external_cap_state() override;

    int solution() override;
    // How many external capping states are alive (every search frees all of its own).
    static int live_count();
    // The node's capping sheet: along the sheet face, every node's own (the root's step body,
    // below it a copy of the parent's), one face without surface whose loop runs along the
    // trace's sheet-side coedges and back along their partners; over blank faces, a
    // solution's only.
    BODY* cap_sheet() const { return cap_sheet_; }
    // Detaches (null) or replaces the capping sheet without deleting the old one.
    void set_cap_sheet(BODY* sheet) { cap_sheet_ = sheet; }
    // In this node's capping sheet, the copy of its parent's capping coedge; null at the root.
    COEDGE* prev_coedge() const { return prev_coedge_; }
    // The piece of curve this node walked, from P to its far end (steps over blank faces);
    // null before expansion, along the sheet face, or when no piece was found.
    const curve* piece() const { return piece_.get(); }
    const position& far_end() const { return far_end_; }
    int along() const { return along_; }
    // Whether the node's step is traced over a blank face (its step body the capping face on the
    // face's surface) rather than walked along the face's boundary.
    bool traced_over_blank() const { return traced_over_blank_; }
    // A node where the walk passed from its parent's face onto other_face, a face of another
    // surface: the divider runs from P along the curve of the edge between the two faces, back
    // beyond the parent's face, to where it meets the sheet face's surface (divider_end). Null
    // on other nodes.
    const curve* divider() const { return divider_.get(); }
    const position& divider_end() const { return divider_end_; }

protected:
    cap_state* get_children() override;

private:
    bool outside_region_or_revisited() const;
    cap_state* expand_along_sheet();
    std::vector<COEDGE*> side_candidates(COEDGE* mine, class ATT_CAP_INFO* im, FACE* G) const;
    bool closes_on_sheet(COEDGE* mine, COEDGE* m, class ATT_CAP_INFO* im) const;
    bool trace_along_boundary();
    bool closing_arc(FACE* g, const position& p, const position& q, std::unique_ptr<curve>& arc,
                     std::unique_ptr<pcurve>& arc_pcurve) const;
    void build_closing_cap_sheet();
    cap_state* children_along();
    cap_state* fork_both_ways();
    cap_state* turn_onto_next_face(COEDGE* k);

    open_cap_search* search_ = nullptr;
    int along_ = 0;
    bool beyond_ = false;
    bool fork_ = false;
    bool traced_over_blank_ = false;
    COEDGE* boundary_coedge_ = nullptr;
    BODY* cap_sheet_ = nullptr;
    COEDGE* prev_coedge_ = nullptr;
    int solution_flag_ = 0;
    std::unique_ptr<curve> piece_;
    std::unique_ptr<curve> divider_;
    position divider_end_;
    position far_end_;
};

// A node's step body: a body of one face without surface holding the capping edges the node's
// step draws. On the first step from the blend sheet (the node's other face lies in the sheet)
// the root's is the trace of a nested intersection capping search from P across the blank's
// faces along the sheet face, ending where it reaches `stop` when given (the open coedge's far
// end); below the root it is empty (the trace is already in the capping
// sheet). Null when the trace finds no solution, and for steps over blank faces, which walk
// their boundaries instead (docs/blending.md, "Capping-sheet assembly").
RONDIX_API BODY* cap_make_step_body(external_cap_state* n, const position* stop = nullptr);
// The coedge of n's capping sheet that n stands on: starting at P (acwise, else ending there),
// beside n's other face, its partner beside n's face; null when none.
RONDIX_API COEDGE* cap_find_state_coedge(external_cap_state* n);

// The sheet-side coedges of a solution's chain, in order from the start of the cap: the walk
// round c0's loop by previous (acwise) or next to the last coedge whose capping information
// names a sheet face, then back up to c0 (excluded), each coedge (or its partner when
// take_partners is set) added.
RONDIX_API void cap_collect_chain(COEDGE* c0, BODY* sheet, int acwise, int take_partners, ENTITY_LIST& chain);
