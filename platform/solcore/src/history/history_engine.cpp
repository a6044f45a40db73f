// Recording bulletins, rolling boards and states back and forward, and freeing the entities and
// copies that no state can bring back. The rules are in docs/history.md.
#include "history_engine.hxx"

#include "entity_history.hxx"
#include "solcore/errors.hxx"

namespace {

// Runs a roll or a discard with recording switched off.
struct suspend_recording {
    suspend_recording() { ++history_engine::suspended(); }
    ~suspend_recording() { --history_engine::suspended(); }
};

struct rolling_scope {
    rolling_scope() { ++history_engine::rolling(); }
    ~rolling_scope() { --history_engine::rolling(); }
};

bool logging_on = true;

// Marks on entities (docs/history.md): a board's serial, or a condensing pass's serial with the
// entity's standing in the pass in the low two bits. Serials are never reused, so a mark left
// on an entity by a board that is gone can never be taken for a record in a later board.
constexpr unsigned long long mark_flags = 3;
constexpr unsigned long long made_in_state = 1;
constexpr unsigned long long seen_in_state = 2;
constexpr unsigned long long made_and_lost_in_state = 3;
// A board's serial with this bit: the entity has a bulletin in the board taken for its first
// attribute alone, so a change of any other field still needs one.
constexpr unsigned long long chain_only_in_board = 1;

unsigned long long next_serial() {
    static unsigned long long serial = 0;
    return (++serial) << 2;
}

// Closed boards kept for reuse, with their bulletin arrays. Never destroyed, like the kernel's
// stream, so that a board opened while the program exits finds the list.
std::vector<std::unique_ptr<BULLETIN_BOARD>>& spare_boards() {
    static auto* spares = new std::vector<std::unique_ptr<BULLETIN_BOARD>>;
    return *spares;
}
constexpr std::size_t spare_board_limit = 16;
// A spare board keeps a bulletin array of at most this many entries.
constexpr std::size_t spare_bulletin_limit = 4096;

// A kept state is condensed when it has grown to twice its size after the last condensing
// and by at least this many bulletins, so that condensing costs a bounded share per bulletin.
constexpr int condense_growth = 512;

// The innermost open board and the suspension count, read on every change of every entity:
// plain variables, initialised before any code runs.
BULLETIN_BOARD* innermost_board = nullptr;
unsigned long long innermost_serial = 0;  // its serial (0, which no board has, when none is open)
int suspension = 0;

}  // namespace

std::vector<std::unique_ptr<BULLETIN_BOARD>>& history_engine::board_stack() {
    static std::vector<std::unique_ptr<BULLETIN_BOARD>> stack;
    return stack;
}

void history_engine::push_board(std::unique_ptr<BULLETIN_BOARD> board) {
    innermost_board = board.get();
    innermost_serial = board->serial_;
    board_stack().push_back(std::move(board));
}

std::unique_ptr<BULLETIN_BOARD> history_engine::pop_board() {
    auto& stack = board_stack();
    if (stack.empty()) return nullptr;
    std::unique_ptr<BULLETIN_BOARD> board = std::move(stack.back());
    stack.pop_back();
    innermost_board = stack.empty() ? nullptr : stack.back().get();
    innermost_serial = innermost_board != nullptr ? innermost_board->serial_ : 0;
    return board;
}

BULLETIN_BOARD* history_engine::innermost() { return innermost_board; }

std::unique_ptr<BULLETIN_BOARD> history_engine::open_board() {
    auto& spares = spare_boards();
    std::unique_ptr<BULLETIN_BOARD> board;
    if (spares.empty()) {
        board = std::make_unique<BULLETIN_BOARD>();
    } else {
        board = std::move(spares.back());
        spares.pop_back();
    }
    board->serial_ = next_serial();
    board->rolled_back_ = false;
    board->result_ = outcome();
    return board;
}

void history_engine::recycle(std::unique_ptr<BULLETIN_BOARD> board) {
    if (!board) return;
    if (!board->bulletins_.empty()) discard(*board, !board->rolled_back_);
    auto& spares = spare_boards();
    if (spares.size() >= spare_board_limit) return;
    if (board->bulletins_.capacity() > spare_bulletin_limit) std::vector<BULLETIN>().swap(board->bulletins_);
    spares.push_back(std::move(board));
}

