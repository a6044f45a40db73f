// Point containment in shells, lumps and bodies. A ray from the point meets the faces of the
// shell; the nearest meeting that lies inside its face tells the side, because the ray leaves
// the material there exactly when it crosses the face along its outward normal. The ray's
// meetings with each surface come in closed form (ray_hits), faces whose box the ray misses
// are passed over, and a ray whose nearest meeting is on an edge or grazes a surface is
// abandoned for the next of 64 directions. A ray that meets no face leaves the shell's region:
// outside for a shell bounding material, inside for a void, which is found once per query by
// a ray from far outside. See docs/intersections.md, "Shells, lumps, bodies".

#include <algorithm>
#include <array>
#include <memory>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

#include "crossor/containment.hxx"
#include "box_tree.hxx"
#include "convex_classes.hxx"
#include "ray_hits.hxx"
#include "crossor/topology_errors.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/cone.hxx"
#include "solcore/plane.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/sphere.hxx"
#include "solcore/torus.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"

using namespace containment_detail;

namespace {

// Below this cosine between the ray and the surface normal the ray is said to graze the
// surface: the side of a touching point cannot be read from it, and the next direction is
// cast. An exact surface gives the side down to a ray nearly in its tangent plane. A fitted
// spline surface waves about the surface it stands for by up to its fit, so a ray that close
// to its tangent plane, cast from a point a few resabs off it, can meet a wave ahead and miss
// the crossing beside the point (a point 4e-6 outside a variable round, its first ray 1e-3 off
// the tangent plane, was found leaving the round 1.8e-3 on: inside); on splines the ray must
// stand further off. Exact bodies keep the bound they had.
constexpr double exact_graze_cosine = 1e-6;
constexpr double spline_graze_cosine = 1e-2;
constexpr int ray_direction_count = 64;

// Seven fixed directions, none in a coordinate plane, then the rest spread evenly over the
// sphere (a golden-angle spiral), so that a point whose every ray grazes an edge would have to
// lie on 64 different grazing lines.
const std::array<vector, ray_direction_count>& ray_directions() {
    static const std::array<vector, ray_direction_count> directions = [] {
        std::array<vector, ray_direction_count> d{};
        const vector fixed[7] = {vector(0.5773, 0.5776, 0.5771), vector(-0.3121, 0.8367, 0.4502),
                                 vector(0.7071, -0.2903, -0.6446), vector(-0.6018, -0.5125, 0.6126),
                                 vector(0.1234, 0.3456, -0.9302), vector(-0.8112, 0.1399, -0.5678),
                                 vector(0.2687, -0.9531, 0.1389)};
        for (int i = 0; i < 7; ++i) d[i] = normalise(fixed[i]);
        const int spread = ray_direction_count - 7;
        const double golden = 2.399963229728653;
        for (int i = 0; i < spread; ++i) {
            const double z = 1.0 - (2.0 * i + 1.0) / spread;
            const double rho = std::sqrt(std::max(0.0, 1.0 - z * z));
            const double a = golden * i + 0.1;
            d[7 + i] = vector(rho * std::cos(a), rho * std::sin(a), z);
        }
        return d;
    }();
    return directions;
}

enum class ray_answer { inside, outside, escaped, ambiguous };

// A shell's face as the query sees it: the face itself, or (`as_it_was`) the face bounded by its
// loops as they were alone.
struct shell_face {
    FACE* face;
    const surface* geometry;
    box bounds;
    bool reversed;
    const face_with_loops* as_it_was = nullptr;
};

// The faces a query sees as they were, by face.
using faces_as_they_were = std::unordered_map<const FACE*, const face_with_loops*>;

// The point (on the face's surface, parameters uv) against the face as the query sees it.
point_containment in_shell_face(const position& p, const shell_face& f, const par_pos& uv) {
    return f.as_it_was != nullptr ? point_in_face(p, *f.as_it_was, &uv) : point_in_face(p, f.face, nullptr, &uv);
}

class shell_query {
public:
    explicit shell_query(SHELL* shell) {
        for (FACE* f = shell->first_face(); f != nullptr; f = f->next_face()) add(f);
    }
    explicit shell_query(const std::vector<FACE*>& faces, const faces_as_they_were* as_they_were = nullptr) {
        faces_.reserve(faces.size());
        for (FACE* f : faces) {
            const auto it = as_they_were != nullptr ? as_they_were->find(f) : faces_as_they_were::const_iterator();
            add(f, as_they_were != nullptr && it != as_they_were->end() ? it->second : nullptr);
        }
    }

