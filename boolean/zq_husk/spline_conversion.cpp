// Conversion of faces to B-spline surfaces: periodic faces are cut at their seams and edges
// split at poles first, then each face gets a spline approximation of its surface, edge curves
// limited to their edges, new pcurves and a trimmed spline (docs/booleans.md, "Splitting and
// conversion").
#include "spline_conversion.hxx"

#include <algorithm>
#include <cmath>
#include <memory>

#include "crossor/containment.hxx"
#include "makrin/pcurves.hxx"
#include "setrix/edge_face_splitting.hxx"
#include "setrix/face_trimming.hxx"
#include "solcore/copy.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/options.hxx"
#include "solcore/spline.hxx"
#include "solcore/spline_convert.hxx"
#include "solcore/surface_poles.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"
#include "split_internal.hxx"

module_debug splconvert_module_header("splconvert");

namespace {

bool tracing(int level) { return splconvert_module_header.on(level); }

void trace_entity(const char* title, const void* entity) {
    vorn_fprintf(debug_file_ptr, "%s", title);
    debug_pointer(entity);
    vorn_fprintf(debug_file_ptr, ")\n");
}

bool convertible(ENTITY* entity) { return is_FACE(entity) || is_SHELL(entity) || is_BODY(entity); }

// Gives a periodic edge curve that does not span its whole period a curve of its own limited
// to the edge, so that the spline face's boundary is not read round the period.
void limit_edge_curve(EDGE* edge) {
    CURVE* geometry = edge->geometry();
    if (geometry == nullptr || !geometry->has_equation()) return;
    const curve& eq = geometry->equation();
    const double period = eq.param_period();
    if (period == 0.0 || std::fabs(edge->param_range().length() - period) <= resnor) return;
    const interval range = edge->param_range();
    const interval on_curve =
        edge->sense() == REVERSED ? interval(-range.end_pt(), -range.start_pt()) : range;
    if (geometry->use_count() > 1) {
        edge->set_geometry(make_curve(eq));
        geometry = edge->geometry();
    }
    geometry->equation_for_update().limit(on_curve);
}

// Limits the face's periodic edge curves and drops its coedges' pcurves: they lie in the old
// surface's parameter plane (the exact arcs of cones and tori do not keep its parameter
// values, and pcurves made on an analytic face before its poles were vertices cross the poles
// as one curve), and the pcurve maker keeps a pcurve it finds on a spline face.
void prepare_face_edges(FACE* face) {
    for (LOOP* l = face->loop(); l != nullptr; l = l->next())
        for (COEDGE* c : split_detail::loop_chain(l->start())) {
            limit_edge_curve(c->edge());
            c->set_geometry(nullptr);
        }
}

// The face's part of a periodic surface's parameter plane: the box of points along its edges,
// each taken in the period nearest to a point inside the face (a seam on the boundary is then
// read on the face's side, and a pole takes the inside point's free parameter). Fitting over
// it keeps the spline's own seam off the face. Null when the face has no inside point.
bool face_parameter_box(FACE* face, const surface& surf, par_box& range) {
    position inside;
    par_pos guess;
    if (!find_interior_point(face, inside, guess)) return false;
    guess = surf.param(inside);
    interval u(guess.u, guess.u), v(guess.v, guess.v);
    ENTITY_LIST edges;
    get_edges(face, edges);
    constexpr int samples = 16;
    for (int i = 0; i < edges.count(); ++i) {
        EDGE* e = static_cast<EDGE*>(edges[i]);
        if (e->geometry() == nullptr) continue;
        const curve& c = e->geometry()->equation();
        for (int k = 0; k <= samples; ++k) {
            const double t = e->param_range().interpolate(static_cast<double>(k) / samples);
            const par_pos uv = surf.param(c.eval_position(e->sense() == REVERSED ? -t : t), &guess);
            u = interval(std::min(u.start_pt(), uv.u), std::max(u.end_pt(), uv.u));
            v = interval(std::min(v.start_pt(), uv.v), std::max(v.end_pt(), uv.v));
        }
    }
    range = par_box(u, v) & surf.param_range();
    return !range.u_range().empty() && range.u_range().length() > 0.0 && range.v_range().length() > 0.0;
}

// The spline form of the face's surface: exact for planes, cones and tori over the part of
// their range that covers the face; fitted for spheres (a rational net collapsed at both poles
// is read poorly by the pcurve fitter and the containment code) and every other kind, over the
// face's own parameter box on a periodic surface.
bs3_surface spline_form(FACE* face, const surface& old) {
    const box region = get_face_box(face, nullptr);  // the face's cached box, made when it has none
    if (old.type() != sphere_type)
        if (bs3_surface exact = bs3_surface_make_exact(old, old.param_range(&region))) return exact;
    par_box range;
    if ((old.periodic_u() || old.periodic_v()) && face_parameter_box(face, old, range))
        return bs3_surface_make_sur(old, range, 0.0, nullptr);
    return bs3_surface_make_sur(old, region, 0.0, nullptr);
}

bool trimming_on() {
    option_header* trim = find_option("trim_faces");
    return trim == nullptr || trim->on();
}

}  // namespace

