// What the constant round and the constant chamfer share in finding a spine: the support
// surfaces in their faces' senses, the intersection of two offset supports chosen nearest the
// defining plane's root, and the spine's orientation. Internal to the library.
#pragma once

#include <memory>

#include "rondix/blend_geometry.hxx"
#include "rondix/ffblend_attrib.hxx"
#include "solcore/surface.hxx"

class EDGE;
class ellipse;

// A copy of the left (left non-zero) or right support surface, reversed when its face is
// reversed and reversed once more when `invert` is set; null without a face or surface.
std::unique_ptr<surface> support_surface(const ATTRIB_FFBLEND* blend, int left, bool invert = false);

// Whether the blend's owner is an edge whose first coedge runs the same way as its partner.
bool same_sense_coedges(const ATTRIB_FFBLEND* blend);

// The blend's owning edge, or null.
EDGE* owner_edge(const ATTRIB_FFBLEND* blend);
// The edge's curve when it is an ellipse, else null.
const ellipse* edge_ellipse(EDGE* edge);

// Limits the curve to i when its own range is unbounded or longer than i by more than resnor.
void limit_to(curve& c, const interval& i);

enum spine_surfaces_result { spine_surfaces_miss, spine_surfaces_no_curve, spine_surfaces_set };

// Intersects the two offset supports inside the region and makes g's spine from one curve:
// the only one, else the one whose cut with the plane lies nearest the plane's root (ellipses
// about another axis than that of a circular `edge` are skipped). The spine is limited to the
// region and to the record's ends. `every_ellipse` turns any ellipse whose major axis points
// away from the root round by half a period (the round); otherwise only a full ellipse is
// turned (the chamfer). Miss: no record, or the first without a curve. No curve: no record
// could be chosen or its range is empty; the spine stays unset.
spine_surfaces_result spine_from_offset_surfaces(ffblend_geom* g, const surface& left, const surface& right,
                                                 EDGE* edge, const plane& p, const box& region,
                                                 bool every_ellipse);

// The record of a list whose point lies nearest o: the first, replaced only by one strictly
// nearer; null for an empty list.
template <typename Record>
const Record* nearest(const Record* list, const position& o) {
    const Record* best = nullptr;
    double best_dist = 0;
    for (const Record* r = list; r != nullptr; r = r->next) {
        double d = (r->int_point - o).len();
        if (best == nullptr || d < best_dist) {
            best = r;
            best_dist = d;
        }
    }
    return best;
}

// Turns a curve spine round when it runs against the blended edge (both ellipses) or, else,
// against the defining plane's normal at the foot of the plane's root.
void orient_spine(ffblend_geom* g, EDGE* edge, const plane& p);
