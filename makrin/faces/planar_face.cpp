// The planar face maker: a parallelogram spanned by three positions.
#include "face_building.hxx"
#include "solcore/tolerance.hxx"

using namespace makrin_faces;

// Builds a four-sided face whose fourth corner is p0 + a + b, walking the corners p0, p2, q, p1 so
// that the loop runs counterclockwise about the normal a * b.
FACE* make_plface(const position& p0, const position& p1, const position& p2) {
    vector a = p2 - p0, b = p1 - p0;
    if (a.len() < resabs || b.len() < resabs) raise_face_error(ZERO_PLANE);
    // The order of the product fixes the facing: p0 at the origin, p1 at (1, 0, 0) and p2 at (0,
    // 1, 0) give the normal (0, 0, -1).
    vector normal = a * b;
    // The parallelogram's area against the distance tolerance.
    if (normal.len() < resabs) raise_face_error(PLANE_NORMAL_ZERO);
    PLANE* surface = new PLANE(p0, normalise(normal));
    position q = p0 + a + b;
    const position corners[4] = {p0, p2, q, p1};
    VERTEX* vertices[4];
    for (int i = 0; i < 4; ++i) vertices[i] = vertex_at(corners[i]);
    STRAIGHT* sides[4];
    for (int i = 0; i < 4; ++i) sides[i] = straight_side(corners[i], corners[(i + 1) % 4]);
    COEDGE* coedges[4];
    for (int i = 0; i < 4; ++i)
        coedges[i] = new COEDGE(new EDGE(vertices[i], vertices[(i + 1) % 4], sides[i], FORWARD), FORWARD,
                                nullptr, nullptr);
    // The coedges are made without neighbours and joined here into a ring, the last leading back
    // to the first.
    for (int i = 0; i < 4; ++i) {
        coedges[i]->set_next(coedges[(i + 1) % 4]);
        coedges[(i + 1) % 4]->set_previous(coedges[i]);
    }
    return new FACE(new LOOP(coedges[0], nullptr), nullptr, surface, FORWARD);
}
