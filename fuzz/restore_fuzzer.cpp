// Fuzz target for restoring save files: any bytes, in the text or the binary form, must give
// either a model or a kernel error, never a crash, a hang or a leak. What a successful restore
// made is rolled back and freed before the next input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "solcore.hxx"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        // A fuzz run opens no debug output.
        return true;
    }();
    (void)quiet;
    std::FILE* stream = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (stream == nullptr) {
        // fmemopen refuses an empty buffer; an empty file is read from a temporary one.
        stream = std::tmpfile();
        if (stream == nullptr) return 0;
    }
    bool binary = size >= 8 && std::memcmp(data, "SOLCOREB", 8) == 0;
    ENTITY_LIST restored;
    outcome result = api_restore_entity_list(stream, /*text_mode=*/!binary, restored);
    std::fclose(stream);
    if (result.ok()) {
        // Undo the restore: the state holding it is rolled back and forgotten, which frees
        // every entity it made.
        DELTA_STATE* state = nullptr;
        api_note_state(state);
        int rolled = 0;
        api_roll_n_states(nullptr, -1, rolled);
    }
    api_delete_all_states();
    flush_lost_entities();
    return 0;
}
