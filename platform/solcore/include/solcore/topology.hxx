// The kernel's topology entities: BODY, LUMP, SHELL, SUBSHELL, FACE, LOOP, COEDGE, EDGE,
// VERTEX, WIRE, and the body's TRANSFORM and the TEXT_ENT annotation. Constructors link what
// they are given (the new entity becomes the owner of its children, coedges are linked both
// ways); setters back the entity up before the change. Losing an entity loses what it owns
// (docs/entities.md).
#pragma once

#include "solcore/export.hxx"

#include "solcore/entity.hxx"
#include "solcore/values.hxx"

#include <string>
#include <vector>

class APOINT;
class CURVE;
class SURFACE;
class PCURVE;
class BODY;
class LUMP;
class SHELL;
class SUBSHELL;
class FACE;
class LOOP;
class COEDGE;
class EDGE;
class VERTEX;
class WIRE;

// Senses: 0 forward, 1 reversed.
using REVBIT = int;
inline constexpr REVBIT FORWARD = 0;
inline constexpr REVBIT REVERSED = 1;

// A face is single-sided (bounds material on one side) or double-sided (a sheet).
enum FACE_SIDES { SINGLE_SIDED = 0, DOUBLE_SIDED = 1 };
// For a double-sided face: whether material is on both sides (embedded) or neither.
enum FACE_CONT { BOTH_OUTSIDE = 0, BOTH_INSIDE = 1 };

// The transform of a body: a shared value entity with a use count.
class SOLCORE_API TRANSFORM : public ENTITY {
    ENTITY_FUNCTIONS(TRANSFORM, ENTITY)
public:
    TRANSFORM();
    explicit TRANSFORM(const transf& t);
    ~TRANSFORM() override;
    const transf& transform() const { return transform_; }
    void set_transform(const transf& t);
    int use_count() const { return use_count_; }
    void add();
    // Drops one use; at the last use the entity is lost unless lose_if_zero is 0.
    void remove(int lose_if_zero = 1);
    void apply_transform(const transf& t, ENTITY_LIST& done) override;

private:
    transf transform_;
    int use_count_ = 0;
};
ENTITY_TYPE_DECL_API(TRANSFORM, SOLCORE_API)

class SOLCORE_API BODY : public ENTITY {
    ENTITY_FUNCTIONS(BODY, ENTITY)
public:
    // Every lump of the chain (or wire) given becomes the body's.
    explicit BODY(LUMP* first_lump = nullptr);
    explicit BODY(WIRE* first_wire);
    ~BODY() override;
    void lose() override;
    // Composes t into the body's transform (made when there is none).
    void apply_transform(const transf& t, ENTITY_LIST& done) override;

    LUMP* lump() const { return lump_; }
    WIRE* wire() const { return wire_; }
    TRANSFORM* transform() const { return transform_; }
    box* bound() const { return bound_; }
    void set_lump(LUMP* lump);
    void set_wire(WIRE* wire);
    // Takes a use of the new transform and drops one of the old.
    void set_transform(TRANSFORM* transform);
    // The body takes ownership of the box (null clears it).
    void set_bound(box* b);

private:
    LUMP* lump_ = nullptr;
    WIRE* wire_ = nullptr;
    TRANSFORM* transform_ = nullptr;
    box* bound_ = nullptr;
};
ENTITY_TYPE_DECL_API(BODY, SOLCORE_API)

class SOLCORE_API LUMP : public ENTITY {
    ENTITY_FUNCTIONS(LUMP, ENTITY)
public:
    explicit LUMP(SHELL* first_shell = nullptr, LUMP* next = nullptr);
    ~LUMP() override;
    void lose() override;
    ENTITY* owner() const override;

    LUMP* next() const { return next_; }
    SHELL* shell() const { return shell_; }
    BODY* body() const { return body_; }
    box* bound() const { return bound_; }
    void set_next(LUMP* next);
    void set_shell(SHELL* shell);
    void set_body(BODY* body);
    void set_bound(box* b);

private:
    LUMP* next_ = nullptr;
    SHELL* shell_ = nullptr;
    BODY* body_ = nullptr;
    box* bound_ = nullptr;
};
ENTITY_TYPE_DECL_API(LUMP, SOLCORE_API)

class SOLCORE_API SHELL : public ENTITY {
    ENTITY_FUNCTIONS(SHELL, ENTITY)
public:
    explicit SHELL(FACE* first_face = nullptr, SUBSHELL* first_subshell = nullptr,
                   SHELL* next = nullptr);
    SHELL(WIRE* first_wire, SUBSHELL* first_subshell, SHELL* next);
    ~SHELL() override;
    void lose() override;
    ENTITY* owner() const override;

