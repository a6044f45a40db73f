// ATTRIB_VBLEND: the vertex blend request, its record, copies and owner notifications, and the
// functions that set vertex blends with given or automatic setbacks. Choices: docs/blending.md,
// "Vertex blends".
#include "rondix/vblend_attrib.hxx"

#include <cmath>
#include <numbers>
#include <vector>

#include "rondix/blend_info_markers.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/ffblend_attrib.hxx"
#include "rondix/vblend_geometry.hxx"
#include "rondix/vertex_blend_sheet.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"

ENTITY_IMPLEMENT(ATTRIB_VBLEND, ATTRIB_BLEND, "vblend")
ENTITY_RESTORE_DEF(ATTRIB_VBLEND, ATTRIB_BLEND_subclasses)

const enum_table bl_v_property_table[] = {{bl_v_unset, "bl_v_unset"},     {bl_v_bi_blend, "bl_v_bi_blend"},
                                          {bl_v_cusp, "bl_v_cusp"},       {bl_v_blend, "bl_v_blend"},
                                          {bl_v_cap, "bl_v_cap"},         {bl_v_roll_on, "bl_v_roll_on"},
                                          {bl_v_runout, "bl_v_runout"},   {enum_table_end, nullptr}};

// save_common and restore_common both use this table from version 200 on, so an altered entry
// affects files already written. The enum_table_end row closes the table and must stay last.
const enum_table bl_continuity_table[] = {{unset_continuity, "unset_continuity"},
                                          {position_continuous, "position_continuous"},
                                          {slope_continuous, "slope_continuous"},
                                          {curvature_continuous, "curvature_continuous"},
                                          {enum_table_end, nullptr}};

// Does nothing when run. A reference to it makes the linker take this object file, with the
// registrations above, out of a static library.
void link_in_ATTRIB_VBLEND() {}

namespace {

bool trace(int level) { return blending_module_header.on(level); }

// Marked noreturn so that the checks below can rely on nothing after a raise being run.
[[noreturn]] void raise(blend_blending_error e) { sys_error(blending_error_code(e)); }

}  // namespace

ATTRIB_VBLEND::ATTRIB_VBLEND(VERTEX* v, double bulge, bl_continuity c, bl_v_property p)
    : ATTRIB_BLEND(v, bl_stat_unset), bulge_(bulge), continuity_(c), property_(p) {}

// Takes the property along with the bulge and continuity, which copy_common does not. `other` must
// not be null.
ATTRIB_VBLEND::ATTRIB_VBLEND(const ATTRIB_VBLEND* other)
    : ATTRIB_BLEND(other), bulge_(other->bulge()), continuity_(other->continuity()), property_(other->bl_v_prop()) {}

ATTRIB_VBLEND::~ATTRIB_VBLEND() { check_destroy(); }

// backup() comes before the write so that the history holds the old value; the other setters keep
// the same order.
void ATTRIB_VBLEND::set_bulge(double bulge) {
    backup();
    bulge_ = bulge;
}
void ATTRIB_VBLEND::set_continuity(bl_continuity c) {
    backup();
    continuity_ = c;
}
// Writes the same field as set_bl_v_prop, so the later of the two calls wins.
void ATTRIB_VBLEND::set_bi_blend(bl_v_property p) {
    backup();
    property_ = p;
}
void ATTRIB_VBLEND::set_bl_v_prop(bl_v_property p) {
    backup();
    property_ = p;
}

// Lists the faces round the vertex and returns the number of slots, which is the number of edges
// there. The caller owns the array, allocated with new[]; on a return of 0 there is none and
// `faces` is null.
int ATTRIB_VBLEND::supports(ENTITY**& faces) const {
    faces = nullptr;
    if (is_bi_blend() || !is_VERTEX(owner())) return 0;
    auto* v = static_cast<VERTEX*>(owner());
    int n = num_edges_at_vertex(v);
    EDGE* e = v->edge(0);
    COEDGE* first = e != nullptr ? e->coedge() : nullptr;
    // A coedge that does not start at the vertex should end there, in which case its partner
    // starts there. The walk depends on this, so a vertex where neither leaves gives 0.
    if (first != nullptr && first->start() != v) first = first->partner();
    if (n <= 0 || first == nullptr || first->start() != v) return 0;
    // Round the vertex from a coedge leaving it to the coedge after its partner, which leaves
    // it too; never more than n faces, and an open fan (no partner) ends the walk.
    faces = new ENTITY*[n];
    int count = 0;
    COEDGE* c = first;
    while (c != nullptr && count < n) {
        // A coedge without a loop leaves a null in its slot, so callers must expect nulls among
        // the faces.
        faces[count++] = c->loop() != nullptr ? c->loop()->face() : nullptr;
        COEDGE* partner = c->partner();
        c = partner != nullptr ? partner->next() : nullptr;
        // Back at the starting coedge the round is complete; going on would enter the same faces
        // twice.
        if (c == first) break;
    }
    // An open fan can end the walk early. The unused slots are cleared because the return value is
    // still n, and callers read that many.
    for (int i = count; i < n; ++i) faces[i] = nullptr;
    return n;
}

