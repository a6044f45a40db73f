// Working faces and working face sets: the face interface of the mesh engine (parameter
// inversion, surface evaluation in the mesh frame, edge thinning, curvature set-up) and the
// faces of one faceting run. Choices: docs/faceting.md, "Working faces".
#include "pipeline/working_face.hxx"

#include <algorithm>
#include <cmath>

#include "crossor/silhouette.hxx"
#include "meshor/refinement.hxx"
#include "pipeline/surface_curvature.hxx"
#include "mesh_engine/vu_ladders.hxx"
#include "mesh_engine/vu_model_links.hxx"
#include "meshor/faceter_attribs.hxx"
#include "mesh_engine/view_environment.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"

namespace {

// The share of the way to the face box's centre that a normal at a singular point is taken
// from: the normal of a generator turns by about this share of the box, far below any normal
// tolerance.
constexpr double singular_normal_step = 1e-6;

// The most uses of a vertex that a value evaluated for one of them is left on: far more than a
// mesh vertex has, and a bound on the walk should the loop not close.
constexpr int most_uses_sharing = 64;

// Every use of a vertex at the same parameters has the same surface point and normal: what was
// evaluated for one use is left on all of them, so that a vertex is evaluated once rather than
// once for each of its facets (a ring lattice's nodes have six, each of which the tolerance
// check evaluated). Uses at other parameters (across a seam) keep their own.
template <class Leave>
void leave_on_uses_at_same_parameters(YF_VU_NODE* node, Leave leave) {
    const PAR_POS uv = node->get_par_pos();
    int walked = 0;
    for (YF_VU_NODE* m = node->vsucc(); m != nullptr && m != node && walked < most_uses_sharing;
         m = m->vsucc(), ++walked) {
        const PAR_POS at = m->get_par_pos();
        if (at.u == uv.u && at.v == uv.v) leave(m);
    }
}

int split_through_owner(void* owner, YF_VU_NODE* node, PAR_POS at, double fraction, PAR_VEC direction,
                        YF_VU_NODE*& first, YF_VU_NODE*& second, int boundary_allowed, int interior_allowed) {
    auto* face = static_cast<YF_WORKING_FACE*>(static_cast<YF_MESH_ENGINE_FACE*>(owner));
    return yf_split_edge(face, node, at, fraction, direction, first, second,
                         boundary_allowed, interior_allowed);
}

par_pos to_par_pos(const PAR_POS& p) { return par_pos(p.u, p.v); }
PAR_POS to_PAR_POS(const par_pos& p) { return PAR_POS(p.u, p.v); }

// The size measure and smallest extent of a box, as the curvature set-up of spline faces reads
// them: the size is the z extent when all three extents are at least resabs, else 1.
void box_size_and_ratio(const box& b, double& size, double& ratio) {
    const double dx = b.x_range().length(), dy = b.y_range().length(), dz = b.z_range().length();
    const double tol = resabs;
    size = (dx >= tol && dy >= tol && dz >= tol) ? dz : 1.0;
    double smallest = dx;
    if ((dy < smallest && dy > tol) || smallest < tol) smallest = dy;
    if ((dz < smallest && dz > tol) || smallest < tol) smallest = dz;
    if (smallest < tol) smallest = tol;
    ratio = size / smallest;
}

}  // namespace

void yf_report_walk_limit() { sys_warning(yf_pipeline_errors.message_code(0)); }

BODY* yf_body_of_face(FACE* face) {
    if (face == nullptr || face->shell() == nullptr || face->shell()->lump() == nullptr) return nullptr;
    return face->shell()->lump()->body();
}

YF_WORKING_FACE::YF_WORKING_FACE(FACE* face, REFINEMENT* refinement, ENTITY* format)
    : face_(face), surface_(face != nullptr ? face->geometry() : nullptr), vu_set_(new YF_VU_SET),
      format_(format), refinement_(refinement) {
    vu_set_->set_app_ptr(static_cast<YF_MESH_ENGINE_FACE*>(this));
    vu_set_->set_edge_splitter(split_through_owner);
    int sign = 1;
    if (surface_ != nullptr && surface_->equation().left_handed_uv()) sign = -sign;
    if (face_ != nullptr && face_->sense() == REVERSED) sign = -sign;
    make_transform(sign);
}

