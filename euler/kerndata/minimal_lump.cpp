// Minimal lumps and bodies: one vertex with a curveless edge, coedge, loop, face without
// surface and shell, from which aded and adev grow real faces.

#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"
#include "toplix/errors.hxx"
#include "toplix/euler_ops.hxx"

#include "euler_internal.hxx"

using euler_detail::trace;

LUMP* minlump(const position& point, BODY* body) {
    trace(euler_module_header, 10, "\nMinlump made at (%g, %g, %g)", point.x(), point.y(),
          point.z());
    VERTEX* vertex = new VERTEX(new APOINT(point));
    EDGE* edge = new EDGE(vertex, vertex, nullptr, FORWARD);
    vertex->set_edge(edge);
    COEDGE* coedge = new COEDGE(edge, FORWARD, nullptr, nullptr);
    coedge->set_next(coedge);
    coedge->set_previous(coedge);
    edge->set_coedge(coedge);
    LOOP* loop = new LOOP(coedge, nullptr);
    FACE* face = new FACE(loop, nullptr, nullptr, FORWARD);
    SHELL* shell = new SHELL(face, nullptr, nullptr);
    LUMP* lump = new LUMP(shell, body != nullptr ? body->lump() : nullptr);
    if (body != nullptr) {
        body->set_lump(lump);
        lump->set_body(body);
    }
    return lump;
}

BODY* minob(const position& point) {
    trace(euler_module_header, 10, "\nMinob made at (%g, %g, %g)", point.x(), point.y(),
          point.z());
    BODY* body = new BODY();
    minlump(point, body);
    return body;
}
