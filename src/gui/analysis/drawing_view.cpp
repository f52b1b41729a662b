/*
 * Lets the user draw a picture, shows the network's outputs for it after each edit, and adds it to
 * one of the bench's lists by way of a new BMP file. An edit reaches showOutputs through the pad's
 * edited signal; showOutputs runs the forward pass on the canvas and hands the result to the bars.
 * A change of the network goes through refresh, which sizes the pad first, because outputs are
 * computed only while pad and model have the same size. updateActions follows the automatic run
 * and the selection in the bench.
 */
#include "drawing_view.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "analysis_view.h"
#include "bitmap_import.h"
#include "bmp/grey_bmp_writer.h"
#include "drawing_outputs.h"
#include "drawing_pad.h"
#include "errors.h"
#include "forward_pass.h"
#include "guarded.h"
#include "platform/platform.h"
#include "workbench.h"

namespace {

constexpr int kDefaultNoise = 40;
constexpr int kLargestBrush = 16;

// A name the file may bear in the chosen folder: something, and no folder in it.
bool IsFileName(const QString& name) {
    // Both separators are refused on every platform: "a/b" and "a\b" fail alike, "a.b" passes.
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// Made without a parent; the layout it is put into hands it to the box.
QToolButton* ShiftButton(Qt::ArrowType arrow, const char* objectName, const QString& tip) {
    auto* button = new QToolButton;
    button->setArrowType(arrow);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setToolTip(tip);
    return button;
}

}  // namespace

DrawingView::DrawingView(Workbench& bench, QWidget* parent)
    : QWidget(parent), ExportableView(*this, bench.platform()), bench_(bench) {
    setObjectName(QStringLiteral("DrawingView"));
    // Made before the boxes: makeBrushBox reads its ink level and brush size, and the boxes
    // connect their controls to it.
    pad_ = new DrawingPad;
    pad_->setObjectName(QStringLiteral("padDrawing"));
    // Two columns: the pad over the brush and the adding, the outputs over the
    // picture's tools and the exports. Each pair of boxes side by side would not fit
    // beside the main window.
    // Made in the order the keyboard focus takes them.
    QWidget* brush = makeBrushBox();
    QWidget* picture = makePictureBox();
    QWidget* add = makeAddBox();
    QWidget* outputs = makeOutputsBox();
    auto* exports = new QHBoxLayout;
    exports->addStretch(1);
    addExportButtons(exports);
    auto* layout = new QGridLayout(this);
    layout->addWidget(pad_, 0, 0);
    layout->addWidget(outputs, 0, 1);
    layout->addWidget(brush, 1, 0);
    layout->addWidget(picture, 1, 1);
    layout->addWidget(add, 2, 0);
    layout->addLayout(exports, 2, 1, Qt::AlignBottom);
    layout->setRowStretch(0, 1);
    // Width beyond the least goes mostly to the outputs, for the names: the pad's
    // size follows its row's height as much as its column's width.
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 2);

    // setCanvas emits no edited(), so code that replaces the picture has to call showOutputs
    // itself, as refresh and copySelectedEntry do.
    connect(pad_, &DrawingPad::edited, this, &DrawingView::showOutputs);
    connect(&bench_, &Workbench::networkChanged, this, &DrawingView::refresh);
    connect(&bench_, &Workbench::autoRunStarted, this, &DrawingView::updateActions);
    connect(&bench_, &Workbench::autoRunFinished, this, &DrawingView::updateActions);
    // The signal's arguments are not used: updateActions asks the bench for the chosen entry, so
    // the same slot serves the run's signals too.
    connect(&bench_, &Workbench::entrySelected, this, &DrawingView::updateActions);
    // Comes last, since it uses the pad, the bars and the buttons created above.
    refresh();
}

