// A 3D view bound to a host device context and, when it has one, a window; without a window
// it stands for a view of the document's size (the part manager's display tolerances follow
// it while a part loads).
#pragma once

#include "drawix/views.hxx"

class CDC;
class CWnd;

class view_3d_CDC : public view3d {
  public:
    explicit view_3d_CDC(CWnd* window = nullptr, CDC* dc = nullptr) : window_(window), dc_(dc) {}
    CWnd* window() const { return window_; }
    CDC* dc() const { return dc_; }

  private:
    CWnd* window_;
    CDC* dc_;
};
