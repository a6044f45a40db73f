// The model's history: bulletins (one entity created, changed or lost), bulletin boards (the
// bulletins of one public function), delta states (the boards of one user step), history
// streams (the states that can be rolled back and forward), and the callbacks told of rolls.
// The model and its guarantees are described in docs/history.md.
#pragma once

#include "solcore/export.hxx"

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "solcore/entity.hxx"
#include "solcore/outcome.hxx"

class HISTORY_STREAM;

// One recorded change. A creation has a new entity and no old one, a loss an old entity and no
// new one, a change both: the live entity (new) and the copy holding its fields as they were
// before the change (old). After a roll back the two have traded contents.
class SOLCORE_API BULLETIN {
public:
    BULLETIN(BULLETIN_TYPE type, ENTITY* new_entity, ENTITY* old_entity)
        : type_(type), new_(new_entity), old_(old_entity) {}
    BULLETIN_TYPE type() const { return type_; }
    ENTITY* new_entity_ptr() const { return new_; }
    ENTITY* old_entity_ptr() const { return old_; }
    // A change bulletin taken when the entity's attribute chain began with another attribute,
    // and for no other change of the entity in its board (docs/history.md, "Condensing").
    bool attribute_chain_only() const { return chain_only_; }

private:
    friend class history_engine;
    BULLETIN_TYPE type_;
    bool chain_only_ = false;
    ENTITY* new_;
    ENTITY* old_;
};

// The bulletins of one public function (or of one start_delta_state bracket), in the order the
// changes happened.
class SOLCORE_API BULLETIN_BOARD {
public:
    BULLETIN_BOARD() = default;
    BULLETIN_BOARD(const BULLETIN_BOARD&) = delete;
    BULLETIN_BOARD& operator=(const BULLETIN_BOARD&) = delete;
    ~BULLETIN_BOARD();

    const std::vector<BULLETIN>& bulletins() const { return bulletins_; }
    int count() const { return static_cast<int>(bulletins_.size()); }
    // The outcome the board was closed with (success for boards kept in a state).
    const outcome& result() const { return result_; }

private:
    friend class history_engine;
    std::vector<BULLETIN> bulletins_;
    // The board's serial: an entity whose history mark holds it already has a bulletin here,
    // so a second change needs no second copy.
    unsigned long long serial_ = 0;
    outcome result_;
    bool rolled_back_ = false;
};

// The boards of one step that is undone and redone as a whole.
class SOLCORE_API DELTA_STATE {
public:
    DELTA_STATE() = default;
    DELTA_STATE(const DELTA_STATE&) = delete;
    DELTA_STATE& operator=(const DELTA_STATE&) = delete;
    ~DELTA_STATE();

    int board_count() const { return static_cast<int>(boards_.size()); }
    const BULLETIN_BOARD* board(int i) const { return boards_[static_cast<std::size_t>(i)].get(); }
    // The number of bulletins of all its boards.
    int bulletin_count() const;
    // The serial number given when the state was noted (1, 2, ... per stream).
    long id() const { return id_; }
    HISTORY_STREAM* stream() const { return stream_; }
    // Whether the state's changes are in the model now (false after it was rolled back).
    bool applied() const { return !rolled_back_; }

private:
    friend class history_engine;
    std::vector<std::unique_ptr<BULLETIN_BOARD>> boards_;
    // Bulletins of the boards, and how many there were when the state was last condensed.
    int bulletins_ = 0;
    int condensed_ = 0;
    long id_ = 0;
    HISTORY_STREAM* stream_ = nullptr;
    bool rolled_back_ = false;
};

// A sequence of noted states with a position: the states before it are applied, those after it
// were rolled back and can be rolled forward again until a new change discards them.
class SOLCORE_API HISTORY_STREAM {
public:
    HISTORY_STREAM() = default;
    HISTORY_STREAM(const HISTORY_STREAM&) = delete;
    HISTORY_STREAM& operator=(const HISTORY_STREAM&) = delete;
    ~HISTORY_STREAM();

    // Noted states, oldest first.
    int state_count() const { return static_cast<int>(states_.size()); }
    const DELTA_STATE* state(int i) const { return states_[static_cast<std::size_t>(i)].get(); }
    // How many of the noted states are applied.
    int applied_count() const { return applied_; }
    // The state collecting boards now (null until a change is recorded after the last note).
    const DELTA_STATE* open_state() const { return open_.get(); }

private:
    friend class history_engine;
    std::vector<std::unique_ptr<DELTA_STATE>> states_;
    std::unique_ptr<DELTA_STATE> open_;
    int applied_ = 0;
    long next_id_ = 1;
};

