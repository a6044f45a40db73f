// Crossings of grid lines with boundary edges, and the monotone boundary sections they lie on.
#pragma once

#include "meshor/export.hxx"

#include "mesh_engine/containers.hxx"
#include "mesh_engine/vu_graph.hxx"

// A piece of a boundary loop that is monotone in the frame's v.
class YF_EDGE_SECTION {
public:
    YF_EDGE_SECTION(YF_VU_NODE* start, int start_reflex, double start_altitude, YF_VU_NODE* end,
                    int end_reflex, double end_altitude);

    int goes_up() const { return direction > 0; }
    int goes_down() const { return direction < 0; }
    void dump() const {}

    YF_VU_NODE* start_node;
    int start_reflex;
    double start_altitude;
    YF_VU_NODE* end_node;
    int end_reflex;
    double end_altitude;
    YF_VU_NODE* cursor_node = nullptr;  // walked along the section by the grid builder
    int direction;
};

// One crossing of a grid line with an edge; section is null for a crossing made from a node.
struct YF_VU_CROSSING {
    YF_VU_NODE* node;
    YF_EDGE_SECTION* section;
    double s;
    double y0;
    double y1;
    int direction;  // -1 entering the domain along the line, +1 leaving, 0 from a node
};

// Orders by s; at equal s a leaving crossing comes before an entering one.
int yf_crossing_compare_s(const void* a, const void* b);

class YF_VU_CROSSING_ARRAY : public YF_STRUCT_ARRAY {
public:
    YF_VU_CROSSING_ARRAY() : YF_VU_CROSSING_ARRAY(100) {}
    // record_bytes is the record size handed to the record array; 4000 records are reserved.
    explicit YF_VU_CROSSING_ARRAY(int record_bytes);

    void add(YF_EDGE_SECTION* section, double s, int direction);
    // A crossing made from a node: direction 0, s left for the caller (set to 0 here).
    void add(YF_VU_NODE* node, double y0, double y1);
    YF_VU_CROSSING* read(int i) const;
    // Sorts by s and returns 1 when the crossings pair up as (enter, leave), ...; 0 otherwise.
    int sort_in_out();
    void dump() const {}
};
