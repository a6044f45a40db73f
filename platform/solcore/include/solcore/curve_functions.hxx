// The kernel's root finder of scalar functions of a curve's parameter: a function derives from
// CURVE_FUNCTION and gives its value with two derivatives at a curve point (a CURVE_FVAL);
// seek finds the roots between two values and classifies each by how the function passes
// zero there. Root types: 0 falling, 1 rising, 2 touching, 3 coincident (docs/blending.md).
#pragma once

#include "solcore/export.hxx"

#include "solcore/curve.hxx"
#include "solcore/null_real.hxx"
#include "solcore/values.hxx"

// A curve (not owned) over a parameter range.
class SOLCORE_API BOUNDED_CURVE {
public:
    BOUNDED_CURVE(const curve* c, const interval& range) : curve_(c), range_(range) {}
    const curve* cur() const { return curve_; }
    const interval& range() const { return range_; }

private:
    const curve* curve_;
    interval range_;
};

// A point of a bounded curve by its parameter, with the curve's point and first two
// derivatives there when the curve is known; unset (the null real) until a parameter is given.
class SOLCORE_API CVEC {
public:
    explicit CVEC(const BOUNDED_CURVE* bc = nullptr, double t = null_real);
    // Moves to parameter t; nd derivatives (0 to 2) of the curve are evaluated.
    void overwrite(double t, int nd = 2);
    double t() const { return t_; }
    bool known() const { return !is_null_real(t_); }
    const position& P() const { return p_; }
    const vector& D() const { return d_; }
    const vector& DD() const { return dd_; }
    const BOUNDED_CURVE* bounded_curve() const { return bc_; }

private:
    const BOUNDED_CURVE* bc_;
    double t_;
    position p_;
    vector d_;
    vector dd_;
};

// The base of function values.
class SOLCORE_API FVAL {
public:
    FVAL() = default;
    FVAL(const FVAL&) = default;
    virtual FVAL& operator=(const FVAL& other);
    virtual ~FVAL() = default;
    // Turns the value round for the parameter run the other way (the derivative changes sign).
    virtual void change_side() {}
    virtual FVAL* copy() const = 0;
    // A copy moved by a whole period of the parameter.
    virtual FVAL* periodic_copy(double period) const = 0;
    // Makes this value agree with another one's parameterisation (nothing for curve values).
    virtual void make_compatible(FVAL*) {}
};

// A value of a curve function: the point, and f, f' and f'' along the parameter (each the null
// real when it cannot be computed).
class SOLCORE_API CURVE_FVAL : public FVAL {
public:
    CURVE_FVAL() = default;
    explicit CURVE_FVAL(const BOUNDED_CURVE* bc) : cvec_(bc) {}
    CURVE_FVAL(const CURVE_FVAL&) = default;
    FVAL& operator=(const FVAL& other) override;
    void change_side() override;
    FVAL* copy() const override { return new CURVE_FVAL(*this); }
    FVAL* periodic_copy(double period) const override;

    // Stores the point and the values; nd says how many of them are meant (3: f, f', f'').
    void overwrite_cvec(const CVEC& c, double f, double df, double ddf, int nd);
    const CVEC& cvec() const { return cvec_; }
    double t() const { return cvec_.t(); }
    double f() const { return f_; }
    double fd() const { return fd_; }
    double fdd() const { return fdd_; }

private:
    CVEC cvec_;
    double f_ = null_real;
    double fd_ = null_real;
    double fdd_ = null_real;
};

// One root found by seek: its value, how the function enters and leaves zero there, and for a
// coincident stretch the value at the stretch's end.
class SOLCORE_API ROOT {
public:
    ROOT(FVAL* value, int entry, int leave, FVAL* coi_end = nullptr)
        : value_(value), coi_end_(coi_end), entry_(entry), leave_(leave) {}
    ~ROOT();
    ROOT(const ROOT&) = delete;
    ROOT& operator=(const ROOT&) = delete;

    ROOT* next() const { return next_; }
    FVAL* fval() const { return value_; }
    int entry_type() const { return entry_; }
    int leave_type() const { return leave_; }
    FVAL* coi_region() const { return coi_end_; }
    void set_types(int entry, int leave) {
        entry_ = entry;
        leave_ = leave;
    }

private:
    friend class FUNCTION;
    FVAL* value_;
    FVAL* coi_end_;
    int entry_;
    int leave_;
    ROOT* next_ = nullptr;
};

// The base of functions whose roots are sought: it owns the roots of the last seek.
class SOLCORE_API FUNCTION {
public:
    FUNCTION() = default;
    virtual ~FUNCTION();
    FUNCTION(const FUNCTION&) = delete;
    FUNCTION& operator=(const FUNCTION&) = delete;
    ROOT* first_root() const { return roots_; }

protected:
    void clear_roots();
    void append_root(ROOT* r);

private:
    ROOT* roots_ = nullptr;
    ROOT* last_ = nullptr;
};

class SOLCORE_API CURVE_FUNCTION : public FUNCTION {
public:
    // The bounded curve is not owned; tol is the parameter tolerance of the roots.
    CURVE_FUNCTION(BOUNDED_CURVE* bc, double tol);
    ~CURVE_FUNCTION() override = default;

    // The value at the parameter of c (written into the subclass's own value, returned).
    virtual CURVE_FVAL& curve_fval(CVEC& c) = 0;

    // The value at t; the side character ('U': unknown, 'L', 'H') is accepted as a hint only.
    // A value asked at the parameter of the last one is not computed again.
    CURVE_FVAL* fval(double t, char side = 'U');
    // Finds and classifies the roots between the two values (the lower parameter first);
    // the flag is accepted and not used. Returns the number of roots.
    int seek(FVAL* low, FVAL* high, int flag = 0);

    BOUNDED_CURVE* bounded_curve() const { return bc_; }
    double tolerance() const { return tol_; }
    // The number of values computed (curve_fval calls) since the function was made.
    long evaluations() const { return evaluations_; }

private:
    CURVE_FVAL* evaluate(double t);
    BOUNDED_CURVE* bc_;
    double tol_;
    CVEC cvec_;
    CURVE_FVAL* last_ = nullptr;
    long evaluations_ = 0;
};
