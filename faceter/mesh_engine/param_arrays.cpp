// DOUBLEARR, PARAMARR and PCLINFUN. The arrays hold exactly the values they report: a reserve is
// capacity, not size (docs/faceting.md).
#include "mesh_engine/param_arrays.hxx"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "solcore/tolerance.hxx"

namespace {
// Stores growing runs of doubles and treats two of them, parameters and values, as a function made
// of straight pieces. Appending keeps size_ one above last_index_ and enlarges the buffer only
// when it is full; the parameter array puts a filter in front that drops values not moving on in
// its sense. The function finds the piece holding a parameter with indexBefore, interpolates on
// it, and adds up trapezoids for areas and area steps. The lookup relies on the parameters being
// ordered the way sense_ says, so mapTo sets sense_ again after moving them.
constexpr int default_capacity = 5;
constexpr int growth = 10;
}  // namespace

DOUBLEARR::DOUBLEARR() : capacity_(default_capacity), values_(new double[default_capacity]()) {}

// One double is allocated even when n is zero or less, but capacity_ stays 0, so the first append
// still goes through reserve.
DOUBLEARR::DOUBLEARR(int n)
    : size_(n > 0 ? n : 0), capacity_(n > 0 ? n : 0), last_index_(size_ - 1),
      values_(new double[static_cast<std::size_t>(capacity_ > 0 ? capacity_ : 1)]()) {}

DOUBLEARR::DOUBLEARR(const DOUBLEARR& other)
    : size_(other.size_), capacity_(other.size_), last_index_(other.last_index_),
      values_(new double[static_cast<std::size_t>(other.size_ > 0 ? other.size_ : 1)]()) {
    if (size_ > 0) std::memcpy(values_, other.values_, sizeof(double) * static_cast<std::size_t>(size_));
}

DOUBLEARR& DOUBLEARR::operator=(const DOUBLEARR& other) {
    if (this == &other) return *this;
    auto* fresh = new double[static_cast<std::size_t>(other.size_ > 0 ? other.size_ : 1)]();
    if (other.size_ > 0) std::memcpy(fresh, other.values_, sizeof(double) * static_cast<std::size_t>(other.size_));
    // The old buffer is dropped only once the copy is complete, so a throwing new leaves this
    // array unchanged.
    delete[] values_;
    values_ = fresh;
    size_ = other.size_;
    capacity_ = other.size_;
    last_index_ = other.last_index_;
    return *this;
}

DOUBLEARR::~DOUBLEARR() { delete[] values_; }

double* DOUBLEARR::element(int i) { return (i >= 0 && i < size_) ? values_ + i : nullptr; }
const double* DOUBLEARR::element(int i) const { return (i >= 0 && i < size_) ? values_ + i : nullptr; }

void DOUBLEARR::reserve(int n) {
    if (n <= capacity_) return;
    auto* fresh = new double[static_cast<std::size_t>(n)]();
    if (size_ > 0) std::memcpy(fresh, values_, sizeof(double) * static_cast<std::size_t>(size_));
    delete[] values_;
    values_ = fresh;
    capacity_ = n;
}

void DOUBLEARR::append(double x) {
    // True just when the buffer is full: with capacity 5 and five values, last_index_ 4 exceeds 3
    // and the room grows to 15. An empty array of capacity 0 passes as well, since -1 exceeds -2.
    if (last_index_ > capacity_ - 2) reserve(capacity_ + growth);
    values_[++last_index_] = x;
    size_ = last_index_ + 1;
}

double DOUBLEARR::max() const {
    if (size_ == 0) return 0.0;
    return *std::max_element(values_, values_ + size_);
}

double DOUBLEARR::mean() const {
    if (size_ == 0) return 0.0;
    double sum = 0.0;
    for (int i = 0; i < size_; ++i) sum += values_[i];
    return sum / size_;
}

// PARAMARR.
PARAMARR::PARAMARR(int n, double tol, unsigned sense) : sense_(sense), tol_(tol) { reserve(n); }

PARAMARR::PARAMARR(const double* values, int n, double tol, unsigned sense) : sense_(sense), tol_(tol) {
    if (values == nullptr || n <= 0) return;
    reserve(n);
    std::memcpy(values_, values, sizeof(double) * static_cast<std::size_t>(n));
    size_ = n;
    last_index_ = n - 1;
    used_ = n;
}

int PARAMARR::addElement(double x) {
    if (used_ > 0 && last_index_ >= 0) {
        const double last = values_[last_index_];
        // With tol_ 0.1 and a last value of 1.0, a rising array refuses 1.05 and takes 1.2, and a
        // falling one takes 0.8. A step of exactly tol_ is refused.
        const bool moves_on = sense_ != 0 ? (x - last > tol_) : (last - x > tol_);
        if (!moves_on) return 0;
    }
    append(x);
    ++used_;
    return 1;
}

