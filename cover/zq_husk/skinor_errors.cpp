// The covering library's error module, registered under the path of the folder whose code raises
// it (docs/layout.md). An entry's place in its list is its code: entries are never reordered or
// removed.
#include "skinor/covering.hxx"

namespace {
const err_mess_list cover_messages[] = {
    {"DISCONN_EDS", "edge circuit is not connected"},
    {"NOT_ALL_INSIDE", "all connected coedges of wire must be of type: inside"},
    {"NOT_EXT_ED", "an edge of circuit is not external"},
    {"NO_INSIDE_COED", "cannot find an inside coedge of wire"},
    {"NO_NEXT_EXT_ED", "cannot find next external edge"},
    {"WIRE_MET", "wire edge met"},
    {"WIRE_NOT_CLOSED", "can only cover closed wires"},
    {"WIRE_HAS_BRANCH", "cannot cover a branched wire"},
    {nullptr, nullptr}};
}  // namespace

message_module cover_cover_errmod("cover/zq_husk/cover", cover_messages);
