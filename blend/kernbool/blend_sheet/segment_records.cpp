// The intercept and segend records of a blend sheet under construction, and the questions the
// sheet builders ask of a segend.
#include "rondix/segment_records.hxx"

#include <cmath>
#include <unordered_set>
#include <vector>

#include "crossor/edge_convexity.hxx"
#include "crossor/intersections.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/blending_errors.hxx"
#include "solcore/bounded_walks.hxx"
#include "rondix/ffblend_attrib.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"

namespace {

// Levels asked for in the code below: 10 for a refused replacement, 20 for the steps of a
// replacement, 40 for what the intercept constructor, def_plane_from_segend and box_from_segend
// work out.
bool tracing(int level) { return blend1_module_header.on(level); }
const char* tf(bool b) { return b ? "T" : "F"; }
const unit_vector no_dir(0.0, 0.0, 0.0);  // the zero direction: none set

void print_pos(const position& p, FILE* fp) { vorn_fprintf(fp, "(%g %g %g)", p.x(), p.y(), p.z()); }
void print_vec(const vector& v, FILE* fp) { vorn_fprintf(fp, "(%g %g %g)", v.x(), v.y(), v.z()); }

// Follows the vertex and its geometry without a test, so a caller checks both first, as
// box_from_segend does.
position vertex_pos(const VERTEX* v) { return v->geometry()->coords(); }

// The coedge's face parameters at edge parameter t, when it has a parameter curve.
par_pos coedge_face_pars(const COEDGE* c, parameter t) {
    // A null coedge, one without a parameter curve, or a parameter curve without an equation gives
    // the default par_pos, so constructors can call this unconditionally.
    if (c == nullptr || c->geometry() == nullptr || !c->geometry()->has_equation()) return par_pos();
    double at = t;
    // The parameter curve runs with the coedge and not with the edge, so a reversed coedge reads
    // it at the negated value: edge parameter 2 is looked up at -2.
    return c->geometry()->equation().eval_position(c->sense() == REVERSED ? -at : at);
}

// The type tag is compared before the cast, so null or a curve of another kind comes back as null
// and callers can test the result directly.
const ellipse* as_ellipse(const curve* c) {
    return c != nullptr && c->type() == ellipse_type ? static_cast<const ellipse*>(c) : nullptr;
}
// The ellipse returned belongs to the edge's CURVE; the caller must not delete it or keep it
// beyond that geometry.
const ellipse* edge_ellipse(const COEDGE* c) {
    if (c == nullptr || c->edge() == nullptr || c->edge()->geometry() == nullptr) return nullptr;
    CURVE* geom = c->edge()->geometry();
    return geom->has_equation() ? as_ellipse(&geom->equation()) : nullptr;
}

// The point of a side for box and replacement tests: the sheet vertex when there is one,
// else the intercept's point.
position side_point(const intercept& i) { return i.sheet_vtx != nullptr ? i.sheet_vtx->start_pos() : i.pos; }

}  // namespace

// The names are found by the integer value of the relation, so the table has to stay in the order
// of the si_rel enumerators, and its length has to agree with the bound of 5 in the test.
const char* si_rel_name(si_rel rel) {
    static const char* const names[] = {"si_unknown", "si_in_face", "si_on_edge", "si_at_vertex", "si_along_edge"};
    int i = static_cast<int>(rel);
    // A value outside 0 to 4, as a damaged record might hold, still prints something instead of
    // reading past the table.
    return i >= 0 && i < 5 ? names[i] : "undefined si_rel";
}

// ---------------------------------------------------------------------------------------------
// intercept

intercept::intercept() : dir(no_dir) {}

// An intercept known by its point and face. Without a face the relation stays si_unknown, and
// add_corner_info in the sheet builder then records nothing for it. The parameters may be passed
// as a null reference, which is why uv is tested before it is copied.
intercept::intercept(const position& p, FACE* face, const unit_vector& d, const par_pos& uv)
    : si_rel(face != nullptr ? si_in_face : si_unknown),
      si_ent(face),
      face_pars(is_null_ref(uv) ? par_pos() : uv),
      pos(p),
      dir(d) {}

