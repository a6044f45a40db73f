// The part manager's public functions: start and stop, counted history states, rolls and part
// files through C streams.
#include "scenor/part_manager.hxx"

#include <memory>

#include "solcore/api_frame.hxx"
#include "solcore/kernel_init.hxx"

namespace {
// Number of open levels, shared by all callers; a level's number is the depth just after it
// opened, so levels must close in reverse order.
int depth = 0;
// Stays ok until a nested level fails; later failures don't replace it.
outcome first_inner_failure;
int starts = 0;
} // namespace

outcome api_initialize_part_manager() {
    // A failed kernel start leaves the count alone, so it must not be paired with a terminate
    // call.
    if (!initialize_kernel()) return outcome(kernel_api_errmod.message_code(0), "kernel start");
    ++starts;
    return outcome();
}

outcome api_terminate_part_manager() {
    // Keeps this module from ending the kernel more often than it started it.
    if (starts == 0) return outcome(kernel_api_errmod.message_code(0), "part manager not started");
    --starts;
    terminate_kernel();
    return outcome();
}

outcome api_pm_start_state(int& level) {
    if (depth == 0) {
        first_inner_failure = outcome();
        start_delta_state();
    }
    level = ++depth;
    return outcome();
}

outcome api_pm_note_state(const outcome& result, int& level) {
    if (depth == 0 || level != depth)
        return outcome(scenor_errmod.message_code(3),
                       "level " + std::to_string(level) + ", open " + std::to_string(depth));
    --depth;
    // The caller's variable now names the enclosing level, so one variable can serve nested
    // closes: 2 becomes 1, then 0.
    level = depth;
    if (depth > 0) {
        if (!result.ok() && first_inner_failure.ok()) first_inner_failure = result;
        return result;
    }
    // With two levels, if level 2 fails and level 1 reports success, the stored failure is used
    // here; a failure of the outermost level itself takes precedence over it.
    note_delta_state(result.ok() && !first_inner_failure.ok() ? first_inner_failure : result);
    first_inner_failure = outcome();
    return result;
}

int pm_state_depth() { return depth; }

outcome api_pm_roll_n_states(HISTORY_STREAM* stream, int n, int& rolled) {
    // A part without a stream of its own leaves the null in place for the kernel call.
    if (stream == nullptr && ActivePart() && ActivePart()->history_stream()) stream = ActivePart()->history_stream();
    return api_roll_n_states(stream, n, rolled);
}

outcome api_pm_delete_all_states(HISTORY_STREAM* stream) {
    if (stream == nullptr && ActivePart() && ActivePart()->history_stream()) stream = ActivePart()->history_stream();
    return api_delete_all_states(stream);
}

namespace {
// Any nonzero text_mode selects the text form.
std::unique_ptr<FileInterface> stream_file(std::FILE* stream, int text_mode) {
    if (text_mode) return std::make_unique<TextFile>(stream);
    return std::make_unique<BinaryFile>(stream);
}
} // namespace

outcome api_pm_save_part(std::FILE* stream, int text_mode, PART* part, int flag) {
    if (part == nullptr) return outcome(scenor_errmod.message_code(2));
    if (stream == nullptr) return outcome(scenor_errmod.message_code(2), "no stream");
    std::unique_ptr<FileInterface> file = stream_file(stream, text_mode);
    outcome result = part->save(file.get(), flag);
    // Buffered bytes may be refused only when flushed, so a save that reported success can still
    // fail here.
    if (result.ok() && std::fflush(stream) != 0)
        return outcome(kernel_api_errmod.message_code(0), "the stream refused the data");
    return result;
}

outcome api_pm_load_part(std::FILE* stream, int text_mode, PART* part, int flag, ENTITY_LIST& list) {
    if (part == nullptr) return outcome(scenor_errmod.message_code(2));
    if (stream == nullptr) return outcome(scenor_errmod.message_code(2), "no stream");
    std::unique_ptr<FileInterface> file = stream_file(stream, text_mode);
    // Restored entities are appended to list; what it already held stays.
    return part->load(file.get(), list, flag);
}
