// The faceter's saved classes for the round trip: a faceted block with a refinement and a
// vertex template, and the faceter's marks.
#include "round_trip_model.hxx"

#include "meshor.hxx"

ROUND_TRIP_BUILDER(faceter_records) {
    EXPECT_TRUE(api_initialize_faceter().ok());
    round_trip_block b = model.block();
    REFINEMENT* refinement = nullptr;
    EXPECT_TRUE(api_create_refinement(refinement).ok());
    refinement->set_surface_tol(0.01);
    refinement->set_surf_mode(YF_SURF_PLANE);
    int tokens[] = {0, 1, 5};
    VERTEX_TEMPLATE* vt = nullptr;
    EXPECT_TRUE(api_create_vertex_template(3, tokens, vt).ok());
    EXPECT_TRUE(api_set_body_refinement(b.body, refinement, 1).ok());
    EXPECT_TRUE(api_set_body_vertex_template(b.body, vt, 0).ok());
    EXPECT_TRUE(api_facet_body(b.body).ok());
    new ATTRIB_YIB_FCTD_MARK(b.face(0));
    new ATTRIB_YIB_POINTLIST_HEADER(b.face(1));
    model.on_finish([refinement, vt] {
        refinement->remove(1);
        vt->lose();
        api_terminate_faceter();
    });
}
