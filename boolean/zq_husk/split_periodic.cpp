// Cutting faces that wrap round a periodic direction of their surface along the plane of the
// seam, and cutting a face by a parameter line of its surface. The cut is made by zq_split_face
// along each curve where the splitting plane meets the face's surface (docs/booleans.md,
// "Splitting and conversion").
#include <algorithm>
#include <cmath>
#include <memory>

#include "crossor/ssi_boundary.hxx"
#include "crossor/surf_surf.hxx"
#include "setrix/intersection_coedge_attrib.hxx"
#include "setrix/intersection_edge_vertex_attribs.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/attrib.hxx"
#include "solcore/checks.hxx"
#include "solcore/debug.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/plane.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"
#include "split_internal.hxx"

using split_detail::tracing;
using split_detail::trace_pointer;

namespace {

// Surface type codes of the kinds cut at their seams: cone (cylinders included), sphere, torus.
bool seam_cut_kind(int type) { return type == 2 || type == 3 || type == 4; }

// The faces of a face, shell, lump or body, in lump, shell and face order; none for others.
void entity_faces(ENTITY* entity, ENTITY_LIST& faces) {
    // Any other kind of entity leaves the list as it was, so the loops that run over it find
    // nothing and the call ends without an error.
    if (is_FACE(entity) || is_SHELL(entity) || is_LUMP(entity) || is_BODY(entity)) get_faces(entity, faces);
}

// The faces of the list periodic in the direction.
void gather_periodic(const ENTITY_LIST& from, bool in_u, ENTITY_LIST& faces) {
    for (int i = 0; i < from.count(); ++i) {
        FACE* f = static_cast<FACE*>(from[i]);
        // This filter also serves zq_split_along_seam, which reads the geometry of each listed
        // face without testing it.
        if (f->geometry() == nullptr) continue;
        const surface& s = f->geometry()->equation();
        // The test asks about the whole surface, not the face, so a piece already cut within one
        // period still counts as periodic.
        if (in_u ? s.periodic_u() : s.periodic_v()) faces.add(f);
    }
}

void add_all(const ENTITY_LIST& from, ENTITY_LIST& to) {
    for (int i = 0; i < from.count(); ++i) to.add(from[i]);
}

// The parameter of the cut within a whole range: fraction 0 its end, 1 its start, clamped.
double cut_parameter(double fraction, const interval& range) {
    // An endless range has no end to weigh in the sum below, so it is refused before any
    // arithmetic.
    if (!range.finite()) sys_error(split_error_code(NO_SPLITTING_SURF));
    // On a range of 0 to 8, fraction 0.25 gives 0.25 * 0 + 0.75 * 8 = 6. Fraction 1.5 gives -4,
    // which the clamp brings back to 0.
    const double p = fraction * range.start_pt() + (1.0 - fraction) * range.end_pt();
    return std::clamp(p, range.start_pt(), range.end_pt());
}

// The parameter line's records and its splitting surface (a new one through the first
// record's curve when the intersectors give none). Raises NO_SPLITTING_SURF when there is none.
surf_surf_int* parameter_line(int direction, double fraction, const surface& surf, const box& face_box,
                              surface*& splitting, const char* failure_trace) {
    // A nonzero direction holds u fixed, so the fraction is measured on the u range; zero holds v
    // fixed and uses the v range. On success the caller owns both the records and the splitting
    // surface.
    const par_box whole = surf.param_range();
    splitting = nullptr;
    surf_surf_int* records =
        direction != 0 ? zq_surface_v_param_line(surf, cut_parameter(fraction, whole.u_range()), face_box, splitting)
                       : zq_surface_u_param_line(surf, cut_parameter(fraction, whole.v_range()), face_box, splitting);
    // The fallback needs a first record that has a curve; an empty list or a record without one
    // falls through to the error below.
    if (splitting == nullptr && records != nullptr && records->cur != nullptr)
        splitting = cross_surface(*records->cur, surf, records->pcurve1);
    if (splitting == nullptr) {
        // The caller has not received the records yet, so they are freed here before the error
        // leaves the function.
        zq_delete_ss_list(records);
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "%s", failure_trace);
        sys_error(split_error_code(NO_SPLITTING_SURF));
    }
    return records;
}

