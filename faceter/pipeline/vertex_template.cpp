// Vertex templates: the token table, node mappings, node instances and the VERTEX_TEMPLATE
// entity with its saved form "vertex_template".
#include "meshor/vertex_template.hxx"

#include <cstring>

#include "meshor/faceter_attribs.hxx"
#include "solcore/debug.hxx"
#include "solcore/history.hxx"
#include "solcore/save_restore.hxx"

// Describes which values a mesh node carries besides its position and where they sit in the node's
// array of doubles. A yf_node_mapping gives tokens consecutive offsets, and a yf_node_instance
// holds the array but no layout, so its readers and writers must pass a mapping that matches the
// one it was built from. VERTEX_TEMPLATE owns one mapping and makes it an entity that can be
// shared by count, rolled back, copied and saved. Only token numbers reach the saved form; offsets
// are worked out again on restore.
ENTITY_IMPLEMENT(VERTEX_TEMPLATE, ENTITY, "vertex_template")
ENTITY_RESTORE_DEF(VERTEX_TEMPLATE, ENTITY_subclasses)

namespace {

// Real offsets start at 0, so both marks are negative. The position counts as defined but has its
// own member in the node, so its mark must differ from the undefined one and must not be used as
// an index.
constexpr int undefined_offset = -1;
constexpr int position_offset = -2;

// The cell count is the total number of doubles for the token, not the number per element: two
// derivative vectors make 2 elements and 6 cells.
struct token_row {
    const char* name;
    int element_kind;
    int elements;
    int cells;
};
// Rows are looked up by token number, so their order has to follow the token enumeration exactly.
constexpr token_row token_table[YF_NODE_TOKEN_COUNT] = {
    {"POSITION_TOKEN", 1, 1, 3},       {"NORMAL_TOKEN", 2, 1, 3},    {"COLOR_TOKEN", 0, 3, 3},
    {"TRANSPARENCY_TOKEN", 0, 1, 1},   {"TEXTURE_COORDS_TOKEN", 0, 2, 2},
    {"UV_TOKENS", 0, 2, 2},            {"UV_DERIVS_TOKEN", 4, 2, 6}, {"UV_CHANGE_TOKEN", 0, 2, 2},
    {"POINTER_TOKEN", 5, 1, 1},
};

bool valid_token(int token) { return token >= 0 && token < YF_NODE_TOKEN_COUNT; }

}  // namespace

const char* yf_node_token_name(int token) { return valid_token(token) ? token_table[token].name : nullptr; }

// yf_node_mapping.
yf_node_mapping::yf_node_mapping() { reset(); }

yf_node_mapping::yf_node_mapping(int n, const int* tokens) { update(n, tokens); }

void yf_node_mapping::reset() {
    extra_cells_ = 0;
    for (int t = 0; t < YF_NODE_TOKEN_COUNT; ++t)
        entries_[t] = {t, token_table[t].element_kind, token_table[t].elements, token_table[t].cells,
                       t == POSITION_TOKEN ? position_offset : undefined_offset};
}

// Places a token behind those already defined, so the order of calls decides the layout. Normal
// and then texture coordinates get offsets 0 and 3, with 5 cells in all; the other way round they
// get 2 and 0. Unknown tokens, repeats and the position are ignored without using cells.
void yf_node_mapping::define(int token) {
    if (!valid_token(token) || token == POSITION_TOKEN || entries_[token].offset != undefined_offset) return;
    entries_[token].offset = extra_cells_;
    extra_cells_ += entries_[token].cells;
}

// Starts from a position-only mapping, so earlier tokens are dropped, not extended. A null list
// leaves just the position.
void yf_node_mapping::update(int n, const int* tokens) {
    reset();
    if (tokens == nullptr) return;
    for (int i = 0; i < n; ++i) define(tokens[i]);
}

int yf_node_mapping::defined(int token) const {
    return valid_token(token) && entries_[token].offset != undefined_offset ? 1 : 0;
}

// For the position this succeeds with a negative offset, which callers must test before indexing.
// On failure both outputs keep their old values.
int yf_node_mapping::locate(int token, int& offset, int& cells) const {
    if (!defined(token)) return 0;
    offset = entries_[token].offset;
    cells = entries_[token].cells;
    return 1;
}

// Compares layouts, not just sets of tokens. Normal and colour take 3 cells each, so the total is
// 6 in either order, but the offsets differ and the mappings are not the same.
int yf_node_mapping::same(const yf_node_mapping& other) const {
    if (extra_cells_ != other.extra_cells_) return 0;
    for (int t = 0; t < YF_NODE_TOKEN_COUNT; ++t)
        if (entries_[t].offset != other.entries_[t].offset) return 0;
    return 1;
}

// New tokens go behind the existing ones, so offsets already given out stay valid. Nodes built
// before the merge lack the added cells, and the bounds check in their accessors turns such
// requests away.
void yf_node_mapping::merge(const yf_node_mapping& other) {
    for (int t = 0; t < YF_NODE_TOKEN_COUNT; ++t)
        if (!defined(t) && other.defined(t)) define(t);
}

