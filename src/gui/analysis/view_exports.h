#pragma once
// What every view of the analysis window writes out on demand: its picture as a PNG
// file and its table as a CSV file, each through a button at the right of the view's
// row of buttons.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QStringList>
#include <functional>

#include "platform/platform.h"

namespace formes {
struct CsvDialect;
}

class QHBoxLayout;
class QWidget;
class Platform;

class ExportableView {
  public:
    // `widget` is the view itself, which owns the buttons and the dialogs.
    ExportableView(QWidget& widget, Platform& platform);
    virtual ~ExportableView() = default;
    ExportableView(const ExportableView&) = delete;
    ExportableView& operator=(const ExportableView&) = delete;

    // What the export buttons write.
    virtual QImage picture() const = 0;
    virtual QList<QStringList> table() const = 0;  // the header row first

    // Asks for a file name and writes the picture or the table (plain CSV, or for a
    // French spreadsheet when that kind is chosen in the dialog: semicolons, decimal
    // commas); false when the dialog was cancelled. A file that cannot be written is reported with
    // the system's reason; the file is then as it was.
    bool exportPicture();
    bool exportTable();

  protected:
    // Adds the two export buttons at the right of `row`.
    void addExportButtons(QHBoxLayout* row);

  private:
    // Asks for a file of one of `filters` and writes what `contents` gives for the
    // filter chosen; a refusal names the file and the system's reason.
    bool exportFile(const QList<FileFilter>& filters, const QString& suffix,
                    const std::function<QByteArray(int filter)>& contents);

    QWidget& widget_;
    Platform& platform_;
};

// What `widget` shows, drawn on `background`: the picture most views export.
QImage WidgetPicture(QWidget& widget, const QColor& background = Qt::white);

// The CSV file of a table in UTF-8, as the core's writer writes it for `dialect`.
QByteArray CsvText(const QList<QStringList>& rows, const formes::CsvDialect& dialect);
