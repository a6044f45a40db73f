// The working state of one march of a constant round, shared by its three stages (march, ends,
// fit). It owns every point, extension, curve and surface it holds and frees them when it goes,
// so an error raised at any stage leaves nothing behind. Internal to the library.
#pragma once

#include <memory>

#include "rondix/ball_centre.hxx"
#include "solcore/curve.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/surface.hxx"

class ATTRIB_CONST_ROUND;
class COEDGE;
class EDGE;
class FACE;
class ffblend_geom;
class segend;

struct march_context {
    march_context() = default;
    march_context(const march_context&) = delete;
    march_context& operator=(const march_context&) = delete;
    ~march_context();

    ATTRIB_CONST_ROUND* att = nullptr;
    EDGE* bl_edge = nullptr;
    COEDGE* left_coedge = nullptr;
    COEDGE* right_coedge = nullptr;
    FACE* left_face = nullptr;
    FACE* right_face = nullptr;
    FACE* left_face_of_edge = nullptr;
    FACE* right_face_of_edge = nullptr;
    int beside_edge = 0;
    std::unique_ptr<pcurve> left_pcurve;
    std::unique_ptr<pcurve> right_pcurve;
    int no_mitre_at_start = 0;
    int no_mitre_at_end = 0;
    int open_at_start = 0;
    int open_at_end = 0;
    segend* start_segend = nullptr;
    segend* end_segend = nullptr;
    plane def_plane;
    std::unique_ptr<curve> working_curve;
    int working_periodic = 0;
    std::unique_ptr<surface> left_surf;
    std::unique_ptr<surface> right_surf;
    int left_parametric = 0;
    int right_parametric = 0;
    int concave = 0;
    double radius = 0.0;
    double s_rad = 0.0;
    int closed_edge = 0;
    int periodic_edge = 0;
    int steps = 8;
    interval range;
    off_sfsf_pos* head = nullptr;
    int n_pnts = 0;
    extension_surface* extensions = nullptr;

    // Pushes the point's extension surfaces on the front of the extension list, each once.
    void list_extensions(const off_sfsf_pos* p);
    // Deletes the head point; the list runs on from its successor.
    void pop_head();
    off_sfsf_pos* tail() const;
    void reverse_list();
};

// Deletes every point of the list and clears it.
void delete_point_list(off_sfsf_pos*& head);

// The stages after the march.
void march_end_stage(march_context& ctx);
ffblend_geom* march_fit_stage(march_context& ctx);
