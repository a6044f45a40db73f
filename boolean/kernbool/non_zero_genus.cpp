// Repairing faces of non-zero genus (docs/booleans.md, "Body editing"): on a torus the loops
// that ring the tube (or the hole) are found where they cross a test circle, sorted along it,
// and paired into one face per band.
#include "non_zero_genus.hxx"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "crossor/containment.hxx"
#include "crossor/intersections.hxx"
#include "crossor/ssi_boundary.hxx"
#include "crossor/surf_surf.hxx"
#include "curvix/bs3_surface.hxx"
#include "setrix/tidy_errors.hxx"
#include "solcore/attrib.hxx"
#include "solcore/debug.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/plane.hxx"
#include "solcore/spline.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"
#include "solcore/torus.hxx"

namespace {

void note(const char* text) {
    if (bool2_module_header.on(30)) std::fprintf(debug_file_ptr, "%s", text);
}
void note_pointer(const char* title, const void* pointer, const char* after = "") {
    if (!bool2_module_header.on(30)) return;
    std::fprintf(debug_file_ptr, "%s", title);
    debug_pointer(pointer);
    std::fprintf(debug_file_ptr, "%s", after);
}

// Owns a chain of crossing records.
struct crossing_list {
    face_face_int* head = nullptr;
    crossing_list() = default;
    crossing_list(const crossing_list&) = delete;
    crossing_list& operator=(const crossing_list&) = delete;
    ~crossing_list() { delete_face_face_ints(head); }
};

LOOP* loop_of(const face_face_int* record) {
    COEDGE* c = record->coedge1 != nullptr ? record->coedge1 : record->coedge2;
    return c != nullptr ? c->loop() : nullptr;
}

// The record that shows the loop rings the surface along the test circle: where one
// crossing's after-code differs from the next one's before-code, or else the last crossing
// when its after-code differs from the first one's before-code. Taken out of the list.
face_face_int* take_ring_record(crossing_list& crossings) {
    face_face_int* head = crossings.head;
    if (head == nullptr) return nullptr;
    face_face_int* before = nullptr;
    face_face_int* last = head;
    for (face_face_int* r = head; r != nullptr; before = r, r = r->next) {
        last = r;
        if (r->next != nullptr && r->high_cont != r->next->low_cont) {
            (before != nullptr ? before->next : crossings.head) = r->next;
            r->next = nullptr;
            return r;
        }
    }
    if (last->high_cont == head->low_cont) return nullptr;
    face_face_int* prior = nullptr;
    for (face_face_int* r = head; r != last; r = r->next) prior = r;
    (prior != nullptr ? prior->next : crossings.head) = nullptr;
    return last;
}

// Inserts the ring record by ascending parameter; at one parameter the larger after-code
// first, and an equal one is a duplicate and is freed.
void insert_ring(crossing_list& rings, face_face_int* record) {
    face_face_int** at = &rings.head;
    while (*at != nullptr && ((*at)->param < record->param ||
                              ((*at)->param == record->param && (*at)->high_cont > record->high_cont)))
        at = &(*at)->next;
    if (*at != nullptr && (*at)->param == record->param && (*at)->high_cont == record->high_cont) {
        delete record;
        return;
    }
    record->next = *at;
    *at = record;
}

struct test_circle {
    ellipse circle;
    plane cutter;
};

// Collects the rings of the face's loops along the circle.
void find_rings(FACE* face, const test_circle& test, crossing_list& rings) {
    const box region = test.circle.bound(interval(0.0, 2.0 * M_PI));
    for (LOOP* loop = face->loop(); loop != nullptr; loop = loop->next()) {
        surf_surf_int record(test.circle.make_copy());
        crossing_list crossings;
        crossings.head = int_loop_surf(loop, nullptr, test.cutter, &record, region);
        if (face_face_int* ring = take_ring_record(crossings)) insert_ring(rings, ring);
    }
}

// The outer equator (for rings round the tube) and a meridian circle (for rings round the
// hole) of the torus.
test_circle major_circle(const torus& t, const unit_vector& w) {
    const vector radius = (t.major_radius() + t.minor_radius()) * vector(w);
    return {ellipse(t.centre(), t.normal(), radius, 1.0), plane(t.centre(), -t.normal())};
}
test_circle minor_circle(const torus& t, const unit_vector& w) {
    const position centre = t.centre() + t.major_radius() * vector(w);
    const unit_vector normal = normalise(t.normal() * vector(w));
    const vector radius = std::fabs(t.minor_radius()) * vector(w);
    return {ellipse(centre, normal, radius, 1.0), plane(centre, t.hollow() ? normal : -normal)};
}

std::vector<face_face_int*> ring_vector(crossing_list& rings) {
    std::vector<face_face_int*> list;
    for (face_face_int* r = rings.head; r != nullptr; r = r->next) list.push_back(r);
    return list;
}

// Pairs neighbouring rings into new faces (made after the face, newest first) and puts every
// other loop in the first new face that holds its first vertex, else in the last.
std::vector<FACE*> pair_rings(FACE* face, const std::vector<face_face_int*>& rings) {
    std::vector<LOOP*> spare;
    for (LOOP* l = face->loop(); l != nullptr; l = l->next()) spare.push_back(l);
    face->set_loop(nullptr);
    auto take = [&spare](LOOP* l) { std::erase(spare, l); };
    std::vector<FACE*> made;
    for (size_t i = 0; i + 1 < rings.size(); i += 2) {
        LOOP* first = loop_of(rings[i]);
        LOOP* second = loop_of(rings[i + 1]);
        take(first);
        take(second);
        first->set_next(nullptr);
        second->set_next(first);
        FACE* band = new FACE(face, second, 0);
        made.insert(made.begin(), band);
        split_attrib(face, band);
        note_pointer("\tmaking new face ", band, " for loops ");
        note_pointer("", first, " and ");
        note_pointer("", second, "\n");
    }
    for (LOOP* loop : spare) {
        FACE* home = made.back();
        const position p = loop->start()->start()->geometry()->coords();
        for (FACE* candidate : made)
            if (point_in_face(p, candidate) == point_inside) {
                home = candidate;
                break;
            }
        note_pointer("\t\tplacing spare loop ", loop, " in face ");
        note_pointer("", home, "\n");
        loop->set_next(home->loop());
        loop->set_face(home);
        home->set_loop(loop);
    }
    return made;
}

// A torus with apexes on its axis (an apple, a lemon, the vortex) or with no surface: the torus
// a Boolean's genus test calls degenerate. An apple or a lemon is a sphere with two singular
// points, on which every loop divides the face; taken as of genus one, a circle of latitude or
// a lune's boundary through both axis points was set aside as a ring that the repair leaves
// alone, and the face kept both sides of the cut (INCONS_FACE). The kernel's own `degenerate`
// holds only for the torus with no surface. Only a ring torus has genus one.
bool meets_its_axis(const torus& t) { return t.shape() != torus_ring; }

// The face takes over the loops of the first new face, which goes.
void keep_first_band(FACE* face, FACE* first) {
    face->set_loop(first->loop());
    first->set_loop(nullptr);
    for (LOOP* l = face->loop(); l != nullptr; l = l->next()) l->set_face(face);
    remove_face(first);
}

void fix_torus_face(FACE* face, const torus& t) {
    if (meets_its_axis(t)) return note("\tdegenerate torus - no action\n");
    int loops = 0;
    for (LOOP* l = face->loop(); l != nullptr; l = l->next()) ++loops;
    if (loops < 4) return note("\tfewer than 4 loops - no action\n");
    vector w = vector(0, 1, 0) * vector(t.normal());
    if (w.len() < 0.5) w = vector(1, 0, 0) * vector(t.normal());
    const unit_vector across = normalise(w);
    crossing_list rings;
    note("\ttesting major circle, for minor rings\n");
    find_rings(face, major_circle(t, across), rings);
    if (rings.head == nullptr) {
        note("\ttesting minor circle, for major rings\n");
        find_rings(face, minor_circle(t, across), rings);
    }
    std::vector<face_face_int*> list = ring_vector(rings);
    if (bool2_module_header.on(30)) {
        std::fprintf(debug_file_ptr, "\tring int list:\n");
        if (list.empty()) std::fprintf(debug_file_ptr, "\t\tempty\n");
        for (face_face_int* r : list) {
            note_pointer("\tLOOP ", loop_of(r), "\n");
            print_ff_int(r, debug_file_ptr);
        }
    }
    if (list.size() < 4) return note("\tfewer than 4 rings - no action\n");
    // Unpaired rings would leave a band open on one side: refuse rather than build it.
    if (list.size() % 2 != 0) sys_error(tidy_error_code(ODD_RING_COUNT));
    size_t start = 0;
    while (start < list.size() && list[start]->high_cont != cont_in) ++start;
    if (start == list.size()) start = 0;
    std::rotate(list.begin(), list.begin() + static_cast<long>(start), list.end());
    std::vector<FACE*> made = pair_rings(face, list);
    keep_first_band(face, made.front());
}

void fix_spline_face(FACE* face, const spline& s) {
    if (s.sur() == nullptr || !bs3_surface_periodic_u(s.sur()) || !bs3_surface_periodic_v(s.sur()))
        return note("\tnot doubly-periodic - no action\n");
    int loops = 0;
    for (LOOP* l = face->loop(); l != nullptr; l = l->next()) ++loops;
    note(loops <= 3 ? "\tfewer than 4 loops - no action\n" : "\tgiving up for the time being\n");
}

}  // namespace

