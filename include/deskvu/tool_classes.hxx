// The framework's tools: sketching curves and wires, selecting and dragging, making solids and
// Booleans, zooming, orbiting and panning views, and working coordinate systems. Each is a
// MouseTool that the host creates and pushes (PushTool, SetTool); each turns clicks into one
// command function. A tool keeps at most one rubber-band driver of its own, held by the
// active driver set. Copies of a tool own copies of what the tool owns and share its spline
// driver by use count (docs/framework.md, "Tools").
#pragma once

#include "deskvu/export.hxx"

#include <memory>
#include <vector>

#include "deskvu/tools.hxx"
#include "drawix/display.hxx"
#include "drawix/rubberband.hxx"
#include "drawix/views.hxx"
#include "setrix/boolean_enums.hxx"
#include "solcore/application_services.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/picks.hxx"
#include "solcore/values.hxx"

class FACE;
class rubberband_spline;
class polyline_view_callback;

// ---- sketch tools --------------------------------------------------------------------------

// Two clicks: a line.
class DESKVU_API LineTool : public MouseTool {
  public:
    LineTool() = default;
    ~LineTool() override;
    int process_position_event(const input_position& position) override;
    void ShowPrompt() override;
    int GetState() const { return m_state; }

  private:
    position m_start;
    int m_state = 0;
    rubberband_driver* m_pDriver = nullptr;
};

// A circle or an arc: centre and edge (type 0), three points (1) or a diagonal (2).
class DESKVU_API CircleTool : public MouseTool {
  public:
    CircleTool() = default;
    explicit CircleTool(rubberband_circle::ECircleType type) : m_type(type) {}
    ~CircleTool() override;
    int process_event(mouse_event_type type, const pick_event& event) override;
    int process_position_event(const input_position& position) override;
    int GetState() const { return m_state; }

  private:
    position m_first;
    position m_second;
    int m_state = 0;
    rubberband_driver* m_pDriver = nullptr;
    rubberband_circle::ECircleType m_type = rubberband_circle::CENTER_EDGE;
};

// Clicks collect positions of an interpolated spline; a right click ends it (with Shift, the
// last position is taken back).
class DESKVU_API SplineTool : public MouseTool {
  public:
    SplineTool();
    SplineTool(const SplineTool& other);
    SplineTool& operator=(const SplineTool& other);
    ~SplineTool() override;
    int process_event(mouse_event_type type, const pick_event& event) override;
    int process_position_event(const input_position& position) override;
    void process_reset_event() override;
    void process_backup_event() override;
    void process_done_event() override;
    void SetStartDirection(unit_vector* direction);
    void SetEndDirection(unit_vector* direction);
    int GetCount() const { return m_positions.count(); }
    rubberband_spline* GetDriver() const { return m_pDriver; }
    int IsRubberbanding() const { return m_rubberbanding; }

  private:
    void TurnOffRubberbanding();
    position_array m_positions;
    rubberband_spline* m_pDriver;
    int m_rubberbanding = 0;
    std::unique_ptr<unit_vector> m_pStartDir;
    std::unique_ptr<unit_vector> m_pEndDir;
};

// Two clicks: the corners of a rectangular wire in the working plane.
class DESKVU_API RectangleTool : public MouseTool {
  public:
    RectangleTool() = default;
    ~RectangleTool() override;
    int process_position_event(const input_position& position) override;
    int GetState() const { return m_state; }

  private:
    position m_corner;
    int m_state = 0;
    rubberband_driver* m_pDriver = nullptr;
};

// Clicks collect the points of a polyline, shown segment by segment; a right click ends it
// as edges or (make-wire) as one wire body, closed when asked.
class DESKVU_API PolylineTool : public MouseTool {
  public:
    explicit PolylineTool(int closed = 0, int make_wire = 0);
    PolylineTool(const PolylineTool& other);
    PolylineTool& operator=(const PolylineTool& other);
    ~PolylineTool() override;
    int process_event(mouse_event_type type, const pick_event& event) override;
    int process_position_event(const input_position& position) override;
    void process_reset_event() override;
    void process_backup_event() override;
    void process_done_event() override;
    // Draws the pending polyline in a view (after the view was drawn again).
    void RedisplayPolyline(view3d* view);
    void ErasePolyline();
    int GetCount() const { return m_positions.count(); }
    rubberband_driver* GetDriver() const { return m_pDriver; }

  private:
    void TurnOffRubberbanding();
    void AddLineDriver(const position& from);
    position_array m_positions;
    rubberband_driver* m_pDriver = nullptr;
    int m_closed;
    int m_makeWire;
    std::unique_ptr<polyline_view_callback> m_pCallback;
};

