// The polygon-point mesh: list operations on polygons and vertices, copy-on-write vertex data,
// transformation, printing, and the two managers that build such meshes.
#include "meshor/polygon_point_mesh.hxx"

#include "meshor/faceter_attribs.hxx"
#include "meshor/vertex_template.hxx"
#include "solcore/debug.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"

namespace {
// Without a template there is no mapping, and the data instance is then asked with a null one.
const yf_node_mapping* mapping_of(const VERTEX_TEMPLATE* vt) { return vt != nullptr ? vt->get_mapping() : nullptr; }
FILE* or_stderr(FILE* fp) { return fp != nullptr ? fp : stderr; }
}  // namespace

// POLYGON_VERTEX.
POLYGON_VERTEX::POLYGON_VERTEX(VERTEX_TEMPLATE* vt)
    : data_(vt != nullptr ? vt->new_instance() : new yf_node_instance(nullptr)) {}

POLYGON_VERTEX::POLYGON_VERTEX(POLYGON_VERTEX* source) {
    // The new vertex shares the source's data instead of copying it; the first write to either
    // separates them.
    if (source != nullptr) set_data(source->data_);
}

// Setting null drops this vertex's reference; the instance itself may live on in other vertices.
POLYGON_VERTEX::~POLYGON_VERTEX() { set_data(nullptr); }

void POLYGON_VERTEX::destroy(POLYGON_VERTEX* vertex, VERTEX_TEMPLATE*) { delete vertex; }

// Takes the new reference before dropping the old. If the vertex is given the instance it already
// holds as the sole user, the count goes 1, 2, 1; the other order would pass through 0 first.
void POLYGON_VERTEX::set_data(yf_node_instance* data) {
    if (data != nullptr) data->use();
    if (data_ != nullptr) data_->lose();
    data_ = data;
}

// Called ahead of the writes to data_ below. A sole user keeps its instance; with more users the
// vertex takes a copy and releases its share, so the others keep the old values.
void POLYGON_VERTEX::make_data_private() {
    if (data_ == nullptr || data_->use_count() <= 1) return;
    yf_node_instance* own = new yf_node_instance(*data_);
    data_->lose();
    data_ = own;
}

int POLYGON_VERTEX::point(position& p) const { return data_ != nullptr ? data_->point(p) : 0; }

void POLYGON_VERTEX::set_point(const position& p) {
    // A vertex without data ignores the write and reports nothing; point then returns 0.
    if (data_ == nullptr) return;
    make_data_private();
    data_->set_point(p);
}

int POLYGON_VERTEX::normal(const VERTEX_TEMPLATE* vt, unit_vector& n) const {
    return data_ != nullptr ? data_->normal(mapping_of(vt), n) : 0;
}

void POLYGON_VERTEX::set_normal(const VERTEX_TEMPLATE* vt, const unit_vector& n) {
    // The template decides what a vertex can hold: a normal it doesn't define is dropped without a
    // sign to the caller.
    if (data_ == nullptr || vt == nullptr || !vt->normal_defined()) return;
    make_data_private();
    data_->set_normal(mapping_of(vt), n);
}

int POLYGON_VERTEX::get_parameter_data(const VERTEX_TEMPLATE* vt, int token, double* out) const {
    return data_ != nullptr ? data_->get_parameter_data(mapping_of(vt), token, out) : 0;
}

void POLYGON_VERTEX::set_parameter_data(const VERTEX_TEMPLATE* vt, int token, const double* values) {
    // The test comes before make_data_private, so a token the template lacks doesn't cost a copy.
    if (data_ == nullptr || vt == nullptr || !vt->parameter_defined(token)) return;
    make_data_private();
    data_->set_parameter_data(mapping_of(vt), token, values);
}

void POLYGON_VERTEX::print(const VERTEX_TEMPLATE* vt, FILE* fp) const {
    fp = or_stderr(fp);
    position p;
    if (point(p)) vorn_fprintf(fp, "    position: %lf %lf %lf\n", p.x(), p.y(), p.z());
    unit_vector n;
    if (normal(vt, n)) vorn_fprintf(fp, "    normal:   %lf %lf %lf\n", n.x(), n.y(), n.z());
    // Six doubles: the u derivative in 0 to 2, the v derivative in 3 to 5.
    double d[6];
    if (get_parameter_data(vt, UV_DERIVS_TOKEN, d)) {
        vorn_fprintf(fp, "    u-deriv:  %f %f %f\n", d[0], d[1], d[2]);
        vorn_fprintf(fp, "    v-deriv:  %f %f %f\n", d[3], d[4], d[5]);
    }
}