    point_containment classify(const position& p) {
        if (faces_.empty()) return point_outside;
        if (!bounds_.finite()) sys_error(containment_errmod.message_code(2), "shell without bounded box");
        if (!bounds_.contains(p)) return is_void() ? point_inside : point_outside;
        if (on_boundary(p)) return point_boundary;
        const double length = bounds_.diagonal() + (p - bounds_.mid()).len() + 1.0;
        // From a point of a focus whose faces all lie on planes, the rays along those planes'
        // normals first: each meets the planes it crosses square on or not at all, and meets them
        // in the focus when it stays there, where their classes are kept.
        if (!focus_normals_.empty() && focus_.contains(p))
            for (const unit_vector& d : focus_normals_)
                if (const std::optional<ray_answer> a = cast_in_focus(p, d, length);
                    a == ray_answer::inside || a == ray_answer::outside)
                    return *a == ray_answer::inside ? point_inside : point_outside;
        for (const vector& d : ray_directions()) {
            switch (cast(p, unit_vector(d), length)) {
                case ray_answer::inside: return point_inside;
                case ray_answer::outside: return point_outside;
                case ray_answer::escaped: return is_void() ? point_inside : point_outside;
                case ray_answer::ambiguous: break;
            }
        }
        sys_error(containment_errmod.message_code(1));
    }

    // Whether p lies within resabs of a face of the shell.
    bool on_boundary(const position& p) const {
        if (!bounds_.contains(p)) return false;
        return !each_face_holding(p, 0.0, [&](const shell_face& f) {
            if (const point_containment known = in_focus_part(f, p); known != point_unknown)
                return known == point_outside || !(f.bounds.contains(p) && within_resabs_of_plane(f, p));
            return (f.as_it_was != nullptr ? point_on_face(p, *f.as_it_was) : point_on_face(p, f.face, &f.bounds)) ==
                   point_outside;
        });
    }

    // The shell's faces whose box, grown by d, holds p (the boxes hold their faces with the
    // margin resabs), appended to `near`.
    void faces_near(const position& p, double d, std::vector<const shell_face*>& near) const {
        if (!bounds_.enlarged(d).contains(p)) return;
        each_face_holding(p, d, [&](const shell_face& f) {
            near.push_back(&f);
            return true;
        });
    }

    // The point (on the face's surface, parameters uv) against the face, as in_shell_face, read
    // from the focus where it knows the face there.
    point_containment in_face(const position& p, const shell_face& f, const par_pos& uv) const {
        if (const point_containment known = in_focus_part(f, p); known != point_unknown) return known;
        const point_containment c = in_shell_face(p, f, uv);
        // The first point of the focus tested against a face whose plane's part there holds no
        // point of its boundary tells that part's class.
        if (!focus_.empty() && (c == point_inside || c == point_outside) && focus_.contains(p, resabs)) {
            signed char& kept = focus_class_[static_cast<std::size_t>(&f - faces_.data())];
            if (kept == focus_part_untold) kept = c == point_inside ? focus_part_inside : focus_part_outside;
        }
        return c;
    }

    // The region most points will be asked in (in the shell's space): the faces whose boxes meet
    // it are listed, and of those on planes whose loops' boxes all lie beyond 3 resabs of it, the
    // part of the plane in the region (grown by resabs) holds no point of the face's boundary: it
    // is convex, so it lies wholly inside the face or wholly outside it, which the first point
    // of it tested tells.
    void set_focus(const box& region) {
        focus_ = region;
        focus_faces_.clear();
        focus_class_.assign(faces_.size(), focus_part_unknown);
        if (region.empty() || !region.finite()) return;
        focus_normals_.clear();
        bool planes = true;
        for (std::size_t i = 0; i < faces_.size(); ++i) {
            if (!boxes_meet(faces_[i].bounds, region)) continue;
            focus_faces_.push_back(static_cast<int>(i));
            focus_class_[i] = plane_part_class(faces_[i], region);
            if (faces_[i].geometry->type() != plane_type) {
                planes = false;
                continue;
            }
            const unit_vector n = static_cast<const plane&>(*faces_[i].geometry).normal();
            for (const unit_vector& d : {n, unit_vector(-vector(n))}) {
                bool known = false;
                for (const unit_vector& e : focus_normals_) known = known || (vector(d) - vector(e)).len() <= 1e-12;
                if (!known) focus_normals_.push_back(d);
            }
        }
        if (!planes || focus_normals_.size() > 6) focus_normals_.clear();
    }

