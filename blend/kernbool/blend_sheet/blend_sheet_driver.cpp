// The blend-one driver's construction: one set of module state from initialise_blend_one to
// conclude_blend_one, the walk of the blend list item by item, the orientation of the blended
// body's double-sided faces and the tidying of the sheet at the end.
#include "rondix/blend_one.hxx"

#include <memory>

#include "rondix/blend_attrib.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/blend_info_markers.hxx"
#include "rondix/blend_merge.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/capping_info.hxx"
#include "rondix/capping_markers.hxx"
#include "rondix/old_blend_attribs.hxx"
#include "rondix/flat_sheet_ends.hxx"
#include "rondix/overlapping_sheet_ends.hxx"
#include "setrix/face_trimming.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/options.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"
#include "toplix/euler_ops.hxx"

// Turns a list of blend attributes into a sheet body, with one file-wide state linking the three
// phases. Initialising converts old attributes, orients the faces, merges, notes sidedness and
// makes an empty sheet; each item call then lets one attribute add its faces and note faces for
// deletion; concluding deletes those, trims what remains and hands the sheet back. The calls must
// come in that order, since the later two raise an error when no construction is open. The public
// entry points run their step through one wrapper that closes the construction on any error.
option_header add_bl_atts("add_bl_atts", 0);