    SHELL* next() const { return next_; }
    SUBSHELL* subshell() const { return subshell_; }
    FACE* face() const { return face_; }
    WIRE* wire() const { return wire_; }
    LUMP* lump() const { return lump_; }
    box* bound() const { return bound_; }
    // The whole face list: the shell's own faces, then those of its subshells, depth first.
    FACE* first_face() const;
    FACE* face_list() const { return first_face(); }
    // The same order for wires.
    WIRE* first_wire() const;
    void set_next(SHELL* next);
    void set_subshell(SUBSHELL* subshell);
    void set_face(FACE* face);
    void set_wire(WIRE* wire);
    void set_lump(LUMP* lump);
    void set_bound(box* b);

private:
    SHELL* next_ = nullptr;
    SUBSHELL* subshell_ = nullptr;
    FACE* face_ = nullptr;
    WIRE* wire_ = nullptr;
    LUMP* lump_ = nullptr;
    box* bound_ = nullptr;
};
ENTITY_TYPE_DECL_API(SHELL, SOLCORE_API)

// A subdivision of a shell's faces and wires, for faster searches; subshells nest.
class SOLCORE_API SUBSHELL : public ENTITY {
    ENTITY_FUNCTIONS(SUBSHELL, ENTITY)
public:
    SUBSHELL();
    ~SUBSHELL() override;
    void lose() override;
    ENTITY* owner() const override;

    SHELL* shell() const { return shell_; }
    SUBSHELL* parent() const { return parent_; }
    SUBSHELL* sibling() const { return sibling_; }
    SUBSHELL* child() const { return child_; }
    FACE* face() const { return face_; }
    WIRE* wire() const { return wire_; }
    box* bound() const { return bound_; }
    void set_shell(SHELL* shell);
    void set_parent(SUBSHELL* parent);
    void set_sibling(SUBSHELL* sibling);
    void set_child(SUBSHELL* child);
    void set_face(FACE* face);
    void set_wire(WIRE* wire);
    void set_bound(box* b);

private:
    SHELL* shell_ = nullptr;
    SUBSHELL* parent_ = nullptr;
    SUBSHELL* sibling_ = nullptr;
    SUBSHELL* child_ = nullptr;
    FACE* face_ = nullptr;
    WIRE* wire_ = nullptr;
    box* bound_ = nullptr;
};
ENTITY_TYPE_DECL_API(SUBSHELL, SOLCORE_API)

class SOLCORE_API FACE : public ENTITY {
    ENTITY_FUNCTIONS(FACE, ENTITY)
public:
    // Every loop of the chain given becomes the face's; the face takes a use of the surface.
    explicit FACE(LOOP* first_loop = nullptr, FACE* next = nullptr, SURFACE* geometry = nullptr,
                  REVBIT sense = FORWARD);
    // A new face with the surface, sense, sides and containment of `like`, holding the loop
    // chain given; `at_front` 1 puts it in front of like in its shell's (or subshell's) face
    // list, 0 right after it.
    FACE(FACE* like, LOOP* first_loop, int at_front);
    ~FACE() override;
    void lose() override;
    ENTITY* owner() const override;

    FACE* next() const { return next_; }
    // The next face of the owning shell's whole face list (first_face order).
    FACE* next_face() const;
    LOOP* loop() const { return loop_; }
    SHELL* shell() const { return shell_; }
    SUBSHELL* subshell() const { return subshell_; }
    SURFACE* geometry() const { return geometry_; }
    REVBIT sense() const { return sense_; }
    FACE_SIDES sides() const { return sides_; }
    FACE_CONT cont() const { return cont_; }
    box* bound() const { return bound_; }
    void set_next(FACE* next);
    void set_loop(LOOP* loop);
    void set_shell(SHELL* shell);
    void set_subshell(SUBSHELL* subshell);
    // Takes a use of the new surface and drops one of the old.
    void set_geometry(SURFACE* geometry);
    void set_sense(REVBIT sense);
    void set_sides(FACE_SIDES sides);
    void set_cont(FACE_CONT cont);
    void set_bound(box* b);

private:
    FACE* next_ = nullptr;
    LOOP* loop_ = nullptr;
    SHELL* shell_ = nullptr;
    SUBSHELL* subshell_ = nullptr;
    SURFACE* geometry_ = nullptr;
    REVBIT sense_ = FORWARD;
    FACE_SIDES sides_ = SINGLE_SIDED;
    FACE_CONT cont_ = BOTH_OUTSIDE;
    box* bound_ = nullptr;
};
ENTITY_TYPE_DECL_API(FACE, SOLCORE_API)

