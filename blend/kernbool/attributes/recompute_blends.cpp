// Recomputing the geometry of existing blend faces against an editor's changed supports,
// without rebuilding them: each face's blend attribute borrows the editor for its recompute.
#include <memory>

#include "rondix/blend_attrib.hxx"
#include "rondix/blend_info.hxx"
#include "rondix/blending_errors.hxx"
#include "solcore/attrib.hxx"
#include "solcore/debug.hxx"
#include "solcore/topology.hxx"

namespace {

const char* ordinal_suffix(int i) {
    switch (i) {
        case 1: return "st";
        case 2: return "nd";
        case 3: return "rd";
        default: return "th";
    }
}

// Frees one result entry and every record of its chain.
void free_blend_info(blend_info* info) {
    if (info == nullptr) return;
    spring_curve_info* record = info->springs();
    while (record != nullptr) {
        spring_curve_info* next = record->next();
        delete record;
        record = next;
    }
    delete info;
}

// Takes the editor back from the attribute whatever way its recompute ends.
struct lent_editor {
    ATTRIB_BLEND* blend;
    lent_editor(ATTRIB_BLEND* b, BLEND_EDIT* editor) : blend(b) { blend->set_lop(editor); }
    ~lent_editor() { blend->set_lop(nullptr); }
    lent_editor(const lent_editor&) = delete;
    lent_editor& operator=(const lent_editor&) = delete;
};

}  // namespace

blend_info** recompute_all_blends(int n, FACE** faces, BLEND_EDIT* editor) {
    if (blending_module_header.on(10))
        vorn_printf("\nrecompute_all_blends called for %d face%s\n", n, n == 1 ? "" : "s");
    int count = n > 0 ? n : 0;
    auto* results = new blend_info*[count]();
    int i = 0;
    try {
        for (; i < count; ++i) {
            FACE* face = faces != nullptr ? faces[i] : nullptr;
            auto* blend = static_cast<ATTRIB_BLEND*>(
                face != nullptr ? find_attrib(face, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, -1, -1) : nullptr);
            if (blending_module_header.on(30)) {
                vorn_printf("\n\tprocessing %d%s face ", i, ordinal_suffix(i));
                debug_pointer(face);
                vorn_printf("\n\texplicit blend attribute ");
                debug_pointer(blend);
            }
            if (blend == nullptr) continue;
            lent_editor lent(blend, editor);
            results[i] = blend->recompute_blend_geom(n, faces);
        }
    } catch (...) {
        for (int k = 0; k < i; ++k) free_blend_info(results[k]);
        delete[] results;
        throw;
    }
    return results;
}

curve* find_cross_curve(position /*p*/) { return nullptr; }
