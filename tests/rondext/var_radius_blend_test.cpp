// Variable-radius entity-entity blends: identities and mating, the record and copies of the
// radius objects, the reduction of constant requests, the tangent-edge form, the side decision
// and the marched geometry of the 10-cube's round between its top and the face x = 10.
#include "rondext_models.hxx"
#include "body_counts.hxx"
#include "mass_checks.hxx"
#include "rondix/blending_api.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/var_blend_attrib.hxx"
#include "solcore/attrib.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/options.hxx"
#include "solcore/var_blend_surface.hxx"
#include "solcore/var_cross_section.hxx"
#include "solcore/var_radius_forms.hxx"

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

ATTRIB* blend_on(BODY* b) { return find_attrib(b, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE); }

// The top edge of the 10-cube along y at x = 10, z = 10, parameterised by y.
const straight& top_edge_line() {
    static straight line(position(10, 0, 10), unit_vector(0, 1, 0), 1.0);
    static bool limited = (line.limit(interval(0.0, 10.0)), true);
    (void)limited;
    return line;
}

struct mate_probe : ATT_BL_VR {
    using ATT_BL_VR::ATT_BL_VR;
    int mates(ATT_BL_ENT* other) { return mate(other, nullptr, nullptr); }
};
struct tan_mate_probe : ATT_BL_TAN_ED {
    using ATT_BL_TAN_ED::ATT_BL_TAN_ED;
    int mates(ATT_BL_ENT* other) { return mate(other, nullptr, nullptr); }
};

// The round between the cube's top and its face x = 10 over the edge's line, radius 1 at y = 0
// to 2 at y = 10, convex, helped from (9, 5, 9).
ATT_BL_VR* cube_round(block& cube) {
    var_radius* r = nullptr;
    EXPECT_TRUE(api_make_radius_two_ends(1.0, 2.0, r).ok());
    EXPECT_TRUE(api_set_ee_vr_blend(cube.body, cube.face_at(position(5, 5, 10)), cube.face_at(position(10, 5, 5)),
                                    bl_convexity_convex, position(9, 5, 9), top_edge_line(), r, nullptr, nullptr)
                    .ok());
    return static_cast<ATT_BL_VR*>(blend_on(cube.body));
}

}  // namespace

TEST(VarRadiusBlend, IdentitiesAndMating) {
    blend_models m;
    EXPECT_EQ(initialize_advanced_blending(), 1);
    auto* vr = new mate_probe(m.body(), bl_convexity_convex);
    auto* tan = new tan_mate_probe(m.body(), bl_convexity_convex);
    auto* tan_concave = new ATT_BL_TAN_ED(m.body(), bl_convexity_concave);
    auto* cr = new ATT_BL_CR(m.body(), bl_convexity_convex, NULL_REF, 1.0);
    EXPECT_TRUE(is_ATT_BL_VR(tan));
    EXPECT_FALSE(is_ATT_BL_TAN_ED(vr));
    EXPECT_EQ(vr->identity(7), -1);
    EXPECT_EQ(vr->identity(-1), ATT_BL_ENT_ENT_TYPE);
    EXPECT_EQ(vr->mates(tan), 1);
    EXPECT_EQ(vr->mates(cr), 0);
    EXPECT_EQ(tan->mates(vr), 0);
    EXPECT_EQ(tan->mates(tan_concave), 0);
    auto* tan2 = new ATT_BL_TAN_ED(m.body(), bl_convexity_convex);
    EXPECT_EQ(tan->mates(tan2), 1);
    // Without a section the blend is circular.
    ASSERT_NE(vr->cross_section(), nullptr);
    EXPECT_EQ(vr->cross_section()->form(), VAR_SECTION_CIRCULAR);
    terminate_advanced_blending();
}

