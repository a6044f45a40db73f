// Interferences: one parameter on a support's spring where the blend's relation to the support
// changes, with what lies before and after it and how the blend goes on there.
#pragma once

#include "rondext/export.hxx"

#include "rondext/blend_instruction.hxx"
#include "rondext/spring_curves.hxx"

// Puts the boundary events along a spring behind one abstract interface and chains them in a
// doubly linked list. The base holds the support and the links. The derived kinds supply the
// containments, the parameter, the point and the way the blend continues. The edge kind stores
// these values itself, the face kind works from an intersection record it takes over, and the
// vertex kind is given its containments. Code walking a list can therefore use any node without
// knowing its kind.
class COEDGE;
class ENTITY;
class FACE;
class face_face_int;
class support_entity;

// List node and common interface of the interferences. The defaulted destructor frees neither the
// support nor the neighbours, so deleting one node leaves the rest of its list alive; delete_all()
// is the call that takes the following nodes too.
class RONDEXT_API blend_int {
public:
    explicit blend_int(support_entity* support) : support_(support) {}
    virtual ~blend_int() = default;
    // Assignment through the base would overwrite only the support and the links and leave the
    // derived data behind, so duplicates go through copy(), which keeps the real kind.
    blend_int& operator=(const blend_int&) = delete;

    virtual blend_int* copy() const = 0;
    // How the blend goes on at the interference, with the entity and the parameter on it;
    // either reference may be NULL_REF.
    virtual blend_transition intercepted(double width, ENTITY*& next_ent, bl_par_info& next_par) = 0;
    virtual COEDGE* capping_coed(int at_end, double& t) = 0;
    virtual bl_containment before() const = 0;
    virtual bl_containment after() const = 0;
    virtual bl_containment global_before() const = 0;
    virtual bl_containment global_after() const = 0;
    virtual double param() const = 0;
    virtual void set_param(double t) = 0;
    virtual const position& point() const = 0;
    // The Boolean's records around the interference (docs/blending.md, "Boolean records of
    // entity-entity blends"); the base records nothing.
    virtual void attach_touching_ints(COEDGE*, int) {}
    // The vertex kind overrides only attach_touching_ints, so this call and the next two do
    // nothing on a vertex interference; the edge and face kinds override all four.
    virtual void attach_spring_ints(COEDGE*, double, int) {}
    virtual void attach_body_ints(COEDGE*, int) {}
    virtual void attach_non_ints(COEDGE*, int) {}

    support_entity* support() const { return support_; }
    blend_int* next() const { return next_; }
    blend_int* prev() const { return prev_; }
    void set_next(blend_int* n);
    void set_prev(blend_int* p);
    // Resets this node's pointers only. In a list a, b, c, calling it on b leaves a's next and c's
    // prev still at b, so read b's neighbours first and join them to each other when taking b out.
    void clear_links() { next_ = prev_ = nullptr; }
    // Deletes the rest of the list after this interference, then this one.
    void delete_all();
    // The same interference, or the two ends of a periodic spring's list.
    int operator==(const blend_int& other) const;
    blend_int* next_int() const;
    blend_int* prev_int() const;
    int change() const;
    int global_change() const;
    par_pos blend_uv() const;
    double spring_respar() const;

protected:
    // Copies the links as well as the support: a fresh copy points at the original's neighbours
    // while they still point at the original. Clear or reset the links before the copy joins
    // another list.
    blend_int(const blend_int& other) = default;
    support_entity* support_;
    blend_int* next_ = nullptr;
    blend_int* prev_ = nullptr;
};

// Interference on an edge support. It holds its point, parameter and both containment records by
// value, and does not delete the boundary entity it points to.
class RONDEXT_API blend_int_edge : public blend_int {
public:
    blend_int_edge(support_entity* support, const position& point, double param, ENTITY* bdry_ent,
                   const ed_cont_info& before, const ed_cont_info& after, int stationary);
    blend_int* copy() const override;
    blend_transition intercepted(double width, ENTITY*& next_ent, bl_par_info& next_par) override;
    COEDGE* capping_coed(int at_end, double& t) override;
    bl_containment before() const override { return before_info_.cont; }
    bl_containment after() const override { return after_info_.cont; }
    bl_containment global_before() const override { return before_info_.global_cont; }
    bl_containment global_after() const override { return after_info_.global_cont; }
    double param() const override { return param_; }
    // Changes only the interference's own parameter; the stored point and the parameters inside
    // the two containment records stay as they were.
    void set_param(double t) override { param_ = t; }
    const position& point() const override { return point_; }
    void attach_touching_ints(COEDGE* sc, int end) override;
    void attach_spring_ints(COEDGE* sc, double t, int capping) override;
    void attach_body_ints(COEDGE* sc, int end) override;
    void attach_non_ints(COEDGE* sc, int end) override;

