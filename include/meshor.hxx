// Umbrella header of the meshor library: includes every public header it exports.
#pragma once

#include "meshor/refinement_modes.hxx"
#include "meshor/refinement.hxx"
#include "meshor/vertex_template.hxx"
#include "meshor/mesh.hxx"
#include "meshor/faceter_attribs.hxx"
#include "meshor/mesh_manager.hxx"
#include "meshor/indexed_mesh.hxx"
#include "meshor/polygon_point_mesh.hxx"
#include "meshor/simple_indexed_mesh.hxx"
#include "meshor/text_mesh_managers.hxx"
#include "meshor/mesh_engine_errors.hxx"
#include "meshor/faceting_driver.hxx"
#include "meshor/faceting_access.hxx"
#include "meshor/faceter_api.hxx"
#include "meshor/faceting_convenience.hxx"
#include "meshor/named_refinements.hxx"
