// The brackets that make each command one step of the part's history, and the record of new
// and changed entities in the current document's part.
#include "deskvu/commands.hxx"

#include <string>

#include "deskvu/document.hxx"
#include "deskvu/tools.hxx"
#include "hostkit/ui_services.hxx"
#include "solcore/history.hxx"

void StartEntityCreation() { start_delta_state(); }
void StartEntityModification() { start_delta_state(); }

void RecordEntity(ENTITY* entity) {
    if (entity == nullptr) return;
    if (CVornDoc* document = CurrentVornDoc()) document->AddEntity(entity);
}

void UpdateEntity(ENTITY* entity) {
    if (CVornDoc* document = CurrentVornDoc()) document->ModifyEntity(entity);
}

void EndEntityCreation(ENTITY* entity, const outcome& result) {
    EndEntityCreation2(entity, result);
    if (CVornDoc* document = CurrentVornDoc()) document->CheckOutcome(result);
}

void EndEntityCreation2(ENTITY* entity, const outcome& result) {
    if (result.ok() && entity) RecordEntity(entity);
    note_delta_state(result);
}

void EndEntityModification2(ENTITY* entity, const outcome& result) {
    if (entity && result.ok()) UpdateEntity(entity);
    note_delta_state(result);
}

void EndEntityModification(ENTITY* entity, const outcome& result) {
    EndEntityModification2(entity, result);
    // The failure is shown, not raised: no exception may leave a command for the host.
    CheckOutcome(result);
}

void ShowLastError() {
    std::string text = system_error_text(GetLastError());
    MessageBox(nullptr, text.c_str(), "Error", MB_ICONINFORMATION);
}
