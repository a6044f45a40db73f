// Models of the advanced blending tests: a block with lookups of its faces and edges, straight
// springs, a blend attribute between two faces on a cylinder blend, and error capture.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "attribute_test_models.hxx"
#include "body_counts.hxx"
#include "face_lookup.hxx"
#include "mass_checks.hxx"
#include "makrin.hxx"
#include "rondext.hxx"
#include "solcore/cone.hxx"
#include "solcore/copy.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/options.hxx"
#include "rondix/blending_api.hxx"
#include "setrix/boolean_driver.hxx"
#include "setrix/edge_face_attrib.hxx"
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
    EDGE* edge_at(const position& middle) const { return edge_with_middle(body, middle); }
};

// The block's edge along y at x = 10, z = 10 (of the default 10-block), limited to it, as a
// variable round's defining curve.
inline const straight& cube_edge_line() {
    static straight line(position(10, 0, 10), unit_vector(0, 1, 0), 1.0);
    static bool limited = (line.limit(interval(0.0, 10.0)), true);
    (void)limited;
    return line;
}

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

// The L-block: the 10-cube united with (0, 0, 10)-(10, 5, 15), whose ledge z = 10 meets the
// step y = 5 along a concave edge.
inline void add_l_block_step(block& cube) {
    BODY* upper = nullptr;
    EXPECT_TRUE(api_solid_block(position(0, 0, 10), position(10, 5, 15), upper).ok());
    change_body_trans(upper, nullptr);
    EXPECT_TRUE(api_unite(upper, cube.body).ok());
}

// The concave round of radius 2 between the L-block's ledge and step, requested on its body.
inline outcome request_l_block_round(block& cube) {
    return api_set_ee_cr_blend(cube.body, cube.face_at(position(5, 7.5, 10)), cube.face_at(position(5, 5, 12.5)),
                               bl_convexity_concave, position(5, 6, 11), 2.0);
}

// api_fix_blends of the body's blend requests.
inline outcome fix_blends_of(BODY* b) {
    ENTITY_LIST ents;
    ents.add(b);
    return api_fix_blends(ents);
}

// Fixes the body's blend requests and expects the refusal `error` with the body as it was: its
// counts and its volume (within 1e-9).
inline void expect_fix_refused(BODY* b, err_mess_type error, const body_counts& counts, double volume) {
    const outcome fixed = fix_blends_of(b);
    EXPECT_EQ(fixed.error_number(), error) << fixed.error_ident();
    EXPECT_EQ(count_body(b), counts);
    EXPECT_NEAR(body_volume(b), volume, 1e-9);
}

// A body's face, edge and vertex counts and its volume.
struct body_state : body_counts {
    double volume;
    explicit body_state(BODY* b) : body_counts(count_body(b)), volume(body_volume(b)) {}
};

// The sheet face of a constant-radius round of 2 made in a sheet body of the test's own: the
// cube's convex round of its top and face x = 10, or the L-block's concave round of its ledge
// and step; with capping as the option "abl_c#aps" says.
struct round_sheet {
    block cube;
    ATT_BL_CR* att = nullptr;
    BODY* sheet = new BODY();
    // The faces to delete carry a marker naming this list: it lives as long as the sheet.
    ENTITY_LIST blends, deletions;
    FACE* first_face = nullptr;
    FACE* second_face = nullptr;

    round_sheet(bool l_block, bl_convexity cvx, int caps = 1) {
        option_setting capping(abl_caps_option, caps);
        if (l_block) add_l_block_step(cube);
        first_face = cube.face_at(l_block ? position(5, 7.5, 10) : position(5, 5, 10));
        second_face = cube.face_at(l_block ? position(5, 5, 12.5) : position(10, 5, 5));
        att = new ATT_BL_CR(cube.body, cvx, l_block ? position(5, 6, 11) : position(9, 5, 9), 2.0);
        EXPECT_EQ(att->set_entities(first_face, second_face), 1);
        blends.add(att);
        const err_mess_type raised = catch_error([&] { att->make_sheet_faces(blends, 0, 1, sheet, deletions); });
        EXPECT_EQ(raised, 0) << find_err_ident(raised);
    }
    ~round_sheet() {
        init_attrib_efint_list(1);
        sheet->lose();
    }
    round_sheet(const round_sheet&) = delete;
    round_sheet& operator=(const round_sheet&) = delete;
    FACE* sheet_face() const { return att->nfaces() == 1 ? att->sheet_face(0) : nullptr; }
    int open_edges() const {
        int n = 0;
        COEDGE* c = sheet_face()->loop()->start();
        for (int k = 0; k < 100; ++k) {
            n += c->edge()->geometry() == nullptr;
            c = c->next();
            if (c == sheet_face()->loop()->start()) break;
        }
        return n;
    }
};
