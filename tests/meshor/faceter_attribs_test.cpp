// The faceter's attributes: mesh attachments and their reset pair, refinement and template
// holders with their uses, faceted marks and point lists under owner changes, saved names.
#include "meshor_test_support.hxx"

#include "meshor.hxx"
#include "solcore/copy.hxx"

namespace {

// A mesh that counts its deletions and answers transform as told.
struct probe_mesh : MESH {
    int* deleted;
    // The answer to a transform: with 0 the attachment deletes the mesh, with 1 it keeps it.
    int transform_answer;
    int transforms = 0;
    probe_mesh(int* counter, int answer) : deleted(counter), transform_answer(answer) {}
    ~probe_mesh() override { ++*deleted; }
    int transform(const transf&) override {
        ++transforms;
        return transform_answer;
    }
};

// The first query starts from the owner and each later one from the attachment just found, which
// is overwritten with the next. Attachments without a mesh are counted too.
int count_attachments(const ENTITY* e) {
    int n = 0;
    ATTRIB_YIB_ATTACHED_MESH* a = nullptr;
    for (int found = yf_query(e, a); found; found = yf_query(a, a)) ++n;
    return n;
}

}  // namespace

TEST(FaceterAttribs, DeletedFacetsLeaveAResetAttachmentForReuse) {
    attribute_models m;
    FACE* face = m.face();
    int deleted = 0;
    auto* mesh = new probe_mesh(&deleted, 0);
    EXPECT_EQ(yf_update(face, 7, 8, mesh, 1), 1);
    MESH* found = nullptr;
    EXPECT_EQ(yf_query(face, 7, 8, found), 1);
    EXPECT_EQ(found, mesh);
    // Both numbers of the pair must match. A miss returns 0 and clears the output, so a stale mesh
    // can't be taken for a result.
    EXPECT_EQ(yf_query(face, 7, 9, found), 0);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(yf_delete_facets(face), 1);
    EXPECT_EQ(deleted, 1);
    // Deleting the facets leaves the attachment with the reset pair, which answers to any pair:
    // 123 and 456 were not stored anywhere, yet the query succeeds with a null mesh.
    EXPECT_EQ(yf_query(face, 123, 456, found), 1);
    EXPECT_EQ(found, nullptr);
    auto* second = new probe_mesh(&deleted, 0);
    // The update takes over the reset attachment instead of adding one, so the count stays 1. From
    // here it has a real pair, and 123 and 456 no longer match.
    yf_update(face, INDEXED_MESH_KEY, INDEXED_MESH_KEY, second, 1);
    EXPECT_EQ(count_attachments(face), 1);
    EXPECT_EQ(yf_query(face, 123, 456, found), 0);
    EXPECT_EQ(yf_query(face, INDEXED_MESH_KEY, INDEXED_MESH_KEY, found), 1);
    EXPECT_EQ(found, second);
}

TEST(FaceterAttribs, DeleteOldDecidesWhoDeletesTheReplacedMesh) {
    attribute_models m;
    FACE* face = m.face();
    int deleted = 0;
    auto* first = new probe_mesh(&deleted, 0);
    yf_update(face, 1, 1, first, 1);
    auto* second = new probe_mesh(&deleted, 0);
    // The pair is the same and the last argument is 1, so the attachment deletes the first mesh as
    // it takes the second.
    yf_update(face, 1, 1, second, 1);
    EXPECT_EQ(deleted, 1);
    auto* third = new probe_mesh(&deleted, 0);
    // With 0 the second mesh is let go but not deleted: the counter stays at 1 and the test has to
    // delete it.
    yf_update(face, 1, 1, third, 0);
    EXPECT_EQ(deleted, 1);
    delete second;  // left to its creator
    EXPECT_EQ(count_attachments(face), 1);
    // A different first number makes a different pair, so this mesh is added beside the third one
    // and replaces nothing.
    yf_update(face, 2, 1, new probe_mesh(&deleted, 0), 1);
    EXPECT_EQ(count_attachments(face), 2);
}

