// Face pairs for staged Booleans: every tool face against every blank face, as the one-call
// Boolean pairs them.
#pragma once

#include "setrix/staged_booleans.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

#include <vector>

inline std::vector<FACE*> faces_of(BODY* body) {
    ENTITY_LIST list;
    get_faces(body, list);
    std::vector<FACE*> faces;
    for (int i = 0; i < list.count(); ++i) faces.push_back(static_cast<FACE*>(list[i]));
    return faces;
}

// Intersects every tool face with every blank face in the open staged Boolean, but for the
// pair given as already intersected.
inline outcome intersect_every_pair(BODY* tool, BODY* blank, FACE* done_tool = nullptr, FACE* done_blank = nullptr) {
    std::vector<FACE*> tool_faces, blank_faces;
    for (FACE* t : faces_of(tool))
        for (FACE* b : faces_of(blank)) {
            if (t == done_tool && b == done_blank) continue;
            tool_faces.push_back(t);
            blank_faces.push_back(b);
        }
    return api_selectively_intersect(static_cast<int>(tool_faces.size()), tool_faces.data(), blank_faces.data());
}
