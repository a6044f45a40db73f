// Removing the Boolean's intersection attributes from a graph or section wire body.
#pragma once

#include "setrix/export.hxx"

class BODY;

// Loses the body's ATTRIB_INTGRAPH, the ATTRIB_INTEDGE of every edge connected to its wires
// (those hanging on the body and on its shells) and the ATTRIB_INTVERT of their vertices. The
// coedges' ATTRIB_INTCOED stay. A null body does nothing.
SETRIX_API void cleanup_attribs(BODY* body);
