// Advanced variable blends: the section and radius form from the radius objects, the surface
// forms the bounds ask for, reversal, comparison, the record at two save versions, and the
// public function that reduces plain requests on the 10-cube's edge.
#include "rondext_models.hxx"
#include "mass_checks.hxx"
#include "rondix/blending_api.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/const_round.hxx"
#include "solcore/attrib.hxx"
#include "solcore/var_blend_surface.hxx"
#include "solcore/var_cross_section.hxx"
#include "solcore/var_radius_forms.hxx"

namespace {

ATTRIB* var_blend_of(ENTITY* e) {
    return find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, ATTRIB_FFBLEND_TYPE, ATTRIB_VAR_BLEND_TYPE);
}

struct adv_models : blend_models {
    adv_models() { EXPECT_EQ(initialize_advanced_blending(), 1); }
    ~adv_models() { terminate_advanced_blending(); }
    // An edge over [0, 1] of the x axis carrying the blend.
    ATTRIB_ADV_VAR_BLEND* on_edge(var_radius* left, var_radius* right = nullptr, var_cross_section* section = nullptr) {
        EDGE* e = edge();
        straight line(position(0, 0, 0), unit_vector(1, 0, 0), 1.0);
        line.limit(interval(0.0, 1.0));
        e->set_geometry(make_curve(line));
        return new ATTRIB_ADV_VAR_BLEND(e, e->geometry(), nullptr, left, right, section);
    }
};

// The advanced blend of radii 1 at parameter 0 and 2 at 10 on the listed edges along `edge`.
bool set_param_blend(const ENTITY_LIST& edges, EDGE* edge) {
    double t[] = {0.0, 10.0}, r[] = {1.0, 2.0};
    var_radius* param = nullptr;
    if (!api_make_radius_param_rads(2, t, r, param).ok()) return false;
    return api_set_qel_blends(edges, param, nullptr, nullptr, edge->geometry(), edge, edge, nullptr, nullptr, 0, 0, 0.0,
                              0.0, nullptr)
        .ok();
}

}  // namespace

TEST(AdvVarBlend, SectionAndRadiusFormFollowTheRadiusObject) {
    adv_models m;
    struct {
        var_radius* radius;
        int section;
        radius_forms form;
    } cases[] = {{new var_rad_rot_ellipse(2, 2, 1, 1), VAR_SECTION_ELLIPTICAL, unknown},
                 {new var_rad_fixed_width(2), VAR_SECTION_CIRCULAR, fixed_width},
                 {new var_rad_two_ends(1, 2), VAR_SECTION_CIRCULAR, two_ends}};
    for (const auto& c : cases) {
        ATTRIB_ADV_VAR_BLEND* att = m.on_edge(c.radius);
        ASSERT_NE(att->cross_section(), nullptr);
        EXPECT_EQ(att->cross_section()->form(), c.section);
        EXPECT_EQ(att->radius_form(), c.form);
        // The radius object is given the defining curve's range.
        EXPECT_EQ(att->radius_object(1)->param_range().end_pt(), 1.0);
    }
}

TEST(AdvVarBlend, BoundsWithoutAKernelFormAreNotImplemented) {
    adv_models m;
    struct {
        int left_edge, left_smooth, right_edge, right_smooth;
    } cases[] = {{1, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 0}};
    for (const auto& c : cases) {
        ATTRIB_ADV_VAR_BLEND* att = m.on_edge(new var_rad_two_ends(1, 1));
        att->set_bounds(nullptr, c.left_edge ? m.edge() : nullptr, c.left_smooth, nullptr,
                        c.right_edge ? m.edge() : nullptr, c.right_smooth);
        err_mess_type raised = catch_error([&] { att->make_blend_surf(); });
        EXPECT_EQ(raised, blending_error_code(BL_NOT_IMPLEM));
        EXPECT_EQ(att->blend_splsur(), nullptr);
    }
}

TEST(AdvVarBlend, ReverseTwiceRestoresAndBoundsDoNotCompare) {
    adv_models m;
    ATTRIB_ADV_VAR_BLEND* att = m.on_edge(new var_rad_two_ends(1, 2), new var_rad_two_ends(3, 4));
    EDGE* bound = m.edge();
    att->set_bounds(nullptr, bound, 0, nullptr, nullptr, 1);
    var_radius* left_before = att->radius_object(1);
    const double left_start = left_before->start_rad();
    att->reverse();
    EXPECT_EQ(att->right_bound_edge(), bound);
    EXPECT_EQ(att->left_bound_edge(), nullptr);
    EXPECT_EQ(att->radius_object(2), left_before);
    att->reverse();
    EXPECT_EQ(att->left_bound_edge(), bound);
    EXPECT_EQ(att->left_bound_smooth(), 0);
    EXPECT_EQ(att->radius_object(1), left_before);
    EXPECT_EQ(att->radius_object(1)->start_rad(), left_start);

    auto* other = static_cast<ATTRIB_ADV_VAR_BLEND*>(att->copy());
    other->set_bounds(nullptr, nullptr, 1, nullptr, m.edge(), 0);
    EXPECT_EQ(*att == *other, 1);
    EXPECT_NE(other->radius_object(1), att->radius_object(1));
    other->lose();
}

