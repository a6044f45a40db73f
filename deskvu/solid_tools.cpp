// The Boolean tool and the block, cylinder and sphere tools.
#include "deskvu/commands.hxx"
#include "deskvu/rubberband_drivers.hxx"
#include "deskvu/tool_classes.hxx"
#include "drawix/picking.hxx"
#include "solcore/construction_helpers.hxx"
#include "solcore/topology.hxx"
#include "solcore/wcs.hxx"
#include "tool_helpers.hxx"

namespace {
// The system bell of a refused pick: 100 ms at 440 Hz.
constexpr int bell_duration_ms = 100;
constexpr int bell_frequency_hz = 440;

// The primitive tools' event shape: a left-button down mapped (with the mapper the state
// asks for, null for the stack) becomes a position; other buttons go to MouseTool.
template <class Tool>
int primitive_process_event(Tool& tool, mouse_event_type type, const pick_event& event, position_mapper* mapper) {
    // The call is qualified so that it runs the base version; an unqualified call would come back
    // to the tool's own process_event and recurse. Moves arrive with button 0 and take this path
    // too.
    if (event.button() != 1) return tool.MouseTool::process_event(type, event);
    if (type != mouse_down) return 1;
    input_position position;
    // A position the mapper can't deliver leaves the tool's state as it was, so the user can
    // repeat the same click.
    if (!map_position(event, position, 0, mapper)) return 1;
    return tool.process_position_event(position);
}

// The block's and cylinder's mappers: state 1 on the base plane, state 2 along the axis.
template <class Tool>
int three_click_process_event(Tool& tool, mouse_event_type type, const pick_event& event, int state,
                              const position& base_root, const position& axis_root, const unit_vector& axis) {
    // Both mappers are locals that live just for this call, so the map_position call must finish
    // before they go. They are built in every state, but state 0 passes null and so picks its
    // point through the mapper stack.
    plane_position_mapper base(base_root, axis);
    line_position_mapper along(axis_root, axis);
    position_mapper* mapper = state == 1   ? static_cast<position_mapper*>(&base)
                              : state == 2 ? static_cast<position_mapper*>(&along)
                                           : nullptr;
    return primitive_process_event(tool, type, event, mapper);
}
} // namespace

// ---- Booleans ------------------------------------------------------------------------------

BooleanTool::BooleanTool(BOOL_TYPE type) : m_type(type) {}

// A tool dropped between picks still has highlighted bodies; they are set back here because no
// PerformBoolean will follow.
BooleanTool::~BooleanTool() {
    if (!m_pBodies) return;
    m_pBodies->init();
    for (ENTITY* e = m_pBodies->next(); e != nullptr; e = m_pBodies->next()) api_gi_highlight_entity(e, 0);
}

// Collects bodies on button release. The first pick starts the list and never runs the operation;
// a later pick without Shift or Control adds its body and runs it at once. For example, a click on
// A, Shift-clicks on B and C and a plain click on D combine all four. Button 3 runs it on what has
// been collected so far.
int BooleanTool::process_event(mouse_event_type type, const pick_event& event) {
    if (type != mouse_up) return 0;
    if (event.button() == 3) {
        PerformBoolean();
        return 0;
    }
    // The filter limits the pick to whole bodies, so a miss and a pick of anything else both end
    // in the bell, with the list unchanged.
    entity_test_filter bodies([](const ENTITY* e) { return is_BODY(e); });
    ENTITY* picked = nullptr;
    if (!api_gi_pick_entity(event, picked, &bodies).ok() || picked == nullptr) {
        system_bell(bell_duration_ms, bell_frequency_hz);
        return 0;
    }
    api_gi_highlight_entity(picked, 1);
    if (m_pBodies) {
        m_pBodies->add(picked);
        if (!event.shift() && !event.control()) PerformBoolean();
    } else {
        m_pBodies = std::make_unique<ENTITY_LIST>();
        m_pBodies->add(picked);
    }
    return 0;
}

void BooleanTool::PerformBoolean() {
    if (!m_pBodies) return;
    m_pBodies->init();
    for (ENTITY* e = m_pBodies->next(); e != nullptr; e = m_pBodies->next()) api_gi_highlight_entity(e, 0);
    // The operation may delete its input bodies. While m_busy is set, process_entity_deletion
    // ignores such notices, which would otherwise destroy the list that DoBoolean is still using.
    m_busy = 1;
    outcome result = DoBoolean(*m_pBodies, m_type);
    m_busy = 0;
    // The list goes before the outcome is reported, so the next pick starts a new operation
    // whether this one succeeded or failed.
    m_pBodies.reset();
    CheckOutcome(result);
}

// Deleting one collected body from elsewhere abandons the whole collection: the others lose their
// highlight and the user starts again. Entities that are not in the list have no effect.
void BooleanTool::process_entity_deletion(ENTITY* entity) {
    if (m_busy || !m_pBodies || m_pBodies->lookup(entity) < 0) return;
    // The dying entity leaves the list first, so the loop below does not touch its highlight.
    m_pBodies->remove(entity);
    m_pBodies->init();
    for (ENTITY* e = m_pBodies->next(); e != nullptr; e = m_pBodies->next()) api_gi_highlight_entity(e, 0);
    m_pBodies.reset();
}

// ---- block ---------------------------------------------------------------------------------

SolidBlockTool::~SolidBlockTool() { turn_off_rubberbanding(m_pDriver); }

void SolidBlockTool::activate() {
    m_xAxis = wcs_x_axis();
    m_yAxis = wcs_y_axis();
    m_zAxis = wcs_z_axis();
    MouseTool::activate();
}

