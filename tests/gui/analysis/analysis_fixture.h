#pragma once
// What the tests of the analysis views share: a main window with classes and shapes
// that the network gets partly wrong, the analysis window opened on it, and readers
// of what the views show and write.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "analysis/analysis_feed.h"
#include "analysis/analysis_pictures.h"
#include "analysis/analysis_window.h"
#include "analysis/confusion_matrix.h"
#include "analysis/curve_view.h"
#include "analysis/drawing_outputs.h"
#include "analysis/drawing_pad.h"
#include "analysis/drawing_view.h"
#include "analysis/explanation_view.h"
#include "analysis/margins_view.h"
#include "analysis/results_view.h"
#include "analysis/weights_view.h"
#include "csv_reader.h"
#include "gui_test_main.h"
#include "model_bytes.h"
#include "network_file.h"
#include "window_harness.h"

// Three 8 x 8 classes and six shapes: two groups, the second with the images
// lightened, so that the network gets some of them wrong.
struct Fixture {
    WindowHarness h;
    QStringList classes;
    QStringList shapes;

    Fixture() {
        classes = h.threeClassFiles();
        h.addClasses(classes);
        // The class images again, lightened in the second group.
        for (int group = 0; group < 2; ++group)
            for (int k = 0; k < 3; ++k) {
                std::vector<std::uint8_t> levels(64);
                for (int p = 0; p < 64; ++p) {
                    const int dark = h.model.ClassImages[std::size_t(k) * 64 + std::size_t(p)];
                    levels[std::size_t(p)] =
                        std::uint8_t(group == 0 ? dark : std::min(255, dark + 120 + 2 * p));
                }
                shapes << h.writeGrey(QString("s%1%2.bmp").arg(group).arg(k), 8, 8, levels);
            }
        h.addShapes(shapes);
    }

    AnalysisWindow* open() {
        h.window->openAnalysis();
        AnalysisWindow* analysis = h.window->analysisWindow();
        settle(analysis);
        return analysis;
    }
    static void settle(AnalysisWindow* analysis) {
        QTRY_VERIFY_WITH_TIMEOUT(analysis->feed()->latest() && !analysis->feed()->busy(), 5000);
        QCoreApplication::processEvents();
    }
};

// The rows of a CSV file, quoted fields read whole (the French figures hold commas).
inline QList<QStringList> ReadCsv(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QList<QStringList> rows;
    for (const std::vector<std::string>& fields :
         formes::testing::ReadCsvRows(file.readAll().toStdString())) {
        QStringList row;
        for (const std::string& field : fields) row << QString::fromStdString(field);
        rows << row;
    }
    return rows;
}

// The entry a Marges row names ("classe n° 3" is index 2, "forme n° 5" index 4).
struct MarginRow {
    bool isClass;
    int index;
};
inline MarginRow MarginEntryAt(const QTableView* table, int row) {
    const QString label = table->model()->index(row, MarginsModel::List).data().toString();
    return {label.startsWith("classe"), label.section(' ', -1).toInt() - 1};
}

// The row of the thumbnail captioned `name`, -1 when none is.
inline int ThumbnailRow(const QListWidget* thumbnails, const QString& name) {
    for (int i = 0; i < thumbnails->count(); ++i)
        if (thumbnails->item(i)->text() == name) return i;
    return -1;
}
