// The law kinds: identity, constants, vectors of laws, compositions and caller functions.
#include "solcore/law.hxx"

#include <vector>

#include "solcore/spline_errors.hxx"

namespace {
[[noreturn]] void raise_law(const char* detail) { sys_error(spline_errmod.message_code(SPLINE_BAD_LAW), detail); }
// Laws here are small: argument and value sizes stay within this bound.
constexpr int law_dim_limit = 16;
}  // namespace

// Gives up one use. The law deletes itself once the count reaches zero or below, so a caller must
// not touch the pointer after its own last remove().
void law::remove() const {
    if (--use_count_ <= 0) delete this;
}

// The first three values become the coordinates: a law returning two values (4, 5) gives (4, 5,
// 0), and values past the third are dropped.
position law::evaluateP(double t) const {
    if (take_dim() != 1) raise_law("evaluateP(t) needs a law of one argument");
    double out[law_dim_limit] = {};
    evaluate(&t, out);
    return {out[0], return_dim() > 1 ? out[1] : 0.0, return_dim() > 2 ? out[2] : 0.0};
}

position law::evaluateP(const par_pos& uv) const {
    if (take_dim() != 2) raise_law("evaluateP(uv) needs a law of two arguments");
    double in[2] = {uv.u, uv.v}, out[law_dim_limit] = {};
    evaluate(in, out);
    return {out[0], return_dim() > 1 ? out[1] : 0.0, return_dim() > 2 ? out[2] : 0.0};
}

double law::evaluateR(double t) const {
    if (take_dim() != 1) raise_law("evaluateR needs a law of one argument");
    double out[law_dim_limit] = {};
    evaluate(&t, out);
    return out[0];
}

// Central difference over t - h and t + h, so h must not be zero and the law must be defined on
// both sides of t. For x = t * t at t = 3 with h = 0.5 it gives (12.25 - 6.25) / 1 = 6.
vector law::evaluateP_deriv(double t, double h) const { return (evaluateP(t + h) - evaluateP(t - h)) / (2 * h); }

identity_law::identity_law(int dimension) : dim_(dimension) {
    if (dimension < 1 || dimension > law_dim_limit) raise_law("identity law dimension");
}

void identity_law::evaluate(const double* x, double* answer) const {
    for (int i = 0; i < dim_; ++i) answer[i] = x[i];
}

constant_law::constant_law(double value, int take) : value_(1, value), take_(take) {
    if (take < 1 || take > law_dim_limit) raise_law("constant law argument dimension");
}

constant_law::constant_law(const std::vector<double>& value, int take) : value_(value), take_(take) {
    if (take < 1 || take > law_dim_limit || value.empty() || value.size() > law_dim_limit)
        raise_law("constant law dimensions");
}

void constant_law::evaluate(const double*, double* answer) const {
    for (std::size_t i = 0; i < value_.size(); ++i) answer[i] = value_[i];
}

vector_law::vector_law(const std::vector<const law*>& components) : parts_(components) {
    int total = 0;
    for (const law* l : parts_) {
        if (!l || l->take_dim() != parts_.front()->take_dim()) raise_law("vector law components differ in argument");
        total += l->return_dim();
    }
    if (parts_.empty() || total > law_dim_limit) raise_law("vector law size");
    // Uses are taken only after every check has passed: the destructor does not run for a
    // constructor that raises, so counts taken earlier would never be given back.
    for (const law* l : parts_) l->add();
}

vector_law::~vector_law() {
    for (const law* l : parts_) l->remove();
}

// Any part would do, since the constructor refuses an empty list and parts of differing argument
// size.
int vector_law::take_dim() const { return parts_.front()->take_dim(); }

int vector_law::return_dim() const {
    int total = 0;
    for (const law* l : parts_) total += l->return_dim();
    return total;
}

// Every part reads the same x and writes just behind the one before: parts returning 2 and 1
// values fill answer[0] to answer[1], then answer[2].
void vector_law::evaluate(const double* x, double* answer) const {
    for (const law* l : parts_) {
        l->evaluate(x, answer);
        answer += l->return_dim();
    }
}

composite_law::composite_law(const law* outer, const law* inner) : outer_(outer), inner_(inner) {
    if (!outer || !inner || inner->return_dim() != outer->take_dim())
        raise_law("composed laws do not fit: the inner law's values are the outer law's arguments");
    // One law may serve as both outer and inner; it is then counted twice here and removed twice
    // in the destructor.
    outer_->add();
    inner_->add();
}

composite_law::~composite_law() {
    outer_->remove();
    inner_->remove();
}

void composite_law::evaluate(const double* x, double* answer) const {
    // Holds the inner law's values, which the constructor matched in number to the outer law's
    // arguments.
    double middle[law_dim_limit];
    inner_->evaluate(x, middle);
    outer_->evaluate(middle, answer);
}

function_law::function_law(int take, int ret, function f, const void* context)
    : take_(take), ret_(ret), f_(f), context_(context) {
    if (!f || take < 1 || ret < 1 || take > law_dim_limit || ret > law_dim_limit) raise_law("function law");
}
