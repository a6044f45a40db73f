// Saving and restoring lists of entities: the header, one record per entity, references as
// record numbers fixed after every record is read, and the checks that keep damaged data from
// reaching the model. Layout and guarantees in docs/save-files.md.
#include "solcore/api_frame.hxx"
#include "solcore/attrib.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/history.hxx"
#include "solcore/errors.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/topology.hxx"

#include "save_context.hxx"
#include "save_errors.hxx"
#include "../topology/topology_internal.hxx"

#include <string>
#include <vector>

namespace {

// A binary stream that only counts: the first pass of a save runs every record through it to
// find all the entities the listed ones reach before the header is written.
class counting_file : public BinaryFile {
public:
    counting_file() : BinaryFile(nullptr) {}
    void write(const void*, std::size_t, int) override {}
};

// The smallest record: sequence number, one identifier and the terminator.
constexpr long smallest_record_bytes = 3;

// Walks a chain from `first` through `next` and raises SAVE_CYCLE when it is longer than the
// number of entities read (it must then come back on itself).
template <class T, class Next>
void check_chain(const T* first, Next next, long limit, const char* what) {
    long steps = 0;
    for (const T* e = first; e != nullptr; e = next(e))
        if (++steps > limit) raise_save_fault(save_fault::cycle, std::string(what) + " loops back on itself");
}

void check_coedge_ring(const COEDGE* start, long limit, const char* what) {
    long steps = 0;
    const COEDGE* c = start;
    do {
        if (c->next() == nullptr) return;  // an open chain (a wire end)
        if (c->next()->previous() != c)
            raise_save_fault(save_fault::bad_pointer, std::string(what) + " has coedges whose links disagree");
        c = c->next();
        if (++steps > limit) raise_save_fault(save_fault::cycle, std::string(what) + " never returns to its first coedge");
    } while (c != start);
}

// Checks the links a walker of the model follows, so that no walk of restored data can loop.
void check_links(ENTITY* e, long limit) {
    check_chain(e->attrib(), [](const ATTRIB* a) { return a->next(); }, limit, "attribute chain");
    for (const ATTRIB* a = e->attrib(); a != nullptr; a = a->next())
        if (a->entity() != e) raise_save_fault(save_fault::bad_pointer, "attribute chain holds an attribute of another owner");
    if (is_ATTRIB(e)) {
        // An attribute must be in its owner's chain, or losing the owner would leave it behind.
        const ATTRIB* self = static_cast<ATTRIB*>(e);
        if (self->entity() != nullptr) {
            bool found = false;
            long steps = 0;
            for (const ATTRIB* a = self->entity()->attrib(); a != nullptr && !found && steps <= limit; a = a->next(), ++steps)
                found = (a == self);
            if (!found) raise_save_fault(save_fault::bad_pointer, "attribute is not in its owner's chain");
        }
    }
    if (is_BODY(e)) {
        auto* b = static_cast<BODY*>(e);
        check_chain(b->lump(), [](const LUMP* l) { return l->next(); }, limit, "body lump chain");
        check_chain(b->wire(), [](const WIRE* w) { return w->next(); }, limit, "body wire chain");
    } else if (is_LUMP(e)) {
        check_chain(static_cast<LUMP*>(e)->shell(), [](const SHELL* s) { return s->next(); }, limit, "lump shell chain");
    } else if (is_SHELL(e)) {
        auto* s = static_cast<SHELL*>(e);
        check_chain(s->face(), [](const FACE* f) { return f->next(); }, limit, "shell face chain");
        check_chain(s->wire(), [](const WIRE* w) { return w->next(); }, limit, "shell wire chain");
        check_chain(s->subshell(), [](const SUBSHELL* x) { return x->sibling(); }, limit, "subshell chain");
    } else if (is_SUBSHELL(e)) {
        auto* s = static_cast<SUBSHELL*>(e);
        check_chain(s->child(), [](const SUBSHELL* x) { return x->sibling(); }, limit, "subshell chain");
        check_chain(s->parent(), [](const SUBSHELL* x) { return x->parent(); }, limit, "subshell parents");
    } else if (is_FACE(e)) {
        check_chain(static_cast<FACE*>(e)->loop(), [](const LOOP* l) { return l->next(); }, limit, "face loop chain");
    } else if (is_LOOP(e)) {
        if (const COEDGE* start = static_cast<LOOP*>(e)->start()) check_coedge_ring(start, limit, "loop");
    }
}

long checked_record_count(FileInterface& file, const save_file_header& header) {
    if (header.version < SAVE_VERSION_OLDEST || header.version > SAVE_VERSION_CURRENT)
        raise_save_fault(save_fault::bad_version, "save version " + std::to_string(header.version) + " (this kernel reads " +
                                                      std::to_string(SAVE_VERSION_OLDEST) + " to " +
                                                      std::to_string(SAVE_VERSION_CURRENT) + ")");
    if (header.list_count > header.record_count)
        raise_save_fault(save_fault::bad_header, "header lists more entities than it has records");
    long left = file.remaining_bytes();
    if (left >= 0 && header.record_count > left / smallest_record_bytes)
        raise_save_fault(save_fault::bad_count, "header claims " + std::to_string(header.record_count) +
                                                    " records, more than the data can hold");
    return header.record_count;
}

// Reads one record's identifiers, most derived first; their levels must count down to 1.
std::vector<std::string> read_identifiers(FileInterface& file) {
    std::vector<std::string> ids;
    int level = 0;
    ids.push_back(file.read_id(level));
    while (level > 1) {
        int next_level = 0;
        ids.push_back(file.read_id(next_level));
        if (next_level != level - 1)
            raise_save_fault(save_fault::bad_identifier, "identifier \"" + ids.back() + "\" at level " +
                                                             std::to_string(next_level) + " where level " +
                                                             std::to_string(level - 1) + " was expected");
        level = next_level;
    }
    return ids;
}

// Topology that heads no owner chain of the listed entities: nothing the caller is given owns
// it. Geometry is held by its uses and attributes by their owners, so neither is one.
bool is_owner_of_its_own(const ENTITY* e, const ENTITY_LIST& listed) {
    return solcore_topology::is_topology(e) && e->owner() == nullptr && listed.lookup(e) < 0;
}

struct record_label_scope {
    ~record_label_scope() { set_current_restore_record(-1, {}); }
};

}  // namespace

