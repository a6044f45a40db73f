// The walk that turns one surface-surface intersection curve into graph edges: the containment
// of every stretch of the curve in both entities, the span walk over the two point lists, and
// the handling of closed curves and split parameters (build_edges).
#include "setrix/edge_intersections.hxx"
#include "shell_classification.hxx"
#include "wire_edge_intersections.hxx"
#include "graph_edge_walk.hxx"

#include "setrix/boolean_errors.hxx"
#include "coincidence_records.hxx"
#include "graph_edge_links.hxx"
#include "graph_edge_making.hxx"
#include "span_pcurves.hxx"
#include "setrix/body_intersection.hxx"
#include "body_intersection_settings.hxx"
#include "setrix/face_face_intersection.hxx"

#include "crossor/containment.hxx"
#include "crossor/surf_surf.hxx"
#include "solcore/curve.hxx"
#include "solcore/errors.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"


#include <cmath>
#include <memory>

namespace {

bool trace(int level) { return bool1_module_header.on(level); }

const char* cont_text(containment c, bool uncertain) {
    static thread_local char text[16];
    std::snprintf(text, sizeof text, "%s%s", containment_name(c), uncertain ? "?" : "");
    return text;
}

// One side's bookkeeping while the containments of a segment are filled in.
struct side_containment {
    containment initial = cont_unknown;
    bool initial_uncertain = false;
    containment end = cont_unknown;
    bool end_uncertain = false;
    face_face_int* first = nullptr;
    face_face_int* last = nullptr;
    face_face_int* tail = nullptr;
};

bool crossing(const face_face_int* p) { return p->high_int != nullptr && p->high_int->edge != nullptr; }

side_containment find_crossings(const face_info& f) {
    side_containment sc;
    sc.initial = f.cont == cont_on ? cont_on : cont_unknown;
    for (face_face_int* p = f.ff_list; p != nullptr; p = p->next) {
        if (crossing(p)) {
            if (sc.first == nullptr) sc.first = p;
            sc.last = p;
        }
        sc.tail = p;
    }
    return sc;
}

// The containment of the midpoint of a stretch in the side's face by a point test.
containment midpoint_containment(const span_info& s, const face_info& f, const face_face_int* prev,
                                 const face_face_int* cur) {
    const curve* c = s.curve_copy;
    if (c == nullptr || prev == nullptr || cur == nullptr || !is_FACE(f.entity)) return cont_unknown;
    double mid = 0.5 * (prev->param + cur->param);
    position p = c->eval_position(mid);
    const pcurve* pc = s.ssi == nullptr ? nullptr : f.side == 1 ? s.ssi->pcurve1 : s.ssi->pcurve2;
    par_pos guess;
    const par_pos* guess_ptr = nullptr;
    if (pc != nullptr) {
        guess = pcurve_point_at(*pc, span_curve_period(s), mid);
        guess_ptr = &guess;
    }
    switch (point_in_face(p, static_cast<FACE*>(f.entity), f.transf_ptr, guess_ptr)) {
        case point_inside: return cont_in;
        case point_outside: return cont_out;
        default: return cont_unknown;
    }
}

void walk_side(span_info& s, face_info& f, side_containment& sc, face_face_int* other_list, ENTITY* tool,
               ENTITY* blank) {
    face_face_int* prev = nullptr;
    face_face_int* cur = sc.first;
    containment cc = sc.initial;
    bool cu = sc.initial_uncertain;
    int order = 1;
    // One pass per point from first to last, then one more with no point.
    for (;;) {
        bool cur_unknown = cur == nullptr || cur->low_cont == cont_unknown;
        if (cc == cont_unknown && cur_unknown) {
            containment r = Check_ef_rel(f.side, prev, cur, other_list, tool, blank, s.ssi);
            bool uncertain = false;
            if (r == cont_unknown) r = midpoint_containment(s, f, prev, cur);
            if (r == cont_unknown) {
                r = cont_in;
                uncertain = true;
            }
            if (prev == nullptr) {
                sc.initial = r;
                sc.initial_uncertain = uncertain;
            } else {
                prev->high_cont = r;
                prev->high_uncertain = uncertain;
            }
            if (cur != nullptr) {
                cur->low_cont = r;
                cur->low_uncertain = uncertain;
            }
        } else if (cc == cont_unknown) {
            if (prev == nullptr) {
                sc.initial = cur->low_cont;
                sc.initial_uncertain = cur->low_uncertain;
            } else {
                prev->high_cont = cur->low_cont;
                prev->high_uncertain = cur->low_uncertain;
                if (cur->low_cont == cont_on) prev->coedge_order = cur->coedge_order;
            }
        } else if (cur != nullptr && cur->low_cont == cont_unknown) {
            cur->low_cont = cc;
            cur->low_uncertain = cu;
            // The point follows the previous point's coedge into it, unless it follows one of
            // its own (the other coedge of a seam the curve runs along).
            if (cc == cont_on && cur->coedge_order == 1) cur->coedge_order = order;
        }
        if (cur == nullptr) break;
        prev = cur;
        cur = cur == sc.last ? nullptr : cur->next;
        cc = prev->high_cont;
        cu = prev->high_uncertain;
        order = prev->coedge_order;
    }
}

void set_out(containment& c, bool& u) {
    c = cont_out;
    u = false;
}

void open_ends(side_containment& own, const side_containment& other, bool start_at_term, bool end_at_term) {
    bool applied = false;
    if (own.initial_uncertain && !start_at_term && other.first != nullptr && !other.first->low_uncertain &&
        other.first->low_cont != cont_out) {
        applied = true;
    } else if (own.first == nullptr && !end_at_term && other.last != nullptr && !other.last->high_uncertain &&
               other.last->high_cont != cont_out) {
        applied = true;
    }
    if (applied) {
        set_out(own.initial, own.initial_uncertain);
        if (own.first != nullptr) set_out(own.first->low_cont, own.first->low_uncertain);
    }
    if (own.last != nullptr) {
        own.end = own.last->high_cont;
        own.end_uncertain = own.last->high_uncertain;
    } else {
        own.end = own.initial;
        own.end_uncertain = own.initial_uncertain;
    }
    if (own.end_uncertain && !end_at_term && other.last != nullptr && !other.last->high_uncertain &&
        other.last->high_cont != cont_out) {
        set_out(own.end, own.end_uncertain);
        if (own.last != nullptr) set_out(own.last->high_cont, own.last->high_uncertain);
    }
}

// Both ends open and assumed on both sides: the side whose crossing comes first (last) starts
// (ends) out.
void both_uncertain(side_containment& t, side_containment& b, bool start_at_term, bool end_at_term) {
    auto all_out = [&] {
        t.initial = t.end = b.initial = b.end = cont_out;
    };
    if (!start_at_term && t.initial_uncertain && b.initial_uncertain) {
        if (t.first == nullptr && b.first == nullptr) {
            all_out();
        } else {
            side_containment& s = b.first == nullptr || (t.first != nullptr && t.first->param < b.first->param) ? t : b;
            s.initial = cont_out;
            s.first->low_cont = cont_out;
        }
    }
    if (!end_at_term && t.end_uncertain && b.end_uncertain) {
        if (t.last == nullptr && b.last == nullptr) {
            all_out();
        } else {
            side_containment& s = b.last == nullptr || (t.last != nullptr && t.last->param > b.last->param) ? t : b;
            s.end = cont_out;
            s.last->high_cont = cont_out;
        }
    }
}

void terminator_points(face_info& f, side_containment& sc, bool start_at_term, bool end_at_term) {
    face_face_int* head = f.ff_list;
    const bool head_starts = start_at_term && head != nullptr && head != sc.first;
    if (head_starts) {
        head->low_cont = cont_out;
        head->low_uncertain = true;
        head->high_cont = sc.initial;
        head->high_uncertain = sc.initial_uncertain;
        sc.initial = cont_out;
        sc.initial_uncertain = true;
    }
    // A lone point is the segment's end unless it was taken as its start.
    if (end_at_term && sc.tail != nullptr && sc.tail != sc.last && !(sc.tail == head && head_starts)) {
        sc.tail->low_cont = sc.end;
        sc.tail->low_uncertain = sc.end_uncertain;
        sc.tail->high_cont = cont_out;
        sc.tail->high_uncertain = true;
    }
}

void print_side_points(const char* title, const side_containment& sc, const face_info& f) {
    vorn_printf("%s", title);
    debug_pointer(f.ff_list);
    vorn_printf(" first ");
    debug_pointer(sc.first);
    vorn_printf(" last ");
    debug_pointer(sc.last);
    vorn_printf(" end ");
    debug_pointer(sc.tail);
}

}  // namespace