TEST(VarRadiusBlend, OneRadiusObjectIsSavedOnceAndRestoredShared) {
    blend_models m;
    EXPECT_EQ(initialize_advanced_blending(), 1);
    struct {
        bool two;
        bool tangent;
    } cases[] = {{false, false}, {true, false}, {false, true}};
    for (const auto& c : cases) {
        BODY* b = m.body();
        var_radius* left = new var_rad_two_ends(1.0, 2.0);
        var_radius* right = c.two ? new var_rad_two_ends(3.0, 4.0) : nullptr;
        ATT_BL_VR* att = c.tangent ? new ATT_BL_TAN_ED(b, bl_convexity_convex, position(9, 5, 9), top_edge_line(), left, right)
                                   : new ATT_BL_VR(b, bl_convexity_convex, position(9, 5, 9), top_edge_line(), left, right);
        // The radius objects take the defining curve's range.
        EXPECT_EQ(att->left_rad()->param_range().end_pt(), 10.0);
        for (bool text : {true, false}) {
            auto* back = static_cast<BODY*>(m.keep(save_and_restore(b, text, get_save_version())));
            auto* restored = static_cast<ATT_BL_VR*>(blend_on(back));
            ASSERT_TRUE(is_ATT_BL_VR(restored));
            EXPECT_EQ(is_ATT_BL_TAN_ED(restored), c.tangent);
            EXPECT_EQ(restored->left_rad() == restored->right_rad(), !c.two);
            EXPECT_TRUE(*restored->left_rad() == *att->left_rad());
            EXPECT_EQ(restored->cross_section()->form(), VAR_SECTION_CIRCULAR);
            ASSERT_NE(restored->def_crv(), nullptr);
            EXPECT_TRUE(restored->def_crv()->test_point(position(10, 7, 10)));
        }
        const std::string text = printed([&](FILE* fp) { att->debug_ent(fp); });
        EXPECT_NE(text.find("Def crv"), std::string::npos);
        EXPECT_NE(text.find(c.two ? "Right Rad" : "Rad fcn"), std::string::npos);
        std::unique_ptr<ATT_BL_VR> history(static_cast<ATT_BL_VR*>(att->make_copy()));
        EXPECT_NE(history->left_rad(), att->left_rad());
        EXPECT_EQ(history->left_rad() == history->right_rad(), !c.two);
        std::unique_ptr<ATTRIB_BLEND> fresh(att->copy());
        EXPECT_EQ(is_ATT_BL_TAN_ED(fresh.get()), c.tangent);
    }
    terminate_advanced_blending();
}

// "blend_make_simple" on: one constant object gives a constant-radius blend, two within resabs
// the right one's constant; a coedge gives the tangent-edge form; an elliptical section keeps
// the variable blend. The call takes the objects on every path.
TEST(VarRadiusBlend, ConstantCircularRequestsReduce) {
    block cube;
    FACE* top = cube.face_at(position(5, 5, 10));
    FACE* side = cube.face_at(position(10, 5, 5));
    EDGE* edge = cube.edge_at(position(10, 5, 10));
    ASSERT_TRUE(top && side && edge);
    struct {
        double left, right;
        bool two, coedge, ellipse;
        bool constant;
        double radius;
        bool tangent;
    } cases[] = {{2, 2, false, false, false, true, 2.0, false},
                 {2, 2 + resabs / 2, true, false, false, true, 2 + resabs / 2, false},
                 {2, 2.1, true, false, false, false, 0, false},
                 {2, 2, false, true, false, false, 0, true},
                 {1, 2, false, true, false, false, 0, true},
                 {2, 2, false, false, true, false, 0, false}};
    for (const auto& c : cases) {
        var_radius* left = new var_rad_two_ends(c.left, c.left);
        var_radius* right = c.two ? new var_rad_two_ends(c.right, c.right) : nullptr;
        if (!c.two && c.left != c.right) {
            delete left;
            left = new var_rad_two_ends(c.left, c.right);
        }
        var_cross_section* section = c.ellipse ? new var_cross_section(VAR_SECTION_ELLIPTICAL) : nullptr;
        ENTITY* first = c.coedge ? static_cast<ENTITY*>(edge->coedge()) : top;
        ASSERT_TRUE(api_set_ee_vr_blend(cube.body, first, side, bl_convexity_convex, position(9, 5, 9), top_edge_line(),
                                        left, right, section)
                        .ok());
        ATTRIB* att = blend_on(cube.body);
        if (c.coedge && c.left == c.right) {
            // A constant request reduces whatever the entities.
            EXPECT_TRUE(is_ATT_BL_CR(att));
            continue;
        }
        EXPECT_EQ(is_ATT_BL_CR(att), c.constant);
        if (c.constant) EXPECT_EQ(static_cast<ATT_BL_CR*>(att)->radius(), c.radius);
        else EXPECT_EQ(is_ATT_BL_TAN_ED(att), c.tangent);
        if (c.tangent) {
            auto* vr = static_cast<ATT_BL_VR*>(att);
            // The face of a tangent-edge blend is passed through, not touched.
            support_entity* s = vr->support();
            ASSERT_TRUE(s && s->next());
            EXPECT_NE(dynamic_cast<support_thru_face*>(s->next()), nullptr);
        }
    }
    // Only one blend attribute stays on the body.
    int count = 0;
    for (ATTRIB* a = cube.body->attrib(); a; a = a->next())
        if (is_ATTRIB_BLEND(a)) ++count;
    EXPECT_EQ(count, 1);
}

