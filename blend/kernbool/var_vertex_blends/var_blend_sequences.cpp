// Smooth sequences of variable-radius blends: the neighbour queries of ATTRIB_VAR_BLEND, the
// re-sequencing of neighbours before a blend is replaced, set_var_blends, and the ordering of
// edges into a smooth chain with the defining curve through it. Choices: docs/blending.md,
// "Variable-radius blends".
#include "rondix/var_blend_attrib.hxx"

#include <cmath>
#include <memory>
#include <vector>

#include "curvix/bs3_curve.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/const_round.hxx"
#include "rondix/vblend_attrib.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/options.hxx"
#include "solcore/spline_convert.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"

// Whether a chain's defining curve interpolates points of its edges (on) or joins
// approximations of their curves (off).
option_header drive_curve_c2_option("drive#_curve_c2", 1);

namespace {

bool trace(int level) { return blending_module_header.on(level); }

EDGE* owner_edge(const ATTRIB* a) { return a != nullptr && is_EDGE(a->owner()) ? static_cast<EDGE*>(a->owner()) : nullptr; }

ATTRIB_VAR_BLEND* var_blend_on(const ENTITY* e) {
    ATTRIB_FFBLEND* a = find_ffblend(e);
    return is_ATTRIB_VAR_BLEND(a) ? static_cast<ATTRIB_VAR_BLEND*>(a) : nullptr;
}

// The unit direction of the edge at its start or end.
unit_vector edge_end_direction(EDGE* e, bool at_start) { return at_start ? edge_start_dir(e) : edge_end_dir(e); }
double edge_end_curvature(EDGE* e, bool at_start) { return (at_start ? edge_start_curv(e) : edge_end_curv(e)).len(); }

}  // namespace

// ---- neighbours ----------------------------------------------------------------------------

VERTEX* ATTRIB_VAR_BLEND::end_vertex(int at_start) const {
    EDGE* e = owner_edge(this);
    if (e == nullptr) return nullptr;
    return at_start ? e->start() : e->end();
}

EDGE* next_edge_round_face(EDGE* edge, int at_start, int left_side) {
    if (edge == nullptr || edge->coedge() == nullptr) return nullptr;
    COEDGE* c = edge->coedge();
    bool forward = c->sense() == FORWARD;
    if (left_side ? !forward : forward) c = c->partner();
    if (c == nullptr) return nullptr;
    COEDGE* n = left_side ? (at_start ? c->previous() : c->next()) : (at_start ? c->next() : c->previous());
    return n != nullptr ? n->edge() : nullptr;
}

ATTRIB_FFBLEND* ATTRIB_VAR_BLEND::find_next_blend(int at_start, int left_side, int* nb_at_start, int* nb_left) {
    // The outputs are always written: -1 when the neighbour shares no face with this blend.
    if (nb_at_start != nullptr) *nb_at_start = -1;
    if (nb_left != nullptr) *nb_left = -1;
    EDGE* e2 = next_edge_round_face(owner_edge(this), at_start, left_side);
    ATTRIB_FFBLEND* a = e2 != nullptr ? find_ffblend(e2) : nullptr;
    if (a == nullptr) return nullptr;
    FACE* f = left_side ? left_face() : right_face();
    VERTEX* v = end_vertex(at_start);
    if (f != nullptr && f == a->left_face()) {
        if (nb_left != nullptr) *nb_left = 1;
        if (nb_at_start != nullptr) *nb_at_start = v == e2->start();
    } else if (f != nullptr && f == a->right_face()) {
        if (nb_left != nullptr) *nb_left = 0;
        if (nb_at_start != nullptr) *nb_at_start = v == e2->end();
    }
    return a;
}

EDGE* next_edge_round_vertex(VERTEX* v, EDGE* e) {
    if (v == nullptr) return nullptr;
    if (e == nullptr) return v->edge(0);
    if (e->start() != v && e->end() != v) return nullptr;
    COEDGE* c = e->coedge();
    if (c == nullptr) return nullptr;
    if (c->start() != v) c = c->partner();
    if (c == nullptr || c->start() != v || c->previous() == nullptr) return nullptr;
    return c->previous()->edge();
}

