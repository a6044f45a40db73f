// Element-mesh geometry: a surface made of 2-D elements (MESHSURF, equation meshsurf) whose
// nodes carry parameter positions and model coordinates, and a composite curve made of 1-D
// elements (com_cur, equation compcurv) for the edges of faces on such a surface, with the
// attributes that link a curve element to the surface element it bounds. Record layout and
// parameterisation in docs/element_mesh.md.
#pragma once

#include "solcore/export.hxx"

#include "solcore/attrib.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"

#include <array>
#include <vector>

class ELEM2D;
class ELEM1D;
class MESHSURF;
class com_cur;
class FACE;

// A node of an element mesh: its model coordinates (in the mesh's own frame, see
// meshsurf::node_position) and the elements that use it, in the order they were made.
class SOLCORE_API NODE : public ENTITY {
    ENTITY_FUNCTIONS(NODE, ENTITY)
public:
    NODE();
    ~NODE() override;
    const position& coords() const { return coords_; }
    void set_coords(const position& p);
    // The first element using the node (null for a node no element uses).
    ENTITY* element() const { return elements_.empty() ? nullptr : elements_.front(); }
    // The elements around the node.
    int element_count() const { return static_cast<int>(elements_.size()); }
    ENTITY* element(int i) const;
    // Records one more element using the node (kernel use, while a mesh is built).
    void add_element(ENTITY* e);

private:
    position coords_;
    std::vector<ENTITY*> elements_;
};
ENTITY_TYPE_DECL_API(NODE, SOLCORE_API)

// A node of a surface mesh, with its parameter position.
class SOLCORE_API P2NODE : public NODE {
    ENTITY_FUNCTIONS(P2NODE, NODE)
public:
    P2NODE();
    P2NODE(const par_pos& uv, const position& coords);
    ~P2NODE() override;
    const par_pos& uv() const { return uv_; }

private:
    par_pos uv_;
};
ENTITY_TYPE_DECL_API(P2NODE, SOLCORE_API)

// A node of a composite curve, with its curve parameter.
class SOLCORE_API P1NODE : public NODE {
    ENTITY_FUNCTIONS(P1NODE, NODE)
public:
    P1NODE();
    P1NODE(double t, const position& coords);
    ~P1NODE() override;
    double t() const { return t_; }

private:
    double t_ = 0.0;
};
ENTITY_TYPE_DECL_API(P1NODE, SOLCORE_API)

// A 2-D element: a polygon of surface nodes, counterclockwise in the parameter plane, linked
// to the next element of its surface. The mark is working state of meshing (not saved).
class SOLCORE_API ELEM2D : public ENTITY {
    ENTITY_FUNCTIONS(ELEM2D, ENTITY)
public:
    ELEM2D();
    ~ELEM2D() override;
    int node_count() const { return static_cast<int>(nodes_.size()); }
    // Node i (taken modulo the count, so i + 1 past the last is the first); null when empty.
    P2NODE* node(int i) const;
    // The index of the node in the element, -1 when it is not one of its nodes.
    int node_index(const NODE* n) const;
    ELEM2D* next() const { return next_; }
    MESHSURF* surface() const { return surface_; }
    int marked() const { return mark_; }
    void set_mark(int on) { mark_ = on ? 1 : 0; }
    // With a nonzero argument the mark is cleared.
    void set_unmark(int clear) {
        if (clear) mark_ = 0;
    }

private:
    friend class MESHSURF;
    std::vector<P2NODE*> nodes_;
    ELEM2D* next_ = nullptr;
    MESHSURF* surface_ = nullptr;
    int mark_ = 0;
};
ENTITY_TYPE_DECL_API(ELEM2D, SOLCORE_API)

class compcurv;