class SOLCORE_API LOOP : public ENTITY {
    ENTITY_FUNCTIONS(LOOP, ENTITY)
public:
    // Every coedge of the ring starting at `first` gets the loop as owner.
    explicit LOOP(COEDGE* first = nullptr, LOOP* next = nullptr);
    ~LOOP() override;
    void lose() override;
    ENTITY* owner() const override;

    LOOP* next() const { return next_; }
    COEDGE* start() const { return start_; }
    FACE* face() const { return face_; }
    box* bound() const { return bound_; }
    void set_next(LOOP* next);
    void set_start(COEDGE* start);
    void set_face(FACE* face);
    void set_bound(box* b);

private:
    LOOP* next_ = nullptr;
    COEDGE* start_ = nullptr;
    FACE* face_ = nullptr;
    box* bound_ = nullptr;
};
ENTITY_TYPE_DECL_API(LOOP, SOLCORE_API)

class SOLCORE_API COEDGE : public ENTITY {
    ENTITY_FUNCTIONS(COEDGE, ENTITY)
public:
    // Links previous -> this -> next both ways and joins the edge's partner ring (the edge's
    // first coedge when it has none).
    explicit COEDGE(EDGE* edge = nullptr, REVBIT sense = FORWARD, COEDGE* previous = nullptr,
                    COEDGE* next = nullptr);
    ~COEDGE() override;
    void lose() override;
    ENTITY* owner() const override { return owner_; }

    COEDGE* next() const { return next_; }
    COEDGE* previous() const { return previous_; }
    // The neighbour before this coedge in the given direction: previous() for 0, next() for a
    // nonzero flag (walking the other way round, as around the coedge's end vertex).
    COEDGE* previous(int reversed) const { return reversed ? next_ : previous_; }
    COEDGE* next(int reversed) const { return reversed ? previous_ : next_; }
    COEDGE* partner() const { return partner_; }
    EDGE* edge() const { return edge_; }
    REVBIT sense() const { return sense_; }
    // The owner by kind: a LOOP, a WIRE, or (for a coedge hanging in a shell) a SHELL.
    LOOP* loop() const;
    WIRE* wire() const;
    SHELL* shell() const;
    PCURVE* geometry() const { return geometry_; }
    // The vertex where the coedge starts and ends, taking its sense on the edge into account.
    VERTEX* start() const;
    VERTEX* end() const;
    position start_pos() const;
    position end_pos() const;

    void set_next(COEDGE* next);
    void set_previous(COEDGE* previous);
    void set_partner(COEDGE* partner);
    void set_edge(EDGE* edge);
    void set_sense(REVBIT sense);
    void set_owner(ENTITY* owner);
    void set_loop(LOOP* loop);
    void set_wire(WIRE* wire);
    void set_shell(SHELL* shell);
    void set_geometry(PCURVE* geometry);

private:
    COEDGE* next_ = nullptr;
    COEDGE* previous_ = nullptr;
    COEDGE* partner_ = nullptr;
    EDGE* edge_ = nullptr;
    REVBIT sense_ = FORWARD;
    ENTITY* owner_ = nullptr;
    PCURVE* geometry_ = nullptr;
};
ENTITY_TYPE_DECL_API(COEDGE, SOLCORE_API)

class SOLCORE_API EDGE : public ENTITY {
    ENTITY_FUNCTIONS(EDGE, ENTITY)
public:
    // Takes a use of the curve; a vertex without edges gets this one. The parameter range is
    // found from the vertices' points on the curve (docs/entities.md).
    explicit EDGE(VERTEX* start = nullptr, VERTEX* end = nullptr, CURVE* geometry = nullptr,
                  REVBIT sense = FORWARD);
    ~EDGE() override;
    void lose() override;
    ENTITY* owner() const override;

    VERTEX* start() const { return start_; }
    VERTEX* end() const { return end_; }
    COEDGE* coedge() const { return coedge_; }
    CURVE* geometry() const { return geometry_; }
    REVBIT sense() const { return sense_; }
    box* bound() const { return bound_; }
    // The range in the edge's own direction: for a reversed edge the negated curve range.
    interval param_range() const { return param_range_; }
    double start_param() const { return param_range_.start_pt(); }
    double end_param() const { return param_range_.end_pt(); }
    position start_pos() const;
    position end_pos() const;
    position mid_pos() const;
    // Number of coedges in the partner ring.
    int coedge_count() const;

