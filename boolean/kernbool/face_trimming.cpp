// Trimming spline faces to their loops: the parameter curves of each loop are shifted across
// periodic seams so that the loop is continuous in parameter space, their boxes are united,
// and the face's spline is replaced by its piece over that box (docs/booleans.md, "Trimming").
#include "setrix/face_trimming.hxx"

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "curvix/bs2_curve.hxx"
#include "curvix/bs3_surface.hxx"
#include "curvix/bs_arrays.hxx"
#include "solcore/attrib.hxx"
#include "solcore/debug.hxx"
#include "solcore/element_mesh.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/spline.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"

module_debug trimface_module_header("trimface");

namespace {

void note(const char* text) {
    if (trimface_module_header.on(30)) std::fprintf(debug_file_ptr, "%s", text);
}

// The box of a parameter curve over [start, end]: the hull of the control points of its piece
// over that range, which holds the curve.
par_box pcurve_box(const pcurve& p, double start, double end) {
    bs2_curve piece = nullptr;
    const interval whole = p.param_range();
    if (start > whole.low() || end < whole.high())
        piece = bs2_curve_subset(p.cur(), interval(start, end));
    bs2_curve source = piece != nullptr ? piece : p.cur();
    const bs_curve_arrays spline = bs2_curve_arrays(source);
    par_box result;
    for (int i = 0; i < spline.count; ++i) {
        const par_pos uv{spline.points[i].x(), spline.points[i].y()};
        result |= par_box(uv, uv);
    }
    if (piece != nullptr) bs2_curve_delete(piece);
    return result;
}

bool at_pole(const position& p, const std::vector<position>& poles) {
    for (const position& pole : poles)
        if ((p - pole).len() <= resabs) return true;
    return false;
}

// The period of a closed direction: the period of a periodic one, else the length of the
// closed range; none for an open direction.
double seam_period(bool periodic, double period, bool closed, const interval& range) {
    if (periodic && period > 0.0) return period;
    return closed && range.finite() ? range.length() : 0.0;
}

// The shift that takes a parameter curve's start across the seams to the previous curve's end:
// the gap in whole periods along each closed direction, nothing along an open one. Mended: the
// whole gap was taken on any surface, so a pcurve that started a little off the previous one's
// end (by its fit) was moved off its edge, on a surface with no seam at all.
par_vec seam_shift(const surface& s, const par_vec& gap) {
    const double tu = seam_period(s.periodic_u(), s.param_period_u(), s.closed_u(), s.param_range_u());
    const double tv = seam_period(s.periodic_v(), s.param_period_v(), s.closed_v(), s.param_range_v());
    return par_vec{tu > 0.0 ? tu * std::round(gap.du / tu) : 0.0, tv > 0.0 ? tv * std::round(gap.dv / tv) : 0.0};
}

// Gives the coedge a parameter curve of its own when others share it, then moves it.
void shift_coedge_pcurve(COEDGE* coedge, const par_vec& shift) {
    PCURVE* shared = coedge->geometry();
    if (shared->use_count() > 1) coedge->set_geometry(new PCURVE(shared));
    coedge->geometry()->shift(shift);
}

// Shifts the face's parameter curves across seams and unites their boxes; nothing when a
// coedge has no parameter curve or a loop is open.
std::optional<par_box> loops_parameter_box(FACE* face, const std::vector<position>& poles) {
    par_box face_box;
    for (LOOP* loop = face->loop(); loop != nullptr; loop = loop->next()) {
        COEDGE* first = loop->start();
        par_pos previous_end{0, 0};
        for (COEDGE* coedge = first; coedge != nullptr;) {
            if (coedge->geometry() == nullptr || !coedge->geometry()->has_equation()) {
                note("\tno pcurve\n");
                return std::nullopt;
            }
            pcurve working = coedge->geometry()->equation();
            interval range = coedge->edge()->param_range();
            if (coedge->sense() != coedge->edge()->sense()) range = -range;
            const par_pos start = working.eval_position(range.start_pt());
            const bool pole = coedge->start() != nullptr &&
                              at_pole(coedge->start()->geometry()->coords(), poles);
            if (coedge != first) {
                const par_vec gap = seam_shift(face->geometry()->equation(), previous_end - start);
                if (gap.len() > resnor && coedge_start_norm(coedge).len() > 0 && !pole) {
                    working.shift(gap);
                    shift_coedge_pcurve(coedge, gap);
                }
            }
            previous_end = working.eval_position(range.end_pt());
            face_box |= pcurve_box(working, range.start_pt(), range.end_pt());
            coedge = coedge->next();
            if (coedge == first) break;
            if (coedge == nullptr) {
                note("\topen loop\n");
                return std::nullopt;
            }
        }
    }
    if (face->loop() == nullptr) {
        note("\tfull-surface face\n");
        return std::nullopt;
    }
    return face_box;
}

bool needs_trimming(bool periodic, const interval& surface_range, const interval& box_range) {
    if (periodic) return surface_range.length() - resabs > box_range.high() - box_range.low();
    return box_range.low() > surface_range.low() || box_range.high() < surface_range.high();
}

// The face's spline cut to the box, or null with the reason noted.
SPLINE* subset_spline(const surface& equation, const par_box& box) {
    if (equation.type() != spline_type) {
        note("\tnot spline\n");
        return nullptr;
    }
    const interval& bu = box.u_range();
    const interval& bv = box.v_range();
    if (bu.empty() || bv.empty() || bu.low() == bu.high() || bv.low() == bv.high()) {
        note("\t empty interval\n");
        return nullptr;
    }
    const bool trim_u = needs_trimming(equation.periodic_u(), equation.param_range_u(), bu);
    const bool trim_v = needs_trimming(equation.periodic_v(), equation.param_range_v(), bv);
    if (!trim_u && !trim_v) {
        note("\talready fully trimmed\n");
        return nullptr;
    }
    if (trimface_module_header.on(30))
        std::fprintf(debug_file_ptr, "\ttrimming to parameter bounds\n\t\tu [%g, %g] v [%g, %g]\n",
                     bu.low(), bu.high(), bv.low(), bv.high());
    const spline& whole = static_cast<const spline&>(equation);
    // Only a surface held exactly as a B-spline can give its piece over a box.
    const auto* exact = dynamic_cast<const exact_spl_sur*>(&whole.get_spl_sur());
    bs3_surface piece = exact != nullptr ? bs3_surface_subset(whole.sur(), box) : nullptr;
    if (piece == nullptr) {
        note("\tcannot find subset\n");
        return nullptr;
    }
    spline cut(new exact_spl_sur(piece, whole.fitol()), whole.reversed());
    return new SPLINE(cut);
}

// A face on an element-mesh surface moves onto the mesh the kernel trims it to, when it gives
// one: the equation names its new MESHSURF, which becomes the face's surface. The equation is
// the caller's to free.
void trim_mesh_face(FACE* face, const meshsurf& equation) {
    meshsurf working(equation);
    meshsurf* trimmed = trim_mesh_to_face(working, face);
    if (trimmed == nullptr) return;
    MESHSURF* made = trimmed->mesh();
    delete trimmed;
    if (made == nullptr || made == face->geometry()) return;
    face->backup();
    face->set_geometry(made);
    face->set_bound(nullptr);
}

}  // namespace