// The new piece gets its own request with the same bulge, but slope continuity and an unset
// property; of the properties only the bi-blend one is carried over.
void ATTRIB_VBLEND::split_owner(ENTITY* new_owner) {
    if (new_owner == nullptr) return;
    backup();
    // Made without an owner and attached by move() once its property is set.
    auto* piece = new ATTRIB_VBLEND(nullptr, bulge_, slope_continuous, bl_v_unset);
    if (is_bi_blend()) piece->set_bi_blend(bl_v_bi_blend);
    piece->move(new_owner);
}

// Moves the request to the other entity only when `deleting` is set. An entity that already
// carries a vertex blend keeps its own, so the merge never leaves two on it.
void ATTRIB_VBLEND::merge_owner(ENTITY* other, int deleting) {
    if (!deleting || other == nullptr) return;
    if (find_attrib(other, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, ATTRIB_VBLEND_TYPE, -1) != nullptr) return;
    backup();
    move(other);
}

ATTRIB_BLEND* ATTRIB_VBLEND::copy() const { return new ATTRIB_VBLEND(this); }

// On top of the base comparison only the bulge counts, within resnor: requests that differ just in
// continuity or property are not told apart here.
int ATTRIB_VBLEND::operator==(const ATTRIB_BLEND& other) const {
    if (!ATTRIB_BLEND::operator==(other)) return 0;
    return std::fabs(bulge_ - static_cast<const ATTRIB_VBLEND&>(other).bulge_) < resnor;
}

int ATTRIB_VBLEND::make_sheet_faces(ENTITY_LIST& blends, int index, int count, BODY* sheet, ENTITY_LIST& deletions) {
    make_sheet_faces_for_vertex(blends, index, count, sheet, deletions);
    return 1;
}

// The boundary curves come first, since the geometry they return is what the surface is built on.
// The result may be null, and the trace allows for it.
vblend_geom* ATTRIB_VBLEND::find_vblend_geometry(vblend_geom* g, COEDGE* c1, COEDGE* c2) {
    vblend_geom* result = find_vblend_surface(find_vblend_curves(g), c1, c2);
    if (blending_module_header.on(20)) {
        vorn_fprintf(debug_file_ptr, "\nboundary and surface for vblend: %s", result == nullptr ? "null" : "");
        if (result != nullptr) result->debug(debug_file_ptr);
    }
    return result;
}

vblend_geom* ATTRIB_VBLEND::find_vblend_curves(vblend_geom* g) { return make_vbl_curves(this, g); }

vblend_geom* ATTRIB_VBLEND::find_vblend_surface(vblend_geom* g, COEDGE* c1, COEDGE* c2) {
    return make_vbl_surface(this, g, c1, c2);
}

// restore_common reads the fields in the order they are written here: base data, bulge,
// continuity. A change in one needs the same change in the other. The property is not written.
void ATTRIB_VBLEND::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ATTRIB_BLEND::save_common(list);
    write_real(bulge_);
    // Files for versions before 200 hold the continuity as a plain integer; later ones go through
    // the enum table.
    if (save_version_number >= 200) write_enum(continuity_, bl_continuity_table);
    else write_int(continuity_);
}

void ATTRIB_VBLEND::restore_common() {
    ATTRIB_BLEND::restore_common();
    bulge_ = read_real();
    continuity_ = static_cast<bl_continuity>(
        restore_version_number >= 200 ? read_enum(bl_continuity_table)
                                      : read_int_in_range(unset_continuity, curvature_continuous, "continuity"));
    // The file holds no property, so a restored request starts with it unset.
    property_ = bl_v_unset;
}

