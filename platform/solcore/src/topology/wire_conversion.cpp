// Moving a body's wires between the body itself and lumps of their own (solcore/wire_conversion.hxx).
#include "solcore/wire_conversion.hxx"

#include "solcore/options.hxx"
#include "solcore/topology.hxx"

#include <algorithm>
#include <vector>

void forward_convert_body_wires(BODY* body) {
    if (body == nullptr || body->wire() == nullptr) return;
    std::vector<WIRE*> wires;
    for (WIRE* w = body->wire(); w != nullptr; w = w->next()) wires.push_back(w);
    body->backup();
    body->set_wire(nullptr);
    // Made from the last wire back, so that the first wire's lump ends at the head.
    for (auto it = wires.rbegin(); it != wires.rend(); ++it) {
        WIRE* w = *it;
        w->backup();
        w->set_next(nullptr);
        auto* shell = new SHELL(w, nullptr, nullptr);
        auto* lump = new LUMP(shell, body->lump());
        lump->set_body(body);
        body->set_lump(lump);
    }
}

namespace {

// Whether every shell of the lump holds wires and nothing else.
bool wires_only(const LUMP* lump) {
    if (lump->shell() == nullptr) return false;
    for (const SHELL* s = lump->shell(); s != nullptr; s = s->next())
        if (s->wire() == nullptr || s->face() != nullptr || s->subshell() != nullptr) return false;
    return true;
}

}  // namespace

void convert_new_entity_wires(BODY* body) {
    if (body == nullptr) return;
    const option_header* dangling = find_option("new_dangling_wires");
    if (dangling == nullptr || dangling->on()) return;
    std::vector<LUMP*> going;
    for (LUMP* l = body->lump(); l != nullptr; l = l->next())
        if (wires_only(l)) going.push_back(l);
    if (going.empty()) return;
    body->backup();
    // The body's wires in order: those already on it, then each going lump's in its order.
    std::vector<WIRE*> wires;
    for (WIRE* w = body->wire(); w != nullptr; w = w->next()) wires.push_back(w);
    for (LUMP* l : going)
        for (SHELL* s = l->shell(); s != nullptr; s = s->next()) {
            for (WIRE* w = s->wire(); w != nullptr; w = w->next()) wires.push_back(w);
            s->backup();
            s->set_wire(nullptr);
        }
    for (std::size_t i = 0; i < wires.size(); ++i) {
        wires[i]->backup();
        wires[i]->set_next(i + 1 < wires.size() ? wires[i + 1] : nullptr);
        wires[i]->set_body(body);
    }
    body->set_wire(wires.empty() ? nullptr : wires.front());
    // Unchain the going lumps, then lose them (their shells now hold nothing).
    LUMP* kept_head = nullptr;
    LUMP* kept_tail = nullptr;
    for (LUMP* l = body->lump(); l != nullptr;) {
        LUMP* next = l->next();
        if (std::find(going.begin(), going.end(), l) == going.end()) {
            if (kept_tail != nullptr) kept_tail->set_next(l);
            else kept_head = l;
            kept_tail = l;
        }
        l = next;
    }
    if (kept_tail != nullptr) kept_tail->set_next(nullptr);
    body->set_lump(kept_head);
    for (LUMP* l : going) {
        l->set_next(nullptr);
        l->set_body(nullptr);
        l->lose();
    }
}