namespace {

bool tracing(int level) { return blend1_module_header.on(level); }

// The state of the open construction; no deletion list means none is open.
struct construction {
    // Borrowed from the caller, who must keep the list alive until the construction closes; the
    // item calls and the conclusion read it through this pointer.
    ENTITY_LIST* blend_list = nullptr;
    // Filled by the attributes' make_sheet_faces during the walk and emptied of work only in
    // conclude, so the faces stay in the model while later blends are built.
    std::unique_ptr<ENTITY_LIST> deletions;
    // Holds the faces orient_faces turned, so that a failure can turn them back; null when none
    // stayed turned.
    std::unique_ptr<ENTITY_LIST> reversed_faces;
    // The list's length on entry, before conversion. Tombstones count, because count() covers
    // them.
    int initial_count = 0;   // N0
    int converted_count = 0; // N1
    // Sidedness is kept as plain integers and cast back to FACE_SIDES and FACE_CONT in conclude.
    int recorded_sides = 0;
    int recorded_cont = 0;
    // Stays false when the last attribute belongs to a body, as no face is picked then; conclude
    // in that case leaves the sidedness of the sheet faces alone.
    bool sides_recorded = false;
};
// There is a single instance, so two constructions cannot overlap: initialising a second one
// closes the first.
construction state;

// Closes the construction: its lists are freed; nothing in the model is touched.
void close_construction() {
    state.blend_list = nullptr;
    state.deletions.reset();
    state.reversed_faces.reset();
    state.initial_count = 0;
    state.converted_count = 0;
    start_flat_sheet_ends();
}

// Runs one step of the driver; an error closes the construction before it passes on, so that
// no later call works on the caller's list or on faces the roll back has deleted.
template <class Step>
auto closing_on_error(Step step) {
    try {
        // The step's own result passes through, so a null sheet or a 0 from the walk is no error
        // here and closes nothing.
        return step();
    } catch (...) {
        close_construction();
        throw;
    }
}

err_mess_type walk_error() { return blending_error_code(BL_NON_MAN_EDVERT); }

// The tombstone is a non-null marker, not an entity, so it has to be ruled out before owner() is
// called. A null result can therefore mean no entry, a tombstone or an attribute without an owner.
ENTITY* owner_of(ENTITY* att) { return att != nullptr && att != LIST_ENTRY_DELETED ? att->owner() : nullptr; }

const char* type_name_of(const ENTITY* e) { return e != nullptr ? e->type_name() : "null"; }

void trace_entries(const ENTITY_LIST& list) {
    for (int i = 0; i < list.count(); ++i) {
        ENTITY* att = list[i];
        if (att == LIST_ENTRY_DELETED) {
            vorn_fprintf(debug_file_ptr, "\n\t%d LIST_ENTRY_DELETED", i);
            continue;
        }
        vorn_fprintf(debug_file_ptr, "\n\t\t%d %s ", i, type_name_of(owner_of(att)));
        debug_pointer(owner_of(att), debug_file_ptr);
        vorn_fprintf(debug_file_ptr, "\tatt is ");
        debug_pointer(att, debug_file_ptr);
    }
}

// The coedges of one loop, gathered before any of them changes.
std::vector<COEDGE*> loop_coedges(LOOP* loop) {
    std::vector<COEDGE*> coedges;
    walk_loop(loop->start(), walk_error(), [&](COEDGE* c) {
        coedges.push_back(c);
        return true;
    });
    return coedges;
}

FACE* face_of(const COEDGE* c) { return c != nullptr && c->loop() != nullptr ? c->loop()->face() : nullptr; }

// Swapping next and previous while flipping each sense keeps the loop joined head to tail. In a
// loop a, b, c, the successor of a becomes c, and c now starts at the vertex where it used to end,
// which is where a now ends. Doing this twice restores the face, and orient_faces relies on that
// to undo its work.
void reverse_sheet_face(FACE* face) {
    for (LOOP* loop = face->loop(); loop != nullptr; loop = loop->next()) {
        for (COEDGE* c : loop_coedges(loop)) {
            COEDGE* next = c->next();
            COEDGE* previous = c->previous();
            c->set_next(previous);
            c->set_previous(next);
            c->set_sense(c->sense() == FORWARD ? REVERSED : FORWARD);
        }
    }
    face->set_sense(face->sense() == FORWARD ? REVERSED : FORWARD);
    if (tracing(40)) {
        vorn_fprintf(debug_file_ptr, "\n\tsheet face now reversed ");
        debug_pointer(face, debug_file_ptr);
    }
}

// Makes the coedge senses of neighbouring faces consistent, reversing faces breadth first from
// the face of the first blended edge. 0 when a face would need reversing twice.
int orient_faces(const ENTITY_LIST& list) {
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\norient_faces called");
    state.reversed_faces = std::make_unique<ENTITY_LIST>();
    ENTITY_LIST visited;
    for (int i = 0; i < list.count(); ++i) {
        ENTITY* owner = owner_of(list[i]);
        // Tested before the null owner, because owner_of also gives null for a tombstone and the
        // search would otherwise stop at the first removed entry.
        if (list[i] == LIST_ENTRY_DELETED) continue;
        if (owner == nullptr) break;
        if (tracing(30)) {
            vorn_fprintf(debug_file_ptr, "\n\tchecking entity ");
            debug_pointer(owner, debug_file_ptr);
        }
        if (!is_EDGE(owner)) continue;
        FACE* seed = face_of(static_cast<EDGE*>(owner)->coedge());
        // An edge without a face cannot seed the walk, so the next entry is tried. If no entry
        // gives a seed, nothing is visited and the result is 1.
        if (seed == nullptr) continue;
        visited.add(seed);
        break;
    }
    bool ok = true;
    // The list grows while it is walked, and count() is read afresh each time, which makes it the
    // queue of the breadth-first search. Adding a face already present does not queue it again, so
    // the walk ends.
    for (int i = 0; ok && i < visited.count(); ++i) {
        auto* face = static_cast<FACE*>(visited[i]);
        for (LOOP* loop = face->loop(); ok && loop != nullptr; loop = loop->next()) {
            for (COEDGE* c : loop_coedges(loop)) {
                COEDGE* p = c->partner();
                FACE* other = face_of(p);
                if (other == nullptr) continue;
                // Two consistently oriented neighbours run along their shared edge in opposite
                // directions. Equal senses mean one of them must turn: if both coedges are
                // FORWARD, reversing the other face makes its coedge REVERSED and the pair agrees.
                if (c->sense() == p->sense()) {
                    // A visited face already has its direction fixed by an earlier neighbour, or
                    // is the seed or this face itself. Turning it now would break an agreement
                    // already made, so no consistent orientation exists.
                    if (visited.lookup(other) >= 0) {
                        ok = false;
                        break;
                    }
                    reverse_sheet_face(other);
                    state.reversed_faces->add(other);
                }
                visited.add(other);
            }
        }
    }
    if (!ok) {
        // The body is left as it came: the faces turned before the failure turn back.
        ENTITY_LIST& turned = *state.reversed_faces;
        for (int i = turned.count() - 1; i >= 0; --i)
            if (turned[i] != LIST_ENTRY_DELETED) reverse_sheet_face(static_cast<FACE*>(turned[i]));
        turned.clear();
    }
    if (state.reversed_faces->iteration_count() == 0) state.reversed_faces.reset();
    return ok ? 1 : 0;
}

// Old-format rounds and chamfers give way to the current attributes on the same owners.
void convert_old_attributes(ENTITY_LIST& list) {
    // The length is fixed before the loop, so the replacements appended below are not visited.
    // Removal leaves a tombstone and keeps the indices steady: a list of 3 with one chamfer ends
    // with length 4 and 3 live entries.
    int n = list.count();
    for (int i = 0; i < n; ++i) {
        ENTITY* att = list[i];
        if (att == LIST_ENTRY_DELETED || att == nullptr) continue;
        if (is_ATTRIB_CHAMFER(att)) {
            list.add(convert_chamfer(static_cast<ATTRIB_CHAMFER*>(att)));
            list.remove(att);
        } else if (is_ATTRIB_ROUND(att)) {
            list.add(convert_round(static_cast<ATTRIB_ROUND*>(att)));
            list.remove(att);
        }
    }
}

void empty_sheet_face_lists(const ENTITY_LIST& list) {
    for (int i = 0; i < list.count(); ++i) {
        ENTITY* att = list[i];
        if (att == LIST_ENTRY_DELETED || att == nullptr) continue;
        if (is_ATTRIB_BLEND(att)) static_cast<ATTRIB_BLEND*>(att)->set_sheet_face_list(0, nullptr);
    }
}

// The last live attribute of the list.
ENTITY* last_attribute(const ENTITY_LIST& list) {
    // Searches backwards because removed entries may sit at the end. With nothing live it gives
    // null, which blended_body reports as an empty sequence.
    for (int i = list.count() - 1; i >= 0; --i)
        if (list[i] != LIST_ENTRY_DELETED && list[i] != nullptr) return list[i];
    return nullptr;
}

FACE* first_face_of_edge(EDGE* e) { return e != nullptr ? face_of(e->coedge()) : nullptr; }

BODY* body_of_face(FACE* f) {
    if (f == nullptr || f->shell() == nullptr || f->shell()->lump() == nullptr) return nullptr;
    return f->shell()->lump()->body();
}

// The blended body and, for an edge or a vertex, the face whose sidedness the sheet takes.
BODY* blended_body(ENTITY* owner, FACE*& face) {
    face = nullptr;
    if (owner == nullptr) sys_error(blending_error_code(BL_EMPTY_SEQUENCE));
    if (is_EDGE(owner)) {
        face = first_face_of_edge(static_cast<EDGE*>(owner));
        return body_of_face(face);
    }
    if (is_VERTEX(owner)) {
        face = first_face_of_edge(static_cast<VERTEX*>(owner)->edge(0));
        return body_of_face(face);
    }
    if (is_BODY(owner)) return static_cast<BODY*>(owner);
    // Owners of other kinds, such as a face, end here. sys_error does not return, so no value is
    // needed after it.
    sys_error(blending_error_code(BL_NON_EDVERT));
}

BODY* initialise(ENTITY_LIST& list) {
    if (tracing(10)) {
        vorn_fprintf(debug_file_ptr, "\n\ninitialise_blend_one:");
        vorn_fprintf(debug_file_ptr, "\n\towners of %d entities given are", list.count());
        trace_entries(list);
    }
    if (state.deletions) {
        if (tracing(10)) {
            vorn_fprintf(debug_file_ptr, "\ncall to conclude_blend_one has not occurred");
            vorn_fprintf(debug_file_ptr, "\n\tcleanup and continue");
        }
        close_construction();
    }
    state.initial_count = list.count();
    state.blend_list = &list;
    // From here on the construction counts as open, so an error in the steps below has state to
    // clear, which the wrapper does.
    state.deletions = std::make_unique<ENTITY_LIST>();
    // The sidedness belongs to this construction's body only.
    state.sides_recorded = false;
    state.recorded_sides = 0;
    state.recorded_cont = 0;
    convert_old_attributes(list);
    // Uses the number of live entries, since a list holding only tombstones has a non-zero count()
    // but nothing to blend.
    if (list.iteration_count() == 0) sys_error(blending_error_code(BL_EMPTY_SEQUENCE));
    // Taken after conversion and before the walk, so each make_sheet_faces call receives the same
    // count even when attributes are appended meanwhile.
    state.converted_count = list.count();
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\nafter processing pre-1.6 blends:");
        trace_entries(list);
    }
    // Faces left from an earlier run would make do_one take the blend for evaluated and skip it.
    empty_sheet_face_lists(list);
    if (!orient_faces(list)) {
        if (tracing(10)) vorn_fprintf(debug_file_ptr, "\nUnable to orient double-sided sheet faces");
        return nullptr;
    }
    option_header* merge = find_option("kernbool/merge");
    // Merging is on by default: only an option that exists and is off suppresses it. The body and
    // its face are looked up afterwards, from the list as merging leaves it.
    if (merge == nullptr || merge->on()) bl_merge(list);
    FACE* face = nullptr;
    BODY* body = blended_body(owner_of(last_attribute(list)), face);
    if (face != nullptr) {
        state.recorded_sides = face->sides();
        state.recorded_cont = face->cont();
        state.sides_recorded = true;
    }
    if (tracing(40) && body != nullptr) {
        vorn_fprintf(debug_file_ptr, "\n!!!! After merge, blend body:\n\n");
        debug_pointer(body, debug_file_ptr);
        vorn_fprintf(debug_file_ptr, "\n!!!!\n\n");
    }
    auto* sheet = new BODY();
    // The sheet gets its own copy of the body's transform, so both bodies share one placement
    // without sharing the entity.
    if (body != nullptr && body->transform() != nullptr)
        sheet->set_transform(new TRANSFORM(body->transform()->transform()));
    return sheet;
}

