// Steps shared by the edge-surface and edge-curve intersections of stage one: vertex tests
// and marks, record assembly, the snapping of end records onto vertices and the box checks.
#include "edge_intersection_steps.hxx"

#include "setrix/edge_face_attrib.hxx"
#include "setrix/efint_lookup.hxx"
#include "body_intersection_settings.hxx"

#include "solcore/debug.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"

namespace edge_intersection_steps {

bool trace(int level) { return bool1_module_header.on(level); }

bool is_dummy_coin(const curve_surf_int* p) {
    return p->low_rel == curve_dummy_coin || p->high_rel == curve_dummy_coin;
}

// Dummy codes count as coincident here, so a record that check_list_against_box has already
// demoted is recognised again on a later check.
bool is_coincident(const curve_surf_int* p) {
    auto coin = [](curve_surf_rel r) { return r == curve_coincident || r == curve_dummy_coin; };
    return coin(p->low_rel) || coin(p->high_rel);
}

void trace_end_answer(const char* which, VERTEX* vertex, bool on, bool known) {
    if (!trace(30)) return;
    vorn_printf("%s vertex ", which);
    debug_pointer(vertex);
    vorn_printf(known ? " already known to be %s surface\n" : " %s surface\n", on ? "on" : "off");
}

// Answers from the mark left by an earlier test of this vertex, so the geometry need not be tested
// twice. When found comes back false only vertex and point are filled in. A mark without records
// means that the vertex was tested but has no point to offer.
end_test stored_end_answer(VERTEX* vertex, const position& point, ENTITY* entity, bool& found) {
    end_test result;
    result.vertex = vertex;
    result.point = point;
    ATTRIB_EFINT* mark = find_vfint(vertex, entity);
    found = mark != nullptr;
    if (!found) return result;
    result.mark = mark;
    if (const edge_face_int* head = mark->int_list()) {
        // A coincident point demoted because it lay outside the face's box is not on the face.
        result.on = head->coin_mark != ef_coin_demoted && !is_dummy_coin(head->cs_int);
        result.uv = head->cs_int->surf_uv;
    }
    return result;
}

// The mark starts with no records; attach_end_record gives it one if the vertex proves to be on
// the other entity. Since its owner is a vertex, the attribute never frees that record.
ATTRIB_EFINT* mark_vertex_tested(VERTEX* vertex, ENTITY* entity) {
    return new ATTRIB_EFINT(vertex, entity, nullptr, 0, 0);
}

void trace_intersect(EDGE* edge, const char* joiner, const void* other) {
    if (!trace(20)) return;
    const char* kind = "edge";
    if (edge->geometry() == nullptr) kind = edge->start() == edge->end() ? "isolated vertex" : "rubber edge";
    vorn_printf("\n**** Intersect %s ", kind);
    debug_pointer(edge);
    vorn_printf("%s", joiner);
    debug_pointer(other);
    vorn_printf("\n");
}

namespace {

// Loses the vertex's mark for the entity. Without an entity (a disabled list) the mark that
// shares `record` is lost, so that no mark is left pointing at a freed record.
void lose_vertex_mark(VERTEX* vertex, ENTITY* entity, const edge_face_int* record = nullptr) {
    if (vertex == nullptr) return;
    if (entity != nullptr) {
        if (ATTRIB_EFINT* mark = find_vfint(vertex, entity)) mark->lose();
        return;
    }
    if (record == nullptr) return;
    // Here the mark is recognised by the record pointer alone, so this must run while the record
    // still exists.
    for (ATTRIB* a = find_attrib(vertex, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE, -1, -1); a != nullptr;
         a = find_next_attrib(a, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE, -1, -1))
        if (static_cast<ATTRIB_EFINT*>(a)->int_list() == record) {
            a->lose();
            // The walk has to end here, because the attribute it would continue from has just been
            // lost.
            return;
        }
}

}  // namespace

void forget_edge_results(EDGE* edge, ENTITY* entity) {
    // Without an entity the lookups would find disabled records, which are not this pair's.
    if (entity == nullptr) return;
    ATTRIB_EFINT* stored = find_efint(edge, entity);
    if (stored == nullptr) return;
    // The vertex marks point at records of this list, so they go first, while the list can still
    // be walked to find the vertices. Losing the edge's attribute comes last.
    for (edge_face_int* r = stored->int_list(); r != nullptr; r = r->next) lose_vertex_mark(r->vertex, entity);
    stored->lose();
}

void trace_records(const char* title, const edge_face_int* head) {
    if (!trace(30)) return;
    vorn_printf("%s", title);
    if (head == nullptr) vorn_printf(" none\n");
    else vorn_printf("\n");
    for (const edge_face_int* r = head; r != nullptr; r = r->next) debug_ef_int(r, debug_file_ptr);
}

void trace_face_edges(FACE* face, const traced_other& other) {
    if (!trace(30)) return;
    vorn_printf("\n****** Edges of face ");
    debug_pointer(face);
    vorn_printf("%s", other.joiner);
    debug_pointer(other.entity);
    vorn_printf(":\n\t");
    other.print(other.geometry);
}

// True means that the edge cannot meet the region, and any results kept for the pair have then
// been dropped as well. The vertex checks come first because the trace and the tests below use
// both ends.
bool edge_misses_region(EDGE* edge, const transf& edge_tf, ENTITY* entity, const box& region,
                        const char* joiner) {
    if (edge == nullptr) sys_error(boolean_error_code(INCONS_ATTRIB), "null edge");
    if (edge->start() == nullptr || edge->end() == nullptr)
        sys_error(boolean_error_code(NULL_VERTEX), "edge without end vertex");
    trace_intersect(edge, joiner, entity);
    // An edge without a curve but with two different vertices is never rejected by its box. A
    // point edge, with one vertex, does go through the box test.
    const bool rubber = edge->geometry() == nullptr && edge->start() != edge->end();
    if (rubber || (get_edge_box(edge, &edge_tf) && region)) return false;
    forget_edge_results(edge, entity);
    return true;
}

// Without a curve only the end vertices can lie on the other entity. The end is created first and
// the start put in front of it, so the list comes out in parameter order. The relations stay
// unknown.
curve_surf_int* curveless_edge_points(const end_test& start, const end_test& end, double t0, double t1) {
    curve_surf_int* points = nullptr;
    if (end.on) {
        points = new curve_surf_int(nullptr, end.point, t1, curve_unknown, curve_unknown);
        points->surf_uv = end.uv;
    }
    if (start.on) {
        points = new curve_surf_int(points, start.point, t0, curve_unknown, curve_unknown);
        points->surf_uv = start.uv;
    }
    return points;
}

// Keeps the list sorted by parameter, with a new point placed behind those of equal parameter.
// Inserting 2 into 1, 2, 3 puts it between the old 2 and 3.
void insert_point_by_param(curve_surf_int*& head, curve_surf_int* p) {
    if (head == nullptr || p->param < head->param) {
        p->next = head;
        head = p;
        return;
    }
    curve_surf_int* after = head;
    while (after->next != nullptr && after->next->param <= p->param) after = after->next;
    p->next = after->next;
    after->next = p;
}

namespace {

void add_missing_end_point(curve_surf_int*& points, const end_test& end, double t, bool at_start) {
    if (!end.on) return;
    const double reach = 10 * resabs;
    const curve_surf_int* near = points;
    // The list is sorted, so only its first point can stand for the start and only its last for
    // the end.
    if (!at_start)
        while (near != nullptr && near->next != nullptr) near = near->next;
    // A computed point this close already represents the vertex, and a second one would give a
    // duplicate. With resabs 1e-6 the reach is 1e-5.
    if (near != nullptr && (near->int_point - end.point).len() <= reach) return;
    auto* p = new curve_surf_int(nullptr, end.point, t, curve_unknown, curve_unknown);
    p->surf_uv = end.uv;
    // The vertex test gives no tangent information, so the bracket is just the parameter itself.
    p->low_param = p->high_param = t;
    insert_point_by_param(points, p);
}

}  // namespace

void add_missing_end_points(curve_surf_int*& points, const end_test& start, const end_test& end, double t0,
                            double t1) {
    add_missing_end_point(points, start, t0, /*at_start=*/true);
    add_missing_end_point(points, end, t1, /*at_start=*/false);
}

// Groups neighbouring points at the same place into one record each, in parameter order. Ownership
// of the points passes to the records, and the caller's list is null on return.
edge_face_int* make_edge_records(EDGE* edge, curve_surf_int*& points, double t0, double t1,
                                 bool reset_end_dummies) {
    if (reset_end_dummies && points != nullptr) {
        curve_surf_int* last = points;
        while (last->next != nullptr) last = last->next;
        if (last->high_rel == curve_dummy_coin) last->high_rel = curve_unknown;
    }
    edge_face_int* head = nullptr;
    edge_face_int* tail = nullptr;
    // On a closed edge the first and last points share a position but must stay apart. With a
    // range of 0 to 4 the span is 2, so points at 0 and 4 get separate records.
    const double merge_span = 0.5 * (t1 - t0);
    while (points != nullptr) {
        curve_surf_int* first = points;
        auto* record = new edge_face_int(nullptr, edge, first);
        if (tail == nullptr) head = record;
        else tail->next = record;
        tail = record;
        // Has to be read before the dummy code of the first point is reset below, or the record
        // would lose its outside relation.
        if (is_dummy_coin(first)) record->rel = ef_outside;
        if (reset_end_dummies && record == head && first->low_rel == curve_dummy_coin)
            first->low_rel = curve_unknown;
        curve_surf_int* last = first;
        // The distance is measured from the record's own point and not from the previous one, so a
        // chain of close points cannot drift away from the record.
        while (last->next != nullptr && (last->next->int_point - record->int_point).len() < resabs &&
               last->next->param - record->param <= merge_span)
            last = last->next;
        points = last->next;
        // Cuts the group off from the rest, so that each record holds only its own points.
        last->next = nullptr;
    }
    return head;
}

namespace {

// Puts `record` onto the end vertex and shares it with the vertex's mark.
void attach_end_record(edge_face_int* record, end_test& end, double t, bool share, const char* which) {
    // The vertex's exact position and the edge's end parameter replace the computed values, so
    // records of different edges that meet here agree on the point.
    record->vertex = end.vertex;
    record->int_point = end.point;
    record->param = t;
    if (!share || end.mark == nullptr) return;
    // Another edge has already put its record on this vertex, so its graph vertex is taken over
    // and the mark keeps the first record.
    if (edge_face_int* shared = end.mark->int_list()) {
        record->graph_vertex = shared->graph_vertex;
        return;
    }
    end.mark->set_int_list(record);
    if (trace(30)) {
        vorn_printf("Add attribute to %s vertex ", which);
        debug_pointer(end.vertex);
        vorn_printf(" (ef_int ");
        debug_pointer(record);
        vorn_printf(")\n");
    }
}

}  // namespace

void attach_end_records(edge_face_int* records, end_test& start, end_test& end, double t0,
                        double t1, bool closed) {
    if (records == nullptr) return;
    if (start.on) {
        // The bracket is widened to reach the end of the edge, so no gap is left between the
        // vertex and the intersection.
        if (records->cs_int->low_param > t0) records->cs_int->low_param = t0;
        attach_end_record(records, start, t0, /*share=*/true, "start");
    }
    if (end.on) {
        edge_face_int* last = records;
        while (last->next != nullptr) last = last->next;
        if (last->cs_int->high_param < t1) last->cs_int->high_param = t1;
        // On a closed edge the start has already dealt with the mark of the same vertex, so the
        // last record does not share it again.
        attach_end_record(last, end, t1, /*share=*/!closed, "end");
    }
}

void delete_edge_records(edge_face_int* head) {
    while (head != nullptr) {
        edge_face_int* next = head->next;
        delete head;
        head = next;
    }
}

// Each record has one of three outcomes: inside the region it stays as it is, outside it is
// deleted, and a coincident one outside stays in the list with weaker codes and no vertex. The
// list may lose its head, so callers must read it from the attribute afterwards.
void check_list_against_box(ATTRIB_EFINT* attrib, const curve* cur, const box& region,
                            bool point_test) {
    ENTITY* entity = attrib->entity();
    const bool traced = trace(35);
    if (traced) {
        vorn_printf("Edge ");
        debug_pointer(attrib->owner());
        vorn_printf(" check ints against box\n\t");
        if (region.empty()) vorn_printf("empty\n");
        else
            vorn_printf("(%g, %g, %g) to (%g, %g, %g)\n", region.low().x(), region.low().y(), region.low().z(),
                        region.high().x(), region.high().y(), region.high().z());
    }
    auto verdict = [traced](const edge_face_int* r, const char* what) {
        if (!traced) return;
        vorn_printf("\tef_int ");
        debug_pointer(r);
        vorn_printf("%s", what);
    };
    edge_face_int* kept = nullptr;
    for (edge_face_int* r = attrib->int_list(); r != nullptr;) {
        edge_face_int* next = r->next;
        // The point alone decides when there is no curve. With a curve, a point that fails, or was
        // not to be tested, still gets a second chance from its whole bracket below.
        bool inside = cur == nullptr || point_test ? region.contains(r->int_point) : false;
        if (!inside && cur != nullptr) inside = test_cs_int_in_box(r->cs_int, *cur, region) != 0;
        verdict(r, inside ? " inside box\n" : is_coincident(r->cs_int) ? " coincidence\n" : " outside - delete\n");
        if (inside) {
            kept = r;
            r = next;
            continue;
        }
        curve_surf_int* p = r->cs_int;
        if (!is_coincident(p)) {
            attrib->backup();
            // The last surviving record is the predecessor in the list. Without one the head
            // itself is going away and the attribute must be given the next record.
            if (kept == nullptr) attrib->set_int_list(next);
            else kept->next = next;
            // The mark may point at this record, so it is lost before the record is freed.
            lose_vertex_mark(r->vertex, entity, r);
            delete r;
            r = next;
            continue;
        }
        // A real coincidence becomes a dummy on a side that has a neighbouring record and unknown
        // on a side that has none. A lone record therefore ends with curve_unknown on both sides,
        // and a middle one that was coincident on both ends with two dummies.
        if (p->low_rel == curve_coincident) p->low_rel = kept != nullptr ? curve_dummy_coin : curve_unknown;
        if (p->high_rel == curve_coincident) p->high_rel = next != nullptr ? curve_dummy_coin : curve_unknown;
        lose_vertex_mark(r->vertex, entity, r);
        // Cleared only after the mark has been lost, since the vertex is needed to find that mark.
        r->vertex = nullptr;
        kept = r;
        r = next;
    }
}

// A face held by a subshell may have no direct shell, so the subshell is asked next. The answer is
// null when the chain from shell to lump is broken.
BODY* face_body(FACE* face) {
    SHELL* shell = face->shell();
    if (shell == nullptr && face->subshell() != nullptr) shell = face->subshell()->shell();
    if (shell == nullptr || shell->lump() == nullptr) return nullptr;
    return shell->lump()->body();
}

}  // namespace edge_intersection_steps