// Copies bulge and continuity but leaves the property as the new object has it; the history copy
// in fixup_copy is the one that carries it.
void ATTRIB_VBLEND::copy_common(ENTITY_LIST& list, const ATTRIB_VBLEND* from, SCAN_TYPE reason) {
    ATTRIB_BLEND::copy_common(list, from, reason);
    bulge_ = from->bulge_;
    continuity_ = from->continuity_;
}
void ATTRIB_VBLEND::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ATTRIB_BLEND::copy_scan_common(list, reason);
}
void ATTRIB_VBLEND::fix_common(ENTITY* array[], SCAN_TYPE reason) { ATTRIB_BLEND::fix_common(array, reason); }
// The history copy keeps the property too, so that a rollback restores it.
void ATTRIB_VBLEND::fixup_copy(ATTRIB_VBLEND* copy) const {
    ATTRIB_BLEND::fixup_copy(copy);
    copy->property_ = property_;
}

void ATTRIB_VBLEND::debug_common(FILE* fp) const {
    ATTRIB_BLEND::debug_common(fp);
    if (fp == nullptr) return;
    debug_real("Bulge", bulge_, fp);
    // A value outside the table gives a null name, which is printed as "unknown" so that a damaged
    // record can still be dumped.
    const char* c = enum_table_name(bl_continuity_table, continuity_);
    debug_string("Continuity", c != nullptr ? c : "unknown", fp);
    if (property_ != bl_v_unset) {
        const char* p = enum_table_name(bl_v_property_table, property_);
        debug_string("Property", p != nullptr ? p : "unknown", fp);
    }
}

// The cast rests on the search asking for the vertex blend type; null when the vertex is null or
// has no such attribute.
ATTRIB_VBLEND* find_vblend_attrib(const VERTEX* v) {
    if (v == nullptr) return nullptr;
    return static_cast<ATTRIB_VBLEND*>(find_attrib(v, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, ATTRIB_VBLEND_TYPE, -1));
}

// ---- setting vertex blends -----------------------------------------------------------------

namespace {

// The coedge of v's first edge that starts at v, or null.
COEDGE* coedge_leaving(VERTEX* v) {
    EDGE* e = v->edge(0);
    COEDGE* c = e != nullptr ? e->coedge() : nullptr;
    if (c != nullptr && c->start() != v) c = c->partner();
    return c != nullptr && c->start() == v ? c : nullptr;
}

// The coedges leaving v, one for each edge round it, in walking order (each the partner of
// the one before's previous coedge).
std::vector<COEDGE*> coedges_leaving(VERTEX* v) {
    std::vector<COEDGE*> out;
    COEDGE* first = coedge_leaving(v);
    if (first == nullptr) return out;
    // The error code is handed to the walk for a vertex it cannot go round. Coedges it visits that
    // do not start at v are left out, so callers may take each entry as leaving v.
    walk_round_vertex(first, v, blending_error_code(BL_NON_MAN_EDVERT), [&](COEDGE* c) {
        if (c->start() == v) out.push_back(c);
        return true;
    });
    return out;
}

// The existing blend goes first, so that a vertex does not end up with two requests. The new
// attribute attaches itself to v in its constructor, which is why its pointer is not kept.
void put_vblend(VERTEX* v, double bulge, bl_continuity c, bl_v_property p) {
    delete_blend(v);
    new ATTRIB_VBLEND(v, bulge, c, p);
}

// Gives the edge blend its setback at v and refuses setbacks that do not fit on the edge.
void set_setback_at(ATTRIB_FFBLEND* blend, EDGE* e, VERTEX* v, double setback) {
    if (!std::isfinite(setback)) raise(BL_SETBACK_TOO_LARGE);
    // Two separate tests, not an either-or: a closed edge that starts and ends at v takes the
    // setback at both ends.
    if (e->start() == v) blend->set_setback_at_start(setback);
    if (e->end() == v) blend->set_setback_at_end(setback);
    // The fit depends on both ends' setbacks together, so it can be judged only after the new one
    // is stored.
    if (setback_too_large(e, blend->setback_at_start(), blend->setback_at_end())) raise(BL_SETBACK_TOO_LARGE);
}

void check_not_on_sheet_boundary(VERTEX* v) {
    if (sheet_v(v)) raise(BL_ON_SH_BNDRY);
}

}  // namespace

