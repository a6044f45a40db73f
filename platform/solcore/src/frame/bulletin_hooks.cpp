// Bulletin-board hooks called by the public-function frame. Until the model's history is kept
// they only count the open boards, so that nesting stays balanced.
#include "solcore/api_frame.hxx"

namespace {
int open_boards = 0;
}

void api_bb_begin(int /*flag*/) { ++open_boards; }

void api_bb_end(const outcome& /*result*/, int /*flag*/) {
    if (open_boards > 0) --open_boards;
}

void update_from_bb() {}
