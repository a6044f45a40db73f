// The crossing of an edge-face round's sheet with the face it rises over, imprinted on that face
// as an edge: the round then falls into an edge-edge piece (the edge and the crossing's edge,
// adding material) and an edge-face piece (the crossing's edge and the face, taking it away),
// each an ordinary blend of one sheet convexity (docs/blending.md, "Blends resting on edges or
// vertices").
#include "rondext/sheet_convexity_split.hxx"

#include <memory>
#include <string>
#include <vector>

#include "crossor/containment.hxx"
#include "crossor/extension.hxx"
#include "crossor/intersections.hxx"
#include "rondext/abl_errors.hxx"
#include "rondext/blend_geom.hxx"
#include "rondext/blend_segments.hxx"
#include "rondext/const_radius_blend.hxx"
#include "rondext/supports.hxx"
#include "rondext/var_radius_blend.hxx"
#include "rondix/blend_driver.hxx"
#include "rondix/blending_errors.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/curve.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_differentials.hxx"
#include "solcore/topology_queries.hxx"
#include "solcore/var_cross_section.hxx"
#include "solcore/var_radius.hxx"
#include "toplix/euler_ops.hxx"

namespace {

// Where the crossing passes through the inside of one boundary edge of the face: the coedge of
// the face's loop and the point.
struct boundary_crossing {
    COEDGE* coedge = nullptr;
    position point;
    double param = 0.0;  // on the crossing
};

bool strictly_inside_edge(EDGE* e, const position& p) {
    return (p - e->start_pos()).len() > 10.0 * resabs && (p - e->end_pos()).len() > 10.0 * resabs;
}

}  // namespace

EDGE* imprint_sheet_convexity_split(const sheet_convexity_split& split) {
    FACE* face = split.crossed;
    if (face == nullptr || split.crossing == nullptr || face->geometry() == nullptr || face->loop() == nullptr ||
        face->loop()->next() != nullptr)
        return nullptr;
    std::vector<boundary_crossing> found;
    bool through_vertex = false;
    walk_loop(face->loop()->start(), rondext_abl_errmod.message_code(ABL_INCONS_SEGMS), [&](COEDGE* c) {
        EDGE* e = c->edge();
        if (e->geometry() == nullptr) return true;
        std::unique_ptr<curve> along(e->geometry()->equation().make_copy());
        const double lo = e->sense() == REVERSED ? -e->end_param() : e->start_param();
        const double hi = e->sense() == REVERSED ? -e->start_param() : e->end_param();
        along->limit(interval(lo, hi));
        curve_curve_int* meets = int_cur_cur(*along, *split.crossing, get_edge_box(e).enlarged(10.0 * resabs));
        for (curve_curve_int* m = meets; m != nullptr; m = m->next) {
            if (!split.range.bounded() || (m->param2 > split.range.start_pt() - resabs &&
                                           m->param2 < split.range.end_pt() + resabs)) {
                if (!strictly_inside_edge(e, m->int_point)) through_vertex = true;
                else found.push_back({c, m->int_point, m->param2});
            }
        }
        delete_curve_curve_ints(meets);
        return true;
    });
    // The crossing enters and leaves the face once, through the inside of two edges.
    if (through_vertex || found.size() != 2 || found[0].coedge->edge() == found[1].coedge->edge()) return nullptr;
    const boundary_crossing& first = found[0].param < found[1].param ? found[0] : found[1];
    const boundary_crossing& second = found[0].param < found[1].param ? found[1] : found[0];
    // The edge runs along the crossing from its first meeting to its second: from the end of the
    // coedge before the first point to the start of the coedge after the second.
    COEDGE* into_first = abl_split_coedge(first.coedge, first.point);
    COEDGE* before_first = into_first->previous();
    COEDGE* after_second = abl_split_coedge(second.coedge, second.point);
    // The edge's curve runs on past the face (grown by half its span at each end): a variable
    // piece's sections cross it beyond the edge's ends too, where its sheet runs on to its caps.
    std::unique_ptr<curve> crossing(split.crossing->make_copy());
    const double span = std::fabs(second.param - first.param);
    if (split.range.finite())
        extend_curve(*crossing, interval(split.range.start_pt() - 0.5 * span, split.range.end_pt() + 0.5 * span));
    EDGE* made = nullptr;
    // aded joins prev's end to next's start and splits the loop: the new face takes the surface.
    COEDGE* c = aded(before_first, after_second, make_curve(*crossing), face->geometry(), nullptr, nullptr, 0);
    made = c ? c->edge() : nullptr;
    (void)into_first;
    return made;
}


