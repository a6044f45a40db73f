// Supports of an entity-entity blend: one per entity the blend rests on, each with the spring
// of the blend on it and the sorted list of interferences along that spring (the parameters
// at which the blend's contact with the entity changes).
#pragma once

#include "rondext/export.hxx"

#include "rondext/blend_geom.hxx"
#include "solcore/values.hxx"

class ATT_BL_ENT;
class COEDGE;
class EDGE;
class ENTITY;
class FACE;
class VERTEX;
class blend_int;
class blend_int_face;
class bl_point_curve;
class bl_pp_pcur;
class curve;
class ed_help_pt;
class face_face_int;
class surface;
class v_bl_contacts;

// Whether a slice contact lies on a support: 0 no test, 1 inside, 2 on the boundary, 3 outside.
enum point_support_containment {
    psc_no_test = 0,
    psc_inside = 1,
    psc_boundary = 2,
    psc_outside = 3
};

// How an edge runs against the blend: 0 with it, 1 against it, 2 not along it (no interior
// coedge), 3 not yet set.
enum bl_ed_sense { bl_ed_with = 0, bl_ed_against = 1, bl_ed_across = 2, bl_ed_unset = 3 };

class RONDEXT_API support_entity {
public:
    explicit support_entity(ATT_BL_ENT* att);
    virtual ~support_entity();
    support_entity(const support_entity&) = delete;
    support_entity& operator=(const support_entity&) = delete;

    // A new support of the same class on the same entity and attribute, without spring,
    // interferences or next.
    virtual support_entity* copy() const = 0;
    virtual box get_box() const = 0;
    virtual void imprint() = 0;
    virtual bl_par_info param(const position& p, double t) = 0;
    virtual int establish_parameters() { return 1; }
    virtual void attach_global_ints(COEDGE*, VERTEX*, FACE*) {}
    virtual void attach_non_ints(FACE*) {}
    virtual FACE* lateral_face() const = 0;
    virtual surface* aux_sf() { return nullptr; }
    virtual point_support_containment on_support(v_bl_contacts* contacts, int which) = 0;
    virtual blend_int* make_int(double t) = 0;

    ENTITY* entity() const { return entity_; }
    ATT_BL_ENT* att() const { return att_; }
    // Points the support at another owning attribute (a copy of the attribute, or the live
    // attribute after a roll back exchanged it with its history copy).
    void set_att(ATT_BL_ENT* att) { att_ = att; }
    bl_point_curve* spring_point_curve() const { return spring_; }
    // Stores both; the old spring is not deleted.
    void set_spring(bl_point_curve* spring, int sense);
    int fwd() const { return spring_cur_sense_ == 0; }
    int reversed() const { return spring_cur_sense_; }
    void set_spring_cur_sense(int sense) { spring_cur_sense_ = sense; }
    blend_int* interferences() const { return interferences_; }
    void set_interferences(blend_int* head) { interferences_ = head; }
    support_entity* next() const { return next_; }
    void set_next(support_entity* next) { next_ = next; }
    bl_pp_pcur* other_pp_pcur() const { return other_pp_pcur_; }
    void set_other_pp_pcur(bl_pp_pcur* pcur) { other_pp_pcur_ = pcur; }
    // The next support, the attribute's first after the last.
    support_entity* next_support() const;

    // Inserts n in parameter order and returns null, or returns the interference within
    // tolerance of it and leaves n out (the caller still owns n).
    blend_int* add_int(blend_int* n);
    void remove_int(blend_int* x);
    // The interference within tolerance of t (or null), with the last one below t and the first
    // above it by at least the tolerance; either reference may be NULL_REF.
    blend_int* lookup(double t, blend_int*& before, blend_int*& after) const;
    blend_int* lookup(double t) const;
    // The interference at t, made by make_int when none exists.
    blend_int* request_int(double t);
    blend_int* last_int() const;
    // Gives the list proper ends: the periodic copy at the other end of the range, and the
    // interferences at the ends of a bounded range.
    void canonicalise_interferences();
    // Deletes the following supports, then this one.
    void delete_all();
    support_entity* copy_all() const;

    // The attribute's blend geometry's tolerance: two interferences nearer than it are one.
    double tolerance() const;

protected:
    // The interference list's merge after finding change points into a fresh list: the list
    // taken aside gets an interference at every parameter of the new one and the other way
    // round; the old list is made current again and `combine` joins each new interference
    // into the current one at its parameter; the new list is then deleted.
    template <class Combine>
    void merge_interferences(blend_int* old_list, Combine&& combine);

    ENTITY* entity_ = nullptr;
    ATT_BL_ENT* att_;
    bl_point_curve* spring_ = nullptr;
    int spring_cur_sense_ = 0;
    blend_int* interferences_ = nullptr;
    support_entity* next_ = nullptr;
    bl_pp_pcur* other_pp_pcur_ = nullptr;
};

