// The blend's check of the edges it made: an intersection edge whose curve leaves its fit (every
// point on both surfaces, the spline bent onto another branch) is refused before success, and so
// is a face the blend made or changed whose loops do not lie soundly against each other (see
// docs/blending.md, "The blend's result check").
#pragma once

#include <unordered_set>
#include <vector>

#include "solcore/values.hxx"

class BODY;
class EDGE;
class ENTITY_LIST;
class FACE;
class SURFACE;

// The edges of a body before the blend, so that the edges made after can be told apart.
class blend_result_edges {
public:
    explicit blend_result_edges(BODY* body);
    // Raises the kernel's failure (kernel_api_errmod entry 0) with the reason when an edge of the
    // body that was not there before has a broken intersection curve.
    void check_new_edges(BODY* body) const;
    // Raises the same failure when a face of the body with an edge that was not there before
    // (a face the blend made or trimmed) has loops that meet, a loop inside one of its holes or
    // a loop outside its outer loop (crossor's face_loops_fault), or loops that leave it
    // unbounded (its box infinite).
    void check_changed_faces(BODY* body) const;
    // Gives each edge of a face the blend made or trimmed (one with an edge that was not there
    // before) the tolerance it needs: where its curve strays from its faces' surfaces (or a
    // vertex from its curve's ends) by more than resabs, the kernel's tolerant edge and vertex
    // record how far (solcore's update_edge_tolerance; docs/blending.md, "Tolerant blend
    // edges"). Returns the largest gap found.
    double record_new_edge_tolerances(BODY* body) const;

private:
    std::unordered_set<const EDGE*> before_;
};

// The blend's check of the blank's faces its Boolean discards whole: neither the face nor any
// face on its surface is left in the result, so the face's place went into the result's inside
// (the blend added material over it) or its outside (the blend took material away there). Its
// points are sampled before the Boolean (the face is gone after it) and classified against the
// result after: a point on the result's boundary, points of one face on both sides, or a point
// on the side the blend's convexity does not give, mean the Boolean missed where the sheet
// meets the face (see docs/blending.md, "The blend's result check").
class blend_discarded_faces {
public:
    // Samples the faces of the blank whose boxes meet the sheet's: a face the sheet does not
    // reach is not checked. The blends of the fix give the side (`side_` below).
    blend_discarded_faces(BODY* blank, BODY* sheet, const ENTITY_LIST& blends);
    // Raises the kernel's failure (kernel_api_errmod entry 0) with the reason when a point of a
    // face discarded whole lies on the body's boundary or on the wrong side of it.
    void check(BODY* body) const;

    // The side a discarded face must lie on: inside where every blend of the fix is a concave
    // face-face blend (it only adds material), outside where every one is convex; otherwise
    // only that all of one face's points lie on one side.
    enum class side { either, inside, outside };
    // For tests: the same check with the side given.
    blend_discarded_faces(BODY* blank, BODY* sheet, side wanted);

private:
    void sample(BODY* blank, BODY* sheet);
    struct sampled_face {
        const FACE* face;
        const SURFACE* surface;
        std::vector<position> points;  // model space
    };
    std::vector<sampled_face> faces_;
    side side_ = side::either;
};
