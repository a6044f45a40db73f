// The swept-profile, block, cylinder, sphere and spline rubber-band drivers.
#include "deskvu/rubberband_drivers.hxx"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "curvix/bs3_curve.hxx"
#include "drawix/views.hxx"
#include "solcore/construction_helpers.hxx"
#include "solcore/tolerance.hxx"
#include "tool_helpers.hxx"

namespace {

// Points are stored as three floats in a row, the layout draw_polyline_3d is given. The
// coordinates lose their double precision here.
void append(std::vector<float>& floats, const position& p) {
    for (int axis = 0; axis < 3; ++axis) floats.push_back(static_cast<float>(p.coordinate(axis)));
}

// Reads back what append stored: point 4 occupies elements 12 to 14. The index is not checked.
position point_of(const std::vector<float>& floats, int i) {
    std::size_t k = 3 * static_cast<std::size_t>(i);
    return position(floats[k], floats[k + 1], floats[k + 2]);
}

// A null name matches nothing.
bool named(const char* name, const char* own) { return name && std::strcmp(name, own) == 0; }

} // namespace

// ---- the rounds of drawing -----------------------------------------------------------------

void rubberband_feedback::draw_feedback(int count, const float* points) {
    // A line needs two points; a count of 0 or 1, as from a spline not yet computed, draws
    // nothing.
    if (m_view == nullptr || count < 2) return;
    // On the device-context driver this mode combines pixels by exclusive-or, so a second drawing
    // of the same points erases the first. Callers must therefore keep the points unchanged
    // between drawing and erasing.
    m_view->set_rubberband_mode(1);
    m_view->draw_polyline_3d(count, points, 0);
    m_view->set_rubberband_mode(0);
}

// Shows the figure for the first time. prepare comes before compute because it may set axes that
// compute uses, as the sphere does. An event without a view leaves nothing drawn, and update then
// starts over.
void rubberband_feedback::start(const pick_event& event) {
    started_ = true;
    m_view = event.view();
    if (m_view == nullptr) return;
    prepare(event);
    compute(event);
    draw_all();
    m_view->flush();
}

void rubberband_feedback::update(const pick_event& event) {
    if (m_view == nullptr) {
        start(event);
        return;
    }
    // The order matters: the first call erases the moving part using the old points, compute
    // replaces them, and the last call draws the new ones. Computing first would leave the old
    // figure on the screen.
    draw_moving();
    compute(event);
    draw_moving();
    m_view->flush();
}

void rubberband_feedback::stop() {
    started_ = false;
    if (m_view == nullptr) return;
    // This is the second drawing of what is showing, so it erases it. The view is forgotten
    // afterwards, so that a late repaint does not bring the figure back.
    draw_all();
    m_view->flush();
    m_view = nullptr;
}

// Draws the figure again in its own view and ignores others. Since drawing toggles, this is meant
// for a picture from which the figure has gone; called while it still shows, it would erase it.
void rubberband_feedback::repaint(view3d* view) {
    if (view != nullptr && view == m_view) draw_all();
}

// Just drops the pointer, with no attempt to erase in a view that is going away. The next update
// then begins anew with its event's view.
void rubberband_feedback::delete_view_notify(view3d* view) {
    if (view == m_view) m_view = nullptr;
}

// ---- sweep ---------------------------------------------------------------------------------

rubberband_sweep::rubberband_sweep() = default;

// The base is kept as floats for drawing and the profile as positions for computing. A null base
// or profile counts as empty. The mapper is made from the origin and direction, which are already
// set by then.
rubberband_sweep::rubberband_sweep(int base_count, const position* base, int profile_count, const position* profile,
                                   const position& origin, const unit_vector& direction)
    : m_origin(origin), m_direction(direction) {
    for (int i = 0; base && i < base_count; ++i) append(m_basePoints, base[i]);
    m_baseCount = base ? std::max(base_count, 0) : 0;
    if (profile && profile_count > 0) m_profilePoints.assign(profile, profile + profile_count);
    m_profileCount = static_cast<int>(m_profilePoints.size());
    m_mapper = std::make_unique<line_position_mapper>(m_origin, m_direction);
}

rubberband_sweep::~rubberband_sweep() = default;

