// Working edges: every model edge of a faceting run once, with the tightest tolerances any of
// its faces asks for, so that it is discretised once and its faces share one point chain; and
// the three edge stages of a run (collection, subdivision, grading).
#pragma once

#include "meshor/export.hxx"

#include <cstddef>
#include <vector>

#include "mesh_engine/containers.hxx"

class EDGE;
class FACE;
class MESH_MANAGER;
class YF_WORKING_FACE_SET;

class YF_WORKING_EDGE {
public:
    explicit YF_WORKING_EDGE(EDGE* edge = nullptr) : edge_(edge) {}

    void set_lock(int lock) { lock_ = lock; }
    int get_lock() const { return lock_; }
    EDGE* get_modeler_edge() const { return edge_; }
    int get_count() const { return count_; }
    void add_count() { ++count_; }
    double get_surface_tol() const { return surface_tol_; }
    double get_max_edge_length() const { return max_edge_length_; }
    double get_normal_tol() const { return normal_tol_; }
    int get_coedge_count() const;
    // A positive value replaces the stored one when that is not positive or is greater.
    void apply_tolerances(double surface_tol, double max_edge_length, double normal_tol);

private:
    EDGE* edge_;
    double surface_tol_ = 0.0;
    double max_edge_length_ = 0.0;
    double normal_tol_ = 0.0;
    int count_ = 0;
    int lock_ = 0;
};

// The working edges of one run, keyed by their edge; the set owns them.
class YF_WORKING_EDGE_SET : public YF_IHASH_HEADER {
public:
    explicit YF_WORKING_EDGE_SET(int buckets = 499) : YF_IHASH_HEADER(static_cast<unsigned>(buckets), 2) {}
    ~YF_WORKING_EDGE_SET() override { free_chains(); }
    YF_WORKING_EDGE_SET(const YF_WORKING_EDGE_SET&) = delete;
    YF_WORKING_EDGE_SET& operator=(const YF_WORKING_EDGE_SET&) = delete;

    // Keys and members are both working edges; they hash and compare by their edge.
    unsigned long hash(const void* key, unsigned parameter) override;
    int compare(const void* key, const void* member) override;
    void free_member(void* member) override;
    // The traversal follows the order in which the edges were added, not the buckets, so that
    // a run numbers its nodes the same way every time.
    void add(void* member) override;
    void reset_traversal() override { cursor_ = 0; }
    int read_traversal(void*& out) override;

    // The working edge of the edge (made when absent); its count goes up when count_it is set.
    YF_WORKING_EDGE* find_or_add_working_edge(EDGE* edge, int count_it);
    YF_WORKING_EDGE* find(const EDGE* edge);
    int read(YF_WORKING_EDGE*& edge);
    int read(YF_WORKING_EDGE*& edge, EDGE*& model_edge, double& surface_tol, double& max_edge_length,
             double& normal_tol, int& count);
    void dump() const {}

private:
    std::vector<YF_WORKING_EDGE*> order_;
    std::size_t cursor_ = 0;
};

void yf_collect_face_edges(FACE* face, YF_WORKING_EDGE_SET* set, double surface_tol, double max_edge_length,
                                      double normal_tol);
YF_WORKING_EDGE_SET* yf_collect_working_edges(YF_WORKING_FACE_SET* faces, int& grid_to_edges);
void yf_subdivide_working_edges(MESH_MANAGER* manager, int& next_point_id, YF_WORKING_EDGE_SET* edges);
void yf_grade_working_edges(MESH_MANAGER* manager, YF_WORKING_FACE_SET* faces);
