// Kernel services for interactive applications: starting and stopping the modeller with an
// optional journal, callbacks told when the active working coordinate system changes, the
// handler interface through which entity events and rolls reach a display, entity filters,
// identity attributes with a revision number, normalised curve parameters and sign tests.
#pragma once

#include "solcore/export.hxx"

#include <vector>

#include "solcore/attrib.hxx"
#include "solcore/entity.hxx"
#include "solcore/errors.hxx"
#include "solcore/history.hxx"
#include "solcore/outcome.hxx"

class WCS;
class bounded_curve;

// ---- start and stop ---------------------------------------------------------------------------
// Starts the kernel (initialize_kernel). With `journal` nonzero the file `journal_file` is
// opened (truncated) and each start and stop is written to it; a journal that cannot be opened
// fails the start with modeller_errmod JOURNAL_OPEN and leaves the kernel unstarted.
SOLCORE_API outcome api_start_modeller(int journal, const char* journal_file, int flag);
// Stops the kernel (terminate_kernel) and closes the journal; NOT_STARTED when not started.
SOLCORE_API outcome api_stop_modeller();
// Whether a journal is open.
SOLCORE_API bool modeller_journal_open();
extern SOLCORE_API message_module modeller_errmod; // 0 JOURNAL_OPEN, 1 NOT_STARTED

// ---- working coordinate system callbacks -------------------------------------------------------
// Told after the active system changed: flag 0 for a plain change, `from` and `to` the systems
// before and after (null for the global frame).
class SOLCORE_API WCS_callback {
  public:
    virtual ~WCS_callback();
    virtual void execute(int flag, WCS* from, WCS* to) = 0;
};

using WCS_callback_list = callback_list<WCS_callback>;
// The callbacks of a list as they stand, for a walk during which one may remove itself.
template <class Callback>
SOLCORE_API std::vector<Callback*> callbacks_of(const callback_list<Callback>& list) {
    std::vector<Callback*> copy;
    for (int i = 0; i < list.count(); ++i) copy.push_back(list[i]);
    return copy;
}
SOLCORE_API WCS_callback_list& get_WCS_callback_list();
// Tells every callback of the list, in the order they were added (one may remove itself).
SOLCORE_API void notify_WCS_callbacks(int flag, WCS* from, WCS* to);

// ---- entity notifications ---------------------------------------------------------------------
// The interface through which a display hears of entities made, deleted and changed, and of
// rolls. During a roll the base class lists the entities the roll touched (roll_create,
// roll_delete and roll_update add the entity once); before_roll empties the list; a subclass
// walks it in after_roll.
class SOLCORE_API entity_notification_handler {
  public:
    virtual ~entity_notification_handler();
    virtual void create_entity(ENTITY* entity);
    virtual void delete_entity(ENTITY* entity);
    virtual void update_entity(ENTITY* entity);
    virtual void roll_create(ENTITY* entity);
    virtual void roll_delete(ENTITY* entity);
    virtual void roll_update(ENTITY* entity);
    virtual void before_roll();
    virtual void after_roll();
    // Forgets an entity listed by a roll.
    virtual void remove_roll_entity(ENTITY* entity);
    const ENTITY_LIST& roll_entities() const { return roll_entities_; }

  protected:
    ENTITY_LIST roll_entities_;
};

// ---- entity filters ---------------------------------------------------------------------------
// A test an entity passes or fails; the base filter passes every entity.
class SOLCORE_API entity_filter {
  public:
    virtual ~entity_filter();
    virtual bool test(const ENTITY* entity) const;
};

// A filter built from a test function (such as is_toplevel or is_BODY).
class SOLCORE_API entity_test_filter : public entity_filter {
  public:
    using test_function = bool (*)(const ENTITY*);
    explicit entity_test_filter(test_function function) : function_(function) {}
    bool test(const ENTITY* entity) const override;

  private:
    test_function function_;
};

// ---- identity attributes ----------------------------------------------------------------------
// The identity of an entity as an application sees it: a revision number that goes up each
// time the application shows the entity anew. Saved with the model.
class SOLCORE_API ID_ATTRIB : public ATTRIB_SYS {
    ENTITY_FUNCTIONS(ID_ATTRIB, ATTRIB_SYS)
  public:
    ID_ATTRIB() = default;
    explicit ID_ATTRIB(ENTITY* owner, long revision = 0);
    ~ID_ATTRIB() override;
    long revision() const { return revision_; }
    void set_revision(long revision);

  private:
    long revision_ = 0;
};
ENTITY_TYPE_DECL_API(ID_ATTRIB, SOLCORE_API)

// The entity's identity attribute, or null.
SOLCORE_API ID_ATTRIB* find_ID_ATTRIB(const ENTITY* entity);
// Advances the revision by one (recorded in the history).
SOLCORE_API void update_revision(ID_ATTRIB* attribute);

// ---- normalised parameters --------------------------------------------------------------------
// A bounded curve's parameter as a fraction of its range (0 at the start, 1 at the end), and
// back.
SOLCORE_API double param_to_01(const bounded_curve& curve, double t);
SOLCORE_API double param_from_01(const bounded_curve& curve, double fraction);

// ---- sign tests ------------------------------------------------------------------------------
// Whether a value is above resabs / below -resabs (so not zero within the distance tolerance).
SOLCORE_API bool is_positive(double value);
SOLCORE_API bool is_negative(double value);