    // The faces the classification tests (faces without a surface and double-sided faces left
    // out), in the shell's order.
    const std::vector<shell_face>& faces() const { return faces_; }

private:
    void add(FACE* f, const face_with_loops* as_it_was = nullptr) {
        SURFACE* s = f->geometry();
        if (s == nullptr || !s->has_equation()) return;  // a face without surface bounds nothing
        if (f->sides() == DOUBLE_SIDED) return;           // a sheet's face bounds no region
        faces_.push_back({f, &s->equation(), as_it_was != nullptr ? as_it_was->bounds : get_face_box(f),
                          f->sense() == REVERSED, as_it_was});
        bounds_ |= faces_.back().bounds;
    }

    struct face_hit {
        double t;
        const shell_face* face;
        ray_hit hit;
    };

    ray_answer cast(const position& from, const unit_vector& dir, double length) const {
        // From a point of the focus, the faces met before the ray leaves it are all listed there
        // (each meets the region where the ray meets it): their nearest hits, in the order the
        // whole cast takes them, decide as the whole cast would when one of them decides.
        if (const std::optional<ray_answer> answer = cast_in_focus(from, dir, length)) return *answer;
        std::vector<face_hit> hits;
        auto meet = [&](const shell_face& f) {
            for (const ray_hit& h : ray_surface_hits(from, dir, length, *f.geometry))
                if (h.t > resabs) hits.push_back({h.t, &f, h});
        };
        if (const box_tree* tree = face_tree())
            tree->along_segment(from, dir, length, [&](int i) { meet(faces_[i]); });
        else
            for (const shell_face& f : faces_)
                if (segment_meets_box(from, dir, length, f.bounds)) meet(f);
        return first_decided(hits, dir).value_or(ray_answer::escaped);
    }

    // The cast's answer from a point of the focus when a hit before the ray leaves the focus
    // decides it; none otherwise.
    std::optional<ray_answer> cast_in_focus(const position& from, const unit_vector& dir, double length) const {
        if (focus_.empty() || !focus_.contains(from)) return std::nullopt;
        double low = 0.0, high = length;
        if (!segment_span_in_box(from, dir, focus_, low, high)) return std::nullopt;
        std::vector<face_hit> hits;
        for (int i : focus_faces_)
            for (const ray_hit& h : ray_surface_hits(from, dir, high, *faces_[i].geometry))
                if (h.t > resabs) hits.push_back({h.t, &faces_[i], h});
        const std::optional<ray_answer> answer = first_decided(hits, dir);
        if (answer && *answer != ray_answer::escaped) return answer;
        return std::nullopt;
    }

    // The answer of the nearest hit inside its face (or on its edge), taking the hits by
    // distance; escaped when every hit lies outside its face.
    std::optional<ray_answer> first_decided(std::vector<face_hit>& hits, const unit_vector& dir) const {
        // Ties keep the shell's order of faces, whichever way the faces were found.
        std::stable_sort(hits.begin(), hits.end(), [](const face_hit& a, const face_hit& b) {
            return a.t < b.t || (a.t == b.t && a.face < b.face);
        });
        for (const face_hit& h : hits) {
            const point_containment where = in_face(h.hit.point, *h.face, h.hit.uv);
            if (where == point_outside) continue;
            if (where != point_inside) return ray_answer::ambiguous;  // on an edge of the face
            vector normal = h.face->geometry->eval_normal(h.hit.uv);
            if (h.face->reversed) normal = -normal;
            const double cosine = dir % normal;
            const double graze = h.face->geometry->type() == spline_type ? spline_graze_cosine : exact_graze_cosine;
            if (std::fabs(cosine) < graze) return ray_answer::ambiguous;
            return cosine > 0.0 ? ray_answer::inside : ray_answer::outside;
        }
        return ray_answer::escaped;
    }