void Adjust_containments(span_info& s) {
    side_containment t = find_crossings(s.tool_info);
    side_containment b = find_crossings(s.blank_info);
    if (trace(30)) {
        print_side_points("Adjust_containments:\n\tlist1_start ", t, s.tool_info);
        print_side_points("\n\tlist2_start ", b, s.blank_info);
        vorn_printf("\n");
    }
    const surf_surf_int* r = s.ssi;
    face_face_int* tool_head = s.tool_info.ff_list;
    // A point stands for a terminator within the curve's parametric tolerance there: a point
    // found on the curve from an edge record is rarely at exactly the record's end parameter.
    auto at_param = [&](const face_face_int* p, double t) {
        return p != nullptr && std::fabs(p->param - t) <= span_param_tolerance(s, t);
    };
    bool start_at_term = s.starts_at_split || (r != nullptr && r->start_term != nullptr && at_param(tool_head, r->start_param));
    bool end_at_term = s.ends_at_split || (r != nullptr && r->end_term != nullptr && at_param(t.tail, r->end_param));

    ENTITY* tool = s.tool_info.entity;
    ENTITY* blank = s.blank_info.entity;
    walk_side(s, s.tool_info, t, s.blank_info.ff_list, tool, blank);
    walk_side(s, s.blank_info, b, s.tool_info.ff_list, tool, blank);
    open_ends(t, b, start_at_term, end_at_term);
    open_ends(b, t, start_at_term, end_at_term);
    both_uncertain(t, b, start_at_term, end_at_term);
    terminator_points(s.tool_info, t, start_at_term, end_at_term);
    terminator_points(s.blank_info, b, start_at_term, end_at_term);
    s.tool_info.cont = t.initial;
    s.tool_info.cont_uncertain = t.initial_uncertain ? 1 : 0;
    s.blank_info.cont = b.initial;
    s.blank_info.cont_uncertain = b.initial_uncertain ? 1 : 0;
}

