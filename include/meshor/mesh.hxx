// MESH: the abstract mesh that the faceter attaches to faces. A mesh whose transform returns 0
// is deleted by its attachment when the face is transformed.
#pragma once

#include "meshor/export.hxx"

#include <cstdio>

#include "solcore/values.hxx"

class MESHOR_API MESH {
public:
    MESH() = default;
    // Meshes own their storage: copying one member by member would free it twice.
    MESH(const MESH&) = delete;
    MESH& operator=(const MESH&) = delete;
    virtual ~MESH() = default;
    virtual void debug(FILE*) const {}
    virtual int transform(const transf&) { return 0; }
    virtual box get_box() const { return box(); }
};
