// A host application and document with the framework's document on it, for the tests of the
// document, commands and storage; and the counts of a body's topology.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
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

// A host view class whose windows carry their framework view, found by a locator.
class HostView : public CView {
    HOST_DECLARE_RUNTIME(HostView)
  public:
    explicit HostView(CDocument* document) : CView(document) {}
    CVornView* vorn = nullptr;
    static CVornView* framework_view(CWnd* window) { return static_cast<HostView*>(window)->vorn; }
};
// Its run-time class is defined in view_test.cpp.

// A document shown in one 400 x 300 memory window through a framework view, sized and drawn
// once; the view's camera looks at the origin from (1, -2, 1.5) so that heights can be picked.
class ViewFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        initialize_booleans();
        ToolsInit();
        clear_message_boxes();
        CVornView::m_bUseDefaultBgColor = 0; // the system window colour
        window = std::make_unique<HostView>(&host);
        window->client_rect = CRect(0, 0, 400, 300);
        document = std::make_unique<CVornDoc>(&host);
        view = std::make_unique<CVornView>(window.get());
        window->vorn = view.get();
        view->OnInitialUpdate(document.get());
        view->OnSize(0, 400, 300);
        view->OnActivateView(1, window.get(), nullptr);
        paint();
        vorn_camera camera = view->GetView3d()->camera();
        camera.target = position(0, 0, 0);
        camera.camera_position = position(0, 0, 0) + 40.0 * normalise(vector(1, -2, 1.5));
        camera.up = unit_vector(0, 0, 1);
        view->GetView3d()->set_camera(camera);
    }
    void TearDown() override {
        ClearAllTools();
        view.reset();
        document.reset();
        window.reset();
        clear_display();
        terminate_booleans();
    }
    // The host's paint: the background, then the view.
    void paint() {
        CDC* dc = window->GetDC();
        view->OnEraseBkgnd(dc);
        view->OnDraw(dc);
        window->ReleaseDC(dc);
    }
    // The pixel a model position shows at.
    CPoint pixel_of(const position& p) const {
        double x = 0, y = 0;
        view->GetView3d()->project(p, x, y);
        return CPoint(static_cast<long>(std::lround(x)), static_cast<long>(std::lround(y)));
    }
    void click(const position& p, unsigned flags = 0) {
        CPoint at = pixel_of(p);
        view->OnMouseMove(flags, at);
        view->OnLButtonDown(flags, at);
        view->OnLButtonUp(flags, at);
    }
    PART* part() const { return document->Part(); }

    CWinApp app;
    CVornViewLocator locator{RUNTIME_CLASS(HostView), &HostView::framework_view};
    CDocument host;
    std::unique_ptr<HostView> window;
    std::unique_ptr<CVornDoc> document;
    std::unique_ptr<CVornView> view;
};
