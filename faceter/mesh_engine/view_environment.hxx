// The faceter's view environment: a camera with its derived view frame and window, clipping, an
// output resolution with a sub-image, the current mesh manager, and the box, visibility and
// projection tests of view-dependent faceting. See docs/faceting.md, "View environment".
#pragma once

#include "meshor/export.hxx"

#include "solcore/values.hxx"

class MESH_MANAGER;

class YF_ENVIRONMENT {
public:
    YF_ENVIRONMENT();
    YF_ENVIRONMENT(const YF_ENVIRONMENT&) = default;
    YF_ENVIRONMENT& operator=(const YF_ENVIRONMENT&) = default;

    void set_view(position from, position to, vector up, int projection, double angle);
    void get_view(position& from, position& to, vector& up, int& projection, double& angle) const;
    void set_clipping(double near_distance, double far_distance);
    void get_clipping(double& near_distance, double& far_distance) const;
    void set_auto_clipping(position&, position&) {}
    void set_resolution(int x_count, int y_count, double pixel_width, double pixel_height);
    void get_resolution(int& x_count, int& y_count, double& pixel_width, double& pixel_height) const;
    void set_sub_image(int x0, int x1, int y0, int y1);
    void get_sub_image(int& x0, int& x1, int& y0, int& y1) const;
    void set_mesh_manager(MESH_MANAGER* manager) { mesh_manager_ = manager; }
    MESH_MANAGER* get_mesh_manager() const { return mesh_manager_; }
    void get_mesh_manager(MESH_MANAGER*& manager) const { manager = mesh_manager_; }

    vector transform_to_view_space(const position& p) const;
    vector transform_to_view_plane(const position& p) const;
    int oriented_visibility_test(const position& p, const vector& normal, vector& on_plane) const;

    void boxtest_start();
    void boxtest_point(const position& p);
    void boxtest_status(int& x_bits, int& y_bits, int& depth_bits) const;
    int boxtest_all_out() const;

    void view_window_area(double& area) const;
    void view_plane_window_dimensions(double& width, double& height) const;
    void view_window_to_screen(double x, double y, double& sx, double& sy) const;

    // The working view actually used by the tests, and whether they divide by depth.
    position working_viewpoint() const { return working_from_; }
    vector working_up() const { return working_up_; }
    int perspective() const { return perspective_; }
    int clipping_active() const { return clipping_active_; }

private:
    void build_view();
    // (x, y, depth) of p: x and y along the scaled right and up axes.
    vector view_coordinates(const position& p) const;

    position from_{1, 0, 0};
    position to_{0, 0, 0};
    vector up_{0, 0, 1};
    double angle_ = 30.0;
    int projection_ = 0;
    position working_from_{1, 0, 0};
    position working_to_{0, 0, 0};
    vector working_up_{0, 0, 1};
    unit_vector right_{0, 1, 0};
    unit_vector true_up_{0, 0, 1};
    unit_vector direction_{-1, 0, 0};
    double distance_ = 1.0;
    vector scaled_right_{0, 1, 0};
    vector scaled_up_{0, 0, 1};
    vector direction_copy_{-1, 0, 0};
    int perspective_ = 1;
    int clipping_active_ = 0;
    double near_ = 0.0;
    double far_ = 1.0;
    double x_min_ = -1.0, x_max_ = 1.0, y_min_ = -1.0, y_max_ = 1.0;
    double window_area_ = 1.0;
    double pixel_width_ = 1.0, pixel_height_ = 1.0;
    int sub_x0_ = 0, sub_x1_ = 767, sub_y0_ = 0, sub_y1_ = 511;
    int req_x0_ = 0, req_x1_ = 767, req_y0_ = 0, req_y1_ = 511;
    int x_count_ = 768, y_count_ = 512;
    int sub_width_ = 768, sub_height_ = 512;
    double half_width_ = 384.0, half_height_ = 256.0;
    double aspect_ = 512.0 * 1.0 / 768.0;
    MESH_MANAGER* mesh_manager_ = nullptr;
    int x_bits_ = 0, y_bits_ = 0, depth_bits_ = 0;
};
