// Adding and removing list entries, the keys of the lists, and the preview.

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdint>

#include "errors.h"
#include "guarded.h"
#include "image_files.h"
#include "labelled_set.h"
#include "main_window.h"
#include "platform/platform.h"
#include "ui_main_window.h"

namespace {

// The folder the open dialog starts in: the sample shapes that come with the
// program when they are there (beside the built program, or where the installed one
// finds its shared files), else the user's home.
QStringList SampleFolderCandidates(const QString& programFolder) {
    return {QDir(programFolder).filePath(QStringLiteral("samples")),
            QDir(programFolder).filePath(QStringLiteral("../share/formes/samples"))};
}

// An imported file's entry at the end of its list and, for a class, of the class
// selector (`classes`), without running their handlers.
void AppendEntry(const QString& text, QListWidget* entries, QComboBox* classes) {
    {
        const QSignalBlocker blocker(entries);
        entries->addItem(text);
    }
    if (!classes) return;
    const QSignalBlocker blocker(classes);
    // Only a selection chooses the class: the first entry of an empty selector is
    // not chosen by being added.
    const int chosen = classes->currentIndex();
    classes->addItem(text);
    classes->setCurrentIndex(chosen);
}

// The local files and folders of a drag, in its order; empty when it carries none.
QStringList LocalPaths(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}

}  // namespace

QString TF::openFolder() const {
    for (const QString& folder : SampleFolderCandidates(programFolder_))
        if (QFileInfo(folder).isDir()) return QDir(folder).absolutePath();
    return QDir::homePath();
}

void TF::btnAddClick(formes::ListKind list) {
    if (bench_.autoLearningRunning()) return;
    OpenFilesRequest request;
    request.filters = {
        {QStringLiteral("formes (*.bmp)"), QStringLiteral("*.bmp")},
        {QStringLiteral("formes (*.png)"), QStringLiteral("*.png")},
        {QStringLiteral("Artificial Neuron Network (*.ann)"), QStringLiteral("*.ann")}};
    request.selectedFilter = 0;
    request.initialFolder = openFolder();
    const QStringList files = platform_.openFiles(this, request);
    if (files.isEmpty()) return;
    bench_.addFiles(list, files);
}

void TF::showEntryAdded(formes::ListKind list, int index) {
    AppendEntry(bench_.entryText(list, index), listWidget(list),
                list == formes::ListKind::Classes ? ui->cmbLearn : nullptr);
    updateActions();
}

void TF::showEntriesAdded(formes::ListKind list, int first) {
    if (model_.Count(list) > first) {
        ShowShape(list, first);
        selectSilently(listWidget(list), first);
    }
    checkShapeGroups();
    updateActions();
}

void TF::showListsReplaced() {
    endRecognition();
    {
        const QSignalBlocker classes(ui->lsbLearn);
        const QSignalBlocker shapes(ui->lsbTest);
        const QSignalBlocker selector(ui->cmbLearn);
        ui->lsbLearn->clear();
        ui->lsbTest->clear();
        ui->cmbLearn->clear();
        const QStringList classNames = bench_.entryNames(formes::ListKind::Classes);
        ui->lsbLearn->addItems(classNames);
        ui->lsbTest->addItems(bench_.entryNames(formes::ListKind::Shapes));
        ui->cmbLearn->addItems(classNames);
        ui->cmbLearn->setCurrentIndex(-1);
    }
    showEntriesAdded(formes::ListKind::Classes, 0);
}

bool TF::listDragEvent(formes::ListKind list, QEvent* event) {
    auto* drop = static_cast<QDropEvent*>(event);
    const QStringList paths = LocalPaths(drop->mimeData());
    // Dropping is adding: refused while a run keeps the lists as they are.
    if (paths.isEmpty() || bench_.autoLearningRunning()) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (event->type() == QEvent::Drop) {
        // After the drop has returned to the desktop, so that no message box opens
        // while the drag source still waits for its answer.
        QTimer::singleShot(0, this, [this, list, paths] {
            guarded(this, platform_, [&] { dropFiles(list, paths); });
        });
    }
    return true;
}

void TF::dropFiles(formes::ListKind list, const QStringList& paths) {
    // A folder of class folders dropped on the class list is a labelled data set for
    // both lists.
    if (list == formes::ListKind::Classes && paths.size() == 1 &&
        formes::IsClassFoldersTree(QFile::encodeName(paths.first()).toStdString())) {
        const std::optional<formes::LabelledSet> set =
            bench_.readClassFolders(paths.first(), formes::PrototypeChoice::First);
        if (!set) return;  // cancelled
        bench_.importLabelledSet(
            *set, formes::PlanArrangement(*set, std::nullopt),
            QStringLiteral("importer %1").arg(QFileInfo(paths.first()).fileName()));
        return;
    }
    // A folder stands for its *.bmp and *.png files, by file name; nothing is
    // imported when one cannot be read.
    QStringList files;
    for (const QString& path : paths) {
        if (!QFileInfo(path).isDir()) {
            files << path;
            continue;
        }
        std::error_code error;
        const std::vector<std::string> inFolder =
            formes::ImageFilesIn(QFile::encodeName(path).toStdString(), error);
        if (error)
            throw formes::BitmapError(path.toStdString() + " : dossier illisible (" +
                                      error.message() + ")");
        for (const std::string& file : inFolder) files << QFile::decodeName(file.c_str());
    }
    // A drop that brings nothing to import says so, where a dialog would show nothing.
    if (files.isEmpty()) {
        platform_.showMessage(this, QStringLiteral("%1 : aucun fichier .bmp ou .png")
                                        .arg(QDir::toNativeSeparators(paths.first())));
        return;
    }
    bench_.addFiles(list, files);
}

