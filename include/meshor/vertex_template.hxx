// Vertex templates: which data each facet node carries besides its position. yf_node_mapping
// lays the chosen tokens out as cells of doubles, yf_node_instance is one node's data in that
// layout (shared by use count), and VERTEX_TEMPLATE is the saved entity holding a mapping.
#pragma once

#include "meshor/export.hxx"

#include <cstdio>

#include "solcore/entity.hxx"
#include "solcore/values.hxx"

enum YF_NODE_TOKEN : int {
    POSITION_TOKEN = 0,
    NORMAL_TOKEN = 1,
    COLOR_TOKEN = 2,
    TRANSPARENCY_TOKEN = 3,
    TEXTURE_COORDS_TOKEN = 4,
    UV_TOKENS = 5,
    UV_DERIVS_TOKEN = 6,
    UV_CHANGE_TOKEN = 7,
    POINTER_TOKEN = 8
};
inline constexpr int YF_NODE_TOKEN_COUNT = 9;

// The printed name of a token (null outside 0..8).
MESHOR_API const char* yf_node_token_name(int token);

struct MESHOR_API yf_node_token_entry {
    int token;
    int element_kind;
    int elements;
    int cells;
    int offset;
};

class MESHOR_API yf_node_mapping {
public:
    // The position only.
    yf_node_mapping();
    yf_node_mapping(int n, const int* tokens);

    // Defines the listed tokens afresh, in list order; repeats, the position and numbers
    // outside 0..8 are ignored.
    void update(int n, const int* tokens);
    int defined(int token) const;
    int locate(int token, int& offset, int& cells) const;
    int extra_cells() const { return extra_cells_; }
    int same(const yf_node_mapping& other) const;
    void copy(const yf_node_mapping& other) { *this = other; }
    // Defines here, after the existing cells, every token the other defines and this lacks.
    void merge(const yf_node_mapping& other);
    void save() const;
    void restore();
    void print(FILE* fp) const;

private:
    void reset();
    void define(int token);

    int extra_cells_ = 0;
    yf_node_token_entry entries_[YF_NODE_TOKEN_COUNT];
};

// One node's data in the layout of a mapping. Copies are made with the copy constructor only
// (a member-wise assignment would share the cells and free them twice).
class MESHOR_API yf_node_instance {
public:
    explicit yf_node_instance(const yf_node_mapping* mapping);
    yf_node_instance(const yf_node_instance& other);
    yf_node_instance& operator=(const yf_node_instance&) = delete;
    ~yf_node_instance();

    void use() { ++use_count_; }
    // One use less; deleted at 0.
    void lose();
    int use_count() const { return use_count_; }
    int cell_count() const { return cell_count_; }

    int point(position& p) const {
        p = point_;
        return 1;
    }
    void set_point(const position& p) { point_ = p; }
    int normal(const yf_node_mapping* mapping, unit_vector& n) const;
    void set_normal(const yf_node_mapping* mapping, const unit_vector& n);
    // The token's cells; 0 when the mapping does not define the token in its cells (the
    // position lives in the point, not in the cells).
    int get_parameter_data(const yf_node_mapping* mapping, int token, double* out) const;
    void set_parameter_data(const yf_node_mapping* mapping, int token, const double* values);

private:
    int use_count_ = 1;
    int cell_count_ = 0;
    position point_;
    double* cells_ = nullptr;
};

class MESHOR_API VERTEX_TEMPLATE : public ENTITY {
    ENTITY_FUNCTIONS(VERTEX_TEMPLATE, ENTITY)
    // The attribute that holds a use adjusts the count directly while the history rolls.
    friend class ATTRIB_YIB_REF_VT;

public:
    // No mapping (restore and copies).
    VERTEX_TEMPLATE();
    explicit VERTEX_TEMPLATE(void*);
    VERTEX_TEMPLATE(int n, const int* tokens);
    ~VERTEX_TEMPLATE() override;

    void roll_notify(BULLETIN_TYPE type, ENTITY* other) override;
    void lose() override;
    int deletable() const override { return 0; }

    void allocate_node_mapping();
    int valid() const { return mapping_ != nullptr ? 1 : 0; }
    int normal_defined() const { return parameter_defined(NORMAL_TOKEN); }
    int parameter_defined(int token) const { return mapping_ != nullptr ? mapping_->defined(token) : 0; }
    int extra_cells() const { return mapping_ != nullptr ? mapping_->extra_cells() : 0; }
    int locate(int token, int& offset, int& cells) const {
        return mapping_ != nullptr ? mapping_->locate(token, offset, cells) : 0;
    }
    const yf_node_mapping* get_mapping() const { return mapping_; }
    yf_node_instance* new_instance() const { return new yf_node_instance(mapping_); }

    int use_count() const { return use_count_; }
    VERTEX_TEMPLATE* share();
    void add();
    void remove(int lose_it = 1);

    // Records the template in the history, then redefines the mapping.
    void modify(int n, const int* tokens);
    int same(const VERTEX_TEMPLATE* other) const;
    VERTEX_TEMPLATE* copy() const;
    // Merges the other's mapping into this one (backing this one up first).
    void merge(const VERTEX_TEMPLATE* other);
    void merge_owner(ENTITY* other, int delete_owner);
    void split_owner(ENTITY* new_piece);
    void print(FILE* fp) const;

private:
    yf_node_mapping* mapping_ = nullptr;
    int use_count_ = 1;
};
ENTITY_TYPE_DECL(VERTEX_TEMPLATE)

// 1 for a template that exists and has a mapping.
inline int yf_template_valid(const VERTEX_TEMPLATE* t) { return t != nullptr ? t->valid() : 0; }