    // The face's class at p, a point of the focus grown by resabs, where the focus knows it;
    // point_unknown elsewhere.
    point_containment in_focus_part(const shell_face& f, const position& p) const {
        if (focus_.empty()) return point_unknown;
        const signed char known = focus_class_[static_cast<std::size_t>(&f - faces_.data())];
        if (known < focus_part_outside || !focus_.contains(p, resabs)) return point_unknown;
        return known == focus_part_inside ? point_inside : point_outside;
    }

    // Whether p lies within resabs of the plane face's surface.
    static bool within_resabs_of_plane(const shell_face& f, const position& p) {
        const plane& pl = static_cast<const plane&>(*f.geometry);
        return std::fabs(pl.normal() % (p - pl.root_point())) <= resabs;
    }

    // Whether the part of the plane face's plane in the region (grown by resabs) has one class:
    // no loop of the face comes within 3 resabs of it (focus_part_untold; inside for a face
    // without loops, which covers its plane); focus_part_unknown otherwise.
    static signed char plane_part_class(const shell_face& f, const box& region) {
        if (f.geometry->type() != plane_type) return focus_part_unknown;
        const box near = region.enlarged(3.0 * resabs);
        bool bounded = false;
        // Each loop by its box, and one whose box meets the region (a periphery round it) by its
        // edges' boxes.
        auto loop_apart = [&](LOOP* l) {
            if (l == nullptr || l->start() == nullptr) return true;
            bounded = true;
            const box b = get_loop_box(l);
            if (b.empty() || !b.finite()) return false;
            if (!boxes_meet(b, near)) return true;
            bool apart = true;
            const walk_end end = walk_loop(l->start(), broken_ring_error(), [&](COEDGE* c) {
                apart = c->edge() != nullptr && !boxes_meet(get_edge_box(c->edge()), near);
                return apart;
            });
            return apart && end == walk_end::closed;
        };
        if (f.as_it_was != nullptr) {
            for (LOOP* l : f.as_it_was->loops)
                if (!loop_apart(l)) return focus_part_unknown;
        } else {
            for (LOOP* l = f.face->loop(); l != nullptr; l = l->next())
                if (!loop_apart(l)) return focus_part_unknown;
        }
        return bounded ? focus_part_untold : focus_part_inside;
    }

    static bool boxes_meet(const box& a, const box& b) {
        if (a.empty() || b.empty()) return false;
        for (int i = 0; i < 3; ++i)
            if (a.range(i).low() > b.range(i).high() || b.range(i).low() > a.range(i).high()) return false;
        return true;
    }

    // Whether the shell bounds a cavity: seen from far away, the first face a ray meets is
    // crossed from its inside. Worked out at most once per query. The first rays come in along
    // the normal of a point of each face's surface (its foot from the middle of the face's
    // box), which they meet square on; rays through the middle of the shell's box follow (they
    // may pass through a hole, as in a torus).
    bool is_void() {
        if (void_state_ >= 0) return void_state_ == 1;
        void_state_ = 0;
        const double reach = 2.0 * bounds_.diagonal() + 1.0;
        for (const shell_face& f : faces_) {
            // Any point of the surface will do as the aim; a point inside a bounded parameter
            // range needs no inversion (the foot of a closed spline's centre is sought over all
            // of its spans, and took most of a containment query outside its box). It keeps off
            // the range's middle, where seams, knots and symmetry lines tend to lie.
            const par_box range = f.geometry->param_range();
            const par_pos uv = range.u_range().finite() && range.v_range().finite()
                                   ? par_pos(range.u_range().interpolate(0.382), range.v_range().interpolate(0.618))
                                   : f.geometry->param(f.bounds.mid());
            const vector n = f.geometry->eval_normal(uv);
            if (n.len() == 0.0) continue;
            const position foot = f.geometry->eval_position(uv);
            const ray_answer a = cast(foot + reach * n, unit_vector(-n), 2.0 * reach);
            if (a == ray_answer::inside || a == ray_answer::outside) {
                void_state_ = a == ray_answer::inside ? 1 : 0;
                return void_state_ == 1;
            }
        }
        for (const vector& raw : ray_directions()) {
            const unit_vector d(raw);
            const ray_answer a = cast(bounds_.mid() + reach * d, unit_vector(-d), 2.0 * reach);
            if (a == ray_answer::inside || a == ray_answer::outside) {
                void_state_ = a == ray_answer::inside ? 1 : 0;
                break;
            }
        }
        return void_state_ == 1;
    }