// Makes one closed or open figure serve as both base and profile. The old display points are
// dropped, so no copy is drawn until the next compute, and the mapper is rebuilt because the old
// one follows the former line.
void rubberband_sweep::set_figure(const std::vector<position>& points, const position& origin,
                                  const unit_vector& direction, int side_step) {
    m_basePoints.clear();
    for (const position& p : points) append(m_basePoints, p);
    m_baseCount = static_cast<int>(points.size());
    m_profilePoints = points;
    m_profileCount = m_baseCount;
    m_displayPoints.clear();
    m_origin = origin;
    m_direction = direction;
    m_sideStep = side_step;
    m_mapper = std::make_unique<line_position_mapper>(m_origin, m_direction);
}

position rubberband_sweep::base_point(int i) const { return point_of(m_basePoints, i); }

position rubberband_sweep::display_point(int i) const {
    // Before the first compute the copy has not moved, so the profile itself is the answer.
    return m_displayPoints.empty() ? m_profilePoints[static_cast<std::size_t>(i)] : point_of(m_displayPoints, i);
}

void rubberband_sweep::compute(const pick_event& event) {
    // A pick that maps nowhere (a ray along the sweep) sweeps nothing: no copy shows.
    input_position mapped(m_origin);
    if (!map_position(event, mapped, 1, m_mapper.get())) mapped.set_position(m_origin);
    // Keeps just the part of the movement along the sweep: with the origin at zero, direction z
    // and a pick at (3, 4, 5), d is (0, 0, 5).
    vector d = project_onto_line(mapped.get_position(), m_origin, m_direction) - m_origin;
    m_displayPoints.clear();
    for (const position& p : m_profilePoints) append(m_displayPoints, p + d);
    // A copy lying on the base would erase it by exclusive-or, so it is hidden. This happens with
    // no movement, or in a parallel view that looks along the sweep. In perspective a moved copy
    // changes in size and stays visible.
    if (is_zero(d.x(), resabs) && is_zero(d.y(), resabs) && is_zero(d.z(), resabs))
        m_visible = 0;
    else if (view() && view()->is_perspective())
        m_visible = 1;
    else
        m_visible = view() && are_parallel(m_direction, view()->get_out(), resnor) ? 0 : 1;
}

void rubberband_sweep::draw_base() { draw_feedback(m_baseCount, m_basePoints.data()); }

void rubberband_sweep::draw_copy() {
    // m_visible and the display points change together in compute, so an erasing call takes the
    // same path as the call that drew.
    if (view() == nullptr || !m_visible || m_displayPoints.empty()) return;
    draw_feedback(m_profileCount, m_displayPoints.data());
    if (m_sideStep == 0) return;
    // The last point is left out, since in a closed figure it repeats the first and its side line
    // would be drawn twice, which erases it.
    int sides = std::min(m_baseCount, m_profileCount) - 1;
    // For a block, 5 points and a step of 1 give side lines at 0, 1, 2 and 3; for a cylinder, 25
    // points and a step of 6 give them at 0, 6, 12 and 18.
    for (int k = 0; k < sides; k += m_sideStep) {
        float side[6];
        std::memcpy(side, &m_basePoints[3 * static_cast<std::size_t>(k)], 3 * sizeof(float));
        std::memcpy(side + 3, &m_displayPoints[3 * static_cast<std::size_t>(k)], 3 * sizeof(float));
        draw_feedback(2, side);
    }
}

void rubberband_sweep::draw_all() {
    draw_base();
    draw_copy();
}

// The base stays on the screen while the mouse moves; just the copy and its side lines are erased
// and redrawn.
void rubberband_sweep::draw_moving() { draw_copy(); }

bool rubberband_sweep::is_a(const char* name) const { return named(name, "Sweep_Rubberband_Driver"); }

// Finds the profile point lying furthest back along the axis perpendicular to both the sweep and
// `across`. When those two are parallel there is no such axis, and 0 is returned with `extreme`
// untouched. Among equal points the first is kept.
int rubberband_sweep::get_extreme_pts(const unit_vector& across, position& extreme) const {
    vector a = m_direction * across;
    if (is_zero(a, resabs)) return 0;
    unit_vector axis = normalise(a);
    double least = 1e30, greatest = -1e30;
    for (const position& p : m_profilePoints) {
        double value = (p - m_origin) % axis;
        if (value < least) {
            least = value;
            extreme = p;
        }
        greatest = std::max(greatest, value);
    }
    return 1;
}

// ---- block and cylinder --------------------------------------------------------------------