TEST(AdvVarBlend, FunctionalRadiusGivesTheObjectACopyOfTheCurve) {
    adv_models m;
    ATTRIB_ADV_VAR_BLEND* att = m.on_edge(new var_rad_two_ends(1, 1));
    double t[] = {0.0, 1.0}, r[] = {1.0, 2.0};
    bs2_curve fcn = rad_fcn_from_params(2, t, r);
    ASSERT_EQ(att->set_radius(functional, fcn), 1);
    ASSERT_EQ(att->radius_object(1)->form(), VAR_RAD_FUNCTIONAL);
    EXPECT_NE(static_cast<var_rad_functional*>(att->radius_object(1))->fcn(), att->radius_fcn());
    EXPECT_EQ(att->set_radius(fixed_width, 1.0, 1.0), 0);
    EXPECT_EQ(att->radius_form(), functional);
}

// The record holds the one/two radii logical from version 202; older files keep the base's flag.
TEST(AdvVarBlend, RecordAtTwoVersions) {
    adv_models m;
    for (int version : {201, get_save_version()}) {
        ATTRIB_ADV_VAR_BLEND* att = m.on_edge(new var_rad_two_ends(1, 2), new var_rad_two_ends(3, 4),
                                              new var_cross_section(VAR_SECTION_ELLIPTICAL));
        EDGE* owner = static_cast<EDGE*>(att->owner());
        auto* back = static_cast<EDGE*>(m.keep(save_and_restore(owner, true, version)));
        auto* restored = static_cast<ATTRIB_ADV_VAR_BLEND*>(var_blend_of(back));
        ASSERT_TRUE(is_ATTRIB_ADV_VAR_BLEND(restored)) << version;
        EXPECT_EQ(restored->cross_section()->form(), VAR_SECTION_ELLIPTICAL);
        const std::string text = printed([&](FILE* fp) { restored->debug_ent(fp); });
        EXPECT_NE(text.find("Section:"), std::string::npos);
        EXPECT_NE(text.find("Loft edge"), std::string::npos);
        EXPECT_TRUE(*restored->radius_object(1) == *att->radius_object(1));
        // Below 202 the base record of a two-ends blend carries no radii flag: one radius.
        EXPECT_EQ(restored->rads_different() != 0, version >= 202);
        if (version >= 202) {
            ASSERT_NE(restored->radius_object(2), restored->radius_object(1));
            EXPECT_TRUE(*restored->radius_object(2) == *att->radius_object(2));
        }
    }
}

// The 10-cube's edge between its top and x = 10: a constant two-ends object gives a constant
// round of 2, radii at parameters an advanced blend with a functional radius.
TEST(AdvVarBlend, QelBlendsOnTheCubeEdge) {
    block cube;
    EDGE* edge = cube.edge_at(position(10, 5, 10));
    ASSERT_NE(edge, nullptr);
    ENTITY_LIST edges;
    edges.add(edge);
    var_radius* constant = nullptr;
    ASSERT_TRUE(api_make_radius_two_ends(2, 2, constant).ok());
    ASSERT_TRUE(api_set_qel_blends(edges, constant, nullptr, nullptr, edge->geometry(), edge, edge, nullptr, nullptr, 0,
                                   0, 0.0, 0.0, nullptr)
                    .ok());
    ATTRIB* round = find_attrib(edge, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, ATTRIB_FFBLEND_TYPE);
    ASSERT_TRUE(is_ATTRIB_CONST_ROUND(round));
    EXPECT_EQ(static_cast<ATTRIB_CONST_ROUND*>(round)->radius(), 2.0);
    round->lose();

    ASSERT_TRUE(set_param_blend(edges, edge));
    ATTRIB* adv = var_blend_of(edge);
    ASSERT_TRUE(is_ATTRIB_ADV_VAR_BLEND(adv));
    auto* a = static_cast<ATTRIB_ADV_VAR_BLEND*>(adv);
    EXPECT_EQ(a->radius_form(), functional);
    // One edge: its two faces are the blend's sides, both bounds smooth and edgeless.
    EXPECT_NE(a->left_bound_face(), nullptr);
    EXPECT_NE(a->right_bound_face(), nullptr);
    EXPECT_NE(a->left_bound_face(), a->right_bound_face());
    EXPECT_EQ(a->left_bound_smooth(), 1);

    // A negative setback is refused before anything is set.
    var_radius* more = new var_rad_two_ends(1, 2);
    const outcome refused = api_set_qel_blends(edges, more, nullptr, nullptr, edge->geometry(), edge, edge, nullptr,
                                               nullptr, 0, 0, -1.0, 0.0, nullptr);
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(var_blend_of(edge), adv);
}