ATTRIB_FFBLEND* ATTRIB_VAR_BLEND::find_next_smooth_blend(int at_start, int* nb_at_start) {
    VERTEX* v = end_vertex(at_start);
    if (v == nullptr) return nullptr;
    if (ATTRIB_VBLEND* vb = find_vblend_attrib(v); vb != nullptr && !vb->is_bi_blend()) return nullptr;
    EDGE* e = owner_edge(this);
    unit_vector t0 = edge_end_direction(e, at_start != 0);
    double r = eval_end_radius(at_start);
    int that_at_start = 0;
    // The walk round v is bounded by the edges there: it ends back at e or at an open fan.
    int bound = v->count_edges() + 1;
    for (EDGE* s = next_edge_round_vertex(v, e); s != nullptr && s != e && bound-- > 0;
         s = next_edge_round_vertex(v, s)) {
        that_at_start = s->start() == v;
        if (nb_at_start != nullptr) *nb_at_start = that_at_start;
        unit_vector t1 = edge_end_direction(s, that_at_start != 0);
        if (trace(30)) {
            vorn_printf("\n++++++++++++++++++\n\tthat_edge (param=%g)", that_at_start ? s->start_param() : s->end_param());
            debug_pointer(s);
            vorn_printf(" geometry ");
            debug_pointer(s->geometry());
            if (s->geometry() != nullptr && s->geometry()->has_equation()) {
                vorn_printf("\n\teqn ");
                s->geometry()->equation().debug("", debug_file_ptr);
                vorn_printf("\n");
            }
        }
        if ((t0 * t1).len() > 20.0 * resnor) continue;
        ATTRIB_FFBLEND* a = find_ffblend(s);
        double r_other = 0.0;
        if (is_ATTRIB_CONST_ROUND(a)) {
            r_other = static_cast<ATTRIB_CONST_ROUND*>(a)->radius();
        } else if (is_ATTRIB_VAR_BLEND(a)) {
            auto* va = static_cast<ATTRIB_VAR_BLEND*>(a);
            r_other = va->eval_end_radius(that_at_start);
            // Met end to end, the neighbour runs the other way: it is compared as if reversed,
            // and left as it is.
            if (same_blend(va, /*other_reversed=*/at_start == that_at_start)) return a;
        } else {
            continue;
        }
        if (std::fabs(r_other - r) <= resabs) return a;
    }
    return nullptr;
}

int ATTRIB_VAR_BLEND::vtx_is_blended(int at_start) const { return find_vblend_attrib(end_vertex(at_start)) != nullptr; }

int ATTRIB_VAR_BLEND::is_bi_blend(int at_start) {
    int nb = 0;
    return find_next_smooth_blend(at_start, &nb) != nullptr;
}

// ---- sequences -----------------------------------------------------------------------------

namespace {

// The edges of a's sequence from `edge` on in direction dir, up to `stop`; a closed ring that
// never meets `stop` ends where it comes back to an edge already collected.
void collect_sequence_edges(ATTRIB_VAR_BLEND* a, EDGE* edge, int dir, EDGE* stop, ENTITY_LIST& list) {
    while (a != nullptr && edge != nullptr && list.lookup(edge) < 0) {
        list.add(edge);
        if (edge == stop) return;
        int across_start = (dir == 0) != (a->edge_sense() == 1);
        int nb = 0;
        ATTRIB_FFBLEND* next = a->find_next_smooth_blend(across_start, &nb);
        if (!is_ATTRIB_VAR_BLEND(next) || !is_EDGE(next->owner())) return;
        a = static_cast<ATTRIB_VAR_BLEND*>(next);
        edge = static_cast<EDGE*>(a->owner());
    }
}

void resequence(ATTRIB_VAR_BLEND* from, int dir, EDGE* stop) {
    ENTITY_LIST edges;
    collect_sequence_edges(from, static_cast<EDGE*>(from->owner()), dir, stop, edges);
    CURVE* curve = nullptr;
    EDGE* first = nullptr;
    EDGE* last = nullptr;
    smooth_edges_to_curve(edges, curve, first, last);
    edges.init();
    for (ENTITY* e = edges.next(); e != nullptr; e = edges.next())
        if (ATTRIB_VAR_BLEND* v = var_blend_on(e)) v->set_new_sequence(first, last, curve);
    if (curve != nullptr && curve->use_count() == 0) curve->lose();
}

}  // namespace

void ATTRIB_VAR_BLEND::update_sequence_for_lose() {
    EDGE* e = owner_edge(this);
    if (e == nullptr) return;
    EDGE* s0 = edge_seq_start();
    EDGE* s1 = edge_seq_end();
    int nb = 0;
    if (s0 != e) {
        ATTRIB_FFBLEND* n = find_next_smooth_blend(edge_sense_ == 0 ? 1 : 0, &nb);
        if (is_ATTRIB_VAR_BLEND(n) && is_EDGE(n->owner())) resequence(static_cast<ATTRIB_VAR_BLEND*>(n), 0, s0);
    }
    if (s1 != e) {
        ATTRIB_FFBLEND* n = find_next_smooth_blend(edge_sense_ == 0 ? 0 : 1, &nb);
        if (is_ATTRIB_VAR_BLEND(n) && is_EDGE(n->owner())) resequence(static_cast<ATTRIB_VAR_BLEND*>(n), 1, s1);
    }
}