TEST(FaceterAttribs, TransformKeepsOnlyMeshesThatFollowAndRigidMarks) {
    attribute_models m;
    FACE* face = m.face();
    int deleted = 0;
    auto* indexed_like = new probe_mesh(&deleted, 0);
    auto* following = new probe_mesh(&deleted, 1);
    yf_update(face, 1, 1, indexed_like, 1);
    yf_update(face, 2, 2, following, 1);
    new ATTRIB_YIB_FCTD_MARK(face);
    // Each mesh is asked once. The one that answers 0 is deleted, the one that answers 1 stays,
    // and the mark survives because a translation is rigid.
    trans_attrib(face, translate_transf(vector(1, 0, 0)));
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(following->transforms, 1);
    EXPECT_NE(find_leaf_attrib(face, ATTRIB_YIB_FCTD_MARK_TYPE), nullptr);
    // Scaling by 2 changes sizes, so the mark goes. The following mesh still stays: its own answer
    // decides, not the kind of transform.
    trans_attrib(face, scale_transf(2.0));
    EXPECT_EQ(find_leaf_attrib(face, ATTRIB_YIB_FCTD_MARK_TYPE), nullptr);
    MESH* found = nullptr;
    EXPECT_EQ(yf_query(face, 2, 2, found), 1);
    EXPECT_EQ(found, following);
}

TEST(FaceterAttribs, SplitAndMergeDropMeshesMarksAndPointLists) {
    attribute_models m;
    FACE* face = m.face();
    FACE* piece = m.face();
    int deleted = 0;
    // The answer 1 would carry this mesh through a transform; a split deletes it all the same.
    yf_update(face, 1, 1, new probe_mesh(&deleted, 1), 1);
    new ATTRIB_YIB_FCTD_MARK(face);
    split_attrib(face, piece);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(find_leaf_attrib(face, ATTRIB_YIB_FCTD_MARK_TYPE), nullptr);
    // The attachment itself remains on the face after the split, without its mesh.
    EXPECT_EQ(count_attachments(face), 1);

    EDGE* edge = m.edge();
    EDGE* other = m.edge();
    auto* head = new YF_POINT(1);
    // The second point links itself into the ring of the first, so attaching the head below brings
    // both to the edge.
    new YF_POINT(2, head);
    head->attach(edge);
    YF_POINT* first = nullptr;
    YF_POINT* last = nullptr;
    ASSERT_EQ(YF_POINT::find(edge, 0, first, last), 1);
    EXPECT_EQ(first->get_user_id(), 1u);
    EXPECT_EQ(last->get_user_id(), 2u);
    // The second argument is the direction: 0 gives the points as 1 to 2, and 1 exchanges the ends
    // so that 2 comes first.
    ASSERT_EQ(YF_POINT::find(edge, 1, first, last), 1);
    EXPECT_EQ(first->get_user_id(), 2u);
    // The first argument is the owner that stays and the second the one that goes. The points of
    // the edge that goes are dropped, and the failed search clears its outputs.
    merge_attrib(other, edge);
    EXPECT_EQ(YF_POINT::find(edge, 0, first, last), 0);
    EXPECT_EQ(first, nullptr);
}