rubberband_block::rubberband_block(const position& c1, const position& c2, const unit_vector& x_axis,
                                   const unit_vector& y_axis) {
    // The second corner is dropped into the plane through c1, so its height does not matter: c1
    // (0, 0, 0) and c2 (4, 3, 7) with axes x and y give the origin (4, 3, 0) and the corners (4,
    // 0, 0) and (0, 3, 0). c1 is repeated at the end to close the outline.
    unit_vector direction = normalise(x_axis * y_axis);
    position origin = proj_pt_to_plane(c2, c1, direction);
    std::vector<position> rectangle = {c1, project_onto_line(origin, c1, x_axis), origin,
                                       project_onto_line(origin, c1, y_axis), c1};
    set_figure(rectangle, origin, direction, 1);
}

bool rubberband_block::is_a(const char* name) const { return named(name, "Block_Rubberband_Driver"); }

rubberband_cylinder::rubberband_cylinder(const position& centre, const position& rim, const unit_vector& axis) {
    constexpr int points = 25;
    // v runs from the centre to the rim point within the base plane, and u is perpendicular to it
    // with the same length, so cos * v + sin * u traces the circle. For rim (2, 0, 9) about the z
    // axis, v is (2, 0, 0) and u is (0, 2, 0).
    vector v = proj_pt_to_plane(rim, centre, axis) - centre;
    double r = v.len();
    vector u = normalise(axis * v) * r;
    // 25 points make 24 steps of 15 degrees, the last one back at the start.
    double theta = 2.0 * M_PI / 24.0;
    std::vector<position> circle;
    for (int i = 0; i < points; ++i) circle.push_back(centre + std::cos(i * theta) * v + std::sin(i * theta) * u);
    // The last point closes the circle exactly.
    circle.back() = circle.front();
    set_figure(circle, centre, axis, points / 4);
}

bool rubberband_cylinder::is_a(const char* name) const { return named(name, "Cylinder_Rubberband_Driver"); }

// ---- sphere --------------------------------------------------------------------------------

rubberband_sphere::rubberband_sphere(const position& centre) : m_centre(centre) {
    // Fills the list at once, because draw_all passes point_count whatever compute has done.
    for (int i = 0; i < point_count; ++i) append(m_points, centre);
}

position rubberband_sphere::point(int i) const { return point_of(m_points, i); }

void rubberband_sphere::compute(const pick_event& event) {
    plane_position_mapper through_centre(m_centre, m_out);
    input_position mapped;
    // A pick that maps nowhere keeps the previous circle, which update then simply draws again.
    if (!map_position(event, mapped, 1, &through_centre)) return;
    double r = (mapped.get_position() - m_centre).len();
    position c = m_centre;
    double d = m_viewpointDistance;
    // An outline as seen from the eye exists just while the eye is outside the sphere; otherwise
    // the plain circle of radius r is kept.
    if (view() && view()->is_perspective() && r < d) {
        // The outline seen from the eye: where the cone of sight touches the sphere.
        double seen = std::sqrt(d * d - r * r) * r / d;
        // With the eye at distance 5 and radius 3, the visible circle has radius 4 * 3 / 5 = 2.4
        // and lies 1.8 from the centre towards the eye. The maximum guards the root against a
        // slightly negative rounding result.
        double shift = std::sqrt(std::max(0.0, r * r - seen * seen));
        c = m_centre + shift * m_out;
        r = seen;
    }
    // The step is a 23rd of a full turn, so index 23 falls on index 0 again.
    double theta = 2.0 * M_PI / 23.0;
    m_points.clear();
    for (int i = 0; i < point_count; ++i)
        append(m_points, c + r * std::cos(i * theta) * m_right + r * std::sin(i * theta) * m_up);
}

void rubberband_sphere::draw_all() { draw_feedback(point_count, m_points.data()); }

// Sets the axes of the circle once per start. A parallel view lends its own; in perspective they
// are turned to face the eye from the sphere's centre, because the outline is perpendicular to
// that line.
void rubberband_sphere::prepare(const pick_event& event) {
    view3d* v = event.view();
    m_right = v->get_right();
    m_up = v->get_up();
    m_out = v->get_out();
    if (!v->is_perspective()) return;
    vector e = v->viewpoint() - m_centre;
    unit_vector right = normalise(m_up * e);
    unit_vector up = normalise(e * right);
    m_out = normalise(e);
    m_viewpointDistance = e.len();
    // If the eye lies straight along the view's up direction, the cross product vanishes and gives
    // no axes, so the view's right and up are used instead.
    if (is_zero(right, resabs) || is_zero(up, resabs)) {
        m_right = v->get_right();
        m_up = v->get_up();
    } else {
        m_right = right;
        m_up = up;
    }
}