// POLYGON.
POLYGON::POLYGON(VERTEX_TEMPLATE* vt) : template_(vt) {
    // The polygon holds a counted reference on its template, which the destructor gives back.
    if (template_ != nullptr) template_->add();
}

POLYGON::~POLYGON() {
    while (POLYGON_VERTEX* v = remove()) delete v;
    if (template_ != nullptr) template_->remove(1);
}

// The copy has its own list of vertices in the same order, but these share their data with the
// originals, so copying is cheap until one of them is changed.
POLYGON* POLYGON::copy() const {
    auto* result = new POLYGON(template_);
    for (POLYGON_VERTEX* v = head_; v != nullptr; v = v->next_) result->append(new POLYGON_VERTEX(v));
    return result;
}

void POLYGON::set_vertex_template(VERTEX_TEMPLATE* vt) {
    if (vt == template_) return;
    // The new template is added before the old one is released. Vertex data is not converted, so
    // it keeps the layout it was created with.
    if (vt != nullptr) vt->add();
    if (template_ != nullptr) template_->remove(1);
    template_ = vt;
}

// The polygon takes the vertex over and deletes it in its destructor. As next_ is overwritten, the
// vertex must not be in another list.
void POLYGON::prepend(POLYGON_VERTEX* v) {
    if (v == nullptr) return;
    v->next_ = head_;
    head_ = v;
    if (tail_ == nullptr) tail_ = v;
}

void POLYGON::append(POLYGON_VERTEX* v) {
    if (v == nullptr) return;
    v->next_ = nullptr;
    if (tail_ != nullptr) tail_->next_ = v;
    else head_ = v;
    tail_ = v;
}

// Unlinks the head and hands it to the caller, who must then delete it or put it in another list.
// Clearing tail_ with the last vertex keeps append from linking to one that has left.
POLYGON_VERTEX* POLYGON::remove() {
    POLYGON_VERTEX* v = head_;
    if (v == nullptr) return nullptr;
    head_ = v->next_;
    if (head_ == nullptr) tail_ = nullptr;
    v->next_ = nullptr;
    return v;
}

// Compares addresses, not coordinates, so an equal vertex elsewhere isn't found.
int POLYGON::search(const POLYGON_VERTEX* v) const {
    if (v == nullptr) return 0;
    for (const POLYGON_VERTEX* w = head_; w != nullptr; w = w->next_)
        if (w == v) return 1;
    return 0;
}

void POLYGON::insert(POLYGON_VERTEX* v, POLYGON_VERTEX* after, int check) {
    if (v == nullptr) return;
    if (after == nullptr) {
        prepend(v);
        return;
    }
    // With check set, an anchor that isn't in this polygon cancels the insertion, and v stays with
    // the caller. Without it, the caller vouches for the anchor, which saves a walk along the
    // list.
    if (check != 0 && !search(after)) return;
    v->next_ = after->next_;
    after->next_ = v;
    // Inserting behind the tail makes v the new tail; otherwise the next append would cut it off.
    if (tail_ == after) tail_ = v;
}

int POLYGON::count() const {
    int n = 0;
    for (const POLYGON_VERTEX* v = head_; v != nullptr; v = v->next_) ++n;
    return n;
}

void POLYGON::print(FILE* fp) const {
    fp = or_stderr(fp);
    vorn_fprintf(fp, "  poly_start\n");
    for (const POLYGON_VERTEX* v = head_; v != nullptr; v = v->next_) v->print(template_, fp);
    vorn_fprintf(fp, "  poly_end\n");
}

