// Merging and regularising whole entities: the redundant edges and vertices of a body, lump,
// shell, face, wire, edge or vertex are removed with the list merges of merging_lists.hxx;
// regularising first removes the double-sided faces of a body, lump, shell or face.
#pragma once

#include "setrix/export.hxx"

#include "setrix/merging_lists.hxx"

class BODY;
class ENTITY;
class LUMP;
class SHELL;
class VERTEX;
class WIRE;

// Dispatches on the entity's kind; an entity of another kind (a loop, a coedge) is left alone.
void merge_entity(ENTITY* entity, face_keep_predicate keep_face, edge_keep_predicate keep_edge);
// Bodies, lumps, shells and faces are regularised; every other kind is merged.
void regularise_entity(ENTITY* entity, face_keep_predicate keep_face, edge_keep_predicate keep_edge);

void merge_body(BODY* body, face_keep_predicate keep_face, edge_keep_predicate keep_edge);
void merge_lump(LUMP* lump, face_keep_predicate keep_face, edge_keep_predicate keep_edge);
void merge_shell(SHELL* shell, face_keep_predicate keep_face, edge_keep_predicate keep_edge);
void merge_face(FACE* face, face_keep_predicate keep_face, edge_keep_predicate keep_edge);
void merge_edge(EDGE* edge, face_keep_predicate keep_face, edge_keep_predicate keep_edge);
// Wires and vertices lose only vertices: their edges are never removed.
void merge_wire(WIRE* wire, edge_keep_predicate keep_edge);
void merge_vertex(VERTEX* vertex, edge_keep_predicate keep_edge);

void regularise_body(BODY* body, face_keep_predicate keep_face, edge_keep_predicate keep_edge);
void regularise_lump(LUMP* lump, face_keep_predicate keep_face, edge_keep_predicate keep_edge);
void regularise_shell(SHELL* shell, face_keep_predicate keep_face, edge_keep_predicate keep_edge);
void regularise_face(FACE* face, face_keep_predicate keep_face, edge_keep_predicate keep_edge);
