// The entity blend attributes: supports from entities, copies, records and the extension of
// the blend surface past its supports.
#include "rondext_models.hxx"
#include "solcore/copy.hxx"
#include "solcore/null_real.hxx"
#include "solcore/plane.hxx"
#include "solcore/spline.hxx"
#include "solcore/spline_convert.hxx"

namespace {
// A blend whose sheet faces count as made, to show what such a blend refuses.
class made_blend : public ATT_BL_ENT_ENT {
public:
    // Two arguments are enough because the refusal under test needs neither supports nor a help
    // position.
    made_blend(ENTITY* owner) : ATT_BL_ENT_ENT(owner, bl_convexity_convex) {}
    void mark_made() { set_sheet_faces_made(); }
};

// Walks with next(), which must give null after the last support. next_support() would not end
// this loop, since it wraps round to the first support.
int support_count(const ATT_BL_ENT* att) {
    int n = 0;
    for (support_entity* s = att->support(); s; s = s->next()) ++n;
    return n;
}
}  // namespace

TEST(EntityBlend, SetEntitiesMakesOneSupportPerKindAndRefusesOthers) {
    block b;
    FACE* top = b.face_at(position(5, 5, 10));
    EDGE* e = b.edge_at(position(5, 0, 10));
    auto* att = new ATT_BL_ENT(b.body);
    // The supports come out in the order of this array, so the casts below check face, edge,
    // coedge and vertex in turn.
    ENTITY* kinds[] = {top, e, e->coedge(), e->start()};
    ASSERT_EQ(att->set_entities(4, kinds), 1);
    support_entity* s = att->support();
    EXPECT_NE(dynamic_cast<support_face*>(s), nullptr);
    EXPECT_NE(dynamic_cast<support_edge*>(s->next()), nullptr);
    EXPECT_NE(dynamic_cast<support_coedge*>(s->next()->next()), nullptr);
    EXPECT_NE(dynamic_cast<support_vertex*>(s->next()->next()->next()), nullptr);
    // The fourth support's next_support() is the first one again, so the list also reads as a
    // ring.
    EXPECT_EQ(s->next()->next()->next()->next_support(), s);
    // A lump is none of the four supported kinds, so the call returns 0.
    ENTITY* lump[] = {b.body->lump()};
    EXPECT_EQ(att->set_entities(1, lump), 0);
    // An empty set counts as success and leaves the attribute with no supports, so the call also
    // serves to clear them.
    EXPECT_EQ(att->set_entities(0, nullptr), 1);
    EXPECT_EQ(att->support(), nullptr);
}

TEST(EntityBlend, MakeCopyHasDeepSupportsAndNoGeometry) {
    block b;
    FACE* top = b.face_at(position(5, 5, 10));
    FACE* side = b.face_at(position(10, 5, 5));
    auto* att = new ATT_BL_ENT_ENT(b.body, bl_convexity_convex, position(9, 5, 9));
    ASSERT_EQ(att->set_entities(top, side), 1);
    // The source gets a geometry first. Otherwise the null geometry of the copy would prove
    // nothing.
    att->set_geometry(new blend_geom_par(att, cylinder_along_y(8, 8, 2), 0, resabs));
    auto* copy = static_cast<ATT_BL_ENT_ENT*>(att->make_copy());
    ASSERT_EQ(support_count(copy), 2);
    EXPECT_NE(copy->support(), att->support());
    // Deep means new support objects, not new topology: the copied support still refers to the
    // same face of the block, while its back pointer leads to the copy.
    EXPECT_EQ(copy->support()->entity(), top);
    EXPECT_EQ(copy->support()->att(), copy);
    EXPECT_EQ(copy->geometry(), nullptr);
    EXPECT_EQ(copy->geometry_less_copy(), 1);
    EXPECT_EQ(copy->convexity(), bl_convexity_convex);
    copy->lose();
}