// An intercept on a coedge at edge parameter t. The relation and the face parameters are worked
// out in the body, since both depend on the coedge's sense.
intercept::intercept(COEDGE* coedge, const position& p, parameter t, const unit_vector& d)
    : si_ent(coedge), edge_par(t), pos(p), dir(d) {
    double start = 0.0;
    // The edge parameter at which the coedge itself starts: the low end of the edge for a forward
    // coedge, the high end for a reversed one.
    if (coedge != nullptr && coedge->edge() != nullptr)
        start = coedge->sense() == FORWARD ? coedge->edge()->start_param() : coedge->edge()->end_param();
    // The comparison is exact and looks at the coedge's start alone. On an edge from 0 to 5, a
    // reversed coedge gives si_at_vertex for t = 5 but si_on_edge for t = 0, which is its far end.
    // A null coedge gives si_on_edge.
    si_rel = coedge != nullptr && t == start ? si_at_vertex : si_on_edge;
    face_pars = coedge_face_pars(coedge, t);
}

// Takes over one of the two coedges of a face-face intersection: coedge1 with edge_param when
// entering is nonzero, coedge2 with edge_param2 otherwise. The relation is settled first because
// the along-edge case replaces the caller's choice.
intercept::intercept(face_face_int* ffi, int entering) : dir(no_dir) {
    bool trace = tracing(40);
    if (trace) {
        vorn_fprintf(debug_file_ptr, "\n\tsetting intercept from ffi (entering %s) ", tf(entering != 0));
        print_ff_int(ffi, debug_file_ptr);
    }
    // A null intersection leaves the record with its default members and the zero direction.
    if (ffi == nullptr) return;
    // The same coedge on both sides means the point lies within one edge; two different coedges
    // mean that it lies where they meet, unless the intersection runs along one of them.
    if (ffi->coedge1 == ffi->coedge2) {
        si_rel = si_on_edge;
    } else if (ffi->low_cont == cont_on || ffi->high_cont == cont_on) {
        si_rel = si_along_edge;
        // Here the caller's flag is overridden, so that the record names the coedge chosen by
        // containment and order. With low_cont on the edge, a coedge_order of 2 picks coedge1 and
        // any other order coedge2; with just high_cont on the edge the choice is the other way
        // round.
        entering = (ffi->low_cont == cont_on) == (ffi->coedge_order == 2);
    } else {
        si_rel = si_at_vertex;
    }
    COEDGE* c = entering != 0 ? ffi->coedge1 : ffi->coedge2;
    si_ent = c;
    // Each coedge has its own parameter for the point, so this must follow the same flag as the
    // coedge picked above; mixing them would evaluate the parameter curve at the wrong place.
    edge_par = entering != 0 ? ffi->edge_param : ffi->edge_param2;
    face_pars = coedge_face_pars(c, edge_par);
    pos = ffi->int_point;
    if (trace) {
        vorn_fprintf(debug_file_ptr, "\n\t\tentering coedge ");
        debug_pointer(ffi->coedge1, debug_file_ptr);
        vorn_fprintf(debug_file_ptr, "  leaving coedge ");
        debug_pointer(ffi->coedge2, debug_file_ptr);
        vorn_fprintf(debug_file_ptr, "\n\t\tcontainments: before %s after %s", containment_name(ffi->low_cont),
                     containment_name(ffi->high_cont));
        vorn_fprintf(debug_file_ptr, "\n\tresult is at ");
        debug(debug_file_ptr);
    }
}

void intercept::debug(FILE* fp) const {
    vorn_fprintf(fp, "\nintercept:\n\tsi_rel: %s", si_rel_name(si_rel));
    vorn_fprintf(fp, "\n\tsi_ent(%s): ", si_ent != nullptr ? si_ent->type_name() : "null");
    debug_pointer(si_ent, fp);
    vorn_fprintf(fp, "\n\tedge_par: %g", double(edge_par));
    vorn_fprintf(fp, "\n\tface_pars: (%g %g)", face_pars.u, face_pars.v);
    vorn_fprintf(fp, "\n\tpos: ");
    print_pos(pos, fp);
    vorn_fprintf(fp, "\n\tdir: ");
    print_vec(dir, fp);
    vorn_fprintf(fp, "\n\tsheet_vtx i.e. start of coedge ");
    debug_pointer(sheet_vtx, fp);
}

// ---------------------------------------------------------------------------------------------
// segend

segend::segend() : spine_dir(no_dir) {}

