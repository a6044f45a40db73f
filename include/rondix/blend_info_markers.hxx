// The blend-information markers a blend sheet carries while it is built and joined to the body:
// which blend made a face, which support a spring edge runs along, where a sheet vertex lies
// on the blank, which blend coedge a cross edge closes. None saves a field of its own; copies
// of a group keep only the kernel attribute (docs/blending.md, "Blend-information markers").
// Also delete_blend, which removes every blend attribute from one entity.
#pragma once

#include "rondix/export.hxx"

#include "crossor/edge_convexity.hxx"
#include "rondix/blend_attrib.hxx"
#include "rondix/capping_record.hxx"
#include "solcore/values.hxx"

class COEDGE;
class EDGE;
class FACE;
class VERTEX;
class pcurve;
class surface;

class RONDIX_API ATTRIB_EXPBLEND : public ATTRIB_BLINFO {
    ENTITY_FUNCTIONS(ATTRIB_EXPBLEND, ATTRIB_BLINFO)
public:
    explicit ATTRIB_EXPBLEND(FACE* owner = nullptr, ATTRIB_BLEND* blend = nullptr,
                             bl_ed_convexity cvxty = bl_ed_undefined_cvxty);
    // A mixed-convexity end.
    ATTRIB_EXPBLEND(FACE* owner, VERTEX* end_vert, FACE* end_face, bl_ed_convexity cvxty);
    ~ATTRIB_EXPBLEND() override;
    void split_owner(ENTITY* new_piece) override;

    ATTRIB_BLEND* imp_blend() const { return imp_blend_; }
    bl_ed_convexity cvxty() const { return cvxty_; }
    int end_cap() const { return end_cap_; }
    VERTEX* end_vert() const { return end_vert_; }
    FACE* end_face() const { return end_face_; }
    void set_imp_blend(ATTRIB_BLEND* blend);
    void set_end_vert(VERTEX* v);
    void set_end_face(FACE* f);
    void set_cvxty(bl_ed_convexity c);

private:
    ATTRIB_BLEND* imp_blend_ = nullptr;
    bl_ed_convexity cvxty_ = bl_ed_undefined_cvxty;
    int end_cap_ = 0;
    VERTEX* end_vert_ = nullptr;
    FACE* end_face_ = nullptr;
};
ENTITY_TYPE_DECL_API(ATTRIB_EXPBLEND, RONDIX_API)

class ffsegment;

class RONDIX_API ATTRIB_SPRING : public ATTRIB_BLINFO {
    ENTITY_FUNCTIONS(ATTRIB_SPRING, ATTRIB_BLINFO)
public:
    // Copies of the surface and pcurves are held (null for null).
    explicit ATTRIB_SPRING(EDGE* owner = nullptr, ENTITY* lateral = nullptr, const surface* aux = nullptr,
                           const pcurve* lateral_pcur = nullptr, const pcurve* lateral_other_pcur = nullptr);
    // From one side of a blend segment (`left` 1 for the left side, 0 for the right): the body
    // edge the spring runs along when both ends of that side lie along one coedge, else the
    // segment's face of that side; copies of the spring's auxiliary surface and its other
    // parameter curve. Everything is read before the marker is attached, so an error leaves
    // the edge without it.
    ATTRIB_SPRING(EDGE* owner, int left, ffsegment* segment);
    ~ATTRIB_SPRING() override;
    void split_owner(ENTITY* new_piece) override;

    ENTITY* lateral_ent() const { return lateral_ent_; }
    // The lateral entity when it is a face; null for a body edge.
    FACE* lateral_face() const;
    const surface* aux_surface() const { return aux_surface_; }
    const pcurve* lateral_pcur() const { return lateral_pcur_; }
    const pcurve* lateral_other_pcur() const { return lateral_other_pcur_; }
    void set_lateral_face(FACE* face);
    void set_aux_surface(surface* s);
    void set_lateral_pcur(pcurve* p);
    void set_lateral_other_pcur(pcurve* p);

private:
    ENTITY* lateral_ent_ = nullptr;
    surface* aux_surface_ = nullptr;    // owned
    pcurve* lateral_pcur_ = nullptr;    // owned
    pcurve* lateral_other_pcur_ = nullptr;  // owned
};
ENTITY_TYPE_DECL_API(ATTRIB_SPRING, RONDIX_API)

class RONDIX_API ATTRIB_ADJEDGE : public ATTRIB_BLINFO {
    ENTITY_FUNCTIONS(ATTRIB_ADJEDGE, ATTRIB_BLINFO)
public:
    explicit ATTRIB_ADJEDGE(VERTEX* owner = nullptr, EDGE* edge = nullptr, double edge_param = 0.0);
    ~ATTRIB_ADJEDGE() override;
    EDGE* edge() const { return edge_; }
    parameter edge_param() const { return edge_param_; }
    void set_edge(EDGE* e);
    void set_edge_param(parameter t);

private:
    EDGE* edge_ = nullptr;
    parameter edge_param_;
};
ENTITY_TYPE_DECL_API(ATTRIB_ADJEDGE, RONDIX_API)