// A closed sheet body of one disc face in the plane, centred over the box and ten box
// diagonals across.
BODY* disc_sheet(const plane& pl, const box& face_box) {
    const double diagonal = (face_box.high() - face_box.low()).len();
    const position centre = face_box.mid();
    // The box centre is dropped onto the plane by taking off its signed distance along the normal.
    // For the plane z = 0 and a box from (0,0,0) to (2,2,2), the centre (1,1,1) is at distance 1
    // and lands on (1,1,0).
    const position c = centre - pl.normal() * ((centre - pl.root_point()) % pl.normal());
    const vector major = unit_vector(pl.u_deriv()) * (10.0 * diagonal);
    ELLIPSE* circle = new ELLIPSE(c, pl.normal(), major, 1.0);
    const curve& eq = circle->equation();
    // One vertex at the start of the circle's parameter range serves as both ends of the edge,
    // which closes it.
    VERTEX* v = new VERTEX(new APOINT(eq.eval_position(eq.param_range().start_pt())));
    EDGE* edge = new EDGE(v, v, circle, FORWARD);
    COEDGE* coedge = new COEDGE(edge, FORWARD, nullptr, nullptr);
    // The single coedge is its own next and previous, so a walk round the loop comes back to it
    // after one step.
    coedge->set_next(coedge);
    coedge->set_previous(coedge);
    FACE* face = new FACE(new LOOP(coedge), nullptr, make_surface(pl), FORWARD);
    if (tracing(30)) {
        eq.debug("", debug_file_ptr);
        vorn_fprintf(debug_file_ptr, "\n");
    }
    return new BODY(new LUMP(new SHELL(face)));
}

// The edges of the faces that are not in `before`.
void new_edges_of(const ENTITY_LIST& faces, const ENTITY_LIST& before, ENTITY_LIST& made) {
    for (int i = 0; i < faces.count(); ++i) {
        ENTITY_LIST edges;
        get_edges(faces[i], edges);
        // Halves of a boundary edge that was broken at a crossing can be listed here too, not just
        // the edges laid along the cut; what counts is being absent from the earlier list.
        for (int j = 0; j < edges.count(); ++j)
            if (before.lookup(edges[j]) < 0) made.add(edges[j]);
    }
}

// Drops an intersection attribute found on the entity.
void lose_sys_attrib(ENTITY* owner, int type) {
    if (owner == nullptr) return;
    if (ATTRIB* a = find_attrib(owner, ATTRIB_SYS_TYPE, type, -1, -1)) a->lose();
}

// Clears the marks around an edge: those on the coedges of its partner ring and on its two end
// vertices. The mark on the edge itself is left to the caller, which needs it first to find the
// partner edge.
void drop_intersection_marks(EDGE* edge) {
    if (edge == nullptr) return;
    for (COEDGE* c : split_detail::partner_ring_of(edge)) lose_sys_attrib(c, ATTRIB_INTCOED_TYPE);
    lose_sys_attrib(edge->start(), ATTRIB_INTVERT_TYPE);
    lose_sys_attrib(edge->end(), ATTRIB_INTVERT_TYPE);
}

// A curveless edge with one coedge that is not alone in its loop goes, its loop closed up.
void remove_curveless_edge(EDGE* edge) {
    if (edge == nullptr || edge->geometry() != nullptr) return;
    COEDGE* c = edge->coedge();
    // An edge shared with another coedge stays, and so does one whose coedge is the whole loop,
    // since unlinking that would leave the loop with nothing to start from.
    if (c == nullptr || c->partner() != nullptr || (c->next() == c && c->previous() == c)) return;
    // The neighbours are joined across the gap: in a loop A, c, B, the next of A becomes B and the
    // previous of B becomes A.
    if (c->previous() != nullptr) c->previous()->set_next(c->next());
    if (c->next() != nullptr) c->next()->set_previous(c->previous());
    // A loop that started at the coedge being removed must start at its successor, or it would
    // point at a lost entity.
    if (LOOP* loop = c->loop(); loop != nullptr && loop->start() == c) loop->set_start(c->next());
    c->set_geometry(nullptr);
    c->lose();
}

}  // namespace

