// A host application and document with the framework's document on it, for the tests of the
// document, commands and storage; and the counts of a body's topology.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "deskvu.hxx"
#include "drawix/display.hxx"
#include "drawix/picking.hxx"
#include "hostkit.hxx"
#include "makrin/construction_faces.hxx"
#include "makrin/startup.hxx"
#include "scenor.hxx"
#include "setrix/startup.hxx"
#include "solcore/copy.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"
#include "solcore/wcs.hxx"

inline int face_count(ENTITY* entity) {
    ENTITY_LIST faces;
    get_faces(entity, faces);
    return faces.count();
}

inline int part_body_count(PART* part) {
    ENTITY_LIST all;
    entity_test_filter bodies([](const ENTITY* e) { return is_BODY(e); });
    part->get_entities(all, &bodies);
    return all.count();
}

class DocumentFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        initialize_booleans();
        clear_message_boxes();
        clear_save_load_reports();
        host_view = std::make_unique<CView>(&host);
        document = std::make_unique<CVornDoc>(&host);
    }
    void TearDown() override {
        document.reset();
        host_view.reset();
        clear_display();
        terminate_booleans();
    }
    PART* part() const { return document->Part(); }
    int errors_shown() const {
        int n = 0;
        for (const message_box_record& box : shown_message_boxes()) n += box.title == "VORN Error";
        return n;
    }

    CWinApp app;
    CDocument host;
    std::unique_ptr<CView> host_view;
    std::unique_ptr<CVornDoc> document;
};
