// The fields that recorders write into intersection records: the auxiliary surface and flags
// of a surface-surface record, and the coincidence mark of an edge-face record.
#include <gtest/gtest.h>

#include "crossor/intersections.hxx"
#include "crossor/surf_surf.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"

TEST(surf_surf_record_fields, a_new_record_has_no_auxiliary_surface_and_owns_one_given) {
    auto* record = new surf_surf_int(new straight(position(0, 0, 0), unit_vector(1, 0, 0)));
    EXPECT_EQ(record->aux_surf, nullptr);
    EXPECT_EQ(record->aux_flag1, 0);
    EXPECT_EQ(record->aux_flag2, 0);
    // The record deletes the surface with itself (the sanitiser build checks the release).
    record->aux_surf = new plane(position(0, 0, 0), unit_vector(0, 0, 1));
    record->aux_flag1 = record->aux_flag2 = 1;
    surf_surf_int* list = record;
    zq_delete_ss_list(list);
    EXPECT_EQ(list, nullptr);
}

TEST(edge_face_record_fields, the_coincidence_mark_starts_ordinary_and_is_printed_when_set) {
    edge_face_int record(nullptr, nullptr, new curve_surf_int(nullptr, position(1, 2, 3), 0.5, curve_coincident,
                                                             curve_coincident));
    EXPECT_EQ(record.coin_mark, ef_coin_ordinary);
    std::FILE* fp = std::tmpfile();
    record.coin_mark = ef_coin_demoted;
    record.debug("", fp);
    std::fflush(fp);
    std::rewind(fp);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, fp), nullptr);
    EXPECT_NE(std::string(line).find("coincidence mark 1"), std::string::npos) << line;
    std::fclose(fp);
    EXPECT_EQ(static_cast<int>(ef_coin_zero_size), 2);
}
