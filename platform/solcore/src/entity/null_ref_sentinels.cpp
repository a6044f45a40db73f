// The process-wide NULL_REF sentinels, one per type name, shared by every library whatever the
// visibility of its own template instances.
#include "solcore/null_ref.hxx"

#include <map>
#include <string>

void* null_ref_detail::shared_sentinel(const char* type_name, std::size_t size, std::size_t alignment,
                                       void (*make)(void*)) {
    // Never destroyed: a library's destructor may still compare against a sentinel at exit.
    static auto* const sentinels = new std::map<std::string, void*>;
    auto [at, inserted] = sentinels->try_emplace(type_name, nullptr);
    if (inserted) {
        at->second = ::operator new(size, std::align_val_t(alignment));
        make(at->second);
    }
    return at->second;
}