void ATTRIB_VAR_BLEND::set_new_sequence(EDGE* first, EDGE* last, CURVE* curve) {
    backup();
    first_edge_ = first;
    last_edge_ = last;
    if (curve != def_curve_) {
        if (curve != nullptr) curve->add();
        if (def_curve_ != nullptr) def_curve_->remove();
        def_curve_ = curve;
    }
    set_edge_sense();
    set_v_range(base_v_range());
}

namespace {
void spread_radius_along_chains(const ENTITY_LIST& edges, double r0, double r1);
}  // namespace

void set_var_blends(const ENTITY_LIST& edges, double r0, double r1, double setback_at_start, double setback_at_end,
                    CURVE* def_curve, EDGE* first, EDGE* last) {
    auto* prototype = new ATTRIB_VAR_BLEND(nullptr, def_curve, nullptr, setback_at_start, setback_at_end, nullptr,
                                           nullptr, first, last, 0.0, 0.0, 0, 0);
    try {
        prototype->set_radius(two_ends, r0, r1);
        edges.init();
        for (ENTITY* e = edges.next(); e != nullptr; e = edges.next())
            if (ATTRIB_VAR_BLEND* old = var_blend_on(e)) old->update_sequence_for_lose();
        prototype->set_ffblends(edges);
    } catch (...) {
        prototype->lose();
        throw;
    }
    prototype->lose();
    // Without a defining curve and sequence ends each edge is a blend of its own: the edges of
    // one smooth chain share the radius out along the chain instead of each running r0 to r1.
    if (def_curve == nullptr && first == nullptr && last == nullptr) spread_radius_along_chains(edges, r0, r1);
    edges.init();
    for (ENTITY* e = edges.next(); e != nullptr; e = edges.next()) {
        if (ATTRIB_VAR_BLEND* v = var_blend_on(e)) {
            v->set_edge_sense();
            v->set_v_range(v->base_v_range());
            v->fixup_existing_blends();
        }
    }
}

// ---- smooth chains -------------------------------------------------------------------------

int directions_smooth(const unit_vector& a, const unit_vector& b, double kappa) {
    double x = (a * b).len();
    if (x < resnor) return 1;
    if (kappa == 0.0) return 0;
    return std::sqrt(2.0 * resabs * std::fabs(kappa)) > x;
}

double chain_fit_tolerance(EDGE* const* edges, int n) {
    option_header* option = find_option("fitol_curve_interp");
    double v = option != nullptr ? option->real_value() : -1.0;
    if (v < 0.0) return resfit;
    if (v > 0.0) return v > 10.0 * resabs ? v : 10.0 * resabs;
    double length = 0.0;
    for (int i = 0; i < n; ++i) {
        EDGE* e = edges[i];
        if (e == nullptr || e->geometry() == nullptr || !e->geometry()->has_equation()) continue;
        double sign = e->sense() == REVERSED ? -1.0 : 1.0;
        length += std::fabs(e->geometry()->equation().length(sign * e->start_param(), sign * e->end_param()));
    }
    double tol = length * resfit;
    return tol < 10.0 * resabs ? 10.0 * resabs : tol;
}