// Losing the header inside a failed operation brings it back with its points.
TEST(FaceterAttribs, RollingBackAnEdgeChangeRestoresItsPoints) {
    attribute_models m;
    EDGE* edge = m.edge();
    EDGE* piece = m.edge();
    auto* head = new YF_POINT(5);
    auto* middle = new YF_POINT(6, head);
    middle->set_parameter(0.5);
    head->attach(edge);
    // On its own the split would drop the points. The failure rolls it back, and the address
    // comparison below shows that the same point objects return, not copies.
    run_and_fail([&] { split_attrib(edge, piece); });
    YF_POINT* first = nullptr;
    YF_POINT* last = nullptr;
    ASSERT_EQ(YF_POINT::find(edge, 0, first, last), 1);
    EXPECT_EQ(first, head);
    EXPECT_EQ(last->get_parameter(), 0.5);
    // This time the header stays and its list is exchanged inside the failed operation, so the
    // rollback must restore the list the header refers to.
    run_and_fail([&] { ATTRIB_YIB_POINTLIST_HEADER::find(edge)->replace_pointlist(new YF_POINT(9)); });
    ASSERT_EQ(YF_POINT::find(edge, 0, first, last), 1);
    EXPECT_EQ(first->get_user_id(), 5u);
}

TEST(FaceterAttribs, OneRefinementPerSurfaceModeAndOneTemplate) {
    attribute_models m;
    BODY* body = m.body();
    auto* plane = new REFINEMENT;
    plane->set_surf_mode(YF_SURF_PLANE);
    auto* plane2 = new REFINEMENT;
    plane2->set_surf_mode(YF_SURF_PLANE);
    auto* all = new REFINEMENT;
    const int tokens[] = {NORMAL_TOKEN};
    auto* vt = new VERTEX_TEMPLATE(1, tokens);
    yf_update(body, plane);
    yf_update(body, vt);
    yf_update(body, all);
    // One use belongs to the test that created the object and one to the attribute on the body.
    EXPECT_EQ(plane->use_count(), 2);
    EXPECT_EQ(vt->use_count(), 2);
    REFINEMENT* found = nullptr;
    EXPECT_EQ(yf_query(body, found, YF_SURF_PLANE), 1);
    EXPECT_EQ(found, plane);
    // The body has a refinement for planes and one for all surfaces, yet the cone query finds
    // nothing: this query matches the mode exactly and does not fall back as the default table
    // does.
    EXPECT_EQ(yf_query(body, found, YF_SURF_CONE), 0);
    // The mode equals that of the first plane refinement, which is therefore replaced and drops
    // back to its creator's use.
    yf_update(body, plane2);
    EXPECT_EQ(yf_query(body, found, YF_SURF_PLANE), 1);
    EXPECT_EQ(found, plane2);
    EXPECT_EQ(plane->use_count(), 1);
    // The cast selects the overload for refinements. Null takes off the one for all surfaces,
    // whose count returns to 1, and leaves the template in place.
    yf_update(body, static_cast<REFINEMENT*>(nullptr));
    EXPECT_EQ(yf_query(body, found, YF_SURF_ALL), 0);
    VERTEX_TEMPLATE* found_vt = nullptr;
    EXPECT_EQ(yf_query(body, found_vt), 1);
    EXPECT_EQ(found_vt, vt);
    EXPECT_EQ(all->use_count(), 1);
    int headers = 0;
    for (ATTRIB* a = find_leaf_attrib(body, ATTRIB_YIB_REF_VT_TYPE); a; a = find_next_leaf_attrib(a, ATTRIB_YIB_REF_VT_TYPE))
        ++headers;
    EXPECT_EQ(headers, 2);
    // Each lose() gives back the use that came with new; an object that a holder still names stays
    // until that holder goes.
    for (ENTITY* e : std::initializer_list<ENTITY*>{plane, plane2, all}) static_cast<REFINEMENT*>(e)->lose();
    vt->lose();
    flush_lost_entities();
}

