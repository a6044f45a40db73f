// Ordering the spokes at a graph vertex by angle about a normal, measured from a datum
// direction, with near ties broken by curvature (docs/booleans.md, "Body editing").
#include "coedge_sequencing.hxx"

#include <cmath>
#include <cstdio>
#include <unordered_set>
#include <vector>

#include "graph_spokes.hxx"
#include "setrix/boolean_errors.hxx"
#include "setrix/intersection_coedge_attrib.hxx"
#include "non_zero_genus.hxx"
#include "pinch_points.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/attrib.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"

using namespace graph_spokes;

namespace {

// The rounded π of the ordering: every angle forced to an end of the range is exactly ±pi_ish.
constexpr double pi_ish = rounded_half_turn;
// Coarse angular tolerance: spokes closer than this are near ties.
constexpr double a_tol = pi_ish / 1000.0;

double f_min() { return resnor * pi_ish; }
// The fine tolerance of two spokes: the angle below which curves of these curvatures cannot be
// told apart by their directions within resabs.
double f_tol(double k1, double k2) { return std::max(std::sqrt(2.0 * resabs * std::fabs(k1 - k2)), f_min()); }

void trace_vector(const char* title, const vector& v, const char* after) {
    if (tracing()) std::fprintf(debug_file_ptr, "%s%g %g %g%s", title, v.x(), v.y(), v.z(), after);
}

// The arriving coedge of a spoke: the first coedge of its ring after it, of the other sense,
// that has a next coedge. A spoke without one cannot be followed round the vertex.
COEDGE* arriving(COEDGE* leaving) {
    COEDGE* a = arriving_or_null(leaving);
    if (a == nullptr) sys_error(boolean_error_code(BAD_COEDGE_RING));
    return a;
}
COEDGE* next_spoke(COEDGE* leaving) { return arriving(leaving)->next(); }

// Walks the spokes after `from` up to `last` and returns the first candidate of the chunk of
// `body_coedge`, or null on reaching last. A cycle that does not come back to last is broken.
COEDGE* next_candidate(COEDGE* from, COEDGE* last, COEDGE* body_coedge, const char* ignoring) {
    std::unordered_set<const COEDGE*> seen;
    for (COEDGE* c = from; c != last; c = next_spoke(c)) {
        if (c == nullptr || !seen.insert(c).second) sys_error(boolean_error_code(BAD_COEDGE_RING));
        EDGE* e = c->edge();
        if (!is_edge_coedge(c) && body_coedge_of(c) == body_coedge && !point_edge(e)) return c;
        if (tracing()) {
            trace_pointer(ignoring, c, " edge ");
            trace_pointer("", e, "\n");
        }
    }
    return nullptr;
}

struct angle_record {
    double angle = 0.0;
    bool curvature_known = false;
    double curvature = 0.0;
};

void trace_record(const angle_record& r) {
    if (!tracing()) return;
    auto shown = [](double v) { return std::fabs(v) < resnor ? 0.0 : v; };
    std::fprintf(debug_file_ptr, "angle %g", shown(r.angle));
    if (r.curvature_known) std::fprintf(debug_file_ptr, " [%g]", shown(r.curvature));
    std::fprintf(debug_file_ptr, "\n");
}

// The angular frame of one chunk.
struct frame {
    unit_vector n, x, y;
    double datum_curvature = 0.0;
    bool cusp = true;
    double theta(const vector& t) const { return std::atan2(t % y, t % x); }
    double curvature(COEDGE* c) const { return (coedge_start_curv(c) * n) % x; }
    // Near-tie curvature of a spoke: its curvature's turn about the normal along it.
    double tie_curvature(COEDGE* c) const { return (n * coedge_start_curv(c)) % coedge_start_dir(c); }
};

// A spoke leaving along the datum goes to one end of the order: after all others without a
// cusp at the vertex; with one, by its curvature against the datum's.
void adjust_at_datum(angle_record& r, COEDGE* c, const frame& f) {
    if (!(r.angle + pi_ish < a_tol || pi_ish - r.angle < a_tol)) return;
    r.curvature = f.curvature(c);
    r.curvature_known = true;
    const double fine = f_tol(r.curvature, f.datum_curvature);
    if (!(r.angle + pi_ish < fine || pi_ish - r.angle < fine)) return;
    if (!f.cusp) {
        r.angle = pi_ish;
    } else if (r.curvature > f.datum_curvature + resnor) {
        r.angle = -pi_ish;
    } else if (r.curvature < f.datum_curvature - resnor) {
        r.angle = pi_ish;
    } else {
        sys_error(boolean_error_code(OSCULATING_CURVES));
    }
}

frame make_frame(COEDGE* datum, COEDGE* body_coedge, const unit_vector& normal, COEDGE* first) {
    frame f;
    const unit_vector d = coedge_start_dir(datum);
    if (!is_null_ref(normal)) {
        f.n = normal;
    } else {
        ATTRIB_INTCOED* a = intcoed(first);
        FACE* face = a != nullptr ? a->face() : nullptr;
        if (face == nullptr) sys_error(boolean_error_code(NO_FACE_NORMAL));
        f.n = coedge_start_outdir(datum, face);
    }
    f.y = normalise(-vector(d) * vector(f.n));
    f.x = normalise(vector(f.n) * vector(f.y));
    f.datum_curvature = f.curvature(datum);
    const bool degenerate = point_edge(datum->edge());
    if (body_coedge != nullptr && !degenerate && datum->previous() != nullptr) {
        const vector e = coedge_end_dir(datum->previous());
        const double off = (e - vector(f.x)).len();
        if (off >= a_tol) {
            f.cusp = false;
        } else {
            const double k_previous = (coedge_end_curv(datum->previous()) * f.n) % f.x;
            f.cusp = off < f_tol(f.datum_curvature, k_previous);
        }
    }
    if (tracing()) {
        trace_vector("\tabout normal ", f.n, "\n");
        trace_vector("\tdatum axes (", f.x, ")");
        trace_vector(" and (", f.y, ")\n");
        trace_pointer("\tdatum edge ", datum->edge(), "");
        std::fprintf(debug_file_ptr, " angle %g curvature %g\n", pi_ish, f.datum_curvature);
    }
    return f;
}

// Whether the insertion walk stops in front of record r for a spoke at angle theta: a near
// tie is settled by curvature, and two spokes that agree in both cannot be ordered.
bool stops_before(angle_record& mine, COEDGE* c, angle_record& r, COEDGE* s, const frame& f) {
    if (!(mine.angle < r.angle + a_tol)) return false;
    if (!mine.curvature_known) mine = {mine.angle, true, f.tie_curvature(c)};
    if (!r.curvature_known) r = {r.angle, true, f.tie_curvature(s)};
    const double fine = f_tol(mine.curvature, r.curvature);
    if (mine.angle <= r.angle - fine) return true;
    if (mine.angle < r.angle + fine) {
        if (mine.curvature < r.curvature - resnor) return true;
        if (mine.curvature < r.curvature + resnor) sys_error(boolean_error_code(OSCULATING_CURVES));
    }
    return false;
}

void clear_body_coedge(COEDGE* c, const char* title) {
    ATTRIB_INTCOED* a = intcoed(c);
    if (tracing()) {
        trace_pointer(title, c, " (attrib ");
        trace_pointer("", a, ")\n");
    }
    if (a != nullptr) a->set_body_coedge(nullptr);
}

// The sequence of one chunk: spokes from first, with their records in step.
struct chunk {
    COEDGE* first;
    COEDGE* last;
    COEDGE* latest;  // the last spoke sequenced
    std::vector<angle_record> records;
};

// Takes the candidate's spoke out of the cycle and puts it in its place in the sequence.
// Returns the spoke after the candidate's old place.
COEDGE* insert_spoke(chunk& k, COEDGE* c, const frame& f) {
    angle_record mine{f.theta(coedge_start_dir(c))};
    adjust_at_datum(mine, c, f);
    if (tracing()) {
        trace_pointer("\t\tcoedge ", c, " direction (");
        trace_vector("", coedge_start_dir(c), ") ");
        trace_record(mine);
    }
    COEDGE* a = arriving(c);
    COEDGE* q = a->next();
    q->set_previous(c->previous());
    c->previous()->set_next(q);

    COEDGE* s = k.first;
    size_t index = 0;
    while (index < k.records.size() && k.records[index].angle - a_tol < mine.angle) {
        if (stops_before(mine, c, k.records[index], s, f)) break;
        COEDGE* after = next_spoke(s);
        const bool was_latest = s == k.latest;
        s = after;
        ++index;
        if (was_latest) {
            k.latest = c;
            break;
        }
    }
    s->previous()->set_next(c);
    c->set_previous(s->previous());
    s->set_previous(a);
    a->set_next(s);
    if (s == k.first && c != k.latest) {
        clear_body_coedge(k.first, "\tblank out body_coedge for first coedge ");
        if (k.last == k.first) {
            if (q == k.last) q = c;
            k.last = c;
        }
        k.first = c;
    } else {
        clear_body_coedge(c, "\tblank out body_coedge for coedge ");
    }
    k.records.insert(k.records.begin() + static_cast<long>(index), mine);
    return q;
}

void trace_sequence(const chunk& k) {
    if (!tracing()) return;
    trace("Final sequence :\n");
    COEDGE* c = k.first;
    for (const angle_record& r : k.records) {
        trace_pointer("\tcoedge ", c, " (edge ");
        trace_pointer("", c->edge(), ") ");
        trace_record(r);
        c = next_spoke(c);
    }
}

// Makes the vertex name the edge of the new first spoke, and that edge the spoke.
void reset_vertex_pointer(VERTEX* v, COEDGE* old_first, COEDGE* spoke, COEDGE* printed) {
    if (tracing()) {
        trace_pointer("\tresetting vertex pointer to edge ", spoke->edge(), ", coedge ");
        trace_pointer("", printed, "\n");
    }
    if (v->edge_linked(old_first->edge())) v->delete_edge(old_first->edge());
    v->add_edge(spoke->edge());
    spoke->edge()->set_coedge(spoke);
}

}  // namespace

