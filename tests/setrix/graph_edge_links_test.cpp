// Relations of an intersection curve's sides, ordered insertion of edge-face records, the
// relation at an isolated touching point, and linking new graph coedges at a graph vertex.
#include "setrix_test_support.hxx"

#include "crossor/intersections.hxx"
#include "solcore/errors.hxx"

#include <memory>
#include <vector>
#include "graph_edge_links.hxx"

namespace {

EDGE* straight_edge(VERTEX* a, VERTEX* b) {
    position p = a->geometry()->coords();
    vector d = b->geometry()->coords() - p;
    if (d.len() == 0) d = vector(1, 0, 0);
    return new EDGE(a, b, make_curve(straight(p, normalise(d))));
}

TEST(SsiFaceRel, CodesGiveTheRelationJudgedAgainstTheOtherFace) {
    attrib_models m;
    FACE* single = m.face();
    FACE* double_in = m.face();
    double_in->set_sides(DOUBLE_SIDED);
    double_in->set_cont(BOTH_INSIDE);
    FACE* double_out = m.face();
    double_out->set_sides(DOUBLE_SIDED);
    double_out->set_cont(BOTH_OUTSIDE);
    struct row {
        int code, kind;
        FACE* other;
        face_body_rel expected;
    } rows[] = {
        {1, 0, single, face_inside},        {1, 0, nullptr, face_inside},
        {1, 0, double_in, face_inside},     {1, 0, double_out, face_outside},
        {2, 0, single, face_outside},       {2, 0, double_out, face_outside},
        {2, 0, double_in, face_inside},     {3, 1, single, face_symmetric},
        {3, 2, single, face_antisymmetric},     {3, 0, single, face_unknown},
        {4, 0, single, face_retain},        {5, 0, single, face_discard},
        {0, 0, single, face_unknown},       {6, 0, single, face_unknown},
    };
    for (const row& r : rows)
        EXPECT_EQ(ssi_face_rel(r.code, r.kind, r.other), r.expected) << "code " << r.code << " kind " << r.kind;
}

class RecordInsertion : public ::testing::Test {
protected:
    void TearDown() override {
        init_attrib_efint_list(0);
        flush_lost_entities();
    }
    edge_face_int* record(double param) {
        return new edge_face_int(nullptr, edge_, new curve_surf_int(nullptr, position(param, 0, 0), param,
                                                                    curve_in, curve_out));
    }
    std::vector<double> params() const {
        std::vector<double> out;
        for (edge_face_int* r = attrib_->int_list(); r != nullptr; r = r->next) out.push_back(r->param);
        return out;
    }
    attrib_models m;
    EDGE* edge_ = m.edge();
    ATTRIB_EFINT* attrib_ = new ATTRIB_EFINT(edge_, m.face(), nullptr, 0, 1);
};

TEST_F(RecordInsertion, RecordsGoInOrderOfParameterBeforeEqualOnes) {
    insert_ef_int(record(0.5), attrib_);  // into an empty list
    insert_ef_int(record(0.8), attrib_);  // at the end
    insert_ef_int(record(0.2), attrib_);  // before the head
    edge_face_int* head_tie = record(0.2);
    insert_ef_int(head_tie, attrib_);  // equal to the head: becomes the head
    edge_face_int* middle_tie = record(0.5);
    insert_ef_int(middle_tie, attrib_);  // equal in the middle: before the older one
    EXPECT_EQ(params(), (std::vector<double>{0.2, 0.2, 0.5, 0.5, 0.8}));
    EXPECT_EQ(attrib_->int_list(), head_tie);
    EXPECT_EQ(attrib_->int_list()->next->next, middle_tie);

    std::unique_ptr<edge_face_int> orphan(record(0.3));
    EXPECT_EQ(raised([&] { insert_ef_int(orphan.get(), nullptr); }), boolean_error_code(MISSING_SPAN_INFO));
}

// A wire of one graph edge V0 -> V1 with its two coedges, and a new graph edge V1 -> V2 whose
// coedges are not linked yet.
class CoedgeLinking : public ::testing::Test {
protected:
    void SetUp() override {
        v0 = new VERTEX(new APOINT(0, 0, 0));
        v1 = new VERTEX(new APOINT(1, 0, 0));
        v2 = new VERTEX(new APOINT(1, 1, 0));
        EDGE* e0 = straight_edge(v0, v1);
        f0 = new COEDGE(e0, FORWARD);
        r0 = new COEDGE(e0, REVERSED);
        f0->set_next(r0);
        r0->set_previous(f0);
        r0->set_next(f0);
        f0->set_previous(r0);
        wire = m.keep(new WIRE(f0));
        EDGE* g = straight_edge(v1, v2);
        nf = new COEDGE(g, FORWARD);
        nr = new COEDGE(g, REVERSED);
        loose = m.keep(new WIRE(nf));
        // Not owned yet: the new edge's coedges take the existing wire when linked.
        nf->set_owner(nullptr);
        nr->set_owner(nullptr);
        loose->set_coedge(nullptr);
    }
    // A new edge left unlinked goes back to its own wire, so that it is lost with it.
    void TearDown() override {
        if (nf->owner() == nullptr) {
            nf->set_owner(loose);
            nr->set_owner(loose);
            loose->set_coedge(nf);
        }
    }
    attrib_models m;
    VERTEX *v0, *v1, *v2;
    COEDGE *f0, *r0, *nf, *nr;
    WIRE *wire, *loose;
};

TEST_F(CoedgeLinking, NewEdgeIsLinkedIntoTheChainAndTakesTheWire) {
    connect_edge_coedges(nf, f0);
    EXPECT_EQ(f0->next(), nf);
    EXPECT_EQ(nf->previous(), f0);
    EXPECT_EQ(nr->next(), r0);
    EXPECT_EQ(r0->previous(), nr);
    EXPECT_EQ(nf->owner(), wire);
    EXPECT_EQ(nr->owner(), wire);
}

TEST_F(CoedgeLinking, WithoutAnOpenEndTheOppositeCoedgeIsUsed) {
    f0->set_next(nullptr);
    connect_edge_coedges(nf, f0);
    // No coedge ending at V1 has a next: E (f0) is prev, its opposite (r0) next.
    EXPECT_EQ(f0->next(), nf);
    EXPECT_EQ(nr->next(), r0);
    EXPECT_EQ(r0->previous(), nr);
}

TEST_F(CoedgeLinking, RingsWithoutACoedgeOfTheOtherSenseRaise) {
    f0->set_next(nullptr);
    r0->set_next(nullptr);
    r0->set_sense(FORWARD);
    EXPECT_EQ(raised([&] { connect_edge_coedges(nf, f0); }), boolean_error_code(BAD_COEDGE_RING));
    r0->set_sense(REVERSED);
    nr->set_sense(FORWARD);
    EXPECT_EQ(raised([&] { connect_edge_coedges(nf, f0); }), boolean_error_code(BAD_COEDGE_RING));
    nr->set_sense(REVERSED);
    EXPECT_EQ(nf->previous(), nullptr);  // nothing was linked
}

TEST_F(CoedgeLinking, PartnerRingThatDoesNotCloseRaisesInsteadOfLooping) {
    // nf -> nr -> x -> nr: the walk never comes back to nf.
    COEDGE* x = new COEDGE(nf->edge(), FORWARD);
    nf->set_partner(nr);
    nr->set_partner(x);
    x->set_partner(nr);
    nr->set_sense(FORWARD);
    EXPECT_EQ(raised([&] { connect_loop_coedges(nf); }), boolean_error_code(SINGLE_COEDGE));
    nr->set_sense(REVERSED);
    x->set_partner(nf);
    x->set_owner(nullptr);
    x->lose();
}

TEST_F(CoedgeLinking, ClosedEdgeMeetingNothingLinksEachCoedgeToItself) {
    connect_loop_coedges(nf);
    EXPECT_EQ(nf->next(), nf);
    EXPECT_EQ(nf->previous(), nf);
    EXPECT_EQ(nr->next(), nr);
    EXPECT_EQ(nr->previous(), nr);
}

class ContactRelation : public ::testing::Test {
protected:
    void TearDown() override { flush_lost_entities(); }
    edge_face_int* record(EDGE* e, double param, curve_surf_rel low, curve_surf_rel high) {
        auto* r = new edge_face_int(nullptr, e, new curve_surf_int(nullptr, position(param, 0, 0), param, low, high));
        records_.emplace_back(r);
        return r;
    }
    attrib_models m;
    std::vector<std::unique_ptr<edge_face_int>> records_;
};

TEST_F(ContactRelation, WireEdgesAndDoubleSidedFacesAnswerByTheirContainment) {
    COEDGE* c = m.coedge();
    WIRE* w = m.keep(new WIRE(c));
    EXPECT_EQ(Find_contact_rel(nullptr, c->edge()), face_outside);
    w->set_cont(1);
    EXPECT_EQ(Find_contact_rel(nullptr, c->edge()), face_inside);
    EXPECT_EQ(Find_contact_rel(nullptr, m.edge()), face_unknown);  // edge in no wire

    FACE* f = m.face();
    EXPECT_EQ(Find_contact_rel(nullptr, f), face_unknown);  // single-sided, no point
    f->set_sides(DOUBLE_SIDED);
    f->set_cont(BOTH_INSIDE);
    EXPECT_EQ(Find_contact_rel(nullptr, f), face_inside);
    f->set_cont(BOTH_OUTSIDE);
    EXPECT_EQ(Find_contact_rel(nullptr, f), face_outside);
}

TEST_F(ContactRelation, EnteringAndLeavingRelationsAreCombined) {
    COEDGE* c = m.coedge();
    FACE* other = m.face();
    struct row {
        curve_surf_rel entering, leaving;
        face_body_rel expected;
    } rows[] = {
        {curve_in, curve_in, face_inside},          {curve_out, curve_out_tangent, face_outside},
        {curve_in_tangent, curve_in, face_inside},  {curve_in, curve_out, face_unknown},
        {curve_unknown, curve_out, face_outside},   {curve_in, curve_coincident, face_inside},
        {curve_coincident, curve_dummy_coin, face_unknown},
    };
    for (const row& r : rows) {
        // Forward coedges: entering is a's low relation, leaving b's high relation.
        edge_face_int* a = record(c->edge(), 0.5, r.entering, curve_unknown);
        edge_face_int* b = record(c->edge(), 0.5, curve_unknown, r.leaving);
        face_face_int p(0.5, a, c, cont_on, 0);
        p.high_int = b;
        p.edge_param = 0.5;
        EXPECT_EQ(Find_contact_rel(&p, other), r.expected) << r.entering << " " << r.leaving;
    }
    face_face_int no_coedge(0.5, record(c->edge(), 0.5, curve_in, curve_in), nullptr, cont_in, 0);
    EXPECT_EQ(Find_contact_rel(&no_coedge, other), face_unknown);
}

TEST_F(ContactRelation, RecordsOnTheWrongEdgeAreExchanged) {
    COEDGE* c = m.coedge();
    EDGE* elsewhere = m.edge();
    // a lies on another edge than coedge1's, so b is the entering record.
    edge_face_int* a = record(elsewhere, 0.5, curve_out, curve_in);
    edge_face_int* b = record(c->edge(), 0.5, curve_in, curve_out);
    face_face_int p(0.5, a, c, cont_on, 0);
    p.high_int = b;
    EXPECT_EQ(Find_contact_rel(&p, m.face()), face_inside);

    // On one edge, a record whose parameter is not the point's is the leaving one.
    edge_face_int* far = record(c->edge(), 0.9, curve_out, curve_in);
    edge_face_int* near = record(c->edge(), 0.5, curve_in, curve_out);
    face_face_int q(0.5, far, c, cont_on, 0);
    q.high_int = near;
    q.edge_param = 0.5;
    EXPECT_EQ(Find_contact_rel(&q, m.face()), face_inside);
}

}  // namespace
