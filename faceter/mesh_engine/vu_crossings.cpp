// Grid-line crossings and boundary sections.
#include "mesh_engine/vu_crossings.hxx"

#include <new>

// Equal altitudes give direction 0, and then neither goes_up nor goes_down holds.
YF_EDGE_SECTION::YF_EDGE_SECTION(YF_VU_NODE* start, int start_reflex_flag, double start_alt,
                                 YF_VU_NODE* end, int end_reflex_flag, double end_alt)
    : start_node(start),
      start_reflex(start_reflex_flag),
      start_altitude(start_alt),
      end_node(end),
      end_reflex(end_reflex_flag),
      end_altitude(end_alt),
      direction(end_alt > start_alt ? 1 : (end_alt < start_alt ? -1 : 0)) {}

int yf_crossing_compare_s(const void* a, const void* b) {
    const auto* x = static_cast<const YF_VU_CROSSING*>(a);
    const auto* y = static_cast<const YF_VU_CROSSING*>(b);
    if (x->s < y->s) return -2;
    if (x->s > y->s) return 2;
    // Leaving first at equal s lets touching spans pair up: spans 1 to 2 and 2 to 3 sort as enter
    // 1, leave 2, enter 2, leave 3, which sort_in_out accepts.
    if (x->direction < 0 && y->direction > 0) return 1;
    if (x->direction > 0 && y->direction < 0) return -1;
    return 0;
}

namespace {
// Records must hold a crossing whatever size the caller asks for.
int record_size(int bytes) {
    const int need = static_cast<int>(sizeof(YF_VU_CROSSING));
    return bytes < need ? need : bytes;
}
}  // namespace

YF_VU_CROSSING_ARRAY::YF_VU_CROSSING_ARRAY(int record_bytes)
    : YF_STRUCT_ARRAY(record_size(record_bytes), 4000) {}

// The node is taken from the section's cursor at this moment, so the cursor must be set before the
// call.
void YF_VU_CROSSING_ARRAY::add(YF_EDGE_SECTION* section, double s, int direction) {
    new (add_member()) YF_VU_CROSSING{section->cursor_node, section, s, 0.0, 0.0, direction};
}

void YF_VU_CROSSING_ARRAY::add(YF_VU_NODE* node, double y0, double y1) {
    new (add_member()) YF_VU_CROSSING{node, nullptr, 0.0, y0, y1, 0};
}

YF_VU_CROSSING* YF_VU_CROSSING_ARRAY::read(int i) const {
    if (i < 0 || i >= count()) return nullptr;
    return static_cast<YF_VU_CROSSING*>(get_member_pointer(i));
}

// An odd count fails before sorting and leaves the order alone; an empty array gives 1. A crossing
// made from a node has direction 0, so its presence makes the result 0.
int YF_VU_CROSSING_ARRAY::sort_in_out() {
    if (count() % 2 != 0) return 0;
    sort(yf_crossing_compare_s);
    for (int i = 0; i + 1 < count(); i += 2)
        if (!(read(i)->direction < 0 && read(i + 1)->direction > 0)) return 0;
    return 1;
}
