// The containment queries' tree of face boxes: halved at the median of the boxes' middles along
// the widest extent of those middles, down to leaves of four boxes.
#include "box_tree.hxx"

#include <algorithm>
#include <cmath>

namespace containment_detail {

namespace {

constexpr int leaf_size = 4;
// The walks keep a stack of 64 nodes; a tree of median halvings is far shallower (2^30 boxes
// would need 30 levels), and the bound below keeps it so whatever the boxes.
constexpr int deepest = 30;

}  // namespace

box_tree::box_tree(const std::vector<box>& boxes) : boxes_(boxes) {
    order_.reserve(boxes_.size());
    middles_.reserve(boxes_.size());
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        middles_.push_back(boxes_[i].empty() ? position() : boxes_[i].mid());
        if (!boxes_[i].empty()) order_.push_back(static_cast<int>(i));
    }
    if (!order_.empty()) {
        nodes_.reserve(2 * order_.size() / leaf_size + 2);
        build(0, static_cast<int>(order_.size()), 0);
    }
    middles_.clear();
    middles_.shrink_to_fit();
}

int box_tree::build(int first, int count, int depth) {
    const int index = static_cast<int>(nodes_.size());
    nodes_.push_back(node());
    box bounds = boxes_[order_[first]];
    double low[3], high[3];
    for (int i = 0; i < 3; ++i) low[i] = high[i] = middles_[order_[first]][i];
    for (int k = first + 1; k < first + count; ++k) {
        bounds |= boxes_[order_[k]];
        const position& m = middles_[order_[k]];
        for (int i = 0; i < 3; ++i) {
            low[i] = std::min(low[i], m[i]);
            high[i] = std::max(high[i], m[i]);
        }
    }
    nodes_[index].bounds = bounds;
    // An unbounded box has no middle to sort by: such a run stays one leaf.
    bool finite = true;
    for (int i = 0; i < 3; ++i) finite = finite && std::isfinite(low[i]) && std::isfinite(high[i]);
    if (count <= leaf_size || depth >= deepest || !finite) {
        nodes_[index].first = first;
        nodes_[index].count = count;
        return index;
    }
    int axis = 0;
    for (int i = 1; i < 3; ++i)
        if (high[i] - low[i] > high[axis] - low[axis]) axis = i;
    const int half = count / 2;
    std::nth_element(order_.begin() + first, order_.begin() + first + half, order_.begin() + first + count,
                     [&](int a, int b) { return middles_[a][axis] < middles_[b][axis]; });
    const int left = build(first, half, depth + 1);
    const int right = build(first + half, count - half, depth + 1);
    nodes_[index].left = left;
    nodes_[index].right = right;
    return index;
}

}  // namespace containment_detail