namespace {

// The relation of one side's point to the other entity, read from the other side (0 unknown,
// 1 outside, 2 inside).
edge_face_rel relation_from(const face_info& other) {
    const face_face_int* p = other.this_ff;
    if (p == nullptr) {
        if (other.cont_uncertain) return ef_unknown;
        return other.cont == cont_out ? ef_outside : ef_inside;
    }
    if (p->primary_int != nullptr && p->primary_int->edge != nullptr) return ef_inside;
    if (!p->low_uncertain) return p->low_cont == cont_out ? ef_outside : ef_inside;
    if (!p->high_uncertain) return p->high_cont == cont_out ? ef_outside : ef_inside;
    return ef_unknown;
}

// The record at the start of the run along the side's body edge, in the body edge's direction.
edge_face_int* run_start_record(const face_info& f) {
    if (f.reversed) return f.this_ff != nullptr ? f.this_ff->low_int : nullptr;
    return f.prev_ff != nullptr ? f.prev_ff->high_int : nullptr;
}

bool span_skipped(const face_info& f) {
    return (f.prev_ff != nullptr && f.prev_ff->high_int == nullptr) ||
           (f.this_ff != nullptr && f.this_ff->low_int == nullptr);
}

void print_walk_start(const span_info& s) {
    vorn_printf("Build_edges_segment with lists\n");
    print_ff_int_list(s.tool_info.ff_list, debug_file_ptr);
    vorn_printf("and\n");
    print_ff_int_list(s.blank_info.ff_list, debug_file_ptr);
    vorn_printf("\n\tinitial containments %s", cont_text(s.tool_info.cont, s.tool_info.cont_uncertain));
    vorn_printf(" and %s\n", cont_text(s.blank_info.cont, s.blank_info.cont_uncertain));
    if (trace(35)) {
        vorn_printf("Build_edges_segment: relations\n");
        vorn_printf("\ttool_left: %s\n", enum_table_name(face_body_rel_table, s.tool_info.left_rel));
        vorn_printf("\ttool_right: %s\n", enum_table_name(face_body_rel_table, s.tool_info.right_rel));
        vorn_printf("\tblank_left: %s\n", enum_table_name(face_body_rel_table, s.blank_info.left_rel));
        vorn_printf("\tblank_right: %s\n", enum_table_name(face_body_rel_table, s.blank_info.right_rel));
    }
}

int count_points(const face_face_int* p) {
    int n = 0;
    for (; p != nullptr; p = p->next) ++n;
    return n;
}

// A span along a body edge that a previous entity pair already turned into a graph edge.
bool update_existing_edge(span_info& s) {
    for (face_info* f : {&s.tool_info, &s.blank_info}) {
        if (f->cont != cont_on) continue;
        edge_face_int* r = run_start_record(*f);
        EDGE* e = r != nullptr ? r->graph_edge : nullptr;
        int reversal = f->reversed ^ (r != nullptr && r->graph_edge_reversed ? 1 : 0);
        if (trace(30)) {
            vorn_printf("Graph edge from %s ef_int ", f->side == 1 ? "tool" : "blank");
            debug_pointer(r);
            vorn_printf(" is ");
            debug_pointer(e);
            vorn_printf(" (%s)\n", reversal ? "reversed" : "forward");
        }
        if (e != nullptr) {
            update_graph_edge(e, reversal, s);
            return true;
        }
    }
    return false;
}

void build_span(span_info& s) {
    face_info& tool = s.tool_info;
    face_info& blank = s.blank_info;
    bool made_prev = false, made_this = false;
    for (face_info* f : {&tool, &blank}) {
        if (f->cont != cont_on) continue;
        face_info& other = f == &tool ? blank : tool;
        if (f->prev_ff == nullptr) {
            f->prev_ff = add_ff_int_on_edge(s, f->side, other.prev_ff);
            made_prev = true;
        }
        if (f->this_ff == nullptr) {
            f->this_ff = s.isolated ? f->prev_ff : add_ff_int_on_edge(s, f->side, other.this_ff);
            made_this = true;
        }
    }
    if (made_prev) find_primary_ints(tool.prev_ff, tool.entity, blank.prev_ff, blank.entity);
    if (made_this) find_primary_ints(tool.this_ff, tool.entity, blank.this_ff, blank.entity);
    if (s.isolated) {
        tool.cont = blank.cont = cont_in;
        for (face_info* f : {&tool, &blank}) {
            face_info& other = f == &tool ? blank : tool;
            face_body_rel rel = Find_contact_rel(f->prev_ff, other.entity);
            // A wire edge crossing at a point is entered from one side and left to the other,
            // so the contact relation is unknown: the side keeps the record's relations.
            if (rel == face_unknown && s.point_meeting()) continue;
            f->left_rel = f->right_rel = rel;
        }
    }
    if (tool.cont == cont_on && blank.cont == cont_on) {
        find_graph_edge(tool.prev_ff->high_int, blank.prev_ff->high_int);
        find_graph_edge(tool.this_ff->low_int, blank.this_ff->low_int);
    }
    if (update_existing_edge(s)) return;

    VERTEX* v1 = find_graph_vertex(tool.prev_ff, blank.prev_ff);
    VERTEX* v2 = find_graph_vertex(tool.this_ff, blank.this_ff);
    s.start_edge = v1->edge(0);
    s.end_edge = v2->edge(0);
    if ((s.curve_copy == nullptr || s.isolated) && update_isolated_vertex(v1, s)) return;

    EDGE* g = make_graph_edge(v1, v2, s);
    for (face_info* f : {&tool, &blank}) {
        if (f->cont != cont_on) continue;
        edge_face_int* r = run_start_record(*f);
        if (r == nullptr) continue;
        r->graph_edge = g;
        r->graph_edge_reversed = f->reversed != 0;
        if (trace(30)) {
            vorn_printf("\tadd graph edge to ef_int ");
            debug_pointer(r);
            vorn_printf(" for face %d\n", f->side);
        }
    }
    link_graph_edge(g, v1, v2, s, int_graph);
}

}  // namespace