// Copies the cross curve, so the caller keeps its own, while the edge and vertex are plain
// pointers to body topology. Setting spine_set makes pos_from_segend and dir_from_segend answer
// with the position and direction given here instead of deriving them from the cross edge or
// curve.
segend::segend(parameter par, const position& p, const unit_vector& d, const intercept& left, const intercept& right,
               const curve* cross, EDGE* edge, VERTEX* vertex)
    : left_intercept(left),
      right_intercept(right),
      spine_par(par),
      spine_pos(p),
      spine_dir(d),
      cross_curve(cross != nullptr ? cross->copy_curve() : nullptr),
      blend_vertex(vertex),
      blend_edge(edge),
      spine_set(1) {}

// A segend owns its curves, parameter curves and auxiliary surface, so a pointer moved to another
// segend must be nulled here first, as replace_segend does. The sheet coedge, blend edge and blend
// vertex are not its own and are left alone.
segend::~segend() {
    delete cross_curve;
    delete cross_pcurve;
    delete vbl_cross_pcurve;
    // The face-face geometry is counted by uses, so this gives back one use instead of deleting
    // it.
    if (cross_ffbl_geom != nullptr) cross_ffbl_geom->remove();
    delete spring_curve;
    delete spring_pcurve;
    delete vbl_spring_pcurve;
    delete spring_aux_surf;
}

// Before the segend has a sheet coedge the intercept's own point answers; afterwards the sheet
// topology does. The cross coedge runs from left to right at the start of a segment and from right
// to left at its end, so the left point is its start in the first case and its end in the second.
position segend::left_pos(int at_start) const {
    if (cross_sh_coed == nullptr) return left_intercept.pos;
    // When both intercepts share one sheet vertex, that vertex gives the point whichever end is
    // asked for. The cast is needed because the function takes a non-const pointer; it just reads
    // the record.
    if (segend_intercepts_at_one_vertex(const_cast<segend*>(this))) return left_intercept.sheet_vtx->start_pos();
    return at_start != 0 ? cross_sh_coed->start_pos() : cross_sh_coed->end_pos();
}

// The mirror of left_pos: the right point is where the cross coedge ends at a segment's start, and
// where it starts at a segment's end.
position segend::right_pos(int at_start) const {
    if (cross_sh_coed == nullptr) return right_intercept.pos;
    if (segend_intercepts_at_one_vertex(const_cast<segend*>(this))) return right_intercept.sheet_vtx->start_pos();
    return at_start != 0 ? cross_sh_coed->end_pos() : cross_sh_coed->start_pos();
}

// Moves one side's intercept onto a face: a point already known for the side is dropped
// perpendicularly onto the face's surface, and foot, normal and parameters replace pos, dir and
// face_pars. The relation, entity and edge parameter are kept. It returns 0 and leaves the side
// untouched when the face has no surface or no point is known.
int segend::set_incpt(int at_start, FACE* face, intercept& side, bool left) {
    if (face == nullptr || face->geometry() == nullptr || !face->geometry()->has_equation()) return 0;
    position known;
    // The sources are tried in order of preference: the sheet's cross coedge, then the curve of
    // the edge the intercept lies on, then the spine position. The last is a point off the face in
    // general, and the perpendicular drop turns it into a contact point.
    if (cross_sh_coed != nullptr) {
        known = left ? left_pos(at_start) : right_pos(at_start);
    } else if (is_COEDGE(side.si_ent) && static_cast<COEDGE*>(side.si_ent)->edge() != nullptr &&
               static_cast<COEDGE*>(side.si_ent)->edge()->geometry() != nullptr) {
        known = static_cast<COEDGE*>(side.si_ent)->edge()->geometry()->equation().eval_position(side.edge_par);
    } else if (spine_set != 0) {
        known = spine_pos;
    } else {
        return 0;
    }
    const surface& surf = face->geometry()->equation();
    position foot;
    unit_vector normal;
    par_pos uv;
    surf.point_perp(known, foot, normal, nullptr, &uv);
    side.pos = foot;
    side.dir = normal;
    side.face_pars = uv;
    return 1;
}

int segend::set_left_incpt(int at_start, FACE* face) { return set_incpt(at_start, face, left_intercept, true); }
int segend::set_right_incpt(int at_start, FACE* face) { return set_incpt(at_start, face, right_intercept, false); }

