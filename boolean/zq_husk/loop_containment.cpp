// Sorting out loop containment: loops that lie on each other's face side with no third loop
// between them share a face; each other group gets a new face (docs/booleans.md, "Body
// editing").
#include "setrix/loop_containment.hxx"

#include <cstdio>
#include <vector>

#include "crossor/containment.hxx"
#include "crossor/mass_props.hxx"
#include "setrix/tidy_errors.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"

namespace {

bool tracing() { return zq_split_module_header.on(30); }

void trace_pointer(const char* title, const void* pointer, const char* after = "\n") {
    if (!tracing()) return;
    std::fprintf(debug_file_ptr, "%s", title);
    debug_pointer(pointer);
    std::fprintf(debug_file_ptr, "%s", after);
}

position loop_start_point(LOOP* loop) { return loop->start()->start()->geometry()->coords(); }

// Moves a loop from its face to the front of the target's loop list.
void move_loop_to_face(FACE* target, LOOP* loop) {
    if (tracing()) {
        trace_pointer("move loop ", loop, " from face ");
        trace_pointer("", loop->face(), " to face ");
        trace_pointer("", target);
    }
    FACE* from = loop->face();
    if (from == target) return;
    if (from != nullptr) {
        if (from->loop() == loop) {
            from->set_loop(loop->next());
        } else {
            LOOP* before = from->loop();
            while (before != nullptr && before->next() != loop) before = before->next();
            if (before != nullptr) before->set_next(loop->next());
        }
    }
    loop->set_next(target->loop());
    loop->set_face(target);
    target->set_loop(loop);
}

// Whether a third loop of the face (not i or j, from i + 1 on) holds one of the two loops but
// not the other: it then lies between them.
bool parted_by_third_loop(FACE* face, const std::vector<LOOP*>& loops, size_t i, size_t j) {
    for (size_t k = i + 1; k < loops.size(); ++k) {
        if (k == j || loops[k]->face() != face) continue;
        if (tracing()) std::fprintf(debug_file_ptr, "sort_out_ctmt: k %d\n", static_cast<int>(k));
        if (within(loops[k], loops[i]) != within(loops[k], loops[j])) return true;
    }
    return false;
}

// A new face without loops like `face`, in front of the shell's faces.
FACE* new_region_face(FACE* face) {
    SHELL* shell = face->shell();
    FACE* region = new FACE(nullptr, shell != nullptr ? shell->face() : nullptr, face->geometry(), face->sense());
    region->set_sides(face->sides());
    region->set_cont(face->cont());
    if (shell != nullptr) {
        shell->set_face(region);
        region->set_shell(shell);
    }
    trace_pointer("sort_out_ctmt: created new face: ", region);
    return region;
}

// Groups the loops into regions: every region but the last moves to a new face, returned in
// the order made; the last region's loops end back in the face.
std::vector<FACE*> split_regions(FACE* face) {
    std::vector<LOOP*> loops;
    for (LOOP* l = face->loop(); l != nullptr; l = l->next()) loops.push_back(l);
    if (tracing()) std::fprintf(debug_file_ptr, "sort_out_ctmt: number of loops %d\n", static_cast<int>(loops.size()));
    std::vector<FACE*> made;
    for (size_t i = 0; i < loops.size(); ++i) {
        if (loops[i]->face() != face) continue;
        FACE* region = new_region_face(face);
        made.push_back(region);
        move_loop_to_face(region, loops[i]);
        for (size_t j = i + 1; j < loops.size(); ++j) {
            if (tracing()) std::fprintf(debug_file_ptr, "sort_out_ctmt: i %d  j %d\n", static_cast<int>(i), static_cast<int>(j));
            if (loops[j]->face() != face || !within(loops[i], loops[j]) || !within(loops[j], loops[i])) continue;
            if (!parted_by_third_loop(face, loops, i, j)) move_loop_to_face(region, loops[j]);
        }
    }
    FACE* last = made.back();
    made.pop_back();
    while (last->loop() != nullptr) move_loop_to_face(face, last->loop());
    if (SHELL* shell = face->shell(); shell != nullptr && shell->face() == last) shell->set_face(last->next());
    last->set_next(nullptr);
    trace_pointer("sort_out_ctmt: deleted last new face: ", last);
    last->lose();
    return made;
}

// Reverses the face's sense when its loops give it a negative area; a face whose area cannot
// be measured is an error, since a guessed sense could turn the face inside out.
void orient_to_positive_area(FACE* face) {
    double accuracy = 0.0;
    const double area = ent_area(face, 0.001, accuracy);
    if (accuracy == -1.0) sys_error(tidy_error_code(FACE_AREA_UNKNOWN));
    if (area >= 0.0) return;
    face->set_sense(face->sense() == FORWARD ? REVERSED : FORWARD);
    trace_pointer("sort_out_ctmt: reversing face normal ", face);
}

}  // namespace

int within(LOOP* loop, LOOP* other) {
    const position test = loop_start_point(other);
    const point_containment where = point_in_loop(test, loop, nullptr, nullptr, nullptr);
    if (tracing()) {
        const position on = loop_start_point(loop);
        std::fprintf(debug_file_ptr, "within: point on loop (%g %g %g) test point (%g %g %g)", on.x(), on.y(), on.z(),
                     test.x(), test.y(), test.z());
        std::fprintf(debug_file_ptr, "\n\t result: %s\n",
                     where == point_inside ? "inside" : where == point_unknown ? "unknown" : "outside");
    }
    return where == point_inside ? 1 : 0;
}

void sort_out_ctmt(FACE* face, ENTITY_LIST& faces) {
    if (!is_FACE(face) || face->loop() == nullptr) return;
    faces.add(face);
    if (face->loop()->next() == nullptr) return;
    for (FACE* region : split_regions(face)) faces.add(region);
    for (int i = 0; i < faces.count(); ++i)
        if (is_FACE(faces[i])) orient_to_positive_area(static_cast<FACE*>(faces[i]));
    raise_if_interrupted();
}