void build_edges_segment(span_info& s) {
    if (trace(30)) print_walk_start(s);
    face_info& tool = s.tool_info;
    face_info& blank = s.blank_info;
    tool.prev_ff = tool.this_ff = nullptr;
    blank.prev_ff = blank.this_ff = nullptr;
    s.isolated = 0;
    // Every step takes at least one point off a list, except that an isolated point is
    // visited twice: a walk longer than that is a fault of the lists.
    const int bound = 2 * (count_points(tool.ff_list) + count_points(blank.ff_list)) + 4;
    for (int step = 0;; ++step) {
        if (step > bound) sys_error(boolean_error_code(BAD_CONTAINMENT));
        next_ff_int(s);
        if (tool.this_ff == nullptr && blank.this_ff == nullptr) {
            for (face_info* f : {&tool, &blank}) {
                delete f->prev_ff;
                f->prev_ff = nullptr;
            }
            return;
        }
        if (span_skipped(tool) || span_skipped(blank)) continue;
        // Every point of the walk must have its primary record by now; a point without one
        // cannot be related to the other body.
        for (face_info* f : {&tool, &blank})
            if (f->this_ff != nullptr && f->this_ff->primary_int == nullptr) sys_error(boolean_error_code(NO_EF_INTS));
        if (!s.isolated) {
            check_ef_ints(tool.this_ff != nullptr ? tool.this_ff->primary_int : nullptr,
                          tool.this_ff != nullptr ? relation_from(blank) : ef_unknown,
                          blank.this_ff != nullptr ? blank.this_ff->primary_int : nullptr,
                          blank.this_ff != nullptr ? relation_from(tool) : ef_unknown);
        }
        bool has_prev = tool.prev_ff != nullptr || blank.prev_ff != nullptr;
        bool any_out = tool.cont == cont_out || blank.cont == cont_out;
        if (!has_prev || (!s.isolated && any_out)) continue;
        build_span(s);
    }
}

