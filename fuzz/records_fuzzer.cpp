// Fuzz target for restoring save files with one library loaded (FUZZ_LIBRARY_HEADER, started
// with FUZZ_LIBRARY_START, so that its restore definitions are registered): any bytes, in the
// text or the binary form (binary when they start with SOLCOREB), must give a model or an
// error, never a crash, a hang or a leak. A successful restore must save again; what it made
// is rolled back and freed before the next input, so the leak checker sees every leak.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "solcore.hxx"
#include FUZZ_LIBRARY_HEADER

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = [] {
        FUZZ_LIBRARY_START;
        return true;
    }();
    (void)started;
    std::FILE* stream = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (stream == nullptr) {
        stream = std::tmpfile();
        if (stream == nullptr) return 0;
    }
    const bool binary = size >= 8 && std::memcmp(data, "SOLCOREB", 8) == 0;
    ENTITY_LIST restored;
    const outcome result = api_restore_entity_list(stream, /*text_mode=*/!binary, restored);
    std::fclose(stream);
    if (result.ok()) {
        // What restores must save: a model the reader accepts is one the writer can write.
        std::FILE* out = std::tmpfile();
        if (out != nullptr) {
            const outcome saved = api_save_entity_list(out, /*text_mode=*/!binary, restored);
            std::fclose(out);
            if (!saved.ok()) __builtin_trap();
        }
        DELTA_STATE* state = nullptr;
        api_note_state(state);
        int rolled = 0;
        api_roll_n_states(nullptr, -1, rolled);
    }
    api_delete_all_states();
    flush_lost_entities();
    return 0;
}
