// The intersectors' error for broken topology met on a walk: a loop or a partner ring that does
// not come back to its first coedge within the coedges its body holds.
#pragma once

#include "crossor/export.hxx"

#include "solcore/errors.hxx"

// "crossor/topology": 0 BROKEN_RING.
extern CROSSOR_API message_module crossor_topology_errmod;

// The code walks over loops and partner rings raise when they do not come back.
CROSSOR_API err_mess_type broken_ring_error();