namespace {

face_face_int* last_of(face_face_int* p) {
    while (p != nullptr && p->next != nullptr) p = p->next;
    return p;
}

// The leading points of the list below `limit`, cut off it (all of them without a limit).
face_face_int* cut_segment(face_face_int*& list, const double* limit) {
    if (limit == nullptr) {
        face_face_int* all = list;
        list = nullptr;
        return all;
    }
    face_face_int* head = list;
    face_face_int* before = nullptr;
    for (face_face_int* p = list; p != nullptr && p->param < *limit; p = p->next) before = p;
    if (before == nullptr) return nullptr;
    list = before->next;
    before->next = nullptr;
    return head;
}

// A periodic curve with split parameters: points before the first split move one period on,
// to the end of their lists, and the curve is cut where the walk now starts.
void rotate_to_first_split(surf_surf_int* ssi, double period, face_face_int*& tool_list,
                           face_face_int*& blank_list) {
    const double s0 = ssi->split_params[0];
    face_face_int* last_moved[2] = {nullptr, nullptr};
    face_face_int** lists[2] = {&tool_list, &blank_list};
    for (int i = 0; i < 2; ++i)
        for (face_face_int* p = *lists[i]; p != nullptr && p->param < s0; p = p->next) {
            p->param += period;
            last_moved[i] = p;
        }
    if (last_moved[0] == nullptr && last_moved[1] == nullptr) return;
    face_face_int* at = last_moved[0];
    if (at == nullptr || (last_moved[1] != nullptr && last_moved[1]->param > at->param)) at = last_moved[1];
    if (ssi->cur != nullptr) {
        curve* pieces[2] = {nullptr, nullptr};
        ssi->cur->split(at->param - period, &at->int_point, pieces);
        delete pieces[0];
        if (pieces[1] != nullptr && pieces[1] != ssi->cur) {
            delete ssi->cur;
            ssi->cur = pieces[1];
        }
    }
    for (int i = 0; i < 2; ++i) {
        face_face_int* moved = last_moved[i];
        if (moved == nullptr || moved->next == nullptr) continue;
        face_face_int* head = *lists[i];
        *lists[i] = moved->next;
        moved->next = nullptr;
        last_of(*lists[i])->next = head;
    }
}

// A closed curve walked once from its first point to that point's copy one period on; with no
// crossing at all, from a terminator made at the first split point (`split_start`, when not
// null) or else at the curve's start, when that lies in the region.
bool prepare_closed_curve(surf_surf_int* ssi, double period, const double* split_start, const box& region,
                          shared_split_points& splits, face_face_int*& tool_list, face_face_int*& blank_list);

// A closed curve split where the surfaces touch (the two ellipses of equal crossing cylinders
// cross there) that crosses no edge: it is walked once round from its first split point, which
// becomes its terminator, and split at the others. The pieces' side relations move with it:
// the piece before the first split and the one after the last are the same piece of the loop.
double start_at_first_split(surf_surf_int* ssi) {
    const double first = ssi->split_params[0];
    const std::vector<double> rest(ssi->split_params + 1, ssi->split_params + ssi->split_count);
    const std::vector<int> rels = ssi->piece_rels;
    ssi->set_split_params(static_cast<int>(rest.size()), rest.data());
    if (rels.size() == 4 * (rest.size() + 2)) ssi->piece_rels.assign(rels.begin() + 4, rels.end());
    return first;
}

face_face_int* copy_point(const face_face_int* p, double param);

void append_point(face_face_int*& list, face_face_int* p) {
    if (list == nullptr) list = p;
    else last_of(list)->next = p;
}

void insert_in_order(face_face_int*& list, face_face_int* p) {
    face_face_int** at = &list;
    while (*at != nullptr && (*at)->param < p->param) at = &(*at)->next;
    p->next = *at;
    *at = p;
}

// A split parameter inside the region is a point of both lists, like a terminator: the
// segments on either side end and start there, so the graph edges of the two segments meet at
// one graph vertex (docs/booleans.md, "Surfaces and curves").
void add_split_points(surf_surf_int* ssi, const box& region, face_face_int*& tool_list, face_face_int*& blank_list,
                      shared_split_points& splits, std::vector<bool1_ss_term_data*>& records) {
    if (ssi->cur == nullptr) return;
    for (int k = 0; k < ssi->split_count; ++k) {
        double t = ssi->split_params[k];
        position x = ssi->cur->eval_position(t);
        if (!(region >> x)) continue;
        records[k] = splits.at(x);
        insert_in_order(tool_list, new face_face_int(t, records[k]->ef_ints[0], nullptr, cont_unknown, 1));
        insert_in_order(blank_list, new face_face_int(t, records[k]->ef_ints[1], nullptr, cont_unknown, 1));
    }
}

}  // namespace

