// Rendering contexts and the display-list context with its sampled edges.
#include "drawix/rendering_contexts.hxx"

#include <algorithm>
#include <memory>

#include "crossor/containment.hxx"
#include "crossor/silhouette.hxx"
#include "drawix/views.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/plane.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/bounded_curves.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

// Keeps the entities shown in each view and draws them as polylines sampled beforehand. Adding or
// updating an entity samples its edges, then its silhouettes, to a tolerance taken from the views,
// and stores the result under the entity's tag. Drawing a view goes through the live contexts,
// each passing its entities to display_in_view(), which only replays the stored lists. Edge
// polylines come before silhouettes in a list, and a separate count marks where they end, so both
// must be renewed together. Contexts register on construction and unregister on destruction.
void register_rendering_context(rendering_context* context);
void unregister_rendering_context(rendering_context* context);

const rendering_context_type Display_List_Context_Type("display_list_context");

// Runs before any derived constructor, so a context is on the live list before its derived part
// exists; a virtual call made at that point reaches only the base version.
rendering_context::rendering_context() { register_rendering_context(this); }
rendering_context::~rendering_context() { unregister_rendering_context(this); }

void rendering_context::add(ENTITY* entity, int) { entities_.add(entity); }
void rendering_context::remove(ENTITY* entity) { entities_.remove(entity); }
void rendering_context::update(ENTITY*) {}
void rendering_context::roll(ENTITY*) {}

// A view is kept once at most, or draw_view() and the tolerance search would be at odds with what
// was asked; null is ignored. The view stays the caller's, as only its pointer is held.
void rendering_context::add_view(view3d* view) {
    if (view && !find_view(view)) views_.push_back(view);
}
void rendering_context::remove_view(view3d* view) {
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
}
bool rendering_context::find_view(const view3d* view) const {
    return view && std::find(views_.begin(), views_.end(), view) != views_.end();
}

void rendering_context::forget(const ENTITY* entity) { entities_.remove(entity); }

void rendering_context::display_in_view(ENTITY*, view3d*, int) {}

// Views not attached to this context are passed over, since draw_view_contents() offers each view
// to every live context.
void rendering_context::draw_view(view3d* view) {
    if (view == nullptr || !find_view(view)) return;
    for (int i = 0; i < entities_.count(); ++i) {
        ENTITY* e = entities_[i];
        // The slots of removed entities remain in the list and have to be skipped, as do entities
        // lost from the model.
        if (e == LIST_ENTRY_DELETED || e == nullptr || e->is_lost()) continue;
        display_in_view(e, view, 0);
    }
}

// A nesting count instead of a switch: on, on, off leaves it at 1, still on. An off too many is
// ignored, so the count never goes below zero.
void rendering_context::render_to_bitmap(int on) {
    if (on)
        ++bitmap_level_;
    else if (bitmap_level_ > 0)
        --bitmap_level_;
}

const std::vector<rendering_context*>& live_rendering_contexts();

void draw_view_contents(view3d* view) {
    for (rendering_context* context : live_rendering_contexts()) context->draw_view(view);
}

void display_list_context::display_in_view(ENTITY* entity, view3d* view, int) {
    if (entity == nullptr || view == nullptr || view->driver() == nullptr || entity->is_lost()) return;
    const std::vector<position_array>& lists = display_list(entity);
    if (lists.empty()) return;
    rgb_color colour;
    if (is_highlighted(entity))
        api_gi_get_highlight_rgb(colour);
    else
        api_gi_get_default_rgb(colour);
    // The colour set next belongs to the view, so the old state is put back after drawing to keep
    // it from tinting what others draw.
    view_context saved = view->get_view_context();
    view->set_foreground_rgb(colour);
    std::size_t edges = edge_polyline_count(entity);
    for (std::size_t k = 0; k < lists.size(); ++k) {
        // The polylines from index `edges` onward are silhouettes. With 12 edges and 3 outlines,
        // drawing stops after index 11 when silhouettes are off, and no list has to be rebuilt to
        // switch them.
        if (k >= edges && !silhouette_display()) break;
        const position_array& polyline = lists[k];
        view->draw_polyline_3d_positions(polyline.count(), polyline.points().data(), 0);
    }
    view->set_view_context(saved);
}

std::size_t display_list_context::edge_polyline_count(const ENTITY* entity) const {
    if (entity == nullptr) return 0;
    auto it = edge_counts_.find(entity->tag());
    return it == edge_counts_.end() ? 0 : it->second;
}

void display_list_context::add(ENTITY* entity, int flag) {
    if (entity == nullptr) return;
    rendering_context::add(entity, flag);
    // Sampled at once, because drawing never builds a missing list.
    build(entity);
}

