// The clipboard backend over QClipboard.
#include "clipboard.hxx"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

// Moves registered formats between the host and the system clipboard by turning each format number
// into a MIME type that setting and getting both look up. The name depends only on the format's
// registered name or, without one, its number: format 49300 unnamed gives
// "application/x-format-49300".
QString mime_type_of_format(unsigned format) {
    QString name = QString::fromStdString(GetClipboardFormatName(format)).toLower();
    if (name.isEmpty()) name = QString("format-%1").arg(format);
    name.replace('_', '-');
    return "application/x-" + name;
}

void qt_clipboard::empty() { QGuiApplication::clipboard()->clear(); }

void qt_clipboard::set(unsigned format, const std::vector<unsigned char>& bytes) {
    // Every format set after one emptying stays: the data already there are carried over.
    auto* data = new QMimeData;
    if (const QMimeData* now = QGuiApplication::clipboard()->mimeData())
        for (const QString& type : now->formats()) data->setData(type, now->data(type));
    // Written after the carried-over types, because setData replaces an entry of the same type:
    // setting a format twice keeps the newer bytes.
    data->setData(mime_type_of_format(format),
                  QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    QGuiApplication::clipboard()->setMimeData(data);
}

bool qt_clipboard::get(unsigned format, std::vector<unsigned char>& bytes) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QString type = mime_type_of_format(format);
    if (data == nullptr || !data->hasFormat(type)) return false;
    QByteArray block = data->data(type);
    bytes.assign(block.begin(), block.end());
    return true;
}