bool1_ss_term_data* shared_split_points::at(const position& point) {
    for (auto& [where, record] : records_)
        if ((where - point).len() <= resabs) return record.get();
    records_.emplace_back(point, std::make_unique<bool1_ss_term_data>(point));
    return records_.back().second.get();
}

void build_edges(ENTITY* tool, const transf& tool_tf, ENTITY* blank, const transf& blank_tf, const box& region,
                 surf_surf_int* ssi, face_face_int* tool_list, face_face_int* blank_list,
                 shared_split_points* splits) {
    // The lists are ours from here: freed on every path.
    struct list_guard {
        face_face_int*& a;
        face_face_int*& b;
        ~list_guard() {
            delete_face_face_ints(a);
            delete_face_face_ints(b);
        }
    } guard{tool_list, blank_list};
    if (ssi == nullptr) return;

    double period = 0;
    if (ssi->start_term == nullptr && ssi->end_term == nullptr && ssi->cur != nullptr) {
        period = ssi->cur->param_period();
        // An arc the region box cut out of a closed curve has no terminators either, but its
        // range spans less than the period: it is walked as an open curve (docs/booleans.md).
        double span = ssi->end_param - ssi->start_param;
        if (period > 0 && span < period - curve_param_tolerance_at(*ssi->cur, ssi->start_param)) period = 0;
    }
    double first_split = 0;
    const double* split_start = nullptr;
    if (period != 0 && ssi->split_params != nullptr && ssi->split_count > 0) {
        if (tool_list == nullptr && blank_list == nullptr) {
            first_split = start_at_first_split(ssi);
            split_start = &first_split;
        } else {
            rotate_to_first_split(ssi, period, tool_list, blank_list);
            period = 0;
        }
    }
    if (period == 0 && tool_list == nullptr && blank_list == nullptr) return;
    // Records at the split points, kept until the walk is over (the points refer to them).
    shared_split_points own_splits;
    if (splits == nullptr) splits = &own_splits;
    if (period != 0 && !prepare_closed_curve(ssi, period, split_start, region, *splits, tool_list, blank_list)) return;
    std::vector<bool1_ss_term_data*> split_records(static_cast<size_t>(ssi->split_count), nullptr);
    add_split_points(ssi, region, tool_list, blank_list, *splits, split_records);
    span_info s(ssi, tool, tool_tf, blank, blank_tf);
    for (face_info* f : {&s.tool_info, &s.blank_info}) {
        face_face_int* first = f == &s.tool_info ? tool_list : blank_list;
        if (first == nullptr || first->low_cont != cont_on) {
            f->cont = cont_unknown;
            continue;
        }
        f->cont = cont_on;
        f->coedge_order = first->coedge_order;
        f->coedge = first->coedge_order == 0 ? first->coedge1 : first->coedge2;
        f->edge = f->coedge != nullptr ? f->coedge->edge() : nullptr;
        bool coedge_reversed = f->coedge != nullptr && f->coedge->sense() == REVERSED;
        f->reversed = (first->coedge_order == 0) == coedge_reversed ? 1 : 0;
        if (trace(30)) {
            vorn_printf("Setting edge ");
            debug_pointer(f->edge);
            vorn_printf(" (%s) for face %d\n", f->reversed ? "reversed" : "forward", f->side);
        }
    }
    for (int k = 0; k <= ssi->split_count; ++k) {
        const double* limit = k < ssi->split_count ? &ssi->split_params[k] : nullptr;
        s.tool_info.ff_list = cut_segment(tool_list, limit);
        s.blank_info.ff_list = cut_segment(blank_list, limit);
        if (k < ssi->split_count && split_records[k] != nullptr && tool_list != nullptr && blank_list != nullptr &&
            tool_list->low_int == split_records[k]->ef_ints[0] && blank_list->low_int == split_records[k]->ef_ints[1]) {
            // The segment ends where the next one starts: at the split point.
            append_point(s.tool_info.ff_list, copy_point(tool_list, ssi->split_params[k]));
            append_point(s.blank_info.ff_list, copy_point(blank_list, ssi->split_params[k]));
        }
        if (s.tool_info.ff_list == nullptr && s.blank_info.ff_list == nullptr) continue;
        // A curve whose sides change over at its split points has relations for each piece.
        if (ssi->piece_rels.size() == 4u * static_cast<size_t>(ssi->split_count + 1)) {
            const int* piece = &ssi->piece_rels[4 * static_cast<size_t>(k)];
            const int left[2] = {piece[0], piece[1]};
            const int right[2] = {piece[2], piece[3]};
            set_span_relations(s, left, right);
        }
        s.starts_at_split = k > 0 ? 1 : 0;
        s.ends_at_split = k < ssi->split_count ? 1 : 0;
        Adjust_containments(s);
        build_edges_segment(s);
    }
}