int& history_engine::suspended() { return suspension; }

int& history_engine::rolling() {
    static int count = 0;
    return count;
}

bool history_logging() { return logging_on; }
void set_history_logging(bool on) { logging_on = on; }
int restoring_history() { return history_engine::rolling(); }
bool bulletin_board_open() { return innermost_board != nullptr; }
const BULLETIN_BOARD* current_bulletin_board() { return innermost_board; }

// ---- recording ---------------------------------------------------------------------------------

void history_engine::record(BULLETIN_TYPE type, ENTITY* entity, bool chain_only) {
    if (entity == nullptr || innermost_board == nullptr || suspension > 0) return;
    BULLETIN_BOARD& board = *innermost_board;
    unsigned long long& mark = entity_history::mark(entity);
    switch (type) {
        case CREATE_BULLETIN: board.bulletins_.emplace_back(CREATE_BULLETIN, entity, nullptr); break;
        case CHANGE_BULLETIN: {
            // The first change in this board keeps a copy; a created entity needs none, since
            // rolling back its creation takes it away whatever it holds.
            if (mark == board.serial_ || (chain_only && mark == (board.serial_ | chain_only_in_board))) return;
            ENTITY* copy = nullptr;
            {
                suspend_recording quiet;
                copy = entity_history::history_copy(entity);
            }
            if (copy == nullptr) return;  // a class without history copies cannot be rolled
            board.bulletins_.emplace_back(CHANGE_BULLETIN, entity, copy);
            board.bulletins_.back().chain_only_ = chain_only;
            break;
        }
        case DELETE_BULLETIN: board.bulletins_.emplace_back(DELETE_BULLETIN, nullptr, entity); break;
        default: return;
    }
    mark = board.serial_ | (chain_only ? chain_only_in_board : 0);
    ++entity_history::references(entity);
}

void entity_history::note_created(ENTITY* entity) { history_engine::record(CREATE_BULLETIN, entity); }
void entity_history::note_change(ENTITY* entity) {
    // Every setter calls this: most calls find the entity already recorded in the board.
    if (entity == nullptr || innermost_board == nullptr || suspension > 0 || entity->is_lost()) return;
    if (entity->history_mark_ == innermost_serial) return;
    history_engine::record(CHANGE_BULLETIN, entity);
}

// A bulletin of the board, of either kind, already holds the entity as it was before the board.
void entity_history::note_attribute_chain_change(ENTITY* entity) {
    if (entity == nullptr || innermost_board == nullptr || suspension > 0 || entity->is_lost()) return;
    if ((entity->history_mark_ & ~chain_only_in_board) == innermost_serial) return;
    history_engine::record(CHANGE_BULLETIN, entity, /*chain_only=*/true);
}

bool entity_history::adopt_lost(ENTITY* entity) {
    if (history_engine::suspended() > 0) return false;
    if (innermost_board == nullptr) {
        // Lost outside any board: the model keeps no record of it, but a state that made or
        // changed it still points at it, so it lives until that state is forgotten.
        return history_engine::referenced(entity);
    }
    history_engine::record(DELETE_BULLETIN, entity);
    return true;
}

// ---- rolling -------------------------------------------------------------------------------------

void history_engine::roll_back(BULLETIN_BOARD& board) {
    suspend_recording quiet;
    rolling_scope roll;
    auto& list = board.bulletins_;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        switch (it->type()) {
            case CHANGE_BULLETIN:
                entity_history::swap_contents(it->new_entity_ptr(), it->old_entity_ptr());
                it->old_entity_ptr()->roll_notify(CHANGE_BULLETIN, it->new_entity_ptr());
                notify_entity_callbacks(4, it->new_entity_ptr());
                break;
            case CREATE_BULLETIN:
                entity_history::set_lost(it->new_entity_ptr(), true);
                it->new_entity_ptr()->roll_notify(CREATE_BULLETIN, nullptr);
                notify_entity_callbacks(3, it->new_entity_ptr());
                break;
            case DELETE_BULLETIN:
                entity_history::set_lost(it->old_entity_ptr(), false);
                it->old_entity_ptr()->roll_notify(DELETE_BULLETIN, nullptr);
                notify_entity_callbacks(2, it->old_entity_ptr());
                break;
            default: break;
        }
    }
    board.rolled_back_ = true;
}

