// Marking a body for a constant-radius blend between two of its entities: the request lives on
// the body, replacing the first blend attribute found there.
#include "rondext/const_radius_blend.hxx"

#include "rondix/blend_attrib.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/attrib.hxx"
#include "solcore/checks.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/topology.hxx"

// The result refers either to help or to in_body, so the caller must keep in_body alive while
// using it. A null help is handed back before anything reads its coordinates.
const position& prepare_body_for_ee_blend(BODY* body, const position& help, position& in_body) {
    if (ATTRIB* old = find_attrib(body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE)) old->lose();
    if (is_null_ref(help)) return help;
    // Brings the help point into the body's own space: for a body moved by (10, 0, 0), help (12,
    // 0, 0) becomes (2, 0, 0).
    in_body = body->transform() ? help * body->transform()->transform().inverse() : help;
    return in_body;
}

void set_ee_cr_blend(BODY* body, ENTITY* first, ENTITY* second, bl_convexity convexity, const position& help,
                     double radius) {
    position in_body;
    auto* att = new ATT_BL_CR(body, convexity, prepare_body_for_ee_blend(body, help, in_body), radius);
    // The entities are attached only as a pair; with either one null the attribute carries just
    // the convexity, help point and radius.
    if (first && second) att->set_entities(first, second);
    att->set_convexity(convexity);
}

outcome api_set_ee_cr_blend(BODY* body, ENTITY* first, ENTITY* second, bl_convexity convexity,
                            const position& help, double radius) {
    return api_frame(
        "api_set_ee_cr_blend", [&] { check_non_neg_length(radius, "length"); },
        [&] { set_ee_cr_blend(body, first, second, convexity, help, radius); });
}