QWidget* DrawingView::makeBrushBox() {
    auto* brush = new QGroupBox(QStringLiteral("pinceau"));
    auto* brushForm = new QFormLayout(brush);
    inkLevel_ = new QSpinBox;
    inkLevel_->setObjectName(QStringLiteral("spinInkLevel"));
    // The range matches the std::uint8_t that setInkLevel casts to; a value of 256 would wrap to
    // 0, black instead of white.
    inkLevel_->setRange(0, 255);
    // The start value is read from the pad before the signal is connected, so both agree from the
    // beginning.
    inkLevel_->setValue(pad_->inkLevel());
    inkLevel_->setToolTip(QStringLiteral("niveau de gris du bouton gauche : 0 noir, 255 blanc"));
    brushSize_ = new QSpinBox;
    brushSize_->setObjectName(QStringLiteral("spinBrushSize"));
    brushSize_->setRange(1, kLargestBrush);
    brushSize_->setValue(pad_->brushSize());
    brushForm->addRow(QStringLiteral("gris (bouton gauche)"), inkLevel_);
    brushForm->addRow(QStringLiteral("taille (pixels)"), brushSize_);
    brushForm->addRow(new QLabel(QStringLiteral("bouton droit : blanc")));
    connect(inkLevel_, &QSpinBox::valueChanged, pad_, &DrawingPad::setInkLevel);
    connect(brushSize_, &QSpinBox::valueChanged, pad_, &DrawingPad::setBrushSize);
    return brush;
}

QWidget* DrawingView::makePictureBox() {
    auto* picture = new QGroupBox(QStringLiteral("image"));
    auto* grid = new QGridLayout(picture);
    auto* clear = new QPushButton(QStringLiteral("effacer"));
    clear->setObjectName(QStringLiteral("btnDrawingClear"));
    auto* invert = new QPushButton(QStringLiteral("inverser"));
    invert->setObjectName(QStringLiteral("btnDrawingInvert"));
    grid->addWidget(clear, 0, 0);
    grid->addWidget(invert, 0, 1);
    auto* shifts = new QHBoxLayout;
    shifts->addWidget(new QLabel(QStringLiteral("décaler")));
    // One row for each button keeps its arrow, object name, tip and direction together; the loop
    // below does the rest.
    const struct {
        Qt::ArrowType arrow;
        const char* name;
        const char* tip;
        formes::ShiftDirection direction;
    } kShifts[] = {
        {Qt::LeftArrow, "btnShiftLeft", "d'un pixel à gauche", formes::ShiftDirection::Left},
        {Qt::RightArrow, "btnShiftRight", "d'un pixel à droite", formes::ShiftDirection::Right},
        {Qt::UpArrow, "btnShiftUp", "d'un pixel vers le haut", formes::ShiftDirection::Up},
        {Qt::DownArrow, "btnShiftDown", "d'un pixel vers le bas", formes::ShiftDirection::Down},
    };
    for (const auto& shift : kShifts) {
        QToolButton* button =
            ShiftButton(shift.arrow, shift.name, QStringLiteral("décaler ") + shift.tip);
        shifts->addWidget(button);
        // Copied out of the row, because the lambda runs on later clicks, when kShifts no longer
        // exists.
        const formes::ShiftDirection direction = shift.direction;
        connect(button, &QToolButton::clicked, pad_, [this, direction] { pad_->shift(direction); });
    }
    shifts->addStretch();
    grid->addLayout(shifts, 1, 0, 1, 2);
    auto* noise = new QPushButton(QStringLiteral("bruit"));
    noise->setObjectName(QStringLiteral("btnDrawingNoise"));
    noiseAmplitude_ = new QSpinBox;
    noiseAmplitude_->setObjectName(QStringLiteral("spinNoise"));
    noiseAmplitude_->setRange(1, 255);
    noiseAmplitude_->setValue(kDefaultNoise);
    noiseAmplitude_->setPrefix(QStringLiteral("± "));
    noiseAmplitude_->setToolTip(QStringLiteral("écart le plus grand, en niveaux de gris"));
    grid->addWidget(noise, 2, 0);
    grid->addWidget(noiseAmplitude_, 2, 1);
    copyEntry_ = new QPushButton(QStringLiteral("copier l'entrée sélectionnée"));
    copyEntry_->setObjectName(QStringLiteral("btnDrawingCopy"));
    copyEntry_->setToolTip(
        QStringLiteral("met dans la grille l'image de l'entrée sélectionnée en dernier"));
    grid->addWidget(copyEntry_, 3, 0, 1, 2);
    connect(copyEntry_, &QPushButton::clicked, this, &DrawingView::copySelectedEntry);
    connect(clear, &QPushButton::clicked, pad_, &DrawingPad::clear);
    connect(invert, &QPushButton::clicked, pad_, &DrawingPad::invert);
    connect(noise, &QPushButton::clicked, this,
            [this] { pad_->addNoise(noiseAmplitude_->value(), nextNoiseSeed_++); });
    return picture;
}