    // The tree of the face boxes, made once a shell of many faces has been scanned often enough
    // to pay for it (a query of a few points, or a shell of a few faces, scans them); null until
    // then.
    const box_tree* face_tree() const {
        if (faces_.size() <= scanned_faces) return nullptr;
        if (!tree_) {
            if (++scans_ < scans_before_tree) return nullptr;
            std::vector<box> boxes;
            boxes.reserve(faces_.size());
            for (const shell_face& f : faces_) boxes.push_back(f.bounds);
            tree_ = std::make_unique<box_tree>(boxes);
        }
        return tree_.get();
    }

    // Calls visit for each face whose box, grown by d, holds p, until it returns false (then
    // false).
    template <class Visit>
    bool each_face_holding(const position& p, double d, Visit&& visit) const {
        // A face whose box grown by d holds a point of the focus shrunk by d meets the focus.
        if (!focus_.empty() && focus_.enlarged(-d).contains(p)) {
            for (int i : focus_faces_)
                if (grown_box_holds(faces_[i].bounds, p, d) && !visit(faces_[i])) return false;
            return true;
        }
        if (const box_tree* tree = face_tree()) return tree->holding(p, d, [&](int i) { return visit(faces_[i]); });
        for (const shell_face& f : faces_)
            if (grown_box_holds(f.bounds, p, d) && !visit(f)) return false;
        return true;
    }

    // Shells of up to this many faces are scanned rather than searched through a tree, and
    // larger ones until they have been scanned this often (the tree costs some scans to make).
    static constexpr std::size_t scanned_faces = 8;
    static constexpr int scans_before_tree = 32;
    mutable int scans_ = 0;

    std::vector<shell_face> faces_;
    box bounds_;
    int void_state_ = -1;
    // The focus (empty when none), its faces' indices, and each face's class there (set_focus).
    box focus_;
    std::vector<int> focus_faces_;
    std::vector<unit_vector> focus_normals_;  // the planes' normals, both ways, when all are planes
    static constexpr signed char focus_part_unknown = -2, focus_part_untold = -1, focus_part_outside = 0,
                                 focus_part_inside = 1;
    mutable std::vector<signed char> focus_class_;
    mutable std::unique_ptr<box_tree> tree_;
};

// Whether another coedge of the coedge's ring lies in a single-sided face: a sheet's
// double-sided face hanging on a solid's edge does not partner it.
bool partnered_by_single_sided_face(COEDGE* coedge) {
    int guard = 0;
    for (COEDGE* c = coedge->partner(); c != nullptr && c != coedge && ++guard < 1000000; c = c->partner()) {
        LOOP* l = c->loop();
        if (l != nullptr && l->face() != nullptr && l->face()->sides() == SINGLE_SIDED) return true;
    }
    return false;
}

// Whether some single-sided face of the shell has a coedge along a curve without a partner in
// another single-sided face: an open sheet, which bounds no region. A point edge (an apex, the tip of an apple torus) has no partner and
// closes the shell there.
bool open_shell(SHELL* shell) {
    for (FACE* f = shell->first_face(); f != nullptr; f = f->next_face())
        for (LOOP* l = f->loop(); l != nullptr; l = l->next()) {
            if (f->sides() == DOUBLE_SIDED) break;
            bool open = false;
            walk_loop(l->start(), broken_ring_error(), [&](COEDGE* c) {
                const EDGE* e = c->edge();
                const bool point_edge = e == nullptr || e->geometry() == nullptr;
                open = !point_edge && !partnered_by_single_sided_face(c);
                return !open;
            });
            if (open) return true;
        }
    return false;
}

}  // namespace

