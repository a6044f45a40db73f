// The sketch tools: lines, circles and arcs, splines, rectangles, polylines, trimming and
// fillets.
#include <memory>

#include "deskvu/commands.hxx"
#include "deskvu/rubberband_drivers.hxx"
#include "deskvu/tool_classes.hxx"
#include "scenor/part_manager.hxx"
#include "solcore/construction_helpers.hxx"
#include "solcore/wcs.hxx"
#include "tool_helpers.hxx"

// ---- lines, circles, rectangles ------------------------------------------------------------

namespace {
// Two clicks: the first keeps its position and follows the mouse with a driver made from it,
// the second ends the driver and makes the shape from both positions.
template <class Driver, class Make>
void two_clicks(int& state, position& first, rubberband_driver*& driver, const position& p, Make&& make) {
    if (state == 0) {
        first = p;
        turn_on_rubberbanding(driver, new Driver(first));
        state = 1;
    } else {
        // The preview ends before the shape is made. State 0 means no position is waiting, so the
        // next click starts a new shape.
        turn_off_rubberbanding(driver);
        make(first, p);
        state = 0;
    }
}
} // namespace

LineTool::~LineTool() { turn_off_rubberbanding(m_pDriver); }

void LineTool::ShowPrompt() {}

int LineTool::process_position_event(const input_position& position) {
    two_clicks<rubberband_line>(m_state, m_start, m_pDriver, position.get_position(),
                                [](const ::position& a, const ::position& b) {
                                    EDGE* edge = nullptr;
                                    MakeLine(a, b, edge);
                                });
    ShowPrompt();
    return 0;
}

CircleTool::~CircleTool() { turn_off_rubberbanding(m_pDriver); }

// A left press is mapped here rather than in the base so that a plane can be given. Failed mapping
// returns 1 and leaves the state as it was.
int CircleTool::process_event(mouse_event_type type, const pick_event& event) {
    if (type != mouse_down || event.button() != 1) return MouseTool::process_event(type, event);
    input_position position;
    // After the first position the others lie on the plane through it across the working
    // system's z axis.
    plane_position_mapper on_plane(m_first, wcs_z_axis());
    // m_first belongs to the current shape only after the first click, so in state 0 the mapper is
    // withheld.
    if (!map_position(event, position, 0, m_state == 0 ? nullptr : &on_plane)) return 1;
    return process_position_event(position);
}

// m_state counts the positions taken so far. CENTER_EDGE and the diagonal type finish on the
// second click; THREE_POINT goes through state 2 and finishes on the third. The working system's z
// axis is read afresh at every click.
int CircleTool::process_position_event(const input_position& position) {
    const ::position& p = position.get_position();
    unit_vector n = wcs_z_axis();
    EDGE* edge = nullptr;
    switch (m_state) {
        case 0:
            m_first = p;
            if (m_type == rubberband_circle::THREE_POINT)
                turn_on_rubberbanding(m_pDriver, new rubberband_line(p));
            else
                turn_on_rubberbanding(m_pDriver, new rubberband_circle(p, m_type));
            m_state = 1;
            break;
        case 1:
            turn_off_rubberbanding(m_pDriver);
            if (m_type == rubberband_circle::CENTER_EDGE) {
                MakeArcCenterEdge(m_first, p, p, &n, edge);
                m_state = 0;
            } else if (m_type == rubberband_circle::THREE_POINT) {
                m_second = p;
                turn_on_rubberbanding(m_pDriver, new rubberband_circle(m_first, p, 0));
                m_state = 2;
            } else {
                // p is brought onto the plane through m_first whatever way it arrived: with
                // m_first at the origin and n along z, (3, 4, 2) becomes (3, 4, 0).
                MakeArcDiagonal(m_first, proj_pt_to_plane(p, m_first, n), /*full=*/1, edge);
                m_state = 0;
            }
            break;
        default:
            turn_off_rubberbanding(m_pDriver);
            Make3ptArc(m_first, m_second, p, /*full=*/0, edge);
            m_state = 0;
            break;
    }
    return 0;
}

RectangleTool::~RectangleTool() { turn_off_rubberbanding(m_pDriver); }

int RectangleTool::process_position_event(const input_position& position) {
    two_clicks<rubberband_rectangle>(m_state, m_corner, m_pDriver, position.get_position(),
                                     [](const ::position& a, const ::position& b) {
                                         BODY* body = nullptr;
                                         MakeRectangle(a, b, body);
                                     });
    return 0;
}

// ---- splines -------------------------------------------------------------------------------