// Rolling forward replays the board in its own order. The notices describe what happens to
// the entity: one that reappears hears DELETE_BULLETIN (its loss is undone), one that goes
// away hears CREATE_BULLETIN, as in a roll back.
void history_engine::roll_forward(BULLETIN_BOARD& board) {
    suspend_recording quiet;
    rolling_scope roll;
    for (const BULLETIN& b : board.bulletins_) {
        switch (b.type()) {
            case CHANGE_BULLETIN:
                entity_history::swap_contents(b.new_entity_ptr(), b.old_entity_ptr());
                b.old_entity_ptr()->roll_notify(CHANGE_BULLETIN, b.new_entity_ptr());
                notify_entity_callbacks(4, b.new_entity_ptr());
                break;
            case CREATE_BULLETIN:
                entity_history::set_lost(b.new_entity_ptr(), false);
                b.new_entity_ptr()->roll_notify(DELETE_BULLETIN, nullptr);
                notify_entity_callbacks(2, b.new_entity_ptr());
                break;
            case DELETE_BULLETIN:
                entity_history::set_lost(b.old_entity_ptr(), true);
                b.old_entity_ptr()->roll_notify(CREATE_BULLETIN, nullptr);
                notify_entity_callbacks(3, b.old_entity_ptr());
                break;
            default: break;
        }
    }
    board.rolled_back_ = false;
}

void history_engine::roll_back(DELTA_STATE& state) {
    for (auto it = state.boards_.rbegin(); it != state.boards_.rend(); ++it) roll_back(**it);
    state.rolled_back_ = true;
}

void history_engine::roll_forward(DELTA_STATE& state) {
    for (auto& board : state.boards_) roll_forward(*board);
    state.rolled_back_ = false;
}

// ---- discarding ----------------------------------------------------------------------------------

// Every bulletin holds a reference to its entity; an entity is freed when the last reference
// goes and the entity is not in the model (lost, or made by a change that was rolled back).
// So a state that is forgotten frees what only it could bring back, whatever order states are
// forgotten in.
void history_engine::discard(BULLETIN_BOARD& board, bool /*applied*/) {
    suspend_recording quiet;
    for (const BULLETIN& b : board.bulletins_) {
        switch (b.type()) {
            case CHANGE_BULLETIN:
                entity_history::release(b.old_entity_ptr());
                unreference(b.new_entity_ptr());
                break;
            case CREATE_BULLETIN: unreference(b.new_entity_ptr()); break;
            case DELETE_BULLETIN: unreference(b.old_entity_ptr()); break;
            default: break;
        }
    }
    board.bulletins_.clear();
}

void history_engine::unreference(ENTITY* entity) {
    int& count = entity_history::references(entity);
    if (count <= 0) return;
    if (--count > 0) return;
    if (entity->is_lost()) entity_history::release(entity);
}

bool history_engine::referenced(ENTITY* entity) { return entity_history::references(entity) > 0; }

void history_engine::discard(DELTA_STATE& state, bool applied) {
    for (auto& board : state.boards_) discard(*board, applied);
    state.boards_.clear();
    state.bulletins_ = state.condensed_ = 0;
}

void history_engine::join(BULLETIN_BOARD& inner, BULLETIN_BOARD& outer) {
    // The outer board's first copy of an entity stays the one later changes compare with; an
    // entity first changed inside now counts as backed up in the outer board too. One backed up
    // inside for its first attribute alone (or marked by an inner board that failed) still has
    // its next change of any other field recorded, so that condensing sees it.
    for (const BULLETIN& b : inner.bulletins_) {
        unsigned long long& mark = entity_history::mark(b.new_entity_ptr() ? b.new_entity_ptr() : b.old_entity_ptr());
        if ((mark & ~chain_only_in_board) == outer.serial_) continue;
        mark = outer.serial_ | (mark == inner.serial_ ? 0 : chain_only_in_board);
    }
    if (outer.bulletins_.empty()) outer.bulletins_.swap(inner.bulletins_);
    else outer.bulletins_.insert(outer.bulletins_.end(), inner.bulletins_.begin(), inner.bulletins_.end());
    inner.bulletins_.clear();
}

