// A hand-made box with real geometry and attributes, for the save, history and copy tests:
// planes on its faces, lines on its edges, and label attributes (with an integer, a real, an
// enumeration and a string) on the body and on the top face.
#pragma once

#include "topology_box_fixture.hxx"

#include "solcore/attrib.hxx"
#include "solcore/plane.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology_queries.hxx"

#include <string>
#include <vector>

// How a labelled thing lies; saved by name from version 200, as an integer before.
enum label_side { side_unknown = 0, side_inside = 1, side_outside = 2, side_symmetric = 3 };
extern const enum_table label_side_table[];

// A system attribute with saved fields of every common kind.
class ATTRIB_TEST_LABEL : public ATTRIB_SYS {
    ENTITY_FUNCTIONS(ATTRIB_TEST_LABEL, ATTRIB_SYS)
public:
    explicit ATTRIB_TEST_LABEL(ENTITY* owner = nullptr, int number = 0, double weight = 0.0,
                               label_side side = side_unknown, const char* name = "");
    int number() const { return number_; }
    double weight() const { return weight_; }
    label_side side() const { return side_; }
    std::string name() const { return std::string(name_.begin(), name_.end()); }
    void set_number(int number);
    void set_side(label_side side);

private:
    int number_ = 0;
    double weight_ = 0.0;
    label_side side_ = side_unknown;
    // Kept as characters: the saved form is the same whatever the field type.
    std::vector<char> name_;
};
ENTITY_TYPE_DECL(ATTRIB_TEST_LABEL)

// A subclass of the label that a reader does not know: its records restore as a label.
class ATTRIB_TEST_UNKNOWN : public ATTRIB_TEST_LABEL {
    ENTITY_FUNCTIONS(ATTRIB_TEST_UNKNOWN, ATTRIB_TEST_LABEL)
public:
    explicit ATTRIB_TEST_UNKNOWN(ENTITY* owner = nullptr, double extra = 0.0);

private:
    double extra_ = 0.0;
};
ENTITY_TYPE_DECL(ATTRIB_TEST_UNKNOWN)

struct geometric_box : hand_made_box {
    ATTRIB_TEST_LABEL* body_label = nullptr;
    ATTRIB_TEST_LABEL* face_label = nullptr;

    explicit geometric_box(double size = 2.0) : hand_made_box(size, size, size) {
        for (FACE* face : faces) {
            LOOP* loop = face->loop();
            position a = loop->start()->start_pos();
            position b = loop->start()->next()->start_pos();
            position c = loop->start()->next()->next()->start_pos();
            face->set_geometry(make_surface(plane(a, normalise((b - a) * (c - b)))));
        }
        for (auto& [key, edge] : edges) {
            position s = edge->start_pos();
            position e = edge->end_pos();
            edge->set_geometry(make_curve(straight(s, normalise(e - s))));
        }
        body_label = new ATTRIB_TEST_LABEL(body, 7, 2.5, side_symmetric, "lid ok");
        face_label = new ATTRIB_TEST_LABEL(faces[1], 3, -1.25, side_outside, "top");
    }
    ~geometric_box() {
        if (body != nullptr && !body->is_lost()) delete_body(body);
        flush_lost_entities();
    }
    geometric_box(const geometric_box&) = delete;
    geometric_box& operator=(const geometric_box&) = delete;
};

// Counts of a body's topology, for comparisons.
struct topology_counts {
    int faces = 0, loops = 0, coedges = 0, edges = 0, vertices = 0;
    bool operator==(const topology_counts&) const = default;
};

inline topology_counts count_topology(ENTITY* e) {
    ENTITY_LIST f, l, c, ed, v;
    get_faces(e, f);
    get_loops(e, l);
    get_coedges(e, c);
    get_edges(e, ed);
    get_vertices(e, v);
    return {f.count(), l.count(), c.count(), ed.count(), v.count()};
}

// The vertex positions of a body in model order.
inline std::vector<position> vertex_positions(ENTITY* e) {
    ENTITY_LIST v;
    get_vertices(e, v);
    std::vector<position> out;
    for (int i = 0; i < v.count(); ++i) out.push_back(static_cast<VERTEX*>(v[i])->geometry()->coords());
    return out;
}

inline ATTRIB_TEST_LABEL* find_label(const ENTITY* owner) {
    return static_cast<ATTRIB_TEST_LABEL*>(find_leaf_attrib(owner, ATTRIB_TEST_LABEL_TYPE));
}
