// Picking by ray among the displayed entities: boxes first, then the true geometry (the ray
// against each face's surface with the intersectors, kept when the point lies in the face),
// within the pick aperture of the event's view.
#pragma once

#include "drawix/export.hxx"

#include "drawix/input_handlers.hxx"
#include "solcore/application_services.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/outcome.hxx"

class EDGE;
class VERTEX;
class view3d;

// The nearest face along the ray; the faces hit, nearest first.
DRAWIX_API outcome api_gi_pick_faces(const pick_event& event, ENTITY_LIST& faces);
// The top-level entity of the nearest face or edge hit.
DRAWIX_API outcome api_gi_pick_entity(const pick_event& event, ENTITY*& entity, const entity_filter* filter = nullptr);
DRAWIX_API outcome api_gi_pick_edge(const pick_event& event, EDGE*& edge);
// The displayed top-level entities whose boxes project inside the pixel rectangle.
DRAWIX_API outcome api_gi_pick_in_region(view3d* view, int x1, int y1, int x2, int y2, ENTITY_LIST& entities);
// The pick ray of an event.
DRAWIX_API outcome api_gi_pick_ray(const pick_event& event, pick_ray& ray);
// The edge nearest the ray within the aperture, with the ray (entity null when none); when a
// list is given, only edges of its entities; a filter may refuse edges.
DRAWIX_API entity_with_ray pick_edge_with_ray(const pick_event& event, const entity_filter* filter,
                                              const ENTITY_LIST* list);
// The vertex of the listed entities (or of every displayed one) nearest the ray within the
// aperture; null when none.
DRAWIX_API VERTEX* pick_vertex(const pick_event& event, const pick_ray& ray, const entity_filter* filter,
                               const ENTITY_LIST* list);
// The distance from the ray within which a pick finds a point: half the aperture in model
// units of the event's view (resabs-based without a view).
DRAWIX_API double pick_tolerance(const pick_event& event);
