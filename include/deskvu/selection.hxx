// The selection of a document: the selected entities, stored and loaded on their own through
// an archive.
#pragma once

#include "deskvu/export.hxx"

#include "hostkit/object.hxx"
#include "solcore/entity_list.hxx"

class DESKVU_API CVornSelection : public CObject {
    HOST_DECLARE_RUNTIME(CVornSelection)
  public:
    CVornSelection();
    ~CVornSelection() override;
    CVornSelection(const CVornSelection&) = delete;
    CVornSelection& operator=(const CVornSelection&) = delete;

    int Add(ENTITY* entity);
    int Remove(ENTITY* entity);
    void Clear();
    int Contains(ENTITY* entity);
    int IsEmpty();
    int GetCount();
    ENTITY_LIST* GetEntityList();
    void SetHighlight(int on);
    // Loading replaces the selection by the entities read; storing writes the selected
    // entities (nothing for an empty selection). A failure throws CArchiveException.
    void Serialize(CArchive& archive) override;
    // Called by the document after it filled the list itself.
    void SetCount(int count) { m_count = count; }

  private:
    ENTITY_LIST* m_list;
    int m_count;
};