YF_WORKING_FACE::~YF_WORKING_FACE() {
    for (YF_LADDER*& ladder : ladders_) {
        delete ladder;
        ladder = nullptr;
    }
    delete silhouettes_;
    delete vu_set_;
    for (YF_POINT* p : boundary_points_) delete p;
}

YF_POINT* YF_WORKING_FACE::make_boundary_point(const position& p) {
    auto* point = new YF_POINT(0);
    point->set_position(p);
    boundary_points_.push_back(point);
    return point;
}

int YF_WORKING_FACE::owns_boundary_point(const YF_POINT* p) const {
    return std::find(boundary_points_.begin(), boundary_points_.end(), p) != boundary_points_.end() ? 1 : 0;
}

void YF_WORKING_FACE::make_transform(int sign) {
    orientation_ = sign < 0 ? -1 : 1;
    YF_PAR_TRANS* t = sign < 0 ? static_cast<YF_PAR_TRANS*>(new YF_PAR_TRANS_FLIP_X) : new YF_PAR_TRANS;
    vu_set_->set_transform(t, 0);
}

void YF_WORKING_FACE::flip_orientation() {
    auto remap = [this](bool forward) {
        YF_PAR_TRANS* t = get_transform();
        if (t == nullptr || t->identity()) return;
        vu_set_->for_each_live([&](YF_VU_NODE* n) {
            if (n->get_exterior()) return;
            n->set_par_pos(forward ? t->xform(n->get_par_pos()) : t->invert(n->get_par_pos()));
        });
    };
    remap(/*forward=*/false);
    make_transform(-orientation_);
    remap(/*forward=*/true);
}

double YF_WORKING_FACE::get_silhouette_tol() const {
    if (refinement_ == nullptr) return 0.0;
    const double flat = refinement_->get_flatness_tol(), silh = refinement_->get_silhouette_tol();
    double tol = (flat > 0.0 && flat <= silh) ? flat : silh;
    return tol < 0.0 ? 0.0 : tol;
}

void YF_WORKING_FACE::scan_coedges(void (*fn)(YF_WORKING_FACE*, COEDGE*, void*), void* data) {
    if (face_ != nullptr) yf_for_each_face_coedge(face_, [&](COEDGE* c) { fn(this, c, data); });
}

PAR_POS YF_WORKING_FACE::mesh_par_pos(const position& p) const {
    return vu_set_->mesh_par_pos(to_PAR_POS(surface_->equation().param(p)));
}

PAR_POS YF_WORKING_FACE::mesh_par_pos(const position& p, const PAR_POS& guess) const {
    const ::surface& eq = surface_->equation();
    const par_pos g = to_par_pos(vu_set_->external_par_pos(guess));
    PAR_POS r = vu_set_->mesh_par_pos(to_PAR_POS(eq.param(p, &g)));
    if (eq.periodic_u()) {
        const double period = eq.param_period_u();
        if (r.u - guess.u > 0.5 * period) r.u -= period;
        else if (r.u - guess.u < -0.5 * period) r.u += period;
    }
    if (eq.periodic_v()) {
        const double period = eq.param_period_v();
        if (r.v - guess.v > 0.5 * period) r.v -= period;
        else if (r.v - guess.v < -0.5 * period) r.v += period;
    }
    return r;
}

PAR_POS YF_WORKING_FACE::mesh_par_pos_bounded(const position& p, const par_pos& surface_guess) const {
    const ::surface& eq = surface_->equation();
    PAR_POS r = vu_set_->mesh_par_pos(to_PAR_POS(eq.param(p, &surface_guess)));
    if (box_.empty()) return r;
    // One period per step, at most the number of periods that fit between r and the box.
    auto wrap = [](double& x, double period, double lo, double hi) {
        if (period <= 0.0) return;
        for (int i = 0; x < lo - resabs && i < 64; ++i) x += period;
        for (int i = 0; x > hi + resabs && i < 64; ++i) x -= period;
        if (x < lo - resabs || x > hi + resabs) yf_report_walk_limit();
    };
    if (eq.periodic_u()) wrap(r.u, eq.param_period_u(), box_.low().u, box_.high().u);
    if (eq.periodic_v()) wrap(r.v, eq.param_period_v(), box_.low().v, box_.high().v);
    return r;
}

position YF_WORKING_FACE::external_position(const PAR_POS& uv) {
    return surface_->equation().eval_position(to_par_pos(vu_set_->external_par_pos(uv)));
}

