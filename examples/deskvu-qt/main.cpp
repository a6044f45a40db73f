// deskvu-qt: the modeller's Qt 6 front end (docs/frontend.md).
#include <QApplication>

#include "snapshot.hxx"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("deskvu-qt");
    return run_deskvu_qt(QApplication::arguments());
}
