// Parts: the part manager's containers of a model's top-level entities, with their name, units,
// scale, modified flag, entity callbacks, history stream and part files. One part at a time is
// active; its history stream is the kernel's default stream. The part file layout is written
// in docs/part-files.md.
#pragma once

#include "scenor/export.hxx"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "solcore/application_services.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/file_interface.hxx"
#include "solcore/history.hxx"
#include "solcore/outcome.hxx"

// The part's flag bits are the application's; the part manager sets none of them.
class SCENOR_API PART {
  public:
    PART();
    virtual ~PART();
    PART(const PART&) = delete;
    PART& operator=(const PART&) = delete;

    // ---- entities --------------------------------------------------------------------------
    // Adds an entity (callbacks hear 0); an entity already held or null changes nothing.
    virtual void add(ENTITY* entity);
    // Takes an entity out without deleting it (callbacks hear 1).
    virtual void remove(ENTITY* entity);
    // Tells the callbacks that an entity changed (6).
    virtual void update(ENTITY* entity);
    // Deletes every entity of the part that is top-level and not lost (callbacks hear 5 for
    // each) and empties the part. Deleting is a model change: a caller that wants it undoable
    // runs it inside a history state.
    virtual void clear();
    // Whether the part holds the entity and the entity is in the model (not lost).
    bool contains(const ENTITY* entity) const;
    // Whether the part's table holds the entity, in the model or lost and kept by its history.
    bool holds(const ENTITY* entity) const;
    // The entities in the model, in the order they were added, that pass the filter.
    void get_entities(ENTITY_LIST& list, const entity_filter* filter = nullptr) const;
    int count() const;
    bool empty() const { return count() == 0; }
    long id() const { return id_; }

    // ---- settings --------------------------------------------------------------------------
    unsigned flags() const { return flags_; }
    void set_flags(unsigned flags) { flags_ = flags; }
    int modified() const { return modified_; }
    void set_modified(int modified) { modified_ = modified; }
    const char* name() const { return name_.c_str(); }
    void set_name(const char* name) { name_ = name ? name : ""; }
    // Units are a name ("mm" at start); the scale is model units to millimetres (1.0 at start).
    // A nonzero `mark` marks the part modified. A scale that is not positive and finite is
    // refused (false, nothing changes).
    const char* PartUnits() const { return units_.c_str(); }
    void SetPartUnits(const char* units, int mark);
    double UnitsScale() const { return scale_; }
    bool SetUnitsScale(double scale, int mark);
    // Whether part files carry the scale (docs/part-files.md).
    int SaveScale() const { return save_scale_; }
    void SetSaveScale(int on) { save_scale_ = on; }

    // ---- callbacks -------------------------------------------------------------------------
    // The callbacks told of the part's entity events; the part owns and deletes them.
    void add_callback(entity_callback* callback);
    // Takes a callback out without deleting it.
    void remove_callback(entity_callback* callback);
    int callback_count() const { return static_cast<int>(callbacks_.size()); }
    // One more callback, told after the list; the part owns it (a new one deletes the old).
    void set_callback(entity_callback* callback);
    entity_callback* callback() const { return callback_.get(); }
    // Tells every callback of the part of one event.
    void notify(int type, ENTITY* entity);

    // ---- history ---------------------------------------------------------------------------
    // Gives the part its own history stream (nothing when it has one); made the kernel's
    // default stream when the part is or becomes active.
    void attach_history_stream();
    HISTORY_STREAM* history_stream() const { return stream_.get(); }

    // ---- files -----------------------------------------------------------------------------
    // Saves every entity of the part, or only the listed ones, after the part's header.
    outcome save(FileInterface* file, int flag);
    outcome save_selection(const ENTITY_LIST& list, FileInterface* file, int with_header, int flag);
    // Restores a part file into the part; the entities restored are added to the part and to
    // `list`. A failure leaves the part and the model as they were.
    outcome load(FileInterface* file, ENTITY_LIST& list, int flag);

    // The part manager's bookkeeping: forgets an entity whose memory is given back.
    void forget(const ENTITY* entity);

  private:
    void write_header(FileInterface& file) const;
    void delete_entities(const ENTITY_LIST& held);
    ENTITY_LIST entities_;
    long id_;
    unsigned flags_ = 0;
    int modified_ = 0;
    std::string name_;
    std::string units_ = "mm";
    double scale_ = 1.0;
    int save_scale_ = 0;
    std::vector<entity_callback*> callbacks_;
    std::unique_ptr<entity_callback> callback_;
    std::unique_ptr<HISTORY_STREAM> stream_;
};

// A part whose entity table is hashed: `size` is the expected number of entities (a hint),
// `flag` is kept for the caller.
class SCENOR_API HASHTABLE_PART : public PART {
  public:
    HASHTABLE_PART(unsigned size, int flag);
    unsigned table_size() const { return size_; }
    int table_flag() const { return flag_; }

  private:
    unsigned size_;
    int flag_;
};

// The active part (null when none). Making a part active makes its history stream, when it has
// one, the kernel's default stream; null makes the kernel's own stream the default again.
SCENOR_API PART* ActivePart();
SCENOR_API void ActivePart(PART* part);
// Every part alive, in the order they were made.
SCENOR_API const std::vector<PART*>& all_parts();
// The part whose table holds an entity (null when none).
SCENOR_API PART* part_of(const ENTITY* entity);

// While set, deleting a part tells its callbacks nothing (the owner is tearing it down).
SCENOR_API void set_part_delete_flag(int on);
SCENOR_API int part_delete_flag();

// The option "part_history" (on by default): new parts of an application get their own stream.
SCENOR_API bool part_history_on();

// Entries: 0 NOT_A_PART_FILE, 1 BAD_PART_SCALE, 2 NO_PART, 3 STATE_LEVEL.
extern SCENOR_API message_module scenor_errmod;