namespace {

// BL_NOT_IMPLEM with what the split round lacks.
[[noreturn]] void not_covered(const char* why) {
    sys_error(blending_error_code(BL_NOT_IMPLEM), std::string("split round: ") + why);
}

// The support's contact in the blend's section through p: the foot of p on its spring.
bool contact_near(const support_entity* s, const position& p, position& contact) {
    bl_point_curve* spring = s ? s->spring_point_curve() : nullptr;
    if (spring == nullptr || spring->crv() == nullptr) return false;
    double t = 0.0;
    spring->closest_point(p, contact, NULL_REF, t);
    return true;
}

// Whether the piece's blend surface passes through every point: the piece rolls the same ball
// as the whole round. Within 10 resabs for a constant round; a variable one's sheets and its
// crossing are fitted, within resfit.
bool same_sheet(const blend_geom* piece, const std::vector<position>& points, bool variable) {
    const double tolerance = variable ? resfit : 10.0 * resabs;
    const surface* s = piece ? piece->blend_surface() : nullptr;
    if (s == nullptr) return false;
    for (const position& p : points) {
        position foot;
        s->point_perp(p, foot);
        if ((foot - p).len() > tolerance) return false;
    }
    return true;
}

// The live entries of the driver's list (removed slots skipped).
int live_blends(ENTITY_LIST* list) {
    int n = 0;
    for (int i = 0; list != nullptr && i < list->count(); ++i)
        if ((*list)[i] != nullptr && (*list)[i] != LIST_ENTRY_DELETED) ++n;
    return n;
}

// The blank's edge whose middle lies at p, or null.
EDGE* edge_with_middle_at(BODY* blank, const position& p) {
    ENTITY_LIST edges;
    get_edges(blank, edges);
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        if ((edge_mid_pos(e) - p).len() < 10.0 * resabs) return e;
    }
    return nullptr;
}

// The blank's one face on whose boundary-bounded surface p lies (strictly inside it), or null.
FACE* face_through(BODY* blank, const position& p) {
    ENTITY_LIST faces;
    get_faces(blank, faces);
    FACE* found = nullptr;
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        if (f->geometry() == nullptr || point_on_face(p, f) != point_inside) continue;
        if (found != nullptr) return nullptr;
        found = f;
    }
    return found;
}

// Where a piece rests: an edge found by its middle, or the round's face by its contact.
struct piece_rest {
    bool on_face = false;
    position at;
    bool crossing = false;  // the split's edge
    ENTITY* find(BODY* blank) const {
        return on_face ? static_cast<ENTITY*>(face_through(blank, at)) : edge_with_middle_at(blank, at);
    }
};

// What the second piece is asked with: the request's radius, or for a variable round its
// defining curve, radius objects and cross-section, owned here (copies of the request's) until
// the piece takes them.
struct stage_definition {
    double radius = 0.0;
    bool is_variable = false;
    std::unique_ptr<curve> def;
    std::unique_ptr<var_radius> left, right;  // right null: left serves both sides
    std::unique_ptr<var_cross_section> section;