void history_engine::drop_forward_states(HISTORY_STREAM& stream) {
    while (static_cast<int>(stream.states_.size()) > stream.applied_) {
        // Newest first, so that an entity made in one dropped state and lost in a later one is
        // freed once, by the state that made it.
        std::unique_ptr<DELTA_STATE> state = std::move(stream.states_.back());
        stream.states_.pop_back();
        discard(*state, /*applied=*/false);
    }
}

void history_engine::keep(std::unique_ptr<BULLETIN_BOARD> board, HISTORY_STREAM& stream) {
    if (board->count() == 0 || !logging_on) {
        recycle(std::move(board));  // with logging off its changes become permanent
        return;
    }
    drop_forward_states(stream);
    if (!stream.open_) {
        stream.open_ = std::make_unique<DELTA_STATE>();
        stream.open_->stream_ = &stream;
    }
    // The state keeps an array of the board's size; the board and its array go back to the spares.
    auto kept = std::make_unique<BULLETIN_BOARD>();
    kept->bulletins_.assign(board->bulletins_.begin(), board->bulletins_.end());
    kept->serial_ = board->serial_;
    kept->result_ = board->result_;
    board->bulletins_.clear();
    recycle(std::move(board));
    DELTA_STATE& state = *stream.open_;
    state.bulletins_ += kept->count();
    state.boards_.push_back(std::move(kept));
    if (state.bulletins_ >= 2 * state.condensed_ + condense_growth) condense(state, /*free_made_and_lost=*/false);
}

DELTA_STATE* history_engine::note(HISTORY_STREAM& stream) {
    if (!stream.open_) return nullptr;
    std::unique_ptr<DELTA_STATE> state = std::move(stream.open_);
    condense(*state, /*free_made_and_lost=*/true);
    state->id_ = stream.next_id_++;
    drop_forward_states(stream);
    stream.states_.push_back(std::move(state));
    stream.applied_ = static_cast<int>(stream.states_.size());
    return stream.states_.back().get();
}

// Only an applied state is condensed, and only as a whole: a state is rolled as one, so what
// lies between an entity's first record in it and its end is never put back. After the first
// record of an entity, its later copies hold versions between the two and can go; its first
// copy holds it as it was before the state, which refers only to entities made before the
// state, so nothing the history keeps refers to an entity made and lost in the state.
void history_engine::condense(DELTA_STATE& state, bool free_made_and_lost) {
    suspend_recording quiet;
    // First the entities with a change of more than their first attribute anywhere in the state.
    const unsigned long long changed = next_serial();
    for (auto& board : state.boards_)
        for (const BULLETIN& b : board->bulletins_)
            if (b.type() == CHANGE_BULLETIN && !b.chain_only_) entity_history::mark(b.new_entity_ptr()) = changed;
    const unsigned long long pass = next_serial();
    auto in_pass = [pass](ENTITY* e) { return (entity_history::mark(e) & ~mark_flags) == pass; };
    for (auto& board : state.boards_) {
        auto& list = board->bulletins_;
        std::size_t kept = 0;
        for (BULLETIN b : list) {
            switch (b.type()) {
                case CREATE_BULLETIN: entity_history::mark(b.new_entity_ptr()) = pass | made_in_state; break;
                case CHANGE_BULLETIN: {
                    ENTITY* entity = b.new_entity_ptr();
                    const bool later = in_pass(entity);  // its first record in the state came before
                    const bool drop = later ||
                                      // changed only its first attribute, which is the one it began the state with
                                      (b.chain_only_ && entity_history::mark(entity) != changed &&
                                       entity_history::same_first_attribute(entity, b.old_entity_ptr()));
                    // The first copy holds the entity as it was before the state, whatever the
                    // bulletin was taken for; it stands for all its changes now.
                    if (!drop) b.chain_only_ = b.chain_only_ && entity_history::mark(entity) != changed;
                    if (!later) entity_history::mark(entity) = pass | seen_in_state;
                    if (drop) {
                        entity_history::release(b.old_entity_ptr());
                        unreference(entity);
                        continue;
                    }
                    break;
                }
                case DELETE_BULLETIN: {
                    unsigned long long& mark = entity_history::mark(b.old_entity_ptr());
                    mark = mark == (pass | made_in_state) ? pass | made_and_lost_in_state : pass | seen_in_state;
                    break;
                }
                default: break;
            }
            list[kept++] = b;
        }
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.end());
    }
    // An entity made and lost in the state is in the model neither before nor after it. While
    // the state is open it stays readable: a caller may still hold it and ask is_lost().
    int total = 0;
    if (!free_made_and_lost) {
        for (auto& board : state.boards_) total += board->count();
        state.bulletins_ = state.condensed_ = total;
        return;
    }
    for (auto& board : state.boards_) {
        auto& list = board->bulletins_;
        std::size_t kept = 0;
        for (const BULLETIN& b : list) {
            ENTITY* entity = b.type() == CREATE_BULLETIN   ? b.new_entity_ptr()
                             : b.type() == DELETE_BULLETIN ? b.old_entity_ptr()
                                                           : nullptr;
            if (entity != nullptr && entity_history::mark(entity) == (pass | made_and_lost_in_state)) {
                unreference(entity);
                continue;
            }
            list[kept++] = b;
        }
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.end());
        if (list.capacity() > 2 * list.size()) list.shrink_to_fit();
        total += static_cast<int>(kept);
    }
    std::erase_if(state.boards_, [](const std::unique_ptr<BULLETIN_BOARD>& board) { return board->count() == 0; });
    state.bulletins_ = state.condensed_ = total;
}

