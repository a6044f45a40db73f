// The blank's faces the result check keeps in place rather than copying: faces a union or a
// difference must leave as they were (apart from the tool), recorded by their structure before
// the Boolean, found again unchanged in the result, and classified against where they stand.
// See docs/booleans.md, "Checking the result".
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "solcore/values.hxx"

class COEDGE;
class CURVE;
class EDGE;
class FACE;
class LOOP;
class SURFACE;
class VERTEX;
class curve;
class surface;

namespace result_check {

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

private:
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
    // The recorded loops, in order and in one run: held in place for a face of up to two loops
    // (most faces: a side, a bore's wall), in a vector for more, so that most records make one
    // allocation (their coedges') rather than two.
    class loop_records {
    public:
        void reserve(std::size_t n) {
            if (n > held_.size()) more_.reserve(n);
        }
        void push_back(const loop_record& r) {
            if (more_.empty() && more_.capacity() == 0 && count_ < held_.size()) {
                held_[count_++] = r;
                return;
            }
            if (more_.empty()) more_.assign(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(count_));
            more_.push_back(r);
            ++count_;
        }
        std::size_t size() const { return count_; }
        const loop_record* begin() const { return more_.empty() ? held_.data() : more_.data(); }
        const loop_record* end() const { return begin() + count_; }

    private:
        std::array<loop_record, 2> held_{};
        std::vector<loop_record> more_;
        std::size_t count_ = 0;
    };
    // Whether the face's sense, sides and surface are as recorded.
    bool face_values_unchanged() const;
    // Whether the loop (recorded) is unchanged: its coedges and their values.
    bool loop_unchanged(const loop_record& loop) const;
    FACE* face_;
    bool loops_may_be_added_ = false;
    int sense_ = 0, sides_ = 0;
    SURFACE* surface_entity_ = nullptr;
    std::shared_ptr<const surface> equation_;
    loop_records loops_;
    std::vector<coedge_record> coedges_;
    bool valid_ = true;  // false: a broken loop, recorded as changed
};

}  // namespace result_check