    explicit stage_definition(const ATT_BL_ENT_ENT* request = nullptr) {
        if (const auto* vr = dynamic_cast<const ATT_BL_VR*>(request)) {
            is_variable = true;
            def.reset(vr->def_crv() ? vr->def_crv()->make_copy() : nullptr);
            left.reset(vr->left_rad() ? vr->left_rad()->copy() : nullptr);
            if (vr->right_rad() && vr->right_rad() != vr->left_rad()) right.reset(vr->right_rad()->copy());
            section.reset(vr->cross_section() ? vr->cross_section()->copy() : nullptr);
        } else if (const auto* cr = dynamic_cast<const ATT_BL_CR*>(request)) {
            radius = cr->radius();
        }
    }
    bool variable() const { return is_variable; }
    // The piece on the blank; a variable one takes the radius objects and the section.
    ATT_BL_ENT_ENT* make(BODY* blank, bl_convexity convexity, const position& help) {
        if (!variable()) return new ATT_BL_CR(blank, convexity, help, radius);
        if (def == nullptr || left == nullptr) return nullptr;
        return new ATT_BL_VR(blank, convexity, help, *def, left.release(), right.release(), section.release());
    }
};

// What a face or an edge was when a round beside other blends was put off: the others must leave
// it as it was (an edge's ends; the vertices round a face's loops, read afresh, not from a cached
// box), else the round would rest on what they made.
struct rest_print {
    std::vector<position> points;
    static rest_print of(ENTITY* e) {
        rest_print p;
        if (auto* edge = dynamic_cast<EDGE*>(e)) {
            p.points = {edge->start_pos(), edge->end_pos()};
        } else if (auto* face = dynamic_cast<FACE*>(e)) {
            for (LOOP* l = face->loop(); l; l = l->next())
                walk_loop(l->start(), rondext_abl_errmod.message_code(ABL_INCONS_SEGMS), [&](COEDGE* c) {
                    if (c->start() && c->start()->geometry()) p.points.push_back(c->start()->geometry()->coords());
                    return true;
                });
        }
        return p;
    }
    // The same points, in any order.
    bool same(const rest_print& o) const {
        if (points.size() != o.points.size()) return false;
        std::vector<bool> used(points.size(), false);
        for (const position& q : o.points) {
            bool found = false;
            for (std::size_t k = 0; k < points.size() && !found; ++k)
                if (!used[k] && (points[k] - q).len() < 10.0 * resabs) used[k] = found = true;
            if (!found) return false;
        }
        return true;
    }
};

// The second piece of a round split by a fix: what it is asked with and where it rests once the
// first piece is made. Values only, never entities: a fix that fails rolls back every entity it
// made, and the stage is then dropped (the request's roll back, or the next cleanup). Each stage
// belongs to the fix that split (the blending driver's number for it): only that fix's cleanup
// confirms or drops it and only its next stage makes it, so a fix run meanwhile (of another body,
// from a hook) neither takes nor loses it; a stage whose fix has ended unmade is dropped.
struct waiting_stage {
    int serial = 0;  // 0: none waits
    int fix = 0;     // the fix that split
    const ENTITY* request = nullptr;
    BODY* blank = nullptr;
    bool confirmed = false;
    bl_convexity convexity = bl_convexity_unknown;
    position help;
    stage_definition definition;
    piece_rest first, second;       // the piece's two supports
    std::vector<position> on_sheet;  // points of the round's sheet on the piece
    // The whole round put off until the fix's other blends are made (it is split then), with
    // what its supports and the face it crosses were.
    bool whole = false;
    position crossed_at;  // a point inside the crossed face
    rest_print first_print, second_print, crossed_print;
};
std::vector<waiting_stage> waiting;
int last_serial = 0;

// Drops the stages whose fix has ended (a fix that failed and was not rolled back through the
// request, or one whose pieces were made outside a fix).
void drop_ended_stages() {
    std::erase_if(waiting, [](const waiting_stage& w) { return !blend_fix_running(w.fix); });
}

// The stage the fix under way keeps for the blank, or null.
waiting_stage* stage_of_fix(const BODY* blank) {
    const int fix = current_blend_fix();
    for (waiting_stage& w : waiting)
        if (w.fix != 0 && w.fix == fix && w.blank == blank) return &w;
    return nullptr;
}