// The v pass runs first and its pieces join the list before the u pass gathers from it. A face on
// a torus, periodic both ways, is therefore cut in v and its pieces are then cut in u.
void split_detail::split_periodic_faces_into(ENTITY* entity, ENTITY_LIST& faces) {
    entity_faces(entity, faces);
    ENTITY_LIST along_v;
    gather_periodic(faces, /*in_u=*/false, along_v);
    zq_split_along_seam(0, along_v);
    // zq_split_along_seam has appended the pieces to this list, so adding it back brings them into
    // the result and into the u gathering below.
    add_all(along_v, faces);
    ENTITY_LIST along_u;
    gather_periodic(faces, /*in_u=*/true, along_u);
    zq_split_along_seam(1, along_u);
    add_all(along_u, faces);
}

namespace {

void split_periodic_faces_traced(const char* title, ENTITY* entity) {
    if (tracing(20)) {
        trace_pointer(title, entity);
        vorn_fprintf(debug_file_ptr, ")\n");
    }
    ENTITY_LIST faces;
    split_detail::split_periodic_faces_into(entity, faces);
}

}  // namespace

void zq_split_periodic_faces(BODY* body) { split_periodic_faces_traced("zq_split_periodic_faces(body=", body); }

void zq_split_periodic_faces(ENTITY* entity) { split_periodic_faces_traced("zq_split_periodic_faces(entity=", entity); }

void zq_split_along_seam(int direction, ENTITY_LIST& faces) {
    if (tracing(20))
        vorn_fprintf(debug_file_ptr, "zq_split_along_seam(%d %s)\n", faces.count(), direction != 0 ? "ALONG U" : "ALONG V");
    // The pieces already lie within one period: they join the list after the gathered faces
    // are cut, and are not cut again.
    ENTITY_LIST pieces;
    for (int i = 0; i < faces.count(); ++i) {
        FACE* face = static_cast<FACE*>(faces[i]);
        const surface& s = face->geometry()->equation();
        if (tracing(20)) vorn_fprintf(debug_file_ptr, "Splitting %s face  \n", s.type_name());
        // Fraction 0 puts the cut at the end of the parameter range. Periodic surfaces of other
        // kinds, such as splines, are passed over here and stay whole.
        if (seam_cut_kind(s.type())) split_detail::split_analytic_face(direction, 0.0, face, pieces);
    }
    add_all(pieces, faces);
}

BODY* make_splitting_tool(int direction, double fraction, const surface* surf, const box& face_box) {
    if (surf == nullptr) return nullptr;
    surface* splitting = nullptr;
    surf_surf_int* records = parameter_line(direction, fraction, *surf, face_box, splitting,
                                            "unable to calculate splitting surface\n");
    std::unique_ptr<surface> hold(splitting);
    // Only the splitting surface is needed for a tool, so the curve records go at once; the
    // surface itself is freed by the holder on each way out.
    zq_delete_ss_list(records);
    // The disc can be built in a plane alone, and the cast further down relies on this test having
    // passed.
    if (splitting->type() != 1) {
        if (tracing(30)) {
            vorn_fprintf(debug_file_ptr, "can only handle planar splitting surface; ");
            vorn_fprintf(debug_file_ptr, "%s splitting surface calculated\n", splitting->type_name());
        }
        sys_error(split_error_code(ILLEGAL_SPLIT_SURF));
    }
    return disc_sheet(static_cast<const plane&>(*splitting), face_box);
}

