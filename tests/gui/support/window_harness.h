#pragma once
// One main window on a fresh model with the fake desktop, plus the means to drive
// it as a user would: BMP fixtures written into a temporary folder, files "chosen"
// in the open dialog, clicks on list rows.

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <vector>

#include "ann_model.h"
#include "ann_writer.h"
#include "bmp_writer.h"
#include "fake_platform.h"
#include "main_window.h"
#include "qt_temp_folder.h"

// The BMP files of a folder (a class or shape set of the shared data), in name order.
inline QStringList BitmapsIn(const QString& folder) {
    const QDir dir(folder);
    QStringList files;
    for (const QString& name : dir.entryList({"*.bmp"}, QDir::Files, QDir::Name))
        files << dir.filePath(name);
    return files;
}

struct WindowHarness {
    formes::AnnModel model;
    formes::WorkerPool pool{formes::HardwareThreads()};
    FakePlatform platform;
    std::unique_ptr<TF> window;
    QtTempFolder folder;

    WindowHarness() {
        window = std::make_unique<TF>(model, pool, platform);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) qWarning("window not exposed");
    }

    template <class Widget = QWidget>
    Widget* control(const char* name) const {
        auto* found = window->findChild<Widget*>(QString::fromLatin1(name));
        if (!found) qFatal("no control %s", name);
        return found;
    }
    QPushButton* button(const char* name) const { return control<QPushButton>(name); }
    QListWidget* list(const char* name) const { return control<QListWidget>(name); }
    QLineEdit* edit(const char* name) const { return control<QLineEdit>(name); }

    // An 8-bit grey BMP of w x h pixels, levels row-major from the top row.
    QString writeGrey(const QString& name, int w, int h, const std::vector<std::uint8_t>& grey) {
        const QString path = folder.filePath(name);
        formes::testing::WriteBytes(path.toStdString(), formes::testing::GreyBmpBytes(w, h, grey));
        return path;
    }
    // A BMP header claiming w x h pixels of 24 bits, and no pixels: 54 bytes, for the
    // sizes no file could hold.
    QString writeHeaderOnly(const QString& name, std::int32_t w, std::int32_t h) {
        formes::testing::BmpLayout layout;
        layout.width = w;
        layout.height = h;
        const QString path = folder.filePath(name);
        formes::testing::WriteBytes(path.toStdString(), formes::testing::BmpFileBytes(layout));
        return path;
    }
    // A w x h image of one grey level.
    QString writePlain(const QString& name, int w, int h, std::uint8_t level) {
        return writeGrey(name, w, h, std::vector<std::uint8_t>(std::size_t(w) * h, level));
    }
    // A network file of C classes of w x h pixels holding these floats.
    QString writeAnn(const QString& name, int classes, int w, int h,
                     const std::vector<float>& floats) {
        const QString path = folder.filePath(name);
        formes::testing::WriteAnnFile(path.toStdString(), classes, w, h, floats);
        return path;
    }
    QString writeBytes(const QString& name, const QByteArray& bytes) {
        const QString path = folder.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    // Presses "ajouter" of a list with these files chosen in the dialog.
    void add(const char* addButton, const QStringList& files) {
        platform.openAnswers << files;
        QTest::mouseClick(button(addButton), Qt::LeftButton);
    }
    void addClasses(const QStringList& files) { add("btnAddL", files); }
    void addShapes(const QStringList& files) { add("btnAddT", files); }

    // Clicks row `row` of a list as the user would.
    void clickRow(const char* listName, int row) {
        QListWidget* l = list(listName);
        l->scrollToItem(l->item(row));
        const QRect rect = l->visualItemRect(l->item(row));
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // The largest case: 26 classes of 160 x 160, class i dark on every 26th pixel
    // from pixel i, so that no two images share a dark pixel.
    QStringList largestClassFiles() {
        QStringList files;
        for (int i = 0; i < 26; ++i) {
            std::vector<std::uint8_t> grey(160 * 160, 255);
            for (int p = i; p < 160 * 160; p += 26) grey[std::size_t(p)] = 0;
            files << writeGrey(QString("c%1.bmp").arg(i), 160, 160, grey);
        }
        return files;
    }

    // Three 8 x 8 classes whose images differ; with weights of 0 every output is 0.5.
    QStringList threeClassFiles() {
        std::vector<std::uint8_t> a(64, 255), b(64, 255), c(64, 255);
        for (int i = 0; i < 64; ++i) {
            if (i % 8 < 4) a[i] = 0;            // left half dark
            if (i / 8 < 4) b[i] = 0;            // top half dark
            if ((i % 8 + i / 8) % 2) c[i] = 0;  // checkerboard
        }
        return {writeGrey("gauche.bmp", 8, 8, a), writeGrey("haut.bmp", 8, 8, b),
                writeGrey("damier.bmp", 8, 8, c)};
    }
};