// The cube's round between its top and the face x = 10 over the edge's line, radius 1 at y = 0
// to 2 at y = 10: the ball touches both planes, its centre at (10 - r, y, 10 - r).
TEST(VarRadiusBlend, CubeRoundIsMarchedAcrossTheFaces) {
    block cube;
    ATT_BL_VR* att = cube_round(cube);
    ASSERT_TRUE(is_ATT_BL_VR(att));
    EXPECT_EQ(att->which_support_is_left(), 1);
    const err_mess_type made = catch_error([&] { att->make_blend_geom(); });
    ASSERT_EQ(made, 0);
    ASSERT_NE(att->geometry(), nullptr);
    ASSERT_NE(att->contact_list(), nullptr);
    const list_of_contacts& slices = *att->contact_list();
    EXPECT_GE(slices.n_contacts(), 9);
    // The march reaches past both faces' ends, and no further than one step.
    EXPECT_LT(slices.beginning()->v, 0.0);
    EXPECT_GT(slices.end()->v, 10.0);
    EXPECT_GT(slices.beginning()->v, -1.25 - 1e-9);
    for (v_bl_contacts* s = slices.beginning(); s; s = s->next) {
        const double radius = 1.0 + s->v / 10.0;
        EXPECT_NEAR(s->centre.x(), 10.0 - radius, 1e-6) << s->v;
        EXPECT_NEAR(s->centre.z(), 10.0 - radius, 1e-6) << s->v;
    }
    // The springs lie on the two planes; planes get no parameter curves.
    for (support_entity* s = att->support(); s; s = s->next()) {
        ASSERT_NE(s->spring_point_curve(), nullptr);
        EXPECT_EQ(s->other_pp_pcur(), nullptr);
    }
    const position on_top = att->left_support()->spring_point_curve()->eval_position(5.0);
    EXPECT_NEAR(on_top.z(), 10.0, 1e-4);
    EXPECT_NEAR(on_top.x(), 8.5, 1e-3);
    // Asked again, the blend surface and the slices are reused; the springs and curves are
    // replaced (the sanitiser build checks that the old ones are freed).
    const int slice_count = slices.n_contacts();
    var_blend_spl_sur* surface_before = att->blend_srf();
    ASSERT_EQ(catch_error([&] { att->make_blend_geom(); }), 0);
    EXPECT_EQ(att->blend_srf(), surface_before);
    EXPECT_GE(att->contact_list()->n_contacts(), slice_count);
}

TEST(VarRadiusBlend, NoGeometryIsKernelCodeThree) {
    block cube;
    FACE* top = cube.face_at(position(5, 5, 10));
    FACE* side = cube.face_at(position(10, 5, 5));
    VERTEX* corner = nullptr;
    {
        ENTITY_LIST vs;
        get_vertices(cube.body, vs);
        corner = static_cast<VERTEX*>(vs[0]);
    }
    straight point_range(position(10, 0, 10), unit_vector(0, 1, 0), 1.0);
    point_range.limit(interval(3.0, 3.0));
    // A range so short that the march's largest step (an eighth of it) is below resnor: without
    // the guard the march would creep along for ever.
    straight tiny_range(position(10, 0, 10), unit_vector(0, 1, 0), 1.0);
    tiny_range.limit(interval(5.0, 5.0 + 4.0 * resnor));
    const position help(9, 5, 9);
    struct {
        ENTITY* second;
        const curve* def;
        const position* help;
    } cases[] = {{side, &point_range, &help},  // a defining range of no length
                 {corner, &top_edge_line(), &help},  // a vertex support
                 {side, &tiny_range, &help},  // a march that cannot move
                 {side, &top_edge_line(), nullptr}};  // no start slice, no sides
    for (const auto& c : cases) {
        ASSERT_TRUE(api_set_ee_vr_blend(cube.body, top, c.second, bl_convexity_convex, c.help ? *c.help : NULL_REF, *c.def,
                                        new var_rad_two_ends(1.0, 2.0), nullptr, nullptr)
                        .ok());
        auto* att = static_cast<ATT_BL_VR*>(blend_on(cube.body));
        ASSERT_TRUE(is_ATT_BL_VR(att));
        EXPECT_EQ(catch_error([&] { att->make_blend_geom(); }), kernel_vrbln_errmod.message_code(3));
    }
    // Without earmark or help position the sides stay undecided (and uncached).
    auto* att = static_cast<ATT_BL_VR*>(blend_on(cube.body));
    EXPECT_EQ(att->which_support_is_left(), 0);
    EXPECT_EQ(att->left_support(), nullptr);
}