// Cancels a block in progress, since its corners were taken with the old axes. The third axis is
// the cross product, so x (1,0,0) and y (0,1,0) give z (0,0,1); the two arguments must not be
// parallel.
void SolidBlockTool::SetAxes(const unit_vector& x_axis, const unit_vector& y_axis) {
    process_reset_event();
    m_xAxis = x_axis;
    m_yAxis = y_axis;
    m_zAxis = normalise(x_axis * y_axis);
}

int SolidBlockTool::process_event(mouse_event_type type, const pick_event& event) {
    // The second click maps onto the plane through the first corner, the third onto the line
    // through the second corner along z.
    return three_click_process_event(*this, type, event, m_state, m_corner1, m_corner2, m_zAxis);
}

int SolidBlockTool::process_position_event(const input_position& position) {
    // The parameter hides the type of the same name, hence the leading colons here and below.
    const ::position& p = position.get_position();
    if (m_state == 0) {
        m_corner1 = p;
        m_state = 1;
        turn_on_rubberbanding(m_pDriver, new rubberband_rectangle(m_corner1));
    } else if (m_state == 1) {
        turn_off_rubberbanding(m_pDriver);
        // Projected again because a caller may hand in a position that did not come through the
        // base plane mapper. The base corners then always share one plane.
        m_corner2 = proj_pt_to_plane(p, m_corner1, m_zAxis);
        m_state = 2;
        turn_on_rubberbanding(m_pDriver, new rubberband_block(m_corner1, m_corner2, m_xAxis, m_yAxis));
    } else {
        turn_off_rubberbanding(m_pDriver);
        ::position top = project_onto_line(p, m_corner2, m_zAxis);
        BODY* body = nullptr;
        // The two points are opposite corners: clicks at (0,0,0) and (4,3,0), then one at height
        // 5, give top (4,3,5). The state returns to 0 even on failure, so the next click begins a
        // new block.
        CheckOutcome(MakeBlock(m_corner1, top, body));
        m_state = 0;
    }
    return 0;
}

void SolidBlockTool::process_reset_event() {
    turn_off_rubberbanding(m_pDriver);
    m_state = 0;
}

// ---- cylinder ------------------------------------------------------------------------------

SolidCylinderTool::~SolidCylinderTool() { turn_off_rubberbanding(m_pDriver); }

void SolidCylinderTool::activate() {
    m_axis = wcs_z_axis();
    MouseTool::activate();
}

int SolidCylinderTool::process_event(mouse_event_type type, const pick_event& event) {
    // The centre serves as both roots: the base plane passes through it and the height is measured
    // along the axis from it.
    return three_click_process_event(*this, type, event, m_state, m_centre, m_centre, m_axis);
}

int SolidCylinderTool::process_position_event(const input_position& position) {
    const ::position& p = position.get_position();
    if (m_state == 0) {
        m_centre = p;
        m_state = 1;
        turn_on_rubberbanding(m_pDriver, new rubberband_circle(m_centre, rubberband_circle::CENTER_EDGE));
    } else if (m_state == 1) {
        turn_off_rubberbanding(m_pDriver);
        m_rim = proj_pt_to_plane(p, m_centre, m_axis);
        m_state = 2;
        turn_on_rubberbanding(m_pDriver, new rubberband_cylinder(m_centre, m_rim, m_axis));
    } else {
        turn_off_rubberbanding(m_pDriver);
        ::position top = project_onto_line(p, m_centre, m_axis);
        // The rim already lies in the base plane, so this is a true radius: centre (0,0,0) and rim
        // (3,4,0) give 5. Passing it for all three radii makes a cylinder rather than a cone.
        double r = (m_rim - m_centre).len();
        BODY* body = nullptr;
        CheckOutcome(MakeCylinderOrCone(m_centre, top, r, r, r, &m_rim, body));
        m_state = 0;
    }
    return 0;
}

void SolidCylinderTool::process_reset_event() {
    turn_off_rubberbanding(m_pDriver);
    m_state = 0;
}

// ---- sphere --------------------------------------------------------------------------------

SolidSphereTool::~SolidSphereTool() { turn_off_rubberbanding(m_pDriver); }

int SolidSphereTool::process_event(mouse_event_type type, const pick_event& event) {
    view3d* view = event.view();
    // Stays null in state 0 or without a view, and the mapper stack is used then. Otherwise it
    // owns the plane through the centre until the event has been handled.
    std::unique_ptr<plane_position_mapper> across;
    if (m_state == 1 && view) {
        vector toward_eye = view->viewpoint() - m_centre;
        unit_vector normal = view->is_perspective() || toward_eye.len() == 0.0 ? view->get_out()
                                                                                : normalise(toward_eye);
        across = std::make_unique<plane_position_mapper>(m_centre, normal);
    }
    return primitive_process_event(*this, type, event, across.get());
}

int SolidSphereTool::process_position_event(const input_position& position) {
    const ::position& p = position.get_position();
    if (m_state == 0) {
        m_centre = p;
        m_state = 1;
        turn_on_rubberbanding(m_pDriver, new rubberband_sphere(m_centre));
    } else {
        turn_off_rubberbanding(m_pDriver);
        BODY* body = nullptr;
        // The second click gives the radius as its distance from the centre, so (3,4,0) from the
        // origin makes a sphere of radius 5.
        CheckOutcome(MakeSphere(m_centre, (p - m_centre).len(), body));
        m_state = 0;
    }
    return 0;
}

void SolidSphereTool::process_reset_event() {
    turn_off_rubberbanding(m_pDriver);
    m_state = 0;
}
