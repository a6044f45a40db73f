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

}  // namespace

std::vector<std::unique_ptr<BULLETIN_BOARD>>& history_engine::board_stack() {
    static std::vector<std::unique_ptr<BULLETIN_BOARD>> stack;
    return stack;
}

int& history_engine::suspended() {
    static int count = 0;
    return count;
}

int& history_engine::rolling() {
    static int count = 0;
    return count;
}

bool history_logging() { return logging_on; }
void set_history_logging(bool on) { logging_on = on; }
int restoring_history() { return history_engine::rolling(); }
bool bulletin_board_open() { return !history_engine::board_stack().empty(); }
const BULLETIN_BOARD* current_bulletin_board() {
    auto& stack = history_engine::board_stack();
    return stack.empty() ? nullptr : stack.back().get();
}

// ---- recording ---------------------------------------------------------------------------------

void history_engine::record(BULLETIN_TYPE type, ENTITY* entity) {
    auto& stack = board_stack();
    if (entity == nullptr || stack.empty() || suspended() > 0) return;
    BULLETIN_BOARD& board = *stack.back();
    auto found = board.recorded_.find(entity);
    switch (type) {
        case CREATE_BULLETIN:
            board.recorded_[entity] = board.count();
            board.bulletins_.emplace_back(CREATE_BULLETIN, entity, nullptr);
            reference(entity);
            break;
        case CHANGE_BULLETIN: {
            // The first change in this board keeps a copy; a created entity needs none, since
            // rolling back its creation takes it away whatever it holds.
            if (found != board.recorded_.end()) return;
            ENTITY* copy = nullptr;
            {
                suspend_recording quiet;
                copy = entity_history::history_copy(entity);
            }
            if (copy == nullptr) return;  // a class without history copies cannot be rolled
            board.recorded_[entity] = board.count();
            board.bulletins_.emplace_back(CHANGE_BULLETIN, entity, copy);
            reference(entity);
            break;
        }
        case DELETE_BULLETIN:
            board.recorded_[entity] = board.count();
            board.bulletins_.emplace_back(DELETE_BULLETIN, nullptr, entity);
            reference(entity);
            break;
        default: break;
    }
}

void entity_history::note_created(ENTITY* entity) { history_engine::record(CREATE_BULLETIN, entity); }
void entity_history::note_change(ENTITY* entity) {
    if (entity != nullptr && !entity->is_lost()) history_engine::record(CHANGE_BULLETIN, entity);
}

bool entity_history::adopt_lost(ENTITY* entity) {
    if (history_engine::suspended() > 0) return false;
    if (history_engine::board_stack().empty()) {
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
    board.recorded_.clear();
}

std::unordered_map<const ENTITY*, int>& history_engine::references() {
    static std::unordered_map<const ENTITY*, int> counts;
    return counts;
}

void history_engine::reference(ENTITY* entity) { ++references()[entity]; }

void history_engine::unreference(ENTITY* entity) {
    auto& counts = references();
    auto found = counts.find(entity);
    if (found == counts.end()) return;
    if (--found->second > 0) return;
    counts.erase(found);
    if (entity->is_lost()) entity_history::release(entity);
}

bool history_engine::referenced(const ENTITY* entity) {
    return references().find(entity) != references().end();
}

void history_engine::discard(DELTA_STATE& state, bool applied) {
    for (auto& board : state.boards_) discard(*board, applied);
    state.boards_.clear();
}

void history_engine::join(BULLETIN_BOARD& inner, BULLETIN_BOARD& outer) {
    for (const BULLETIN& b : inner.bulletins_) {
        ENTITY* entity = b.new_entity_ptr() ? b.new_entity_ptr() : b.old_entity_ptr();
        // The outer board's first copy of an entity stays the one later changes compare with;
        // an entity first changed inside now counts as backed up in the outer board too.
        if (outer.recorded_.find(entity) == outer.recorded_.end()) outer.recorded_[entity] = outer.count();
        outer.bulletins_.push_back(b);
    }
    inner.bulletins_.clear();
    inner.recorded_.clear();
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
    if (board->count() == 0) return;
    if (!logging_on) {
        discard(*board, /*applied=*/true);
        return;
    }
    drop_forward_states(stream);
    if (!stream.open_) {
        stream.open_ = std::make_unique<DELTA_STATE>();
        stream.open_->stream_ = &stream;
    }
    stream.open_->boards_.push_back(std::move(board));
}

DELTA_STATE* history_engine::note(HISTORY_STREAM& stream) {
    if (!stream.open_) return nullptr;
    std::unique_ptr<DELTA_STATE> state = std::move(stream.open_);
    state->id_ = stream.next_id_++;
    drop_forward_states(stream);
    stream.states_.push_back(std::move(state));
    stream.applied_ = static_cast<int>(stream.states_.size());
    return stream.states_.back().get();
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

int DELTA_STATE::bulletin_count() const {
    int count = 0;
    for (auto& board : boards_) count += board->count();
    return count;
}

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