void save_entity_list(FileInterface& file, const ENTITY_LIST& list) {
    ENTITY_LIST all;
    for (int i = 0; i < list.count(); ++i) {
        ENTITY* e = list[i];
        if (e != nullptr && e != LIST_ENTRY_DELETED && !e->is_lost()) all.add(e);
    }
    const long listed = all.count();
    int version = get_save_version();
    {
        // First pass: every entity reached is added to the list by write_ptr. A warning a
        // record raises is raised again by the pass that writes it, so this pass's are dropped.
        std::vector<err_mess_type> warnings_before = get_warnings();
        counting_file sink;
        save_stream_scope scope(sink, /*restoring=*/false, version);
        for (int i = 0; i < all.count(); ++i) all[i]->save(all);
        init_warnings();
        for (err_mess_type code : warnings_before) sys_warning(code);
    }
    save_stream_scope scope(file, /*restoring=*/false, version);
    const long records = all.count();
    file.write_header({version, records, listed});
    for (int i = 0; i < all.count(); ++i) {
        file.write_sequence(i);
        all[i]->save(all);
        file.write_terminator();
    }
    if (all.count() != records)
        raise_save_fault(save_fault::write_failed, "entities changed while they were being saved");
    file.write_tagged(save_data_end_of_file, nullptr, 0);
}

namespace {
void restore_records(FileInterface& file, ENTITY_LIST& list, std::vector<ENTITY*>& restored, bool& fixed);
}  // namespace

void restore_entity_list(FileInterface& file, ENTITY_LIST& list) {
    std::vector<ENTITY*> restored;
    bool fixed = false;
    const BULLETIN_BOARD* board = current_bulletin_board();
    const int first_bulletin = board ? board->count() : 0;
    try {
        restore_records(file, list, restored, fixed);
    } catch (...) {
        // The open board rolls back and frees what was made; first make sure none of it holds
        // an unfixed index that a roll notice or a destructor could follow. The entities made
        // here are the board's creations since the restore began (a record that failed half
        // way included).
        if (!fixed && board != nullptr && board == current_bulletin_board()) {
            std::vector<ENTITY*> made;
            for (int i = first_bulletin; i < board->count(); ++i) {
                const BULLETIN& b = board->bulletins()[static_cast<std::size_t>(i)];
                if (b.type() == CREATE_BULLETIN) made.push_back(b.new_entity_ptr());
            }
            std::string uncleared = clear_restored_references(made.data(), static_cast<long>(made.size()));
            // The restore's own error stays the outcome's; the detail adds what could not be
            // cleared, since those entities may still hold indices during the roll back.
            if (!uncleared.empty()) {
                error_exception original = current_error();
                std::string detail = original.detail().empty() ? uncleared : original.detail() + "; " + uncleared;
                throw error_exception(original.code(), detail);
            }
        }
        throw;
    }
}

