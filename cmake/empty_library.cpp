// Placeholder translation unit for a library whose code is not written yet, so that the
// shared object and everything that links it still build.
namespace {
[[maybe_unused]] const int library_not_yet_built = 0;
}