COEDGE* sequence_coedges(COEDGE* datum, COEDGE* body_coedge, const unit_vector& normal, COEDGE* first,
                         COEDGE* last, ENTITY_LIST& branches) {
    COEDGE* candidate = next_candidate(next_spoke(first), last, body_coedge, "\t\tignoring coedge ");
    if (candidate == nullptr) return first;
    if (!is_null_ref(branches)) {
        branches.add(datum->start());
        trace_pointer("\tentering vertex ", datum->start(), " in branch vertex list\n", 35);
    } else {
        trace("\tNULL branch vertex list\n", 35);
    }
    if (point_edge(datum->edge())) datum = first;
    const frame f = make_frame(datum, body_coedge, normal, first);
    chunk k{first, last, first, {}};
    angle_record own{first == datum ? -pi_ish : f.theta(coedge_start_dir(first))};
    if (first != datum) adjust_at_datum(own, first, f);
    if (tracing()) {
        trace_pointer("\t\tedge ", first->edge(), " direction (");
        trace_vector("", coedge_start_dir(first), ") ");
        trace_record(own);
    }
    k.records.push_back(own);
    // Every candidate moves once; the bound catches a cycle that keeps offering spokes.
    const int bound = 4 * first->start()->count_edges() + 1000;
    for (int moved = 0; candidate != nullptr; ++moved) {
        if (moved > bound) sys_error(boolean_error_code(BAD_COEDGE_RING));
        COEDGE* q = insert_spoke(k, candidate, f);
        candidate = next_candidate(q, k.last, body_coedge, "\t\tignoring edge ");
    }
    trace_sequence(k);
    raise_if_interrupted();
    return k.first;
}

