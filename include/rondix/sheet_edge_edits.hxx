// Small edits of a sheet's edges made while its ends are finished.
#pragma once

#include "rondix/export.hxx"

class COEDGE;
class VERTEX;

// Moves the end of c's edge that lies at `from` to `to`; the edge's range and box follow.
RONDIX_API void move_sheet_edge_end(COEDGE* c, VERTEX* from, VERTEX* to);