void trace_item(int i, ENTITY* att) {
    vorn_fprintf(debug_file_ptr, "\n\n***************************************");
    vorn_fprintf(debug_file_ptr, "\ninspecting item %d in list of length %d ", i, state.blend_list->count());
    if (att == nullptr) {
        vorn_fprintf(debug_file_ptr, "\nend of list reached");
        return;
    }
    if (att == LIST_ENTRY_DELETED) {
        vorn_fprintf(debug_file_ptr, "\ntombstone met");
        return;
    }
    auto* blend = static_cast<ATTRIB_BLEND*>(att);
    debug_pointer(att, debug_file_ptr);
    if (blend->nfaces() >= 1) {
        vorn_fprintf(debug_file_ptr, "\nblend already evaluated (%d) first face ", blend->nfaces());
        debug_pointer(blend->sheet_face(0), debug_file_ptr);
    } else if (blend->nfaces() < 0) {
        vorn_fprintf(debug_file_ptr, "\nblend suspended");
    } else {
        vorn_fprintf(debug_file_ptr, "\n\tof type %s ", att->type_name());
        vorn_fprintf(debug_file_ptr, " and owner is a %s ", type_name_of(att->owner()));
        debug_pointer(att->owner(), debug_file_ptr);
    }
}

void require_open() {
    if (!state.deletions) {
        if (tracing(10)) vorn_fprintf(debug_file_ptr, "\ncall to initialise_blend_one forgotten");
        sys_error(blending_error_code(BL_NO_INIT));
    }
}