void TF::showImageSize() {
    QLabel* caption = ui->lbSize;
    caption->setText(QStringLiteral("dimensions formes : %1 x %2 pixels")
                         .arg(model_.ShapeWidth)
                         .arg(model_.ShapeHeight));
    // Whole within the form: a caption longer than the room to its right edge (160 x
    // 160 is a few pixels too long, a claimed 2147483647 far more) goes on over the
    // lines below it, which the buttons under the preview leave free.
    caption->setWordWrap(false);
    caption->adjustSize();
    const int room = kFormWidth - caption->x();
    if (caption->width() > room) {
        caption->setWordWrap(true);
        caption->resize(room, caption->heightForWidth(room));
    }
    // A header may claim any side up to 2^31 - 1 before the import rejects it: the
    // products are formed in 64 bits and held to what a widget can be.
    const auto side = [this](std::int32_t pixels) {
        return int(
            std::clamp<std::int64_t>(std::int64_t(pixels) * PreviewCell, 0, QWIDGETSIZE_MAX));
    };
    ui->imgShape->resize(side(model_.ShapeWidth), side(model_.ShapeHeight));
}

void TF::btnZapLClick() {
    if (bench_.autoLearningRunning()) return;
    const int k = selectedRow(ui->lsbLearn);
    if (k < 0 || k >= model_.ClassCount) return;
    const Workbench::ChangeRecord record(bench_, [name = ui->lsbLearn->item(k)->text()] {
        return QStringLiteral("retirer %1").arg(name);
    });
    bench_.lists().removeEntry(formes::ListKind::Classes, k);
    endRecognition();
    {
        const QSignalBlocker listBlocker(ui->lsbLearn);
        const QSignalBlocker comboBlocker(ui->cmbLearn);
        delete ui->lsbLearn->takeItem(k);
        // Removing the chosen class leaves none chosen, not its neighbour.
        const bool wasChosen = ui->cmbLearn->currentIndex() == k;
        ui->cmbLearn->removeItem(k);
        if (wasChosen) ui->cmbLearn->setCurrentIndex(-1);
    }
    selectSilently(ui->lsbLearn, k < ui->lsbLearn->count() ? k : k - 1);
    checkShapeGroups();
    updateActions();
    ui->lsbLearn->setFocus();
    bench_.changed();
}

void TF::btnZapTClick() {
    if (bench_.autoLearningRunning()) return;
    const int s = selectedRow(ui->lsbTest);
    if (s < 0 || s >= model_.ShapeCount) return;
    bench_.lists().removeEntry(formes::ListKind::Shapes, s);
    {
        const QSignalBlocker blocker(ui->lsbTest);
        delete ui->lsbTest->takeItem(s);
    }
    endRecognition();
    checkShapeGroups();
    updateActions();
    ui->lsbTest->setFocus();
    // The shape list is left without a selection, so a second removal does nothing.
    selectSilently(ui->lsbTest, -1);
    bench_.changed();
}

void TF::lsbLearnKeyUp(int key) {
    if (key == Qt::Key_Right) {
        ui->lsbTest->setFocus();
        lsbClick(formes::ListKind::Shapes);
    } else if (key == Qt::Key_Delete) {
        btnZapLClick();
    }
}

void TF::lsbTestKeyUp(int key) {
    if (key == Qt::Key_Left) {
        ui->lsbLearn->setFocus();
        lsbClick(formes::ListKind::Classes);
    } else if (key == Qt::Key_Delete) {
        btnZapTClick();
    }
}

void TF::ShowShape(formes::ListKind list, int index) {
    if (index < 0 || index >= model_.Count(list)) return;
    const int w = model_.ShapeWidth;
    const int h = model_.ShapeHeight;
    PreviewCell = 160 / std::max(w, h);
    const int cell = PreviewCell;
    ui->imgShape->resize(cell * w, cell * h);

    QImage surface(cell * w, cell * h, QImage::Format_RGB32);
    const std::uint8_t* image = model_.Image(list, index);
    QPainter painter(&surface);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int g = image[y * w + x];
            painter.fillRect(x * cell, y * cell, cell, cell, QColor(g, g, g));
        }
    painter.end();
    ui->imgShape->setSurface(std::move(surface));
}
