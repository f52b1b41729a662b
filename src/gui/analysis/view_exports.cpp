#include "view_exports.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSaveFile>

#include "guarded.h"
#include "main_window.h"
#include "platform/platform.h"

ExportableView::ExportableView(QWidget& widget, TF& main) : widget_(widget), window_(main) {}

void ExportableView::addExportButtons(QHBoxLayout* row) {
    auto* png = new QPushButton(QStringLiteral("exporter l'image…"), &widget_);
    png->setObjectName(QStringLiteral("btnExportPng"));
    auto* csv = new QPushButton(QStringLiteral("exporter le tableau…"), &widget_);
    csv->setObjectName(QStringLiteral("btnExportCsv"));
    QObject::connect(png, &QPushButton::clicked, &widget_,
                     [this] { guarded(&widget_, window_.platform(), [&] { exportPicture(); }); });
    QObject::connect(csv, &QPushButton::clicked, &widget_,
                     [this] { guarded(&widget_, window_.platform(), [&] { exportTable(); }); });
    row->addWidget(png);
    row->addWidget(csv);
}

bool ExportableView::exportPicture() {
    SaveFileRequest request;
    request.filters = {{QStringLiteral("image PNG (*.png)"), QStringLiteral("*.png")}};
    request.defaultSuffix = QStringLiteral("png");
    const QString file = window_.platform().saveFile(&widget_, request);
    if (file.isEmpty()) return false;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || !picture().save(&out, "PNG") || !out.commit())
        window_.platform().showMessage(&widget_,
                                       QStringLiteral("impossible d'écrire %1").arg(file));
    return true;
}

bool ExportableView::exportTable() {
    SaveFileRequest request;
    request.filters = {{QStringLiteral("tableau CSV (*.csv)"), QStringLiteral("*.csv")}};
    request.defaultSuffix = QStringLiteral("csv");
    const QString file = window_.platform().saveFile(&widget_, request);
    if (file.isEmpty()) return false;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(CsvText(table()).toUtf8()) < 0 ||
        !out.commit())
        window_.platform().showMessage(&widget_,
                                       QStringLiteral("impossible d'écrire %1").arg(file));
    return true;
}

QString CsvText(const QList<QStringList>& rows) {
    QString text;
    for (const QStringList& row : rows) {
        QStringList fields;
        for (QString field : row) {
            if (field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) ||
                field.contains(QLatin1Char('\n'))) {
                field.replace(QStringLiteral("\""), QStringLiteral("\"\""));
                field = QLatin1Char('"') + field + QLatin1Char('"');
            }
            fields << field;
        }
        text += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return text;
}
