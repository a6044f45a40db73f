// The document's chain of rendering contexts, its views, and redrawing all of its entities.
#include "deskvu/document.hxx"

#include <cstring>

#include "deskvu/tools.hxx"
#include "hostkit/ui_services.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/topology_queries.hxx"

// Keeps the document's rendering contexts in a singly linked chain from m_pFirstContext, along
// which the document also passes its entity events. AddView attaches a view to the given context,
// or to a display list context that is shared if the chain has one, and then chains a new context,
// which fills it with the part's top-level entities. A chained context belongs to the document,
// which deletes it on removal or in its destructor.
rendering_context* CVornDoc::CreateRenderingContext() {
    if (rendering_context* existing = FindRenderingContext(Display_List_Context_Type)) return existing;
    return new display_list_context;
}

rendering_context* CVornDoc::FirstRenderingContext() { return m_pFirstContext; }

rendering_context* CVornDoc::FindRenderingContext(view3d* view) {
    if (view == nullptr) return nullptr;
    for (rendering_context* c = m_pFirstContext; c; c = c->next())
        if (c->find_view(view)) return c;
    return nullptr;
}

rendering_context* CVornDoc::FindRenderingContext(const rendering_context_type& type) {
    for (rendering_context* c = m_pFirstContext; c; c = c->next())
        if (c->is_a(type)) return c;
    return nullptr;
}

// Compares only as many characters as the name has, so the beginning of a type name is enough and
// the first match in the chain wins.
rendering_context* CVornDoc::FindRenderingContext(const char* name) {
    if (name == nullptr) return nullptr;
    std::size_t length = std::strlen(name);
    for (rendering_context* c = m_pFirstContext; c; c = c->next())
        if (std::strncmp(c->type_name(), name, length) == 0) return c;
    return nullptr;
}

int CVornDoc::ContainsRenderingContext(rendering_context* context) {
    if (context == nullptr) return 0;
    for (rendering_context* c = m_pFirstContext; c; c = c->next())
        if (c == context) return 1;
    return 0;
}

void CVornDoc::AddRenderingContext(rendering_context* context, int populate) {
    // A context chained twice would have its link reset below, which would cut off the contexts
    // behind it.
    if (context == nullptr || ContainsRenderingContext(context)) return;
    context->set_next(nullptr);
    if (m_pFirstContext == nullptr) {
        m_pFirstContext = context;
    } else {
        rendering_context* last = m_pFirstContext;
        while (last->next()) last = last->next();
        last->set_next(context);
    }
    if (!populate || m_pPart == nullptr) return;
    api_frame("AddRenderingContext", [&] {
        ENTITY_LIST top;
        // A face or edge is left out, since the body it belongs to is added.
        entity_test_filter toplevel([](const ENTITY* e) { return is_toplevel(e); });
        m_pPart->get_entities(top, &toplevel);
        top.init();
        for (ENTITY* e = top.next(); e != nullptr; e = top.next()) {
            context->add(e, 1);
            update_revision(find_ID_ATTRIB(e));
        }
    });
}

// Unlinks the context and deletes it, so the caller's pointer is dead after a result of 1. A
// context that is not in the chain gives 0 and is not deleted.
int CVornDoc::RemoveRenderingContext(rendering_context* context) {
    if (context == nullptr) return 0;
    rendering_context* previous = nullptr;
    for (rendering_context* c = m_pFirstContext; c; previous = c, c = c->next()) {
        if (c != context) continue;
        if (previous)
            previous->set_next(c->next());
        else
            m_pFirstContext = c->next();
        delete c;
        return 1;
    }
    return 0;
}

void CVornDoc::AddView(view3d* view, rendering_context* context) {
    if (context == nullptr) context = CreateRenderingContext();
    // The view is attached before the context is chained, so it is already there when the entities
    // are added.
    context->add_view(view);
    if (!ContainsRenderingContext(context)) AddRenderingContext(context, 1);
}

// The context stays in the chain even when its last view goes.
void CVornDoc::RemoveView(view3d* view) {
    if (rendering_context* context = FindRenderingContext(view)) context->remove_view(view);
}

void CVornDoc::DoRedisplay() {
    CWaitCursor wait;
    if (m_pPart == nullptr) return;
    ENTITY_LIST all;
    m_pPart->get_entities(all);
    // A step open around the redraw is closed and a new one opened, so that the redraw does
    // not join it; without an open step none is opened (it would never be closed).
    if (bulletin_board_open()) {
        // A default outcome counts as success, so the closed step keeps its changes.
        note_delta_state(outcome());
        start_delta_state();
    }
    all.init();
    // Everything is erased before anything is drawn again, hence two passes with the list rewound
    // between them. A failure on one entity does not stop the rest.
    for (ENTITY* e = all.next(); e != nullptr; e = all.next()) CheckOutcome(api_gi_erase_entity(e));
    all.init();
    for (ENTITY* e = all.next(); e != nullptr; e = all.next()) CheckOutcome(api_gi_display_entity(e));
}
