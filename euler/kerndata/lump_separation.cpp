// Separation of lumps: every outer shell (or open sheet) of a lump gets a lump of its own,
// ordered so that a lump comes before any lump that encloses it, and every void shell joins
// the innermost lump whose shell contains it.

#include <vector>

#include "crossor/containment.hxx"
#include "solcore/attrib.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "toplix/errors.hxx"
#include "toplix/separation.hxx"

#include "euler_internal.hxx"

using namespace euler_detail;

namespace {

const module_debug& debug = seplumps_module_header;

// A shell is an open sheet when a double-sided face has a coedge without partner on an edge
// that has a curve or runs between two different vertices.
bool open_sheet_shell(SHELL* shell) {
    for (FACE* f = shell->first_face(); f != nullptr; f = f->next_face()) {
        if (f->sides() != DOUBLE_SIDED) continue;
        for (LOOP* l = f->loop(); l != nullptr; l = l->next()) {
            for (COEDGE* c : ring_from(l->start())) {
                EDGE* e = c->edge();
                if (c->partner() == nullptr && e != nullptr &&
                    (e->geometry() != nullptr || e->start() != e->end()))
                    return true;
            }
        }
    }
    return false;
}

// Whether the closed shell of `lump` contains the point.
bool lump_contains(LUMP* lump, const position& point) {
    SHELL* shell = lump->shell();
    return !open_sheet_shell(shell) && point_in_shell(point, shell, 1) == point_inside;
}

}  // namespace

// A point outside the shell's box, below its low corner: a tenth of the diagonal off for a
// small box, one unit off otherwise. A box with (almost) no diagonal would put the point on
// its corner, where it cannot tell inside from outside; such a box is also stepped off by one
// unit.
position shell_outside_test_point(SHELL* shell) {
    const box b = get_shell_box(shell);
    const double d = b.diagonal();
    double offset = d < 10.0 ? 0.1 * d : 1.0;
    if (offset <= 10.0 * resabs) offset = 1.0;
    return b.low() - vector(offset, offset, offset);
}

void separate_body_lumps(BODY* body) {
    if (body == nullptr) return;
    LUMP* old_lumps = body->lump();
    body->set_lump(nullptr);
    body->set_bound(nullptr);
    for (LUMP* lump = old_lumps; lump != nullptr;) {
        LUMP* following = lump->next();
        lump->set_next(nullptr);
        SHELL* first = lump->shell();
        if (first == nullptr || first->next() == nullptr) {
            lump->set_next(body->lump());
            body->set_lump(lump);
            lump = following;
            continue;
        }
        std::vector<LUMP*> made;  // in containment order: inner lumps first
        std::vector<SHELL*> voids;
        for (SHELL* shell = first; shell != nullptr;) {
            SHELL* next_shell = shell->next();
            const bool sheet = open_sheet_shell(shell);
            if (!sheet && point_in_shell(shell_outside_test_point(shell), shell, 0) != point_outside) {
                trace_entity(debug, 30, "void shell ", shell);
                voids.push_back(shell);
            } else {
                unlink_shell(shell);
                LUMP* own = new LUMP(shell, nullptr);
                const position p = find_shell_point(shell);
                std::size_t at = 0;
                while (at < made.size() && !lump_contains(made[at], p)) ++at;
                made.insert(made.begin() + static_cast<long>(at), own);
                trace_entity(debug, 30, "outer shell ", shell);
            }
            shell = next_shell;
        }
        if (made.empty()) {
            // Put the lump back so that the body stays whole until the caller rolls back.
            lump->set_next(body->lump());
            body->set_lump(lump);
            for (LUMP* rest = following; rest != nullptr;) {
                LUMP* after = rest->next();
                rest->set_next(body->lump());
                body->set_lump(rest);
                rest = after;
            }
            sys_error(NO_OUTSIDE_SHELL_code());
        }
        for (SHELL* v : voids) {
            unlink_shell(v);
            const position p = find_shell_point(v);
            std::size_t at = 0;
            while (at + 1 < made.size() && !lump_contains(made[at], p)) ++at;
            SHELL* host = made[at]->shell();
            v->set_next(host->next());
            host->set_next(v);
            v->set_lump(made[at]);
        }
        for (auto it = made.rbegin(); it != made.rend(); ++it) {
            LUMP* l = *it;
            l->set_body(body);
            split_attrib(lump, l);
            l->set_next(body->lump());
            body->set_lump(l);
        }
        lose_lump_alone(lump);
        lump = following;
    }
}
