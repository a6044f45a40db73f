// The Booleans' saved classes for the round trip: the intersection, disposal, split and
// coincident-vertex marks on a block's entities.
#include "round_trip_model.hxx"

#include "setrix.hxx"
#include "setrix/coincident_vertex_attrib.hxx"
#include "setrix/disposal_split_attribs.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/intersection_coedge_attrib.hxx"
#include "setrix/intersection_graph_attrib.hxx"

// Hangs the Boolean marks on one block through the shared builder registration. The library is
// started before any mark is made and shut down only from a finisher, so it stays up through every
// save and restore of the model.
ROUND_TRIP_BUILDER(boolean_marks) {
    EXPECT_EQ(initialize_booleans(), 1);
    round_trip_block b = model.block();
    new ATTRIB_INTCOED(b.coedge(0), b.face(0), face_symmetric, b.coedge(1), coedge_edge);
    auto* intedge = new ATTRIB_INTEDGE(b.edge(0));
    intedge->set_this_body(b.edge(1), 1);
    new ATTRIB_INTVERT(b.vertex(0), b.edge(0), 0.25, nullptr, b.vertex(1), 0.75, nullptr);
    new ATTRIB_EFINT(b.edge(2), b.face(1), nullptr, 0.1, 0.9);
    new ATTRIB_FACEINT(b.face(2), b.face(3), nullptr);
    new ATTRIB_DISPOSE(b.face(4), discard_face, 0);
    new ATTRIB_INTGRAPH(b.body, new shell_lump(nullptr, b.face(5), 1, nullptr, face_outside));
    auto* record = new edge_split(nullptr, nullptr, 0.5);
    new ATTRIB_SPLIT(b.edge(3), record);
    // Finishers run in the order they were queued, so the split record is freed after the round
    // trip but before terminate_booleans runs.
    model.on_finish([record] { delete record; });
    new ATTRIB_COINVERT(b.vertex(2));
    model.on_finish([] { terminate_booleans(); });
}
