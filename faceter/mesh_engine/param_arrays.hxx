// Sampled functions of one parameter for the variable rulings: a growable array of doubles, a
// monotone parameter array with an equality tolerance, and the piecewise-linear function over
// them with its area and the step that collects a given area. See docs/faceting.md.
#pragma once

#include "meshor/export.hxx"

class DOUBLEARR {
public:
    DOUBLEARR();
    // n zeros; later appends follow them.
    explicit DOUBLEARR(int n);
    DOUBLEARR(const DOUBLEARR& other);
    DOUBLEARR& operator=(const DOUBLEARR& other);
    virtual ~DOUBLEARR();

    int size() const { return size_; }
    int capacity() const { return capacity_; }
    // The address of value i, null outside [0, size).
    double* element(int i);
    const double* element(int i) const;
    void append(double x);
    double max() const;
    double mean() const;

protected:
    // Makes room for at least n values, keeping those held.
    void reserve(int n);

    int size_ = 0;
    int capacity_ = 0;
    int last_index_ = -1;
    double* values_ = nullptr;
};

class PARAMARR : public DOUBLEARR {
public:
    PARAMARR() = default;
    // Room for n parameters; none is held until added.
    PARAMARR(int n, double tol, unsigned sense);
    PARAMARR(const double* values, int n, double tol, unsigned sense);
    PARAMARR(const PARAMARR& other) = default;
    PARAMARR& operator=(const PARAMARR& other) = default;
    ~PARAMARR() override = default;

    double getTol() const { return tol_; }
    void setTol(double tol) { tol_ = tol; }
    unsigned getSense() const { return sense_; }
    void setSense(unsigned sense) { sense_ = sense; }
    int lastUsedIndex() const { return used_ - 1; }
    // Appends x when it moves on from the last parameter by more than the tolerance in the
    // array's sense (or is the first); 1 when appended.
    int addElement(double x);
    int indexBefore(double x) const;
    void mapTo(double a, double b);

private:
    unsigned sense_ = 0;
    double tol_ = 0.0;
    int used_ = 0;
};

class PCLINFUN {
public:
    PCLINFUN(const PARAMARR& p, const DOUBLEARR& y) : p_(p), y_(y) {}
    int pIndexBefore(double x) const { return p_.indexBefore(x); }
    void mapParamToInterval(double a, double b) { p_.mapTo(a, b); }
    double coordAtPar(double x) const;
    double totalArea() const;
    // The signed parameter step from x over which the function's area equals area.
    double dpForIncArea(double area, double x) const;
    const PARAMARR& params() const { return p_; }
    const DOUBLEARR& values() const { return y_; }

private:
    double p(int i) const { return *p_.element(i); }
    double y(int i) const { return *y_.element(i); }
    int points() const;

    PARAMARR p_;
    DOUBLEARR y_;
};