// Keeps the stage for the fix under way. A fix holds one: a second round of the same fix to wait
// (two split rounds beside each other) is refused, since one of them would be left unmade.
int keep_stage(waiting_stage stage) {
    drop_ended_stages();
    if (stage_of_fix(stage.blank) != nullptr) not_covered("another round of the fix already waits as its next stage");
    const int serial = stage.serial;
    waiting.push_back(std::move(stage));
    return serial;
}

// A new stage for the request, numbered after the last: what the round is asked with.
waiting_stage stage_of(ATT_BL_ENT_ENT* request) {
    waiting_stage stage;
    stage.serial = ++last_serial;
    stage.fix = current_blend_fix();
    stage.request = request;
    stage.blank = static_cast<BODY*>(request->owner());
    stage.convexity = request->convexity();
    stage.help = request->help_pos();
    stage.definition = stage_definition(request);
    return stage;
}

}  // namespace

int ATT_BL_ENT_ENT::split_sheet_into_pieces() {
    sheet_convexity_split split;
    if (!find_sheet_convexity_split(this, split)) return 0;
    if (!(is_ATT_BL_CR(this) || is_ATT_BL_VR(this)) || !help_pos_set())
        not_covered("a round of constant or variable radius with a help position is split");
    support_entity* first = support();
    support_entity* second = first->next();
    support_entity* on_edge = is_EDGE(first->entity()) ? first : second;
    support_entity* on_face = on_edge == first ? second : first;
    // Imprinting the crossing changes the face under every other blend of the pass, and a sheet
    // made before would rest on a face that is gone: the split is made for a blend alone in the
    // driver's list, on a body.
    ENTITY_LIST* list = attributes();
    if (list == nullptr || list->lookup(this) < 0 || owner() == nullptr || !is_BODY(owner()))
        not_covered("the round is not on a body in the driver's list");
    position edge_contact, face_contact, crossing_middle;
    split.crossing->eval(split.range.mid_pt(), crossing_middle);
    if (!contact_near(on_edge, crossing_middle, edge_contact) || !contact_near(on_face, crossing_middle, face_contact))
        not_covered("no contact at the crossing");
    const piece_rest at_edge{false, edge_mid_pos(static_cast<EDGE*>(on_edge->entity()))};
    const piece_rest at_face{true, face_contact};
    if (live_blends(list) != 1) {
        // Beside other blends: the round is put off until they are made, and made (and split)
        // by the fix's next stage, where it is alone; the others must leave its edge, its face
        // and the face it crosses as they were.
        waiting_stage stage = stage_of(this);
        stage.whole = true;
        stage.first = on_edge == first ? at_edge : at_face;
        stage.second = on_edge == first ? at_face : at_edge;
        stage.first_print = rest_print::of(first->entity());
        stage.second_print = rest_print::of(second->entity());
        stage.crossed_at = crossing_middle;
        stage.crossed_print = rest_print::of(split.crossed);
        stage.on_sheet = {edge_contact, crossing_middle, face_contact};
        const int serial = keep_stage(std::move(stage));
        set_dead();
        split_stage_ = serial;
        return 1;
    }
    EDGE* crossing_edge = imprint_sheet_convexity_split(split);
    if (crossing_edge == nullptr) not_covered("the crossing does not run across the face through two of its edges");
    // The two pieces, each a copy of this request (the same ball, radius and help): between the
    // edge and the crossing's edge, and between the crossing's edge and the face. The one that
    // takes material away is made by this pass, the one that adds it by the fix's next stage,
    // once the first is part of the body (made the other way round, or in one Boolean, the
    // pieces are refused: docs/blending.md).
    const bool edge_piece_first = split.edge_side == bl_convexity_convex;
    ENTITY* made_from = edge_piece_first ? on_edge->entity() : crossing_edge;
    ENTITY* made_to = edge_piece_first ? static_cast<ENTITY*>(crossing_edge) : on_face->entity();
    const std::vector<position> made_on_sheet =
        edge_piece_first ? std::vector<position>{edge_contact, crossing_middle}
                         : std::vector<position>{crossing_middle, face_contact};
    ATTRIB_BLEND* copied = copy();
    auto* piece = dynamic_cast<ATT_BL_ENT_ENT*>(copied);
    if (piece == nullptr) {
        if (copied != nullptr) copied->lose();
        not_covered("no copy of the request");
    }
    piece->move(owner());
    if (auto* variable = dynamic_cast<ATT_BL_VR*>(piece)) variable->set_crossed_by_sections(crossing_edge);
    if (!piece->set_entities(made_from, made_to) || !piece->establish_parameters())
        not_covered("the first piece has no supports");
    piece->make_blend_geom();
    if (!same_sheet(piece->geometry(), made_on_sheet, is_ATT_BL_VR(this)))
        not_covered("the first piece does not roll the round's ball");
    list->add(piece);
    waiting_stage stage = stage_of(this);
    const piece_rest at_crossing{false, edge_mid_pos(crossing_edge), true};
    stage.first = edge_piece_first ? at_crossing : at_edge;
    stage.second = edge_piece_first ? at_face : at_crossing;
    stage.on_sheet = edge_piece_first ? std::vector<position>{crossing_middle, face_contact}
                                      : std::vector<position>{edge_contact, crossing_middle};
    const int serial = keep_stage(std::move(stage));
    set_dead();
    // After the backup that set_dead takes: a fix rolled back keeps no serial of its split.
    split_stage_ = serial;
    return 1;
}