COEDGE* sequence_coedge_chunk(COEDGE* datum, COEDGE* first, COEDGE* last, ENTITY_LIST& branches) {
    if (tracing()) {
        trace_pointer("\tsequence_coedge_chunk:\n\t\tdatum coedge and edge ", datum, "  ");
        trace_pointer("", datum != nullptr ? datum->edge() : nullptr, "\n\t\tfirst coedge and edge ");
        trace_pointer("", first, "  ");
        trace_pointer("", first->edge(), "\n\t\tlast coedge and edge ");
        trace_pointer("", last, "  ");
        trace_pointer("", last->edge(), "\n");
    }
    COEDGE* body_coedge = body_coedge_of(first);
    if (datum == nullptr) {
        if (body_coedge != nullptr) sys_error(boolean_error_code(NULL_DATUM_COEDGE));
        datum = first;
    }
    // At a pinch point the face has no normal: the chunk's spokes, all on its corner's sheet,
    // are ordered about that sheet's.
    pinch_point pinch;
    if (body_coedge != nullptr && body_coedge->loop() != nullptr && body_coedge->loop()->face() != nullptr &&
        first->start()->geometry() != nullptr && in_working_space(body_coedge->loop()->face()) &&
        find_pinch_point(body_coedge->loop()->face(), first->start()->geometry()->coords(), pinch)) {
        if (const int sheet = sheet_of_leaving_coedge(pinch, body_coedge); sheet >= 0) {
            trace("	pinch point: ordering about the corner's sheet\n");
            return sequence_coedges(datum, body_coedge, sheet_normal(pinch, sheet), first, last, branches);
        }
    }
    return sequence_coedges(datum, body_coedge, NULL_REF, first, last, branches);
}

