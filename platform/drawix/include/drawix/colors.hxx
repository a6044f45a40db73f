// Colours of the graphic-interaction layer: red, green and blue from 0 to 1.
#pragma once

#include "drawix/export.hxx"

// Holds the components exactly as given; a default-constructed colour is black.
class DRAWIX_API rgb_color {
  public:
    rgb_color() = default;
    rgb_color(double r, double g, double b) : red_(r), green_(g), blue_(b) {}
    double red() const { return red_; }
    double green() const { return green_; }
    double blue() const { return blue_; }
    // Exact comparison without a tolerance: a component computed as 0.1 + 0.2 does not equal one
    // given as 0.3.
    bool operator==(const rgb_color& other) const {
        return red_ == other.red_ && green_ == other.green_ && blue_ == other.blue_;
    }
    bool operator!=(const rgb_color& other) const { return !(*this == other); }

  private:
    double red_ = 0.0, green_ = 0.0, blue_ = 0.0;
};
