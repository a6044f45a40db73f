// A point on a shell (the containment error module is in crossor_errors.cpp). The containment
// tests themselves are in solid_containment.cpp (shells, lumps, bodies) and face_containment.cpp
// (faces, loops).

#include "crossor/containment.hxx"

#include "solcore/topology.hxx"

// A vertex of the shell's first bounded face, else a point inside a face without loops (a
// whole sphere or torus), else the start of a wire. The point always lies on the shell: a
// caller classifies the whole shell by it, and a point off the shell (the centre of a torus)
// can lie inside a body that the shell is outside of.
position find_shell_point(SHELL* shell) {
    if (shell == nullptr) return position();
    for (FACE* f = shell->first_face(); f != nullptr; f = f->next_face())
        if (f->loop() != nullptr && f->loop()->start() != nullptr) return f->loop()->start()->start_pos();
    for (FACE* f = shell->first_face(); f != nullptr; f = f->next_face()) {
        position point;
        par_pos uv;
        if (find_interior_point(f, point, uv)) return point;
    }
    if (WIRE* w = shell->first_wire())
        if (w->coedge() != nullptr) return w->coedge()->start_pos();
    return position();
}
