// A tour of the application framework through its exported functions only: the framework
// starts from an INI profile, a document makes a block, undoes and redoes it, saves it as a
// text part file and loads it into a new document, and a refused block is reported. The exit
// status is the number of checks that failed. Given a path, the tour also keeps its block there
// as a text part file.
#include <cstdio>
#include <fstream>
#include <string>

#include "deskvu.hxx"
#include "hostkit.hxx"
#include "scenor.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

namespace {

int failures = 0;

void check(const char* what, long got, long want) {
    bool ok = got == want;
    std::printf("%-52s %-4s got %ld, want %ld\n", what, ok ? "ok" : "FAIL", got, want);
    if (!ok) ++failures;
}

long bodies_in(CVornDoc& document) {
    ENTITY_LIST bodies;
    entity_test_filter only_bodies([](const ENTITY* e) { return is_BODY(e); });
    document.Part()->get_entities(bodies, &only_bodies);
    return bodies.count();
}

long faces_of_first_body(CVornDoc& document) {
    ENTITY_LIST bodies, faces;
    entity_test_filter only_bodies([](const ENTITY* e) { return is_BODY(e); });
    document.Part()->get_entities(bodies, &only_bodies);
    if (bodies.count() == 0) return 0;
    get_faces(bodies[0], faces);
    return faces.count();
}

} // namespace

int main(int argc, char** argv) {
    std::string ini = "framework_tour.ini";
    {
        std::ofstream profile(ini);
        profile << "[VORN]\nBackgroundColor=white\nUnits=mm\nSaveScale=1\n";
    }
    CWinApp host_app;
    check("profile read", host_app.LoadProfile(ini.c_str()), 1);
    CVornApp vorn(&host_app);
    check("VornInitInstance", vorn.VornInitInstance(), 1);

    CDocument host;
    auto* document = new CVornDoc(&host);
    BODY* block = nullptr;
    check("MakeBlock succeeds", MakeBlock(position(0, 0, 0), position(10, 10, 10), block).ok(), 1);
    check("bodies after MakeBlock", bodies_in(*document), 1);
    document->OnEditUndo();
    check("bodies after OnEditUndo", bodies_in(*document), 0);
    document->OnEditRedo();
    check("bodies after OnEditRedo", bodies_in(*document), 1);

    std::string path = "framework_tour_block.zbt";
    check("SaveZbtFile", document->SaveZbtFile(path.c_str()), 1);
    if (argc > 1) check("SaveZbtFile to the path given", document->SaveZbtFile(argv[1]), 1);
    CDocument second_host;
    auto* loaded = new CVornDoc(&second_host);
    check("LoadZbtFile into a new document", loaded->LoadZbtFile(path.c_str()), 1);
    check("bodies loaded", bodies_in(*loaded), 1);
    check("faces of the loaded block", faces_of_first_body(*loaded), 6);
    loaded->OnEditUndo();
    check("bodies after undoing the load (one step)", bodies_in(*loaded), 0);

    // A block that is flat in one direction is refused; the tool's report shows it.
    clear_message_boxes();
    BODY* flat = nullptr;
    outcome refused = MakeBlock(position(0, 0, 0), position(0, 10, 10), flat);
    check("a flat MakeBlock fails", refused.ok(), 0);
    CheckOutcome(refused);
    bool shown = !shown_message_boxes().empty() && shown_message_boxes()[0].title == "VORN Error";
    check("its error is shown as \"VORN Error\"", shown, 1);
    if (shown) std::printf("    message: %s\n", shown_message_boxes()[0].text.c_str());

    delete loaded;
    delete document;
    check("VornExitInstance", vorn.VornExitInstance(), 1);
    std::remove(path.c_str());
    std::remove(ini.c_str());
    return failures;
}