int confirm_split_stage(BODY* blank, const ENTITY* request) {
    waiting_stage* stage = stage_of_fix(blank);
    if (stage == nullptr || request != stage->request) return 0;
    auto* round = dynamic_cast<const ATT_BL_ENT_ENT*>(request);
    if (round == nullptr || round->split_stage() != stage->serial) return 0;
    stage->confirmed = true;
    return 1;
}

void drop_split_stage(const BODY* blank) {
    std::erase_if(waiting, [&](const waiting_stage& w) {
        return (w.fix == current_blend_fix() && w.blank == blank) || !blend_fix_running(w.fix);
    });
}

void drop_split_stage_of(const ENTITY* request) {
    std::erase_if(waiting, [&](const waiting_stage& w) { return w.request == request; });
}

bool split_stage_waiting() { return !waiting.empty(); }

int rondext_next_stage(BODY* blank) {
    drop_ended_stages();
    waiting_stage* kept = stage_of_fix(blank);
    if (kept == nullptr) return 0;
    waiting_stage stage = std::move(*kept);
    waiting.erase(waiting.begin() + (kept - waiting.data()));
    if (!stage.confirmed) return 0;
    ENTITY* from = stage.first.find(blank);
    ENTITY* to = stage.second.find(blank);
    if (stage.whole) {
        FACE* crossed = face_through(blank, stage.crossed_at);
        if (from == nullptr || to == nullptr || crossed == nullptr || !stage.first_print.same(rest_print::of(from)) ||
            !stage.second_print.same(rest_print::of(to)) || !stage.crossed_print.same(rest_print::of(crossed)))
            not_covered("another blend of the fix changes the edge or the faces the round rests on or crosses");
    }
    if (from == nullptr || to == nullptr) not_covered("the second piece's supports are not found");
    ATT_BL_ENT_ENT* piece = stage.definition.make(blank, stage.convexity, stage.help);
    if (piece == nullptr || !piece->set_entities(from, to)) not_covered("the second piece cannot be set");
    // A variable piece's sections cross the split's edge as the whole round's did.
    auto* variable = dynamic_cast<ATT_BL_VR*>(piece);
    if (variable && !stage.whole)
        variable->set_crossed_by_sections(static_cast<EDGE*>(stage.first.crossing ? from : to));
    piece->make_blend_geom();
    if (!same_sheet(piece->geometry(), stage.on_sheet, stage.definition.variable()))
        not_covered(stage.whole ? "the round put off does not roll its ball" : "the second piece does not roll the round's ball");
    return 1;
}
