// Reference-counted start and stop of the sweeping layer.
#include "glidex/startup.hxx"

namespace {
// Plain module-level state: all calls come from one thread.
int sweeping_users = 0;
}  // namespace

int initialize_sweeping() {
    ++sweeping_users;
    return 1;
}

int terminate_sweeping() {
    if (sweeping_users == 0) return 0;
    --sweeping_users;
    return 1;
}
