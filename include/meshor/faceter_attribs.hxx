// The faceter's attributes on the model (refinements and templates of owners, attached meshes,
// faceted marks, edge point lists), the points of an edge's discretisation, and the lookups and
// updates through which the rest of the library reaches them.
#pragma once

#include "meshor/export.hxx"

#include <cstdio>

#include "meshor/mesh.hxx"
#include "meshor/refinement.hxx"
#include "meshor/vertex_template.hxx"
#include "solcore/attrib.hxx"

class MESH;
class YF_POINT_LIST;
class subclass_list;

// An attachment whose mesh was deleted, or that was restored, carries this pair and matches
// any lookup.
inline constexpr long YF_RESET_APP_ID = -1234;
inline constexpr long YF_RESET_USER_ID = -5678;

class MESHOR_API ATTRIB_YIB : public ATTRIB {
    ENTITY_FUNCTIONS(ATTRIB_YIB, ATTRIB)
public:
    explicit ATTRIB_YIB(ENTITY* owner = nullptr);
    ~ATTRIB_YIB() override;
};
ENTITY_TYPE_DECL(ATTRIB_YIB)
extern MESHOR_API subclass_list ATTRIB_YIB_subclasses;

class MESHOR_API ATTRIB_YIB_FCTD_MARK : public ATTRIB_YIB {
    ENTITY_FUNCTIONS(ATTRIB_YIB_FCTD_MARK, ATTRIB_YIB)
public:
    explicit ATTRIB_YIB_FCTD_MARK(ENTITY* owner = nullptr);
    ~ATTRIB_YIB_FCTD_MARK() override;
    void split_owner(ENTITY* new_piece) override;
    void merge_owner(ENTITY* other, int delete_owner) override;
    void trans_owner(const transf& t) override;
    void warp_owner(law* warp) override;
};
ENTITY_TYPE_DECL(ATTRIB_YIB_FCTD_MARK)

class MESHOR_API ATTRIB_YIB_ATTACHED_MESH : public ATTRIB_YIB {
    ENTITY_FUNCTIONS(ATTRIB_YIB_ATTACHED_MESH, ATTRIB_YIB)
public:
    explicit ATTRIB_YIB_ATTACHED_MESH(ENTITY* owner = nullptr, MESH* mesh = nullptr, long app_id = 0,
                                      long user_id = 0);
    ~ATTRIB_YIB_ATTACHED_MESH() override;
    void roll_notify(BULLETIN_TYPE type, ENTITY* other) override;
    // Deletes the mesh while the model it refers to is still whole, then loses the attribute.
    void lose() override;

    MESH* get_mesh() const { return mesh_; }
    long get_app_id() const { return app_id_; }
    long get_user_id() const { return user_id_; }
    // Each records the attribute in the history first. set_mesh does not delete the old mesh.
    void set_mesh(MESH* mesh);
    void set_app_id(long id);
    void set_user_id(long id);
    // Deletes the mesh (if any) and clears the field, recording the change.
    void delete_mesh();

    void split_owner(ENTITY* new_piece) override;
    void merge_owner(ENTITY* other, int delete_owner) override;
    void trans_owner(const transf& t) override;
    void warp_owner(law* warp) override;

private:
    MESH* mesh_ = nullptr;
    long app_id_ = 0;
    long user_id_ = 0;
};
ENTITY_TYPE_DECL(ATTRIB_YIB_ATTACHED_MESH)

class MESHOR_API ATTRIB_YIB_REF_VT : public ATTRIB_YIB {
    ENTITY_FUNCTIONS(ATTRIB_YIB_REF_VT, ATTRIB_YIB)
public:
    explicit ATTRIB_YIB_REF_VT(ENTITY* owner = nullptr, REFINEMENT* refinement = nullptr,
                               VERTEX_TEMPLATE* vertex_template = nullptr);
    ~ATTRIB_YIB_REF_VT() override;
    void roll_notify(BULLETIN_TYPE type, ENTITY* other) override;
    void lose() override;

    REFINEMENT* refinement() const { return refinement_; }
    VERTEX_TEMPLATE* vertex_template() const { return template_; }
    void set_refinement(REFINEMENT* refinement);
    void set_vertex_template(VERTEX_TEMPLATE* vertex_template);

    void split_owner(ENTITY* new_piece) override;
    void merge_owner(ENTITY* other, int delete_owner) override;
    void trans_owner(const transf& t) override;
    void warp_owner(law* warp) override;