namespace {

// A new point copied from `p` at `param`.
face_face_int* copy_point(const face_face_int* p, double param) {
    auto* c = new face_face_int(*p);
    c->next = nullptr;
    c->param = param;
    return c;
}

bool prepare_closed_curve(surf_surf_int* ssi, double period, const double* split_start, const box& region,
                          shared_split_points& splits, face_face_int*& tool_list, face_face_int*& blank_list) {
    const curve& c = *ssi->cur;
    if (tool_list == nullptr && blank_list == nullptr) {
        const double t0 = split_start != nullptr ? *split_start : c.param_range().start_pt();
        position x = c.eval_position(t0);
        if (!(region >> x)) return false;
        auto* term = new surf_surf_term(x, par_pos(), par_pos());
        // The walk starts at a split point: the point's record is the pair's, shared with the
        // curves crossing there, and outlives this curve's terminator.
        bool1_ss_term_data* data = nullptr;
        if (split_start != nullptr) {
            data = splits.at(x);
        } else {
            data = new bool1_ss_term_data(x);
            term->term_data = data;
        }
        term->add();
        term->add();
        ssi->start_term = ssi->end_term = term;
        ssi->start_param = t0;
        ssi->end_param = t0 + period;
        tool_list = new face_face_int(t0, data->ef_ints[0], nullptr, cont_in, 1);
        blank_list = new face_face_int(t0, data->ef_ints[1], nullptr, cont_in, 1);
    }
    face_face_int* lead = tool_list != nullptr ? tool_list : blank_list;
    double tol = curve_param_tolerance_at(c, lead->param);
    auto starts_first = [&](face_face_int* own, face_face_int* other) {
        return own != nullptr && (other == nullptr || other->param + tol > own->param);
    };
    bool tool_first = starts_first(tool_list, blank_list);
    bool blank_first = starts_first(blank_list, tool_list);
    // A crossing just before the other list's first one, one period back, belongs at the front.
    auto pull_last_to_front = [&](face_face_int*& own_first_list, face_face_int*& other_list, double t) {
        face_face_int* last = last_of(other_list);
        if (last == nullptr || (own_first_list->param - last->param) + period >= t) return false;
        face_face_int* before = nullptr;
        for (face_face_int* p = other_list; p != last; p = p->next) before = p;
        if (before != nullptr) {
            before->next = nullptr;
            last->next = other_list;
            other_list = last;
        }
        last->param -= period;
        return true;
    };
    if (tool_first && !blank_first && blank_list != nullptr)
        blank_first = pull_last_to_front(tool_list, blank_list, tol);
    if (blank_first && !tool_first && tool_list != nullptr)
        tool_first = pull_last_to_front(blank_list, tool_list, curve_param_tolerance_at(c, blank_list->param));
    for (face_face_int** list : {&tool_list, &blank_list}) {
        bool first = list == &tool_list ? tool_first : blank_first;
        if (!first) continue;
        face_face_int* copy = copy_point(*list, (*list)->param + period);
        (*list)->low_cont = cont_out;
        copy->high_cont = cont_out;
        last_of(*list)->next = copy;
    }
    return true;
}

}  // namespace