bool rubberband_sphere::is_a(const char* name) const { return named(name, "Sphere_Rubberband_Driver"); }

// ---- spline --------------------------------------------------------------------------------

rubberband_spline::rubberband_spline() : m_displayPoints(3 * max_display_points, 0.0f) {}
rubberband_spline::~rubberband_spline() = default;

bool rubberband_spline::is_a(const char* name) const { return named(name, "Spline_Rubberband_Driver"); }

position rubberband_spline::display_point(int i) const { return point_of(m_displayPoints, i); }

// Fixes a position in slot m_count, the one compute uses for the mouse, so the provisional point
// there is overwritten.
void rubberband_spline::add_position(const position& p) {
    if (static_cast<int>(m_positions.size()) <= m_count) m_positions.resize(static_cast<std::size_t>(m_count) + 1);
    m_positions[static_cast<std::size_t>(m_count)] = p;
    // Display point 0 is written here, because the loops in compute begin at 1.
    if (m_count == 0)
        for (int axis = 0; axis < 3; ++axis) m_displayPoints[static_cast<std::size_t>(axis)] = static_cast<float>(p.coordinate(axis));
    ++m_count;
}

void rubberband_spline::remove_last_position() {
    // The stored position is not erased; its slot becomes the mouse's in the next compute. With no
    // positions nothing happens.
    if (m_count > 0) --m_count;
}

// Keeps a copy of the direction, so the caller's object need not live on; null removes the
// constraint.
void rubberband_spline::set_start_direction(const unit_vector* direction) {
    m_pStartDir = direction ? std::make_unique<unit_vector>(*direction) : nullptr;
}

void rubberband_spline::set_end_direction(const unit_vector* direction) {
    m_pEndDir = direction ? std::make_unique<unit_vector>(*direction) : nullptr;
}

void rubberband_spline::compute(const pick_event& event) {
    int m = m_count + 1; // the positions and the mouse
    if (m < 2) {
        m_displayCount = 0;
        return;
    }
    // The mouse needs a slot after the fixed positions. If the pick cannot be mapped, that slot
    // keeps its earlier value.
    if (static_cast<int>(m_positions.size()) < m) m_positions.resize(static_cast<std::size_t>(m));
    position& mouse = m_positions[static_cast<std::size_t>(m_count)];
    input_position mapped;
    if (map_position(event, mapped, 1, nullptr)) mouse = mapped.get_position();
    auto set_display = [&](int i, const position& p) {
        for (int axis = 0; axis < 3; ++axis)
            m_displayPoints[3 * static_cast<std::size_t>(i) + static_cast<std::size_t>(axis)] =
                static_cast<float>(p.coordinate(axis));
    };
    // Two points without end directions define a straight line, so no interpolation is needed.
    if (m == 2 && !m_pStartDir && !m_pEndDir) {
        set_display(1, mouse);
        m_displayCount = 2;
    } else {
        bs3_curve curve = bs3_curve_interp(m, m_positions.data(), m_pStartDir.get(), m_pEndDir.get(), 0.0);
        if (curve == nullptr) {
            // Points the interpolation refuses (repeated ones): straight segments through them.
            m_displayCount = std::min(m, static_cast<int>(max_display_points));
            for (int i = 1; i < m_displayCount; ++i) set_display(i, m_positions[static_cast<std::size_t>(i)]);
        } else {
            m_displayCount = std::clamp((m - 1) * m_pointsPerSpan, static_cast<int>(min_display_points),
                                        static_cast<int>(max_display_points));
            interval range = bs3_curve_range(curve);
            double low = range.low(), high = range.high();
            // Spreads the parameters evenly so that the last point lands on the end of the range:
            // with 11 points over 0 to 2, i = 5 gives 1 and i = 10 gives 2.
            for (int i = 1; i < m_displayCount; ++i)
                set_display(i, bs3_curve_position(low + (high - low) * i / (m_displayCount - 1), curve));
            // The curve is needed just for sampling and must be released here, after the last
            // point is taken.
            bs3_curve_delete(curve);
        }
    }
}

void rubberband_spline::draw_all() { draw_feedback(m_displayCount, m_displayPoints.data()); }

void rubberband_spline::reset() {
    if (view()) {
        // Must come before the counts are cleared: with a display count of 0 nothing would be
        // drawn, and the old figure would stay on the screen.
        draw_all(); // erases the figure
        forget_view();
    }
    m_count = 0;
    m_displayCount = 0;
    m_pStartDir.reset();
    m_pEndDir.reset();
}
