// The selection of a document and its storage through an archive.
#include "deskvu/selection.hxx"

#include "deskvu/storage.hxx"
#include "drawix/display.hxx"
#include "hostkit/files.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/save_restore.hxx"

namespace {
CObject* make_selection() { return new CVornSelection; }
} // namespace

HOST_IMPLEMENT_RUNTIME(CVornSelection, CObject, 1, &make_selection)

CVornSelection::CVornSelection() : m_list(new ENTITY_LIST), m_count(0) {}
CVornSelection::~CVornSelection() { delete m_list; }

// The lookup gives a negative index for an absent entity, so a null or a repeat leaves the list
// and m_count alone: adding the same entity twice to an empty selection returns 1 both times.
int CVornSelection::Add(ENTITY* entity) {
    if (entity && m_list->lookup(entity) < 0) {
        m_list->add(entity);
        ++m_count;
    }
    return m_count;
}

int CVornSelection::Remove(ENTITY* entity) {
    if (entity && m_list->remove(entity) >= 0) --m_count;
    return m_count;
}

// The list object itself is replaced, so a pointer taken earlier from GetEntityList is dead after
// this call and has to be fetched again.
void CVornSelection::Clear() {
    delete m_list;
    m_list = new ENTITY_LIST;
    m_count = 0;
}

int CVornSelection::Contains(ENTITY* entity) { return m_list->lookup(entity) >= 0; }
int CVornSelection::IsEmpty() { return m_count == 0; }
int CVornSelection::GetCount() { return m_count; }
ENTITY_LIST* CVornSelection::GetEntityList() { return m_list; }

void CVornSelection::SetHighlight(int on) {
    if (m_count <= 0) return;
    m_list->init();
    for (ENTITY* e = m_list->next(); e != nullptr; e = m_list->next()) api_gi_highlight_entity(e, on);
}

void CVornSelection::Serialize(CArchive& archive) {
    CFile* file = archive.GetFile();
    if (file == nullptr) throw CArchiveException(CArchiveException::generic);
    MfcFile stream(file);
    outcome result;
    if (archive.IsLoading()) {
        Clear();
        result = api_restore_entity_list_file(&stream, *m_list);
        // The count is taken from the list before the result is checked, so the two agree even
        // when a failed restore throws below; the old selection is gone by then.
        m_count = m_list->iteration_count();
    } else if (m_count > 0) {
        result = api_save_entity_list_file(&stream, *m_list);
        // A failed flush turns a good save into a failed result, so it throws below.
        if (result.ok() && !stream.flush())
            result = outcome(kernel_api_errmod.message_code(0), "the file refused the data");
    }
    if (!result.ok()) throw CArchiveException(CArchiveException::generic);
}
