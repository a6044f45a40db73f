// A running front end for each test: the host application started from a profile written for
// the test, one document window on the screen, and the helpers that click on its view, count
// the document's bodies and find the boxes it opened.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <fstream>
#include <memory>

#include "deskvu.hxx"
#include "document_window.hxx"
#include "host_application.hxx"
#include "hostkit.hxx"
#include "makrin/construction_faces.hxx"
#include "scenor.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"
#include "snapshot.hxx"
#include "ui_sinks.hxx"
#include "view_widget.hxx"

inline int body_count(CVornDoc* document) {
    if (document == nullptr || document->Part() == nullptr) return -1;
    ENTITY_LIST bodies;
    entity_test_filter only_bodies([](const ENTITY* e) { return is_BODY(e); });
    document->Part()->get_entities(bodies, &only_bodies);
    return bodies.count();
}

inline int faces_of_first_body(CVornDoc* document) {
    ENTITY_LIST bodies, faces;
    entity_test_filter only_bodies([](const ENTITY* e) { return is_BODY(e); });
    document->Part()->get_entities(bodies, &only_bodies);
    if (bodies.count() == 0) return 0;
    get_faces(bodies[0], faces);
    return faces.count();
}

// Closes every message box still open.
inline void close_message_boxes() {
    for (QMessageBox* box : open_message_boxes()) box->done(QMessageBox::Ok);
    QApplication::processEvents();
}

class FrontEnd : public ::testing::Test {
  protected:
    // The profile's "[VORN]" lines of the test.
    virtual std::string profile_lines() const { return ""; }

    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        profile = folder.filePath("profile.ini");
        std::ofstream(profile.toStdString()) << "[VORN]\n" << profile_lines();
        clear_message_boxes();
        app = std::make_unique<qt_host_app>();
        ASSERT_TRUE(app->start(profile));
        window = app->new_window();
        window->set_discard_on_close(true);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override {
        close_message_boxes();
        app.reset();
        CVornView::m_bUseDefaultBgColor = 0;
    }

    CVornDoc* document() const { return window->document(); }
    vorn_view_widget* view() const { return window->view(); }
    view3d* view3() const { return view()->vorn_view()->GetView3d(); }
    void trigger(unsigned id, document_window* in = nullptr) {
        QAction* action = (in ? in : window)->action(id);
        ASSERT_NE(action, nullptr) << id;
        action->trigger();
    }
    // The command identifier of a Tools menu entry by its text (and its submenu's).
    unsigned tool_id(const QString& text, const QString& submenu = QString()) const {
        for (unsigned id = ID_HOST_TOOL_FIRST; QAction* action = window->action(id); ++id) {
            auto* menu = qobject_cast<QMenu*>(action->parent());
            QString parent = menu ? menu->title().remove('&') : QString();
            if (action->text().remove('&') == text && (submenu.isEmpty() || parent == submenu)) return id;
        }
        ADD_FAILURE() << "no tool " << text.toStdString();
        return 0;
    }
    QPoint pixel_of(const position& p) const {
        double x = 0, y = 0;
        view3()->project(p, x, y);
        return QPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    }
    void click(const QPoint& at, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        QTest::mouseMove(view(), at);
        QTest::mouseClick(view(), Qt::LeftButton, keys, at);
    }
    void click(const position& p) { click(pixel_of(p)); }
    // The view as it is on the screen after a paint.
    QImage grab() {
        view()->repaint();
        return view()->image().copy();
    }
    // A block made with the command function, as a tool would make it.
    void make_block(const position& low = position(0, 0, 0), const position& high = position(10, 10, 10)) {
        BODY* block = nullptr;
        ASSERT_TRUE(MakeBlock(low, high, block).ok());
    }
    QMessageBox* last_box() const {
        QList<QMessageBox*> boxes = open_message_boxes();
        return boxes.isEmpty() ? nullptr : boxes.last();
    }

    QTemporaryDir folder;
    QString profile;
    std::unique_ptr<qt_host_app> app;
    document_window* window = nullptr;
};
