#include "analysis_view.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QSaveFile>
#include <charconv>
#include <cmath>

#include "guarded.h"
#include "main_window.h"
#include "platform/platform.h"

AnalysisView::AnalysisView(TF& main, QWidget* parent) : QWidget(parent), main_(main) {}

void AnalysisView::setSnapshot(SnapshotPtr snapshot) {
    if (snapshot != snapshot_) snapshotArrived(snapshot);
    snapshot_ = std::move(snapshot);
    stale_ = true;
    if (isVisible()) {
        stale_ = false;
        refresh();
    }
}

void AnalysisView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (stale_) {
        stale_ = false;
        refresh();
    }
}

QHBoxLayout* AnalysisView::makeButtonRow() {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    auto* png = new QPushButton(QStringLiteral("exporter l'image…"), this);
    png->setObjectName(QStringLiteral("btnExportPng"));
    auto* csv = new QPushButton(QStringLiteral("exporter le tableau…"), this);
    csv->setObjectName(QStringLiteral("btnExportCsv"));
    connect(png, &QPushButton::clicked, this,
            [this] { guarded(this, main_.platform(), [&] { exportPicture(); }); });
    connect(csv, &QPushButton::clicked, this,
            [this] { guarded(this, main_.platform(), [&] { exportTable(); }); });
    row->addWidget(png);
    row->addWidget(csv);
    return row;
}

bool AnalysisView::exportPicture() {
    SaveFileRequest request;
    request.filters = {{QStringLiteral("image PNG (*.png)"), QStringLiteral("*.png")}};
    request.defaultSuffix = QStringLiteral("png");
    const QString file = main_.platform().saveFile(this, request);
    if (file.isEmpty()) return false;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || !picture().save(&out, "PNG") || !out.commit())
        main_.platform().showMessage(this, QStringLiteral("impossible d'écrire %1").arg(file));
    return true;
}

bool AnalysisView::exportTable() {
    SaveFileRequest request;
    request.filters = {{QStringLiteral("tableau CSV (*.csv)"), QStringLiteral("*.csv")}};
    request.defaultSuffix = QStringLiteral("csv");
    const QString file = main_.platform().saveFile(this, request);
    if (file.isEmpty()) return false;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(CsvText(table()).toUtf8()) < 0 ||
        !out.commit())
        main_.platform().showMessage(this, QStringLiteral("impossible d'écrire %1").arg(file));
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

namespace {

template <class Number>
QString Shortest(Number value) {
    if (!std::isfinite(value)) return QString();
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return QString::fromLatin1(buffer, int(end - buffer));
}

}  // namespace

QString ShortestText(double value) { return Shortest(value); }
QString ShortestText(float value) { return Shortest(value); }

QString LocaleNumber(double value, int decimals) {
    return QLocale().toString(value, 'f', decimals);
}

QString RateText(const formes::RecognitionRate& rate) {
    const std::optional<double> r = rate.Rate();
    return r ? LocaleNumber(*r * 100, 1) + QStringLiteral("\u00a0%") : QStringLiteral("–");
}