// Derivatives are stored back as transformed unit directions.
void POLYGON::transform(const transf& t) {
    for (POLYGON_VERTEX* v = head_; v != nullptr; v = v->next_) {
        position p;
        // The setters make the data private first, so a copied polygon that shared these vertices'
        // data stays where it was.
        if (v->point(p)) v->set_point(p * t);
        unit_vector n;
        if (v->normal(template_, n)) v->set_normal(template_, n * t);
        double d[6];
        if (v->get_parameter_data(template_, UV_DERIVS_TOKEN, d)) {
            // The length is lost here: a derivative of (2, 0, 0) under an identity transform comes
            // back as (1, 0, 0).
            const unit_vector du = unit_vector(d[0], d[1], d[2]) * t;
            const unit_vector dv = unit_vector(d[3], d[4], d[5]) * t;
            const double values[6] = {du.x(), du.y(), du.z(), dv.x(), dv.y(), dv.z()};
            v->set_parameter_data(template_, UV_DERIVS_TOKEN, values);
        }
    }
}

// POLYGON_POINT_MESH.
POLYGON_POINT_MESH::~POLYGON_POINT_MESH() {
    while (POLYGON* p = remove()) delete p;
}

// Works like the vertex list of a polygon: the mesh owns what is linked in, and a polygon can be
// in one list at a time because the link is in the polygon itself.
void POLYGON_POINT_MESH::prepend(POLYGON* p) {
    if (p == nullptr) return;
    p->next_ = first_;
    first_ = p;
    if (last_ == nullptr) last_ = p;
}

void POLYGON_POINT_MESH::append(POLYGON* p) {
    if (p == nullptr) return;
    p->next_ = nullptr;
    if (last_ != nullptr) last_->next_ = p;
    else first_ = p;
    last_ = p;
}

// The polygon leaves the mesh's ownership along with the list, as its destructor deletes just what
// remove still returns.
POLYGON* POLYGON_POINT_MESH::remove() {
    POLYGON* p = first_;
    if (p == nullptr) return nullptr;
    first_ = p->next_;
    if (first_ == nullptr) last_ = nullptr;
    p->next_ = nullptr;
    return p;
}

int POLYGON_POINT_MESH::search(const POLYGON* p) const {
    if (p == nullptr) return 0;
    for (const POLYGON* q = first_; q != nullptr; q = q->next_)
        if (q == p) return 1;
    return 0;
}

void POLYGON_POINT_MESH::insert(POLYGON* p, POLYGON* after, int check) {
    if (p == nullptr) return;
    if (after == nullptr) {
        prepend(p);
        return;
    }
    // As in POLYGON::insert, a failed check leaves the polygon with the caller.
    if (check != 0 && !search(after)) return;
    p->next_ = after->next_;
    after->next_ = p;
    if (last_ == after) last_ = p;
}

int POLYGON_POINT_MESH::count() const {
    int n = 0;
    for (const POLYGON* p = first_; p != nullptr; p = p->next_) ++n;
    return n;
}

void POLYGON_POINT_MESH::apply(void (*fn)(POLYGON*, void*, int), void* data, int i) {
    if (fn == nullptr) return;
    // The link is read after the callback returns, so the callback must not delete or unlink the
    // polygon it is given.
    for (POLYGON* p = first_; p != nullptr; p = p->next_) fn(p, data, i);
}

void POLYGON_POINT_MESH::concatenate(POLYGON_POINT_MESH*& other, int take) {
    // Joining a mesh to itself would not end, since both branches would keep appending to the list
    // they are reading from.
    if (other == nullptr || other == this) return;
    if (take != 0) {
        while (POLYGON* p = other->remove()) append(p);
        // With take set, the polygons themselves have moved over, so the emptied mesh is deleted
        // and the caller's pointer is nulled. Otherwise other stays intact and copies are
        // appended.
        delete other;
        other = nullptr;
        return;
    }
    for (const POLYGON* p = other->first_; p != nullptr; p = p->next_) append(p->copy());
}

void POLYGON_POINT_MESH::print(FILE* fp) const {
    fp = or_stderr(fp);
    vorn_fprintf(fp, "ppm_start\n");
    for (const POLYGON* p = first_; p != nullptr; p = p->next_) p->print(fp);
    vorn_fprintf(fp, "ppm_end\n");
}

int POLYGON_POINT_MESH::transform(const transf& t) {
    for (POLYGON* p = first_; p != nullptr; p = p->next_) p->transform(t);
    return 1;
}