position YF_WORKING_FACE::external_position(YF_VU_NODE* node) {
    if (node->get_pos_from_vertex_loop()) return node->get_pos();
    const std::uint32_t stamp = vu_set_->transform_generation();
    position pos;
    if (node->cached_surface_pos(stamp, pos)) return pos;
    pos = external_position(node->get_par_pos());
    node->cache_surface_pos(stamp, pos);
    leave_on_uses_at_same_parameters(node, [&](YF_VU_NODE* use) { use->cache_surface_pos(stamp, pos); });
    return pos;
}

unit_vector YF_WORKING_FACE::external_normal(const PAR_POS& uv) {
    const ::surface& eq = surface_->equation();
    const unit_vector normal = eq.eval_outdir(to_par_pos(vu_set_->external_par_pos(uv)));
    if (normal % normal > 0.5 || box_.empty()) return normal;
    // A cone-like singular point (a cone's apex, the points of an apple or lemon torus on its
    // axis) has no normal. The facets meeting there take the limit of the normal along the
    // parameter line that runs into the point from inside the face: each use of the point has
    // its own parameters, so each gets the normal of its own generator. Without it every edge
    // at such a point failed the normal test however short, and the refinement split towards
    // the point until its node limit.
    const PAR_POS centre((box_.low().u + box_.high().u) / 2.0, (box_.low().v + box_.high().v) / 2.0);
    const PAR_POS inside(uv.u + singular_normal_step * (centre.u - uv.u), uv.v + singular_normal_step * (centre.v - uv.v));
    return eq.eval_outdir(to_par_pos(vu_set_->external_par_pos(inside)));
}

bool YF_WORKING_FACE::external_position_and_normal_line(const PAR_POS& uv, position& point, unit_vector& normal) {
    const ::surface& eq = surface_->equation();
    vector first[2];
    eq.eval(to_par_pos(vu_set_->external_par_pos(uv)), point, first);
    const vector across = first[0] * first[1];
    if (across.len() > resnor * first[0].len() * first[1].len()) {
        normal = unit_vector(across);
        return true;
    }
    normal = external_normal(uv);
    return false;
}

unit_vector YF_WORKING_FACE::external_normal(YF_VU_NODE* node) {
    if (node->get_nor_from_vertex_loop()) return node->get_normal();
    const std::uint32_t stamp = vu_set_->transform_generation();
    unit_vector normal;
    if (node->cached_surface_normal(stamp, normal)) return normal;
    normal = external_normal(node->get_par_pos());
    node->cache_surface_normal(stamp, normal);
    leave_on_uses_at_same_parameters(node, [&](YF_VU_NODE* use) { use->cache_surface_normal(stamp, normal); });
    return normal;
}

void YF_WORKING_FACE::eval_external(YF_VU_NODE* node, PAR_POS& uv, position& pos, unit_vector& normal) {
    yf_resolve_coordinates(vu_set_, surface_, orientation_, node, uv, pos, normal);
}

int YF_WORKING_FACE::delete_edge_within_tol(YF_VU_NODE* node, EDGE_ERROR_CACHE* cache) {
    PAR_POS uv;
    position pos;
    unit_vector nor;
    YF_VU_NODE* p = node->vpred();
    YF_VU_NODE* around[] = {node->fpred(), node, node->fsucc(), node->fsucc()->fsucc(),
                            p, p->fsucc(), p->fpred(), p->fpred()->fpred()};
    for (YF_VU_NODE* n : around) eval_external(n, uv, pos, nor);
    if (!vu_set_->test_edge_for_deletion(node, cache)) return 0;
    vu_set_->delete_edge(node);
    return 1;
}

int YF_WORKING_FACE::delete_edges_within_tol(double surface_tol, double max_edge_length, double normal_angle) {
    EDGE_ERROR_CACHE cache;
    cache.surface_tol_sq = surface_tol * surface_tol;
    cache.max_length_sq = max_edge_length * max_edge_length;
    cache.normal_cos = normal_angle > 0.0 ? std::cos(normal_angle * 4.0 * std::atan(1.0) / 180.0) : 0.0;
    if (vu_set_->last_in_set() == nullptr) return 0;
    int result = 0;
    YF_VU_NODE* last = vu_set_->last_in_set();
    YF_VU_NODE* n = last;
    // One pass over the ring as it stood: nodes added behind are not visited.
    const int bound = vu_set_->node_count();
    for (int i = 0; i < bound; ++i) {
        n = n->next();
        const bool at_end = (n == last);
        if (!n->get_delete_mark() && !n->get_exterior()) {
            YF_VU_NODE* p = n->vpred();
            const bool candidate = !p->get_exterior() && n->fsucc()->fsucc()->fsucc() != n &&
                                   p->fpred()->fpred()->fpred() != p;
            if (candidate) result = delete_edge_within_tol(n, &cache);
        }
        if (at_end) break;
    }
    return result;
}

