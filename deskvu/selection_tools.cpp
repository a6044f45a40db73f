// The selection and drag tools.
#include <cstdlib>

#include "deskvu/commands.hxx"
#include "deskvu/document.hxx"
#include "deskvu/selection.hxx"
#include "deskvu/tool_classes.hxx"
#include "drawix/picking.hxx"
#include "hostkit/application.hxx"
#include "hostkit/ui_services.hxx"
#include "solcore/topology.hxx"
#include "tool_helpers.hxx"

namespace {
// A null filter stands for no restriction: picking passes it on as it is, and the window branch of
// process_event then takes every entity found.
std::unique_ptr<entity_filter> filter_of(SelectionTool::SelectionType type) {
    switch (type) {
        case SelectionTool::BODIES:
            return std::make_unique<entity_test_filter>([](const ENTITY* e) { return is_BODY(e); });
        case SelectionTool::FACES:
            return std::make_unique<entity_test_filter>([](const ENTITY* e) { return is_FACE(e); });
        case SelectionTool::VERTICES:
            return std::make_unique<entity_test_filter>([](const ENTITY* e) { return is_VERTEX(e); });
        default:
            return nullptr;
    }
}

ENTITY* picked_entity(const pick_event& event, const entity_filter* filter) {
    ENTITY* entity = nullptr;
    if (!api_gi_pick_entity(event, entity, filter).ok()) return nullptr;
    return entity;
}

// The move is the difference of the two positions: from (1, 2, 0) to (4, 2, 0) shifts the entities
// by (3, 0, 0).
void drag_by(ENTITY_LIST& entities, const position& from, const position& to) {
    TransformEntities(entities, translate_transf(to - from));
}
} // namespace

SelectionTool::SelectionTool(SelectionType type, unsigned menu_resource, int allow_drag, int allow_window)
    : m_pFilter(filter_of(type)),
      m_allowDrag(allow_drag),
      m_allowWindow(allow_window),
      m_type(type),
      m_menuResource(menu_resource) {}

// Ending the rubberbanding here keeps a driver from outliving the tool when it is destroyed
// between press and release.
SelectionTool::~SelectionTool() { TurnOffRubberbanding(); }

void SelectionTool::TurnOffRubberbanding() { turn_off_rubberbanding(m_pDriver); }

// A press picks and sets up a drag or a window, a move leaves the running driver alone, and the
// release either moves the selection or changes what is in it.
int SelectionTool::process_event(mouse_event_type type, const pick_event& event) {
    if (type != mouse_move) TurnOffRubberbanding();
    if (event.button() == 3) {
        // The context menu opens when the button is released, once per click; the host's
        // menu sink shows it and returns at once.
        CMenu menu;
        if (type == mouse_up && menu.LoadMenu(m_menuResource))
            if (CMenu* popup = menu.GetSubMenu(0))
                popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, event.x(), event.y(), AfxGetMainWnd());
        return 0;
    }
    CVornSelection* selection = selection_of(event);
    if (selection == nullptr) return 0;
    if (type == mouse_down) {
        ENTITY* picked = picked_entity(event, m_pFilter.get());
        m_dragging = 0;
        // Every press is where a gesture begins: the release measures its movement from here,
        // also for a Shift-click on a selected entity (whose press starts neither a drag nor
        // a window).
        m_firstEvent = event;
        if (m_allowDrag && picked && selection->Contains(picked)) {
            input_position position;
            // The driver gets a pointer to the selection's own list. If the press can't be mapped
            // to a position, m_dragging stays 0 and the release is handled as a click.
            if (map_position(event, position, 0, nullptr)) {
                m_dragOrigin = position.get_position();
                turn_on_rubberbanding(m_pDriver, new rubberband_drag(selection->GetEntityList(), m_dragOrigin));
                m_dragging = 1;
            }
        } else if (m_allowWindow) {
            turn_on_rubberbanding(m_pDriver, new rubberband_window(event));
            m_firstEvent = event;
        }
        return 0;
    }
    if (type != mouse_up) return 0;
    if (m_dragging) {
        m_dragging = 0;
        input_position position;
        if (map_position(event, position, 0, nullptr)) {
            drag_by(*selection->GetEntityList(), m_dragOrigin, position.get_position());
            selection->SetHighlight(1);
        }
        return 0;
    }
    ENTITY_LIST candidates;
    int aperture_x = 0, aperture_y = 0;
    get_pick_aperture(aperture_x, aperture_y);
    // Movement up to the pick aperture still counts as a click: with an aperture of 3 and a press
    // at x = 100, a release at 103 picks and one at 104 counts as moved.
    bool moved = std::abs(event.x() - m_firstEvent.x()) > aperture_x ||
                 std::abs(event.y() - m_firstEvent.y()) > aperture_y;
    // A window needs both corners in one view; a release in another view, or with windows not
    // allowed, picks at the release point instead.
    if (moved && m_allowWindow && event.view() == m_firstEvent.view()) {
        ENTITY_LIST inside;
        api_gi_pick_in_region(event.view(), m_firstEvent.x(), m_firstEvent.y(), event.x(), event.y(), inside);
        inside.init();
        // The region search is given no filter, so its result is tested here.
        for (ENTITY* e = inside.next(); e != nullptr; e = inside.next())
            if (m_pFilter == nullptr || m_pFilter->test(e)) candidates.add(e);
    } else if (ENTITY* picked = picked_entity(event, m_pFilter.get())) {
        candidates.add(picked);
    }
    bool toggling = event.shift() || event.control();
    // Highlighting goes off first because it walks the list that Clear throws away. A plain click
    // that hits nothing leaves the selection empty.
    if (!toggling && !selection->IsEmpty()) {
        selection->SetHighlight(0);
        selection->Clear();
    }
    candidates.init();
    for (ENTITY* e = candidates.next(); e != nullptr; e = candidates.next()) {
        // With Shift or Ctrl held, an entity already in the selection leaves it and others join;
        // without them each candidate joins.
        if (toggling && selection->Contains(e)) {
            selection->Remove(e);
            api_gi_highlight_entity(e, 0);
        } else {
            selection->Add(e);
            api_gi_highlight_entity(e, 1);
        }
    }
    return 0;
}

DragTool::~DragTool() { turn_off_rubberbanding(m_pDriver); }

// Nothing is picked here: a left press anywhere takes hold of the whole selection, and
// m_pSelection carries it to the release.
int DragTool::process_event(mouse_event_type type, const pick_event& event) {
    if (event.button() == 3) return MouseTool::process_event(type, event);
    input_position position;
    if (type == mouse_down) {
        m_pSelection = selection_of(event);
        if (m_pSelection && !m_pSelection->IsEmpty() && map_position(event, position, 0, nullptr)) {
            m_dragOrigin = position.get_position();
            turn_on_rubberbanding(m_pDriver, new rubberband_drag(m_pSelection->GetEntityList(), m_dragOrigin));
        }
    } else if (type == mouse_up) {
        turn_off_rubberbanding(m_pDriver);
        if (m_pSelection && !m_pSelection->IsEmpty() && map_position(event, position, 0, nullptr))
            drag_by(*m_pSelection->GetEntityList(), m_dragOrigin, position.get_position());
    }
    return 0;
}
