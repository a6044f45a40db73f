// The tool stack and the mouse-tool protocol: the host's functions that push, pop and set
// tools and position mappers, the tool base MouseTool, the snapping mapper EdgePositionMapper
// and CheckOutcome, which reports a failed command in a message box.
#pragma once

#include "deskvu/export.hxx"

#include "drawix/input_handlers.hxx"
#include "solcore/outcome.hxx"

class DESKVU_API MouseTool : public input_event_handler {
  public:
    MouseTool() = default;
    MouseTool(const MouseTool&) = default;
    MouseTool& operator=(const MouseTool&) = default;
    ~MouseTool() override;
    // A left-button down mapped to a model position goes to process_position_event; every
    // other event returns 1 untouched.
    int process_event(mouse_event_type type, const pick_event& event) override;
    // Shows the tool's prompt.
    void activate() override;
    virtual void ShowPrompt();
};

// Snaps picks to edges: Shift and Control to the point of the edge nearest the ray (type 101),
// Shift to a vertex of the edge (100), Control to the edge's midpoint (102); no key passes on.
class DESKVU_API EdgePositionMapper : public position_mapper {
  public:
    ~EdgePositionMapper() override;
    EMappingStatus map_position(const pick_event& event, input_position& position, int flag) override;
};

inline constexpr int EDGE_VERTEX_POSITION = 100;
inline constexpr int EDGE_NEAREST_POSITION = 101;
inline constexpr int EDGE_MIDPOINT_POSITION = 102;

DESKVU_API void ToolsInit();
DESKVU_API void ToolsExit();
DESKVU_API void ClearAllTools();
DESKVU_API void PushTool(input_event_handler* handler, unsigned long tag);
DESKVU_API void PopTool(input_event_handler* handler);
DESKVU_API void SetTool(input_event_handler* handler, unsigned long tag);
DESKVU_API unsigned long CurrentTool();
DESKVU_API int IsCurrentTool(unsigned long tag);
DESKVU_API int IsActiveTool(unsigned long tag);
DESKVU_API void PushPositionMapper(position_mapper* mapper, unsigned int tag);
DESKVU_API void PopPositionMapper();
DESKVU_API int IsCurrentPositionMapper(unsigned long tag);
DESKVU_API void SetPrompt(unsigned long prompt);
// 1 for success; otherwise shows the kernel's message for the error ("VORN Error", error
// icon, no owner) and returns 0.
DESKVU_API int CheckOutcome(const outcome& result);
// Deletes a tool that has taken itself off the stack: at once outside event handling, after
// the event being handled otherwise (so that the tool's own code may still return).
DESKVU_API void DeleteTool(input_event_handler* handler);
