// Storing documents: the part's binary save through the host's archive and the clipboard, and
// text part files (".zbt"). Text files are written to a temporary file beside the target and
// renamed over it only when complete, so that a failed save never loses the file there was.
#include "deskvu/document.hxx"

#include <cstdio>
#include <memory>
#include <string>

#include "deskvu/selection.hxx"
#include "deskvu/storage.hxx"
#include "deskvu/tools.hxx"
#include "hostkit/ui_services.hxx"
#include "scenor/part_manager.hxx"
#include "solcore/kernel_errors.hxx"

namespace {

// Whether the path names a text part file: its last four characters are ".zbt" in any case.
bool is_text_part_file(const char* path) {
    if (path == nullptr) return false;
    CString text(path);
    return text.GetLength() >= 4 && text.Right(4).CompareNoCase(".zbt") == 0;
}

void print_and_clear_warnings() {
    for (err_mess_type code : get_warnings()) print_warning_mess(code, stdout);
    init_warnings();
}

// Displays what was loaded when the document displays new entities at once.
void display_loaded(const ENTITY_LIST& list, int auto_display) {
    if (!auto_display) return;
    list.init();
    for (ENTITY* e = list.next(); e != nullptr; e = list.next()) api_gi_display_entity(e, nullptr);
}

struct file_closer {
    void operator()(std::FILE* fp) const {
        if (fp) std::fclose(fp);
    }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

} // namespace

void CVornDoc::Serialize(CArchive& archive) {
    CFile* file = archive.GetFile();
    if (file == nullptr) return;
    if (archive.IsStoring()) {
        // A failed save is the archive's exception, and the part stays marked modified.
        if (!SaveFile(file, nullptr)) throw CArchiveException(CArchiveException::generic);
        if (m_pPart) m_pPart->set_modified(0);
    } else if (!LoadFile(file, nullptr)) {
        throw CArchiveException(CArchiveException::generic);
    }
}

int CVornDoc::SaveFile(CFile* file, CVornSelection* selection) {
    if (m_pPart == nullptr || file == nullptr) return 0;
    MfcFile stream(file);
    outcome result;
    if (selection) {
        UpdateDefaultCamera(nullptr);
        // The camera travels with the selection in a list of its own: the selection's list is
        // not changed (a later cut must not delete the camera).
        if (!selection->IsEmpty()) {
            ENTITY_LIST saved(*selection->GetEntityList());
            if (VORN_CAMERA* camera = FindCamera()) saved.add(camera);
            result = m_pPart->save_selection(saved, &stream, 1, 0);
        }
    } else {
        if (m_cameraResized) UpdateDefaultCamera(nullptr);
        result = m_pPart->save(&stream, 0);
    }
    if (result.ok() && !stream.flush())
        result = outcome(kernel_api_errmod.message_code(0), "the file refused the data");
    return result.ok() ? 1 : 0;
}

int CVornDoc::LoadFile(CFile* file, CVornSelection* selection) {
    if (m_pPart == nullptr || file == nullptr) return 0;
    if (m_pEntityCallback) m_pEntityCallback->SetIgnore(1);
    int level = 0;
    api_pm_start_state(level);
    ENTITY_LIST local;
    ENTITY_LIST* list = &local;
    if (selection) {
        selection->Clear();
        list = selection->GetEntityList();
    }
    outcome result;
    {
        MfcFile stream(file);
        result = m_pPart->load(&stream, *list, 0);
    }
    std::unique_ptr<view3d> view(SetDisplayTol());
    if (CheckOutcome(result)) {
        display_loaded(*list, m_autoDisplay);
        print_and_clear_warnings();
    } else {
        list->clear();
    }
    if (selection) selection->SetCount(list->iteration_count());
    view.reset();
    api_pm_note_state(result, level);
    if (m_pEntityCallback) m_pEntityCallback->SetIgnore(0);
    return result.ok() ? 1 : 0;
}

int CVornDoc::OnOpenDocument(const char* path) {
    if (!is_text_part_file(path)) return 0;
    if (m_pHost) m_pHost->SetModifiedFlag(true);
    CWaitCursor wait;
    return LoadZbtFile(path);
}

int CVornDoc::OnSaveDocument(const char* path) {
    if (!is_text_part_file(path)) return 0;
    return SaveZbtFile(path);
}

int CVornDoc::LoadZbtFile(const char* path) {
    file_handle fp(path ? std::fopen(path, "r") : nullptr);
    if (!fp) {
        CFileException error(CFileException::fileNotFound, path ? path : "");
        ReportSaveLoadException(path, &error, true, AFX_IDP_FAILED_TO_OPEN_DOC);
        return 0;
    }
    if (m_pHost) m_pHost->SetModifiedFlag(true);
    int level = 0;
    api_pm_start_state(level);
    ENTITY_LIST list;
    outcome result = api_pm_load_part(fp.get(), 1, m_pPart, 0, list);
    fp.reset();
    CheckOutcome(result);
    print_and_clear_warnings();
    std::unique_ptr<view3d> view(SetDisplayTol());
    int loaded = result.ok() && m_pPart ? 1 : 0;
    if (loaded) display_loaded(list, m_autoDisplay);
    view.reset();
    api_pm_note_state(result, level);
    return loaded;
}

int CVornDoc::SaveZbtFile(const char* path) {
    std::string target = path ? path : "";
    std::string temporary = target + ".saving";
    file_handle fp(path ? std::fopen(temporary.c_str(), "w+") : nullptr);
    if (!fp) {
        CFileException error(CFileException::accessDenied, target);
        ReportSaveLoadException(path, &error, true, AFX_IDP_FAILED_TO_OPEN_DOC);
        return 0;
    }
    outcome result = api_pm_save_part(fp.get(), 1, m_pPart, 0);
    bool closed = std::fclose(fp.release()) == 0;
    if (!result.ok() || !closed || std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::remove(temporary.c_str());
        return 0;
    }
    return 1;
}