int do_one(int i, BODY* sheet) {
    require_open();
    ENTITY* att = (*state.blend_list)[i];
    if (tracing(10)) trace_item(i, att);
    // Null marks the end of the list and is the only case that gives 0. Tombstones and skipped
    // blends give 1, so the caller's walk carries on past them.
    if (att == nullptr) return 0;
    if (att == LIST_ENTRY_DELETED) return 1;
    auto* blend = static_cast<ATTRIB_BLEND*>(att);
    // A positive number means the faces are already made and a negative one that the blend is
    // suspended; only zero leaves work to do.
    if (blend->nfaces() != 0) return 1;
    blend->make_sheet_faces(*state.blend_list, i, state.converted_count, sheet, *state.deletions);
    return 1;
}

// Capping records of a face's coedges go to their edges, unless the edge is a spring edge.
void move_cap_atts_to_edges(FACE* face) {
    for (LOOP* loop = face->loop(); loop != nullptr; loop = loop->next()) {
        // Must run before the face is deleted, while its coedges and their records still exist.
        for (COEDGE* c : loop_coedges(loop)) {
            ATT_CAP_INFO* record = find_cap_att(c);
            if (record == nullptr || c->edge() == nullptr) continue;
            if (find_attrib(c->edge(), ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_SPRING_TYPE) != nullptr) continue;
            record->move(c->edge());
        }
    }
}

