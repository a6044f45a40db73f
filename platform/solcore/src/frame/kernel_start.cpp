// Reference-counted start and stop of the kernel and its stop callbacks.
#include <algorithm>
#include <vector>

#include "solcore/errors.hxx"
#include "solcore/kernel_init.hxx"

namespace {

int use_count = 0;

std::vector<kernel_stop_callback>& stop_callbacks() {
    static std::vector<kernel_stop_callback> callbacks;
    return callbacks;
}

}  // namespace

int initialize_kernel() {
    if (use_count++ == 0) {
        // A fresh start has no warnings or interrupt left from an earlier run.
        init_warnings();
        vorn_clear_interrupt();
    }
    return 1;
}

int terminate_kernel() {
    if (use_count == 0) return 0;
    if (--use_count > 0) return 1;
    // A callback may register or remove others; run over a copy, latest first.
    std::vector<kernel_stop_callback> callbacks = stop_callbacks();
    for (auto it = callbacks.rbegin(); it != callbacks.rend(); ++it) (*it)();
    init_warnings();
    return 1;
}

int kernel_use_count() { return use_count; }

void add_kernel_stop_callback(kernel_stop_callback callback) {
    std::vector<kernel_stop_callback>& callbacks = stop_callbacks();
    if (callback && std::find(callbacks.begin(), callbacks.end(), callback) == callbacks.end())
        callbacks.push_back(callback);
}

void remove_kernel_stop_callback(kernel_stop_callback callback) {
    std::vector<kernel_stop_callback>& callbacks = stop_callbacks();
    callbacks.erase(std::remove(callbacks.begin(), callbacks.end(), callback), callbacks.end());
}