void segend::debug(FILE* fp) const {
    vorn_fprintf(fp, "\nsegend at ");
    debug_pointer(this, fp);
    vorn_fprintf(fp, " next ");
    debug_pointer(next, fp);
    vorn_fprintf(fp, "\n\tspine_par %g", double(spine_par));
    vorn_fprintf(fp, "\n\tspine_pos ");
    print_pos(spine_pos, fp);
    vorn_fprintf(fp, "\n\tspine_dir ");
    print_vec(spine_dir, fp);
    if (cross_curve != nullptr) {
        vorn_fprintf(fp, "\n\tcross_curve:");
        cross_curve->debug("\t\t", fp);
    }
    // Without a cross parameter curve of its own, the segend shows the one that its sheet coedge's
    // partner carries, if there is one.
    if (cross_pcurve != nullptr) {
        vorn_fprintf(fp, "\n\tcross_pcurve:");
        debug_pointer(cross_pcurve, fp);
    } else if (cross_sh_coed != nullptr && cross_sh_coed->partner() != nullptr &&
               cross_sh_coed->partner()->geometry() != nullptr) {
        vorn_fprintf(fp, "\n\tcross_pcurve(of ptnr):");
        debug_pointer(cross_sh_coed->partner()->geometry(), fp);
    }
    if (vbl_cross_pcurve != nullptr) {
        vorn_fprintf(fp, "\n\tvbl_cross_pcurve:");
        debug_pointer(vbl_cross_pcurve, fp);
    }
    if (cross_ffbl_geom != nullptr) {
        vorn_fprintf(fp, "\n\tcross_ffbl_geom ");
        debug_pointer(cross_ffbl_geom, fp);
    }
    if (spring_curve != nullptr) {
        vorn_fprintf(fp, "\n\tspring_curve:");
        spring_curve->debug("\t\t", fp);
    }
    // From the spring parameter curve on, the lines go to the debug file.
    FILE* dbg = debug_file_ptr;
    if (spring_pcurve != nullptr) {
        vorn_fprintf(dbg, "\n\tspring_pcurve:");
        debug_pointer(spring_pcurve, dbg);
    }
    if (vbl_spring_pcurve != nullptr) {
        vorn_fprintf(dbg, "\n\tvbl_spring_pcurve:");
        debug_pointer(vbl_spring_pcurve, dbg);
    }
    if (spring_aux_surf != nullptr) {
        vorn_fprintf(dbg, "\n\tspring_aux_surf:");
        spring_aux_surf->debug("\t\t", dbg);
    }
    vorn_fprintf(dbg, "\n\tblend_vertex: ");
    debug_pointer(blend_vertex, dbg);
    vorn_fprintf(dbg, "\n\tblend_edge: ");
    debug_pointer(blend_edge, dbg);
    vorn_fprintf(dbg, "\n\tcross_sh_coed: ");
    debug_pointer(cross_sh_coed, dbg);
    vorn_fprintf(dbg, "\n\trem_cross_cur %s", tf(rem_cross_cur != 0));
    vorn_fprintf(dbg, "\n\tleft_intercept");
    left_intercept.debug(dbg);
    vorn_fprintf(dbg, "\n\tright_intercept");
    right_intercept.debug(dbg);
}

// ---------------------------------------------------------------------------------------------
// segside and ffsegment

segside::~segside() {
    // The intercept array belongs to the segside and is released with delete[], so it has to be
    // allocated with new[]. With a count of 0 the pointer is not touched.
    if (n_ > 0) delete[] incpts_;
}

void segside::debug(FILE* fp) const {
    vorn_fprintf(fp, "\nsegside with %d intercepts (cur_null %s)", n_, tf(cur_null != 0));
    for (int i = 0; i < n_; ++i) incpts_[i].debug(fp);
    vorn_fprintf(fp, "\n");
}

// Takes over the two segends, which the destructor deletes, and adds its own use of the geometry,
// so the caller still has to give back the use it holds.
ffsegment::ffsegment(ffsegment* previous, ATTRIB_FFBLEND* att, FACE* left, FACE* right, ffblend_geom* geom,
                     segend* start_end, segend* end_end)
    : prev(previous),
      ffbl_attrib(att),
      left_face(left),
      right_face(right),
      ffbl_geom(geom != nullptr ? geom->add() : nullptr),
      start(start_end),
      end(end_end) {
    ENTITY* owner = att != nullptr ? att->owner() : nullptr;
    // When the blend attribute sits on an edge, its two vertices are stamped on the segends,
    // replacing whatever they were built with. For any other owner, or no attribute, the segends
    // keep their own values.
    if (is_EDGE(owner)) {
        auto* e = static_cast<EDGE*>(owner);
        if (start != nullptr) {
            start->blend_edge = e;
            start->blend_vertex = e->start();
        }
        if (end != nullptr) {
            end->blend_edge = e;
            end->blend_vertex = e->end();
        }
    }
}

