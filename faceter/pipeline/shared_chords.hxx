// Mesh edges that two faces of a run would both hold between the same two boundary points: the
// later face halves its copy, so that the shell's mesh uses every edge once each way.
#pragma once

#include "meshor/export.hxx"

class YF_WORKING_EDGE_SET;
class YF_WORKING_FACE_SET;

// Run after every face is meshed and before the output: an interior edge of a face between two
// points of the run's edge chains (or vertices) that an earlier face also holds inside it, or
// that is a boundary step of some face, is halved with a node of the face's own, and the
// triangles at it are cut again.
void yf_split_shared_chords(YF_WORKING_FACE_SET* faces, YF_WORKING_EDGE_SET* edges);