class RONDEXT_API support_vertex : public support_entity {
public:
    support_vertex(ATT_BL_ENT* att, VERTEX* v);
    support_entity* copy() const override;
    box get_box() const override;
    void imprint() override;
    bl_par_info param(const position&, double) override { return bl_par_info(); }
    void attach_global_ints(COEDGE* c, VERTEX* v, FACE* f) override;
    void attach_non_ints(FACE* f) override;
    FACE* lateral_face() const override { return nullptr; }
    point_support_containment on_support(v_bl_contacts*, int) override { return psc_no_test; }
    blend_int* make_int(double t) override;
    VERTEX* vertex() const;
    position pos() const;

private:
    // Change points for the coedge leaving the vertex, into the (empty) current list.
    void torus_change_points(COEDGE* c);
    void spline_change_points(COEDGE* c);
};

class RONDEXT_API support_edge : public support_entity {
public:
    support_edge(ATT_BL_ENT* att, EDGE* e);
    ~support_edge() override;
    support_entity* copy() const override;
    box get_box() const override;
    void imprint() override;
    bl_par_info param(const position& p, double t) override;
    void attach_global_ints(COEDGE* c, VERTEX* v, FACE* f) override;
    void attach_non_ints(FACE* f) override;
    FACE* lateral_face() const override;
    // The slice's left (which nonzero) or right contact against the edge's range, by its
    // parameter on the edge (edge_range_containment); 0 for a failed slice.
    point_support_containment on_support(v_bl_contacts* contacts, int which) override;
    blend_int* make_int(double t) override;
    virtual EDGE* edge() const;

    // The edge's curve in the edge's direction (an ellipse unlimited), made on first use.
    curve* crv();
    COEDGE* interior_coed() const;
    bl_ed_sense edge_dir() const { return edge_dir_; }
    void set_edge_dir(bl_ed_sense sense) { edge_dir_ = sense; }
    void set_edge_dir(curve* c);
    int edge_stat_cw() const { return edge_stat_cw_; }
    void set_edge_stat_cw(int cw) { edge_stat_cw_ = cw; }
    ed_help_pt* ed_help() const { return ed_help_; }
    void set_ed_help(ed_help_pt* help) { ed_help_ = help; }
    void imprint_vertex_pts();
    // Change points onto the edge's faces: the stationary torus case, or the roots of the
    // change-point function on each face beside the edge.
    void imprint_face_pts();

    // The containment of a point at parameter t of the edge, for on_support: 3 outside the
    // range by more than resabs, 2 within resabs of an end, 1 inside.
    static point_support_containment edge_range_containment(double t, const interval& range);

private:
    bool vertex_on_spring(const curve& spring, const position& v, const double* hint, bool at_end,
                          double& t);
    void face_pass(int flag);
    void stationary_case();
    void classify_roots(class CHANGE_POINT_FUNCTION& fn, const class CHANGE_POINT_FVAL& low,
                        const CHANGE_POINT_FVAL& high, COEDGE* c, int a, int b);
    class blend_int_edge* classified_int(double t, const int* types, int a, int b, ENTITY* boundary, int stationary);
    void stationary_rule(double t, bool low_end);
    void merge_edge_interferences(blend_int* old_list);
    bool point_on_edge(const position& q);

    bl_ed_sense edge_dir_ = bl_ed_unset;
    int edge_stat_cw_ = -1;
    curve* crv_cache_ = nullptr;
    ed_help_pt* ed_help_ = nullptr;
};

class RONDEXT_API support_coedge : public support_edge {
public:
    support_coedge(ATT_BL_ENT* att, COEDGE* c);
    support_entity* copy() const override;
    void imprint() override;
    EDGE* edge() const override;
    COEDGE* coedge() const;
};

class RONDEXT_API support_face : public support_entity {
public:
    support_face(ATT_BL_ENT* att, FACE* f);
    ~support_face() override;
    support_entity* copy() const override;
    box get_box() const override;
    void imprint() override;
    bl_par_info param(const position& p, double t) override;
    void attach_global_ints(COEDGE* c, VERTEX* v, FACE* f) override;
    void attach_non_ints(FACE* f) override;
    FACE* lateral_face() const override { return face(); }
    surface* aux_sf() override;
    // The slice's left (which nonzero) or right contact against the face (point_in_face); 0 for
    // a failed slice.
    point_support_containment on_support(v_bl_contacts* contacts, int which) override;
    blend_int* make_int(double t) override;
    FACE* face() const;

    surface* sf();
    void set_tangent(int tangent) { tangent_ = tangent; }
    int tangent() const { return tangent_; }

protected:
    virtual blend_int_face* new_blend_int(face_face_int* record);

private:
    surface* sf_cache_ = nullptr;
    surface* aux_cache_ = nullptr;
    int tangent_ = 0;
    int* box_done_;
};

class RONDEXT_API support_thru_face : public support_face {
public:
    support_thru_face(ATT_BL_ENT* att, FACE* f) : support_face(att, f) {}
    support_entity* copy() const override;

protected:
    blend_int_face* new_blend_int(face_face_int* record) override;
};
