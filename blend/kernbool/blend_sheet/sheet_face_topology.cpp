// Sheet faces grown corner by corner and side by side with minlump, adev and aded, and the
// joins of two sheet faces along coincident cross edges (with the split of an edge whose
// convexity changes along it).
#include "rondix/sheet_face_topology.hxx"

#include <memory>
#include <vector>

#include "crossor/edge_convexity.hxx"
#include "crossor/surf_surf.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/segment_records.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_differentials.hxx"
#include "toplix/euler_ops.hxx"

namespace {

bool tracing(int level) { return blend1_module_header.on(level); }
const char* tf(bool b) { return b ? "T" : "F"; }

position vertex_point(const VERTEX* v) { return v->geometry()->coords(); }
bool near(const position& a, const position& b) { return (a - b).len() < resabs; }
// Differs from near only at a gap of exactly resabs, which counts as coincident here and as
// distinct there.
bool not_above(const position& a, const position& b) { return (a - b).len() <= resabs; }
// Gives null for a null coedge or one without a loop, so callers can compare two results without
// checking first; two coedges without a loop then compare as being on the same face.
FACE* face_of(const COEDGE* c) { return c != nullptr && c->loop() != nullptr ? c->loop()->face() : nullptr; }
// Adding n before the second remainder is needed because % keeps the sign of a negative operand:
// wrap(-1, 4) goes through -1 and 3 to give 3. n must be positive.
int wrap(int i, int n) { return ((i % n) + n) % n; }

// The uses build_new_face holds for the length of one call, released on every path.
struct held_geometry {
    std::vector<CURVE*> curves;
    std::vector<PCURVE*> pcurves;
    SURFACE* surface = nullptr;
    ~held_geometry() {
        for (CURVE* c : curves)
            if (c != nullptr) c->remove();
        for (PCURVE* p : pcurves)
            if (p != nullptr) p->remove();
        if (surface != nullptr) surface->remove();
    }
};

// Compares centre, axis direction and radius within tolerance, but wants a radius ratio of exactly
// 1.0, so true ellipses never match. The cross product of the normals vanishes for opposite
// normals too, so circles run in opposite senses are still coincident.
bool coincident_circles(const curve* a, const curve* b) {
    if (a->type() != ellipse_type || b->type() != ellipse_type) return false;
    const auto& x = static_cast<const ellipse&>(*a);
    const auto& y = static_cast<const ellipse&>(*b);
    return (x.centre() - y.centre()).len() < resabs && (x.normal() * y.normal()).len() < resnor &&
           std::fabs(x.major_axis().len() - y.major_axis().len()) < resabs && x.radius_ratio() == 1.0 &&
           y.radius_ratio() == 1.0;
}

// Works on a copy because negate() changes the curve in place and b belongs to the caller.
bool negated_equal(const curve& a, const curve& b) {
    std::unique_ptr<curve> reversed(b.make_copy());
    reversed->negate();
    return a == *reversed;
}

// Whether the description collapses onto a curve: one side coedge and one side curve along
// it, or two side curves on the same curve run both ways.
bool degenerate_description(int n, const curve** side_curves, COEDGE** side_coedges) {
    int coedges = 0, curves = 0, last_coedge = -1;
    std::vector<int> curve_sides;
    for (int i = 0; i < n; ++i) {
        if (side_coedges[i] != nullptr) {
            ++coedges;
            last_coedge = i;
        }
        if (side_curves[i] != nullptr) {
            ++curves;
            curve_sides.push_back(i);
        }
    }
    if (coedges == 1 && curves == 1) {
        COEDGE* c = side_coedges[last_coedge];
        CURVE* along = c->edge() != nullptr ? c->edge()->geometry() : nullptr;
        if (along == nullptr || !along->has_equation()) return false;
        std::unique_ptr<curve> copy(along->equation().make_copy());
        // The side curve must run back against the coedge. A FORWARD coedge follows the edge's
        // curve, so the copy is turned round before comparing; a reversed coedge already runs
        // against it, so the curve is compared as it stands.
        if (c->sense() == FORWARD) copy->negate();
        return *copy == *side_curves[curve_sides[0]];
    }
    if (coedges == 0 && curves == 2) {
        const curve* a = side_curves[curve_sides[0]];
        const curve* b = side_curves[curve_sides[1]];
        // The circle test catches circles whose equations are not exact negatives of each other,
        // for example because their major axes point in different directions.
        return negated_equal(*a, *b) || coincident_circles(a, b);
    }
    return false;
}

void trace_description(int n, int* leave_untrimmed, position* corner_positions, const curve** side_curves,
                       PCURVE** side_pcurves, PCURVE** other_pcurves, surface* blend_surface, COEDGE** corner_coedges,
                       COEDGE** side_coedges) {
    FILE* fp = debug_file_ptr;
    auto pcurve_line = [fp](const char* label, int i, PCURVE* p) {
        vorn_fprintf(fp, label, i);
        if (p == nullptr)
            vorn_fprintf(fp, "null");
        else
            debug_pointer(p, fp);
    };
    vorn_fprintf(fp, "\n\nbuild_new_face from");
    vorn_fprintf(fp, "\n\tcorners");
    for (int i = 0; i < n; ++i) {
        if (corner_coedges[i] != nullptr) {
            vorn_fprintf(fp, "\n\tvertex %d coed: ", i);
            debug_pointer(corner_coedges[i], fp);
            vorn_fprintf(fp, " i.e. vertex: ");
            debug_pointer(corner_coedges[i]->start(), fp);
        } else {
            const position& p = corner_positions[i];
            vorn_fprintf(fp, "\n\tcorner pos %d: (%g %g %g)", i, p.x(), p.y(), p.z());
        }
        if (side_coedges[i] != nullptr) {
            vorn_fprintf(fp, "\n\tside %d coed: ", i);
            debug_pointer(side_coedges[i], fp);
            vorn_fprintf(fp, " i.e. edge: ");
            debug_pointer(side_coedges[i]->edge(), fp);
        } else {
            vorn_fprintf(fp, "\n\tside curve %d: ", i);
            if (side_curves[i] == nullptr)
                vorn_fprintf(fp, "null");
            else
                side_curves[i]->debug("\t", fp);
        }
        pcurve_line("\n\tside pcurve %d: ", i, side_pcurves[i]);
        pcurve_line("\n\tother side pcurve %d: ", i, other_pcurves[i]);
        // The flag is inverted in the print: a nonzero leave_untrimmed shows as "trimming off".
        vorn_fprintf(fp, "\n\ttrimming o%s", leave_untrimmed[i] ? "ff" : "n");
    }
    vorn_fprintf(fp, "\n\tand blend surface:");
    if (blend_surface == nullptr)
        vorn_fprintf(fp, " null");
    else
        blend_surface->debug("\t", fp);
}

// Cuts a pcurve of a single curve loop to the partner's parameter range [-end, -start].
void cut_to_partner(PCURVE* pc, EDGE* e) {
    if (pc == nullptr || !pc->has_equation()) return;
    pcurve copy = pc->equation();
    pcurve middle = copy.split(-e->end_param());
    if (middle.empty()) return;
    middle.split(-e->start_param());
    pc->set_def(middle);
}

} // namespace