// Gives the last index whose value x has reached, or -1 when x lies before the first. A value
// equal to x counts as reached in both senses: x = 1 gives index 1 in {0, 1, 2} rising and in {2,
// 1, 0} falling.
int PARAMARR::indexBefore(double x) const {
    if (sense_ != 0) {
        int count = 0;
        while (count < size_ && values_[count] <= x) ++count;
        return count - 1;
    }
    for (int i = 0; i < size_; ++i)
        if (values_[i] < x) return i - 1;
    return size_ - 1;
}

void PARAMARR::mapTo(double a, double b) {
    if (size_ == 0) return;
    // Both ends are read before the loops overwrite them.
    const double first = values_[0];
    const double last = values_[size_ - 1];
    if (first == a && last == b) return;
    if (first == last) {
        for (int i = 1; i < size_; ++i) values_[i] = a;
        values_[0] = a;
    } else {
        const double scale = (b - a) / (last - first);
        for (int i = 0; i < size_; ++i) values_[i] = a + (values_[i] - first) * scale;
    }
    // Mapping may reverse the order: {0, 1, 4} onto 10 to 2 has scale -2 and becomes {10, 8, 2},
    // so the sense turns to falling.
    sense_ = values_[0] < values_[size_ - 1] ? 1u : 0u;
}

// PCLINFUN.
int PCLINFUN::points() const { return std::min(p_.size(), y_.size()); }

double PCLINFUN::coordAtPar(double x) const {
    const int n = points();
    if (n == 0) return 0.0;
    int i = std::max(0, pIndexBefore(x));
    // The lookup searches the whole of p_, which may be longer than y_, so i can lie beyond the
    // shared points. From the last shared point on, its value is held.
    if (i >= n - 1) return y(n - 1);
    const double width = p(i + 1) - p(i);
    const double h = width != 0.0 ? (x - p(i)) / width : 0.0;
    return (1.0 - h) * y(i) + h * y(i + 1);
}

double PCLINFUN::totalArea() const {
    double area = 0.0;
    // The absolute width gives falling parameters the same area as rising ones; negative values
    // still count as negative area.
    for (int i = 1; i < points(); ++i) area += (y(i - 1) + y(i)) / 2.0 * std::fabs(p(i) - p(i - 1));
    return area;
}

namespace {

double trapezoid(double g, double m, double f, double o) { return (m + o) / 2.0 * std::fabs(f - g); }

// The width s of the part of a piece from g (value m) toward f (value o) whose area is r_area.
double width_for_area(double g, double m, double f, double o, double r_area) {
    const double w = std::fabs(f - g);
    if (w < resabs) return 0.0;
    const double q = m;
    // The area over width s is q s + r s^2, with r half the slope, so s is a root of r s^2 + q s -
    // r_area = 0.
    const double r = (o - m) / (2.0 * w);
    const double discriminant = q * q + 4.0 * r * r_area;
    const double root = discriminant < 0.0 ? 0.0 : std::sqrt(discriminant);
    const double sign = q > 0.0 ? 1.0 : -1.0;
    // Giving the root the sign of q avoids subtracting nearly equal numbers; the second solution
    // then follows from the product of the roots. For m = 1, o = 3, w = 2 and area 1.5, v is -1.5
    // and the solutions are -3 and 1.
    const double v = -0.5 * (q + sign * root);
    double s1 = r != 0.0 ? v / r : 0.0;
    double s2 = v != 0.0 ? -r_area / v : 0.0;
    if (std::fabs(s1) < resabs) s1 = 0.0;
    if (std::fabs(s2) < resabs) s2 = 0.0;
    if (s1 == s2) return 0.0;
    // Of two widths ahead, the nearer is where the area is first reached.
    if (s1 > 0.0 && s2 > 0.0) return std::min(s1, s2);
    if (s1 > 0.0) return s1;
    if (s2 > 0.0) return s2;
    return 0.0;
}

}  // namespace

double PCLINFUN::dpForIncArea(double area, double x) const {
    const int n = points();
    int i = std::max(0, pIndexBefore(x));
    if (n < 2 || i > n - 2) return 0.0;
    // The current piece runs from g (value m) to f (value o); the first starts at x itself.
    double g = x;
    double m = coordAtPar(x);
    double f = p(i + 1);
    double o = y(i + 1);
    double passed = 0.0;
    const double slack = resabs * resabs;
    // Whole pieces are passed while the area covers them, the slack absorbing rounding at a joint;
    // the last piece is left for the code below. With p {0, 2, 4}, y {1, 3, 3}, x 0 and area 5.5,
    // the first piece takes 4, the remaining 1.5 needs width 0.5, and the step is 2.5.
    while (area + slack >= passed + trapezoid(g, m, f, o) && i + 2 < n) {
        passed += trapezoid(g, m, f, o);
        ++i;
        g = f;
        m = o;
        f = p(i + 1);
        o = y(i + 1);
    }
    const double remaining = area - passed;
    // An area larger than what is left stops at the last point.
    if (remaining >= trapezoid(g, m, f, o)) return p(n - 1) - x;
    const double s = width_for_area(g, m, f, o, remaining);
    return f > g ? g + s - x : g - s - x;
}
