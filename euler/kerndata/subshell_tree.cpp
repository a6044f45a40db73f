// Expansion of a shell's face list into a tree of subshells, split at the midplanes of the
// faces' common box, and flattening of the tree back into the shell's own face list.

#include <algorithm>
#include <array>

#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "toplix/errors.hxx"
#include "toplix/subshells.hxx"

#include "euler_internal.hxx"

namespace {

int count_faces(const FACE* face) {
    int n = 0;
    for (; face != nullptr; face = face->next()) ++n;
    return n;
}

// A list of faces built by pushing on the front.
struct face_group {
    FACE* head = nullptr;
    int size = 0;
    void push(FACE* face) {
        face->set_next(head);
        head = face;
        ++size;
    }
};

// Appends `tail` after the last face of `head` and returns the joined list.
FACE* join(FACE* head, FACE* tail) {
    if (head == nullptr) return tail;
    FACE* last = head;
    while (last->next() != nullptr) last = last->next();
    last->set_next(tail);
    return head;
}

SUBSHELL* make_subshell(FACE* faces) {
    SUBSHELL* sub = new SUBSHELL();
    sub->set_face(faces);
    for (FACE* f = faces; f != nullptr; f = f->next()) f->set_subshell(sub);
    return sub;
}

// Splits a face list at the midplane of `region` along the first axis (in order of decreasing
// extent) on which no more faces straddle the plane than lie wholly on its two sides. Returns
// the first of at most two new sibling subshells and leaves the straddling faces in `faces`.
SUBSHELL* split_faces_into_subshells(FACE*& faces, const box& region) {
    if (count_faces(faces) < subshell_minimum_faces || region.empty()) return nullptr;
    const vector d = region.high() - region.low();
    const position m = region.mid();
    // Decreasing extent, ties to the axis named first.
    std::array<int, 3> axes{0, 1, 2};
    auto extent = [&d](int a) { return a == 0 ? d.x() : a == 1 ? d.y() : d.z(); };
    std::stable_sort(axes.begin(), axes.end(),
                     [&extent](int a, int b) { return extent(a) > extent(b); });
    for (int axis : axes) {
        const double c = axis == 0 ? m.x() : axis == 1 ? m.y() : m.z();
        face_group below, above, straddling;
        for (FACE* f = faces; f != nullptr;) {
            FACE* following = f->next();
            const box fb = get_face_box(f);
            const double low = fb.range(axis).low();
            const double high = fb.range(axis).high();
            if (high <= c) below.push(f);
            else if (low >= c) above.push(f);
            else straddling.push(f);
            f = following;
        }
        if (straddling.size <= below.size + above.size) {
            SUBSHELL* above_sub = above.head != nullptr ? make_subshell(above.head) : nullptr;
            SUBSHELL* below_sub = below.head != nullptr ? make_subshell(below.head) : nullptr;
            if (below_sub != nullptr) below_sub->set_sibling(above_sub);
            faces = straddling.head;
            return below_sub != nullptr ? below_sub : above_sub;
        }
        faces = join(join(below.head, above.head), straddling.head);
    }
    return nullptr;
}

WIRE* join_wires(WIRE* head, WIRE* tail) {
    if (head == nullptr) return tail;
    WIRE* last = head;
    while (last->next() != nullptr) last = last->next();
    last->set_next(tail);
    return head;
}

// Moves a subtree's faces (own, then each child's in sibling order) into one list and loses
// the emptied subshells; the faces get `owner` as their subshell (null for a shell). The
// subtree's wires are gathered the same way into `wires`.
FACE* collect_subtree(SUBSHELL* first, SUBSHELL* owner, WIRE*& wires) {
    FACE* collected = nullptr;
    for (SUBSHELL* sub = first; sub != nullptr;) {
        SUBSHELL* sibling = sub->sibling();
        FACE* own = sub->face();
        wires = join_wires(wires, sub->wire());
        sub->set_wire(nullptr);
        FACE* below = collect_subtree(sub->child(), owner, wires);
        sub->set_face(nullptr);
        sub->set_child(nullptr);
        sub->set_sibling(nullptr);
        collected = join(collected, join(own, below));
        sub->lose();
        sub = sibling;
    }
    for (FACE* f = collected; f != nullptr; f = f->next()) f->set_subshell(owner);
    return collected;
}

}  // namespace

void flatten_shell(SHELL* shell) {
    if (shell == nullptr || shell->subshell() == nullptr) return;
    WIRE* wires = nullptr;
    FACE* moved = collect_subtree(shell->subshell(), nullptr, wires);
    shell->set_subshell(nullptr);
    for (FACE* f = moved; f != nullptr; f = f->next()) f->set_shell(shell);
    shell->set_face(join(shell->face(), moved));
    for (WIRE* w = wires; w != nullptr; w = w->next()) w->set_owner(shell);
    shell->set_wire(join_wires(shell->wire(), wires));
}

void flatten_subshell(SUBSHELL* subshell) {
    if (subshell == nullptr || subshell->child() == nullptr) return;
    WIRE* wires = nullptr;
    FACE* moved = collect_subtree(subshell->child(), subshell, wires);
    subshell->set_child(nullptr);
    subshell->set_face(join(subshell->face(), moved));
    for (WIRE* w = wires; w != nullptr; w = w->next()) w->set_owner(subshell);
    subshell->set_wire(join_wires(subshell->wire(), wires));
}

void flatten_lump(LUMP* lump) {
    for (SHELL* s = lump != nullptr ? lump->shell() : nullptr; s != nullptr; s = s->next())
        flatten_shell(s);
}

void flatten_body(BODY* body) {
    for (LUMP* l = body != nullptr ? body->lump() : nullptr; l != nullptr; l = l->next())
        flatten_lump(l);
}

void expand_subshell(SUBSHELL* subshell) {
    flatten_subshell(subshell);
    FACE* faces = subshell->face();
    SUBSHELL* children = split_faces_into_subshells(faces, get_subshell_box(subshell));
    subshell->set_face(faces);
    subshell->set_child(children);
    for (SUBSHELL* child = children; child != nullptr; child = child->sibling()) {
        child->set_parent(subshell);
        expand_subshell(child);
    }
}

void expand_shell(SHELL* shell) {
    flatten_shell(shell);
    FACE* faces = shell->face();
    SUBSHELL* top = split_faces_into_subshells(faces, get_shell_box(shell));
    shell->set_face(faces);
    shell->set_subshell(top);
    for (SUBSHELL* sub = top; sub != nullptr; sub = sub->sibling()) {
        sub->set_shell(shell);
        expand_subshell(sub);
    }
}

void expand_lump(LUMP* lump) {
    for (SHELL* s = lump != nullptr ? lump->shell() : nullptr; s != nullptr; s = s->next())
        expand_shell(s);
}

void expand_body(BODY* body) {
    for (LUMP* l = body != nullptr ? body->lump() : nullptr; l != nullptr; l = l->next())
        expand_lump(l);
}