namespace {
std::unique_ptr<unit_vector> copy_of(const std::unique_ptr<unit_vector>& direction) {
    return direction ? std::make_unique<unit_vector>(*direction) : nullptr;
}

// Spline and polyline tools: the left button adds a position, another button's press ends
// the shape, with Shift it takes the last position back.
template <class Tool>
int collecting_process_event(Tool& tool, mouse_event_type type, const pick_event& event) {
    // The qualified call goes straight to the base version; a plain tool.process_event would come
    // back here without end.
    if (event.button() == 1) return tool.MouseTool::process_event(type, event);
    if (type == mouse_down) {
        if (event.shift())
            tool.process_backup_event();
        else
            tool.process_done_event();
    }
    return 0;
}
} // namespace

// One driver serves spline after spline. It is counted: each tool holds one use, taken here or
// when copying, and gives it up with lose in the destructor or on assignment. m_rubberbanding
// tells whether the driver has been added to the rubberbanding at the moment.
SplineTool::SplineTool() : m_pDriver(new rubberband_spline) { m_pDriver->add_use(); }

// A copy shares the driver (one more use) and owns copies of the directions.
SplineTool::SplineTool(const SplineTool& other)
    : MouseTool(other),
      m_positions(other.m_positions),
      m_pDriver(other.m_pDriver),
      m_rubberbanding(other.m_rubberbanding),
      m_pStartDir(copy_of(other.m_pStartDir)),
      m_pEndDir(copy_of(other.m_pEndDir)) {
    m_pDriver->add_use();
}

SplineTool& SplineTool::operator=(const SplineTool& other) {
    if (this == &other) return *this;
    MouseTool::operator=(other);
    // The other driver's use is taken before the old one is given up: when just these two tools
    // share a driver, the count goes from 2 to 3 and back to 2.
    other.m_pDriver->add_use();
    TurnOffRubberbanding();
    m_pDriver->lose();
    m_pDriver = other.m_pDriver;
    m_rubberbanding = other.m_rubberbanding;
    m_positions = other.m_positions;
    m_pStartDir = copy_of(other.m_pStartDir);
    m_pEndDir = copy_of(other.m_pEndDir);
    return *this;
}

SplineTool::~SplineTool() {
    TurnOffRubberbanding();
    m_pDriver->lose();
}

// The driver is kept and reset for the next spline, and the reset runs even when it wasn't being
// shown.
void SplineTool::TurnOffRubberbanding() {
    if (m_rubberbanding) rb_remove_driver(m_pDriver);
    m_rubberbanding = 0;
    m_pDriver->reset();
}

int SplineTool::process_event(mouse_event_type type, const pick_event& event) {
    return collecting_process_event(*this, type, event);
}

// The positions are held twice, in m_positions for the final curve and in the driver for the
// preview, so every change must reach both. The driver is added to the rubberbanding on the first
// one.
int SplineTool::process_position_event(const input_position& position) {
    m_positions.add(position.get_position());
    if (!m_rubberbanding) {
        rb_add_driver(m_pDriver);
        m_rubberbanding = 1;
    }
    m_pDriver->add_position(position.get_position());
    return 0;
}

// With three positions, one is dropped on both sides and two stay. When the last one goes, the
// driver is removed and reset as a whole, and the next click adds it again.
void SplineTool::process_backup_event() {
    m_positions.remove_last();
    if (m_positions.count() == 0)
        TurnOffRubberbanding();
    else
        m_pDriver->remove_last_position();
}

// Fewer than two positions make no curve and are just dropped. The tool's start and end directions
// stay for the next spline; process_reset_event is what clears them.
void SplineTool::process_done_event() {
    TurnOffRubberbanding();
    if (m_positions.count() > 1) {
        EDGE* edge = nullptr;
        MakeSpline(m_positions.count(), m_positions.points().data(), m_pStartDir.get(), m_pEndDir.get(), edge);
    }
    m_positions.clear();
}

void SplineTool::process_reset_event() {
    TurnOffRubberbanding();
    m_pStartDir.reset();
    m_pEndDir.reset();
    m_positions.clear();
}

// The tool keeps a copy of the direction, so the caller still owns its vector; null takes the
// direction away.
void SplineTool::SetStartDirection(unit_vector* direction) {
    m_pStartDir = direction ? std::make_unique<unit_vector>(*direction) : nullptr;
    m_pDriver->set_start_direction(direction);
}

void SplineTool::SetEndDirection(unit_vector* direction) {
    m_pEndDir = direction ? std::make_unique<unit_vector>(*direction) : nullptr;
    m_pDriver->set_end_direction(direction);
}

// ---- polylines -----------------------------------------------------------------------------