int history_engine::roll(HISTORY_STREAM& stream, int n) {
    note(stream);
    for (int i = 0; i < get_roll_callback_list().count(); ++i) get_roll_callback_list()[i]->execute(0);
    int rolled = 0;
    if (n < 0) {
        while (rolled > n && stream.applied_ > 0) {
            roll_back(*stream.states_[static_cast<std::size_t>(stream.applied_ - 1)]);
            --stream.applied_;
            --rolled;
        }
    } else {
        while (rolled < n && stream.applied_ < static_cast<int>(stream.states_.size())) {
            roll_forward(*stream.states_[static_cast<std::size_t>(stream.applied_)]);
            ++stream.applied_;
            ++rolled;
        }
    }
    for (int i = 0; i < get_roll_callback_list().count(); ++i) get_roll_callback_list()[i]->execute(1);
    return rolled;
}

void history_engine::delete_all(HISTORY_STREAM& stream) {
    drop_forward_states(stream);
    if (stream.open_) {
        discard(*stream.open_, /*applied=*/true);
        stream.open_.reset();
    }
    prune(stream, 0);
}

void history_engine::prune(HISTORY_STREAM& stream, int keep) {
    if (keep < 0) keep = 0;
    // Oldest first: an entity made in one state and lost in a later one is freed by the later.
    int excess = stream.applied_ - keep;
    if (excess <= 0) return;
    for (int i = 0; i < excess; ++i) discard(*stream.states_[static_cast<std::size_t>(i)], /*applied=*/true);
    stream.states_.erase(stream.states_.begin(), stream.states_.begin() + excess);
    stream.applied_ -= excess;
}

bool history_engine::recording_changes() {
    for (auto& board : board_stack())
        if (board->count() > 0) return true;
    return false;
}

// ---- destructors: a board, state or stream that goes away frees what it alone held ---------------

BULLETIN_BOARD::~BULLETIN_BOARD() {
    if (!bulletins_.empty()) history_engine::discard(*this, !rolled_back_);
}

DELTA_STATE::~DELTA_STATE() {
    if (!boards_.empty()) history_engine::discard(*this, !rolled_back_);
}

int DELTA_STATE::bulletin_count() const { return bulletins_; }

HISTORY_STREAM::~HISTORY_STREAM() {
    if (!states_.empty() || open_) history_engine::delete_all(*this);
}

// ---- callbacks -------------------------------------------------------------------------------------

roll_callback::~roll_callback() = default;
entity_callback::~entity_callback() = default;

roll_callback_list& get_roll_callback_list() {
    static roll_callback_list list;
    return list;
}

entity_callback_list& get_entity_callback_list() {
    static entity_callback_list list;
    return list;
}

void notify_entity_callbacks(int type, ENTITY* entity) {
    entity_callback_list& list = get_entity_callback_list();
    for (int i = 0; i < list.count(); ++i) list[i]->execute(type, entity);
}
