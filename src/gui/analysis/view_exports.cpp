/*
 * Lets a view write its picture or its table to a file the user picks. A click runs the export
 * inside guarded, so a standard exception thrown on the way ends in the error box. Each export
 * hands exportFile a lambda, which is called only once a name has been chosen: a cancelled dialog
 * costs no drawing or formatting. The contents are built whole in memory before the write, and an
 * empty array stands for a picture that could not be encoded.
 */
#include "view_exports.h"

#include <QBuffer>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QWidget>
#include <cerrno>
#include <span>
#include <string>
#include <vector>

#include "csv_table.h"
#include "guarded.h"
#include "platform/platform.h"
#include "regular_file.h"

ExportableView::ExportableView(QWidget& widget, Platform& platform)
    : widget_(widget), platform_(platform) {}

// widget_ is the parent of the buttons and also the context of both connections, so the lambdas,
// which hold this, are disconnected when the widget is destroyed.
void ExportableView::addExportButtons(QHBoxLayout* row) {
    auto* png = new QPushButton(QStringLiteral("exporter l'image…"), &widget_);
    png->setObjectName(QStringLiteral("btnExportPng"));
    auto* csv = new QPushButton(QStringLiteral("exporter le tableau…"), &widget_);
    csv->setObjectName(QStringLiteral("btnExportCsv"));
    QObject::connect(png, &QPushButton::clicked, &widget_,
                     [this] { guarded(&widget_, platform_, [&] { exportPicture(); }); });
    QObject::connect(csv, &QPushButton::clicked, &widget_,
                     [this] { guarded(&widget_, platform_, [&] { exportTable(); }); });
    row->addWidget(png);
    row->addWidget(csv);
}

bool ExportableView::exportPicture() {
    return exportFile({{QStringLiteral("image PNG (*.png)"), QStringLiteral("*.png")}},
                      QStringLiteral("png"), [this](int) {
                          QByteArray bytes;
                          QBuffer buffer(&bytes);
                          buffer.open(QIODevice::WriteOnly);
                          picture().save(&buffer, "PNG");
                          return bytes;
                      });
}

bool ExportableView::exportTable() {
    // Two kinds of one suffix: the plain one first, as most programs read CSV, and
    // the one French spreadsheets read as columns and numbers.
    return exportFile(
        {{QStringLiteral("tableau CSV (*.csv)"), QStringLiteral("*.csv")},
         {QStringLiteral("CSV pour tableur français (*.csv)"), QStringLiteral("*.csv")}},
        QStringLiteral("csv"), [this](int filter) {
            return CsvText(table(),
                           filter == 1 ? formes::kFrenchSpreadsheetCsv : formes::kPlainCsv);
        });
}

// True means that a file was chosen, not that it was written: a failed write is shown in a message
// here and still returns true.
bool ExportableView::exportFile(const QList<FileFilter>& filters, const QString& suffix,
                                const std::function<QByteArray(int filter)>& contents) {
    SaveFileRequest request;
    request.filters = filters;
    request.defaultSuffix = suffix;
    const SaveFileChoice choice = platform_.chooseSaveFile(&widget_, request);
    const QString& file = choice.file;
    if (file.isEmpty()) return false;
    // Written as networks are: the old file or the whole new one, never a part, and
    // the system's reason when it fails (a full disk is not a read-only folder).
    const QByteArray bytes =
        contents(choice.filter);  // empty when the picture could not be encoded
    const std::string path = QFile::encodeName(file).toStdString();
    // With no bytes the write is not attempted, so an existing file keeps its contents. The reason
    // passed on is then 0, because errno would be left over from some unrelated call.
    if (bytes.isEmpty() ||
        !formes::ReplaceRegularFile(
            path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                            std::size_t(bytes.size()))))
        platform_.showMessage(
            &widget_, QString::fromUtf8(formes::WriteRefusal(path, bytes.isEmpty() ? 0 : errno)));
    return true;
}

// The image is as large as the whole widget, including what a scroll area hides. The fill comes
// first because a new QImage holds uninitialised pixels, which would show wherever the widget
// paints nothing.
QImage WidgetPicture(QWidget& widget, const QColor& background) {
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(background);
    widget.render(&image);
    return image;
}

QByteArray CsvText(const QList<QStringList>& rows, const formes::CsvDialect& dialect) {
    formes::CsvWriter csv(dialect);
    std::vector<std::string> fields;
    for (const QStringList& row : rows) {
        fields.clear();
        for (const QString& field : row) fields.push_back(field.toStdString());
        csv.AddRow(fields);
    }
    return QByteArray::fromStdString(csv.Text());
}
