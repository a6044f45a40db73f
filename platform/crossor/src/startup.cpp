// Reference-counted start and stop of the intersector layer.
#include "crossor/startup.hxx"

namespace {
int intersector_users = 0;
}

int initialize_intersectors() {
    ++intersector_users;
    return 1;
}

int terminate_intersectors() {
    if (intersector_users == 0) return 0;
    --intersector_users;
    return 1;
}
