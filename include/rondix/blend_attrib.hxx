// ATTRIB_BLEND: the root of every blend attribute. On an edge or a vertex it requests a blend;
// on a face it records a blend face already in the body. The blending driver reaches every
// blend kind only through the virtual operations declared here.
#pragma once

#include "rondix/export.hxx"

#include "solcore/attrib.hxx"
#include "solcore/values.hxx"

class BODY;
class COEDGE;
class ENTITY_LIST;
class FACE;
class SURFACE;
class blend_info;

// The state of a blend attribute; the names are the debug print's texts. Never saved.
enum blend_status { bl_stat_unset = 0, bl_stat_agree = 1, bl_stat_disagree = 2 };
RONDIX_API const char* blend_status_name(blend_status status);

// Continuity asked of a blend across its boundaries.
enum bl_continuity {
    unset_continuity = 0,
    position_continuous = 1,
    slope_continuous = 2,
    curvature_continuous = 3
};

class RONDIX_API ATTRIB_BLEND : public ATTRIB_SYS {
    ENTITY_FUNCTIONS(ATTRIB_BLEND, ATTRIB_SYS)
public:
    explicit ATTRIB_BLEND(ENTITY* owner = nullptr, blend_status status = bl_stat_unset);
    // Used by copy(): ignores `other`; no owner and every field at its initial value.
    explicit ATTRIB_BLEND(const ATTRIB_BLEND* other);
    ~ATTRIB_BLEND() override;
    void lose() override;

    int nfaces() const { return nfaces_; }
    FACE** sheet_face_list() const { return sheet_face_list_; }
    blend_status bl_status() const { return bl_status_; }
    int get_error_mess() const { return error_; }
    class BLEND_EDIT* lop() const { return lop_; }
    int no_out_of_body_ptrs() const { return no_out_of_body_ptrs_; }
    // Face i of the sheet faces, or null when i is out of range.
    FACE* sheet_face(int i) const;

    // A count different from the present one replaces the array (none for n <= 0); then the
    // first n faces are copied. n < 0 with a null list marks the blend suspended.
    void set_sheet_face_list(int n, FACE** faces);
    void set_sheet_face(FACE* face);
    void set_blend_status(blend_status status);
    void set_lop(class BLEND_EDIT* editor);
    void set_no_out_of_body_ptrs(int flag);

    // Support entities of an explicit blend: their number, and a new array the caller frees
    // with delete[]. The base has none and leaves `list` untouched.
    virtual int supports(ENTITY**& list) const;
    virtual void set_support(int i, ENTITY* entity);
    virtual void normalise_supports();
    // A new unattached attribute of the same class with the blend's parameters.
    virtual ATTRIB_BLEND* copy() const;
    // The base compares only the most-derived types.
    virtual int operator==(const ATTRIB_BLEND& other) const;
    virtual bl_continuity continuity() const;
    // Builds this blend's faces in the sheet; the base raises BL_UNKNOWN_BLEND.
    virtual int make_sheet_faces(ENTITY_LIST& blends, int index, int count, BODY* sheet,
                                 ENTITY_LIST& deletions);
    // Seeds the Boolean's intersection records before blend stage two; the base seeds none.
    virtual int attach_ints(BODY* sheet, BODY* blank);
    virtual blend_info* recompute_blend_geom(int n, FACE** faces);

private:
    int nfaces_ = 0;
    FACE** sheet_face_list_ = nullptr;  // owned; null whenever nfaces_ <= 0
    blend_status bl_status_ = bl_stat_unset;
    int error_ = 0;
    class BLEND_EDIT* lop_ = nullptr;  // lent by the recompute, not owned
    int no_out_of_body_ptrs_ = 1;
};
ENTITY_TYPE_DECL_API(ATTRIB_BLEND, RONDIX_API)

class subclass_list;
extern RONDIX_API subclass_list ATTRIB_BLEND_subclasses;

RONDIX_API int get_ATTRIB_BLEND_TYPE();
RONDIX_API void link_in_ATTRIB_BLEND();

// The editor a caller of the blend recompute lends to each explicit blend while it is recomputed.
class RONDIX_API BLEND_EDIT {
public:
    BLEND_EDIT() = default;
    BLEND_EDIT(const BLEND_EDIT&) {}
    BLEND_EDIT& operator=(const BLEND_EDIT&) { return *this; }
    virtual ~BLEND_EDIT() = default;
    // The region used in place of the blend's own during the recompute.
    virtual box blend_region() = 0;
    // The surface to use for the support face whose first loop starts at `coedge`.
    virtual SURFACE* support_surface(COEDGE* coedge) = 0;
    // May move the defining point; returns non-zero when it did.
    virtual int adjust_def_point(COEDGE* coedge, const position& root, double mid_param,
                                 position& new_root) = 0;
};