// Trims picked curves: at one end against a limiting pick (type 0), at both ends against a
// second curve (1), out of the middle (2), or two curves against each other (3). With Shift,
// picks keep adding curves to trim.
class DESKVU_API TrimTool : public MouseTool {
  public:
    enum ETrimType { TRIM_END = 0, TRIM_TWO_ENDS = 1, TRIM_MIDDLE = 2, TRIM_TWO_CURVES = 3 };
    TrimTool() = default;
    explicit TrimTool(ETrimType type) : m_type(type) {}
    TrimTool(const TrimTool& other);
    TrimTool& operator=(const TrimTool& other);
    ~TrimTool() override;
    int process_event(mouse_event_type type, const pick_event& event) override;
    void process_reset_event() override;
    int GetCurveCount() const { return static_cast<int>(m_curves.size()); }
    const entity_with_ray* GetSecondPick() const { return m_pSecond.get(); }

  private:
    std::vector<entity_with_ray> m_curves;
    ETrimType m_type = TRIM_END;
    std::unique_ptr<entity_with_ray> m_pSecond;
};

// Two picked curves: a fillet of the radius between them, trimming them when asked.
class DESKVU_API FilletTool : public MouseTool {
  public:
    FilletTool(double radius, int trim_first, int trim_second)
        : m_radius(radius), m_trimFirst(trim_first), m_trimSecond(trim_second) {}
    ~FilletTool() override;
    int process_event(mouse_event_type type, const pick_event& event) override;
    int HasFirst() const { return m_haveFirst; }

  private:
    double m_radius;
    int m_trimFirst;
    int m_trimSecond;
    entity_with_ray m_first;
    int m_haveFirst = 0;
};

// ---- selection and drag tools --------------------------------------------------------------

// Builds the selection of the document under the mouse: a click selects what it picks, a
// drag over empty space selects by window, Shift or Control toggle, and a press on a selected
// entity drags the selection. The right button opens the first submenu of a menu resource.
class DESKVU_API SelectionTool : public MouseTool {
  public:
    enum SelectionType { ANY = 0, BODIES = 1, FACES = 2, VERTICES = 4 };
    SelectionTool(SelectionType type = ANY, unsigned menu_resource = 0, int allow_drag = 1, int allow_window = 1);
    ~SelectionTool() override;
    SelectionTool(const SelectionTool&) = delete;
    SelectionTool& operator=(const SelectionTool&) = delete;
    int process_event(mouse_event_type type, const pick_event& event) override;
    int IsDragging() const { return m_dragging; }
    rubberband_driver* GetDriver() const { return m_pDriver; }

  private:
    void TurnOffRubberbanding();
    pick_event m_firstEvent;
    position m_dragOrigin;
    rubberband_driver* m_pDriver = nullptr;
    std::unique_ptr<entity_filter> m_pFilter;
    int m_dragging = 0;
    int m_allowDrag;
    int m_allowWindow;
    SelectionType m_type;
    unsigned m_menuResource;
};

// Drags the selection of the document under the mouse.
class DESKVU_API DragTool : public MouseTool {
  public:
    DragTool() = default;
    ~DragTool() override;
    int process_event(mouse_event_type type, const pick_event& event) override;

  private:
    class CVornSelection* m_pSelection = nullptr;
    rubberband_driver* m_pDriver = nullptr;
    position m_dragOrigin;
};

// ---- solid and Boolean tools ---------------------------------------------------------------

// Picked bodies combined: the first picked is the blank. Shift or Control adds a body without
// running the Boolean; the next plain pick or a right-button release runs it.
class DESKVU_API BooleanTool : public MouseTool {
  public:
    explicit BooleanTool(BOOL_TYPE type);
    ~BooleanTool() override;
    BooleanTool(const BooleanTool&) = delete;
    BooleanTool& operator=(const BooleanTool&) = delete;
    int process_event(mouse_event_type type, const pick_event& event) override;
    void process_entity_deletion(ENTITY* entity) override;
    int GetPickedCount() const { return m_pBodies ? m_pBodies->count() : 0; }

  private:
    void PerformBoolean();
    std::unique_ptr<ENTITY_LIST> m_pBodies;
    BOOL_TYPE m_type;
    int m_busy = 0;
};