bool trimming_on() {
    option_header* trim = find_option("trim_faces");
    return trim == nullptr || trim->on();
}

bool spline_face(FACE* f) { return f->geometry() != nullptr && f->geometry()->equation().type() == spline_type; }

std::vector<FACE*> sheet_faces(BODY* sheet) {
    std::vector<FACE*> faces;
    for (LUMP* lump = sheet->lump(); lump != nullptr; lump = lump->next())
        for (SHELL* shell = lump->shell(); shell != nullptr; shell = shell->next())
            for (FACE* f = shell->first_face(); f != nullptr; f = f->next_face()) faces.push_back(f);
    return faces;
}

// The loop chain of a face without `loop`, which leaves it unowned.
void extract_loop(FACE* face, LOOP* loop) {
    if (face->loop() == loop) {
        face->set_loop(loop->next());
    } else {
        // Unlinks by finding the predecessor. The loop's own next pointer is read before it is
        // cleared below, otherwise the rest of the chain would be lost.
        for (LOOP* l = face->loop(); l != nullptr; l = l->next())
            if (l->next() == loop) {
                l->set_next(loop->next());
                break;
            }
    }
    loop->set_next(nullptr);
    loop->set_face(nullptr);
}

// The loop must already be out of its old chain, because its next pointer is overwritten here.
void put_loop_first(FACE* face, LOOP* loop) {
    loop->set_next(face->loop());
    loop->set_face(face);
    face->set_loop(loop);
}

