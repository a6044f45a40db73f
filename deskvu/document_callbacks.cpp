// The document's callbacks: entity events of the part, rolls, and the watched view of an
// embedded document.
#include "deskvu/document.hxx"

#include "deskvu/selection.hxx"
#include "drawix/input_handlers.hxx"

// Carries the events of a part, of a roll and of a view's camera into the document.
// render_entity_cb translates the event numbers of a part for render_entity_handler, which passes
// plain creations, deletions and updates straight to the document's rendering contexts, while
// rolled entities wait in roll_entities_ until after_roll. CVornDoc::CreatePart gives that handler
// to a render_roll_cb as well, so both callbacks work on one list. CEntityCallback tracks the
// modified mark, stale items and the selection instead, and CViewCallback does the same for camera
// changes in the one view it watches.
CEntityCallback::CEntityCallback(CVornDoc* document) : m_pDoc(document) {}

CEntityCallback::~CEntityCallback() {
    // The document forgets this callback only if it still points at it; another callback
    // registered since then stays in place.
    if (m_pDoc && m_pDoc->GetEntityCallback() == this) m_pDoc->ClearEntityCallback();
}

void CEntityCallback::execute(int type, ENTITY* entity) {
    // The document sets m_ignore around its own bulk deletions and clears the selection as a whole
    // there, so the selection is not edited entity by entity.
    if (m_ignore || m_pDoc == nullptr) return;
    m_pDoc->SetModifiedFlag(1);
    m_pDoc->MarkItemsStale();
    if ((type == 1 || type == 2) && m_pDoc->GetSelection()) m_pDoc->GetSelection()->Remove(entity);
}

render_entity_handler::render_entity_handler(CVornDoc* document, entity_notification_handler* extension)
    : m_pDoc(document), m_extension(extension ? extension : get_gi_entity_handler()) {}

void render_entity_handler::create_entity(ENTITY* entity) {
    if (m_pDoc) m_pDoc->CreateEntityCB(entity);
}
void render_entity_handler::delete_entity(ENTITY* entity) {
    if (m_pDoc) m_pDoc->DeleteEntityCB(entity);
}
void render_entity_handler::update_entity(ENTITY* entity) {
    if (m_pDoc) m_pDoc->UpdateEntityCB(entity);
}

void render_entity_handler::roll_create(ENTITY* entity) {
    entity_notification_handler::roll_create(entity);
    m_extension->remove_roll_entity(entity);
}

void render_entity_handler::before_roll() {
    entity_notification_handler::before_roll();
    m_extension->before_roll();
}

void render_entity_handler::after_roll() {
    for (int i = 0; i < roll_entities_.count(); ++i) {
        ENTITY* entity = roll_entities_[i];
        // Entries removed from the list remain as LIST_ENTRY_DELETED marks, which are no entities
        // and must not reach the contexts.
        if (entity == LIST_ENTRY_DELETED || entity == nullptr) continue;
        if (m_pDoc) m_pDoc->RollEntityCB(entity);
        // The entity has been handled through the document, so it leaves the extension's list
        // before the extension's own after_roll runs below.
        m_extension->remove_roll_entity(entity);
    }
    m_extension->after_roll();
}

// The handler is owned here, while render_roll_cb merely borrows it. DeletePart therefore
// unregisters and deletes the roll callback before it deletes the part.
render_entity_cb::~render_entity_cb() { delete m_handler; }

void render_entity_cb::execute(int type, ENTITY* entity) {
    if (m_handler == nullptr || type > 6 || type < 0) return;
    // The tools hear of entities that leave the model (removed, rolled away, cleared), so
    // that none keeps a picked entity that is gone.
    if (entity && (type == 1 || type == 3 || type == 5)) notify_entity_deletion(entity);
    switch (type) {
        case 0:
            m_handler->create_entity(entity);
            break;
        case 1:
        case 5:
            m_handler->delete_entity(entity);
            break;
        case 2:
            m_handler->roll_create(entity);
            break;
        case 3:
            m_handler->roll_delete(entity);
            break;
        case 4:
            m_handler->roll_update(entity);
            break;
        case 6:
            m_handler->update_entity(entity);
            break;
        default:
            break;
    }
}

void render_roll_cb::execute(int type) {
    if (m_handler == nullptr) return;
    if (type == 0) m_handler->before_roll();
    if (type == 1) m_handler->after_roll();
}

void CViewCallback::execute(int type, view3d* view) {
    // Only a change of the view's camera changes the item; a redraw or the view's end does not.
    if (type != VIEW_CAMERA_CHANGED || !m_active || view != m_view || m_pDoc == nullptr) return;
    m_pDoc->SetModifiedFlag(1);
    m_pDoc->MarkCameraResized();
    m_pDoc->MarkItemsStale();
    // A default camera that exists follows the view by copy; without one, none is created here,
    // and GetDefaultCamera builds it when it is first needed.
    if (m_pDoc->HasDefaultCamera()) m_pDoc->SetDefaultCamera(&view->camera());
}
