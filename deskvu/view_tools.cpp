// The zoom-window, camera and working-coordinate-system tools. Each pops itself off the stack
// when its gesture is done and is then deleted after the event (DeleteTool).
#include "deskvu/commands.hxx"
#include "deskvu/document.hxx"
#include "deskvu/tool_classes.hxx"
#include "drawix/picking.hxx"
#include "solcore/construction_helpers.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"
#include "solcore/wcs.hxx"
#include "tool_helpers.hxx"

namespace {
constexpr int bell_duration_ms = 100;
constexpr int bell_frequency_hz = 440;

// Takes the tool off the stack (with its driver set) and deletes it once the event that
// ended its gesture has been handled. Nothing of the tool may be touched afterwards.
void finish_tool(input_event_handler* tool) {
    PopTool(tool);
    DeleteTool(tool);
}
} // namespace

// ---- zoom window ---------------------------------------------------------------------------

ZoomWindowTool::~ZoomWindowTool() { TurnOffRubberbanding(); }

// This runs when the gesture completes and again from the destructor, so a tool that goes away
// halfway through a gesture does not leave its window on the screen.
void ZoomWindowTool::TurnOffRubberbanding() { turn_off_rubberbanding(m_pDriver); }

// The rubberband comes down before the view is redrawn. finish_tool must stay last, because the
// tool is given up there.
void ZoomWindowTool::Zoom(const pick_event& event) {
    TurnOffRubberbanding();
    zoom_window(m_firstEvent, event, /*redraw=*/1);
    finish_tool(this);
}

// m_pDriver doubles as the gesture's state: null means no corner has been taken, non-null means
// m_firstEvent holds the first one. Events of other buttons leave that state alone.
int ZoomWindowTool::process_event(mouse_event_type type, const pick_event& event) {
    if (event.button() != 1) return 0;
    bool press = type == mouse_down, release = type == mouse_up;
    // Mode 0 is press, drag, release. A release with no driver is ignored, so letting go of a
    // button pressed before the tool became active does not zoom.
    if (m_mode == 0) {
        if (press && m_pDriver == nullptr) {
            m_firstEvent = event;
            turn_on_rubberbanding(m_pDriver, new rubberband_window(event));
        } else if (release && m_pDriver) {
            Zoom(event);
        }
        return 0;
    }
    // Click-click: only presses count.
    if (!press) return 0;
    // The first press stores a corner and starts the rubberband, and the second one zooms between
    // the two.
    if (m_pDriver) {
        Zoom(event);
    } else {
        m_firstEvent = event;
        turn_on_rubberbanding(m_pDriver, new rubberband_window(event));
    }
    return 0;
}

// ---- camera --------------------------------------------------------------------------------

CameraTool::~CameraTool() { SetRubberbanding(nullptr); }

// A null event ends the drag and a non-null one starts it. The saved silhouette setting is put
// back before it is read again, so two presses without a release between them do not store the
// temporary 0 as the user's setting: 1 is saved, restored, then saved again.
void CameraTool::SetRubberbanding(const pick_event* event) {
    if (m_pDriver) {
        turn_off_rubberbanding(m_pDriver);
        dynamic_silhouette_display(m_savedSilhouettes);
    }
    if (event) {
        turn_on_rubberbanding(m_pDriver, new rubberband_view(*event, m_mode, 1));
        m_savedSilhouettes = dynamic_silhouette_display(0);
    }
}

// The tool outlives a single drag: button 1 can turn the view repeatedly, and only releasing
// button 3 ends the tool.
int CameraTool::process_event(mouse_event_type type, const pick_event& event) {
    if (event.button() == 1) {
        if (type == mouse_down) {
            SetRubberbanding(&event);
        } else {
            // The silhouette setting is restored here first, so the refresh below already draws
            // with it.
            SetRubberbanding(nullptr);
            // Silhouettes come back for the direction the view now has.
            if (m_savedSilhouettes && event.view()) event.view()->refresh();
        }
    } else if (event.button() == 3 && type == mouse_up) {
        finish_tool(this);
    }
    return 0;
}

// ---- working coordinate systems ------------------------------------------------------------

WcsTool::~WcsTool() = default;

namespace {
// The nearest planar face under the event among the current document's top-level entities.
FACE* pick_planar_face(const pick_event& event) {
    CVornDoc* document = CurrentVornDoc();
    if (document == nullptr || document->Part() == nullptr) return nullptr;
    ENTITY_LIST candidates;
    entity_test_filter toplevel([](const ENTITY* e) { return is_toplevel(e); });
    document->Part()->get_entities(candidates, &toplevel);
    // Faces that are curved, or whose owner is not a candidate, are passed over instead of ending
    // the search, so a planar face behind a curved one can still be chosen.
    ENTITY_LIST faces;
    if (!api_gi_pick_faces(event, faces).ok()) return nullptr;
    faces.init();
    for (ENTITY* e = faces.next(); e != nullptr; e = faces.next())
        if (is_planar_face(e) && candidates.lookup(get_owner(e)) >= 0) return static_cast<FACE*>(e);
    return nullptr;
}
} // namespace

