// Part files: the part's header (name, units, scale) followed by the kernel's save of its
// entities, in the text or the binary form (docs/part-files.md).
#include "scenor/part.hxx"

#include <cmath>

#include "solcore/api_frame.hxx"
#include "solcore/save_restore.hxx"

namespace {

constexpr const char* part_file_magic = "scenor_part";
constexpr long part_file_version = 1;

struct part_header {
    std::string name;
    std::string units;
    bool save_scale = false;
    double scale = 1.0;
};

part_header read_part_header(FileInterface& file) {
    part_header header;
    std::string detail;
    err_mess_type code = catch_error(
        [&] {
            if (file.read_string() != part_file_magic) sys_error(scenor_errmod.message_code(0), "no part header");
            long version = file.read_long();
            if (version != part_file_version)
                sys_error(scenor_errmod.message_code(0), "part file version " + std::to_string(version));
            header.name = file.read_string();
            header.units = file.read_string();
            header.save_scale = file.read_logical();
            header.scale = file.read_double();
        },
        &detail);
    if (code == scenor_errmod.message_code(0)) sys_error(code, detail);
    if (code != 0)
        sys_error(scenor_errmod.message_code(0),
                  std::string(find_err_mess(code)) + (detail.empty() ? "" : ": " + detail));
    if (!(header.scale > 0.0) || !std::isfinite(header.scale))
        sys_error(scenor_errmod.message_code(1), "scale " + std::to_string(header.scale));
    return header;
}

} // namespace

void PART::write_header(FileInterface& file) const {
    file.write_string(part_file_magic);
    file.write_long(part_file_version);
    file.write_string(name_.c_str());
    file.write_string(units_.c_str());
    file.write_logical(save_scale_ != 0);
    file.write_double(save_scale_ ? scale_ : 1.0);
    file.write_newline();
}

outcome PART::save(FileInterface* file, int flag) {
    ENTITY_LIST all;
    get_entities(all);
    return save_selection(all, file, 1, flag);
}

outcome PART::save_selection(const ENTITY_LIST& list, FileInterface* file, int, int) {
    // Every part file carries the header, so that any of them loads through `load`.
    return api_frame("save_part", [&] {
        if (file == nullptr) sys_error(scenor_errmod.message_code(2), "no file");
        write_header(*file);
        ENTITY_LIST kept;
        list.init();
        for (ENTITY* e = list.next(); e != nullptr; e = list.next())
            if (!e->is_lost()) kept.add(e);
        save_entity_list(*file, kept);
    });
}

outcome PART::load(FileInterface* file, ENTITY_LIST& list, int) {
    return api_frame("load_part", [&] {
        if (file == nullptr) sys_error(scenor_errmod.message_code(2), "no file");
        part_header header = read_part_header(*file);
        ENTITY_LIST restored;
        restore_entity_list(*file, restored);
        // The file's units and scale become the part's only when the part was empty and the
        // file carried its scale: pasting into a part never changes its units.
        if (empty() && header.save_scale) {
            units_ = header.units;
            scale_ = header.scale;
        }
        if (name_.empty()) name_ = header.name;
        restored.init();
        for (ENTITY* e = restored.next(); e != nullptr; e = restored.next()) {
            add(e);
            list.add(e);
        }
    });
}