void convert_face(FACE* face) {
    if (tracing(20)) trace_entity("convert_face(", face);
    if (face->geometry() == nullptr || is_SPLINE(face->geometry())) return;
    const surface& old = face->geometry()->equation();
    bs3_surface approximation = spline_form(face, old);
    if (approximation == nullptr) sys_error(split_error_code(NO_SPLINE_APPROX));
    const double fit = approximation->fitol;
    spline converted(approximation, fit);
    // The spline's normal is du x dv; on a left-handed surface (a sphere, a cone) that points
    // against the old normal, and the face would turn inside out.
    const par_pos middle = converted.param_range().mid();
    const unit_vector old_normal = old.point_normal(converted.eval_position(middle));
    if (converted.eval_normal(middle) % old_normal < 0.0) converted.negate();
    face->set_geometry(make_surface(converted));
    prepare_face_edges(face);
    zq_add_pcurves_to_entity(face);
    if (trimming_on()) trim_face(face);
    reset_boxes(face);
}

int split_face_edges_at_poles(FACE* face, int count, position* poles) {
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "zq_split_edges_at_poles(");
        debug_pointer(face);
        vorn_fprintf(debug_file_ptr, ")");
        for (int i = 0; i < count; ++i)
            vorn_fprintf(debug_file_ptr, "   poles[%d] = (%g %g %g)", i, poles[i].x(), poles[i].y(), poles[i].z());
        vorn_fprintf(debug_file_ptr, count > 0 ? "\n" : "   no poles on face");
    }
    return split_detail::split_face_edges_at_points(face, count, poles, /*trace_found=*/false);
}

void zq_split_edges_at_poles(ENTITY* entity) {
    if (tracing(20)) trace_entity("zq_split_edges_at_poles(", entity);
    if (!is_FACE(entity) && !is_SHELL(entity) && !is_LUMP(entity) && !is_BODY(entity)) return;
    ENTITY_LIST faces;
    get_faces(entity, faces);
    for (int i = 0; i < faces.count(); ++i) {
        FACE* face = static_cast<FACE*>(faces[i]);
        if (face->geometry() == nullptr) continue;
        position poles[2];
        const int count = zq_surface_get_poles(face->geometry()->equation(), poles);
        if (count > 0) split_face_edges_at_poles(face, count, poles);
    }
}

int convert_to_spline(ENTITY* entity) {
    if (tracing(20)) trace_entity("convert_to_spline(", entity);
    // Only faces, shells and bodies are converted; anything else is refused before the model
    // changes, rather than split and then reported done.
    if (!convertible(entity)) {
        if (tracing(10)) vorn_fprintf(debug_file_ptr, " Error !\n");
        return 0;
    }
    ENTITY_LIST faces;
    split_detail::split_periodic_faces_into(entity, faces);
    for (int i = 0; i < faces.count(); ++i) zq_split_edges_at_poles(faces[i]);
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "Body after splitting and adding poles\n");
        debug_entity(entity, debug_file_ptr);
        vorn_fprintf(debug_file_ptr, "\n");
        std::fflush(debug_file_ptr);
    }
    for (int i = 0; i < faces.count(); ++i) convert_face(static_cast<FACE*>(faces[i]));
    return 1;
}

int convert_to_spline(ENTITY* entity, ENTITY*& copy) {
    if (tracing(20)) trace_entity("convert_to_spline(", entity);
    copy = nullptr;
    if (!convertible(entity)) return convert_to_spline(entity);
    copy = copy_entity_from_entity(entity);
    return convert_to_spline(copy);
}