void display_list_context::remove(ENTITY* entity) {
    if (entity == nullptr) return;
    rendering_context::remove(entity);
    // The stored samples go with the entity; they are keyed by its tag, not by its address.
    lists_.erase(entity->tag());
    edge_counts_.erase(entity->tag());
}

void display_list_context::update(ENTITY* entity) {
    // Entities the context does not hold are ignored, so a change elsewhere in the model cannot
    // bring one in.
    if (holds(entity)) build(entity);
}

void display_list_context::roll(ENTITY* entity) {
    if (!holds(entity)) return;
    // A lost entity has no geometry to sample, so its list is dropped; any other is sampled afresh
    // from its present state.
    if (entity->is_lost())
        lists_.erase(entity->tag());
    else
        build(entity);
}

// Gives a shared empty list when nothing is stored, so callers can test for empty and need no null
// check. The reference is to the stored list, which the next build replaces.
const std::vector<position_array>& display_list_context::display_list(const ENTITY* entity) const {
    static const std::vector<position_array> none;
    if (entity == nullptr) return none;
    auto it = lists_.find(entity->tag());
    return it == lists_.end() ? none : it->second;
}

void display_list_context::build(ENTITY* entity) {
    if (entity->is_lost()) return;
    // The tolerance follows the finest view that shows the context: half a pixel.
    double tolerance = 0.0;
    for (view3d* view : views_) {
        double half_pixel = 0.5 * view->model_per_pixel();
        // Zero stands for no value yet, so the first view always sets it. Views at 0.4 and 0.1
        // units a pixel give 0.2 and then 0.05, and the finer one holds.
        if (tolerance == 0.0 || half_pixel < tolerance) tolerance = half_pixel;
    }
    // With no view attached there is no pixel to go by, and a zero tolerance would drive every
    // curved edge to the segment limit.
    if (tolerance <= 0.0) tolerance = 1000.0 * resabs;
    std::vector<position_array> lists = sample_entity_edges(entity, tolerance);
    // Must be taken before the silhouettes are appended, as it marks where they start. It counts
    // polylines, not edges, since an edge without a curve gives none.
    edge_counts_[entity->tag()] = lists.size();
    if (!views_.empty()) {
        // An outline depends on where one looks from, so it needs a view. The first one's
        // direction at this moment serves for all views of the context.
        std::vector<position_array> outline =
            sample_entity_silhouettes(entity, views_.front()->camera().view_direction(), tolerance);
        for (position_array& polyline : outline) lists.push_back(std::move(polyline));
    }
    lists_[entity->tag()] = std::move(lists);
}

namespace {

constexpr int max_segments = 1024;
} // namespace

namespace {
// The number of even steps over [low, high] at which every chord's midpoint lies within the
// tolerance of the curve (doubling from `start`; the bound keeps a wild curve from running
// away, its list is then as fine as allowed).
template <class Evaluate>
int even_steps(Evaluate&& at, double low, double high, int start, double tolerance) {
    // Only midpoints are tested, so the start should not be too small: with a single step, an
    // S-shaped curve whose middle lies on the chord would pass as straight.
    int n = start;
    while (n < max_segments) {
        bool fine = true;
        for (int k = 0; k < n && fine; ++k) {
            double a = low + (high - low) * k / n, b = low + (high - low) * (k + 1) / n;
            position pa = at(a), pb = at(b), mid = at(0.5 * (a + b));
            // Compares the curve's midpoint with the chord's. One chord that is too far off ends
            // the pass, and all the steps are doubled, keeping them even.
            fine = (mid - (pa + 0.5 * (pb - pa))).len() <= tolerance;
        }
        if (fine) break;
        n *= 2;
    }
    return n;
}

bool in_face(FACE* face, const position& p) {
    point_containment where = point_in_face(p, face);
    return where == point_inside || where == point_boundary;
}

// The parameter between an inside sample and an outside one where the curve leaves the face,
// by bisection to within the distance tolerance (bounded: a curve of length L needs about
// log2(L / resabs) halvings).
template <class Evaluate>
double face_exit(FACE* face, Evaluate&& at, double inside_t, double outside_t) {
    // Needs the first parameter in the face and the second outside, and each halving keeps it so.
    // From 0.25 inside and 0.5 outside, the middle 0.375 becomes the new inside if it lies in the
    // face. Either may be the larger.
    for (int i = 0; i < 60 && (at(inside_t) - at(outside_t)).len() > resabs; ++i) {
        double mid = 0.5 * (inside_t + outside_t);
        (in_face(face, at(mid)) ? inside_t : outside_t) = mid;
    }
    // The inside end is returned, so the point given still lies in the face.
    return inside_t;
}

// Cuts the curve, sampled at the given parameters, into the runs that lie in the face, each run
// carried to where the curve crosses the face's boundary; polylines in model space.
template <class Evaluate>
void face_runs(FACE* face, Evaluate&& at, const std::vector<double>& params, const transf* placement,
               std::vector<position_array>& out) {
    position_array run;
    // The tests run in the face's space, and only the points stored are moved to model space.
    auto add = [&](double t) { run.add(placement ? at(t) * *placement : at(t)); };
    bool was_in = false;
    for (std::size_t k = 0; k < params.size(); ++k) {
        bool now_in = in_face(face, at(params[k]));
        // Entering: the crossing is sought backwards, from this sample to the one before, and goes
        // in ahead of it. The first sample has none before it. Samples out, in, in, out thus give
        // four points: the entry, the two inside and the exit.
        if (now_in && !was_in && k > 0) add(face_exit(face, at, params[k], params[k - 1]));
        if (now_in) add(params[k]);
        if (!now_in && was_in) {
            add(face_exit(face, at, params[k - 1], params[k]));
            // A lone point draws nothing, so a run needs at least two.
            if (run.count() >= 2) out.push_back(run);
            run.clear();
        }
        was_in = now_in;
    }
    // Closes a run that is still open because the curve ends inside the face; after an exit the
    // run is empty and nothing is added.
    if (run.count() >= 2) out.push_back(run);
}
} // namespace