class RONDIX_API ATTRIB_ADJFACE : public ATTRIB_BLINFO {
    ENTITY_FUNCTIONS(ATTRIB_ADJFACE, ATTRIB_BLINFO)
public:
    ATTRIB_ADJFACE();
    // uv may be NULL_REF, giving (0, 0).
    ATTRIB_ADJFACE(ENTITY* owner, FACE* face, const par_pos& uv);
    ~ATTRIB_ADJFACE() override;
    FACE* face() const { return face_; }
    const par_pos& face_param() const { return face_param_; }
    void set_face(FACE* f);
    void set_face_param(par_pos uv);

private:
    FACE* face_ = nullptr;
    par_pos face_param_;
};
ENTITY_TYPE_DECL_API(ATTRIB_ADJFACE, RONDIX_API)

class RONDIX_API ATTRIB_XEDGE : public ATTRIB_BLINFO {
    ENTITY_FUNCTIONS(ATTRIB_XEDGE, ATTRIB_BLINFO)
public:
    explicit ATTRIB_XEDGE(EDGE* owner = nullptr, COEDGE* coedge = nullptr);
    ~ATTRIB_XEDGE() override;
    void split_owner(ENTITY* new_piece) override;
    COEDGE* coedge() const { return coedge_; }
    int rem_xcur() const { return rem_xcur_; }
    void set_coedge(COEDGE* c);
    void set_rem_xcur(int flag);

private:
    COEDGE* coedge_ = nullptr;
    int rem_xcur_ = 0;
};
ENTITY_TYPE_DECL_API(ATTRIB_XEDGE, RONDIX_API)

class RONDIX_API ATTRIB_TAN_XEDGE : public ATTRIB_BLINFO {
    ENTITY_FUNCTIONS(ATTRIB_TAN_XEDGE, ATTRIB_BLINFO)
public:
    explicit ATTRIB_TAN_XEDGE(EDGE* owner = nullptr, COEDGE* coedge = nullptr, FACE* lateral = nullptr,
                              const surface* aux = nullptr, const pcurve* lateral_pcur = nullptr);
    ~ATTRIB_TAN_XEDGE() override;
    void split_owner(ENTITY* new_piece) override;
    COEDGE* coedge() const { return coedge_; }
    FACE* lateral_face() const { return lateral_face_; }
    const surface* aux_surface() const { return aux_surface_; }
    const pcurve* lateral_pcur() const { return lateral_pcur_; }
    void set_coedge(COEDGE* c);
    void set_lateral_face(FACE* f);
    void set_aux_surface(surface* s);
    void set_lateral_pcur(pcurve* p);

private:
    COEDGE* coedge_ = nullptr;
    FACE* lateral_face_ = nullptr;
    surface* aux_surface_ = nullptr;  // owned
    pcurve* lateral_pcur_ = nullptr;  // owned
};
ENTITY_TYPE_DECL_API(ATTRIB_TAN_XEDGE, RONDIX_API)

class RONDIX_API ATTRIB_XVERT : public ATTRIB_BLINFO {
    ENTITY_FUNCTIONS(ATTRIB_XVERT, ATTRIB_BLINFO)
public:
    explicit ATTRIB_XVERT(VERTEX* owner = nullptr, VERTEX* vertex = nullptr);
    ~ATTRIB_XVERT() override;
    VERTEX* vertex() const { return vertex_; }
    void set_vertex(VERTEX* v);

private:
    VERTEX* vertex_ = nullptr;
};
ENTITY_TYPE_DECL_API(ATTRIB_XVERT, RONDIX_API)

class RONDIX_API ATTRIB_XVERTED : public ATTRIB_BLINFO {
    ENTITY_FUNCTIONS(ATTRIB_XVERTED, ATTRIB_BLINFO)
public:
    ATTRIB_XVERTED() = default;
    // uv may be NULL_REF: the marker then has no face parameters (has_face_param false) and
    // face_param is (0, 0), which no reader may take for a position on the face.
    ATTRIB_XVERTED(VERTEX* owner, EDGE* edge, double edge_param, const par_pos& uv);
    ~ATTRIB_XVERTED() override;
    EDGE* edge() const { return edge_; }
    double edge_param() const { return edge_param_; }
    const par_pos& face_param() const { return face_param_; }
    bool has_face_param() const { return has_face_param_; }

private:
    EDGE* edge_ = nullptr;
    double edge_param_ = 0.0;
    par_pos face_param_;
    bool has_face_param_ = false;
};
ENTITY_TYPE_DECL_API(ATTRIB_XVERTED, RONDIX_API)

class RONDIX_API ATTRIB_ECOIN : public ATTRIB_BLINFO {
    ENTITY_FUNCTIONS(ATTRIB_ECOIN, ATTRIB_BLINFO)
public:
    explicit ATTRIB_ECOIN(EDGE* owner = nullptr, EDGE* edge = nullptr);
    ~ATTRIB_ECOIN() override;
    void split_owner(ENTITY* new_piece) override;
    EDGE* edge() const { return edge_; }
    void set_edge(EDGE* e);

private:
    EDGE* edge_ = nullptr;
};
ENTITY_TYPE_DECL_API(ATTRIB_ECOIN, RONDIX_API)

// Loses every blend attribute (any class derived from ATTRIB_BLEND) on the entity; markers and
// other attributes stay.
RONDIX_API void delete_blend(ENTITY* entity);