namespace {

struct smooth_chain {
    std::vector<EDGE*> edges;
    std::vector<int> senses;  // 1 when the chain runs from the edge's end to its start
};

// Whether e joins the chain at vertex `at` after (or before) edge s met there with its end
// (s_at_start false) or start: e's end at `at` is e's start when e_at_start.
bool joins(EDGE* s, bool s_at_start, EDGE* e, bool e_at_start) {
    double kappa = std::max(edge_end_curvature(s, s_at_start), edge_end_curvature(e, e_at_start));
    return directions_smooth(edge_end_direction(s, s_at_start), edge_end_direction(e, e_at_start), kappa) != 0;
}

// Grows one end of the chain from `tip` (with its sense) while an unused edge of the pool joins
// it smoothly; `ahead` grows the chain's end (an edge leaving the leading vertex joins with
// sense 0), otherwise its start (an edge arriving at the trailing vertex joins with sense 0).
// The grown edges are appended in the order met.
void grow_chain(const std::vector<EDGE*>& pool, std::vector<bool>& used, EDGE* tip, int tip_sense, bool ahead,
                std::vector<EDGE*>& edges, std::vector<int>& senses) {
    for (bool grew = true; grew;) {
        grew = false;
        bool tip_at_start = (tip_sense == 1) == ahead;
        VERTEX* joint = tip_at_start ? tip->start() : tip->end();
        for (std::size_t i = 0; i < pool.size() && !grew; ++i) {
            if (used[i]) continue;
            EDGE* e = pool[i];
            // The end of e that the chain's direction reaches first is tested first.
            bool near_start = ahead;
            int sense = -1;
            if ((near_start ? e->start() : e->end()) == joint && joins(tip, tip_at_start, e, near_start)) sense = 0;
            else if ((near_start ? e->end() : e->start()) == joint && joins(tip, tip_at_start, e, !near_start))
                sense = 1;
            if (sense < 0) continue;
            used[i] = true;
            edges.push_back(e);
            senses.push_back(sense);
            tip = e;
            tip_sense = sense;
            grew = true;
        }
    }
}

smooth_chain order_smooth_chain(const ENTITY_LIST& list) {
    std::vector<EDGE*> pool;
    list.init();
    for (ENTITY* e = list.next(); e != nullptr; e = list.next())
        if (is_EDGE(e)) pool.push_back(static_cast<EDGE*>(e));
    smooth_chain chain;
    if (pool.empty()) return chain;
    std::vector<bool> used(pool.size(), false);
    used[0] = true;
    std::vector<EDGE*> forward{pool[0]};
    std::vector<int> forward_senses{0};
    grow_chain(pool, used, pool[0], 0, /*ahead=*/true, forward, forward_senses);
    std::vector<EDGE*> backward;
    std::vector<int> backward_senses;
    grow_chain(pool, used, pool[0], 0, /*ahead=*/false, backward, backward_senses);
    for (std::size_t i = backward.size(); i-- > 0;) {
        chain.edges.push_back(backward[i]);
        chain.senses.push_back(backward_senses[i]);
    }
    chain.edges.insert(chain.edges.end(), forward.begin(), forward.end());
    chain.senses.insert(chain.senses.end(), forward_senses.begin(), forward_senses.end());
    return chain;
}

bool same_unit_direction(const unit_vector& a, const unit_vector& b, double tol) {
    return a % b > tol && (a * b).len() < tol;
}

// The curve of one edge of the chain in the chain's direction, and its parameters at the
// chain's entry to and exit from the edge.
curve* chain_piece(EDGE* e, int sense, double& t0, double& t1) {
    bool reversed = (e->sense() == REVERSED) != (sense == 1);
    curve* c = e->geometry()->trans_curve(nullptr, reversed ? 1 : 0);
    t0 = sense == 0 ? e->start_param() : -e->end_param();
    t1 = sense == 0 ? e->end_param() : -e->start_param();
    return c;
}

// Visits each edge's curve in the chain's direction with its entry and exit parameters, and
// gives the chain's first derivatives at its start (d0) and end (d1).
template <class Visit>
void for_each_chain_piece(const smooth_chain& chain, vector& d0, vector& d1, Visit visit) {
    int n = static_cast<int>(chain.edges.size());
    for (int i = 0; i < n; ++i) {
        double t0 = 0, t1 = 0;
        curve* c = chain_piece(chain.edges[i], chain.senses[i], t0, t1);
        if (i == 0) d0 = c->eval_deriv(t0);
        if (i == n - 1) d1 = c->eval_deriv(t1);
        visit(*c, t0, t1);
        delete c;
    }
}

// Each open smooth chain of two or more of the edges gets the radius running linearly in arc
// length from r0 at the chain's start (the chain runs along the first listed edge of it) to r1
// at its end: each edge's blend takes the chain's radius at its own two vertices
// (docs/blending.md, "Variable-radius blends"). A closed chain, which cannot come back to its
// start radius, and a lone edge keep r0 to r1 on each edge.
void spread_radius_along_chains(const ENTITY_LIST& edges, double r0, double r1) {
    ENTITY_LIST left;
    edges.init();
    for (ENTITY* e = edges.next(); e != nullptr; e = edges.next())
        if (is_EDGE(e) && var_blend_on(e) != nullptr) left.add(e);
    while (left.iteration_count() > 0) {
        smooth_chain chain = order_smooth_chain(left);
        for (EDGE* e : chain.edges) left.remove(e);
        const std::size_t n = chain.edges.size();
        if (n < 2) continue;
        VERTEX* chain_start = chain.senses.front() == 0 ? chain.edges.front()->start() : chain.edges.front()->end();
        VERTEX* chain_end = chain.senses.back() == 0 ? chain.edges.back()->end() : chain.edges.back()->start();
        if (chain_start == chain_end) continue;
        std::vector<double> lengths(n, 0.0);
        double total = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            double t0 = 0.0, t1 = 0.0;
            std::unique_ptr<curve> c(chain_piece(chain.edges[i], chain.senses[i], t0, t1));
            lengths[i] = std::fabs(c->length(t0, t1));
            total += lengths[i];
        }
        if (!(total > resabs)) continue;
        double reached = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double entry = r0 + (r1 - r0) * reached / total;
            reached += lengths[i];
            const double exit = i + 1 == n ? r1 : r0 + (r1 - r0) * reached / total;
            // The blend's own radius runs along its edge, from the edge's start.
            const bool along = chain.senses[i] == 0;
            var_blend_on(chain.edges[i])->set_radius(two_ends, along ? entry : exit, along ? exit : entry);
        }
    }
}

