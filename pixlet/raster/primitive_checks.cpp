// Argument checks shared by the entry points (symbols, counts, vertex strides), each reporting
// the module's own error and text, and the per-primitive frame step.
#include "pq_context.hxx"

namespace pq {

// Adds the optional parts chosen by the flag bits to the coordinates: 0x300 with 3 coordinates
// needs 3 + 3 + 3 = 9.
int needed_size(int vertex_type, int coordinates) {
  return coordinates + (vertex_type & 0x100 ? 3 : 0) + (vertex_type & 0x200 ? 3 : 0) +
         (vertex_type & 0x400 ? 2 : 0) + (vertex_type & 0x800 ? 1 : 0) +
         (vertex_type & 0x1000 ? 1 : 0);
}

void report_invalid_symbol(int operation, int value) {
  report(operation, PQ_ERR_INVALID_SYMBOL, "symbol is %lu",
         static_cast<unsigned long>(static_cast<unsigned>(value)));
}

bool check_symbol(int operation, int value, unsigned limit) {
  // The unsigned comparison refuses negative values as well, since -1 becomes 4294967295.
  if (static_cast<unsigned>(value) < limit) return true;
  report_invalid_symbol(operation, value);
  return false;
}

bool check_not_negative(int operation, int value) {
  if (value >= 0) return true;
  report(operation, PQ_ERR_INVALID_VALUE, "%ld is negative", static_cast<long>(value));
  return false;
}

bool check_stride(int operation, int vertex_type, int coordinates) {
  // The low byte of vertex_type is the stride and the higher bits pick the parts, so 0x106 with 3
  // coordinates just passes with 6 of 6, while 0x105 is reported as 5 of 6.
  const int stride = vertex_type & 0xFF, needed = needed_size(vertex_type, coordinates);
  if (stride >= needed) return true;
  report(operation, PQ_ERR_INVALID_VALUE, "vtype 0x%lx has size of %d but needs %d",
         static_cast<unsigned long>(vertex_type), stride, needed);
  return false;
}

void after_primitive(pqContext& c, int operation) {
  if (c.enable[sw_output_each]) update_step(c, operation);
}

}  // namespace pq