// Frees the ends, the side records and one use of the geometry. The neighbours in prev and next
// are neither deleted nor relinked, so whoever holds the chain must read next before deleting a
// piece.
ffsegment::~ffsegment() {
    delete start;
    delete end;
    delete right_segside;
    delete left_segside;
    if (ffbl_geom != nullptr) ffbl_geom->remove();
}

void ffsegment::debug(FILE* fp) const {
    auto line = [fp](const char* label, const void* p) {
        vorn_fprintf(fp, "%s", label);
        debug_pointer(p, fp);
    };
    line("\nstart ffsegment++++ (", this);
    line(")\n\tffbl_attrib ", ffbl_attrib);
    line("\n\tnext : ", next);
    line("\n\tprev : ", prev);
    line("\n\tleft face : ", left_face);
    line("\n\tright face : ", right_face);
    line("\n\tleft coedge : ", left_coedge);
    line("\n\tright coedge : ", right_coedge);
    line("\n\tsheet face :", sheet_face);
    line("\n\tffbl_geom: ", ffbl_geom);
    if (start != nullptr) {
        vorn_fprintf(fp, "\n\tstart:");
        start->debug(fp);
    }
    if (end != nullptr) {
        vorn_fprintf(fp, "\n\tend:");
        end->debug(fp);
    }
    if (right_segside != nullptr) {
        vorn_fprintf(fp, "\n\tright_segside:");
        right_segside->debug(fp);
    }
    if (left_segside != nullptr) {
        vorn_fprintf(fp, "\n\tleft_segside:");
        left_segside->debug(fp);
    }
    vorn_fprintf(fp, "\nend ffsegment++++");
}

// ---------------------------------------------------------------------------------------------
// Vertex-blend segments

vsegment::vsegment(ATTRIB_VBLEND* att, vblend_geom* geom, segend* first)
    : vbl_attrib(att), vbl_geom(geom != nullptr ? vblend_geom_add_use(geom) : nullptr), segends(first) {}

vsegment::~vsegment() {
    // The chain's records are gathered first and each deleted once, so a chain damaged into a
    // loop is not deleted twice.
    std::vector<segend*> chain;
    std::unordered_set<const segend*> seen;
    // insert reports false for a record already met, which ends the walk. For a chain A, B, C
    // whose last link leads back to B, the list holds A, B, C once each.
    for (segend* s = segends; s != nullptr && seen.insert(s).second; s = s->next) chain.push_back(s);
    // Deleting in a second pass means that next is not read from a record already freed.
    for (segend* s : chain) delete s;
    if (vbl_geom != nullptr) vblend_geom_remove_use(vbl_geom);
}

void vsegment::debug(FILE* fp) const {
    vorn_fprintf(fp, "\nstart vsegment++++ (");
    debug_pointer(this, fp);
    vorn_fprintf(fp, ")\n\tvbl_attrib ");
    debug_pointer(vbl_attrib, fp);
    auto next = [](segend* s) { return s->next; };
    // The bound given to the walk is the number of distinct records in the chain.
    walk_chain(segends, next, distinct_chain_length(segends, next), blending_error_code(BL_NON_MAN_EDVERT),
               [fp](segend* s) {
                   s->debug(fp);
                   return true;
               });
    vorn_fprintf(fp, "\n\tsheet face :");
    debug_pointer(sheet_face, fp);
    vblend_geom_debug(vbl_geom, fp);
    vorn_fprintf(fp, "\nend vsegment++++");
}

void debug_ffseg_chain(ffsegment* first, FILE* fp) {
    vorn_fprintf(fp, "\n\nffsegment chain:");
    if (first == nullptr) vorn_fprintf(fp, " null");
    // A chain that loops back to a later piece instead of `first` raises at its bound.
    auto next = [](ffsegment* s) { return s->next; };
    walk_chain(first, next, distinct_chain_length(first, next), blending_error_code(BL_NON_MAN_EDVERT),
               [fp](ffsegment* s) {
                   s->debug(fp);
                   return true;
               });
    vorn_fprintf(fp, "\n");
}

// ---------------------------------------------------------------------------------------------
// Questions about a segend

