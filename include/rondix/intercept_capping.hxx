// Pieces of the intercept capping of sheet edges left without geometry that stand on their
// own: the region box a capping attempt searches within, the test that an intercept lies on a
// body edge, and the test that it lies on an open boundary of the body.
#pragma once

#include "rondix/export.hxx"

#include "solcore/values.hxx"

class EDGE;
class intercept;
class point_cur;

// Adds to b the section at parameter t: the two spring points A and B, and about each of them
// the points at +-2r along the tangent and +-r across and along the normal, with r the
// spring-to-spring width times the box factor ("bl_cap_box#_factor", never below 1.0). side 1
// takes this spring as the left one (the spine foot is then sought at -t).
RONDIX_API void add_cap_box_section(double t, const point_cur& spine, const point_cur& this_spring,
                                    const point_cur& other_spring, int side, box& b);
// Adds to b the box of one cross section given by its two spring points and the blend's
// direction there: each point, and about each the points at +-2r along `tangent` and +-r across
// (from a to other) and along the normal across x tangent, r the width |other - a| times the box
// factor. Springs that meet leave no across or normal direction.
RONDIX_API void add_cap_box_of_section(const position& a, const position& other, const vector& tangent, box& b);
// Whether the parameter lies in the edge's range (inclusive) or the position within resabs of
// one of its vertices.
RONDIX_API bool intercept_on_edge(const position& pos, double par, EDGE* edge);
// Whether the intercept lies on an open boundary: on or along an edge without partner, or at a
// vertex round which a coedge has none.
RONDIX_API bool intercept_at_open_boundary(const intercept& it);

class ATTRIB_FFBLEND;
class COEDGE;

// The region of one intercept capping attempt: cross sections of the blend at the springs
// beside the capped coedge (and midway between them when both are known).
RONDIX_API box intercept_cap_box(ATTRIB_FFBLEND* blend, COEDGE* sheet_coedge);

#include "rondix/capping_search.hxx"

// The scorer of intercept capping: a chain that comes back to the sheet face is rejected; one
// ending on an open boundary of the body is ideal; otherwise an end cap is ideal when it ends on
// the other side of the blend, a side cap when it ends on its own side next to the capped coedge.
class RONDIX_API bl_cap_scorer : public cap_scorer {
public:
    explicit bl_cap_scorer(COEDGE* sheet_coedge);
    bl_cap_scorer(const bl_cap_scorer&) = default;
    bl_cap_scorer& operator=(const bl_cap_scorer&) = default;
    ~bl_cap_scorer() override = default;
    double score(cap_state* solution, ENTITY_LIST& chain) override;

private:
    COEDGE* sheet_coedge_ = nullptr;
};