// On one edge, a bounding edge of the partner's face becomes the right bound; on two edges
// without bounds, both flags are smooth and each blend is bounded by its own faces.
TEST(AdvVarBlend, SidesOfTheBoundsFollowTheFirstEdgesLoops) {
    block cube;
    EDGE* edge = cube.edge_at(position(10, 5, 10));
    ASSERT_NE(edge, nullptr);
    COEDGE* c = edge->coedge()->sense() == REVERSED ? edge->coedge()->partner() : edge->coedge();
    LOOP* partner_loop = c->partner()->loop();
    EDGE* bound = nullptr;
    COEDGE* walk = partner_loop->start();
    for (int i = 0; i < 8 && !bound; ++i, walk = walk->next())
        if (walk->edge() != edge) bound = walk->edge();
    ASSERT_NE(bound, nullptr);
    ENTITY_LIST one;
    one.add(edge);
    set_adv_var_blends(one, new var_rad_two_ends(1, 2), nullptr, nullptr, edge->geometry(), edge, edge, bound,
                       nullptr, 0, 0, 0.0, 0.0, nullptr);
    auto* att = static_cast<ATTRIB_ADV_VAR_BLEND*>(var_blend_of(edge));
    ASSERT_TRUE(is_ATTRIB_ADV_VAR_BLEND(att));
    EXPECT_EQ(att->right_bound_edge(), bound);
    EXPECT_EQ(att->right_bound_smooth(), 0);
    EXPECT_EQ(att->left_bound_edge(), nullptr);
    EXPECT_EQ(att->right_bound_face(), partner_loop->face());
    EXPECT_EQ(att->left_bound_face(), c->loop()->face());
    att->lose();

    EDGE* other = cube.edge_at(position(5, 10, 10));
    ENTITY_LIST two;
    two.add(edge);
    two.add(other);
    set_adv_var_blends(two, new var_rad_two_ends(1, 2), nullptr, nullptr, edge->geometry(), edge, other, nullptr,
                       nullptr, 0, 0, 0.0, 0.0, nullptr);
    for (EDGE* e : {edge, other}) {
        auto* a = static_cast<ATTRIB_ADV_VAR_BLEND*>(var_blend_of(e));
        ASSERT_TRUE(is_ATTRIB_ADV_VAR_BLEND(a));
        EXPECT_EQ(a->left_bound_smooth(), 1);
        EXPECT_EQ(a->right_bound_smooth(), 1);
        EXPECT_EQ(a->left_bound_face(), a->left_face());
        EXPECT_EQ(a->right_bound_face(), a->right_face());
        EXPECT_NE(a->left_bound_face(), nullptr);
    }
}

// The advanced blend of radius 1 to 2 along the cube's edge through the blending driver: a
// made round has 7 faces and the volume 1000 - (1 - pi/4) 70/3; while the ends cannot be capped
// (BL_NO_CAP) the body is left exactly as it was.
TEST(AdvVarBlend, FixBlendsOfTheCubeEdgeMakesTheRoundOrLeavesTheBody) {
    block cube;
    EDGE* edge = cube.edge_at(position(10, 5, 10));
    ENTITY_LIST edges;
    edges.add(edge);
    ASSERT_TRUE(set_param_blend(edges, edge));
    const outcome result = api_fix_blends(edges);
    ENTITY_LIST f, e, v;
    get_faces(cube.body, f);
    get_edges(cube.body, e);
    get_vertices(cube.body, v);
    if (result.ok()) {
        EXPECT_EQ(f.count(), 7);
        EXPECT_NEAR(body_volume(cube.body), 1000.0 - (1.0 - M_PI / 4.0) * 70.0 / 3.0, 1e-3);
        return;
    }
    EXPECT_EQ(result.error_number(), blending_error_code(BL_NO_CAP)) << result.error_ident();
    EXPECT_EQ(f.count(), 6);
    EXPECT_EQ(e.count(), 12);
    EXPECT_EQ(v.count(), 8);
    EXPECT_NEAR(body_volume(cube.body), 1000.0, 1e-9);
}