TEST(EntityBlend, SaveRestoreKeepsEntitiesConvexityAndHelpPosition) {
    block b;
    FACE* top = b.face_at(position(5, 5, 10));
    FACE* side = b.face_at(position(10, 5, 5));
    auto* att = new ATT_BL_ENT_ENT(b.body, bl_convexity_concave, position(9, 5, 9));
    ASSERT_EQ(att->set_entities(top, side), 1);
    // Both the text and the binary form must carry the record, each with its own restored body.
    for (bool text : {true, false}) {
        auto* back = static_cast<BODY*>(save_and_restore(b.body, text, SAVE_VERSION_CURRENT));
        ASSERT_NE(back, nullptr);
        auto* restored = static_cast<ATT_BL_ENT_ENT*>(find_attrib(back, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE));
        ASSERT_TRUE(is_ATT_BL_ENT_ENT(restored));
        ASSERT_EQ(support_count(restored), 2);
        EXPECT_TRUE(is_FACE(restored->support()->entity()));
        // Climbs from face to shell to lump to body. Ending at the restored body shows that the
        // support was reconnected to the restored face and not to the one in the source block.
        EXPECT_EQ(restored->support()->entity()->owner()->owner()->owner(), back);
        EXPECT_EQ(restored->convexity(), bl_convexity_concave);
        EXPECT_EQ(restored->help_pos_set(), 1);
        EXPECT_NEAR((restored->help_pos() - position(9, 5, 9)).len(), 0.0, 1e-12);
        // No reference parameter was set, so the null value itself has to survive the round trip
        // and not come back as an ordinary number.
        EXPECT_TRUE(is_null_real(restored->ref_param()));
        EXPECT_EQ(restored->extent(), extent_undecided);
        // The restored body is discarded and flushed before the next pass restores another.
        back->lose();
        flush_lost_entities();
    }
}

TEST(EntityBlend, MadeBlendRefusesSaveAndGroupCopy) {
    block b;
    auto* att = new made_blend(b.body);
    att->mark_made();
    std::FILE* fp = std::tmpfile();
    ENTITY_LIST saved;
    saved.add(b.body);
    // Saving reports its error through the outcome, whereas copy_entity_list raises it, hence
    // catch_error below. Both must end in the same code.
    outcome result = api_save_entity_list(fp, true, saved);
    std::fclose(fp);
    EXPECT_EQ(result.error_number(), abl_code(ABL_ATTRIB_BAD_PROC));
    ENTITY_LIST copies;
    err_mess_type copied = catch_error([&] { copy_entity_list(saved, copies); });
    EXPECT_EQ(copied, abl_code(ABL_ATTRIB_BAD_PROC));
}

TEST(EntityBlend, EstablishParametersNeedsConvexityAndSeedOrHelp) {
    block b;
    FACE* top = b.face_at(position(5, 5, 10));
    FACE* side = b.face_at(position(10, 5, 5));
    struct probe : ATT_BL_ENT_ENT {
        probe(ENTITY* o, bl_convexity c, const position& p) : ATT_BL_ENT_ENT(o, c, p) {}
        int ready() { return establish_parameters(); }
    };
    auto* good = new probe(b.body, bl_convexity_convex, position(9, 5, 9));
    auto* unknown = new probe(b.body, bl_convexity_unknown, position(9, 5, 9));
    auto* no_help = new probe(b.body, bl_convexity_convex, NULL_REF);
    // The three probes get identical supports, so only the convexity or the help position can
    // explain a refusal.
    for (probe* p : {good, unknown, no_help}) ASSERT_EQ(p->set_entities(top, side), 1);
    EXPECT_EQ(good->ready(), 1);
    EXPECT_EQ(unknown->ready(), 0);
    EXPECT_EQ(no_help->ready(), 0);
}

namespace {
// A parametric blend geometry that records the ranges it is asked to extend to.
class recording_geom : public blend_geom {
public:
    recording_geom(ATT_BL_ENT* att, surface* sf, interval range) : blend_geom(att, sf, resabs), range_(range) {}
    bl_point_curve* cross_curve(blend_int*) override { return nullptr; }
    void eval_xcrv_info(blend_int*, position&, position&, unit_vector&) const override {}
    interval range() const override { return range_; }
    double period() const override { return 0.0; }
    double ref_param(const position&, const double&) const override { return 0.0; }
    // Accepts each request in full and takes it as the new range, so the next pass starts from the
    // wider interval and the list shows how the requests grow.
    int extend(const interval& v) override {
        asked.push_back(v);
        range_ = v;
        return 1;
    }
    std::vector<interval> asked;

private:
    interval range_;
};

surface* flat_spline() {
    plane flat(position(0, 0, 0), unit_vector(0, 0, 1));
    // An exact spline copy of a plane: flat, yet of spline type, so the extension does not treat
    // it as an analytic surface.
    return new spline(bs3_surface_make_exact(flat, par_box(interval(0, 1), interval(0, 1))));
}
}  // namespace

