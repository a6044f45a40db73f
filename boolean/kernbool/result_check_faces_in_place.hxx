// The blank's faces the result check keeps in place rather than copying: faces a union or a
// difference must leave as they were (apart from the tool), recorded by their structure before
// the Boolean, found again unchanged in the result, and classified against where they stand.
// See docs/booleans.md, "Checking the result".
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "result_check_pointer_set.hxx"
#include "solcore/values.hxx"

class COEDGE;
class CURVE;
class EDGE;
class ENTITY;
class FACE;
class LOOP;
class SURFACE;
class VERTEX;
class curve;
class surface;

namespace result_check {

// What the innermost open bulletin board shows of the model's changes since it opened, as the
// structures of faces need it. Every setter backs its entity up before it changes a field, so an
// entity changed while the board is open has a bulletin in it (its own, or one of an inner board
// that joined it), and the first bulletin of an entity holds it as it was when the board opened
// (an inner board that failed put back what it changed; a bulletin taken for the first attribute
// alone holds it as its next one does, but for that attribute). The values the structures read
// are compared between that copy and the entity now, and each one that differs names the faces
// and loops it lies in, through its links then and now:
// - a face's sense, sides or surface: the face (`face_values_touched`); its first loop: its loop
//   list (`loop_list_touched`);
// - a loop's first coedge or face: the loop (and its faces); its next loop: its faces' loop lists;
// - a coedge's next coedge, sense, edge, owner or partner: its loops then and now;
// - an edge's sense, parameter range, curve or vertices: the loops of every coedge of its partner
//   rings then and now (a coedge that left a ring changed its edge or partner: it names its own
//   loops);
// - a point's place, a curve's or surface's equation: the faces, edges and lost vertices that
//   used it then, when every use it had then (its first copy's use count) is one of the board's
//   entities as it was; otherwise, and for a vertex whose point changed, the faces are searched
//   for it through their links (`uses_changed_geometry`);
// - a lost face, loop, coedge or edge: as if everything of it changed, through its links now and
//   then; a lost vertex: the rings of its edges.
// Attributes, boxes, use counts and the other links are not read. An entity made in the board
// was in no face when it opened: it is in a face's structure only through a link an entity of
// the face took to it, which names the face. A face made in the board (`made_in_board`) changes
// without bulletins, and is recorded in full.
class board_changes {
public:
    // The changes of the innermost open board now; null when no board is open.
    static std::shared_ptr<const board_changes> read();
    unsigned long long board() const { return serial_; }
    bool everything() const { return everything_; }
    // Whether the face (its values, its loop list or a loop it held then or holds now) may have
    // changed since the board opened.
    bool face_touched(const FACE* f) const { return everything_ || faces_.contains(f); }
    bool face_values_touched(const FACE* f) const { return everything_ || face_values_.contains(f); }
    bool loop_list_touched(const FACE* f) const { return everything_ || loop_lists_.contains(f); }
    bool loop_touched(const LOOP* l) const { return everything_ || loops_.contains(l); }
    bool made_in_board(const ENTITY* e) const { return made_.contains(e); }
    // Whether the face (or its loop `only`), through its links as they stand, uses a vertex,
    // point, curve or surface whose values the board changed.
    bool uses_changed_geometry(FACE* f, LOOP* only = nullptr) const;
    bool changed_geometry(const ENTITY* e) const { return geometry_.contains(e); }
    // The entity as it was when the board opened: its first bulletin's copy where it changed,
    // the entity itself otherwise.
    const ENTITY* as_it_was(const ENTITY* e) const {
        if (e == nullptr || first_copies_.empty()) return e;
        const auto it = first_copies_.find(e);
        return it != first_copies_.end() ? it->second : e;
    }

private:
    void touch_loop(LOOP* l);
    void touch_edge_rings(EDGE* now, const EDGE* then);
    unsigned long long serial_ = 0;
    bool everything_ = false;
    pointer_set faces_, face_values_, loop_lists_, loops_, made_, geometry_;
    std::unordered_map<const ENTITY*, const ENTITY*> first_copies_;
    // The walk of touch_edge_rings, kept for the next.
    std::vector<COEDGE*> ring_todo_, ring_met_;
};
// The board's changes, read once while a fingerprint_scope lives (nothing changes then) and
// afresh otherwise; null when no board is open.
std::shared_ptr<const board_changes> scoped_board_changes();

// A face's structure as it stands: its sense and sides, its surface and loops, and for every
// coedge its links, sense, edge, the edge's sense, range and curve, and the edge's vertices with
// their points. The face is unchanged while every entity is the one recorded and every value is
// the same, bit for bit. The equations are held, so that a change of one in place gives its
// entity an equation of its own (CURVE::shared_equation): an equation the entity holds still is
// unchanged. Nothing is evaluated.
//
// A face may be recorded as one the Boolean may add loops to (`loops_may_be_added`: a plane face
// the other input reaches only away from its loops): it then stands for the face as it was while
// it holds its recorded loops unchanged, whatever loops it gained (`holds_its_loops`).
//
// Inside a bulletin board, a face the board has not touched (board_changes) is recorded by its
// loops alone (`by_board`): as it stands then it is as it was when the board opened, and while
// the same board is open it is unchanged where the board has touched nothing of it. What the
// board touched is compared as the board's first copies hold it, so the cost follows what the
// Boolean changed, not the size of the face.
class face_structure {
public:
    explicit face_structure(FACE* face, bool loops_may_be_added = false);
    FACE* face() const { return face_; }
    // The face exactly as recorded, its loops and no others.
    bool unchanged() const;
    bool loops_may_be_added() const { return loops_may_be_added_; }
    // The face with its sense, sides and surface as recorded and every recorded loop still its own
    // and unchanged, beside any loops it gained.
    bool holds_its_loops() const;
    // What stands for the face as it was: unchanged, or (when loops may be added) holding its
    // loops.
    bool stands_as_it_was() const { return loops_may_be_added_ ? holds_its_loops() : unchanged(); }
    // The recorded loops, in order.
    std::vector<LOOP*> loops() const;
    // Whether the face was recorded by its board (by its loops alone) rather than in full.
    bool by_board() const { return board_ != 0; }

private:
    struct in_full {};
    // The face in full (or its loop `only`) as the board's copies hold it: as it was when the
    // board opened.
    face_structure(FACE* face, bool loops_may_be_added, const board_changes& as_it_was, in_full,
                   LOOP* only = nullptr);
    template <class View>
    void record(const View& view);
    template <class View>
    void record_loop(LOOP* l, const View& view);
    struct coedge_record {
        COEDGE* coedge = nullptr;
        COEDGE* next = nullptr;
        EDGE* edge = nullptr;
        int sense = 0, edge_sense = 0;
        double low = 0, high = 0;
        CURVE* curve_entity = nullptr;
        std::shared_ptr<const curve> equation;
        VERTEX* start = nullptr;
        VERTEX* end = nullptr;
        position start_point, end_point;
    };
    struct loop_record {
        LOOP* loop = nullptr;
        std::size_t first = 0, count = 0;  // its coedges in `coedges_`
    };
    // Whether the face's sense, sides and surface are as recorded.
    bool face_values_unchanged() const;
    // Whether the loop (recorded) is unchanged: its coedges and their values.
    bool loop_unchanged(const loop_record& loop) const;
    // Whether every recorded loop is among the face's loops now and names the face.
    bool holds_recorded_loops() const;
    FACE* face_;
    bool loops_may_be_added_ = false;
    int sense_ = 0, sides_ = 0;
    SURFACE* surface_entity_ = nullptr;
    std::shared_ptr<const surface> equation_;
    std::vector<loop_record> loops_;
    std::vector<coedge_record> coedges_;
    bool valid_ = true;  // false: a broken loop, recorded as changed
    // The serial of the board the face was recorded by (0: recorded in full).
    unsigned long long board_ = 0;
};

}  // namespace result_check