int segend_intercepts_at_one_vertex(segend* s) {
    // Stricter than cross_vertex: both sides must be at a vertex and the shared sheet coedge must
    // exist, so left_pos and right_pos can follow sheet_vtx without a further test.
    return s != nullptr && s->left_intercept.si_rel == si_at_vertex && s->right_intercept.si_rel == si_at_vertex &&
           s->left_intercept.sheet_vtx != nullptr && s->left_intercept.sheet_vtx == s->right_intercept.sheet_vtx;
}

// Compares the two sheet coedges alone. Two null pointers are equal, so a segend whose sides have
// no sheet vertex yet also answers 1, and face_from_segend gives null for it.
int cross_vertex(segend* s) {
    return s != nullptr && s->left_intercept.sheet_vtx == s->right_intercept.sheet_vtx;
}

int zero_width_segend(segend* s) { return cross_vertex(s); }

// An intercept that is not on a coedge, or whose coedge has no edge, counts as not smooth;
// otherwise the edge is tested at the intercept's own parameter.
int smooth_intercept(intercept i) {
    if (!is_COEDGE(i.si_ent)) return 0;
    EDGE* e = static_cast<COEDGE*>(i.si_ent)->edge();
    if (e == nullptr) return 0;
    return bl_edge_param_smooth(e, i.edge_par);
}

// The face a side lies on, or null when it can't be told. A face entity answers directly; a coedge
// answers with its loop's face just where its edge is smooth at the intercept. Callers must expect
// null, as dir_from_segend does.
FACE* face_from_segend(segend* s, int left) {
    if (s == nullptr || cross_vertex(s)) return nullptr;
    const intercept& side = left != 0 ? s->left_intercept : s->right_intercept;
    if (side.si_ent == nullptr) return nullptr;
    if (is_FACE(side.si_ent)) return static_cast<FACE*>(side.si_ent);
    if (is_COEDGE(side.si_ent) && smooth_intercept(side)) {
        LOOP* loop = static_cast<COEDGE*>(side.si_ent)->loop();
        return loop != nullptr ? loop->face() : nullptr;
    }
    return nullptr;
}

// Falls back step by step: the stored spine position, the centre of an elliptical sheet cross
// edge, the midpoint of another cross edge's ends, the centre of an elliptical cross curve, and
// last spine_pos even though it is not marked as set.
position pos_from_segend(segend* s) {
    if (s == nullptr) return position();
    if (s->spine_set != 0) return s->spine_pos;
    if (s->cross_sh_coed != nullptr) {
        if (const ellipse* e = edge_ellipse(s->cross_sh_coed)) return e->centre();
        // Ends at (0 0 0) and (4 0 0) give (2 0 0).
        return interpolate(0.5, s->cross_sh_coed->start_pos(), s->cross_sh_coed->end_pos());
    }
    if (const ellipse* e = as_ellipse(s->cross_curve)) return e->centre();
    return s->spine_pos;
}

// The spine direction at one end, taken in the same order of sources as pos_from_segend. Where it
// has to be derived, its sign depends on which end is meant and on the convexity, so a caller must
// pass the real values of both.
unit_vector dir_from_segend(segend* s, int at_start, int convex) {
    if (s == nullptr) return no_dir;
    if (s->spine_set != 0) return s->spine_dir;
    bool at = at_start != 0;
    bool cvx = convex != 0;
    if (COEDGE* c = s->cross_sh_coed) {
        if (const ellipse* e = edge_ellipse(c)) {
            bool same_sense = c->sense() == FORWARD;
            unit_vector n = e->normal();
            // The ellipse's normal is turned once for the end and convexity and once for the
            // coedge's sense. At the start of a convex blend a forward coedge gives n and a
            // reversed one -n; at the end of a convex blend a forward coedge gives -n.
            return (at == cvx) != same_sense ? unit_vector(-n) : n;
        }
        FACE* f1 = face_from_segend(s, convex);
        FACE* f2 = face_from_segend(s, !convex);
        // Without a face on both sides there are no two normals to cross, so the stored direction
        // is returned although it is not marked as set.
        if (f1 == nullptr || f2 == nullptr) return s->spine_dir;
        // Each normal is taken at the end of the coedge that lies on its own face. At the end of a
        // convex blend f1 is the left face, and the cross coedge, running from right to left, ends
        // there; in the cases of the other branch the coedge starts on f1.
        if (at == !cvx) return normalise(coedge_end_norm(c, nullptr, f1) * coedge_start_norm(c, nullptr, f2));
        return normalise(coedge_start_norm(c, nullptr, f1) * coedge_end_norm(c, nullptr, f2));
    }
    if (const ellipse* e = as_ellipse(s->cross_curve)) {
        unit_vector n = e->normal();
        // A bare curve has no coedge sense to allow for; the rule comes out the same as for a
        // reversed coedge above.
        return at == cvx ? unit_vector(-n) : n;
    }
    return s->spine_dir;
}