// Every refusal of the vertex itself comes before put_vblend, so a vertex turned away there keeps
// the blend it had.
void set_vblend(VERTEX* v, double bulge, double setback, bl_continuity c, bl_v_property p) {
    check_not_on_sheet_boundary(v);
    if (num_edges_at_vertex(v) == 2) {
        EDGE* e = v->edge(0);
        COEDGE* in = e != nullptr ? e->coedge() : nullptr;
        if (in != nullptr && in->end() != v) in = in->partner();
        // With just two edges, an incoming coedge that continues in the same direction means they
        // run smoothly into each other, and there is no corner to blend.
        if (in != nullptr && in->end() == v && in->next() != nullptr && same_dir(in, in->next()))
            raise(BL_UNBL_VERTEX);
    }
    put_vblend(v, bulge, c, p);
    // Written as a negation so that a NaN stops here along with negative values; the edges then
    // keep their own setbacks.
    if (!(setback >= 0.0)) return;
    for (COEDGE* k : coedges_leaving(v)) {
        EDGE* e = k->edge();
        if (ATTRIB_FFBLEND* blend = find_ffblend(e)) set_setback_at(blend, e, v, setback);
    }
}

// Finds how far this edge's blend should stop short of the vertex on account of one neighbour. cc
// is nonzero for the counterclockwise neighbour and zero for the clockwise one. A missing
// argument, an unblended neighbour or one of size zero gives 0. The sizes are read at the vertex
// end, which is the edge's start only for a forward coedge.
double find_setback(COEDGE* this_coed, COEDGE* other_coed, int cc, ATTRIB* this_att, double av_bl_size) {
    if (this_att == nullptr || this_coed == nullptr || other_coed == nullptr) return 0.0;
    auto* this_blend = static_cast<ATTRIB_FFBLEND*>(this_att);
    bool this_forward = this_coed->sense() == FORWARD;
    double s_this = this_blend->blend_size(this_forward ? 1 : 0);
    bool tr = trace(40);
    if (tr) {
        vorn_printf("\n\nfind_setback called for this_coed ");
        debug_pointer(this_coed);
        vorn_printf(" other_coed ");
        debug_pointer(other_coed);
        vorn_printf(" this_att ");
        debug_pointer(this_att);
        vorn_printf(" this_size=%g", s_this);
    }
    // A blend of no size at this end gives nothing to measure, so the setback it already has is
    // handed back.
    if (s_this == 0.0) return this_forward ? this_blend->setback_at_start() : this_blend->setback_at_end();
    ATTRIB_FFBLEND* other_att = find_ffblend(other_coed->edge());
    if (other_att == nullptr) return 0.0;
    double s_other = other_att->blend_size(other_coed->sense() == FORWARD ? 1 : 0);
    if (tr) vorn_printf(" other_size=%g\n\tav_bl_size=%g this_size=%g other_size=%g", s_other, av_bl_size, s_this, s_other);
    if (s_other == 0.0) return 0.0;
    // The distance of a blend's spring line from its edge: size times tan((pi - dihedral) / 2).
    auto tangent_height = [](COEDGE* c) {
        unit_vector n1 = coedge_start_norm(c);
        unit_vector n2 = c->partner() != nullptr ? coedge_end_norm(c->partner()) : n1;
        // h halves the angle between the two normals, so the sine over the cosine against n1 is
        // the tangent of that half angle. On a box edge the normals are 90 degrees apart and the
        // result is 1, making the spring line's distance equal to the size. Without a partner the
        // normals are equal and the result is 0.
        unit_vector h(n1 + n2);
        double along = n1 % h;
        return along != 0.0 ? std::fabs((n1 * h).len() / along) : 0.0;
    };
    double t_this = tangent_height(this_coed);
    double t_other = tangent_height(other_coed);
    double r_this = s_this * t_this;
    double r_other = s_other * t_other;
    if (tr) vorn_printf("\n\t%s this_range %g other_range %g", cc ? "cc" : "cw", r_this, r_other);
    unit_vector d1 = coedge_start_dir(this_coed);
    unit_vector d2 = coedge_start_dir(other_coed);
    double x = d1 % d2;
    // The angle is measured in the face between the two edges. That is this coedge's face for the
    // counterclockwise neighbour and the other coedge's for the clockwise one, and the normal must
    // come from the same face for the sign to hold.
    unit_vector reference = cc ? coedge_start_norm(this_coed) : coedge_start_norm(other_coed);
    double y = (d1 * d2) % reference;
    double phi = std::atan2(y, x);
    // A clockwise turn comes out negative, so it is flipped to let both directions share the test
    // below. An angle still not positive is zero or past 180 degrees, and such a corner needs no
    // setback.
    if (!cc) phi = -phi;
    if (tr) vorn_printf("\n\tthis_tan_ht=%g other_tan_ht=%g y=%g x=%g phi=%g", t_this, t_other, y, x, phi);
    if (phi < resnor) return 0.0;
    double m = std::max(r_this, r_other);
    double sum = r_this + r_other;
    constexpr double half_pi = std::numbers::pi / 2.0;
    // Two blends too small to measure contribute no spread of their own.
    double a1 = sum >= resabs ? phi * m / sum : 0.0;
    double a2 = phi / 2.0;
    // From 90 degrees on the tangent is unbounded or negative, so the part is dropped instead of
    // turning the setback negative.
    double part1 = (sum >= resabs && std::fabs(a1) < half_pi) ? m / std::tan(a1) : 0.0;
    double part2 = std::fabs(a2) < half_pi ? av_bl_size / std::tan(a2) : 0.0;
    double setback = part1 + part2;
    if (tr) {
        vorn_printf("\n\tmax_range=%g ang1=%g ang2=%g part1=%g part2=%g", m, a1, a2, part1, part2);
        vorn_printf("\n\tphi=%g returning setback=%g", phi, setback);
    }
    return setback;
}

