// Laws: functions from R^m to R^n that the kernel evaluates, composes and approximates.
// The kinds here are the identity, constants, vectors of component laws and compositions;
// laws are shared by use count (add/remove), since compositions hold their parts.
#pragma once

#include "solcore/export.hxx"

#include <vector>

#include "solcore/values.hxx"

class SOLCORE_API law {
public:
    law(const law&) = delete;
    law& operator=(const law&) = delete;

    // Dimensions of the argument and of the value.
    virtual int take_dim() const = 0;
    virtual int return_dim() const = 0;
    // Evaluates at x (take_dim numbers) into answer (return_dim numbers).
    virtual void evaluate(const double* x, double* answer) const = 0;
    virtual const char* symbol() const = 0;

    // Value as a position (return_dim 3; missing coordinates are 0) of a one-argument law, or
    // of a two-argument law at (u, v).
    position evaluateP(double t) const;
    position evaluateP(const par_pos& uv) const;
    double evaluateR(double t) const;
    // First derivative of a one-argument law by central differences of step h.
    vector evaluateP_deriv(double t, double h = 1e-6) const;

    void add() const { ++use_count_; }
    // Drops one use and deletes the law at the last one.
    void remove() const;
    int use_count() const { return use_count_; }

protected:
    law() = default;
    virtual ~law() = default;

private:
    mutable int use_count_ = 1;
};

// x -> x in the given dimension.
class SOLCORE_API identity_law : public law {
public:
    explicit identity_law(int dimension = 1);
    int take_dim() const override { return dim_; }
    int return_dim() const override { return dim_; }
    void evaluate(const double* x, double* answer) const override;
    const char* symbol() const override { return "X"; }

private:
    int dim_;
};

// x -> c, for any argument of dimension take_dim.
class SOLCORE_API constant_law : public law {
public:
    explicit constant_law(double value, int take = 1);
    constant_law(const std::vector<double>& value, int take = 1);
    int take_dim() const override { return take_; }
    int return_dim() const override { return static_cast<int>(value_.size()); }
    void evaluate(const double* x, double* answer) const override;
    const char* symbol() const override { return "CONST"; }

private:
    std::vector<double> value_;
    int take_;
};

// x -> (f1(x), f2(x), ...): the components' values one after another. Every component takes
// the same dimension. Takes a use of each component.
class SOLCORE_API vector_law : public law {
public:
    explicit vector_law(const std::vector<const law*>& components);
    ~vector_law() override;
    int take_dim() const override;
    int return_dim() const override;
    void evaluate(const double* x, double* answer) const override;
    const char* symbol() const override { return "VEC"; }
    const std::vector<const law*>& components() const { return parts_; }

private:
    std::vector<const law*> parts_;
};

// x -> outer(inner(x)); inner's return_dim must equal outer's take_dim.
class SOLCORE_API composite_law : public law {
public:
    composite_law(const law* outer, const law* inner);
    ~composite_law() override;
    int take_dim() const override { return inner_->take_dim(); }
    int return_dim() const override { return outer_->return_dim(); }
    void evaluate(const double* x, double* answer) const override;
    const char* symbol() const override { return "COMPOSE"; }
    const law* outer() const { return outer_; }
    const law* inner() const { return inner_; }

private:
    const law* outer_;
    const law* inner_;
};

// A law from a caller's function pointer (for laws built by applications and tests).
class SOLCORE_API function_law : public law {
public:
    using function = void (*)(const double* x, double* answer, const void* context);
    function_law(int take, int ret, function f, const void* context = nullptr);
    int take_dim() const override { return take_; }
    int return_dim() const override { return ret_; }
    void evaluate(const double* x, double* answer) const override { f_(x, answer, context_); }
    const char* symbol() const override { return "FUNC"; }

private:
    int take_, ret_;
    function f_;
    const void* context_;
};