int YF_WORKING_FACE::reversed() const { return face_ != nullptr && face_->sense() == REVERSED ? 1 : 0; }

void YF_WORKING_FACE::apply_modeling_transform(const position& in, position& out) {
    out = in;
    BODY* body = yf_body_of_face(face_);
    if (body != nullptr && body->transform() != nullptr) out = in * body->transform()->transform();
}

int YF_WORKING_FACE::split_edge(YF_VU_NODE* node, PAR_POS at, double fraction, PAR_VEC direction, YF_VU_NODE*& first,
                                YF_VU_NODE*& second, int boundary_allowed, int interior_allowed) {
    return yf_split_edge(this, node, at, fraction, direction, first, second, boundary_allowed, interior_allowed);
}

PAR_BOX YF_WORKING_FACE::mesh_param_range() const {
    // The limits of the model's surface are removed on a copy of its equation, so that
    // faceting never changes the model.
    ::surface* unlimited = surface_->equation().make_copy();
    unlimited->unlimit();
    interval ur = unlimited->param_range_u(), vr = unlimited->param_range_v();
    delete unlimited;
    if (!ur.finite() || !vr.finite()) {
        // An unbounded direction takes the extent of the face's boundary points instead.
        const ::par_box pb = yf_face_boundary_param_box(face_);
        if (!ur.finite()) ur = pb.u_range();
        if (!vr.finite()) vr = pb.v_range();
        if (ur.empty() || vr.empty()) return PAR_BOX();
    }
    const PAR_POS lo = vu_set_->mesh_par_pos(PAR_POS(ur.start_pt(), vr.start_pt()));
    const PAR_POS hi = vu_set_->mesh_par_pos(PAR_POS(ur.end_pt(), vr.end_pt()));
    PAR_BOX b(lo);
    b |= hi;
    return b;
}

int YF_WORKING_FACE::nonplanar() const { return is_PLANE(surface_) ? 0 : 1; }

int YF_WORKING_FACE::orthogonal() const {
    return (is_PLANE(surface_) || is_SPHERE(surface_) || is_TORUS(surface_) || is_CONE(surface_)) ? 1 : 0;
}

int YF_WORKING_FACE::build_silhouettes(view_spec* view) {
    delete silhouettes_;
    silhouettes_ = nullptr;
    if (surface_ != nullptr && view != nullptr) silhouettes_ = make_sil(surface_->equation(), *view, nullptr, nullptr);
    return silhouettes_ != nullptr ? 1 : 0;
}

void YF_WORKING_FACE::get_max_curvature(PAR_BOX& box_in, SURFACE_PROP& prop, double& u_step, double& v_step,
                                        double surface_tol, double normal_tol) {
    PAR_BOX surface_box(vu_set_->external_par_pos(box_in.low()));
    surface_box |= vu_set_->external_par_pos(box_in.high());
    if (is_SPLINE(surface_)) {
        double face_size = 1.0, face_ratio = 1.0;
        box_size_and_ratio(get_face_box(face_), face_size, face_ratio);
        double body_size = face_size, body_ratio = face_ratio;
        if (BODY* body = yf_body_of_face(face_)) box_size_and_ratio(get_body_box(body), body_size, body_ratio);
        prop.face_size = face_size;
        prop.body_size = body_size;
        prop.size_ratio = face_ratio / body_ratio;
    }
    prop.sense = face_ != nullptr && face_->sense() == REVERSED ? 1 : 0;
    yf_get_max_curvature(surface_, surface_box, get_transform(), prop, u_step, v_step, surface_tol, normal_tol);
}

// ---------------------------------------------------------------------------------------------

YF_WORKING_FACE_SET::YF_WORKING_FACE_SET(YF_ENVIRONMENT* environment, ENTITY* owner)
    : owner_(owner), environment_(environment) {}

YF_WORKING_FACE_SET::~YF_WORKING_FACE_SET() {
    reset_traversal();
    void* p = nullptr;
    while (read_traversal(p)) delete static_cast<YF_WORKING_FACE*>(p);
    clear();
    delete view_;
}