// Side i runs from corner i to corner i+1, wrapping at n. The walk visits each side once, reusing
// given coedges, growing to new points with adev and closing onto existing vertices with aded. The
// coedge and side pcurve arrays are also outputs, filled in as sides are made. Returns the
// surviving new face, or null when n is not positive, the description collapses to a curve, or no
// made face remains; superseded faces go into deleted.
FACE* build_new_face(int n, int* leave_untrimmed, position* corner_positions, const curve** side_curves,
                     PCURVE** side_pcurves, PCURVE** other_pcurves, surface* blend_surface, BODY* sheet,
                     COEDGE** corner_coedges, COEDGE** side_coedges, ENTITY_LIST& deleted) {
    if (tracing(40))
        trace_description(n, leave_untrimmed, corner_positions, side_curves, side_pcurves, other_pcurves, blend_surface,
                          corner_coedges, side_coedges);
    if (n <= 0) return nullptr;

    held_geometry held;
    if (blend_surface != nullptr) {
        held.surface = make_surface(*blend_surface);
        held.surface->add();
    }
    held.curves.assign(n, nullptr);
    held.pcurves.assign(n, nullptr);
    for (int i = 0; i < n; ++i) {
        if (side_curves[i] != nullptr) {
            held.curves[i] = make_curve(*side_curves[i]);
            held.curves[i]->add();
            // A side without a pcurve can take one from its intcurve, provided that curve carries
            // both its first pcurve and its first surface. The new PCURVE refers to the held
            // CURVE, so that has to be made first.
            if (side_pcurves[i] == nullptr && side_curves[i]->type() == intcurve_type &&
                static_cast<const intcurve*>(side_curves[i])->pcur_present(1) &&
                static_cast<const intcurve*>(side_curves[i])->surf1() != nullptr)
                side_pcurves[i] = new PCURVE(held.curves[i], 1);
        }
        if (side_pcurves[i] != nullptr) {
            side_pcurves[i]->add();
            held.pcurves[i] = side_pcurves[i];
        }
    }

    int start = 0;
    bool start_by_side = false;
    bool any_coedge = false;
    // Starts the walk at the first index with existing topology: if only corner 2 has a coedge,
    // start is 2. A corner coedge takes precedence over a side coedge at the same index.
    for (int i = 0; i < n && !any_coedge; ++i) {
        if (corner_coedges[i] != nullptr || side_coedges[i] != nullptr) {
            start = i;
            start_by_side = corner_coedges[i] == nullptr;
            any_coedge = true;
        }
    }
    // Has to come before minlump, so that a collapsed description leaves no new topology in the
    // sheet.
    if (degenerate_description(n, side_curves, side_coedges)) {
        if (tracing(10)) vorn_fprintf(debug_file_ptr, "\nmake no sheet face (degenerates to a curve)");
        return nullptr;
    }

    ENTITY_LIST faces_made;
    COEDGE* prev = nullptr;
    // With nothing to attach to, a one-vertex lump is made at corner 0. Its coedge is stored as
    // that corner's, so the walk below finds a start as it would on existing topology.
    if (!any_coedge) {
        LUMP* lump = minlump(corner_positions[0], sheet);
        FACE* first_face = lump->shell()->first_face();
        prev = first_face->loop()->start();
        corner_coedges[0] = prev;
        faces_made.add(first_face);
        if (tracing(20)) {
            vorn_fprintf(debug_file_ptr, "\n\tminlump made: prev_coed ");
            debug_pointer(prev, debug_file_ptr);
            vorn_fprintf(debug_file_ptr, " first face made ");
            debug_pointer(first_face, debug_file_ptr);
        }
    } else {
        prev = start_by_side ? side_coedges[start] : corner_coedges[start];
    }

    // Once a corner has a coedge its vertex decides the position, and the caller's
    // corner_positions entry is no longer read.
    auto corner_point = [&](int i) {
        return corner_coedges[i] != nullptr ? vertex_point(corner_coedges[i]->start()) : corner_positions[i];
    };
    // True when all corners lie at one point, as for a face bounded by closed curves. Coincident
    // ends then no longer mean a side of zero length. With n equal to 1 it always holds.
    bool all_same = true;
    for (int i = 0; i < n; ++i)
        if (!not_above(corner_point(i), corner_point(start))) all_same = false;

    bool single_cl = false;
    bool first = true;
    int s = start;
    // The test comes last because s equals start on entry as well as at the end.
    do {
        if (tracing(20)) {
            vorn_fprintf(debug_file_ptr, "\n\tthis_ent is %d coed[this_ent] is ", s);
            debug_pointer(side_coedges[s], debug_file_ptr);
        }
        CURVE* side_curve = held.curves[s];
        if (side_coedges[s] != nullptr) {
            if (side_pcurves[s] != nullptr) side_coedges[s]->set_geometry(side_pcurves[s]);
            prev = side_coedges[s];
        } else {
            int next = wrap(s + 1, n), nextnext = wrap(s + 2, n), before = wrap(s - 1, n);
            // A closed curve ends on the vertex it starts from. Sharing the coedge sends it to
            // aded below, rather than letting it be skipped as zero length.
            if (all_same && side_curve != nullptr) corner_coedges[next] = corner_coedges[s];
            COEDGE* target = side_coedges[next] != nullptr ? side_coedges[next] : corner_coedges[next];
            position p = corner_point(s);
            position q = target != nullptr ? vertex_point(target->start()) : corner_positions[next];
            bool same_vertex =
                corner_coedges[s] != nullptr && target != nullptr && corner_coedges[s]->start() == target->start();
            bool same_pos = near(q, p);
            if (tracing(20)) {
                vorn_fprintf(debug_file_ptr, "\n\tnext_coed ");
                debug_pointer(target, debug_file_ptr);
                vorn_fprintf(debug_file_ptr, "\n\tsame_vertex %s  same_pos %s single_cl %s", tf(same_vertex),
                             tf(same_pos), tf(single_cl));
            }
            // Both ends are already the same vertex, so the side needs no edge. Closed curves and
            // the there-and-back case are excluded, since an edge may be wanted between coincident
            // ends there.
            if (same_vertex && !single_cl && !all_same) {
                // The corner coedge starts at this vertex, so the one before it in the loop ends
                // there, which is what the next side needs in prev.
                if (corner_coedges[s] == corner_coedges[next])
                    prev = corner_coedges[s]->previous();
                else
                    side_coedges[s] = nullptr;
                if (tracing(20)) vorn_fprintf(debug_file_ptr, "\n\tside %d (v to v) zero length", s);
            } else if (side_coedges[next] != nullptr || corner_coedges[next] != nullptr) {
                target = side_coedges[next];
                if (target == nullptr) {
                    target = corner_coedges[next];
                    // Equal coedges at the next two corners mean that the next side has zero
                    // length. The existing side coedge beyond it is then the one to join to.
                    if (corner_coedges[next] == corner_coedges[nextnext] && side_coedges[nextnext] != nullptr)
                        target = side_coedges[nextnext];
                }
                // If prev already ends where the target starts and no curve is given, the boundary
                // is joined here and no edge is added. A curve forces an edge even between
                // coincident ends.
                if (prev->end() != target->start() || side_curve != nullptr) {
                    // Joining two faces makes aded delete the target's face. It is taken off both
                    // lists before the call, so that neither keeps a pointer to it.
                    if (face_of(prev) != face_of(target)) {
                        int removed_made = faces_made.remove(face_of(target));
                        int removed_deleted = deleted.remove(face_of(target));
                        if (tracing(40)) {
                            vorn_fprintf(debug_file_ptr, "\n\taded about to delete face ");
                            debug_pointer(face_of(target), debug_file_ptr);
                            vorn_fprintf(debug_file_ptr, "\t(resn %d resd %d)\n", removed_made, removed_deleted);
                        }
                    }
                    // Must be read before aded, which changes the loops. An edge across a single
                    // loop divides it and yields a new face, which is recorded below.
                    bool same_loop = prev->loop() == target->loop();
                    COEDGE* made = aded(prev, target, side_curve, held.surface, side_pcurves[s], other_pcurves[s],
                                        leave_untrimmed[s]);
                    prev = made;
                    if (!same_pos || single_cl || all_same) {
                        // A zero-length side leaves two corners sharing one coedge. Both must move
                        // to the new one, or the later comparisons of corner coedges would no
                        // longer see them as one vertex.
                        if (corner_coedges[before] == corner_coedges[s]) corner_coedges[before] = made;
                        side_coedges[s] = made;
                        corner_coedges[s] = made;
                    }
                    if (same_loop) {
                        faces_made.add(face_of(made));
                        if (tracing(40)) {
                            vorn_fprintf(debug_file_ptr, "\n\tafter call to aded, %sface made ", "");
                            debug_pointer(face_of(made), debug_file_ptr);
                        }
                    }
                }
            } else if (same_pos) {
                corner_coedges[next] = corner_coedges[s];
                if (tracing(20)) vorn_fprintf(debug_file_ptr, "\n\tside %d (v to p) zero length", s);
            } else {
                COEDGE* made = adev(prev, new APOINT(q), side_curve, held.surface, side_pcurves[s], other_pcurves[s],
                                    leave_untrimmed[s]);
                prev = made;
                if (corner_coedges[before] == corner_coedges[s]) corner_coedges[before] = made;
                side_coedges[s] = made;
                corner_coedges[s] = made;
                // The partner runs back from the new vertex, so it starts at the next corner, as
                // corner coedges must.
                corner_coedges[next] = made->partner();
                int after = wrap(nextnext + 1, n);
                // Example with n = 4 and corners A, B, B, A, starting at side 0: the edge A to B
                // is made, side 2 becomes its partner, corner 2 shares corner 1's coedge and
                // corner 3 shares corner 0's. Sides 1 and 3 then add an edge only if they have a
                // curve. With n = 3, after wraps to s, whose coedge was just set, so the test
                // fails.
                if (first && corner_coedges[nextnext] == nullptr && corner_coedges[after] == nullptr &&
                    near(p, corner_positions[after]) && near(q, corner_positions[nextnext])) {
                    // One curve run there and back: its two coedges are the face's boundary.
                    single_cl = true;
                    side_coedges[nextnext] = made->partner();
                    corner_coedges[nextnext] = corner_coedges[next];
                    corner_coedges[after] = corner_coedges[s];
                    cut_to_partner(side_pcurves[nextnext], made->edge());
                }
            }
            if (tracing(20)) {
                vorn_fprintf(debug_file_ptr, "\n\tafter adev/aded, prev_coed ");
                debug_pointer(prev, debug_file_ptr);
            }
        }
        first = false;
        s = wrap(s + 1, n);
    } while (s != start);

    FACE* kept = nullptr;
    // The list keeps a marker where an entry was removed, so these loops skip LIST_ENTRY_DELETED.
    // Searching from the end keeps the latest face still alive: with F1 removed and F2 and F3
    // left, F3 is kept and F2 goes into deleted.
    for (int i = faces_made.count() - 1; i >= 0 && kept == nullptr; --i)
        if (faces_made[i] != LIST_ENTRY_DELETED) kept = static_cast<FACE*>(faces_made[i]);
    int made_count = faces_made.iteration_count();
    for (int i = 0; i < faces_made.count(); ++i) {
        ENTITY* f = faces_made[i];
        if (f == LIST_ENTRY_DELETED || f == kept) continue;
        deleted.add(f);
    }
    // The surface is set after the walk because only now is it known which face survives. FORWARD
    // makes the face normal agree with the surface normal.
    if (kept != nullptr && held.surface != nullptr) {
        kept->set_geometry(held.surface);
        kept->set_sense(FORWARD);
    }
    if (tracing(20)) {
        vorn_fprintf(debug_file_ptr, "\n\n\tbuild_new_face ending:%d face%s made", made_count,
                     made_count == 1 ? "" : "s");
        for (int i = 0; i < faces_made.count(); ++i) {
            if (faces_made[i] == LIST_ENTRY_DELETED) continue;
            vorn_fprintf(debug_file_ptr, "\n\t\tnew face made ");
            debug_pointer(faces_made[i], debug_file_ptr);
            vorn_fprintf(debug_file_ptr, faces_made[i] == kept ? " (kept)" : " (noted for deletion)");
        }
    }
    return kept;
}