namespace {
void restore_records(FileInterface& file, ENTITY_LIST& list, std::vector<ENTITY*>& restored, bool& fixed) {
    record_label_scope label;
    save_file_header header = file.read_header();
    long records = checked_record_count(file, header);
    save_stream_scope scope(file, /*restoring=*/true, header.version);
    // Every entity made here is recorded by the open bulletin board, so a fault anywhere below
    // rolls the restore back and frees what it made.
    for (long i = 0; i < records; ++i) {
        set_current_restore_record(i, {});
        if (file.read_type() == save_data_end_of_file)
            raise_save_fault(save_fault::truncated, "the data hold " + std::to_string(i) + " of " +
                                                        std::to_string(records) + " records");
        long sequence = file.read_sequence();
        if (sequence != i)
            raise_save_fault(save_fault::bad_value, "record numbered " + std::to_string(sequence) + " where " +
                                                        std::to_string(i) + " was expected");
        std::vector<std::string> ids = read_identifiers(file);
        set_current_restore_record(i, ids.front());
        int known = 0;
        const restore_def* def = find_restore_def(ids.data(), static_cast<int>(ids.size()), known);
        if (def == nullptr) raise_save_fault(save_fault::bad_identifier, "no class of this kernel is saved as \"" + ids.back() + "\"");
        if (known < static_cast<int>(ids.size()) && !file.unknown_types_ok())
            raise_save_fault(save_fault::bad_identifier, "class \"" + ids.front() + "\" is unknown to this kernel");
        restored.push_back(def->restore()());
        // The rest of a record whose class is only partly known, or fields a class no longer
        // reads, are skipped.
        file.skip_to_terminator();
    }
    set_current_restore_record(-1, {});
    if (file.read_type() != save_data_end_of_file)
        raise_save_fault(save_fault::bad_count, "data go on after the " + std::to_string(records) + " records the header gives");
    fix_array_scope fixing(restored.data(), static_cast<long>(restored.size()), header.list_count);
    for (std::size_t i = 0; i < restored.size(); ++i) {
        set_current_restore_record(static_cast<long>(i), restored[i]->type_name());
        restored[i]->fix_pointers(restored.data(), SCAN_COPY);
    }
    fixed = true;
    for (std::size_t i = 0; i < restored.size(); ++i) {
        set_current_restore_record(static_cast<long>(i), restored[i]->type_name());
        check_links(restored[i], records);
    }
    // Every record must be reachable from the listed entities, as in a file this kernel writes;
    // a record that is not would stay in the model with nothing referring to it.
    ENTITY_LIST reached;
    for (long i = 0; i < header.list_count; ++i) reached.add(restored[static_cast<std::size_t>(i)]);
    {
        counting_file sink;
        save_stream_scope walk(sink, /*restoring=*/false, SAVE_VERSION_CURRENT);
        for (int i = 0; i < reached.count(); ++i) reached[i]->save(reached);
    }
    for (std::size_t i = 0; i < restored.size(); ++i)
        if (reached.lookup(restored[i]) < 0)
            raise_save_fault(save_fault::bad_pointer, "record " + std::to_string(i) + " (" + restored[i]->type_name() +
                                                          ") is not reached from the listed entities");
    for (long i = 0; i < header.list_count; ++i) list.add(restored[static_cast<std::size_t>(i)]);
    // A piece of topology no listed entity owns, reached only through a reference (a blend
    // attribute's support faces saved with one of them), is an owner of its own: losing the
    // listed entities would never free it. It goes back to the caller after the listed ones.
    for (std::size_t i = static_cast<std::size_t>(header.list_count); i < restored.size(); ++i)
        if (is_owner_of_its_own(restored[i], list)) list.add(restored[i]);
}
}  // namespace

outcome api_save_entity_list_file(FileInterface* file, const ENTITY_LIST& list) {
    return api_frame("api_save_entity_list_file", [&] {
        if (file == nullptr) raise_save_fault(save_fault::write_failed, "no save file given");
        save_entity_list(*file, list);
    });
}

outcome api_restore_entity_list_file(FileInterface* file, ENTITY_LIST& list) {
    return api_frame("api_restore_entity_list_file", [&] {
        if (file == nullptr) raise_save_fault(save_fault::truncated, "no restore file given");
        ENTITY_LIST restored;
        restore_entity_list(*file, restored);
        list.add(restored);
    });
}

outcome api_save_entity_list(std::FILE* stream, bool text_mode, const ENTITY_LIST& list) {
    return api_frame("api_save_entity_list", [&] {
        if (stream == nullptr) raise_save_fault(save_fault::write_failed, "no save stream given");
        if (text_mode) {
            TextFile file(stream);
            save_entity_list(file, list);
        } else {
            BinaryFile file(stream);
            save_entity_list(file, list);
        }
        if (std::fflush(stream) != 0) raise_save_fault(save_fault::write_failed, "the save stream could not be flushed");
    });
}

outcome api_restore_entity_list(std::FILE* stream, bool text_mode, ENTITY_LIST& list) {
    return api_frame("api_restore_entity_list", [&] {
        if (stream == nullptr) raise_save_fault(save_fault::truncated, "no restore stream given");
        ENTITY_LIST restored;
        if (text_mode) {
            TextFile file(stream);
            restore_entity_list(file, restored);
        } else {
            BinaryFile file(stream);
            restore_entity_list(file, restored);
        }
        list.add(restored);
    });
}
