// The intersectors' error modules, each registered under its module path (docs/layout.md). An
// entry's place in its list is its code: entries are never reordered or removed.
#include "crossor/containment.hxx"
#include "crossor/surf_surf.hxx"
#include "crossor/topology_errors.hxx"

namespace {
// Errors of surface-surface intersection.
const err_mess_list surf_surf_entries[] = {
    {"SSI_NO_CONVERGE", "surface intersection point did not converge onto both surfaces"},
    {"SSI_BAD_SURFACE", "surface cannot be intersected"},
    {"SSI_CANNOT_EXTEND", "surface cannot be extended to the range asked"},
    {"SSI_BUDGET_EXHAUSTED", "intersection search ran out of its step budget before covering the range"},
    {nullptr, nullptr},
};

// Errors of point containment.
const err_mess_list containment_entries[] = {
    {"CONTAINMENT_NON_PLANAR", "point containment in a shell with non-planar faces is not available"},
    {"CONTAINMENT_AMBIGUOUS", "point containment undecided: every test ray grazed an edge"},
    {"CONTAINMENT_UNBOUNDED", "point containment in an unbounded shell is not defined"},
    {nullptr, nullptr},
};

// Errors of broken topology met on a walk.
const err_mess_list topology_entries[] = {
    {"BROKEN_RING", "a loop or partner ring does not come back to its first coedge"},
    {nullptr, nullptr},
};
}  // namespace

message_module surf_surf_errmod("crossor/surf_surf", surf_surf_entries);
message_module containment_errmod("crossor/containment", containment_entries);
message_module crossor_topology_errmod("crossor/topology", topology_entries);

err_mess_type broken_ring_error() { return crossor_topology_errmod.message_code(0); }