// The cube's variable round through the blending driver, capped at both ends: a seventh face on
// the round, whose radius runs from 1 to 2 along the edge, takes (1 - pi/4) times the integral
// of r^2, 70/3, from the cube (the surface is a spline fitted within the kernel's fit).
TEST(VarRadiusBlend, FixBlendsOfTheCubeRoundCapsBothEnds) {
    block cube;
    ASSERT_TRUE(is_ATT_BL_VR(cube_round(cube)));
    ENTITY_LIST ents;
    ents.add(cube.body);
    const outcome result = api_fix_blends(ents);
    ASSERT_TRUE(result.ok()) << result.error_ident();
    EXPECT_EQ(count_body(cube.body), (body_counts{7, 15, 10}));
    EXPECT_NEAR(body_volume(cube.body), 1000.0 - (1.0 - M_PI / 4.0) * 70.0 / 3.0, 1e-4);
}

// With "output_qel_vr_blend_geom" on, the marched round's approximated surface is dumped to the
// next numbered file; off, nothing is written.
TEST(VarRadiusBlend, ApproximatedSurfaceIsDumpedWhenAsked) {
    namespace fs = std::filesystem;
    const fs::path old = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / ("vr_apxgeom_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    option_header* dump = find_option("output_qel_vr_blend_geom");
    ASSERT_NE(dump, nullptr);
    for (int on : {0, 1}) {
        block cube;
        ATT_BL_VR* att = cube_round(cube);
        const int n = approx_geometry_file_counter();
        dump->push(on);
        const err_mess_type made = catch_error([&] { att->make_blend_geom(); });
        dump->pop();
        EXPECT_EQ(made, 0);
        EXPECT_EQ(approx_geometry_file_counter(), n + on);
        EXPECT_EQ(fs::exists("apxgeom" + std::to_string(n) + ".zbt"), on == 1);
    }
    fs::current_path(old);
    fs::remove_all(dir);
}

// With "blend_make_simple" off nothing reduces: a constant request stays variable, on the cube's
// faces and on its edge alike.
TEST(VarRadiusBlend, MakeSimpleOffKeepsTheVariableForms) {
    block cube;
    option_header* simple = find_option("blend_make_simple");
    ASSERT_NE(simple, nullptr);
    simple->push(0);
    const bool set = api_set_ee_vr_blend(cube.body, cube.face_at(position(5, 5, 10)), cube.face_at(position(10, 5, 5)),
                                         bl_convexity_convex, position(9, 5, 9), top_edge_line(),
                                         new var_rad_two_ends(2, 2), nullptr, nullptr)
                         .ok();
    EDGE* edge = cube.edge_at(position(10, 5, 10));
    ENTITY_LIST edges;
    edges.add(edge);
    const bool qel = api_set_qel_blends(edges, new var_rad_two_ends(2, 2), nullptr, nullptr, edge->geometry(), edge,
                                        edge, nullptr, nullptr, 0, 0, 0.0, 0.0, nullptr)
                         .ok();
    simple->pop();
    ASSERT_TRUE(set && qel);
    ATTRIB* att = blend_on(cube.body);
    EXPECT_TRUE(is_ATT_BL_VR(att));
    EXPECT_TRUE(is_ATTRIB_ADV_VAR_BLEND(
        find_attrib(edge, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, ATTRIB_FFBLEND_TYPE, ATTRIB_VAR_BLEND_TYPE)));
}

// On a moved body the help position is kept in the body's own coordinates; a second request
// replaces the first.
TEST(VarRadiusBlend, HelpIsKeptInBodySpaceAndASecondRequestReplacesTheFirst) {
    block cube;
    ASSERT_TRUE(api_apply_transf(cube.body, translate_transf(vector(100, 0, 0))).ok());
    FACE* top = cube.face_at(position(5, 5, 10));
    FACE* side = cube.face_at(position(10, 5, 5));
    ASSERT_TRUE(api_set_ee_vr_blend(cube.body, top, side, bl_convexity_convex, position(109, 5, 9), top_edge_line(),
                                    new var_rad_two_ends(1, 2), nullptr, nullptr)
                    .ok());
    ATTRIB* first = blend_on(cube.body);
    ASSERT_TRUE(is_ATT_BL_VR(first));
    EXPECT_NEAR((static_cast<ATT_BL_VR*>(first)->help_pos() - position(9, 5, 9)).len(), 0.0, 1e-9);
    ASSERT_TRUE(api_set_ee_vr_blend(cube.body, nullptr, side, bl_convexity_convex, NULL_REF, top_edge_line(),
                                    new var_rad_two_ends(1, 3), nullptr, nullptr)
                    .ok());
    auto* second = static_cast<ATT_BL_VR*>(blend_on(cube.body));
    ASSERT_TRUE(is_ATT_BL_VR(second));
    EXPECT_NE(second, first);
    // With one entity missing the blend carries none.
    EXPECT_EQ(second->support(), nullptr);
    EXPECT_FALSE(second->help_pos_set());
}