TEST(FaceterAttribs, HolderUsesFollowSplitLoseAndRollBack) {
    attribute_models m;
    FACE* face = m.face();
    FACE* piece = m.face();
    auto* r = new REFINEMENT;
    // The attribute takes its use inside an operation that fails, so the rollback must remove the
    // holder and give that use back.
    run_and_fail([&] { yf_update(face, r); });
    EXPECT_EQ(r->use_count(), 1);
    EXPECT_EQ(find_leaf_attrib(face, ATTRIB_YIB_REF_VT_TYPE), nullptr);
    yf_update(face, r);
    split_attrib(face, piece);
    // The three uses are the creator's, the face's and the piece's: a split gives the new face its
    // own holder of the same refinement.
    EXPECT_EQ(r->use_count(), 3);
    REFINEMENT* found = nullptr;
    EXPECT_EQ(yf_query(piece, found, YF_SURF_ALL), 1);
    EXPECT_EQ(found, r);
    find_leaf_attrib(piece, ATTRIB_YIB_REF_VT_TYPE)->lose();
    EXPECT_EQ(r->use_count(), 2);
    // Losing the holder would bring the count to 1; rolling that back must take the use again, so
    // it reads 2 as before.
    run_and_fail([&] { find_leaf_attrib(face, ATTRIB_YIB_REF_VT_TYPE)->lose(); });
    EXPECT_EQ(r->use_count(), 2);
    EXPECT_NE(find_leaf_attrib(face, ATTRIB_YIB_REF_VT_TYPE), nullptr);
    r->lose();
    // The face's holder still has a use, so the refinement outlives its creator's lose() and goes
    // when that holder is lost.
    EXPECT_FALSE(r->is_lost());
    find_leaf_attrib(face, ATTRIB_YIB_REF_VT_TYPE)->lose();
    EXPECT_TRUE(r->is_lost());
    flush_lost_entities();
}

TEST(FaceterAttribs, MergeCombinesRefinementsOrMovesTheHolder) {
    attribute_models m;
    FACE* kept = m.face();
    FACE* going = m.face();
    auto* fine = new REFINEMENT;
    fine->set_surface_tol(0.01);
    auto* coarse = new REFINEMENT;
    coarse->set_surface_tol(0.1);
    yf_update(kept, coarse);
    yf_update(going, fine);
    // The kept face keeps its own refinement object, and the tighter tolerance is written into it:
    // of 0.1 and 0.01 it ends with 0.01.
    merge_attrib(kept, going);
    REFINEMENT* found = nullptr;
    ASSERT_EQ(yf_query(kept, found, YF_SURF_ALL), 1);
    EXPECT_EQ(found, coarse);
    EXPECT_EQ(found->get_surface_tol(), 0.01);
    FACE* bare = m.face();
    FACE* donor = m.face();
    yf_update(donor, fine);
    // The kept face has no refinement to combine with, so it ends up with the donor's object
    // itself.
    merge_attrib(bare, donor);
    ASSERT_EQ(yf_query(bare, found, YF_SURF_ALL), 1);
    EXPECT_EQ(found, fine);
    fine->lose();
    coarse->lose();
}

TEST(FaceterAttribs, RestoredAttachmentsHaveTheResetPairAndNoMesh) {
    attribute_models m;
    FACE* face = m.face();
    int deleted = 0;
    yf_update(face, 3, 4, new probe_mesh(&deleted, 0), 1);
    new ATTRIB_YIB_FCTD_MARK(face);
    auto* head = new YF_POINT(1);
    head->attach(face);
    // The two versions lie on either side of 107, where the name written for these attributes
    // changes; the restore must accept both spellings.
    for (int version : {106, 202}) {
        const std::string text = save_text(face, version);
        EXPECT_NE(text.find(version < 107 ? "fmesh 3 qmr 2" : "fmesh 3 yib 2"), std::string::npos) << text;
        ENTITY_LIST restored;
        ASSERT_TRUE(restore_text(text, restored).ok());
        ENTITY* back = m.keep(restored[0]);
        ATTRIB_YIB_ATTACHED_MESH* a = nullptr;
        ASSERT_EQ(yf_query(back, a), 1);
        EXPECT_EQ(a->get_mesh(), nullptr);
        // The pair 3 and 4 does not come back. A restored attachment is in the same state as one
        // whose facets were deleted.
        EXPECT_EQ(a->get_app_id(), YF_RESET_APP_ID);
        EXPECT_EQ(a->get_user_id(), YF_RESET_USER_ID);
        EXPECT_TRUE(is_ATTRIB_YIB(a));
        EXPECT_NE(find_leaf_attrib(back, ATTRIB_YIB_FCTD_MARK_TYPE), nullptr);
        ATTRIB_YIB_POINTLIST_HEADER* header = ATTRIB_YIB_POINTLIST_HEADER::find(back);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->get_pointlist(), nullptr);
    }
}

