// ATTRIB_INTERCEPT: a transient marker on a blend-sheet edge left without geometry, recording
// where the edge meets the model at each end, whether an end cap or a side cap closes it,
// which end to try first and which ends were tried. Its saved record carries no fields.
#pragma once

#include "rondix/export.hxx"

#include "rondix/blend_info_markers.hxx"
#include "rondix/segment_records.hxx"

class RONDIX_API ATTRIB_INTERCEPT : public ATTRIB_BLINFO {
    ENTITY_FUNCTIONS(ATTRIB_INTERCEPT, ATTRIB_BLINFO)
public:
    // A NULL_REF intercept stays unknown; both attempted flags start at 0.
    explicit ATTRIB_INTERCEPT(ENTITY* owner = nullptr, const intercept& start = intercept(),
                              const intercept& end = intercept(), int endcap = 0, int preferred = 0,
                              VERTEX* vertex = nullptr);
    ~ATTRIB_INTERCEPT() override;
    // The new piece gets the same fields with both flags 0; each piece then keeps only the
    // intercepts within resabs of its own ends (no backup: the reset is working state).
    void split_owner(ENTITY* new_piece) override;

    const intercept& start_intercept() const { return start_; }
    const intercept& end_intercept() const { return end_; }
    int start_attempted() const { return start_attempted_; }
    int end_attempted() const { return end_attempted_; }
    int endcap() const { return endcap_; }
    int sidecap() const { return !endcap_; }
    int preferred() const { return preferred_; }
    VERTEX* vertex() const { return vertex_; }
    EDGE* edge() const;
    void set_start_attempted(int flag);
    void set_end_attempted(int flag);

private:
    void copy_fields(const ATTRIB_INTERCEPT& from);
    void reset_far_intercepts();
    intercept start_;
    intercept end_;
    int start_attempted_ = 0;
    int end_attempted_ = 0;
    int endcap_ = 0;
    int preferred_ = 0;
    VERTEX* vertex_ = nullptr;
};
ENTITY_TYPE_DECL_API(ATTRIB_INTERCEPT, RONDIX_API)

// The first ATTRIB_INTERCEPT on the entity, or null.
RONDIX_API ATTRIB_INTERCEPT* find_intercept_att(ENTITY* e);
