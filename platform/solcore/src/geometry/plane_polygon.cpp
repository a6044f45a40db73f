// The even-odd test of a point against a plane polygon.
#include "solcore/plane_polygon.hxx"

bool point_in_polygon(const par_pos& p, const std::vector<par_pos>& corners) {
    if (corners.size() < 3) return false;
    bool inside = false;
    for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
        const par_pos& a = corners[i];
        const par_pos& b = corners[j];
        if ((a.v > p.v) != (b.v > p.v) && p.u < a.u + (p.v - a.v) * (b.u - a.u) / (b.v - a.v)) inside = !inside;
    }
    return inside;
}