// A 1-D element: the span of a composite curve from its start node to its end node
// (increasing parameter), linked to its neighbours along the curve.
class SOLCORE_API ELEM1D : public ENTITY {
    ENTITY_FUNCTIONS(ELEM1D, ENTITY)
public:
    ELEM1D();
    ~ELEM1D() override;
    P1NODE* start() const { return start_; }
    P1NODE* end() const { return end_; }
    ELEM1D* next() const { return next_; }
    ELEM1D* previous() const { return previous_; }
    com_cur* curve() const { return curve_; }
    // The equation of the composite curve the element belongs to (null before it has one).
    const compcurv* equation() const;

private:
    friend class com_cur;
    P1NODE* start_ = nullptr;
    P1NODE* end_ = nullptr;
    ELEM1D* next_ = nullptr;
    ELEM1D* previous_ = nullptr;
    com_cur* curve_ = nullptr;
};
ENTITY_TYPE_DECL_API(ELEM1D, SOLCORE_API)

// ---- equations ------------------------------------------------------------------------------

// The composite curve's equation: the polyline through the nodes of its elements,
// parameterised linearly on each element by the node parameters. When reversed the equation
// runs the other way: its parameter s stands for the element parameter -s.
class SOLCORE_API compcurv : public curve {
public:
    compcurv() = default;
    explicit compcurv(com_cur* owner, bool reversed = false) : owner_(owner), reversed_(reversed) {}
    com_cur* get_com_cur() const { return owner_; }
    void set_com_cur(com_cur* owner) { owner_ = owner; }
    bool reversed() const { return reversed_; }
    const transf& placement() const { return placement_; }
    position node_position(const NODE* node) const;
    // The node at equation parameter s (within resabs), or null.
    P1NODE* node_at(double s) const;

    curve* make_copy() const override { return new compcurv(*this); }
    bool undef() const override { return owner_ == nullptr; }
    int type() const override { return compcurv_type; }
    const char* type_name() const override { return "compcurv"; }
    bool equal(const curve& other) const override;
    curve& negate() override;
    curve& operator*=(const transf& t) override;
    void eval(double t, position& pos, vector* first = nullptr, vector* second = nullptr) const override;
    void point_perp(const position& p, position& foot, unit_vector& tangent, vector& curvature,
                    const double* guess = nullptr, double* actual = nullptr) const override;
    using curve::point_perp;
    interval natural_range() const override;
    bool closed() const override;
    box bound(const interval& r, const transf* t = nullptr) const override;

    // Kernel use by save and restore.
    void set_placement(const transf& t) { placement_ = t; }
    void set_reversed(bool r) { reversed_ = r; }

private:
    com_cur* owner_ = nullptr;
    bool reversed_ = false;
    transf placement_;
};

// The element-mesh surface's equation: on each element the affine interpolation of the node
// coordinates over the node parameters (a quadrilateral or larger element is taken as the fan
// of triangles from its first node). The normal is du x dv, turned over when reversed.
class SOLCORE_API meshsurf : public surface {
public:
    meshsurf() = default;
    explicit meshsurf(MESHSURF* owner, bool reversed = false) : owner_(owner), reversed_(reversed) {}
    MESHSURF* mesh() const { return owner_; }
    void set_mesh(MESHSURF* owner) { owner_ = owner; }
    bool reversed() const { return reversed_; }
    const transf& placement() const { return placement_; }
    // A node's model position: its coordinates moved by the equation's placement.
    position node_position(const NODE* node) const;

    surface* make_copy() const override { return new meshsurf(*this); }
    bool undef() const override { return owner_ == nullptr; }
    int type() const override { return meshsurf_type; }
    const char* type_name() const override { return "meshsurf"; }
    bool equal(const surface& other) const override;
    surface& negate() override;
    surface& operator*=(const transf& t) override;
    void eval(const par_pos& uv, position& pos, vector* first = nullptr, vector* second = nullptr) const override;
    unit_vector eval_normal(const par_pos& uv) const override;
    void point_perp(const position& p, position& foot, unit_vector& normal, surf_princurv& curvature,
                    const par_pos* guess = nullptr, par_pos* actual = nullptr) const override;
    using surface::point_perp;
    par_pos param(const position& p, const par_pos* guess = nullptr) const override;
    bool left_handed_uv() const override { return reversed_; }
    interval param_range_u(const box* region = nullptr) const override;
    interval param_range_v(const box* region = nullptr) const override;
    bool singular_u(double) const override { return false; }
    bool singular_v(double) const override { return false; }
    // Parameter lines of a mesh are not curves of this kernel: both answer null.
    curve* u_param_line(double) const override { return nullptr; }
    curve* v_param_line(double) const override { return nullptr; }
    box bound(const par_box& region, const transf* t = nullptr, bool tight = false) const override;

