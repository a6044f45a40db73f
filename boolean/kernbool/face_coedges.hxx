// The coedges of a face's loops in loop order, each loop walked from its start along next until
// back at the start or at a missing next. A loop whose links come back to some other coedge
// (a broken loop) would be walked forever: it raises BAD_COEDGE_RING.
#pragma once

#include "setrix/boolean_errors.hxx"
#include "solcore/errors.hxx"
#include "solcore/topology.hxx"

#include <unordered_set>
#include <vector>

inline std::vector<COEDGE*> face_coedges(const FACE* face) {
    std::vector<COEDGE*> all;
    if (face == nullptr) return all;
    for (LOOP* loop = face->loop(); loop != nullptr; loop = loop->next()) {
        std::unordered_set<const COEDGE*> seen;
        for (COEDGE* c = loop->start(); c != nullptr;) {
            if (!seen.insert(c).second) sys_error(boolean_error_code(BAD_COEDGE_RING));
            all.push_back(c);
            c = c->next();
            if (c == loop->start()) break;
        }
    }
    return all;
}
