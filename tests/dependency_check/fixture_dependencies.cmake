# A small tree for the dependency check's own test: upper links lower only, yet includes a
# public header of middle and a private header of lower, so the check must name both.
set(here "${CMAKE_CURRENT_LIST_DIR}")
set(FAMILY_LIBRARIES "lower;middle;upper")
set(lower_HEADER_ROOT "${here}/include")
set(lower_SOURCE_DIRS "${here}/lower")
set(lower_REACHABLE "lower")
set(middle_HEADER_ROOT "${here}/include")
set(middle_SOURCE_DIRS "${here}/middle")
set(middle_REACHABLE "middle;lower")
set(upper_HEADER_ROOT "${here}/include")
set(upper_SOURCE_DIRS "${here}/upper")
set(upper_REACHABLE "upper;lower")