// The stream that receives new boards and that roll functions use when given none.
SOLCORE_API HISTORY_STREAM* get_default_stream();
// Makes `stream` the default (null makes the kernel's own stream the default again).
SOLCORE_API void set_default_stream(HISTORY_STREAM* stream);

// Whether successful boards are kept (the option "logging", on by default). With logging off a
// failed public function is still rolled back, but a successful one cannot be undone.
SOLCORE_API bool history_logging();
SOLCORE_API void set_history_logging(bool on);
// Nonzero while the history is rolling the model (entities then must not count uses again).
SOLCORE_API int restoring_history();

// Boards. The public-function frame opens one with api_bb_begin and closes it with api_bb_end:
// a failed outcome rolls back every change made since the matching api_bb_begin. Boards nest;
// an inner board that succeeds joins the one around it.
SOLCORE_API void api_bb_begin(int flag);
SOLCORE_API void api_bb_end(const outcome& result, int flag);
SOLCORE_API void update_from_bb();
// Whether a board is open (changes are being recorded).
SOLCORE_API bool bulletin_board_open();
// The innermost open board, or null.
SOLCORE_API const BULLETIN_BOARD* current_bulletin_board();

// Delta states. api_note_state closes the open state of the stream (the default one when null)
// and returns it in `state` (null when nothing changed since the last note).
SOLCORE_API outcome api_note_state(DELTA_STATE*& state, HISTORY_STREAM* stream = nullptr);
// Rolls the stream back (n < 0) or forward (n > 0) by up to |n| states; `rolled` receives the
// number actually rolled, with the sign of n. Changes not yet noted are noted first.
SOLCORE_API outcome api_roll_n_states(HISTORY_STREAM* stream, int n, int& rolled);
SOLCORE_API bool can_roll_back(HISTORY_STREAM* stream = nullptr);
SOLCORE_API bool can_roll_forward(HISTORY_STREAM* stream = nullptr);
// Forgets every state of the stream: applied changes become permanent and rolled-back ones are
// gone; entities that no state can bring back are freed.
SOLCORE_API outcome api_delete_all_states(HISTORY_STREAM* stream = nullptr);
// Forgets the oldest applied states beyond the newest `keep` (their changes become permanent).
SOLCORE_API outcome api_prune_history(HISTORY_STREAM* stream, int keep);

// The user-step bracket of the application framework: start_delta_state opens a board around
// the commands that follow; note_delta_state closes it, noting one state on success and rolling
// every change back on failure.
SOLCORE_API void start_delta_state();
SOLCORE_API void note_delta_state(const outcome& result);

// Callbacks. A roll callback hears 0 before and 1 after every roll of a stream.
class SOLCORE_API roll_callback {
public:
    virtual ~roll_callback();
    virtual void execute(int type) = 0;
};

// An entity callback hears, during a roll, 2 for an entity that reappears, 3 for one that goes
// away and 4 for one whose fields change; the part manager adds 0 create, 1 delete, 5 delete on
// clearing and 6 update when it raises those itself.
class SOLCORE_API entity_callback {
public:
    virtual ~entity_callback();
    virtual void execute(int type, ENTITY* entity) = 0;
};

template <class Callback>
class SOLCORE_API callback_list {
public:
    void add(Callback* callback) {
        for (Callback* c : callbacks_)
            if (c == callback) return;
        if (callback) callbacks_.push_back(callback);
    }
    void remove(Callback* callback) {
        for (auto it = callbacks_.begin(); it != callbacks_.end(); ++it) {
            if (*it == callback) {
                callbacks_.erase(it);
                return;
            }
        }
    }
    int count() const { return static_cast<int>(callbacks_.size()); }
    Callback* operator[](int i) const { return callbacks_[static_cast<std::size_t>(i)]; }

private:
    std::vector<Callback*> callbacks_;
};

using roll_callback_list = callback_list<roll_callback>;
using entity_callback_list = callback_list<entity_callback>;

SOLCORE_API roll_callback_list& get_roll_callback_list();
SOLCORE_API entity_callback_list& get_entity_callback_list();
// Tells every entity callback of one event.
SOLCORE_API void notify_entity_callbacks(int type, ENTITY* entity);
extern SOLCORE_API message_module kernel_history_errmod;  // entry 0 HISTORY_RECORDING
