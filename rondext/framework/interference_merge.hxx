// The merge of an interference list taken aside with a fresh list of change points, shared by
// the vertex and the edge supports.
#pragma once

#include "rondext/interferences.hxx"
#include "rondext/supports.hxx"

template <class Combine>
void support_entity::merge_interferences(blend_int* old_list, Combine&& combine) {
    if (interferences_ == nullptr) {
        interferences_ = old_list;
        return;
    }
    for (blend_int* o = old_list; o; o = o->next()) request_int(o->param());
    blend_int* new_list = interferences_;
    interferences_ = old_list;
    for (blend_int* n = new_list; n; n = n->next()) request_int(n->param());
    for (blend_int* n = new_list; n; n = n->next()) combine(request_int(n->param()), n);
    new_list->delete_all();
}