// A miss on a face or an existing system keeps the tool active for another try. For the kinds that
// need points, the press is mapped to a position and handed to process_position_event; 1 is
// returned when the mapping fails.
int WcsTool::process_event(mouse_event_type type, const pick_event& event) {
    if (type != mouse_down || event.button() != 1) return MouseTool::process_event(type, event);
    if (m_kind == PLANAR_FACE) {
        if (FACE* face = pick_planar_face(event)) {
            m_pFace = face;
            CreateWcs();
        }
        return 0;
    }
    if (m_kind == PICK_EXISTING) {
        entity_test_filter systems([](const ENTITY* e) { return is_WCS(e); });
        ENTITY* picked = nullptr;
        if (!api_gi_pick_entity(event, picked, &systems).ok() || picked == nullptr) {
            system_bell(bell_duration_ms, bell_frequency_hz);
            return 0;
        }
        api_wcs_set_active(static_cast<WCS*>(picked));
        finish_tool(this);
        return 0;
    }
    input_position position;
    if (map_position(event, position, 0, nullptr)) return process_position_event(position);
    return 1;
}

// THREE_POINTS counts through m_state: the first point is the origin, the second lies on the x
// side, and the third fixes the y side and builds the system. MOVE_ORIGIN needs one point and
// ignores m_state.
int WcsTool::process_position_event(const input_position& position) {
    // The type needs its leading colons because the parameter has the same name and hides it.
    const ::position& p = position.get_position();
    if (m_kind == THREE_POINTS) {
        if (m_state == 0) {
            m_origin = p;
            m_state = 1;
        } else if (m_state == 1) {
            m_xPoint = p;
            m_state = 2;
        } else {
            m_yPoint = p;
            CreateWcs();
        }
    } else if (m_kind == MOVE_ORIGIN) {
        m_origin = p;
        CreateWcs();
    }
    return 0;
}

// The next point is taken as the origin again. Stored points need no clearing, since each is
// overwritten before use.
void WcsTool::process_reset_event() { m_state = 0; }

// The last two arguments are points, not directions, so callers holding axes add them to the
// origin. The creation bracket is closed on failure too, with the outcome passed along.
void WcsTool::MakeSystem(const position& origin, const position& x_point, const position& y_point) {
    WCS* system = nullptr;
    StartEntityCreation();
    outcome result = api_wcs_create(origin, x_point, y_point, system);
    if (result.ok() && system) api_wcs_set_active(system);
    EndEntityCreation2(system, result);
}

// The tool finishes whatever the outcome, even if no frame could be found or the system was not
// created.
void WcsTool::CreateWcs() {
    if (m_kind == MOVE_ORIGIN) {
        WCS* active = nullptr;
        api_wcs_get_active(active);
        // An active system is modified in place; a new one is made only when there is none.
        if (active) {
            StartEntityModification();
            outcome result = wcs_set_origin(active, m_origin);
            EndEntityModification2(active, result);
        } else {
            MakeSystem(m_origin, m_origin + wcs_x_axis(), m_origin + wcs_y_axis());
        }
    } else if (m_kind == THREE_POINTS) {
        MakeSystem(m_origin, m_xPoint, m_yPoint);
    } else if (m_kind == PLANAR_FACE) {
        position origin;
        unit_vector x_axis, y_axis;
        if (FaceFrame(m_pFace, origin, x_axis, y_axis)) MakeSystem(origin, origin + x_axis, origin + y_axis);
    }
    finish_tool(this);
}

// Builds a right-handed frame whose x cross y follows the face's outward normal, with everything
// taken through the owner's transform.
bool WcsTool::FaceFrame(FACE* face, position& origin, unit_vector& x_axis, unit_vector& y_axis) {
    if (face == nullptr || !is_planar_face(face)) return false;
    transf placement = get_owner_transf(face);
    const auto* plane = static_cast<const PLANE*>(face->geometry());
    vector n = plane->normal();
    if (face->sense() == REVERSED) n = -n;
    n = n * placement;
    const unit_vector y_direction(0.0, 1.0, 0.0);
    // The cross product with Y would vanish for a normal along Y, so X serves as the reference
    // there. A normal of (0,1,0) gives y (0,0,-1) and x (1,0,0); in the other branch (0,0,1) gives
    // x (1,0,0) and y (0,1,0).
    if (are_parallel(n, y_direction, resnor)) {
        y_axis = normalise(n * unit_vector(1.0, 0.0, 0.0));
        x_axis = normalise(y_axis * n);
    } else {
        x_axis = normalise(y_direction * n);
        y_axis = normalise(n * x_axis);
    }
    ENTITY_LIST vertices;
    get_vertices(face, vertices);
    bool found = false;
    vertices.init();
    for (ENTITY* e = vertices.next(); e != nullptr; e = vertices.next()) {
        auto* vertex = static_cast<VERTEX*>(e);
        if (vertex->geometry() == nullptr) continue;
        position v = vertex->geometry()->coords() * placement;
        if (!found) {
            origin = v;
            found = true;
            continue;
        }
        // The origin moves to the vertex lowest along x, with ties settled by the lowest y. In
        // frame coordinates, (4,2), (0,2), (0,0), (4,0) move it from (4,2) to (0,2) and then
        // (0,0), where it stays.
        vector d = v - origin;
        double along_x = d % x_axis;
        if (is_negative(along_x) || (is_zero(along_x) && (d % y_axis) < 0.0)) origin = v;
    }
    // A face with no usable vertex falls back to the plane's root point, which may lie outside the
    // face's boundary.
    if (!found) origin = plane->root_point() * placement;
    return true;
}