    void set_start(VERTEX* start);
    void set_end(VERTEX* end);
    void set_coedge(COEDGE* coedge);
    // Takes a use of the new curve and drops one of the old; the range is recomputed.
    void set_geometry(CURVE* geometry);
    void set_sense(REVBIT sense);
    void set_bound(box* b);
    // Sets the range (null recomputes it from the vertices and the curve).
    void set_param_range(const interval* range);

private:
    VERTEX* start_ = nullptr;
    VERTEX* end_ = nullptr;
    COEDGE* coedge_ = nullptr;
    CURVE* geometry_ = nullptr;
    REVBIT sense_ = FORWARD;
    interval param_range_{0.0, 0.0};
    box* bound_ = nullptr;
};
ENTITY_TYPE_DECL_API(EDGE, SOLCORE_API)

class SOLCORE_API VERTEX : public ENTITY {
    ENTITY_FUNCTIONS(VERTEX, ENTITY)
public:
    // Takes a use of the point.
    explicit VERTEX(APOINT* geometry = nullptr);
    ~VERTEX() override;
    void lose() override;
    ENTITY* owner() const override;

    APOINT* geometry() const { return geometry_; }
    // Takes a use of the new point and drops one of the old.
    void set_geometry(APOINT* geometry);
    box* bound() const { return bound_; }
    void set_bound(box* b);

    // The vertex keeps one edge per group of edges meeting there connected through coedges.
    int count_edges() const { return static_cast<int>(edges_.size()); }
    // Edge i of the list, null past the end.
    EDGE* edge(int i = 0) const;
    // Adds an edge not yet listed (null and listed edges change nothing).
    void add_edge(EDGE* edge);
    void delete_edge(EDGE* edge);
    bool edge_linked(const EDGE* edge) const;
    // Makes the list hold just this edge (nothing for null).
    void set_edge(EDGE* edge);

private:
    APOINT* geometry_ = nullptr;
    std::vector<EDGE*> edges_;
    box* bound_ = nullptr;
};
ENTITY_TYPE_DECL_API(VERTEX, SOLCORE_API)

class SOLCORE_API WIRE : public ENTITY {
    ENTITY_FUNCTIONS(WIRE, ENTITY)
public:
    // Every coedge reachable from `first` (through next, previous and partner links) gets the
    // wire as owner.
    explicit WIRE(COEDGE* first = nullptr, WIRE* next = nullptr);
    ~WIRE() override;
    void lose() override;
    ENTITY* owner() const override { return owner_; }

    WIRE* next() const { return next_; }
    COEDGE* coedge() const { return coedge_; }
    BODY* body() const;
    SHELL* shell() const;
    SUBSHELL* subshell() const;
    // Nonzero: the wire lies inside material (an embedded wire).
    int cont() const { return cont_; }
    box* bound() const { return bound_; }
    void set_next(WIRE* next);
    void set_coedge(COEDGE* coedge);
    // The owner is the BODY, SHELL or SUBSHELL holding the wire.
    void set_owner(ENTITY* owner);
    void set_body(BODY* body) { set_owner(body); }
    void set_cont(int cont);
    void set_bound(box* b);

private:
    WIRE* next_ = nullptr;
    COEDGE* coedge_ = nullptr;
    ENTITY* owner_ = nullptr;
    int cont_ = 0;
    box* bound_ = nullptr;
};
ENTITY_TYPE_DECL_API(WIRE, SOLCORE_API)

// A text annotation: a string placed at a point, with a character height.
class SOLCORE_API TEXT_ENT : public ENTITY {
    ENTITY_FUNCTIONS(TEXT_ENT, ENTITY)
public:
    TEXT_ENT();
    TEXT_ENT(const char* text, const position& location, double height);
    ~TEXT_ENT() override;
    const char* text() const { return text_.c_str(); }
    const position& location() const { return location_; }
    double height() const { return height_; }
    void set_text(const char* text);
    void set_location(const position& location);
    void set_height(double height);
    void apply_transform(const transf& t, ENTITY_LIST& done) override;

private:
    std::string text_;
    position location_;
    double height_ = 1.0;
};
ENTITY_TYPE_DECL_API(TEXT_ENT, SOLCORE_API)