// Capping faces on a spline face of the blended body are trimmed together with it: their loops
// visit the body face while it is trimmed, then go home with its trimmed surface.
void trim_capping_faces(ENTITY_LIST& capping, BODY* body) {
    ENTITY_LIST noted;
    for (int i = 0; i < capping.count(); ++i) {
        ENTITY* entry = capping[i];
        if (entry == LIST_ENTRY_DELETED || entry == nullptr) continue;
        auto* face = static_cast<FACE*>(entry);
        ATT_CAP_INFO* record = find_cap_att(face);
        if (record == nullptr) {
            if (tracing(20)) vorn_fprintf(debug_file_ptr, "\nCapping face with no cap attribute\n");
            continue;
        }
        FACE* target = record->face();
        if (target == nullptr) continue;
        // Noted before the spline test, so the body face of a non-spline capping face also keeps
        // its present surface in the last step below.
        noted.add(target);
        if (!spline_face(face)) continue;
        // Gathers every capping face on the same target, including the current one, so that the
        // target is trimmed once for the whole group. Removing them leaves tombstones, which the
        // outer loop skips.
        for (int j = 0; j < capping.count(); ++j) {
            ENTITY* other_entry = capping[j];
            if (other_entry == LIST_ENTRY_DELETED || other_entry == nullptr) continue;
            auto* other = static_cast<FACE*>(other_entry);
            ATT_CAP_INFO* other_record = find_cap_att(other);
            if (other_record == nullptr || other_record->face() != target) continue;
            while (LOOP* loop = other->loop()) {
                extract_loop(other, loop);
                // The record placed on the loop names its home face. It is also what tells
                // visiting loops from the target's own after trimming.
                new ATT_CAP_INFO(loop, other);
                put_loop_first(target, loop);
            }
            capping.remove(other);
        }
        trim_face(target);
        // Collected first, because extracting a loop clears the next pointer this walk follows.
        // Sending loops home also restores their order: A, B arrive on the target as B, A, and
        // putting B first and then A gives A, B again, provided trimming keeps the chain order.
        std::vector<LOOP*> visiting;
        for (LOOP* loop = target->loop(); loop != nullptr; loop = loop->next())
            if (find_cap_att(loop) != nullptr) visiting.push_back(loop);
        for (LOOP* loop : visiting) {
            ATT_CAP_INFO* home = find_cap_att(loop);
            // Read before the record is given up, as the home face is known only from it.
            FACE* owner = home->face();
            home->lose();
            extract_loop(target, loop);
            if (owner == nullptr) continue;
            put_loop_first(owner, loop);
            owner->set_geometry(target->geometry());
        }
    }
    if (body == nullptr) return;
    ENTITY_LIST faces;
    for (LUMP* lump = body->lump(); lump != nullptr; lump = lump->next())
        for (SHELL* shell = lump->shell(); shell != nullptr; shell = shell->next())
            for (FACE* f = shell->first_face(); f != nullptr; f = f->next_face()) faces.add(f);
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        ATT_CAP_EXT* extension = find_cap_ext(f);
        if (extension == nullptr) continue;
        // A body face that no capping face refers to gets its saved surface back; a noted one
        // keeps the surface it has. The extension record goes in both cases.
        if (extension->saved_surface() != nullptr && noted.lookup(f) < 0)
            f->set_geometry(make_surface(*extension->saved_surface()));
        extension->lose();
    }
}

// The body the blends of the list lie on: that of the first attribute owned by a body, an
// edge or a vertex.
BODY* body_of_blends(const ENTITY_LIST& list) {
    for (int i = 0; i < list.count(); ++i) {
        ENTITY* att = list[i];
        if (att == nullptr) break;
        if (att == LIST_ENTRY_DELETED) continue;
        ENTITY* owner = att->owner();
        if (owner == nullptr) continue;
        if (is_BODY(owner)) return static_cast<BODY*>(owner);
        if (is_EDGE(owner)) return body_of_face(first_face_of_edge(static_cast<EDGE*>(owner)));
        if (is_VERTEX(owner)) return body_of_face(first_face_of_edge(static_cast<VERTEX*>(owner)->edge(0)));
    }
    return nullptr;
}

