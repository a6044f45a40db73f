// ATTRIB_DISPOSE, the disposal verdict on a face or wire of either body, and ATTRIB_SPLIT, the
// points at which a body edge must be split, each an edge_split record.
#pragma once

#include "setrix/export.hxx"

#include "solcore/attrib.hxx"

#include <cstddef>

class EDGE;
class VERTEX;

enum face_dispose {
    unknown_disposal = 0,
    discard_face = 1,
    retain_face = 2,
    convert_to_forward = 3,
    convert_to_reverse = 4,
    convert_to_double_outside = 5,
    convert_to_double_inside = 6,
    reverse_sense = 7,
};
// The verdict's name ("unknown_disposal" .. "reverse_sense"); "unknown_disposal" out of range.
SETRIX_API const char* dispose_text(face_dispose disposal);

class SETRIX_API ATTRIB_DISPOSE : public ATTRIB_SYS {
    ENTITY_FUNCTIONS(ATTRIB_DISPOSE, ATTRIB_SYS)
public:
    explicit ATTRIB_DISPOSE(ENTITY* owner = nullptr, face_dispose disposal = retain_face, int from_blank = 1);
    ~ATTRIB_DISPOSE() override;
    void lose() override;

    face_dispose disposal() const { return disposal_; }
    int from_blank() const { return from_blank_; }
    void set_disposal(face_dispose disposal);

private:
    face_dispose disposal_ = retain_face;
    int from_blank_ = 1;
};
ENTITY_TYPE_DECL_API(ATTRIB_DISPOSE, SETRIX_API)

// One split point; allocated from its own free list "edge_split".
class SETRIX_API edge_split {
public:
    edge_split(edge_split* next, VERTEX* split_vertex, double split_param);
    edge_split(const edge_split&) = default;
    edge_split& operator=(const edge_split&) = default;
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

    edge_split* next;
    VERTEX* split_vertex;
    double split_param;
};

// Does not own its records: the stage that consumes the points frees them.
class SETRIX_API ATTRIB_SPLIT : public ATTRIB_SYS {
    ENTITY_FUNCTIONS(ATTRIB_SPLIT, ATTRIB_SYS)
public:
    explicit ATTRIB_SPLIT(EDGE* owner = nullptr, edge_split* list = nullptr);
    ~ATTRIB_SPLIT() override;
    void lose() override;

    edge_split* split_list() const { return split_list_; }
    void set_split_list(edge_split* list);

private:
    edge_split* split_list_ = nullptr;
};
ENTITY_TYPE_DECL_API(ATTRIB_SPLIT, SETRIX_API)

class subclass_list;
extern SETRIX_API subclass_list ATTRIB_DISPOSE_subclasses;
extern SETRIX_API subclass_list ATTRIB_SPLIT_subclasses;

SETRIX_API void link_in_ATTRIB_SPLIT();
SETRIX_API void link_in_ATTRIB_DISPOSE();