    static ATTRIB_YIB_REF_VT* find_vt_header(const ENTITY* owner);
    static ATTRIB_YIB_REF_VT* find_ref_header(const ENTITY* owner, YF_SURF_MODE mode);
    static ATTRIB_YIB_REF_VT* find_unused(const ENTITY* owner);
    static ATTRIB_YIB_REF_VT* find_unused_ref(const ENTITY* owner);
    static ATTRIB_YIB_REF_VT* find_unused_vt(const ENTITY* owner);

private:
    REFINEMENT* refinement_ = nullptr;
    VERTEX_TEMPLATE* template_ = nullptr;
    // Set by restore: the two fields hold record references until fix_pointers.
    int unresolved_ = 0;
};
ENTITY_TYPE_DECL(ATTRIB_YIB_REF_VT)

class MESHOR_API ATTRIB_YIB_POINTLIST_HEADER : public ATTRIB_YIB {
    ENTITY_FUNCTIONS(ATTRIB_YIB_POINTLIST_HEADER, ATTRIB_YIB)
public:
    explicit ATTRIB_YIB_POINTLIST_HEADER(ENTITY* owner = nullptr);
    ~ATTRIB_YIB_POINTLIST_HEADER() override;

    class YF_POINT* get_pointlist() const;
    // Releases the current list and, when head is given, starts a new one on it.
    void replace_pointlist(class YF_POINT* head);
    unsigned long get_flag(unsigned long mask) const { return flags_ & mask; }
    void set_flag(unsigned long mask, int on);
    static ATTRIB_YIB_POINTLIST_HEADER* find(const ENTITY* owner);

    void split_owner(ENTITY* new_piece) override;
    void merge_owner(ENTITY* other, int delete_owner) override;
    void trans_owner(const transf& t) override;
    void warp_owner(law* warp) override;

private:
    YF_POINT_LIST* list_ = nullptr;
    unsigned long flags_ = 0;
};
ENTITY_TYPE_DECL(ATTRIB_YIB_POINTLIST_HEADER)

// One point of an edge's discretisation: a node of a circular doubly linked ring.
class MESHOR_API YF_POINT {
public:
    // Without at, a ring of one; with at, linked in after at (before it when before != 0).
    explicit YF_POINT(unsigned long user_id = 0, YF_POINT* at = nullptr, int before = 0);
    YF_POINT(const YF_POINT&) = delete;
    YF_POINT& operator=(const YF_POINT&) = delete;

    YF_POINT* next(int backward = 0) const { return backward != 0 ? previous_ : next_; }
    void set_position(const position& p) { position_ = p; }
    const position& get_position() const { return position_; }
    void set_parameter(const double& t) { parameter_ = t; }
    double get_parameter() const { return parameter_; }
    void set_user_id(unsigned long id) { user_id_ = id; }
    unsigned long get_user_id() const { return user_id_; }

    // The first and last point of the entity's list (reversed swaps them); 0 and nulls when the
    // entity has no list.
    static int find(const ENTITY* entity, int reversed, YF_POINT*& first, YF_POINT*& last);
    // Makes this point the head of a new list on the entity's header.
    void attach(ENTITY* entity);
    void dump() const {}
    void dump_loop() const {}

private:
    YF_POINT* next_;
    YF_POINT* previous_;
    double parameter_ = 0.0;
    position position_;
    unsigned long user_id_;
};

// A reference-counted ring of points; deleting it deletes every point of the ring.
class MESHOR_API YF_POINT_LIST {
public:
    explicit YF_POINT_LIST(YF_POINT* head) : head_(head) {}
    YF_POINT_LIST(const YF_POINT_LIST&) = delete;
    YF_POINT_LIST& operator=(const YF_POINT_LIST&) = delete;
    ~YF_POINT_LIST();
    YF_POINT* GetPoint() const { return head_; }
    int AddRef() { return ++count_; }
    int Release();

private:
    YF_POINT* head_;
    int count_ = 0;
};

// Mesh lookups and updates.
MESHOR_API int yf_query(const ENTITY* entity, long app_id, long user_id, MESH*& mesh);
MESHOR_API int yf_query(const ENTITY* entity, ATTRIB_YIB_ATTACHED_MESH*& attachment);
MESHOR_API int yf_query(const ATTRIB_YIB_ATTACHED_MESH* after, ATTRIB_YIB_ATTACHED_MESH*& attachment);
MESHOR_API int yf_update(ENTITY* entity, long app_id, long user_id, MESH* mesh, int delete_old);
MESHOR_API int yf_delete_facets(ENTITY* entity);

// Refinement and template lookups and updates.
MESHOR_API int yf_query(const ENTITY* entity, REFINEMENT*& refinement, YF_SURF_MODE mode);
MESHOR_API int yf_query(const ENTITY* entity, VERTEX_TEMPLATE*& vertex_template);
MESHOR_API int yf_update(ENTITY* entity, REFINEMENT* refinement);
MESHOR_API int yf_update(ENTITY* entity, VERTEX_TEMPLATE* vertex_template);
