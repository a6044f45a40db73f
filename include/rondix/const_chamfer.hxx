// ATTRIB_CONST_CHAMFER: a chamfer of constant distances on the two faces of an edge (implicit)
// or the record of an existing chamfer face (explicit), and the functions that set chamfers.
#pragma once

#include "rondix/ffblend_attrib.hxx"

class ATTRIB_CONST_CHAMFER : public ATTRIB_FFBLEND {
    ENTITY_FUNCTIONS(ATTRIB_CONST_CHAMFER, ATTRIB_FFBLEND)
public:
    explicit ATTRIB_CONST_CHAMFER(ENTITY* owner = nullptr, double left_range = 0, double right_range = 0,
                                  double setback_at_start = 0, double setback_at_end = 0,
                                  double setback_diff_at_start = 0, double setback_diff_at_end = 0,
                                  int sbdiff_set_at_start = 1, int sbdiff_set_at_end = 1);
    // Used by copy(): the face-face data, both ranges and the cached largest offset.
    explicit ATTRIB_CONST_CHAMFER(const ATTRIB_CONST_CHAMFER* other);
    ~ATTRIB_CONST_CHAMFER() override;

    double left_range() const { return left_range_; }
    double right_range() const { return right_range_; }
    void set_left_range(double d);
    void set_right_range(double d);
    // The larger offset the last spine computation found; -1.0 while none. Not saved.
    double max_offset() const { return max_offset_; }
    void set_max_offset(double d) { max_offset_ = d; }

    void split_owner(ENTITY* new_piece) override;
    void trans_owner(const transf& t) override;
    ATTRIB_BLEND* copy() const override;
    int operator==(const ATTRIB_BLEND& other) const override;
    bl_continuity continuity() const override;
    void reverse() override;
    double blend_size(int at_start) const override;
    double lateral_size(COEDGE* coedge) const override;

private:
    double left_range_ = 0;
    double right_range_ = 0;
    double max_offset_ = -1.0;
};
ENTITY_TYPE_DECL(ATTRIB_CONST_CHAMFER)

extern subclass_list ATTRIB_CONST_CHAMFER_subclasses;

void set_const_chamfer(ENTITY* entity, double left, double right);
void set_const_chamfers(const ENTITY_LIST& edges, double left, double right, double setback_at_start,
                        double setback_at_end, double setback_diff_at_start, double setback_diff_at_end,
                        int sbdiff_set_at_start, int sbdiff_set_at_end);
int set_exp_const_chamfer(FACE* face, FACE* left_face, FACE* right_face, const double& left_range,
                          const double& right_range, const int& cvxty, const plane& mid_plane);
