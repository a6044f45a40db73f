// Fuzz target for the document's readers of outside input: any bytes, given as a host file or
// as clipboard data (the binary part file through the document's buffered stream), must load
// or fail with the system's error, never crash, hang or leak; the document's part stays as it
// was after a failure.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "deskvu.hxx"
#include "hostkit.hxx"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CWinApp app;
    CDocument host;
    auto document = std::make_unique<CVornDoc>(&host);
    CSharedFile file;
    file.set_bytes(std::vector<unsigned char>(data, data + size));
    int before = document->Part()->count();
    if (!document->LoadFile(&file, nullptr)) {
        if (document->Part()->count() != before) __builtin_trap();
    } else {
        // The load is one step: undoing it takes every restored entity back, and deleting the
        // document then frees them with its history, however the records linked them.
        document->OnEditUndo();
        if (document->Part()->count() != before) __builtin_trap();
    }
    clear_message_boxes();
    document.reset();
    return 0;
}