    void set_placement(const transf& t) { placement_ = t; }
    void set_reversed(bool r) { reversed_ = r; }

private:
    MESHSURF* owner_ = nullptr;
    bool reversed_ = false;
    transf placement_;
};

// ---- entities holding the elements -----------------------------------------------------------

// The surface entity of an element mesh: it owns its 2-D elements and their nodes, and its
// equation is a meshsurf naming it.
class SOLCORE_API MESHSURF : public SURFACE {
    ENTITY_FUNCTIONS(MESHSURF, SURFACE)
public:
    MESHSURF();
    ~MESHSURF() override;
    ELEM2D* first_element() const { return first_; }
    const meshsurf& mesh_equation() const;
    // Appends an element over the given nodes (counterclockwise in the parameter plane); the
    // nodes record it as one of their elements.
    ELEM2D* add_element(const std::vector<P2NODE*>& nodes);
    void lose() override;

private:
    void own_equation();
    bool is_meshsurf_equation() const;
    ELEM2D* first_ = nullptr;
    ELEM2D* last_ = nullptr;
};
ENTITY_TYPE_DECL_API(MESHSURF, SOLCORE_API)

// The curve entity of a composite curve: it owns its 1-D elements and their nodes, and its
// equation is a compcurv naming it.
class SOLCORE_API com_cur : public CURVE {
    ENTITY_FUNCTIONS(com_cur, CURVE)
public:
    com_cur();
    ~com_cur() override;
    // The first element.
    ELEM1D* element() const { return first_; }
    // The element whose parameter span holds t (the nearer end element outside the range).
    ELEM1D* get_element(double t) const;
    const compcurv& curve_equation() const;
    // Appends an element from the last end node (or from `start` for the first) to `end`.
    ELEM1D* add_element(P1NODE* start, P1NODE* end);
    void lose() override;

private:
    void own_equation();
    ELEM1D* first_ = nullptr;
    ELEM1D* last_ = nullptr;
};
ENTITY_TYPE_DECL_API(com_cur, SOLCORE_API)

// Calls fn on every element of the curve from its first, in order; the walk also ends where a
// closed chain comes back to its first element.
template <class Fn>
SOLCORE_API void for_each_element(const com_cur* curve, Fn fn) {
    const ELEM1D* first = curve != nullptr ? curve->element() : nullptr;
    for (const ELEM1D* e = first; e != nullptr; e = e->next()) {
        fn(e);
        if (e->next() == first) break;
    }
}

// ---- links between curve and surface elements ---------------------------------------------------

// The base of the element-mesh attributes.
class SOLCORE_API ATTRIB_MESH : public ATTRIB {
    ENTITY_FUNCTIONS(ATTRIB_MESH, ATTRIB)
public:
    explicit ATTRIB_MESH(ENTITY* owner = nullptr);
    ~ATTRIB_MESH() override;
};
ENTITY_TYPE_DECL_API(ATTRIB_MESH, SOLCORE_API)

class ATTRIB_SURFBACK;

// On a 1-D element: the surface it bounds. start and end are the surface nodes at the
// element's start and end nodes (null when the node lies inside an element side); start_side
// and end_side are then the side (node index i: from node i to node i + 1) of the linked
// surface element on which it lies, -1 for none. surf_attrib is the surface-side attribute on
// the linked 2-D element.
class SOLCORE_API ATTRIB_CURSURF : public ATTRIB_MESH {
    ENTITY_FUNCTIONS(ATTRIB_CURSURF, ATTRIB_MESH)
public:
    explicit ATTRIB_CURSURF(ENTITY* owner = nullptr, MESHSURF* surf = nullptr, P2NODE* start = nullptr,
                            P2NODE* end = nullptr, int start_side = -1, int end_side = -1,
                            ATTRIB_SURFBACK* surf_attrib = nullptr);
    ~ATTRIB_CURSURF() override;
    MESHSURF* surf() const { return surf_; }
    P2NODE* start() const { return start_; }
    P2NODE* end() const { return end_; }
    int start_side() const { return start_side_; }
    int end_side() const { return end_side_; }
    ATTRIB_SURFBACK* surf_attrib() const { return surf_attrib_; }

private:
    MESHSURF* surf_ = nullptr;
    P2NODE* start_ = nullptr;
    P2NODE* end_ = nullptr;
    int start_side_ = -1;
    int end_side_ = -1;
    ATTRIB_SURFBACK* surf_attrib_ = nullptr;
};
ENTITY_TYPE_DECL_API(ATTRIB_CURSURF, SOLCORE_API)

