// Helpers shared by the tools: turning a tool's rubber-band driver off, picking a curve with
// its ray, the document and selection under an event, and projections.
#pragma once

#include "drawix/input_handlers.hxx"
#include "drawix/rubberband.hxx"
#include "solcore/picks.hxx"
#include "solcore/values.hxx"

class CVornDoc;
class CVornSelection;

// Removes the driver from the active set (which releases it) and forgets it.
void turn_off_rubberbanding(rubberband_driver*& driver);
// Adds a new driver to the active set and keeps it as the tool's.
void turn_on_rubberbanding(rubberband_driver*& driver, rubberband_driver* made);
// Picks an edge under the event: highlighted, with the event's ray; false when nothing is
// picked (nothing changes then).
bool pick_curve(const pick_event& event, entity_with_ray& picked);
// The framework document of the event's view, and its selection (null when none).
CVornDoc* document_of(const pick_event& event);
CVornSelection* selection_of(const pick_event& event);
// The projection of p onto the line through `root` along `direction`.
position project_onto_line(const position& p, const position& root, const unit_vector& direction);