bs3_curve interpolated_chain(const smooth_chain& chain, vector& d0, vector& d1) {
    std::vector<position> points;
    points.reserve(4 * chain.edges.size() + 1);
    for_each_chain_piece(chain, d0, d1, [&](const curve& c, double t0, double t1) {
        for (int q = 0; q < 4; ++q) points.push_back(c.eval_position(t0 + (t1 - t0) * q / 4.0));
    });
    EDGE* tail = chain.edges.back();
    points.push_back(chain.senses.back() == 0 ? tail->end_pos() : tail->start_pos());
    unit_vector u0(d0), u1(d1);
    return bs3_curve_interp(static_cast<int>(points.size()), points.data(), &u0, &u1, 0.0);
}

bs3_curve joined_chain(const smooth_chain& chain, vector& d0, vector& d1) {
    double tol = chain_fit_tolerance(chain.edges.data(), static_cast<int>(chain.edges.size()));
    bs3_curve joined = nullptr;
    for_each_chain_piece(chain, d0, d1, [&](const curve& c, double t0, double t1) {
        bs3_curve piece = bs3_curve_make_cur(c, t0, t1, tol);
        if (piece == nullptr) return;
        if (joined == nullptr) {
            bs3_curve_reparam(piece, 0.0, t1 - t0);
            joined = piece;
            return;
        }
        // A piece that cannot be joined is left out.
        bs3_curve longer = bs3_curve_connect(joined, piece, tol);
        bs3_curve_delete(piece);
        if (longer != nullptr) {
            bs3_curve_delete(joined);
            joined = longer;
        }
    });
    return joined;
}

CURVE* fit_chain_curve(const smooth_chain& chain) {
    int n = static_cast<int>(chain.edges.size());
    if (n < 1) return nullptr;
    for (EDGE* e : chain.edges)
        if (e->geometry() == nullptr || !e->geometry()->has_equation()) return nullptr;
    if (n == 1) {
        EDGE* e = chain.edges[0];
        curve* c = e->geometry()->trans_curve(nullptr, e->sense() == REVERSED ? 1 : 0);
        if (!c->periodic()) c->limit(e->param_range());
        CURVE* result = make_curve(*c);
        delete c;
        return result;
    }
    vector d0, d1;
    bs3_curve bs = drive_curve_c2_option.on() ? interpolated_chain(chain, d0, d1) : joined_chain(chain, d0, d1);
    if (bs == nullptr) return nullptr;
    EDGE* head = chain.edges.front();
    EDGE* tail = chain.edges.back();
    VERTEX* first_vertex = chain.senses.front() == 0 ? head->start() : head->end();
    VERTEX* last_vertex = chain.senses.back() == 0 ? tail->end() : tail->start();
    if (first_vertex == last_vertex && same_unit_direction(unit_vector(d0), unit_vector(d1), resnor))
        bs3_curve_set_periodic(bs);
    intcurve ic(bs);
    return make_curve(ic);
}

}  // namespace

void smooth_edges_to_curve(const ENTITY_LIST& edges, CURVE*& curve, EDGE*& first, EDGE*& last) {
    curve = nullptr;
    first = last = nullptr;
    if (edges.count() == 0) return;
    smooth_chain chain = order_smooth_chain(edges);
    if (chain.edges.empty()) return;
    curve = fit_chain_curve(chain);
    first = chain.edges.front();
    last = chain.edges.back();
}