void zq_split_analytic_face_at_p(int direction, double fraction, FACE* face) {
    ENTITY_LIST pieces;
    split_detail::split_analytic_face(direction, fraction, face, pieces);
}

void split_detail::split_analytic_face(int direction, double fraction, FACE* face, ENTITY_LIST& pieces) {
    if (tracing(20)) vorn_fprintf(debug_file_ptr, "zq_split_analytic_face_at_p(%g)\nMaking tool body\n", fraction);
    if (face == nullptr || face->geometry() == nullptr) return;
    const surface& surf = face->geometry()->equation();
    // The box is taken while the face is still whole. It sizes the tool and limits the
    // intersection with the cutter.
    const box face_box = get_face_box(face, nullptr);
    BODY* tool = make_splitting_tool(direction, fraction, &surf, face_box);
    if (tool == nullptr) {
        if (tracing(20)) vorn_fprintf(debug_file_ptr, "...NULL tool body\n");
        return;
    }
    // The boundary edges are noted before the cut, as afterwards nothing would tell them from the
    // edges it makes.
    ENTITY_LIST before;
    error_block(
        [&] {
            if (tracing(20)) vorn_fprintf(debug_file_ptr, "Making intersection graph\n");
            // This refers to a surface owned by the tool body, so the tool must outlive the
            // cutting; the cleanup deletes it once the work has ended or failed.
            const surface& cutter = tool->lump()->shell()->face()->geometry()->equation();
            surf_surf_int* curves = int_surf_surf(surf, face, nullptr, cutter, nullptr, nullptr, face_box);
            get_edges(face, before);
            // The call takes over the curve records and frees them, so they need no cleanup here.
            split_detail::split_face_by_records(face, cutter, curves, pieces);
            // The list is on the heap because tidy_split_edges takes ownership and deletes it.
            auto* made = new ENTITY_LIST;
            new_edges_of(pieces, before, *made);
            tidy_split_edges(made);
        },
        [&] { delete_body(tool); }, /*always_cleanup=*/true);
}

// Gives each listed edge and its vertices geometry of their own, then strips the intersection
// marks that pair it with an edge of the tool. The marks must be followed before they are lost,
// since they are the only way to the other edge.
void tidy_split_edges(ENTITY_LIST* edges) {
    if (edges == nullptr) return;
    std::unique_ptr<ENTITY_LIST> hold(edges);
    for (int i = 0; i < edges->count(); ++i) {
        EDGE* edge = static_cast<EDGE*>((*edges)[i]);
        // A point used by more than one owner is replaced by a copy at the same place, so that a
        // later change to one vertex cannot move another.
        for (VERTEX* v : {edge->start(), edge->end()})
            if (v->geometry() != nullptr && v->geometry()->use_count() > 1)
                v->set_geometry(new APOINT(v->geometry()->coords()));
        if (edge->geometry() != nullptr && edge->geometry()->use_count() > 1)
            edge->set_geometry(make_curve(edge->geometry()->equation()));
        EDGE* tool_edge = nullptr;
        if (auto* mark = static_cast<ATTRIB_INTEDGE*>(find_attrib(edge, ATTRIB_SYS_TYPE, ATTRIB_INTEDGE_TYPE, -1, -1))) {
            // A mark that is its own partner has no second edge, and losing it here as well as
            // below would lose it twice.
            if (ATTRIB_INTEDGE* partner = mark->partner(); partner != nullptr && partner != mark) {
                // The partner's edge is read before the partner is lost, because the attribute is
                // what leads to it.
                tool_edge = static_cast<EDGE*>(partner->entity());
                partner->lose();
            }
            mark->lose();
        }
        // An edge without a partner leaves the tool edge null, which both helpers accept.
        drop_intersection_marks(edge);
        drop_intersection_marks(tool_edge);
        remove_curveless_edge(edge);
        remove_curveless_edge(tool_edge);
    }
}

