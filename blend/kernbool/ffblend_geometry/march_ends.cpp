// The ends of a marched round: ball centres where a contact reaches the boundary of its face
// (intercepts), trimming or extending the point list there, mitre points at open ends, the
// closing point of a periodic round and the points recorded with the support extensions; and
// the ball centre an end record gives.
#include <cmath>
#include <memory>

#include "../blend_trace.hxx"
#include "march_context.hxx"
#include "rondix/blend_info_markers.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/const_round.hxx"
#include "rondix/const_round_march.hxx"
#include "rondix/vblend_attrib.hxx"
#include "rondix/segment_records.hxx"
#include "solcore/attrib.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/debug.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"

namespace {

// Settles both ends of the marched point list before the fit. march_end_stage works on whatever
// lies at the list's head: it treats the far end, reverses the list and then treats the start, so
// process_end and its helpers depend on that order. An end is extended, kept or trimmed according
// to whether it is open or carries a vertex blend. Candidate points stay in a unique_ptr until the
// list takes them, and boundary points of the extension surfaces go in last. Separately,
// set_values fills one point from an end record.
const curve* edge_curve(COEDGE* c) {
    if (!c || !c->edge() || !c->edge()->geometry() || !c->edge()->geometry()->has_equation()) return nullptr;
    return &c->edge()->geometry()->equation();
}

// A candidate ball centre with the coedge whose edge it was found on.
struct intercept_point {
    std::unique_ptr<off_sfsf_pos> point;
    COEDGE* coedge = nullptr;
};

// Walks c's loop in the given direction, passing over c itself, and turns to the face's other
// loops only if that gives nothing. The first acceptable hit wins, so the direction matters. On
// success found owns the point and its coedge is returned; otherwise the result is null. c must
// have a loop.
COEDGE* find_intercept(march_context& ctx, const off_sfsf_pos* init, std::unique_ptr<off_sfsf_pos>& found, COEDGE* c,
                       FACE* face, int forward, int side, int greater, double mid) {
    const bool trace = blending_module_header.on(30);
    if (trace) {
        vorn_printf("\nfind_intercept:\n\tinit pos ");
        blend_trace::debug_position(init->pos, debug_file_ptr);
        vorn_printf("\n\tstart_coedge %p\n", static_cast<void*>(c));
    }
    auto try_coedge = [&](COEDGE* x) -> bool {
        const curve* cu = edge_curve(x);
        if (!cu) return false;
        auto candidate = std::make_unique<off_sfsf_pos>(init);
        const int solved = candidate->find_offset(side, *cu);
        const vector step = candidate->pos - init->pos;
        // The step must lie within about 32 degrees of init's travel direction, forwards or
        // backwards, which rejects solutions that jump sideways. A step shorter than resabs has no
        // usable direction and passes.
        const bool ahead = step.len() < resabs ||
                           (init->off_dir.len() > 0.0 && std::fabs(unit_vector(step) % init->off_dir) > 0.85);
        // With greater set the parameter must lie above mid, otherwise at or below it: on a range
        // from 0 to 10, a hit at 7 serves the end and is refused for the start.
        if (solved && (candidate->param > mid) == static_cast<bool>(greater) && ahead) {
            found = std::move(candidate);
            return true;
        }
        // The rejected candidate is freed on return, so the extension surfaces it refers to are
        // handed to the context first.
        ctx.list_extensions(candidate.get());
        return false;
    };
    COEDGE* hit = nullptr;
    const err_mess_type ring_error = blending_error_code(BL_NON_MAN_EDVERT);
    walk_loop(
        c, ring_error,
        [&](COEDGE* x) {
            if (x == c || !try_coedge(x)) return true;
            hit = x;
            return false;
        },
        /*backward=*/!forward);
    if (!hit && face) {
        for (LOOP* l = face->loop(); l && !hit; l = l->next()) {
            if (l == c->loop()) continue;
            walk_loop(l->start(), ring_error, [&](COEDGE* x) {
                if (!try_coedge(x)) return true;
                hit = x;
                return false;
            });
        }
    }
    // A zero direction at the centre or at either contact leaves no tangent for the fit, so the
    // hit is dropped and the search is not resumed.
    if (hit && (found->off_dir.len() == 0.0 || found->side[0].dir.len() == 0.0 || found->side[1].dir.len() == 0.0)) {
        if (trace) vorn_printf("\nfind_intercept returning null (surfs. parallel)");
        found.reset();
        return nullptr;
    }
    if (trace) vorn_printf("\nfind_intercept returning intercept_pos %p\n\tand intercepted coedge %p\n",
                           static_cast<void*>(found.get()), static_cast<void*>(hit));
    return hit;
}

// The attributes are compared with their operator==, not by address. An edge without such an
// attribute gives 0, and this_att is then not read.
int same_blend(EDGE* other_edge, ATTRIB_FFBLEND* this_att) {
    auto* other = static_cast<ATTRIB_FFBLEND*>(
        find_attrib(other_edge, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, ATTRIB_FFBLEND_TYPE, -1));
    const int result = other && *other == *this_att;
    if (blending_module_header.on(40))
        vorn_printf("\nsame_blend: this_att %p other_edge %p other_att %p\n\tresult %s\n", static_cast<void*>(this_att),
                    static_cast<void*>(other_edge), static_cast<void*>(other), result ? "T" : "F");
    return result;
}

double coedge_start_param_of(COEDGE* c) {
    return c->sense() == REVERSED ? c->edge()->end_param() : c->edge()->start_param();
}

// The left (side 0) and right (side 1) intercepts at one end.
void search_intercepts(march_context& ctx, int at_end, intercept_point found[2]) {
    vector curvature_end;
    unit_vector d;
    if (ctx.bl_edge) {
        d = at_end ? edge_end_dir(ctx.bl_edge) : edge_start_dir(ctx.bl_edge);
        curvature_end = at_end ? edge_end_curv(ctx.bl_edge) : edge_start_curv(ctx.bl_edge);
    }
    const double kappa_e = curvature_end.len();
    for (int side = 0; side < 2; ++side) {
        COEDGE* own = side == 0 ? ctx.left_coedge : ctx.right_coedge;
        FACE* face = side == 0 ? ctx.left_face : ctx.right_face;
        if (!own || !own->loop() || own->loop()->face() != face) continue;
        COEDGE* x;
        unit_vector t;
        double kappa;
        int forward;
        // The left coedge is taken to run with the edge and the right one against it, so the walk
        // sets out from the neighbour at the vertex being treated. The minus signs make t point
        // the way the edge runs: t equals d where the neighbour carries straight on.
        if (at_end) {
            x = side == 0 ? own->next() : own->previous();
            t = side == 0 ? coedge_start_dir(x) : -coedge_end_dir(x);
            kappa = (side == 0 ? coedge_start_curv(x) : coedge_end_curv(x)).len();
            forward = side == 0;
        } else {
            x = side == 0 ? own->previous() : own->next();
            if (x == own) continue;
            t = side == 0 ? coedge_end_dir(x) : -coedge_start_dir(x);
            kappa = (side == 0 ? coedge_end_curv(x) : coedge_start_curv(x)).len();
            forward = side == 1;
        }
        if (ctx.bl_edge && x && x->edge()) {
            const int open = at_end ? ctx.open_at_end : ctx.open_at_start;
            const double k = std::max(kappa_e, kappa);
            // A side is skipped where the neighbour smoothly continues the same blend, since the
            // round does not stop there, or where it doubles back along the edge, which shows as
            // -t equal to d. At an open end only the second test applies.
            if ((!open && same_blend(x->edge(), ctx.att) && same_dir(t, d, k)) || same_dir(-t, d, k)) continue;
        }
        found[side].coedge = find_intercept(ctx, ctx.head, found[side].point, own, face, forward, side,
                                            /*greater=*/at_end, ctx.range.mid_pt());
        if (!found[side].point && blending_module_header.on(30))
            vorn_printf(side == 0 ? "\n\tleft offset point not found" : "\n\tright offset point not found");
    }
}

bool vertex_blend_at(const march_context& ctx, int at_end) {
    // A vertex blend that is neither a bi-blend nor a roll-on at the end's vertex keeps the
    // end's intercept points: the vertex blend's face meets the round there.
    if ((at_end ? ctx.open_at_end : ctx.open_at_start) || ctx.bl_edge == nullptr) return false;
    VERTEX* v = at_end ? ctx.bl_edge->end() : ctx.bl_edge->start();
    ATTRIB_VBLEND* vb = find_vblend_attrib(v);
    return vb != nullptr && !vb->is_bi_blend() && vb->bl_v_prop() != bl_v_roll_on;
}

// Takes p over whether or not it is accepted: ownership is released only after add_to_list has
// linked the point, and a refused point is freed. p is empty on return, so callers must copy
// beforehand what they still need.
void insert_or_drop(march_context& ctx, std::unique_ptr<off_sfsf_pos>& p, int increasing) {
    if (!p) return;
    if (add_to_list(p.get(), ctx.head, increasing, 1, 0, 0)) {
        p.release();
        ++ctx.n_pnts;
    } else {
        p.reset();
    }
}

// Adds a ball centre beyond c's start vertex, far enough out for a mitre with another blended edge
// of the same convexity. The sharpest qualifying turn sets the reach, and the list point nearest
// the vertex in parameter seeds the solve.
void make_mitre_extension(march_context& ctx, COEDGE* c, int increasing) {
    if (blending_module_header.on(20)) vorn_printf("\nmake_mitre_extension: coedge is  %p", static_cast<void*>(c));
    if (!c || !c->edge() || !ctx.head) return;
    const double t0 = coedge_start_param_of(c);
    const off_sfsf_pos* reference = ctx.head;
    for (const off_sfsf_pos* p = ctx.head; p; p = p->next)
        if (std::fabs(p->param - t0) < std::fabs(reference->param - t0)) reference = p;
    const position start = coedge_start_pos(c);
    const unit_vector tc = coedge_start_dir(c);
    const vector off = reference->pos - start;
    if (off.len() <= 0.0) return;
    const vector test = unit_vector(off) * tc;
    if (test.len() < resnor) return;
    const unit_vector test_dir(test);
    const bl_ed_convexity conv = bl_edge_param_convex(c->edge(), t0);
    COEDGE* worst = nullptr;
    double worst_cos = 2.0;
    // Round c's start vertex; c itself runs along tc and never qualifies.
    walk_round_vertex(c, c->start(), blending_error_code(BL_NON_MAN_EDVERT), [&](COEDGE* x) {
        if (x != c && x->edge() && bl_edge_param_convex(x->edge(), coedge_start_param_of(x)) == conv &&
            !edge_unblended(x)) {
            // u runs into the vertex along x and tc leaves it along c, so s is 1 for a straight
            // passage and nears -1 as the turn sharpens. The cross product keeps only turns to the
            // side test_dir marks.
            const unit_vector u = -coedge_start_dir(x);
            const double s = tc % u;
            if ((u * tc) % test_dir > resnor && s < worst_cos) {
                worst_cos = s;
                worst = x;
            }
        }
        return true;
    });
    // A full reversal would make the divisor below vanish.
    if (!worst || worst_cos < resnor - 1.0) return;
    const double d = off.len();
    // This is d times the tangent of half the turning angle. For a right angle worst_cos is 0 and
    // b equals d, so the plane stands 1.5 d beyond the vertex; at a cosine of -0.5, b is about
    // 1.73 d. The max guards the root against rounding below zero.
    const double b = d * std::sqrt(std::max(0.0, 1.0 - worst_cos * worst_cos)) / (worst_cos + 1.0);
    const plane capping(start - 1.5 * b * tc, tc);
    auto copy = std::make_unique<off_sfsf_pos>(reference);
    if (copy->find_offset(capping, c->sense() == FORWARD, 0.0)) insert_or_drop(ctx, copy, increasing);
    else ctx.list_extensions(copy.get());
}

// An open end: the intercepts, a point past the end face and a mitre point.
void extend_open_end(march_context& ctx, intercept_point found[2], int at_end, int increasing) {
    // The point of the later intercept (at the start, the earlier) leads the extension.
    int lead = found[0].point ? 0 : 1;
    if (found[1].point && found[0].point &&
        (at_end ? found[1].point->param > found[0].point->param : found[1].point->param < found[0].point->param))
        lead = 1;
    std::unique_ptr<off_sfsf_pos> lead_copy;
    COEDGE* lead_coedge = found[lead].coedge;
    // Copied now because the insertions below empty found.
    if (found[lead].point) lead_copy = std::make_unique<off_sfsf_pos>(found[lead].point.get());
    const int before = ctx.n_pnts;
    insert_or_drop(ctx, found[0].point, increasing);
    insert_or_drop(ctx, found[1].point, increasing);
    if (ctx.n_pnts > before && lead_copy && lead_coedge && lead_coedge->partner() && lead_coedge->partner()->loop()) {
        FACE* end_face = lead_coedge->partner()->loop()->face();
        for (surf_data& s : lead_copy->side)
            if (!s.on_extension) s.extension = nullptr;
        const int no_mitre = at_end ? ctx.no_mitre_at_end : ctx.no_mitre_at_start;
        // The solve against the end face goes one radius further, or two when a mitre is not ruled
        // out: 3 or 6 for a radius of 3.
        const double extra = ctx.radius * (no_mitre ? 1.0 : 2.0);
        std::unique_ptr<surface> end_surface(end_face && end_face->geometry() ? end_face->geometry()->trans_surface()
                                                                               : nullptr);
        const int negate = at_end ? ctx.concave : !ctx.concave;
        const int solved = end_surface && lead_copy->find_offset(*end_surface, negate, extra);
        // Must come before the insertion, which leaves lead_copy empty.
        ctx.list_extensions(lead_copy.get());
        if (solved) insert_or_drop(ctx, lead_copy, increasing);
    }
    // The right coedge starts at the edge's end and the left one at its start, so either way the
    // vertex of this end is the start vertex of the coedge passed.
    make_mitre_extension(ctx, at_end ? ctx.right_coedge : ctx.left_coedge, increasing);
}

// A closed end: the points beyond the first intercept go and the intercept ends the list.
void trim_end(march_context& ctx, intercept_point found[2], int at_end) {
    int keep;
    if (found[0].point && found[1].point) {
        // The intercept further inside the range wins. At the end that is the lower parameter, so
        // 3.6 on the right beats 4.0 on the left; at the start it is the higher. A tie goes to the
        // right.
        const bool right_wins = at_end ? found[1].point->param <= found[0].point->param
                                       : found[1].point->param >= found[0].point->param;
        keep = right_wins ? 1 : 0;
    } else if (found[0].point || found[1].point) {
        keep = found[0].point ? 0 : 1;
    } else {
        return;
    }
    std::unique_ptr<off_sfsf_pos> y = std::move(found[keep].point);
    found[1 - keep].point.reset();
    // off_dir is reversed on a concave round, so the sign that means beyond the intercept changes
    // with concavity as well as with the end.
    const bool beyond_sign = at_end ? static_cast<bool>(ctx.concave) : !ctx.concave;
    while (ctx.head) {
        const off_sfsf_pos* h = ctx.head;
        const bool past = at_end ? h->param > y->param : h->param < y->param;
        if (past || (h->pos - y->pos).len() < resabs || (((y->pos - h->pos) % y->off_dir > 0.0) == beyond_sign)) {
            ctx.pop_head();
            if (blending_module_header.on(30)) vorn_printf(at_end ? "\npop off existing end entry" : "\npop off existing start entry");
        } else {
            break;
        }
    }
    // If every point lay beyond the start intercept, the list stays empty, y is freed here and
    // march_fit_stage returns null. At the end y is kept even as the only point.
    if (!at_end && !ctx.head) return;
    y->next = ctx.head;
    ctx.head = y.release();
    ++ctx.n_pnts;
}

void process_end(march_context& ctx, int at_end) {
    intercept_point found[2];
    search_intercepts(ctx, at_end, found);
    // The list runs from end to start while the end is treated and the other way afterwards, and
    // off_dir turns with concavity, so the order flag changes with both.
    const int increasing = at_end ? ctx.concave : !ctx.concave;
    const int open = at_end ? ctx.open_at_end : ctx.open_at_start;
    if (open) {
        extend_open_end(ctx, found, at_end, increasing);
    } else if (vertex_blend_at(ctx, at_end)) {
        insert_or_drop(ctx, found[0].point, increasing);
        insert_or_drop(ctx, found[1].point, increasing);
    } else {
        trim_end(ctx, found, at_end);
    }
}

// Repeats the head one period later and appends it at the tail. Only the parameters of the copy
// move on; its position and directions stay those of the head. The list must not be empty.
void close_periodic(march_context& ctx) {
    off_sfsf_pos* last = ctx.tail();
    auto copy = std::make_unique<off_sfsf_pos>(ctx.head);
    copy->param = ctx.head->param + ctx.range.length();
    if (ctx.left_pcurve) {
        // Surface parameters must run on across a seam instead of jumping back, so they move by
        // what the parameter curve gains over one period: if u gains 6.28, the copy's u rises by
        // 6.28.
        const par_vec shift = ctx.left_pcurve->eval_position(copy->param) - ctx.left_pcurve->eval_position(ctx.head->param);
        copy->side[0].parameter = copy->side[0].parameter + shift;
    }
    if (ctx.right_pcurve) {
        // The right parameter curve runs against the edge, hence the negated parameters.
        const par_vec shift =
            ctx.right_pcurve->eval_position(-copy->param) - ctx.right_pcurve->eval_position(-ctx.head->param);
        copy->side[1].parameter = copy->side[1].parameter + shift;
    }
    last->next = copy.release();
    ++ctx.n_pnts;
}

// Empties the extension list, deleting each entry, and copies into the point list those boundary
// points strictly inside its parameter range. Points at or beyond an end are left out, so the
// settled ends stay the ends.
void insert_extension_points(march_context& ctx) {
    while (ctx.extensions) {
        std::unique_ptr<extension_surface> x(ctx.extensions);
        ctx.extensions = x->next;
        const off_sfsf_pos* last = ctx.tail();
        const off_sfsf_pos* p = x->boundary_point();
        if (ctx.head && ctx.head->param < p->param && p->param < last->param) {
            auto point = std::make_unique<off_sfsf_pos>(p);
            // True when the point is nearer the head: in a list from 0 to 10, a point at 3 is 7
            // from the tail and 3 from the head.
            const int at_start = (last->param - p->param) > (p->param - ctx.head->param);
            if (add_to_list(point.get(), ctx.head, !ctx.concave, at_start, 0, 0)) {
                point.release();
                ++ctx.n_pnts;
            }
        }
    }
}

void debug_list(const march_context& ctx) {
    vorn_printf("\noff_sfsf_pos list:");
    if (!ctx.head) vorn_printf(" empty");
    int i = 0;
    for (const off_sfsf_pos* p = ctx.head; p; p = p->next) {
        vorn_printf("\n%d: ", i++);
        p->debug("\t", debug_file_ptr);
        if (p->next == p) {
            vorn_printf("\ncircular list");
            break;
        }
    }
}

}  // namespace