TEST(FaceterAttribs, PointsLinkBeforeOrAfterAndNullOwnersAreIgnored) {
    auto* head = new YF_POINT(1);
    auto* after = new YF_POINT(2, head);
    // The third argument puts the new point before the head instead of after it, so the ring runs
    // 1, 2, 3 and back to 1. next(1) steps the other way, from 1 to 3.
    auto* before = new YF_POINT(3, head, 1);
    EXPECT_EQ(head->next(), after);
    EXPECT_EQ(after->next(), before);
    EXPECT_EQ(head->next(1), before);
    // A null owner leaves the ring with the caller, which can still hand it to the list below.
    head->attach(nullptr);
    auto* list = new YF_POINT_LIST(head);
    // The list starts without a use, so the first AddRef returns 1. The Release that returns 0
    // ends the ring, and none of its points may be touched after it.
    EXPECT_EQ(list->AddRef(), 1);
    EXPECT_EQ(list->AddRef(), 2);
    EXPECT_EQ(list->Release(), 1);
    EXPECT_EQ(list->Release(), 0);  // deletes the ring
    MESH* mesh = nullptr;
    EXPECT_EQ(yf_query(static_cast<ENTITY*>(nullptr), 1, 1, mesh), 0);
    REFINEMENT* r = nullptr;
    EXPECT_EQ(yf_query(static_cast<ENTITY*>(nullptr), r, YF_SURF_ALL), 0);
}

// A copied owner names the same refinement and template, each taking a use; its attachments
// carry no mesh and its point lists no points.
TEST(FaceterAttribs, CopiedOwnersShareSettingsButNotMeshes) {
    attribute_models m;
    FACE* face = m.face();
    auto* r = new REFINEMENT;
    const int tokens[] = {NORMAL_TOKEN};
    auto* vt = new VERTEX_TEMPLATE(1, tokens);
    yf_update(face, r);
    yf_update(face, vt);
    int deleted = 0;
    yf_update(face, 5, 6, new probe_mesh(&deleted, 0), 1);
    (new YF_POINT(1))->attach(face);
    ENTITY* copy = nullptr;
    ASSERT_TRUE(api_copy_entity(face, copy).ok());
    m.keep(copy);
    REFINEMENT* found = nullptr;
    ASSERT_EQ(yf_query(copy, found, YF_SURF_ALL), 1);
    EXPECT_EQ(found, r);
    // The uses are the creator's, the original face's and the copy's.
    EXPECT_EQ(r->use_count(), 3);
    VERTEX_TEMPLATE* found_vt = nullptr;
    ASSERT_EQ(yf_query(copy, found_vt), 1);
    EXPECT_EQ(found_vt, vt);
    EXPECT_EQ(vt->use_count(), 3);
    ATTRIB_YIB_ATTACHED_MESH* a = nullptr;
    ASSERT_EQ(yf_query(copy, a), 1);
    EXPECT_EQ(a->get_mesh(), nullptr);
    // The copied attachment does not take over the 5 of the original: its pair described a mesh
    // that the copy doesn't have.
    EXPECT_EQ(a->get_app_id(), 0);
    ATTRIB_YIB_POINTLIST_HEADER* header = ATTRIB_YIB_POINTLIST_HEADER::find(copy);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->get_pointlist(), nullptr);
    r->lose();
    vt->lose();
}