COEDGE* sequence_isolated_vertex(COEDGE* c, ATTRIB_INTCOED* attrib) {
    if (tracing()) {
        trace("\tsequence_isolated_vertex:\n");
        trace_pointer("\t\tfirst coedge and edge ", c, " ");
        trace_pointer("", c->edge(), "\n");
    }
    COEDGE *sp = nullptr, *sn = nullptr, *on = nullptr, *op = nullptr;
    for (COEDGE* x : partner_ring(c)) {
        const bool same = x->sense() == c->sense();
        if (x->previous() != nullptr) (same ? sp : op) = x;
        if (x->next() != nullptr) (same ? sn : on) = x;
    }
    if (sp != c || sn == nullptr || on == nullptr || op == nullptr) sys_error(boolean_error_code(SINGLE_COEDGE));
    auto take_over_next = [](COEDGE* taker, COEDGE* giver) {
        taker->set_next(giver->next());
        giver->next()->set_previous(taker);
        giver->set_next(nullptr);
    };
    if (sn != c) take_over_next(c, sn);
    if (on != op) take_over_next(op, on);
    if (attrib == nullptr || attrib->body_entity() == nullptr) std::swap(c, op);
    if (op->next() == op) return c;
    if (c->next() == c) {
        c->set_next(op->next());
        c->set_previous(op->previous());
        op->next()->set_previous(c);
        op->previous()->set_next(c);
    } else {
        COEDGE* old_next = c->next();
        op->previous()->set_next(old_next);
        old_next->set_previous(op->previous());
        c->set_next(op->next());
        op->next()->set_previous(c);
    }
    op->set_next(op);
    op->set_previous(op);
    return c;
}

void sequence_vertex(VERTEX* v, ENTITY_LIST& branches) {
    assign_pinch_point_corners(v);
    EDGE* listed = v->edge();
    COEDGE* s0 = listed != nullptr ? find_in_partner_ring(listed->coedge(), false, [v](COEDGE* x) {
        return x->start() == v && x->previous() != nullptr;
    })
                                   : nullptr;
    if (s0 == nullptr) sys_error(boolean_error_code(BAD_COEDGE_RING));
    COEDGE* a = arriving(s0);
    if (a->next() == s0) {
        s0->set_previous(nullptr);
        a->set_next(nullptr);
        trace_pointer("Single-edge vertex ", v, "\n");
        return;
    }
    trace_pointer("Sequencing vertex ", v, "\n");
    bool first_chunk = true;
    std::unordered_set<const COEDGE*> seen;
    COEDGE* n = s0;
    do {
        if (!seen.insert(n).second) sys_error(boolean_error_code(BAD_COEDGE_RING));
        ATTRIB_INTCOED* t = intcoed(n);
        if (t == nullptr) sys_error(boolean_error_code(NO_ATTRIB_INTCOED));
        COEDGE* q = nullptr;
        if (t->type() == coedge_edge) {
            trace_pointer("\tskip edge coedge ", n, "\n");
            q = arriving(n);
        } else if (!point_edge(n->edge())) {
            if (first_chunk || t->body_coedge() != nullptr) {
                COEDGE* r = sequence_coedge_chunk(t->body_coedge(), n, s0, branches);
                // The chunk's new first spoke stands where n stood; n itself comes round again
                // inside the chunk.
                if (r != n) {
                    seen.erase(n);
                    seen.insert(r);
                }
                if (r != n && n == s0) {
                    reset_vertex_pointer(v, s0, r, r);
                    s0 = r;
                }
                n = r;
                first_chunk = false;
            }
            q = arriving(n);
        } else {
            q = sequence_isolated_vertex(n, t);
            if (q != n && n == s0) {
                reset_vertex_pointer(v, s0, q, s0);
                s0 = q;
            }
        }
        n = q->next();
        if (n == nullptr) sys_error(boolean_error_code(BAD_COEDGE_RING));
    } while (n != s0);
}