QWidget* DrawingView::makeOutputsBox() {
    auto* outputs = new QGroupBox(QStringLiteral("sorties du réseau"));
    auto* outputsLayout = new QVBoxLayout(outputs);
    bars_ = new OutputBars;
    bars_->setObjectName(QStringLiteral("barsOutputs"));
    auto* scroll = new QScrollArea;
    scroll->setWidget(bars_);
    // Lets the bars grow with the scroll area instead of staying at their preferred size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outputsLayout->addWidget(scroll);
    return outputs;
}

QWidget* DrawingView::makeAddBox() {
    auto* add = new QGroupBox(QStringLiteral("ajouter le dessin"));
    auto* addLayout = new QGridLayout(add);
    name_ = new QLineEdit(QStringLiteral("dessin"));
    name_->setObjectName(QStringLiteral("edDrawingName"));
    name_->setToolTip(
        QStringLiteral("nom du fichier, sans .bmp ; un numéro s'y ajoute s'il existe déjà"));
    addLayout->addWidget(new QLabel(QStringLiteral("nom")), 0, 0);
    addLayout->addWidget(name_, 0, 1);
    addToShapes_ = new QPushButton(QStringLiteral("ajouter aux formes"));
    addToShapes_->setObjectName(QStringLiteral("btnDrawingToShapes"));
    addToClasses_ = new QPushButton(QStringLiteral("ajouter aux classes"));
    addToClasses_->setObjectName(QStringLiteral("btnDrawingToClasses"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addToShapes_);
    buttons->addWidget(addToClasses_);
    addLayout->addLayout(buttons, 1, 0, 1, 2);
    folderLabel_ = new QLabel;
    folderLabel_->setObjectName(QStringLiteral("lbDrawingFolder"));
    folderLabel_->setWordWrap(true);
    auto* changeFolder = new QPushButton(QStringLiteral("dossier..."));
    changeFolder->setObjectName(QStringLiteral("btnDrawingFolder"));
    addLayout->addWidget(changeFolder, 2, 0);
    addLayout->addWidget(folderLabel_, 2, 1);
    writtenLabel_ = new QLabel;
    writtenLabel_->setObjectName(QStringLiteral("lbDrawingWritten"));
    addLayout->addWidget(writtenLabel_, 3, 0, 1, 2);
    connect(addToShapes_, &QPushButton::clicked, this,
            [this] { addDrawing(formes::ListKind::Shapes); });
    connect(addToClasses_, &QPushButton::clicked, this,
            [this] { addDrawing(formes::ListKind::Classes); });
    connect(changeFolder, &QPushButton::clicked, this, &DrawingView::chooseFolder);
    folderLabel_->setText(QStringLiteral("dossier : pas encore choisi"));
    return add;
}

// One image pixel for each canvas pixel, without the pad's enlargement, grid or frame.
QImage DrawingView::picture() const {
    const formes::GreyCanvas& canvas = pad_->canvas();
    return GreyImage(canvas.width, canvas.height, canvas.pixels.data());
}

// Built from the outputs the bars hold, not from a new forward pass, so the export carries the
// values given to the display. Without outputs only the heading row is left.
QList<QStringList> DrawingView::table() const {
    QList<QStringList> rows{{"classe", "nom", "sortie", "rang"}};
    const std::vector<float>& outputs = bars_->outputs();
    for (int k = 0; k < int(outputs.size()); ++k) {
        QString rank;
        // The three tests run in rising priority, a later one replacing the rank before it: a tied
        // row reads "ex aequo" whatever else it is. A winner or runner-up of -1 matches no k.
        if (k == bars_->winner()) rank = QStringLiteral("gagnante");
        if (k == bars_->runnerUp()) rank = QStringLiteral("deuxieme");
        if (bars_->tied(k)) rank = QStringLiteral("ex aequo");
        rows.append({QString::number(k), bench_.entryText(formes::ListKind::Classes, k),
                     ShortestText(outputs[std::size_t(k)]), rank});
    }
    return rows;
}

void DrawingView::showEvent(QShowEvent* event) {
    refresh();
    QWidget::showEvent(event);
}

// The order matters: the pad takes the model's size first, since showOutputs leaves the bars
// untouched while the sizes differ. A new size blanks the drawing; an unchanged one keeps it.
void DrawingView::refresh() {
    const formes::AnnModel& model = bench_.model();
    // A first image refused for its size leaves that size behind, up to 2^31 - 1 a
    // side, while both lists stay empty: no image can have it and the next one sets
    // the size anew, so the pad keeps the picture it has.
    const auto drawable = [](std::int32_t side) {
        // The limit itself passes. A side of 0 does not, so the pad then stays at the size it has,
        // 8 by 8 at the start.
        return side >= 1 && side <= formes::kMaxImageSide;
    };
    if (drawable(model.ShapeWidth) && drawable(model.ShapeHeight))
        pad_->setPictureSize(model.ShapeWidth, model.ShapeHeight);
    showOutputs();
    updateActions();
}

void DrawingView::showOutputs() {
    const formes::AnnModel& model = bench_.model();
    // Tested before the sizes: without classes there is nothing to compute, whatever the pad
    // holds.
    if (model.ClassCount == 0) {
        bars_->setNote(QStringLiteral("aucune classe : le réseau n'a pas de sortie"));
        return;
    }
    const formes::GreyCanvas& canvas = pad_->canvas();
    // ForwardPass receives a bare pointer without a length, so the canvas must have exactly the
    // model's size: reading 28 by 28 pixels from an 8 by 8 canvas would run past its end. The bars
    // keep what they showed.
    if (canvas.width != model.ShapeWidth || canvas.height != model.ShapeHeight) return;
    try {
        const formes::ForwardResult result = formes::ForwardPass(model, canvas.pixels.data());
        QStringList names;
        for (int k = 0; k < model.ClassCount; ++k)
            names << bench_.entryText(formes::ListKind::Classes, k);
        // A runner-up left over from a larger class list, or the winner itself, marks
        // no second row, as in the results list.
        const int runnerUp = formes::SafeRunnerUp(result.runnerUp, result.winner, model.ClassCount);
        const bool runnerUpShown = runnerUp != result.winner;
        // With winner 3, a runner-up of 5 is passed on as 5, while a runner-up of 3 becomes -1 and
        // marks no row.
        bars_->setOutputs(names, result.outputs, result.winner, runnerUpShown ? runnerUp : -1,
                          formes::TiedForFirst(result));
    } catch (const formes::PlatformError& error) {
        // Shown in place of the bars: a box on every stroke would stop the drawing.
        bars_->setNote(QStringLiteral("pas de sortie : ") + QString::fromUtf8(error.what()));
    }
}

// True only when an entry is chosen and its index still lies within its list. After false, list
// and index must not be used: they are either untouched, and so possibly unset, or out of range.
bool DrawingView::selectedEntry(formes::ListKind& list, int& index) const {
    const auto chosen = bench_.chosenEntry();
    if (!chosen) return false;
    list = chosen->list;
    index = chosen->index;
    return index >= 0 && index < bench_.model().Count(list);
}

void DrawingView::updateActions() {
    // The add buttons depend on the run alone, the copy button on the selection alone; list and
    // index below only receive values that are not needed here.
    const bool free = !bench_.autoLearningRunning();
    addToShapes_->setEnabled(free);
    addToClasses_->setEnabled(free);
    formes::ListKind list;
    int index;
    copyEntry_->setEnabled(selectedEntry(list, index));
}

void DrawingView::copySelectedEntry() {
    formes::ListKind list;
    int index;
    // Asked again at the click, because list and index are needed now and must be within the
    // present model.
    if (!selectedEntry(list, index)) return;
    const formes::AnnModel& model = bench_.model();
    // Made at the model's size, so that the PixelCount() bytes copied below fit into it.
    formes::GreyCanvas canvas(model.ShapeWidth, model.ShapeHeight);
    const std::uint8_t* image = model.Image(list, index);
    // The pixels are copied, so drawing on the pad afterwards leaves the model's entry as it was.
    std::copy(image, image + model.PixelCount(), canvas.pixels.begin());
    pad_->setCanvas(std::move(canvas));
    // Called by hand, since setCanvas does not emit edited().
    showOutputs();
}

// The dialog opens at the current folder, or at the home folder before the first choice.
void DrawingView::chooseFolder() {
    guarded(this, bench_.platform(), [this] {
        const QString chosen =
            bench_.platform().chooseFolder(this, folder_.isEmpty() ? QDir::homePath() : folder_);
        // An empty answer keeps the former folder and its label.
        if (chosen.isEmpty()) return;
        // Stored as an absolute path, so a later change of the working directory does not move it.
        // The native separators below are for display only.
        folder_ = QDir(chosen).absolutePath();
        folderLabel_->setText(QStringLiteral("dossier : ") + QDir::toNativeSeparators(folder_));
    });
}

bool DrawingView::askFolder() {
    // The folder chosen once serves the next drawings too, while it is still there.
    if (!folder_.isEmpty() && QFileInfo(folder_).isDir()) return true;
    chooseFolder();
    // chooseFolder returns nothing, so folder_ is tested again: a cancelled choice leaves it empty
    // or at a folder that is gone, and both give false.
    return !folder_.isEmpty() && QFileInfo(folder_).isDir();
}

// The run, the name and the folder are checked in that order before anything is written, so a
// refusal at those steps leaves no file behind. Once the file is written, the import reads it back
// by its path.
void DrawingView::addDrawing(formes::ListKind list) {
    Platform& platform = bench_.platform();
    guarded(this, platform, [&] {
        // Tested here as well as in updateActions, before the user is asked anything.
        if (bench_.autoLearningRunning()) return;
        // Blanks around the name are dropped: "  a " becomes "a", and a name of blanks alone
        // becomes empty and is refused.
        const QString name = name_->text().trimmed();
        if (!IsFileName(name)) {
            platform.showMessage(this, QStringLiteral("nom de fichier invalide"));
            return;
        }
        if (!askFolder()) return;
        // The name is chosen and created in one step, so that a drawing written at
        // the same moment by another window or program is never replaced.
        const formes::GreyCanvas& canvas = pad_->canvas();
        // Folder and name are passed in the file system's own encoding; decodeName below turns the
        // resulting path back the same way, so accented names survive.
        const formes::NewBmpResult written = formes::WriteNewGreyBmp(
            QFile::encodeName(folder_).toStdString(), QFile::encodeName(name).toStdString(),
            canvas.width, canvas.height, canvas.pixels);
        // Both failures end here with a message, before either list is touched.
        if (written.outcome == formes::NewBmpResult::Outcome::AllNamesTaken) {
            platform.showMessage(this, QStringLiteral("trop de fichiers de ce nom"));
            return;
        }
        if (written.outcome == formes::NewBmpResult::Outcome::Refused) {
            platform.showMessage(this, QString::fromUtf8(written.message));
            return;
        }
        const QString path = QFile::decodeName(written.path.c_str());
        // Set before the import, as the file exists from here on even if no entry comes of it. The
        // name is taken from the written path, since a number may have been added to the one
        // typed.
        writtenLabel_->setText(QStringLiteral("écrit : ") + QFileInfo(path).fileName());
        // The count before the import is the index of the first entry appended: with 12 entries
        // the new one is number 12, counted from 0. If the count does not grow, nothing is
        // selected.
        const int added = bench_.model().Count(list);
        bench_.addFiles(list, {path});
        // The new entry is then selected as a click on it selects it: recognised,
        // its outputs in the results list, "apprendre" learning it.
        if (bench_.model().Count(list) > added) bench_.selectEntry(list, added);
    });
}