BODY* conclude(BODY* sheet) {
    require_open();
    ENTITY_LIST& deletions = *state.deletions;
    if (tracing(10)) {
        vorn_fprintf(debug_file_ptr, "\n\nThese faces are to be deleted");
        for (int i = 0; i < deletions.count(); ++i) {
            if (deletions[i] == LIST_ENTRY_DELETED) continue;
            vorn_fprintf(debug_file_ptr, "\n\t");
            debug_pointer(deletions[i], debug_file_ptr);
        }
    }
    for (int i = 0; i < deletions.count(); ++i) {
        ENTITY* entry = deletions[i];
        // An entry may have been lost since it was noted, and such a face must not be deleted a
        // second time.
        if (entry == LIST_ENTRY_DELETED || entry == nullptr || entry->is_lost()) continue;
        auto* face = static_cast<FACE*>(entry);
        move_cap_atts_to_edges(face);
        kf(face, 0);
    }
    join_stepped_flat_ends();
    cut_overlapping_sheet_ends(sheet);
    bool trim = trimming_on();
    ENTITY_LIST capping;
    if (trim && sheet != nullptr) {
        for (FACE* face : sheet_faces(sheet)) {
            if (state.sides_recorded) {
                face->set_sides(static_cast<FACE_SIDES>(state.recorded_sides));
                face->set_cont(static_cast<FACE_CONT>(state.recorded_cont));
            }
            // Capping faces are set aside, since they are trimmed together with the body face they
            // lie on, once all sheet faces have been seen.
            if (face->geometry() != nullptr && find_cap_att(face) != nullptr) {
                capping.add(face);
                continue;
            }
            if (!spline_face(face)) continue;
            auto* made_by = static_cast<ATTRIB_EXPBLEND*>(
                find_attrib(face, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_EXPBLEND_TYPE));
            // Only spline faces made by a blend and not serving as an end cap are trimmed on their
            // own.
            if (made_by != nullptr && !made_by->end_cap()) trim_face(face);
        }
    }
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\n!!!! Sheet body made:\n\n");
        debug_pointer(sheet, debug_file_ptr);
        vorn_fprintf(debug_file_ptr, "\n!!!!\n\n");
    }
    // An empty sheet is an error, not a null result. It is tested before body faces are trimmed
    // with their caps.
    if (sheet == nullptr || sheet->lump() == nullptr || sheet->lump()->shell() == nullptr ||
        sheet->lump()->shell()->first_face() == nullptr)
        sys_error(blending_error_code(BL_EMPTY_SHEET));
    // Bi-blend vertices are reset here once vertex blends exist; none can be in the list yet.
    BODY* body = body_of_blends(*state.blend_list);
    if (trim) trim_capping_faces(capping, body);
    // Clears the attributes' references to sheet faces, since the sheet now passes to the caller.
    empty_sheet_face_lists(*state.blend_list);
    close_construction();
    return sheet;
}

} // namespace

BODY* initialise_blend_one(ENTITY_LIST& list) {
    return closing_on_error([&] {
        BODY* sheet = initialise(list);
        // Failed orientation returns null without throwing, so the wrapper does not close the
        // construction and it is done here.
        if (sheet == nullptr) close_construction();
        return sheet;
    });
}

int do_one_blended_ent(int i, BODY* sheet) {
    return closing_on_error([&] { return do_one(i, sheet); });
}

BODY* conclude_blend_one(BODY* sheet) {
    return closing_on_error([&] { return conclude(sheet); });
}

BODY* make_sheet_from_blend_list(ENTITY_LIST& list) {
    BODY* sheet = initialise_blend_one(list);
    // The construction is already closed at this point, so going on to the walk would raise the
    // error for a missing initialisation.
    if (sheet == nullptr) return nullptr;
    // The end is found by the 0 result and not by a length taken beforehand, so blends deferred to
    // the end of the list during the walk are still reached.
    for (int i = 0; do_one_blended_ent(i, sheet) != 0; ++i) {
    }
    return conclude_blend_one(sheet);
}

int blend_one_open() { return state.deletions ? 1 : 0; }
// Bounds the deferral of blends: move_bl_attrib_to_list_end raises an error once an appended
// entry's index exceeds three times this count. With 4 entries at the start, index 12 is accepted
// and 13 is not. It is 0 once the construction has closed.
int blend_one_initial_count() { return state.initial_count; }
int blend_one_converted_count() { return state.converted_count; }