// Draws the tool's pending polyline in each view that was drawn again.
class polyline_view_callback : public view_callback {
  public:
    explicit polyline_view_callback(PolylineTool* tool) : tool_(tool) {}
    void execute(int type, view3d* view) override {
        if (type == VIEW_REDRAWN && tool_ && view) tool_->RedisplayPolyline(view);
    }
    void detach() { tool_ = nullptr; }

  private:
    PolylineTool* tool_;
};

namespace {
// The list gets a raw pointer and the tool gets the ownership, so the tool must take the callback
// off the list before freeing it; ~PolylineTool does.
std::unique_ptr<polyline_view_callback> registered_callback(PolylineTool* tool) {
    auto callback = std::make_unique<polyline_view_callback>(tool);
    get_view_callback_list().add(callback.get());
    return callback;
}
} // namespace

PolylineTool::PolylineTool(int closed, int make_wire)
    : m_closed(closed), m_makeWire(make_wire), m_pCallback(registered_callback(this)) {}

// A copy has a view callback of its own.
PolylineTool::PolylineTool(const PolylineTool& other)
    : MouseTool(other),
      m_positions(other.m_positions),
      m_pDriver(other.m_pDriver),
      m_closed(other.m_closed),
      m_makeWire(other.m_makeWire),
      m_pCallback(registered_callback(this)) {}

// m_pCallback isn't assigned: the one here points at this tool, and the other's would redraw the
// other tool's positions.
PolylineTool& PolylineTool::operator=(const PolylineTool& other) {
    if (this == &other) return *this;
    MouseTool::operator=(other);
    m_positions = other.m_positions;
    m_pDriver = other.m_pDriver;
    m_closed = other.m_closed;
    m_makeWire = other.m_makeWire;
    return *this;
}

// The reset comes first, while the positions are there to erase. The callback is then detached and
// taken off the list before m_pCallback frees it; otherwise the next redraw would call a dead
// object.
PolylineTool::~PolylineTool() {
    process_reset_event();
    m_pCallback->detach();
    get_view_callback_list().remove(m_pCallback.get());
}

void PolylineTool::TurnOffRubberbanding() { turn_off_rubberbanding(m_pDriver); }

void PolylineTool::AddLineDriver(const position& from) { turn_on_rubberbanding(m_pDriver, new rubberband_line(from)); }

int PolylineTool::process_event(mouse_event_type type, const pick_event& event) {
    return collecting_process_event(*this, type, event);
}

// The new segment is drawn at once from the last position to p: the third click, after A and B,
// draws B to C. The first click has nothing to join and just starts the line that follows the
// mouse.
int PolylineTool::process_position_event(const input_position& position) {
    TurnOffRubberbanding();
    const ::position& p = position.get_position();
    if (m_positions.count() > 0) {
        ::position segment[2] = {m_positions[m_positions.count() - 1], p};
        rgb_color colour;
        api_gi_get_default_rgb(colour);
        display_polyline(2, segment, colour, 0);
    }
    m_positions.add(p);
    AddLineDriver(p);
    return 0;
}

// n is the count before removal. With n = 3 the position at index 2 goes, the segment from index 1
// to index 2 is erased, and the line follows the mouse from index 1 again. With n = 1 there is no
// segment, and no driver is left running.
void PolylineTool::process_backup_event() {
    TurnOffRubberbanding();
    int n = m_positions.count();
    if (n == 0) return;
    position last = m_positions[n - 1];
    m_positions.remove_last();
    if (n > 1) {
        position previous = m_positions[n - 2];
        position segment[2] = {previous, last};
        erase_polyline(2, segment);
        AddLineDriver(previous);
    }
}

void PolylineTool::process_done_event() {
    TurnOffRubberbanding();
    int n = m_positions.count();
    if (n > 1) {
        if (m_makeWire) {
            BODY* body = nullptr;
            MakePolylineWire(n, m_positions.points().data(), m_closed, body);
        } else {
            ENTITY_LIST edges;
            MakePolyline(n, m_positions.points().data(), m_closed, edges);
        }
    }
    m_positions.clear();
}

void PolylineTool::process_reset_event() {
    TurnOffRubberbanding();
    // Erasing reads m_positions, so it has to come before the clear.
    ErasePolyline();
    m_positions.clear();
}

void PolylineTool::ErasePolyline() {
    if (m_positions.count() > 1) erase_polyline(m_positions.count(), m_positions.points().data());
}

// The view callback calls this after a redraw, when the pending segments have to be drawn again.
// The view's context is saved and put back so that the colour set here doesn't reach later
// drawing.
void PolylineTool::RedisplayPolyline(view3d* view) {
    if (view == nullptr || m_positions.count() < 2) return;
    view_context saved = view->get_view_context();
    rgb_color colour;
    api_gi_get_default_rgb(colour);
    view->set_foreground_rgb(colour);
    view->draw_polyline_3d_positions(m_positions.count(), m_positions.points().data(), 0);
    view->set_view_context(saved);
    view->flush();
}