// Uses the mean size of the blends round the vertex as the common measure, asks find_setback about
// both neighbours of each blended edge, and stores the answers in a second pass.
void set_vblend_auto(VERTEX* v, double bulge, bl_continuity c, bl_v_property p) {
    check_not_on_sheet_boundary(v);
    put_vblend(v, bulge, c, p);
    std::vector<COEDGE*> round = coedges_leaving(v);
    double sum = 0.0;
    int count = 0;
    for (COEDGE* k : round)
        if (ATTRIB_FFBLEND* blend = find_ffblend(k->edge())) {
            sum += blend->blend_size(k->start() == v ? 1 : 0);
            ++count;
        }
    if (trace(30)) {
        vorn_printf("\nset_vblend_auto called for bulge %g vertex ", bulge);
        debug_pointer(v);
        vorn_printf("\n\tn_bl_eds=%d", count);
    }
    // With no blended edge there is no average to take and no setback to write, but the vertex
    // keeps its new request.
    if (count == 0) return;
    double av = sum / count;
    if (trace(30)) vorn_printf(" av_bl_size %g", av);
    // Every setback is found before any is written, so that each edge's answer depends only on
    // the blends as they were.
    std::vector<double> setbacks(round.size(), 0.0);
    for (std::size_t i = 0; i < round.size(); ++i) {
        COEDGE* k = round[i];
        ATTRIB_FFBLEND* blend = find_ffblend(k->edge());
        if (blend == nullptr) continue;
        // k leaves v, so the previous coedge of its loop arrives there and that one's partner
        // leaves along the next edge counterclockwise. The partner's next coedge is the clockwise
        // counterpart. On an open side the result is null, for which find_setback returns 0.
        COEDGE* ccw = k->previous() != nullptr ? k->previous()->partner() : nullptr;
        COEDGE* cw = k->partner() != nullptr ? k->partner()->next() : nullptr;
        double cc_setback = find_setback(k, ccw, 1, blend, av);
        double cw_setback = find_setback(k, cw, 0, blend, av);
        // The larger answer wins, because the blend has to clear its neighbours on both sides.
        setbacks[i] = cw_setback > cc_setback ? cw_setback : cc_setback;
        if (trace(40)) {
            vorn_printf("\n\tcw_setback %g cc_setback %g for edge ", cw_setback, cc_setback);
            debug_pointer(k->edge());
        }
    }
    for (std::size_t i = 0; i < round.size(); ++i) {
        EDGE* e = round[i]->edge();
        if (ATTRIB_FFBLEND* blend = find_ffblend(e)) set_setback_at(blend, e, v, setbacks[i]);
    }
}

// The extra ATTRIB_SYS hangs on the vertex blend attribute, not on the vertex, and is all that
// tells the result from that of set_vblend_auto. The request is looked up again because
// set_vblend_auto returns nothing.
void set_vblend_autoblend(VERTEX* v, double bulge, bl_continuity c, bl_v_property p) {
    set_vblend_auto(v, bulge, c, p);
    if (ATTRIB_VBLEND* vb = find_vblend_attrib(v)) new ATTRIB_SYS(vb);
}
