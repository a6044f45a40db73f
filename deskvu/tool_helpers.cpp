// Helpers shared by the tools.
#include "tool_helpers.hxx"

#include "deskvu/document.hxx"
#include "deskvu/view.hxx"
#include "drawix/display.hxx"
#include "drawix/picking.hxx"
#include "drawix/views.hxx"
#include "solcore/topology.hxx"

// Keeps each tool's rubber-band pointer in step with the active driver set, and finds edges,
// documents and projected points for tool events. Switching a driver on first switches the old one
// off, so a tool's pointer stands for one driver at most. Clearing the pointer makes repeated
// switching off harmless.
void turn_off_rubberbanding(rubberband_driver*& driver) {
    if (driver) rb_remove_driver(driver);
    driver = nullptr;
}

void turn_on_rubberbanding(rubberband_driver*& driver, rubberband_driver* made) {
    turn_off_rubberbanding(driver);
    driver = made;
    rb_add_driver(made);
}

bool pick_curve(const pick_event& event, entity_with_ray& picked) {
    EDGE* edge = nullptr;
    if (!api_gi_pick_edge(event, edge).ok() || edge == nullptr) return false;
    api_gi_highlight_entity(edge, 1);
    pick_ray ray;
    if (!api_gi_pick_ray(event, ray).ok()) return false;
    picked = entity_with_ray(edge, ray);
    return true;
}

CVornDoc* document_of(const pick_event& event) {
    view3d* view = event.view();
    // Only a framework view's 3D view carries the framework view as its data.
    if (view == nullptr || (view->flags() & 2u) == 0 || view->application_data() == nullptr) return nullptr;
    // The cast holds because CVornView's constructor sets flag bit 1 and stores itself as the
    // data.
    return static_cast<CVornView*>(view->application_data())->GetDocument();
}

CVornSelection* selection_of(const pick_event& event) {
    CVornDoc* document = document_of(event);
    return document ? document->GetSelection() : nullptr;
}

position project_onto_line(const position& p, const position& root, const unit_vector& direction) {
    // With a unit direction the dot product is the distance along the line: p (7,7,5), root
    // (4,3,0) and z give (4,3,5).
    return root + ((p - root) % direction) * direction;
}
