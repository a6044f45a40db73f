// The framework's rubber-band drivers: a swept profile (with its block and cylinder forms),
// a sphere and an interpolated spline. All draw temporary feedback in the view's rubber-band
// mode (XOR: a figure drawn twice is gone), so every update first draws the old figure again,
// then the new one, then flushes the view.
#pragma once

#include "deskvu/export.hxx"

#include <memory>
#include <vector>

#include "drawix/input_handlers.hxx"
#include "drawix/rubberband.hxx"
#include "solcore/values.hxx"

class view3d;

// What the framework's drivers share: the view they draw in (the first event's), and the
// rounds of drawing. Start computes the figure and draws it; each update draws the moving
// part again (erasing it), computes and draws it anew; stop draws everything again (erasing
// it) and forgets the view; a repaint of the view draws everything.
class DESKVU_API rubberband_feedback : public rubberband_driver {
  public:
    void start(const pick_event& event) override;
    void update(const pick_event& event) override;
    void stop() override;
    void repaint(view3d* view) override;
    void delete_view_notify(view3d* view) override;
    view3d* view() const { return m_view; }

  protected:
    // Before the first figure of a view (the view is known then).
    virtual void prepare(const pick_event&) {}
    virtual void compute(const pick_event& event) = 0;
    virtual void draw_all() = 0;
    virtual void draw_moving() { draw_all(); }
    // Draws a polyline of float triples as rubber-band feedback.
    void draw_feedback(int count, const float* points);
    void forget_view() { m_view = nullptr; }

  private:
    view3d* m_view = nullptr;
};

// A fixed base figure and a profile swept along a direction to the mouse, with side lines
// joining base point k and swept point k for every side step-th k.
class DESKVU_API rubberband_sweep : public rubberband_feedback {
  public:
    rubberband_sweep(int base_count, const position* base, int profile_count, const position* profile,
                     const position& origin, const unit_vector& direction);
    ~rubberband_sweep() override;
    bool is_a(const char* name) const override;

    int base_count() const { return m_baseCount; }
    int profile_count() const { return m_profileCount; }
    int side_step() const { return m_sideStep; }
    int is_visible() const { return m_visible; }
    const position& origin() const { return m_origin; }
    const unit_vector& direction() const { return m_direction; }
    position base_point(int i) const;
    // A swept point (the profile point while nothing was swept).
    position display_point(int i) const;

  protected:
    rubberband_sweep();
    // Sets the figure: the base and profile are the same points.
    void set_figure(const std::vector<position>& points, const position& origin, const unit_vector& direction,
                    int side_step);
    // The profile point of least extent across the sweep and `across` (a = sweep direction x
    // across); 0 when the two are parallel.
    int get_extreme_pts(const unit_vector& across, position& extreme) const;

    void compute(const pick_event& event) override;
    void draw_all() override;
    void draw_moving() override;

  private:
    void draw_base();
    void draw_copy();
    std::vector<float> m_basePoints;
    int m_baseCount = 0;
    std::vector<position> m_profilePoints;
    int m_profileCount = 0;
    std::vector<float> m_displayPoints;
    position m_origin;
    unit_vector m_direction{0.0, 0.0, 1.0};
    std::unique_ptr<line_position_mapper> m_mapper;
    int m_sideStep = 1;
    int m_visible = 1;
};

// A block: the rectangle on the first corner's plane swept along the normal of the x and y
// axes to the height under the mouse.
class DESKVU_API rubberband_block : public rubberband_sweep {
  public:
    rubberband_block(const position& corner1, const position& corner2, const unit_vector& x_axis,
                     const unit_vector& y_axis);
    bool is_a(const char* name) const override;
};

// A cylinder: the circle through the rim point about the axis, swept along the axis.
class DESKVU_API rubberband_cylinder : public rubberband_sweep {
  public:
    rubberband_cylinder(const position& centre, const position& rim, const unit_vector& axis);
    bool is_a(const char* name) const override;
};

// A sphere about a centre through the mouse, drawn as its outline: in a perspective view the
// circle where the sphere meets its cone of sight from the eye.
class DESKVU_API rubberband_sphere : public rubberband_feedback {
  public:
    static constexpr int point_count = 24;
    explicit rubberband_sphere(const position& centre);
    bool is_a(const char* name) const override;

    position point(int i) const;
    const unit_vector& right() const { return m_right; }
    const unit_vector& up() const { return m_up; }
    const unit_vector& out() const { return m_out; }
    double viewpoint_distance() const { return m_viewpointDistance; }

  protected:
    void prepare(const pick_event& event) override;
    void compute(const pick_event& event) override;
    void draw_all() override;

  private:
    position m_centre;
    unit_vector m_right{1.0, 0.0, 0.0}, m_up{0.0, 1.0, 0.0}, m_out{0.0, 0.0, 1.0};
    double m_viewpointDistance = 0.0;
    std::vector<float> m_points;
};

// A spline interpolated through the collected positions and the mouse, with optional end
// directions.
class DESKVU_API rubberband_spline : public rubberband_feedback {
  public:
    static constexpr int max_display_points = 128;
    static constexpr int min_display_points = 16;
    rubberband_spline();
    ~rubberband_spline() override;
    bool is_a(const char* name) const override;

    void add_position(const position& p);
    void remove_last_position();
    // Forgets the positions and directions (undrawing first when drawing).
    void reset();
    // Replace the owned copies; null unsets.
    void set_start_direction(const unit_vector* direction);
    void set_end_direction(const unit_vector* direction);
    const unit_vector* start_direction() const { return m_pStartDir.get(); }
    const unit_vector* end_direction() const { return m_pEndDir.get(); }
    int count() const { return m_count; }
    int display_count() const { return m_displayCount; }
    position display_point(int i) const;

  protected:
    // Maps the mouse and interpolates the display points through the positions and it.
    void compute(const pick_event& event) override;
    void draw_all() override;

  private:
    std::vector<position> m_positions;
    int m_count = 0;
    std::vector<float> m_displayPoints;
    int m_displayCount = 0;
    int m_pointsPerSpan = 6;
    std::unique_ptr<unit_vector> m_pStartDir;
    std::unique_ptr<unit_vector> m_pEndDir;
};