// An end with a segend but no blended edge is left as the march made it, and a closed edge that is
// not periodic has only its start treated. Treating an end can empty the list, so ctx.head is
// tested again before each step.
void march_end_stage(march_context& ctx) {
    // The march leaves the head at the end of the range: the end is treated first, then the
    // list is turned round and the start is treated.
    if (!ctx.periodic_edge && !ctx.closed_edge && (!ctx.end_segend || ctx.bl_edge) && ctx.head) process_end(ctx, 1);
    ctx.reverse_list();
    if (blending_module_header.on(30)) {
        vorn_printf("\nlist after reversal is\n");
        debug_list(ctx);
        vorn_printf("\n");
    }
    if (!ctx.periodic_edge && (!ctx.start_segend || ctx.bl_edge) && ctx.head) process_end(ctx, 0);
    if (ctx.periodic_edge && ctx.head) close_periodic(ctx);
    if (blending_module_header.on(30)) {
        vorn_printf("\nlist made is then\n");
        debug_list(ctx);
    }
    insert_extension_points(ctx);
}

// With a cross coedge the values come from the sheet's boundary at that end, otherwise from the
// record's spine data and intercepts. The surf of both sides must be set beforehand, as parameters
// and normals are found on it. at_start and convex must be exactly 0 or 1, because they are
// compared with each other.
void set_values(off_sfsf_pos* pos, segend* seg, int at_start, int convex, double s_rad, FACE* left_face,
                FACE* right_face) {
    COEDGE* sheet_coedge = seg->cross_sh_coed;
    const intercept& li = seg->left_intercept;
    const intercept& ri = seg->right_intercept;
    // The cross curve counts as a point when the intercepts share a sheet vertex or, where neither
    // has one, coincide within resabs.
    const bool pointy = (li.sheet_vtx && li.sheet_vtx == ri.sheet_vtx) ||
                        (!li.sheet_vtx && !ri.sheet_vtx && (li.pos - ri.pos).len() < resabs);
    if (blending_module_header.on(40))
        vorn_printf("\n\tset_values: at %s%s con%s s_rad=%g sheet_coedge %p", at_start ? "start" : "end",
                    pointy ? " pointy" : "", convex ? "vex" : "cave", s_rad, static_cast<void*>(sheet_coedge));
    auto need_curve = [](COEDGE* c) {
        const curve* cu = edge_curve(c);
        if (!cu) sys_error(blending_error_code(BL_NO_X_CURVE));
        return cu;
    };
    surf_data* a = &pos->side[0];
    surf_data* b = &pos->side[1];
    FACE* face_a = left_face;
    FACE* face_b = right_face;
    const intercept* inter_a = &li;
    const intercept* inter_b = &ri;
    if (sheet_coedge) {
        const curve* cross = need_curve(sheet_coedge);
        if (pointy) {
            // Provisional: this is the contact point, and the centre is moved off it once the
            // normals are known.
            pos->pos = coedge_start_pos(sheet_coedge);
            vector d = coedge_end_dir(sheet_coedge->previous()) - coedge_start_dir(sheet_coedge);
            pos->off_dir = unit_vector(at_start ? d : -d);
        } else if (cross->type() == ellipse_type) {
            const auto* e = static_cast<const ellipse*>(cross);
            pos->pos = e->centre();
            // For a forward coedge the normal is kept at the start of a convex round and reversed
            // at its end. A concave round turns that choice over, and so does a reversed coedge.
            const bool flip = (at_start == convex) != (sheet_coedge->sense() == FORWARD);
            pos->off_dir = flip ? -e->normal() : e->normal();
        } else if (cross->type() == straight_type) {
            pos->pos = static_cast<const straight*>(cross)->root_point();
        }
        // The cross coedge starts on the left side at the round's start and on the right at its
        // end, so a becomes the side of its start vertex.
        if (!at_start) {
            std::swap(a, b);
            std::swap(face_a, face_b);
            std::swap(inter_a, inter_b);
        }
        // Called only for its check, since the tangents below need this edge to have a curve.
        need_curve(sheet_coedge->previous());
        a->foot = coedge_start_pos(sheet_coedge);
        if (pointy) {
            b->foot = a->foot;
            a->dir = -coedge_start_dir(sheet_coedge);
            b->dir = coedge_end_dir(sheet_coedge->previous());
        } else {
            need_curve(sheet_coedge->next());
            b->foot = coedge_end_pos(sheet_coedge);
            a->dir = coedge_end_dir(sheet_coedge->previous());
            b->dir = -coedge_start_dir(sheet_coedge->next());
        }
    } else {
        pos->pos = seg->spine_pos;
        pos->off_dir = seg->spine_dir;
        a->foot = li.pos;
        b->foot = ri.pos;
        a->dir = seg->spine_dir;
        b->dir = seg->spine_dir;
    }
    // Surface parameters: a seed from the vertex markers or the intercepts, then the foot.
    auto seed_of = [&](surf_data* s, FACE* face, const intercept* inter, VERTEX* vertex) {
        par_pos seed;
        bool seeded = false;
        EDGE* on_edge = nullptr;
        double edge_param = 0.0;
        if (vertex) {
            if (auto* att = static_cast<ATTRIB_ADJEDGE*>(find_leaf_attrib(vertex, ATTRIB_ADJEDGE_TYPE))) {
                on_edge = att->edge();
                edge_param = att->edge_param();
            }
        }
        COEDGE* c = nullptr;
        if (on_edge) c = on_edge->coedge();
        else if (inter->si_rel == si_on_edge && inter->si_ent && is_COEDGE(inter->si_ent)) {
            c = static_cast<COEDGE*>(inter->si_ent);
            edge_param = inter->edge_par;
        }
        if (c) {
            if (c->loop() && c->loop()->face() != face && c->partner()) c = c->partner();
            if (c->loop() && c->loop()->face() == face && c->geometry()) {
                // A reversed coedge's parameter curve runs the other way, so edge parameter 2 is
                // looked up at -2.
                seed = c->geometry()->equation().eval_position(c->sense() == REVERSED ? -edge_param : edge_param);
                seeded = true;
            }
        } else if (vertex) {
            if (auto* att = static_cast<ATTRIB_ADJFACE*>(find_leaf_attrib(vertex, ATTRIB_ADJFACE_TYPE)))
                if (att->face() == face) {
                    seed = att->face_param();
                    seeded = true;
                }
        }
        // Without a marker the foot is inverted unaided. A seed matters where one point has
        // several parameters, as at the seam of a periodic surface.
        if (!seeded) seed = s->surf->param(s->foot);
        s->parameter = s->surf->param(s->foot, &seed);
        s->norm = s->surf->eval_normal(s->parameter);
    };
    seed_of(a, face_a, inter_a, sheet_coedge ? sheet_coedge->start() : nullptr);
    seed_of(b, face_b, inter_b, sheet_coedge ? sheet_coedge->end() : nullptr);
    // The directions so far suit a convex round. A concave one is held with them reversed, and
    // copy_out in the fit turns them back.
    if (!convex) {
        pos->off_dir = -pos->off_dir;
        a->dir = -a->dir;
        b->dir = -b->dir;
    }
    // Moves the contact point to the ball centre, so seed_of must have set the normals first. With
    // s_rad 2 and both normals (0, 0, 1), the centre lies 2 below the foot.
    if (pointy) pos->pos = pos->pos - s_rad * unit_vector(a->norm + b->norm);
    pos->project_dir(0);
    pos->project_dir(1);
}