void trim_face(FACE* face) {
    if (face == nullptr) return;
    if (trimface_module_header.on(30)) {
        std::fprintf(debug_file_ptr, "Trim face ");
        debug_pointer(face);
        std::fprintf(debug_file_ptr, "\n");
    }
    SURFACE* old_surface = face->geometry();
    if (old_surface == nullptr || !old_surface->has_equation()) return;
    const surface& equation = old_surface->equation();
    if (is_MESHSURF(old_surface)) {
        trim_mesh_face(face, static_cast<const meshsurf&>(equation));
        return;
    }
    if (!equation.parametric()) {
        note("\tnot parametric\n");
        return;
    }
    const interval u = equation.param_range_u();
    const interval v = equation.param_range_v();
    std::vector<position> poles;
    position corner;
    if (u.finite() && v.finite()) {
        if (equation.singular_u(u.low()) || equation.singular_v(v.low())) {
            equation.eval(par_pos{u.low(), v.low()}, corner);
            poles.push_back(corner);
        }
        if (equation.singular_u(u.high()) || equation.singular_v(v.high())) {
            equation.eval(par_pos{u.high(), v.high()}, corner);
            poles.push_back(corner);
        }
    }
    const std::optional<par_box> loops_box = loops_parameter_box(face, poles);
    if (!loops_box) return;
    SPLINE* trimmed = subset_spline(equation, *loops_box);
    if (trimmed == nullptr) return;
    split_attrib(old_surface, trimmed);
    face->backup();
    face->set_geometry(trimmed);
    face->set_bound(new box(trimmed->make_box()));
}

void trim_body_faces(BODY* body) {
    if (body == nullptr) return;
    for (LUMP* lump = body->lump(); lump != nullptr; lump = lump->next())
        for (SHELL* shell = lump->shell(); shell != nullptr; shell = shell->next())
            for (FACE* face = shell->first_face(); face != nullptr; face = face->next()) trim_face(face);
}