// Tokens are written in ascending order without offsets. A mapping defined in another order
// therefore comes back with the same tokens but a different layout. The position is included in
// the count and the list.
void yf_node_mapping::save() const {
    int count = 0;
    for (int t = 0; t < YF_NODE_TOKEN_COUNT; ++t) count += defined(t);
    write_int(count);
    for (int t = 0; t < YF_NODE_TOKEN_COUNT; ++t)
        if (defined(t)) write_int(t);
}

void yf_node_mapping::restore() {
    reset();
    const long count = read_count(1);
    for (long i = 0; i < count; ++i) {
        const int token = read_int();
        if (!valid_token(token)) {
            // An entry this library does not know: its two integers and name are skipped.
            (void)read_int();
            (void)read_int();
            (void)read_string();
            continue;
        }
        define(token);
    }
}

void yf_node_mapping::print(FILE* fp) const {
    for (int t = 0; t < YF_NODE_TOKEN_COUNT; ++t)
        if (defined(t)) vorn_fprintf(fp, "\t%s\n", token_table[t].name);
}

// yf_node_instance.
yf_node_instance::yf_node_instance(const yf_node_mapping* mapping)
    : cell_count_(mapping != nullptr ? mapping->extra_cells() : 0), point_(0, 0, 0) {
    // The trailing parentheses zero the array, so a token that was never set reads as zeros.
    if (cell_count_ > 0) cells_ = new double[static_cast<std::size_t>(cell_count_)]();
}

// The copy gets its own array because each destructor deletes its cells. The use count is not
// taken over from the source.
yf_node_instance::yf_node_instance(const yf_node_instance& other)
    : cell_count_(other.cell_count_), point_(other.point_) {
    if (cell_count_ > 0) {
        cells_ = new double[static_cast<std::size_t>(cell_count_)];
        std::memcpy(cells_, other.cells_, sizeof(double) * static_cast<std::size_t>(cell_count_));
    }
}

yf_node_instance::~yf_node_instance() { delete[] cells_; }

// Deletes the node when the last user lets go, so it must come from new and must not be touched by
// the caller afterwards.
void yf_node_instance::lose() {
    if (--use_count_ <= 0) delete this;
}

int yf_node_instance::normal(const yf_node_mapping* mapping, unit_vector& n) const {
    double values[3];
    if (!get_parameter_data(mapping, NORMAL_TOKEN, values)) return 0;
    n = unit_vector(values[0], values[1], values[2]);
    return 1;
}

void yf_node_instance::set_normal(const yf_node_mapping* mapping, const unit_vector& n) {
    const double values[3] = {n.x(), n.y(), n.z()};
    set_parameter_data(mapping, NORMAL_TOKEN, values);
}

// The output needs room for all cells of the token, up to 6 in the table.
int yf_node_instance::get_parameter_data(const yf_node_mapping* mapping, int token, double* out) const {
    int offset = 0;
    int cells = 0;
    if (mapping == nullptr || out == nullptr || !mapping->locate(token, offset, cells)) return 0;
    // Turns away the position, whose offset is negative, and tokens that the mapping gained after
    // this node was allocated.
    if (offset < 0 || offset + cells > cell_count_) return 0;
    std::memcpy(out, cells_ + offset, sizeof(double) * static_cast<std::size_t>(cells));
    return 1;
}

// Fails silently under the same conditions as the reader, so a caller that needs to know must ask
// the mapping first.
void yf_node_instance::set_parameter_data(const yf_node_mapping* mapping, int token, const double* values) {
    int offset = 0;
    int cells = 0;
    if (mapping == nullptr || values == nullptr || !mapping->locate(token, offset, cells)) return;
    if (offset < 0 || offset + cells > cell_count_) return;
    std::memcpy(cells_ + offset, values, sizeof(double) * static_cast<std::size_t>(cells));
}

// VERTEX_TEMPLATE.
VERTEX_TEMPLATE::VERTEX_TEMPLATE() = default;
VERTEX_TEMPLATE::VERTEX_TEMPLATE(void*) {}
VERTEX_TEMPLATE::VERTEX_TEMPLATE(int n, const int* tokens) : mapping_(new yf_node_mapping(n, tokens)) {}

VERTEX_TEMPLATE::~VERTEX_TEMPLATE() {
    check_destroy();
    delete mapping_;
}

void VERTEX_TEMPLATE::allocate_node_mapping() {
    delete mapping_;
    mapping_ = new yf_node_mapping;
}

VERTEX_TEMPLATE* VERTEX_TEMPLATE::share() {
    add();
    return this;
}

// The count is left alone while history is being restored.
void VERTEX_TEMPLATE::add() {
    if (restoring_history() == 0) ++use_count_;
}