// ---- trimming and fillets ------------------------------------------------------------------

TrimTool::TrimTool(const TrimTool& other)
    : MouseTool(other),
      m_curves(other.m_curves),
      m_type(other.m_type),
      m_pSecond(other.m_pSecond ? std::make_unique<entity_with_ray>(*other.m_pSecond) : nullptr) {}

TrimTool& TrimTool::operator=(const TrimTool& other) {
    if (this == &other) return *this;
    MouseTool::operator=(other);
    m_curves = other.m_curves;
    m_type = other.m_type;
    m_pSecond = other.m_pSecond ? std::make_unique<entity_with_ray>(*other.m_pSecond) : nullptr;
    return *this;
}

TrimTool::~TrimTool() { process_reset_event(); }

// The first pick, and any pick with Shift, joins the curves to trim. The next plain pick is a
// limit: TRIM_TWO_ENDS and TRIM_MIDDLE keep it in m_pSecond and wait for another, and the last
// pick runs the trim on all the curves. Two curves trimmed at two ends take a click, a Shift-click
// and two more clicks.
int TrimTool::process_event(mouse_event_type type, const pick_event& event) {
    if (event.button() == 3) return MouseTool::process_event(type, event);
    entity_with_ray pick;
    if (type != mouse_down || !pick_curve(event, pick)) return 0;
    if (m_curves.empty() || event.shift()) {
        // The list grows in blocks of ten.
        if (m_curves.size() == m_curves.capacity()) m_curves.reserve(m_curves.size() + 10);
        m_curves.push_back(pick);
        return 0;
    }
    if ((m_type == TRIM_TWO_ENDS || m_type == TRIM_MIDDLE) && !m_pSecond) {
        m_pSecond = std::make_unique<entity_with_ray>(pick);
        return 0;
    }
    int level = 0;
    // One start and one note enclose the whole loop, so trims of several curves are noted
    // together.
    api_pm_start_state(level);
    outcome result;
    for (const entity_with_ray& curve : m_curves) {
        api_gi_highlight_entity(curve.entity(), 0);
        switch (m_type) {
            case TRIM_END:
                result = TrimCurve(curve, nullptr, &pick);
                break;
            case TRIM_TWO_ENDS:
                result = TrimCurveTwoEnds(curve, nullptr, m_pSecond.get(), nullptr, &pick);
                break;
            case TRIM_MIDDLE: {
                EDGE* piece = nullptr;
                result = TrimCurveMiddle(curve, nullptr, m_pSecond.get(), nullptr, &pick, piece);
                break;
            }
            default:
                result = Trim2Curves(curve, pick);
                break;
        }
    }
    CheckOutcome(result);
    api_gi_highlight_entity(pick.entity(), 0);
    if (m_pSecond) api_gi_highlight_entity(m_pSecond->entity(), 0);
    api_pm_note_state(result, level);
    process_reset_event();
    return 0;
}

// Highlights go off while the picks are still held; then the tool waits for a first curve again.
// This runs after a trim and from the destructor.
void TrimTool::process_reset_event() {
    for (const entity_with_ray& curve : m_curves)
        if (curve.entity()) api_gi_highlight_entity(curve.entity(), 0);
    m_curves.clear();
    if (m_pSecond && m_pSecond->entity()) api_gi_highlight_entity(m_pSecond->entity(), 0);
    m_pSecond.reset();
}

FilletTool::~FilletTool() {
    if (m_haveFirst && m_first.entity()) api_gi_highlight_entity(m_first.entity(), 0);
}

// m_haveFirst tells whether m_first holds a pick. A second press that misses a curve leaves it
// set, so the first curve stays waiting.
int FilletTool::process_event(mouse_event_type type, const pick_event& event) {
    if (event.button() == 3) return MouseTool::process_event(type, event);
    if (type != mouse_down) return 0;
    if (!m_haveFirst) {
        m_haveFirst = pick_curve(event, m_first) ? 1 : 0;
        return 0;
    }
    entity_with_ray second;
    if (!pick_curve(event, second)) return 0;
    api_gi_highlight_entity(m_first.entity(), 0);
    api_gi_highlight_entity(second.entity(), 0);
    EDGE* fillet = nullptr;
    CheckOutcome(MakeFillet(m_first, second, m_radius, m_trimFirst, m_trimSecond, fillet));
    m_haveFirst = 0;
    return 0;
}