TEST(EntityBlend, ExtensionStopsAfterTenPassesOfAtLeastATenth) {
    block b;
    FACE* top = b.face_at(position(5, 5, 10));
    FACE* side = b.face_at(position(10, 5, 5));
    auto* att = new ATT_BL_ENT_ENT(b.body, bl_convexity_convex, position(9, 5, 9));
    ASSERT_EQ(att->set_entities(top, side), 1);
    // Springs over y in [2, 8]: both faces reach 2 further at each end, and the springs never
    // grow (the recording geometry does not extend them), so every pass finds an overhang.
    auto make_spring = [](const position& root) {
        // The root has y = 0 and the direction is a unit vector at scale 1, so the line's
        // parameter is y itself and the limit below reads directly as y from 2 to 8.
        auto* line = new straight(root, unit_vector(0, 1, 0), 1.0);
        line->limit(interval(2, 8));
        return new bl_point_curve(line, nullptr, nullptr);
    };
    // The supports follow the order given to set_entities, so the first spring lies on the top
    // face (z = 10) and the second on the side face (x = 10).
    att->support()->set_spring(make_spring(position(8, 0, 10)), 0);
    att->support()->next()->set_spring(make_spring(position(10, 0, 8)), 0);
    auto* g = new recording_geom(att, flat_spline(), interval(2, 8));
    att->set_geometry(g);
    // Running out of passes is still success: the call returns 1 although the springs do not cover
    // the faces.
    EXPECT_EQ(att->extend_blend_geom(1, 1, 0), 1);
    ASSERT_EQ(g->asked.size(), 10u);
    interval previous(2, 8);
    for (const interval& r : g->asked) {
        EXPECT_GE(previous.start_pt() - r.start_pt(), previous.length() / 10.0 - 1e-12);
        EXPECT_GE(r.end_pt() - previous.end_pt(), previous.length() / 10.0 - 1e-12);
        // Each request is measured against the one before. At first this bound is the stricter:
        // the range 2 to 8 has length 6, a tenth of which is 0.6. Every pass adds at least 4.4, so
        // after four passes the length is at least 23.6 and the tenth, 2.36 or more, takes over.
        EXPECT_GE(previous.start_pt() - r.start_pt(), 2.2 - 1e-9);
        previous = r;
    }
}

TEST(EntityBlend, AnalyticBlendSurfaceIsNeverExtended) {
    block b;
    FACE* top = b.face_at(position(5, 5, 10));
    FACE* side = b.face_at(position(10, 5, 5));
    auto* att = new ATT_BL_ENT_ENT(b.body, bl_convexity_convex, position(9, 5, 9));
    ASSERT_EQ(att->set_entities(top, side), 1);
    // The same recording geometry as in the previous test, but over a cylinder. No springs are
    // set, and the call must still return 1 without asking for a wider range.
    auto* g = new recording_geom(att, cylinder_along_y(8, 8, 2), interval(2, 8));
    att->set_geometry(g);
    EXPECT_EQ(att->extend_blend_geom(1, 1, 0), 1);
    EXPECT_TRUE(g->asked.empty());
}

TEST(EntityBlend, DebugPrintNamesSupportsGeometryAndState) {
    block b;
    FACE* top = b.face_at(position(5, 5, 10));
    FACE* side = b.face_at(position(10, 5, 5));
    auto* att = new ATT_BL_ENT_ENT(b.body, bl_convexity_convex, position(9, 5, 9));
    ASSERT_EQ(att->set_entities(top, side), 1);
    // The attribute has supports and a help position but no geometry yet, which is the state the
    // printout has to show. Each check streams the whole text, so a failure displays what was
    // printed.
    std::string text = printed([&](std::FILE* fp) { att->debug_ent(fp); });
    EXPECT_NE(text.find("not made"), std::string::npos) << text;
    EXPECT_NE(text.find("convex"), std::string::npos) << text;
    EXPECT_NE(text.find("(9, 5, 9)"), std::string::npos) << text;
    EXPECT_NE(text.find("Yes"), std::string::npos) << text;
    // The instance attribute sits on a face and is given only its transition kind, so the printout
    // must name that kind and also show something as unset.
    auto* inst = new ATT_BL_INST(top, bl_trans_runout);
    std::string inst_text = printed([&](std::FILE* fp) { inst->debug_ent(fp); });
    EXPECT_NE(inst_text.find("runout"), std::string::npos) << inst_text;
    EXPECT_NE(inst_text.find("Unset"), std::string::npos) << inst_text;
}
