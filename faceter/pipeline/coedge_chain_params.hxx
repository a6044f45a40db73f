// A coedge's view of its edge's chain of points: the surface parameters of a chain point on the
// coedge's face, for the stages that judge an edge's chords on the faces it bounds.
#pragma once

#include "meshor/faceter_attribs.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"

// From the coedge's pcurve when it has one (the Boolean gives every coedge a pcurve over its
// whole edge, checked by the random Boolean faceting runs), else by inversion. A chain point
// holds the edge's curve parameter, negated for a reversed edge; `against` says the pcurve runs
// the other way.
struct yf_coedge_chain_params {
    const surface& eq;
    const pcurve* pc;
    bool against;
    yf_coedge_chain_params(const surface& face_surface, const COEDGE* coedge, const EDGE* edge)
        : eq(face_surface),
          pc(coedge->geometry() != nullptr && coedge->geometry()->has_equation() ? &coedge->geometry()->equation()
                                                                                 : nullptr),
          against((coedge->sense() == REVERSED) != (edge->sense() == REVERSED)) {}
    par_pos at(const YF_POINT* p) const {
        if (pc == nullptr) return eq.param(p->get_position());
        return pc->eval_position(against ? -p->get_parameter() : p->get_parameter());
    }
};