// Loses the entity only when the count drops from exactly 1 and the caller asks for it. An
// unshared template at 0 goes to -1 and stays, unlike in lose().
void VERTEX_TEMPLATE::remove(int lose_it) {
    const int before = use_count_--;
    if (before == 1 && lose_it != 0) ENTITY::lose();
}

// Also loses a template that was never shared. The is_lost test keeps a repeated call from losing
// it twice.
void VERTEX_TEMPLATE::lose() {
    const int before = use_count_--;
    if (before <= 1 && !is_lost()) ENTITY::lose();
}

// The count is carried over to the other record of the change, so rolling the tokens back or
// forward does not alter how many holders are recorded.
void VERTEX_TEMPLATE::roll_notify(BULLETIN_TYPE type, ENTITY* other) {
    if (type == CHANGE_BULLETIN && other != nullptr && other != this)
        static_cast<VERTEX_TEMPLATE*>(other)->use_count_ = use_count_;
    ENTITY::roll_notify(type, other);
}

// The backup must come before the mapping changes, or history would record the new tokens. Nodes
// built on the old layout may no longer match afterwards.
void VERTEX_TEMPLATE::modify(int n, const int* tokens) {
    backup();
    if (mapping_ == nullptr) mapping_ = new yf_node_mapping;
    mapping_->update(n, tokens);
}

// A template without a mapping equals only itself, even when the other one has none either.
int VERTEX_TEMPLATE::same(const VERTEX_TEMPLATE* other) const {
    if (other == this) return 1;
    if (other == nullptr || mapping_ == nullptr || other->mapping_ == nullptr) return 0;
    return mapping_->same(*other->mapping_);
}

VERTEX_TEMPLATE* VERTEX_TEMPLATE::copy() const {
    auto* result = new VERTEX_TEMPLATE;
    if (mapping_ != nullptr) result->mapping_ = new yf_node_mapping(*mapping_);
    return result;
}

void VERTEX_TEMPLATE::merge(const VERTEX_TEMPLATE* other) {
    if (other == nullptr || other->mapping_ == nullptr) return;
    backup();
    if (mapping_ == nullptr) mapping_ = new yf_node_mapping;
    mapping_->merge(*other->mapping_);
}

void VERTEX_TEMPLATE::merge_owner(ENTITY* other, int /*delete_owner*/) {
    if (other == nullptr) return;
    VERTEX_TEMPLATE* theirs = nullptr;
    if (yf_query(other, theirs) && theirs != nullptr) merge(theirs);
}

// The new piece is given this very template, not a copy.
void VERTEX_TEMPLATE::split_owner(ENTITY* new_piece) {
    if (new_piece != nullptr) yf_update(new_piece, this);
}

void VERTEX_TEMPLATE::print(FILE* fp) const {
    vorn_fprintf(fp, "   Use-count : %d\n", use_count_);
    vorn_fprintf(fp, "   Tokens    :\n");
    if (mapping_ != nullptr) mapping_->print(fp);
    vorn_fprintf(fp, "\n");
}

// A missing mapping is saved as position only, so restore_common can rely on finding a token list.
void VERTEX_TEMPLATE::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ENTITY::save_common(list);
    yf_node_mapping position_only;
    (mapping_ != nullptr ? *mapping_ : position_only).save();
}

void VERTEX_TEMPLATE::restore_common() {
    ENTITY::restore_common();
    if (mapping_ == nullptr) mapping_ = new yf_node_mapping;
    mapping_->restore();
}

// The mapping is duplicated because both templates delete their own. The old one is freed first,
// so the source must be a different object.
void VERTEX_TEMPLATE::copy_common(ENTITY_LIST& list, const VERTEX_TEMPLATE* from, SCAN_TYPE reason) {
    ENTITY::copy_common(list, from, reason);
    delete mapping_;
    mapping_ = from->mapping_ != nullptr ? new yf_node_mapping(*from->mapping_) : nullptr;
}

void VERTEX_TEMPLATE::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
    ENTITY::copy_scan_common(list, reason);
}

// As for refinements: a template the restore does not hand to the caller is held only by the
// attributes that refer to it.
void VERTEX_TEMPLATE::fix_common(ENTITY* array[], SCAN_TYPE reason) {
    ENTITY::fix_common(array, reason);
    if (fixing_unlisted_record(this, array)) --use_count_;
}

// A copy starts without holders; those of the original do not refer to it.
void VERTEX_TEMPLATE::fixup_copy(VERTEX_TEMPLATE* copy) const {
    ENTITY::fixup_copy(copy);
    copy->use_count_ = 0;
}

void VERTEX_TEMPLATE::debug_common(FILE* fp) const {
    ENTITY::debug_common(fp);
    debug_int("Use_count", use_count_, fp);
    vorn_fprintf(fp, "   Tokens    :\n");
    if (mapping_ != nullptr) mapping_->print(fp);
    vorn_fprintf(fp, "\n");
}