point_containment point_in_shell(const position& point, SHELL* shell, int /*shell_type*/) {
    if (shell == nullptr) return point_unknown;
    return shell_query(shell).classify(point);
}

namespace {

// Whether the straight through p along a unit normal meets the face's surface again within d
// of p: never on a plane, and not while the surface's radii at p exceed 2d (sphere, cylinder
// or cone, ring torus). Spline surfaces are not judged.
bool surface_meets_normal_once(const surface& s, const position& p, double d) {
    switch (s.type()) {
        case plane_type: return true;
        case sphere_type: return static_cast<const sphere&>(s).radius() > 2.0 * d;
        case cone_type: {
            const cone& c = static_cast<const cone&>(s);
            const double radius = (vector(c.direction()) * (p - c.root_point())).len();
            return radius * std::fabs(c.cosine_angle()) > 2.0 * d;
        }
        case torus_type: {
            const torus& t = static_cast<const torus&>(s);
            return t.minor_radius() > 2.0 * d && t.major_radius() - t.minor_radius() > 2.0 * d;
        }
        default: return false;
    }
}

// The closed shells of a lump, each with its query; open shells bound nothing and are left out.
struct lump_query {
    std::vector<std::unique_ptr<shell_query>> shells;
    explicit lump_query(LUMP* lump) {
        for (SHELL* s = lump->shell(); s != nullptr; s = s->next())
            if (s->first_face() != nullptr && !open_shell(s)) shells.push_back(std::make_unique<shell_query>(s));
    }
    // Shells given by their faces, closed as the caller says (some seen as they were).
    lump_query(const body_containment_query::lump_faces& given, const faces_as_they_were* as_they_were) {
        for (const body_containment_query::shell_faces& faces : given)
            if (!faces.empty()) shells.push_back(std::make_unique<shell_query>(faces, as_they_were));
    }
    // Boundary or outside as soon as one closed shell says so, else inside (outside when no
    // closed shell is left).
    point_containment classify(const position& point) {
        for (auto& s : shells) {
            const point_containment c = s->classify(point);
            if (c != point_inside) return c;
        }
        return shells.empty() ? point_outside : point_inside;
    }
};

}  // namespace

point_containment point_in_lump(const position& point, LUMP* lump) {
    if (lump == nullptr) return point_unknown;
    return lump_query(lump).classify(point);
}

struct body_containment_query::shells {
    box bounds;
    const transf* transform = nullptr;
    transf inverse;
    std::vector<LUMP*> lumps;
    // The lumps given by their faces, in place of `lumps`.
    std::vector<body_containment_query::lump_faces> given;
    // Faces of `given` seen as they were.
    faces_as_they_were as_they_were;
    // Made when a point first reaches the lump, then kept for the batch.
    std::vector<std::unique_ptr<lump_query>> queries;
    // The region most points are asked in (body space; empty when none): see focus.
    box focus;
    // The classes by signs (convex_classes.hxx), tried when the query is asked about a second
    // point (a query of one point casts its rays alone; a point with its sides is three): null
    // when the body is not proven convex.
    int asked = 0;
    bool signs_tried = false;
    std::unique_ptr<convex_solid> signs;

    // The classes by signs, counting `points` questions.
    convex_solid* sign_classes(body_containment_query& owner, int points) {
        asked += points;
        if (!signs_tried && asked >= 2) {
            signs_tried = true;
            std::size_t count = 0;
            for (std::size_t i = 0; i < queries.size(); ++i) {
                owner.make_lump_query(i);
                for (const auto& shell : queries[i]->shells) count += shell->faces().size();
            }
            if (count > convex_solid::most_faces) return nullptr;  // not tried
            std::vector<gauged_face> faces;
            faces.reserve(count);
            for (const auto& query : queries)
                for (const auto& shell : query->shells)
                    for (const shell_face& f : shell->faces())
                        faces.push_back({f.geometry, f.reversed, f.bounds, f.face,
                                         f.as_it_was != nullptr ? &f.as_it_was->loops : nullptr});
            signs = convex_solid::prove(faces);
        }
        return signs.get();
    }

