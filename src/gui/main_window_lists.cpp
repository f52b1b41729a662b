// Adding and removing list entries, the keys of the lists, and the preview.

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdint>

#include "batch_import.h"
#include "errors.h"
#include "guarded.h"
#include "image_files.h"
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

// The entry's text: the file name without its folder and its last 4 characters
// (".bmp" for the usual names).
QString EntryText(const QString& path) {
    QString name = QFileInfo(path).fileName();
    name.chop(4);
    return name;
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

// A summary names at most this many files, so that its box stays one line.
constexpr int kNamedRejections = 8;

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
    if (running_) return;
    OpenFilesRequest request;
    request.filters = {
        {QStringLiteral("formes (*.bmp)"), QStringLiteral("*.bmp")},
        {QStringLiteral("formes (*.png)"), QStringLiteral("*.png")},
        {QStringLiteral("Artificial Neuron Network (*.ann)"), QStringLiteral("*.ann")}};
    request.selectedFilter = 0;
    request.initialFolder = openFolder();
    const QStringList files = platform_.openFiles(this, request);
    if (files.isEmpty()) return;
    addFiles(list, files);
}

void TF::addFiles(formes::ListKind list, const QStringList& files) {
    if (running_ || files.isEmpty()) return;
    // One chosen file keeps its plain message; a batch gathers its rejections.
    const bool batch = files.size() > 1;
    QList<Rejection> rejections;
    QListWidget* entries = listWidget(list);
    const int first = model_.Count(list);
    const ChangeRecord record(*this, [&] { return addLabel(first); });
    std::vector<std::string> paths;
    paths.reserve(std::size_t(files.size()));
    for (const QString& file : files) paths.push_back(QFile::encodeName(file).toStdString());

    formes::BatchImportCallbacks callbacks;
    callbacks.fileDone = [&](std::size_t index, const formes::ImportResult& result) {
        const QString& file = files[qsizetype(index)];
        if (result.setSize) showImageSize();
        if (result.outcome != formes::ImportOutcome::Imported) {
            const QString message = QString::fromUtf8(result.message());
            if (batch)
                rejections << Rejection{QFileInfo(file).fileName(), message};
            else
                platform_.showMessage(this, message);
            return;
        }
        AppendEntry(EntryText(file), entries,
                    list == formes::ListKind::Classes ? ui->cmbLearn : nullptr);
        updateActions();
    };
    // A long batch shows its progress and may be cancelled: the files read so far
    // stay, as one change of the history like the whole batch.
    std::unique_ptr<TaskProgress> progress;
    if (batch) {
        progress = platform_.startProgress(
            this, QStringLiteral("lecture de %1 fichiers…").arg(QLocale().toString(files.size())),
            files.size());
        callbacks.stopRequested = [&progress](std::size_t done, std::size_t) {
            return progress->advance(qint64(done));
        };
    }
    try {
        formes::ImportBatch(
            model_, list, paths, [this] { return readInitInterval(); }, random_, callbacks);
    } catch (const formes::BitmapError&) {
        progress.reset();
        showRejections(rejections);
        throw;  // the file was not read: no size was set
    } catch (...) {
        progress.reset();
        // A first class image sets the size before the init interval is read.
        if (model_.ClassCount == 0 && model_.ShapeCount == 0) showImageSize();
        showRejections(rejections);
        throw;
    }
    // The box closes before any message opens.
    progress.reset();
    showRejections(rejections);
    if (model_.Count(list) > first) {
        ShowShape(list, first);
        selectSilently(entries, first);
    }
    checkShapeGroups();
    updateActions();
    if (model_.Count(list) > first) emit networkChanged();
}

void TF::showRejections(const QList<Rejection>& rejections) {
    if (rejections.isEmpty()) return;
    if (rejections.size() == 1) {
        platform_.showMessage(
            this, rejections.first().file + QStringLiteral(" : ") + rejections.first().message);
        return;
    }
    QStringList named;
    for (const Rejection& r : rejections.mid(0, kNamedRejections))
        named << QStringLiteral("%1 (%2)").arg(r.file, r.message);
    QString text = QStringLiteral("%1 images rejetées : ").arg(rejections.size()) +
                   named.join(QStringLiteral(", "));
    if (rejections.size() > kNamedRejections)
        text += QStringLiteral(" et %1 autres").arg(rejections.size() - kNamedRejections);
    platform_.showMessage(this, text);
}

bool TF::listDragEvent(formes::ListKind list, QEvent* event) {
    auto* drop = static_cast<QDropEvent*>(event);
    const QStringList paths = LocalPaths(drop->mimeData());
    // Dropping is adding: refused while a run keeps the lists as they are.
    if (paths.isEmpty() || running_) {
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
    addFiles(list, files);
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
    if (running_) return;
    const int k = selectedRow(ui->lsbLearn);
    if (k < 0 || k >= model_.ClassCount) return;
    const ChangeRecord record(*this, [name = ui->lsbLearn->item(k)->text()] {
        return QStringLiteral("retirer %1").arg(name);
    });
    formes::RemoveClass(model_, k);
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
    emit networkChanged();
}

void TF::btnZapTClick() {
    if (running_) return;
    const int s = selectedRow(ui->lsbTest);
    if (s < 0 || s >= model_.ShapeCount) return;
    formes::RemoveShape(model_, s);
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
    emit networkChanged();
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