int get_surface_genus(const surface& surf) {
    if (surf.type() == torus_type) return meets_its_axis(static_cast<const torus&>(surf)) ? 0 : 1;
    if (surf.type() == spline_type) {
        bs3_surface bs = static_cast<const spline&>(surf).sur();
        return bs != nullptr && bs3_surface_periodic_u(bs) && bs3_surface_periodic_v(bs) ? 1 : 0;
    }
    return 0;
}

bool loop_rings_surface(const surface& surf, const loop_class_data& data) {
    if (data.loop_type != 3) return false;
    // The line of constant v (along u) collapses at an end of the v range, or the line of
    // constant u at an end of the u range.
    auto collapses_at_an_end = [](const interval& range, auto&& singular) {
        return (std::isfinite(range.start_pt()) && singular(range.start_pt())) ||
               (std::isfinite(range.end_pt()) && singular(range.end_pt()));
    };
    if (data.winding_v == 0 && data.winding_u != 0 &&
        collapses_at_an_end(surf.param_range_v(), [&](double v) { return surf.singular_v(v); }))
        return false;
    if (data.winding_u == 0 && data.winding_v != 0 &&
        collapses_at_an_end(surf.param_range_u(), [&](double u) { return surf.singular_u(u); }))
        return false;
    return true;
}

void fix_non_zero_genus_face(FACE* face) {
    note_pointer("Fix face ", face, " - ");
    if (face == nullptr || face->geometry() == nullptr || !face->geometry()->has_equation()) return note("no surface\n");
    std::unique_ptr<surface> copy(face->geometry()->trans_surface(nullptr, face->sense() == REVERSED ? 1 : 0));
    if (copy->type() == torus_type) {
        note("torus\n");
        fix_torus_face(face, static_cast<const torus&>(*copy));
    } else if (copy->type() == spline_type) {
        note("spline\n");
        fix_spline_face(face, static_cast<const spline&>(*copy));
    } else if (bool2_module_header.on(30)) {
        std::fprintf(debug_file_ptr, "%s is simple\n", copy->type_name());
    }
    raise_if_interrupted();
}
