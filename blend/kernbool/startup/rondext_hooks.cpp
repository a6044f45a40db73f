// The hook pointers the advanced blending library fills when it loads.
#include "rondix/rondext_hooks.hxx"

rondext_processing_fn do_rondext_processing_function = nullptr;
rondext_cleanup_fn rondext_cleanup_function = nullptr;
rondext_next_stage_fn rondext_next_stage_function = nullptr;