// The cube's edge between its top and x = 10: no bounding edge gives the surface between the
// two faces, one smooth bounding edge the free-ended form, both with the ball of radius 1.5 at
// x = z = 8.5. A sharp bounding edge is touched instead of its face: the top's far edge x = 0
// with the face x = 10 takes a ball of radius 6 to x = 4, z = 10 - sqrt(20); with the face's
// bottom edge z = 0 sharp too a ball of radius 8 touches both lines, at x = z = 5 + sqrt(7).
TEST(AdvVarBlend, BoundsChooseTheKernelSurface) {
    const double by_far_edge = 10.0 - std::sqrt(20.0), by_two_edges = 5.0 + std::sqrt(7.0);
    struct {
        bool far_bound, bottom_bound;
        int smooth;
        double radius;
        const char* kind;
        double centre_x, centre_z;
    } cases[] = {{false, false, 1, 1.5, "srfsrfvblsur", 8.5, 8.5},
                 {true, false, 1, 1.5, "sfcvfreevblsur", 8.5, 8.5},
                 {true, false, 0, 6.0, "crvsrfvblsur", 4.0, by_far_edge},
                 {true, true, 0, 8.0, "crvcrvvblsur", by_two_edges, by_two_edges}};
    for (const auto& c : cases) {
        block cube;
        EDGE* edge = cube.edge_at(position(10, 5, 10));
        EDGE* far = cube.edge_at(position(0, 5, 10));
        EDGE* bottom = cube.edge_at(position(10, 5, 0));
        ASSERT_TRUE(edge && far && bottom);
        ENTITY_LIST one;
        one.add(edge);
        set_adv_var_blends(one, new var_rad_two_ends(c.radius, c.radius), nullptr, nullptr, edge->geometry(), edge,
                           edge, c.far_bound ? far : nullptr, c.bottom_bound ? bottom : nullptr, c.smooth, c.smooth,
                           0.0, 0.0, nullptr);
        auto* att = static_cast<ATTRIB_ADV_VAR_BLEND*>(var_blend_of(edge));
        ASSERT_TRUE(is_ATTRIB_ADV_VAR_BLEND(att));
        ASSERT_EQ(catch_error([&] { att->make_blend_surf(); }), 0);
        var_blend_spl_sur* surf = att->blend_splsur();
        ASSERT_NE(surf, nullptr);
        EXPECT_STREQ(surf->type_name(), c.kind);
        const double v = att->v_param_range().mid_pt();
        std::unique_ptr<v_bl_contacts> slice(surf->eval_springs(v, 0, nullptr));
        ASSERT_NE(slice, nullptr) << c.kind;
        EXPECT_NEAR(slice->centre.x(), c.centre_x, 1e-9) << c.kind;
        EXPECT_NEAR(slice->centre.z(), c.centre_z, 1e-9) << c.kind;
        EXPECT_NEAR(slice->left_rad, c.radius, 1e-12);
    }
}

// A mirror of the cube's edge trades the blend's sides (radius objects and bounds) but keeps
// v: the radii along the edge stay where they were.
TEST(AdvVarBlend, MirrorTradesSidesAndKeepsTheRadiiAlongTheEdge) {
    block cube;
    EDGE* edge = cube.edge_at(position(10, 5, 10));
    EDGE* far = cube.edge_at(position(0, 5, 10));
    ENTITY_LIST one;
    one.add(edge);
    set_adv_var_blends(one, new var_rad_two_ends(1, 2), new var_rad_two_ends(3, 4), nullptr, edge->geometry(), edge,
                       edge, far, nullptr, 0, 0, 0.0, 0.0, nullptr);
    auto* att = static_cast<ATTRIB_ADV_VAR_BLEND*>(var_blend_of(edge));
    ASSERT_TRUE(is_ATTRIB_ADV_VAR_BLEND(att));
    const interval before = att->radius_object(1)->param_range();
    EDGE* left_bound = att->left_bound_edge();
    att->trans_owner(reflect_transf(vector(0, 1, 0)));
    const auto* left = static_cast<const var_rad_two_ends*>(att->radius_object(1));
    const auto* right = static_cast<const var_rad_two_ends*>(att->radius_object(2));
    EXPECT_EQ(left->start_radius(), 3.0);
    EXPECT_EQ(left->end_radius(), 4.0);
    EXPECT_EQ(right->start_radius(), 1.0);
    EXPECT_EQ(right->end_radius(), 2.0);
    EXPECT_EQ(att->right_bound_edge(), left_bound);
    EXPECT_EQ(att->radius_object(1)->param_range().empty(), before.empty());
    if (!before.empty()) {
        EXPECT_EQ(att->radius_object(1)->param_range().start_pt(), before.start_pt());
    }
}
