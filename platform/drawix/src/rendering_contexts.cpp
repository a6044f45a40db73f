// Rendering contexts and the display-list context with its sampled edges.
#include "drawix/rendering_contexts.hxx"

#include <algorithm>
#include <memory>

#include "drawix/views.hxx"
#include "solcore/bounded_curves.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

void register_rendering_context(rendering_context* context);
void unregister_rendering_context(rendering_context* context);

const rendering_context_type Display_List_Context_Type("display_list_context");

rendering_context::rendering_context() { register_rendering_context(this); }
rendering_context::~rendering_context() { unregister_rendering_context(this); }

void rendering_context::add(ENTITY* entity, int) { entities_.add(entity); }
void rendering_context::remove(ENTITY* entity) { entities_.remove(entity); }
void rendering_context::update(ENTITY*) {}
void rendering_context::roll(ENTITY*) {}

void rendering_context::add_view(view3d* view) {
    if (view && !find_view(view)) views_.push_back(view);
}
void rendering_context::remove_view(view3d* view) { views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end()); }
bool rendering_context::find_view(const view3d* view) const {
    return view && std::find(views_.begin(), views_.end(), view) != views_.end();
}

void rendering_context::forget(const ENTITY* entity) { entities_.remove(entity); }

void display_list_context::add(ENTITY* entity, int flag) {
    if (entity == nullptr) return;
    rendering_context::add(entity, flag);
    build(entity);
}

void display_list_context::remove(ENTITY* entity) {
    if (entity == nullptr) return;
    rendering_context::remove(entity);
    lists_.erase(entity->tag());
}

void display_list_context::update(ENTITY* entity) {
    if (holds(entity)) build(entity);
}

void display_list_context::roll(ENTITY* entity) {
    if (!holds(entity)) return;
    if (entity->is_lost())
        lists_.erase(entity->tag());
    else
        build(entity);
}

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
        if (tolerance == 0.0 || half_pixel < tolerance) tolerance = half_pixel;
    }
    if (tolerance <= 0.0) tolerance = 1000.0 * resabs;
    lists_[entity->tag()] = sample_entity_edges(entity, tolerance);
}

namespace {
// The deviation of the chord's midpoint from the curve's midpoint over [a, b].
double chord_error(const bounded_curve& curve, double a, double b) {
    position pa = curve.eval_position(a), pb = curve.eval_position(b);
    position mid = curve.eval_position(0.5 * (a + b));
    return (mid - (pa + 0.5 * (pb - pa))).len();
}
constexpr int max_segments = 1024;
}  // namespace

std::vector<position_array> sample_entity_edges(ENTITY* entity, double tolerance) {
    std::vector<position_array> result;
    ENTITY_LIST edges;
    get_edges(entity, edges);
    for (int i = 0; i < edges.count(); ++i) {
        std::unique_ptr<bounded_curve> curve(get_bounded_curve(static_cast<EDGE*>(edges[i]), 1));
        if (!curve) continue;
        // Double the number of even segments until every chord is within the tolerance; the
        // bound keeps a wild curve from running away (its list is then as fine as allowed).
        int n = dynamic_cast<bounded_line*>(curve.get()) ? 1 : 8;
        while (n < max_segments) {
            bool fine = true;
            for (int k = 0; k < n && fine; ++k) fine = chord_error(*curve, double(k) / n, double(k + 1) / n) <= tolerance;
            if (fine) break;
            n *= 2;
        }
        position_array points;
        for (int k = 0; k <= n; ++k) points.add(curve->eval_position(double(k) / n));
        result.push_back(std::move(points));
    }
    return result;
}
