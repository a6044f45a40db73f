// The blend's check of the edges it made: an intersection edge whose curve leaves its fit (every
// point on both surfaces, the spline bent onto another branch) is refused before success, and so
// is a face the blend made or changed whose loops do not lie soundly against each other (see
// docs/blending.md, "The blend's result check").
#pragma once

#include <unordered_set>

class BODY;
class EDGE;

// The edges of a body before the blend, so that the edges made after can be told apart.
class blend_result_edges {
public:
    explicit blend_result_edges(BODY* body);
    // Raises the kernel's failure (kernel_api_errmod entry 0) with the reason when an edge of the
    // body that was not there before has a broken intersection curve.
    void check_new_edges(BODY* body) const;
    // Raises the same failure when a face of the body with an edge that was not there before
    // (a face the blend made or trimmed) has loops that meet, a loop inside one of its holes or
    // a loop outside its outer loop (crossor's face_loops_fault).
    void check_changed_faces(BODY* body) const;

private:
    std::unordered_set<const EDGE*> before_;
};
