// Start and stop of the modeller for applications: the kernel's counted start with an
// optional journal file.
#include <cstdio>
#include <string>

#include "solcore/api_frame.hxx"
#include "solcore/application_services.hxx"
#include "solcore/kernel_init.hxx"

namespace {

std::FILE* journal = nullptr;
int starts = 0;

} // namespace

outcome api_start_modeller(int with_journal, const char* journal_file, int) {
    // The journal is opened before the kernel starts, so that a refused start changes nothing.
    if (with_journal) {
        if (journal_file == nullptr || *journal_file == '\0')
            return outcome(modeller_errmod.message_code(0), "no journal file name");
        std::FILE* opened = std::fopen(journal_file, "w");
        if (opened == nullptr) return outcome(modeller_errmod.message_code(0), journal_file);
        if (journal) std::fclose(journal);
        journal = opened;
    }
    if (!initialize_kernel()) return outcome(kernel_api_errmod.message_code(0), "kernel start");
    ++starts;
    if (journal) {
        std::fprintf(journal, "start modeller\n");
        std::fflush(journal);
    }
    return outcome();
}

outcome api_stop_modeller() {
    if (starts == 0) return outcome(modeller_errmod.message_code(1));
    --starts;
    terminate_kernel();
    if (journal && starts == 0) {
        std::fprintf(journal, "stop modeller\n");
        std::fclose(journal);
        journal = nullptr;
    }
    return outcome();
}

bool modeller_journal_open() { return journal != nullptr; }