    ENTITY* bdry_ent() const { return bdry_ent_; }
    void set_bdry_ent(ENTITY* e) { bdry_ent_ = e; }
    // Gives write access to the record itself: a change made here shows at once in before() and
    // global_before(), as one made through after_info() does in after() and global_after().
    ed_cont_info& before_info() { return before_info_; }
    ed_cont_info& after_info() { return after_info_; }
    int stationary() const { return stationary_; }
    void set_stationary(int s) { stationary_ = s; }
    COEDGE* interior_coed() const;

protected:
    int smooth(double width);

private:
    ENTITY* bdry_ent_;
    ed_cont_info before_info_;
    ed_cont_info after_info_;
    int stationary_;
    position point_;
    double param_;
    int smooth_state_ = -1;
    COEDGE* smooth_coedge_ = nullptr;
};

// Interference on a face support, resting on a face-face intersection record. Unlike the edge and
// vertex kinds it has no parameter or point field of its own.
class RONDEXT_API blend_int_face : public blend_int {
public:
    // Takes the record over.
    blend_int_face(support_entity* support, face_face_int* record);
    ~blend_int_face() override;
    blend_int* copy() const override;
    blend_transition intercepted(double width, ENTITY*& next_ent, bl_par_info& next_par) override;
    COEDGE* capping_coed(int at_end, double& t) override;
    bl_containment before() const override;
    bl_containment after() const override;
    // Local and global containment are the same for this kind, and the virtual call keeps them
    // equal even if a derived class overrides before().
    bl_containment global_before() const override { return before(); }
    bl_containment global_after() const override { return after(); }
    double param() const override;
    void set_param(double t) override;
    const position& point() const override;
    void attach_touching_ints(COEDGE* sc, int end) override;
    void attach_spring_ints(COEDGE* sc, double t, int capping) override;
    void attach_body_ints(COEDGE* sc, int end) override;
    void attach_non_ints(COEDGE* sc, int end) override;
    face_face_int* ff_int() const { return ff_int_; }

protected:
    // Declared explicitly because a memberwise copy would leave two interferences holding the one
    // record that the first had taken over.
    blend_int_face(const blend_int_face& other);
    face_face_int* copy_record() const;
    // No crossing of the face's boundary: no first coedge, or one coedge with an "on" code.
    bool no_boundary_crossing() const;

private:
    int smooth(double width);
    face_face_int* ff_int_;
    int smooth_state_ = -1;
    FACE* next_face_ = nullptr;
};

// Differs from the plain face interference only in how the blend goes on. It needs its own copy(),
// since the inherited one would not know this class and its intercepted() would be lost.
class RONDEXT_API blend_int_thru_f : public blend_int_face {
public:
    blend_int_thru_f(support_entity* support, face_face_int* record) : blend_int_face(support, record) {}
    blend_int* copy() const override;
    blend_transition intercepted(double width, ENTITY*& next_ent, bl_par_info& next_par) override;
};

class RONDEXT_API blend_int_vertex : public blend_int {
public:
    blend_int_vertex(support_entity* support, bl_containment before, bl_containment after, double param,
                     ENTITY* ent);
    blend_int* copy() const override;
    blend_transition intercepted(double width, ENTITY*& next_ent, bl_par_info& next_par) override;
    // No coedge caps the blend at a vertex; t is left untouched, so test the result for null
    // before using t.
    COEDGE* capping_coed(int, double&) override { return nullptr; }
    bl_containment before() const override { return before_; }
    bl_containment after() const override { return after_; }
    // Fixed, whatever the local containment is: after set_before() with another value, before()
    // returns that value while this still returns in_cont.
    bl_containment global_before() const override { return bl_containment::in_cont; }
    bl_containment global_after() const override { return bl_containment::in_cont; }
    double param() const override { return param_; }
    void set_param(double t) override { param_ = t; }
    const position& point() const override;
    void attach_touching_ints(COEDGE* sc, int end) override;

    ENTITY* ent() const { return ent_; }
    void set_ent(ENTITY* e) { ent_ = e; }
    void set_before(bl_containment c) { before_ = c; }
    void set_after(bl_containment c) { after_ = c; }

private:
    ENTITY* ent_;
    double param_;
    bl_containment before_;
    bl_containment after_;
    // Mutable so that point(), which is const and returns a reference, can write the position it
    // hands out.
    mutable position point_;
};
