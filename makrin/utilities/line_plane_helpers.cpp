// Projections onto planes and lines, distances to them, and the intersection of two lines.
#include <cmath>

#include "makrin/geometric_utilities.hxx"
#include "solcore/tolerance.hxx"

position zq_proj_pt_to_pl(const position& point, const position& root, const unit_vector& normal) {
    return point - ((point - root) % normal) * normal;
}

position zq_proj_pt_to_line(const position& point, const position& root, const unit_vector& direction) {
    return root + ((point - root) % direction) * direction;
}

double zq_dis_pt_to_pl(const position& point, const position& root, const unit_vector& normal) {
    return (point - zq_proj_pt_to_pl(point, root, normal)).len();
}

double zq_dis_pt_to_line(const position& point, const position& root, const unit_vector& direction) {
    return (point - zq_proj_pt_to_line(point, root, direction)).len();
}

// The two lines are brought into the plane through the middle of their roots normal to both
// directions; each line's point is then found from the other's root and the angle between them,
// and the result is the middle of the two (equal up to rounding for lines that truly meet).
int zq_inter_abs_ll(const position& root1, const unit_vector& dir1, const position& root2,
                    const unit_vector& dir2, position& where) {
    const vector c = dir1 * dir2;
    if (c.len() < resnor) {
        if (zq_dis_pt_to_line(root1, root2, dir2) >= resabs) return 0;
        where = root1;
        return 3;
    }
    const unit_vector n = normalise(c);
    if (std::fabs((root2 - root1) % n) > resabs) return 0;
    const position middle = interpolate(0.5, root1, root2);
    const position q1 = zq_proj_pt_to_pl(root1, middle, n);
    const position q2 = zq_proj_pt_to_pl(root2, middle, n);
    const double sine = c % n;
    const double cosine = dir1 % dir2;
    const position f1 = zq_proj_pt_to_line(q2, q1, dir1);
    const double h1 = ((q2 - f1) * dir1) % n;
    const position g1 = f1 + ((cosine / sine) * h1) * dir1;
    const position f2 = zq_proj_pt_to_line(q1, q2, dir2);
    const double h2 = ((q1 - f2) * dir2) % n;
    const position g2 = f2 - ((cosine / sine) * h2) * dir2;
    where = interpolate(0.5, g1, g2);
    return 1;
}