    // The point (in the body's space, within its box) against every lump, by rays.
    point_containment classify_by_rays(body_containment_query& owner, const position& local) {
        point_containment result = point_outside;
        for (std::size_t i = 0; i < queries.size(); ++i) {
            owner.make_lump_query(i);
            const point_containment c = queries[i]->classify(local);
            if (c == point_inside) return c;
            if (c == point_boundary) result = c;
        }
        return result;
    }

    // The point's class by signs, point_unknown when they leave it to the rays. The inner
    // region is inside (the proof finds it so, convex_classes.hxx).
    static point_containment classify_by_signs(const convex_solid& signs_of, const position& local) {
        switch (signs_of.classify(local)) {
            case convex_solid::sign_class::outside: return point_outside;
            case convex_solid::sign_class::inner: return signs_of.inner_class();
            case convex_solid::sign_class::undecided: break;
        }
        return point_unknown;
    }
};

void body_containment_query::make_lump_query(std::size_t i) {
    if (shells_->queries[i]) return;
    shells_->queries[i] = shells_->given.empty() ? std::make_unique<lump_query>(shells_->lumps[i])
                                                 : std::make_unique<lump_query>(shells_->given[i], &shells_->as_they_were);
    if (!shells_->focus.empty())
        for (auto& shell : shells_->queries[i]->shells) shell->set_focus(shells_->focus);
}

void body_containment_query::focus(const box& region) {
    if (empty() || region.empty() || !region.finite()) return;
    // The region in the body's space: the box of its corners taken there holds it.
    box local;
    if (shells_->transform != nullptr) {
        const position low = region.low(), high = region.high();
        for (int corner = 0; corner < 8; ++corner)
            local |= position(corner & 1 ? high.x() : low.x(), corner & 2 ? high.y() : low.y(),
                              corner & 4 ? high.z() : low.z()) *
                     shells_->inverse;
    } else {
        local = region;
    }
    shells_->focus = local;
    for (const auto& query : shells_->queries)
        if (query)
            for (auto& shell : query->shells) shell->set_focus(local);
}

bool body_containment_query::empty() const { return body_ == nullptr && shells_->given.empty(); }

body_containment_query::body_containment_query(const std::vector<lump_faces>& lumps)
    : body_containment_query(lumps, {}) {}

body_containment_query::body_containment_query(const std::vector<lump_faces>& lumps,
                                               const std::vector<const face_with_loops*>& as_they_were)
    : body_(nullptr), shells_(std::make_unique<shells>()) {
    shells_->given = lumps;
    for (const face_with_loops* f : as_they_were)
        if (f != nullptr && f->face != nullptr) shells_->as_they_were[f->face] = f;
    // Each face box holds its face with the margin resabs, as the body's box holds its lumps (a
    // face as it was, its box as it was).
    for (const lump_faces& lump : lumps)
        for (const shell_faces& shell : lump)
            for (FACE* f : shell) {
                const auto it = shells_->as_they_were.find(f);
                shells_->bounds |= it != shells_->as_they_were.end() ? it->second->bounds : get_face_box(f);
            }
    shells_->queries.resize(lumps.size());
}

body_containment_query::body_containment_query(BODY* body) : body_(body), shells_(std::make_unique<shells>()) {
    if (body == nullptr) return;
    if (body->transform() != nullptr) {
        shells_->transform = &body->transform()->transform();
        shells_->inverse = shells_->transform->inverse();
    }
    // The body's box holds every lump with the margin resabs.
    shells_->bounds = get_body_box(body);
    for (LUMP* l = body->lump(); l != nullptr; l = l->next()) shells_->lumps.push_back(l);
    shells_->queries.resize(shells_->lumps.size());
}

body_containment_query::~body_containment_query() = default;

point_containment body_containment_query::classify(const position& point) {
    if (empty()) return point_unknown;
    const position local = shells_->transform != nullptr ? point * shells_->inverse : point;
    if (shells_->bounds.empty() || !shells_->bounds.contains(local)) return point_outside;
    if (convex_solid* signs = shells_->sign_classes(*this, 1)) {
        const point_containment c = shells::classify_by_signs(*signs, local);
        if (c != point_unknown) return c;
    }
    return shells_->classify_by_rays(*this, local);
}

