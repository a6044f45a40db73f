// Sweeping a wire's chain of coedges along a vector into a sheet.
#pragma once

#include "glidex/export.hxx"

class COEDGE;
class vector;

// Sweeps the chain of coedges from `first` (following next links) along `path` into a sheet
// in the wire's body, one face per edge: the face between the edge and its copy moved by path,
// neighbouring faces sharing the straight side edges. The wire's edges become the faces'
// bottom edges and the wire is removed from its body. Only the sheet form without draft is
// built: solid 0, draft 0.0, gap 0 and sheet 1. Returns 1 on success, 0 (nothing changed)
// for another form, a zero path, a coedge outside a wire or an edge without a curve.
GLIDEX_API int zq_sw_chain_vec(COEDGE* first, int solid, const vector& path, double draft, int gap,
                               int sheet);
