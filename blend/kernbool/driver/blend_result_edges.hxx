// The blend's check of the edges it made: an intersection edge whose curve leaves its fit (every
// point on both surfaces, the spline bent onto another branch) is refused before success.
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

private:
    std::unordered_set<const EDGE*> before_;
};