// On a 2-D element: the curve element linked to it.
class SOLCORE_API ATTRIB_SURFBACK : public ATTRIB_MESH {
    ENTITY_FUNCTIONS(ATTRIB_SURFBACK, ATTRIB_MESH)
public:
    explicit ATTRIB_SURFBACK(ENTITY* owner = nullptr, ELEM1D* user = nullptr);
    ~ATTRIB_SURFBACK() override;
    ELEM1D* user() const { return user_; }

private:
    ELEM1D* user_ = nullptr;
};
ENTITY_TYPE_DECL_API(ATTRIB_SURFBACK, SOLCORE_API)

// The curve-to-surface link of the curve element for the given surface (any surface when
// null), or null.
SOLCORE_API ATTRIB_CURSURF* find_cursurf(const ELEM1D* element, const MESHSURF* surf);
// The surface node of `surf` at the curve node, through the links of its elements; null when
// the node lies inside an element side or is not linked to the surface.
SOLCORE_API P2NODE* linked_surface_node(const P1NODE* node, const MESHSURF* surf);
// The 2-D element of `surf` whose side the curve element's link gives at the node (the
// element's start or end node), with that side's index; null when there is none.
SOLCORE_API const ELEM2D* linked_element_side(const ELEM1D* element, const P1NODE* node, const MESHSURF* surf,
                                              int& side);

// The mesh a face on the element-mesh surface `mesh` needs, for the trimming of faces after a
// Boolean: a new equation naming a new MESHSURF that holds copies of the elements inside the
// face's loops (placed and turned as `mesh`), when some element lies outside them; null when
// the face needs every element, or when it is not on the mesh or has no linked boundary. The
// curve elements of the face's edges are linked to the new mesh as well; their links to the
// old one are lost when only this face uses it. The caller frees the equation.
SOLCORE_API meshsurf* trim_mesh_to_face(meshsurf& mesh, FACE* face);

// ---- building a face from a triangulated patch ------------------------------------------------

// A face on a new element-mesh surface made of the given triangles (node indices,
// counterclockwise in the parameter plane). The patch must be one disc: its boundary is cut
// into edges at the listed corner nodes (at least one, each on the boundary); every edge
// is a composite curve through the boundary nodes, linked to the triangles it bounds; its
// coedges run counterclockwise round the patch. Raises the kernel's geometry
// error "BAD_ELEMENT_MESH" for an empty or non-manifold patch, a boundary that is not one loop,
// or a corner off the boundary.
SOLCORE_API FACE* make_element_mesh_face(const std::vector<par_pos>& uv, const std::vector<position>& coords,
                                         const std::vector<std::array<int, 3>>& triangles,
                                         const std::vector<int>& corners);
// A curve node inside a boundary side of the patch: at the fraction (strictly between 0 and
// 1) of the side that starts at the boundary node `from` (going counterclockwise).
struct SOLCORE_API element_side_node {
    int from = 0;
    double fraction = 0.5;
};
// The same face with further curve nodes inside boundary sides: the mesh does not conform
// there (the curve elements of a side are linked to its triangle, with no surface node at
// their inner ends). Also raises "BAD_ELEMENT_MESH" for a side node off the boundary or at a
// fraction outside (0, 1).
SOLCORE_API FACE* make_element_mesh_face(const std::vector<par_pos>& uv, const std::vector<position>& coords,
                                         const std::vector<std::array<int, 3>>& triangles,
                                         const std::vector<int>& corners,
                                         const std::vector<element_side_node>& side_nodes);