// The plane through the segend's position with its spine direction as normal. A null segend yields
// the default position and the zero direction.
plane def_plane_from_segend(segend* s, int at_start, int convex) {
    bool trace = tracing(40);
    if (trace)
        vorn_fprintf(debug_file_ptr, "\ndef_plane_from_segend: (at %s con%s)", at_start != 0 ? "start" : "end",
                     convex != 0 ? "vex" : "cave");
    plane result(pos_from_segend(s), dir_from_segend(s, at_start, convex));
    if (trace) {
        vorn_fprintf(debug_file_ptr, "\n\tresult ");
        result.debug("\t", debug_file_ptr);
    }
    return result;
}

// Spans the two side points and, when known, the blend vertex, which can lie outside the box of
// the sides. A null segend leaves the box as default constructed.
box box_from_segend(segend* s) {
    box result;
    if (s != nullptr) {
        result = box(side_point(s->left_intercept), side_point(s->right_intercept));
        if (s->blend_vertex != nullptr && s->blend_vertex->geometry() != nullptr)
            result = result | box(vertex_pos(s->blend_vertex));
    }
    if (tracing(40)) {
        vorn_fprintf(debug_file_ptr, "\nbox_from_segend: result is\n\t");
        if (result.empty()) vorn_fprintf(debug_file_ptr, "empty");
        else {
            print_pos(result.low(), debug_file_ptr);
            print_pos(result.high(), debug_file_ptr);
        }
    }
    return result;
}

namespace {

// The coedge's direction and curvature at v.
void coedge_at(COEDGE* a, VERTEX* v, unit_vector& d, double& k) {
    // A coedge that does not start at v is taken to end there, so the caller must pass one that
    // touches v. A closed coedge, with v at both ends, is read at its start.
    bool starts = a->start() == v;
    d = starts ? coedge_start_dir(a) : coedge_end_dir(a);
    k = (starts ? coedge_start_curv(a) : coedge_end_curv(a)).len();
}

bool cusp_between(COEDGE* a, COEDGE* b, VERTEX* v) {
    unit_vector da, db;
    double ka = 0.0, kb = 0.0;
    coedge_at(a, v, da, ka);
    coedge_at(b, v, db, kb);
    return same_dir(da, db, std::max(ka, kb)) != 0;
}

err_mess_type walk_error() { return blending_error_code(BL_NON_MAN_EDVERT); }

// Sweeps round v from `first` and answers whether two coedges that follow each other leave v
// in one direction; `open` tells whether the sweep ended at a free end of the fan.
bool cusp_in_sweep(COEDGE* first, VERTEX* v, bool& open) {
    // Null until the first coedge has been seen, since a pair needs two.
    COEDGE* previous = nullptr;
    bool found = false;
    vertex_walk w = walk_round_vertex(first, v, walk_error(), [&](COEDGE* x) {
        if (previous != nullptr && cusp_between(previous, x, v)) found = true;
        previous = x;
        return !found;
    });
    // `open` is not written on this path; the caller has its answer and does not read it.
    if (found) return true;
    open = w.end == walk_end::open;
    if (w.end != walk_end::closed) return false;
    // The pair that closes the ring: the last coedge and the one back on the first edge.
    COEDGE* neighbour = nullptr;
    // The walk compares neighbours it visits, so in a ring A, B, C it tests A with B and B with C.
    // One more step from C leads back to A and supplies the missing pair.
    COEDGE* back = step_round_vertex(w.last, v, neighbour);
    return back != nullptr && cusp_between(w.last, back, v);
}

}  // namespace

