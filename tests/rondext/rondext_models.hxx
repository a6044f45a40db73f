// Models of the advanced blending tests: a block with lookups of its faces and edges, straight
// springs, a blend attribute between two faces on a cylinder blend, and error capture.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "../support/attribute_test_models.hxx"
#include "makrin.hxx"
#include "rondext.hxx"
#include "solcore/cone.hxx"
#include "solcore/copy.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/options.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology_queries.hxx"

using blend_models = attribute_models;

// The code of entry `entry` of the advanced blending error module.
inline err_mess_type abl_code(abl_error entry) { return rondext_abl_errmod.message_code(entry); }

// A solid block from `corner` to `opposite` without a body transform, lost at the end of the test.
struct block {
    BODY* body = nullptr;
    explicit block(const position& corner = position(0, 0, 0), const position& opposite = position(10, 10, 10)) {
        EXPECT_EQ(initialize_advanced_blending(), 1);
        outcome made = api_solid_block(corner, opposite, body);
        EXPECT_TRUE(made.ok()) << made.error_ident();
        // The geometry takes up the body's transform, so that model space is body space.
        change_body_trans(body, nullptr);
    }
    ~block() {
        if (body != nullptr && !body->is_lost()) body->lose();
        flush_lost_entities();
        terminate_advanced_blending();
    }
    block(const block&) = delete;
    block& operator=(const block&) = delete;

    // The face whose box's middle is `middle`.
    FACE* face_at(const position& middle) const {
        ENTITY_LIST faces;
        get_faces(body, faces);
        for (int i = 0; i < faces.count(); ++i) {
            auto* f = static_cast<FACE*>(faces[i]);
            if ((get_face_box(f).mid() - middle).len() < 1e-6) return f;
        }
        return nullptr;
    }
    // The edge whose middle is `middle`.
    EDGE* edge_at(const position& middle) const {
        ENTITY_LIST edges;
        get_edges(body, edges);
        for (int i = 0; i < edges.count(); ++i) {
            auto* e = static_cast<EDGE*>(edges[i]);
            if ((e->mid_pos() - middle).len() < 1e-6) return e;
        }
        return nullptr;
    }
};

// An infinite straight spring through `root` along `dir` (parameter = distance).
inline bl_point_curve* straight_spring(const position& root, const unit_vector& dir, const surface* on = nullptr) {
    return new bl_point_curve(new straight(root, dir, 1.0), nullptr, on);
}

// The cylinder of radius r along +y whose axis passes through (x, 0, z): a kernel cone with
// sine 0, whose u runs along the axis.
inline surface* cylinder_along_y(double x, double z, double r) {
    return new cone(position(x, 0, z), unit_vector(0, 1, 0), vector(r, 0, 0), 1.0, 0.0, 1.0);
}

// Sets an option of the library for the test's length.
struct option_setting {
    option_header& option;
    option_setting(option_header& o, int value) : option(o) { option.push(value); }
    ~option_setting() { option.pop(); }
};
