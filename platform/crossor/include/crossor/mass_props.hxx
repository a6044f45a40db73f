// Mass properties and areas of the model: volumes, moments and inertias of bodies, areas of
// faces and other entities, and the plane properties of a planar face. The integration is
// described in docs/intersections.md, section "Mass properties".
#pragma once

#include "crossor/export.hxx"

#include "solcore/values.hxx"

class BODY;
class ENTITY;
class FACE;
class plane;
class transf;

// A symmetric 3 x 3 tensor held as its diagonal (xx, yy, zz) and its off-diagonal values
// (yz, zx, xy), in that order.
class CROSSOR_API symtensor {
public:
    symtensor() = default;
    symtensor(const vector& diagonal, const vector& off_diagonal)
        : diagonal_(diagonal), off_diagonal_(off_diagonal) {}

    const vector& diagonal() const { return diagonal_; }
    const vector& off_diagonal() const { return off_diagonal_; }
    // Element (i, j) of the full matrix, i and j from 0 to 2.
    double element(int i, int j) const;
    matrix as_matrix() const;

    // a·aᵀ, and the symmetric product (a·bᵀ + b·aᵀ)/2.
    static symtensor outer(const vector& a);
    static symtensor sym_outer(const vector& a, const vector& b);

    friend symtensor operator+(const symtensor& a, const symtensor& b) {
        return {a.diagonal_ + b.diagonal_, a.off_diagonal_ + b.off_diagonal_};
    }
    friend symtensor operator-(const symtensor& a, const symtensor& b) {
        return {a.diagonal_ - b.diagonal_, a.off_diagonal_ - b.off_diagonal_};
    }
    friend symtensor operator*(double s, const symtensor& a) {
        return {s * a.diagonal_, s * a.off_diagonal_};
    }

private:
    vector diagonal_;
    vector off_diagonal_;
};

// A general 3 x 3 tensor of reals, indexed t[row][column]; the inertia tensor of a body.
class CROSSOR_API tensor {
public:
    tensor() = default;
    double* operator[](int row) { return elements_[row]; }
    const double* operator[](int row) const { return elements_[row]; }
    double element(int row, int column) const { return elements_[row][column]; }

private:
    double elements_[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
};

// The integrals of 1, r and r·rᵀ over a body's volume, r measured from the origin of the
// moments, with the estimated error of the zeroth.
class CROSSOR_API moments {
public:
    moments() = default;
    moments(double zeroth, double zeroth_error, const vector& first, const symtensor& second)
        : zeroth_(zeroth), zeroth_error_(zeroth_error), first_(first), second_(second) {}

    double zeroth_moment() const { return zeroth_; }
    double zeroth_error() const { return zeroth_error_; }
    const vector& first_moment() const { return first_; }
    const symtensor& second_moment() const { return second_; }

private:
    double zeroth_ = 0.0;
    double zeroth_error_ = 0.0;
    vector first_;
    symtensor second_;
};

// What `body_mass_pr` returns: the moments, the point they are taken about, and the
// principal values of the second moment taken about the centroid. `princ_inertias` holds the
// eigenvalues (a, b, c) of ∫(r − c)(r − c)ᵀ dV; row i of `princ_axes` is the unit eigenvector
// of value i. A body's principal moments of inertia are then (b + c, c + a, a + b).
class CROSSOR_API mass_property {
public:
    mass_property() = default;
    mass_property(const moments& m, const position& origin, const vector& inertias,
                  const matrix& axes)
        : moments_(m), origin_(origin), inertias_(inertias), axes_(axes) {}

    const moments& get_moments() const { return moments_; }
    double zeroth_moment() const { return moments_.zeroth_moment(); }
    double zeroth_error() const { return moments_.zeroth_error(); }
    const vector& first_moment() const { return moments_.first_moment(); }
    const symtensor& second_moment() const { return moments_.second_moment(); }
    const position& origin() const { return origin_; }
    const vector& princ_inertias() const { return inertias_; }
    const matrix& princ_axes() const { return axes_; }

private:
    moments moments_;
    position origin_;
    vector inertias_;
    matrix axes_ = matrix::scalar(0.0);
};

// What `ent_area_prop` returns: the area of an entity (signed for a face whose loops run
// clockwise about its normal) and the relative accuracy reached.
class CROSSOR_API area_property {
public:
    area_property() = default;
    area_property(double area, double accuracy) : area_(area), accuracy_(accuracy) {}
    double area() const { return area_; }
    double accuracy() const { return accuracy_; }

private:
    double area_ = 0.0;
    double accuracy_ = 0.0;
};

// Mass properties of a body, measured as the volume between its faces and the plane (for a
// closed solid this is its own volume whatever the plane). The moments are taken about the
// plane's root. selector: 0 everything, 1 volume and first moment, 2 volume only (what is not
// asked for is left zero). requested_accuracy is relative; 0 asks for the finest integration.
// count receives the number of faces integrated; zeroth_error is the sum of their error
// estimates.
CROSSOR_API mass_property body_mass_pr(BODY* body, const plane& pl, int selector, double requested_accuracy,
                                       int& count);

// The term one face (placed by t, when given) adds to body_mass_pr's volume about the plane:
// the volume between the face and the plane, signed, with its error estimate, integrated to the
// same relative accuracy as there. A closed body's volume is the sum of its single-sided faces'
// terms about any one plane, so a caller can keep the terms of faces that do not change.
// `unbounded` is set when the face cannot be measured (a face without a bounded box).
// `projected` is the face's area projected on the plane (the integral of its outward normal's
// part along the plane's normal), with its error estimate: the term about the plane moved by d
// along its normal is volume - d * projected, and a closed body's projected areas cancel.
struct CROSSOR_API face_volume_term {
    double volume = 0.0;
    double error = 0.0;
    bool unbounded = false;
    double projected = 0.0;
    double projected_error = 0.0;
};
CROSSOR_API face_volume_term face_volume_pr(FACE* face, const transf* t, const plane& pl, double requested_accuracy);

// Area of a body, lump, shell, face or a list of them: the sum of its faces' areas, each taken
// once (a double-sided face also once). achieved_accuracy receives the relative accuracy
// reached, or −1 when the entity has no faces to measure.
CROSSOR_API double ent_area(ENTITY* entity, double requested_accuracy, double& achieved_accuracy);
CROSSOR_API area_property ent_area_prop(ENTITY* entity, double requested_accuracy, double& achieved_accuracy);

// Plane properties of a planar face: its area, centroid, the second moments of area about the
// two principal axes through the centroid (smaller first) and those axes. A face that is not
// planar raises the kernel's WRONG_ENTITY_TYPE ("face is not planar").
CROSSOR_API void planar_face_pr(FACE* face, double requested_accuracy, double& area, position& centroid,
                                double& min_moment, double& max_moment, unit_vector& min_axis, unit_vector& max_axis,
                                double& achieved_accuracy);