// Looks at the fan of edges reached from the vertex's edge 0. A vertex without an edge or coedge
// is not cuspate.
int cuspate(VERTEX* v) {
    EDGE* e0 = v != nullptr ? v->edge(0) : nullptr;
    if (e0 == nullptr || e0->coedge() == nullptr) return 0;
    bool open = false;
    if (cusp_in_sweep(e0->coedge(), v, open)) return 1;
    if (!open) return 0;
    // An open sweep has covered the edges on one side of the first edge, so a second sweep from
    // its partner covers the other side. Without a partner the first edge is itself the free
    // border and nothing is left to test.
    COEDGE* back = e0->coedge()->partner();
    if (back == nullptr) return 0;
    bool ignored = false;
    return cusp_in_sweep(back, v, ignored) ? 1 : 0;
}

// Puts mate in the place of current. On success the old record is deleted, current points to the
// former mate and mate is null, so other pointers to the old record are dead afterwards. The
// mate's next link is left as it is. The copies made on the way come before the decision and stay
// in mate even when the replacement is refused.
void replace_segend(segend*& mate, segend*& current, int test, int copy_back) {
    if (mate == nullptr || current == nullptr) return;
    // False just when mate is tied to a sheet coedge and current is not; copying whole intercepts
    // then would overwrite mate's sheet vertices with those of a record that is not on the sheet.
    bool copy_ok = current->cross_sh_coed != nullptr || mate->cross_sh_coed == nullptr;
    bool trace20 = tracing(20);
    if (trace20) {
        vorn_fprintf(debug_file_ptr, "\n\nreplacing segend: test %s copy_back %s copy_ok %s", tf(test != 0),
                     tf(copy_back != 0), tf(copy_ok));
        vorn_fprintf(debug_file_ptr, "\nsegend was ");
        current->debug(debug_file_ptr);
        vorn_fprintf(debug_file_ptr, "\nnew segend begins as ");
        mate->debug(debug_file_ptr);
    }
    auto mate_point = [&](const intercept& i) {
        return mate->cross_sh_coed != nullptr && i.sheet_vtx != nullptr ? i.sheet_vtx->start_pos() : i.pos;
    };
    // A side agrees when the points lie less than resabs apart. For a mate already on the sheet,
    // the sheet vertex is compared in preference to the intercept's stored point.
    bool left_ok = (current->left_intercept.pos - mate_point(mate->left_intercept)).len() < resabs;
    if (left_ok) {
        if (trace20) vorn_fprintf(debug_file_ptr, "\nleft ok");
        if (copy_back != 0 && copy_ok) {
            if (trace20) vorn_fprintf(debug_file_ptr, "\n\tsetting left incpt at start");
            mate->left_intercept = current->left_intercept;
        }
    }
    bool right_ok = (current->right_intercept.pos - mate_point(mate->right_intercept)).len() < resabs;
    if (right_ok) {
        if (trace20) vorn_fprintf(debug_file_ptr, "\nright ok");
        if (copy_back != 0 && copy_ok) {
            if (trace20) vorn_fprintf(debug_file_ptr, "\n\tsetting right incpt at start");
            mate->right_intercept = current->right_intercept;
        }
    }
    if (current->cross_pcurve != nullptr && mate->cross_pcurve == nullptr && mate->cross_sh_coed != nullptr &&
        mate->cross_sh_coed->geometry() == nullptr) {
        // Ownership moves with the pointer. It is nulled in current because current's destructor,
        // which may run a few lines below, would otherwise delete the curve now held by mate.
        mate->cross_pcurve = current->cross_pcurve;
        current->cross_pcurve = nullptr;
    }
    // Without copy_back mate keeps its own intercepts, except that a side running along an edge
    // passes on that relation and its entity.
    if (copy_back == 0) {
        if (current->left_intercept.si_rel == si_along_edge) {
            mate->left_intercept.si_rel = si_along_edge;
            mate->left_intercept.si_ent = current->left_intercept.si_ent;
        }
        if (current->right_intercept.si_rel == si_along_edge) {
            mate->right_intercept.si_rel = si_along_edge;
            mate->right_intercept.si_ent = current->right_intercept.si_ent;
        }
    }
    // With test at 0 the replacement goes ahead whatever the distances; otherwise one side that
    // disagrees is enough to stop it.
    if (test == 0 || (left_ok && right_ok)) {
        delete current;
        current = mate;
        mate = nullptr;
        if (trace20) {
            vorn_fprintf(debug_file_ptr, "\nsegend replaced: segend now ");
            current->debug(debug_file_ptr);
        }
    } else if (tracing(10)) {
        vorn_fprintf(debug_file_ptr, "\n**** segend not replaced ****");
    }
}