std::vector<position_array> sample_entity_silhouettes(ENTITY* entity, const unit_vector& view_direction,
                                                      double tolerance) {
    std::vector<position_array> result;
    ENTITY_LIST faces;
    get_faces(entity, faces);
    for (int i = 0; i < faces.count(); ++i) {
        auto* face = static_cast<FACE*>(faces[i]);
        // A plane's normal is the same everywhere, so it has no curve where the surface turns away
        // from the viewer.
        if (face->geometry() == nullptr || is_PLANE(face->geometry())) continue;
        const transf* placement = get_owner_transf_ptr(face);
        // The face's surface is in its body's space: the view is taken there too.
        unit_vector toward_viewer = placement ? normalise(-view_direction * placement->inverse()) : -view_direction;
        // Taken without the placement, unlike the box used in picking, because the surface and the
        // view direction are both in the body's space here.
        box region = get_face_box(face);
        surf_surf_int* curves = make_sil(face->geometry()->equation(), view_spec::parallel(toward_viewer), &region);
        for (surf_surf_int* c = curves; c != nullptr; c = c->next) {
            if (c->cur == nullptr) continue;
            interval range = c->cur->param_range(&region);
            // An endless curve cannot be cut into even steps, and one of no length has nothing to
            // show.
            if (!range.finite() || range.length() <= 0.0) continue;
            const curve& cur = *c->cur;
            auto at = [&](double t) { return cur.eval_position(t); };
            int n = even_steps(at, range.low(), range.high(), 16, tolerance);
            std::vector<double> params;
            for (int k = 0; k <= n; ++k) params.push_back(range.low() + range.length() * k / n);
            // The silhouette is that of the whole surface near the box, so the parts beyond the
            // face's boundary are cut away here.
            face_runs(face, at, params, placement, result);
        }
        while (curves) {
            // The chain belongs to this function; the next link is read before its node is
            // deleted.
            surf_surf_int* next = curves->next;
            delete curves;
            curves = next;
        }
    }
    return result;
}

std::vector<position_array> sample_entity_edges(ENTITY* entity, double tolerance) {
    std::vector<position_array> result;
    ENTITY_LIST edges;
    get_edges(entity, edges);
    for (int i = 0; i < edges.count(); ++i) {
        std::unique_ptr<bounded_curve> curve(get_bounded_curve(static_cast<EDGE*>(edges[i]), 1));
        // An edge may have no curve, and then it adds no polyline, so the results do not match the
        // edges by index.
        if (!curve) continue;
        // One step, its two ends, draws a straight edge exactly. Others start from 8 steps, so at
        // least 9 points, over the parameter range 0 to 1.
        int n = dynamic_cast<bounded_line*>(curve.get())
                    ? 1
                    : even_steps([&](double t) { return curve->eval_position(t); }, 0.0, 1.0, 8, tolerance);
        position_array points;
        for (int k = 0; k <= n; ++k) points.add(curve->eval_position(double(k) / n));
        result.push_back(std::move(points));
    }
    return result;
}