void split_detail::split_face_by_records(FACE* face, const surface& splitting, surf_surf_int*& records,
                                         ENTITY_LIST& result) {
    ENTITY_LIST working;
    working.add(face);
    // The cleanup frees the records not yet reached when a cut fails; after a full run the list is
    // already empty.
    error_block(
        [&] {
            while (records != nullptr) {
                std::unique_ptr<surf_surf_int> record(records);
                // The caller's pointer moves on before the record is cut loose. The record then
                // stands alone, so the trimming sees one curve and its deletion leaves the rest of
                // the list alone.
                records = records->next;
                record->next = nullptr;
                ENTITY_LIST cut;
                for (int i = 0; i < working.count(); ++i) {
                    FACE* f = static_cast<FACE*>(working[i]);
                    if (tracing(30)) vorn_fprintf(debug_file_ptr, "face to split;\n");
                    const surface& fs = f->geometry()->equation();
                    ff_header* crossings = zq_trim_curves_to_face(f, nullptr, fs, splitting, record.get());
                    error_block(
                        [&] {
                            // The curve runs along the boundary when there is at least one
                            // crossing and no crossing has the inside of the face on either side.
                            // An empty list does not count: it goes on to zq_split_face, which
                            // works out its own crossings from the curve as well.
                            bool on_boundary = crossings->ff_list != nullptr;
                            for (face_face_int* x = crossings->ff_list; x != nullptr; x = x->next)
                                on_boundary = on_boundary && x->low_cont != cont_in && x->high_cont != cont_in;
                            if (tracing(30)) {
                                vorn_fprintf(debug_file_ptr, "%s", on_boundary ? "all seam edges already on face\n"
                                                                               : "ff intersection list\n");
                                record->debug("", debug_file_ptr);
                                print_ff_int_list(crossings->ff_list, debug_file_ptr);
                            }
                            if (on_boundary) {
                                cut.add(f);
                                // This leaves the inner block only, so the crossings are still
                                // freed and the next face is taken.
                                return;
                            }
                            zq_split_face(f, NULL_REF, fs, &splitting, record.get(), crossings, cut);
                            if (tracing(30))
                                for (int k = 0; k < cut.count(); ++k) vorn_fprintf(debug_file_ptr, "split face %d \n", k);
                        },
                        [&] { zq_delete_ff_header(crossings); }, /*always_cleanup=*/true);
                }
                // The faces from this curve become the input for the next. If one face is cut in
                // two by the first curve and the second crosses both, the list goes from one to
                // two to four.
                working.clear();
                for (int i = 0; i < cut.count(); ++i) working.add(cut[i]);
            }
        },
        [&] { zq_delete_ss_list(records); }, /*always_cleanup=*/true);
    for (int i = 0; i < working.count(); ++i) result.add(working[i]);
}

// Unlike the analytic version this accepts a splitting surface that is not a plane. No tool body
// is built and no second intersection is made: the parameter line's own records are the cutting
// curves.
void zq_split_spline_face_at_p(int direction, double fraction, FACE* face) {
    if (tracing(20)) vorn_fprintf(debug_file_ptr, "zq_split_spline_face_at_p(%g)\n", fraction);
    if (face == nullptr || face->geometry() == nullptr) return;
    const surface& surf = face->geometry()->equation();
    const box face_box = get_face_box(face, nullptr);
    surface* splitting = nullptr;
    surf_surf_int* records = parameter_line(direction, fraction, surf, face_box, splitting,
                                            "unable to calculate splitting surface \n");
    // The surface must stay alive through the cutting below, which trims every curve against it.
    std::unique_ptr<surface> hold(splitting);
    ENTITY_LIST pieces;
    split_detail::split_face_by_records(face, *splitting, records, pieces);
}

outcome api_split_periodic_faces(BODY* body) {
    return api_frame(
        "api_split_periodic_faces", [&] { check_body(body); },
        [&] {
            check_body(body);  // also with argument checks off: the faces are read from it
            zq_split_periodic_faces(body);
        });
}