// Three clicks: a corner, the opposite corner on its plane, the height.
class DESKVU_API SolidBlockTool : public MouseTool {
  public:
    SolidBlockTool() = default;
    ~SolidBlockTool() override;
    int process_event(mouse_event_type type, const pick_event& event) override;
    void activate() override;
    int process_position_event(const input_position& position) override;
    void process_reset_event() override;
    void SetAxes(const unit_vector& x_axis, const unit_vector& y_axis);
    int GetState() const { return m_state; }

  private:
    position m_corner1;
    position m_corner2;
    unit_vector m_xAxis{1.0, 0.0, 0.0}, m_yAxis{0.0, 1.0, 0.0}, m_zAxis{0.0, 0.0, 1.0};
    int m_state = 0;
    rubberband_driver* m_pDriver = nullptr;
};

// Three clicks: the base centre, a rim point on the base plane, the height along the axis.
class DESKVU_API SolidCylinderTool : public MouseTool {
  public:
    SolidCylinderTool() = default;
    ~SolidCylinderTool() override;
    int process_event(mouse_event_type type, const pick_event& event) override;
    void activate() override;
    int process_position_event(const input_position& position) override;
    void process_reset_event() override;
    int GetState() const { return m_state; }

  private:
    position m_centre;
    position m_rim;
    unit_vector m_axis{0.0, 0.0, 1.0};
    int m_state = 0;
    rubberband_driver* m_pDriver = nullptr;
};

// Two clicks: the centre, a point of the surface.
class DESKVU_API SolidSphereTool : public MouseTool {
  public:
    SolidSphereTool() = default;
    ~SolidSphereTool() override;
    int process_event(mouse_event_type type, const pick_event& event) override;
    int process_position_event(const input_position& position) override;
    void process_reset_event() override;
    int GetState() const { return m_state; }

  private:
    position m_centre{0.0, 0.0, 0.0};
    int m_state = 0;
    rubberband_driver* m_pDriver = nullptr;
};

// ---- view and working-coordinate-system tools ------------------------------------------------
// These pop themselves off the stack when their gesture is done; a tool that pops itself is
// deleted once the event has been handled (DeleteTool), so the host pushes them with new.

// Zooms a view to a rectangle: press, drag and release (mode 0) or two clicks (any other).
class DESKVU_API ZoomWindowTool : public MouseTool {
  public:
    explicit ZoomWindowTool(int mode = 1) : m_mode(mode) {}
    ~ZoomWindowTool() override;
    int process_event(mouse_event_type type, const pick_event& event) override;
    rubberband_driver* GetDriver() const { return m_pDriver; }

  private:
    void TurnOffRubberbanding();
    void Zoom(const pick_event& event);
    pick_event m_firstEvent;
    rubberband_driver* m_pDriver = nullptr;
    int m_mode;
};

// Orbits or pans a view's camera while the left button is held; the right button's release
// ends the tool. Silhouettes are off while the camera moves.
class DESKVU_API CameraTool : public MouseTool {
  public:
    explicit CameraTool(rubberband_view::MovementMode mode) : m_mode(mode) {}
    ~CameraTool() override;
    int process_event(mouse_event_type type, const pick_event& event) override;
    void SetRubberbanding(const pick_event* event);
    rubberband_driver* GetDriver() const { return m_pDriver; }

  private:
    rubberband_driver* m_pDriver = nullptr;
    int m_savedSilhouettes = 1;
    rubberband_view::MovementMode m_mode;
};

// Makes or picks a working coordinate system and makes it active: moves the active system's
// origin (kind 0), from three picked points (1), on a planar face (2), or picks one (4).
class DESKVU_API WcsTool : public MouseTool {
  public:
    enum WCS_TYPE { MOVE_ORIGIN = 0, THREE_POINTS = 1, PLANAR_FACE = 2, PICK_EXISTING = 4 };
    explicit WcsTool(WCS_TYPE kind = THREE_POINTS) : m_kind(kind) {}
    ~WcsTool() override;
    int process_event(mouse_event_type type, const pick_event& event) override;
    int process_position_event(const input_position& position) override;
    void process_reset_event() override;
    int GetState() const { return m_state; }
    // The frame of a planar face: its origin (the vertex lowest along x, then y) and axes;
    // false for a face that is not planar.
    static bool FaceFrame(FACE* face, position& origin, unit_vector& x_axis, unit_vector& y_axis);

  private:
    void CreateWcs();
    void MakeSystem(const position& origin, const position& x_point, const position& y_point);
    WCS_TYPE m_kind;
    int m_state = 0;
    position m_origin{0.0, 0.0, 0.0};
    position m_xPoint{1.0, 0.0, 0.0};
    position m_yPoint{0.0, 1.0, 0.0};
    FACE* m_pFace = nullptr;
};
