// The document: construction from the host's document, its part with callbacks, the current
// document, entity operations, undo and redo, clearing the selection and deleting contents.
#include "deskvu/document.hxx"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "deskvu/selection.hxx"
#include "deskvu/tools.hxx"
#include "drawix/input_handlers.hxx"
#include "hostkit/application.hxx"
#include "hostkit/ui_services.hxx"
#include "scenor/part_manager.hxx"
#include "solcore/copy.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/topology_queries.hxx"

HOST_IMPLEMENT_RUNTIME(CVornDoc, CObject, 0xFFFF, nullptr)

unsigned CVornDoc::m_cfVorn = 0;
DefCamTypes CVornDoc::DefaultCamera = DefCamFitted;

namespace {

CVornDoc* current_document = nullptr;

// Bit 1 of a part's flags: the document owns the part, so DeletePart leaves it alone.
constexpr unsigned part_owned_by_document = 1u << 1;

// A real as "%lg" reads one (leading blanks, then the longest number), refused when it overflows
// or is not finite.
bool parse_real(const char* text, double& value) {
    if (text == nullptr) return false;
    errno = 0;
    char* end = nullptr;
    double parsed = std::strtod(text, &end);
    if (end == text || errno == ERANGE || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

// Each document's part reads its settings from the host's profile, section "VORN".
void apply_profile_settings(PART* part) {
    CWinApp* app = AfxGetApp();
    int save_scale = app ? app->GetProfileInt("VORN", "SaveScale", 1) : 1;
    if (save_scale) part->SetSaveScale(1);
    CString units = app ? app->GetProfileString("VORN", "Units", "") : CString();
    if (units.IsEmpty()) {
        CString scale_text = app ? app->GetProfileString("VORN", "Scale", "") : CString();
        double scale = 0.0;
        // A scale that is not a positive number is refused: model-to-millimetre conversions
        // divide by it.
        if (parse_real(scale_text, scale) && scale > 0.0) part->SetUnitsScale(scale, 1);
    } else {
        part->SetPartUnits(units, 1);
    }
}

} // namespace

CVornDoc* CurrentVornDoc() { return current_document; }

CVornDoc::CVornDoc(CDocument* host) : m_pHost(host) {
    if (m_cfVorn == 0) m_cfVorn = RegisterClipboardFormat("CF_VORN");
    PART* part = nullptr;
    CheckOutcome(CreatePart(1009, part));
    m_pPart = part;
    if (m_pPart) {
        m_pPart->set_flags(m_pPart->flags() | part_owned_by_document);
        apply_profile_settings(m_pPart);
        Activate();
        m_pEntityCallback = new CEntityCallback(this);
        m_pPart->add_callback(m_pEntityCallback);
        m_itemsStale = 0;
    }
    if (m_pHost) m_pHost->SetModifiedFlag(false);
    m_autoDisplay = 1;
    m_pSelection = new CVornSelection;
    AfxOleLockApp();
}

CVornDoc::~CVornDoc() {
    delete m_pSelection;
    m_pSelection = nullptr;
    if (m_pPart) {
        m_pPart->set_flags(m_pPart->flags() & ~part_owned_by_document);
        DeletePart(m_pPart);
    }
    if (m_pViewCallback) {
        get_view_callback_list().remove(m_pViewCallback);
        delete m_pViewCallback;
    }
    DropDefaultCamera();
    while (m_pFirstContext) {
        rendering_context* next = m_pFirstContext->next();
        delete m_pFirstContext;
        m_pFirstContext = next;
    }
    AfxOleUnlockApp();
    // The command functions must not reach a document that is gone.
    if (current_document == this) current_document = nullptr;
}

outcome CVornDoc::CreatePart(unsigned size, PART*& part) {
    part = nullptr;
    HASHTABLE_PART* made = nullptr;
    render_roll_cb* roll = nullptr;
    err_mess_type code = catch_error([&] {
        made = new HASHTABLE_PART(size == 0 ? 1009 : size, 1);
        if (part_history_on()) made->attach_history_stream();
        if (ActivePart() == nullptr) ActivePart(made);
        auto* handler = new render_entity_handler(this, nullptr);
        made->set_callback(new render_entity_cb(handler));
        roll = new render_roll_cb(handler);
        get_roll_callback_list().add(roll);
    });
    if (code != 0) {
        if (roll) get_roll_callback_list().remove(roll);
        delete roll;
        delete made;
        return outcome(code);
    }
    m_rollCallbacks.emplace_back(made, roll);
    if (m_pRollCallback == nullptr) m_pRollCallback = roll;
    part = made;
    return outcome();
}

void CVornDoc::DeletePart(PART* part) {
    if (part == nullptr || (part->flags() & part_owned_by_document)) return;
    set_part_delete_flag(1);
    // The roll callback made with the part shares the part's handler: it goes with the part.
    for (auto it = m_rollCallbacks.begin(); it != m_rollCallbacks.end(); ++it) {
        if (it->first != part) continue;
        get_roll_callback_list().remove(it->second);
        if (m_pRollCallback == it->second) m_pRollCallback = nullptr;
        delete it->second;
        m_rollCallbacks.erase(it);
        break;
    }
    if (ActivePart() == part) ActivePart(nullptr);
    // The tools hear that the part's entities go, so that none keeps one it picked (a Boolean
    // waiting for its tool holds its blank).
    ENTITY_LIST going;
    part->get_entities(going, nullptr);
    going.init();
    for (ENTITY* entity = going.next(); entity != nullptr; entity = going.next()) notify_entity_deletion(entity);
    delete part;
    if (part == m_pPart) m_pPart = nullptr;
    set_part_delete_flag(0);
}

void CVornDoc::Activate() {
    if (m_pPart) ActivePart(m_pPart);
    current_document = this;
}

void CVornDoc::AddEntity(ENTITY* entity) {
    if (m_pPart) m_pPart->add(entity);
}

void CVornDoc::ModifyEntity(ENTITY* entity) {
    if (m_pPart == nullptr) return;
    m_pPart->set_modified(1);
    m_pPart->update(entity);
}

void CVornDoc::CreateEntityCB(ENTITY* entity) {
    if (!m_autoDisplay) return;
    for (rendering_context* c = m_pFirstContext; c; c = c->next()) c->add(entity, 1);
}
void CVornDoc::DeleteEntityCB(ENTITY* entity) {
    for (rendering_context* c = m_pFirstContext; c; c = c->next()) c->remove(entity);
}
void CVornDoc::UpdateEntityCB(ENTITY* entity) {
    for (rendering_context* c = m_pFirstContext; c; c = c->next()) c->update(entity);
}
void CVornDoc::RollEntityCB(ENTITY* entity) {
    for (rendering_context* c = m_pFirstContext; c; c = c->next()) c->roll(entity);
}

void CVornDoc::SetModifiedFlag(int modified) {
    if (m_pHost) m_pHost->SetModifiedFlag(modified != 0);
}

int CVornDoc::IsEmbedded() const {
    auto* server = dynamic_cast<COleServerDoc*>(m_pHost);
    return server ? server->IsEmbedded() : 0;
}

int CVornDoc::IsInPlaceActive() const {
    auto* server = dynamic_cast<COleServerDoc*>(m_pHost);
    return server ? server->IsInPlaceActive() : 0;
}

int CVornDoc::IsLinkable() const { return m_pHost && !m_pHost->IsModified() && !m_pHost->GetPathName().IsEmpty(); }

double CVornDoc::GetUnitsScale() const { return m_pPart ? m_pPart->UnitsScale() : 1.0; }
void CVornDoc::SetUnitsScale(double scale, int mark) {
    if (m_pPart) m_pPart->SetUnitsScale(scale, mark);
}
const char* CVornDoc::GetUnits() const { return m_pPart ? m_pPart->PartUnits() : "unknown"; }
void CVornDoc::SetUnits(const char* units, int mark) {
    if (m_pPart) m_pPart->SetPartUnits(units, mark);
}
double CVornDoc::ModelToMM(double value) const { return value * GetUnitsScale(); }
double CVornDoc::MMToModel(double value) const { return value / GetUnitsScale(); }
int CVornDoc::CheckOutcome(const outcome& result) { return ::CheckOutcome(result); }

int CVornDoc::OnNewDocument() {
    DeleteContents();
    DropDefaultCamera();
    return 1;
}

void CVornDoc::OnComplete(const char* path) {
    if (m_pHost) m_pHost->SetModifiedFlag(false);
    if (m_pPart) {
        m_pPart->set_modified(0);
        m_pPart->set_name(path);
    }
}

void CVornDoc::OnShowViews(int show) {
    if (m_pViewCallback) m_pViewCallback->Activate(show);
}

void CVornDoc::OnEditUndo() {
    int rolled = 0;
    api_pm_roll_n_states(nullptr, -1, rolled);
    InvalidateViews();
}

void CVornDoc::OnEditRedo() {
    int rolled = 0;
    api_pm_roll_n_states(nullptr, 1, rolled);
    InvalidateViews();
}

void CVornDoc::OnUpdateEditUndo(CCmdUI* command) {
    if (command) command->Enable(can_roll_back(nullptr));
}

void CVornDoc::OnUpdateEditRedo(CCmdUI* command) {
    if (command) command->Enable(can_roll_forward(nullptr));
}

void CVornDoc::OnEditClear() {
    outcome result;
    start_delta_state();
    if (m_pEntityCallback) m_pEntityCallback->SetIgnore(1);
    ENTITY_LIST selected;
    if (m_pSelection) selected.add(*m_pSelection->GetEntityList());
    err_mess_type code = catch_error([&] {
        // A selected face goes with its selected body: only what is still a top-level entity of
        // the model is deleted, so nothing is deleted twice.
        selected.init();
        for (ENTITY* e = selected.next(); e != nullptr && result.ok(); e = selected.next())
            if (!e->is_lost() && is_toplevel(e)) result = api_del_entity(e);
    });
    if (code != 0) result = outcome(code);
    // The step is closed on every path: a failure rolls the deletions back.
    note_delta_state(result);
    CheckOutcome(result);
    if (m_pEntityCallback) m_pEntityCallback->SetIgnore(0);
    InvalidateViews();
    if (m_pSelection) m_pSelection->Clear();
}

void CVornDoc::OnUpdateEditCutCopy(CCmdUI* command) {
    if (command == nullptr) return;
    bool enable = m_pSelection && !m_pSelection->IsEmpty();
    if (enable) {
        ENTITY_LIST* list = m_pSelection->GetEntityList();
        list->init();
        for (ENTITY* e = list->next(); e != nullptr && enable; e = list->next()) enable = is_toplevel(e);
    }
    command->Enable(enable);
}

void CVornDoc::DeleteContents() {
    DropDefaultCamera();
    if (m_pSelection) m_pSelection->Clear();
    if (m_pEntityCallback) m_pEntityCallback->SetIgnore(1);
    int level = 0;
    bool open = false;
    err_mess_type code = catch_error([&] {
        api_pm_start_state(level);
        open = true;
        if (m_pPart) m_pPart->clear();
        open = false;
        api_pm_note_state(outcome(), level);
        api_pm_delete_all_states(nullptr);
    });
    // The state is closed on every path.
    if (open) api_pm_note_state(outcome(code ? code : kernel_api_errmod.message_code(0)), level);
    if (m_pEntityCallback) m_pEntityCallback->SetIgnore(0);
}