body_containment_query::point_with_sides body_containment_query::classify_with_sides(const position& point,
                                                                                     const unit_vector& normal,
                                                                                     double distance) {
    point_with_sides out;
    const vector step = distance * vector(normal);
    auto one_by_one = [&] {
        out.at = classify(point);
        out.ahead = classify(point + step);
        out.behind = classify(point - step);
        return out;
    };
    if (empty() || distance <= 0.0) return one_by_one();
    const position local = shells_->transform != nullptr ? point * shells_->inverse : point;
    vector local_step = shells_->transform != nullptr ? step * shells_->inverse : step;
    if (shells_->bounds.empty() || !shells_->bounds.enlarged(local_step.len()).contains(local)) {
        out.at = out.ahead = out.behind = point_outside;
        return out;
    }
    // A convex body classifies the three by signs where they lie off its surfaces' bands, and
    // the point on its boundary where it lies on one surface alone, deep inside the others.
    // The sides first: the point itself is asked only when both are decided.
    if (convex_solid* signs = shells_->sign_classes(*this, 3)) {
        point_with_sides by_signs;
        by_signs.ahead = shells::classify_by_signs(*signs, local + local_step);
        by_signs.behind = shells::classify_by_signs(*signs, local - local_step);
        if (by_signs.ahead != point_unknown && by_signs.behind != point_unknown) {
            by_signs.at = shells::classify_by_signs(*signs, local);
            if (by_signs.at == point_unknown && signs->on_boundary(local)) by_signs.at = point_boundary;
            if (by_signs.at != point_unknown) return by_signs;
        }
    }
    std::vector<const shell_face*> near;
    const shell_query* near_shell = nullptr;  // the shell of the first face near
    for (std::size_t i = 0; i < shells_->queries.size() && near.size() < 2; ++i) {
        make_lump_query(i);
        for (const auto& shell : shells_->queries[i]->shells) {
            const std::size_t before = near.size();
            shell->faces_near(local, local_step.len(), near);
            if (before == 0 && !near.empty()) near_shell = shell.get();
        }
    }
    if (near.empty()) {
        // Nothing bounds the body along the segment: its three points lie on one side.
        out.at = out.ahead = out.behind = classify(point);
        return out;
    }
    if (near.size() > 1) return one_by_one();
    // One face near: when the point lies inside it, the segment crosses the body's boundary there
    // once, leaving the material along the face's outward normal.
    const shell_face& f = *near.front();
    const par_pos uv = f.geometry->param(local);
    if ((f.geometry->eval_position(uv) - local).len() > resabs || !surface_meets_normal_once(*f.geometry, local, local_step.len()) ||
        near_shell->in_face(local, f, uv) != point_inside)
        return one_by_one();
    vector outward = f.geometry->eval_normal(uv);
    if (f.reversed) outward = -outward;
    const double cosine = outward % local_step / local_step.len();
    // A segment crossing at a shallow angle is classified point by point.
    constexpr double least_crossing_cosine = 0.5;
    if (std::fabs(cosine) < least_crossing_cosine) return one_by_one();
    out.at = point_boundary;
    out.ahead = cosine > 0.0 ? point_outside : point_inside;
    out.behind = cosine > 0.0 ? point_inside : point_outside;
    return out;
}

bool body_containment_query::on_boundary(const position& point) {
    if (empty()) return false;
    const position local = shells_->transform != nullptr ? point * shells_->inverse : point;
    if (shells_->bounds.empty() || !shells_->bounds.contains(local)) return false;
    // A point decided by signs lies farther than the band from every face.
    if (convex_solid* signs = shells_->sign_classes(*this, 0);
        signs != nullptr && signs->classify(local) != convex_solid::sign_class::undecided)
        return false;
    for (std::size_t i = 0; i < shells_->queries.size(); ++i) {
        make_lump_query(i);
        for (const auto& shell : shells_->queries[i]->shells)
            if (shell->on_boundary(local)) return true;
    }
    return false;
}

point_containment point_in_body(const position& point, BODY* body) {
    if (body == nullptr) return point_unknown;
    return body_containment_query(body).classify(point);
}