box POLYGON_POINT_MESH::get_box() const {
    box result;
    for (const POLYGON* p = first_; p != nullptr; p = p->next())
        for (const POLYGON_VERTEX* v = p->first(); v != nullptr; v = v->next()) {
            position point;
            // Vertices without a position don't count, and a mesh with none returns the default
            // box.
            if (v->point(point)) result |= point;
        }
    return result;
}

// POLYGON_POINT_MESH_MANAGER.
void POLYGON_POINT_MESH_MANAGER::begin_mesh_output(ENTITY* face, ENTITY* refinement, ENTITY* format) {
    face_ = is_FACE(face) ? static_cast<FACE*>(face) : nullptr;
    refinement_ = refinement;
    template_ = is_VERTEX_TEMPLATE(format) ? static_cast<VERTEX_TEMPLATE*>(format) : nullptr;
    mesh_ = new POLYGON_POINT_MESH;
    // Cleared so that a node announced before the first polygon of this face is ignored, not added
    // to a polygon of the previous one.
    polygon_ = nullptr;
    vertex_ = nullptr;
}

void POLYGON_POINT_MESH_MANAGER::end_mesh_output(ENTITY*, ENTITY*, ENTITY*) {}

void POLYGON_POINT_MESH_MANAGER::start_coordinate_polygon(int, int) {
    if (mesh_ == nullptr) return;
    polygon_ = new POLYGON(template_);
    // The polygon joins the mesh before it has vertices; the mesh owns it from here, and polygon_
    // just marks where the next nodes go.
    mesh_->append(polygon_);
}

void POLYGON_POINT_MESH_MANAGER::announce_coordinate_polygon_node(int, int, const par_pos& uv, const position& pos,
                                                                  const unit_vector& normal) {
    if (polygon_ == nullptr) return;
    vertex_ = new POLYGON_VERTEX(template_);
    vertex_->set_point(pos);
    // Has no effect if there is no template or it defines no normal, so no test is needed here.
    vertex_->set_normal(template_, normal);
    if (template_ != nullptr) {
        if (template_->parameter_defined(UV_TOKENS)) {
            const double values[2] = {uv.u, uv.v};
            vertex_->set_parameter_data(template_, UV_TOKENS, values);
        }
        // The surface is evaluated at most once per node and serves both tokens, and not at all if
        // the template wants neither or the face has no surface equation.
        const bool derivs = template_->parameter_defined(UV_DERIVS_TOKEN) != 0;
        const bool change = template_->parameter_defined(UV_CHANGE_TOKEN) != 0;
        const SURFACE* surf = face_ != nullptr ? face_->geometry() : nullptr;
        if ((derivs || change) && surf != nullptr && surf->has_equation()) {
            position p;
            vector d[2];
            surf->equation().eval(uv, p, d);
            if (derivs) {
                const double values[6] = {d[0].x(), d[0].y(), d[0].z(), d[1].x(), d[1].y(), d[1].z()};
                vertex_->set_parameter_data(template_, UV_DERIVS_TOKEN, values);
            }
            if (change) {
                // The change values are the lengths of the two derivatives: (3, 4, 0) in u gives
                // 5.
                const double values[2] = {d[0].len(), d[1].len()};
                vertex_->set_parameter_data(template_, UV_CHANGE_TOKEN, values);
            }
        }
    }
    // Appending hands the vertex to the polygon, which deletes it later.
    polygon_->append(vertex_);
}

// PPM_ON_FACE_MESH_MANAGER.
void PPM_ON_FACE_MESH_MANAGER::begin_mesh_output(ENTITY* face, ENTITY* refinement, ENTITY* format) {
    // The base call must come first, as it creates the mesh that is attached below.
    POLYGON_POINT_MESH_MANAGER::begin_mesh_output(face, refinement, format);
    if (face == nullptr) return;
    // The mesh is attached while still empty and filled through mesh_ afterwards, so no save step
    // is needed. The key is derived from the face's own address. Without a face, the mesh is
    // reachable through the manager alone.
    yf_update(face, static_cast<long>(reinterpret_cast<std::intptr_t>(face)), 0, mesh_, 1);
}