int YF_WORKING_FACE_SET::read(YF_WORKING_FACE*& face) {
    void* p = nullptr;
    const int r = read_traversal(p);
    face = r ? static_cast<YF_WORKING_FACE*>(p) : nullptr;
    return r;
}

int YF_WORKING_FACE_SET::read(FACE*& face) {
    YF_WORKING_FACE* wf = nullptr;
    const int r = read(wf);
    face = wf != nullptr ? wf->get_face() : nullptr;
    return r;
}

void YF_WORKING_FACE_SET::scan_coedges(void (*fn)(YF_WORKING_FACE*, COEDGE*, void*), void* data) {
    for_each([&](YF_WORKING_FACE* f) { f->scan_coedges(fn, data); });
}

YF_WORKING_FACE* YF_WORKING_FACE_SET::lookup(const ENTITY* face) {
    YF_WORKING_FACE* found = nullptr;
    for_each([&](YF_WORKING_FACE* f) {
        if (found == nullptr && f->get_face() == face) found = f;
    });
    reset_traversal();
    return found;
}

int YF_WORKING_FACE_SET::face_count_of_edge(EDGE* edge) {
    if (edge == nullptr || edge->coedge() == nullptr) return 0;
    int count = 0;
    COEDGE* first = edge->coedge();
    COEDGE* c = first;
    for (int guard = 0; c != nullptr && guard < (1 << 20); ++guard) {
        LOOP* loop = c->loop();
        if (loop != nullptr && lookup(loop->face()) != nullptr) ++count;
        c = c->partner();
        if (c == first) break;
    }
    return count;
}

void YF_WORKING_FACE_SET::setup_view_dependent_environment() {
    bool view_dependent = false;
    for_each([&](YF_WORKING_FACE* f) {
        const REFINEMENT* r = f->get_refinement();
        if (r != nullptr && (r->get_silhouette_tol() > 0.0 || r->get_flatness_tol() > 0.0 ||
                             r->get_pixel_area_tol() > 0.0))
            view_dependent = true;
    });
    delete view_;
    view_ = nullptr;
    if (!view_dependent || environment_ == nullptr) return;
    view_ = yf_make_view_spec(environment_);
}

void yf_collect_connected_faces(YF_WORKING_FACE_SET* set, YF_WORKING_FACE_SET* neighbours, MESH_MANAGER* manager,
                                REFINEMENT_ARRAY& table, ENTITY* format, int only_grid) {
    YF_LIST_HEADER members;
    set->for_each([&](YF_WORKING_FACE* f) { members.add(f); });
    members.reset_traversal();
    void* p = nullptr;
    while (members.read_traversal(p)) {
        auto* wf = static_cast<YF_WORKING_FACE*>(p);
        if (only_grid && (wf->get_refinement() == nullptr || !wf->get_refinement()->need_grid())) continue;
        struct visit_data {
            YF_WORKING_FACE_SET* set;
            YF_WORKING_FACE_SET* neighbours;
            MESH_MANAGER* manager;
            REFINEMENT_ARRAY* table;
            ENTITY* format;
        } data{set, neighbours, manager, &table, format};
        wf->scan_coedges(
            [](YF_WORKING_FACE*, COEDGE* c, void* d) {
                auto* v = static_cast<visit_data*>(d);
                COEDGE* partner = c->partner();
                if (partner == nullptr || partner->loop() == nullptr) return;
                FACE* other = partner->loop()->face();
                if (other == nullptr || v->set->lookup(other) != nullptr || v->neighbours->lookup(other) != nullptr)
                    return;
                yf_add_working_face(v->manager, other, v->neighbours, *v->table, v->format);
            },
            &data);
    }
    members.clear();
}

view_spec* yf_make_view_spec(YF_ENVIRONMENT* environment) {
    if (environment == nullptr) return nullptr;
    position from, to;
    vector up;
    int projection = 0;
    double angle = 0.0;
    environment->get_view(from, to, up, projection, angle);
    if (projection == 1) return new view_spec(from);
    if (projection == 0) {
        const vector toward_viewer = from - to;
        if (toward_viewer.len() <= 0.0) return nullptr;
        // A parallel view, not a perspective view from the unit point in that direction.
        return new view_spec(view_spec::parallel(unit_vector(toward_viewer.x(), toward_viewer.y(), toward_viewer.z())));
    }
    return nullptr;
}
