#include "results_view.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "analysis_pictures.h"
#include "confusion_matrix.h"
#include "enter_key.h"
#include "guarded.h"
#include "main_window.h"

namespace {

constexpr int kThumbnailFit = 48;
constexpr int kListRole = Qt::UserRole;
constexpr int kIndexRole = Qt::UserRole + 1;

QTableWidgetItem* Cell(const QString& text, Qt::Alignment alignment = Qt::AlignRight) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

ResultsView::ResultsView(TF& main, QWidget* parent) : AnalysisView(main, parent) {
    auto* layout = new QVBoxLayout(this);

    auto* ratesBox = new QGroupBox(QStringLiteral("Taux de reconnaissance"), this);
    auto* grid = new QGridLayout(ratesBox);
    const QString titles[3] = {QStringLiteral("classes :"), QStringLiteral("formes :"),
                               QStringLiteral("toutes les entrées :")};
    const char* names[3] = {"lbRateClasses", "lbRateShapes", "lbRateAll"};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(titles[i], ratesBox), 0, 2 * i);
        rates_[i] = new QLabel(ratesBox);
        rates_[i]->setObjectName(QString::fromLatin1(names[i]));
        QFont bold = rates_[i]->font();
        bold.setBold(true);
        rates_[i]->setFont(bold);
        rates_[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(rates_[i], 0, 2 * i + 1);
    }
    grid->setColumnStretch(6, 1);
    heldOut_ = new QLabel(ratesBox);
    heldOut_->setObjectName(QStringLiteral("lbHeldOut"));
    heldOut_->setWordWrap(true);
    grid->addWidget(heldOut_, 1, 0, 1, 7);
    layout->addWidget(ratesBox);

    auto* setRow = new QHBoxLayout;
    auto* setLabel = new QLabel(QStringLiteral("Entrées comptées :"), this);
    set_ = new QComboBox(this);
    set_->setObjectName(QStringLiteral("cmbEntrySet"));
    set_->addItem(QStringLiteral("toutes"));
    set_->addItem(QStringLiteral("les classes"));
    set_->addItem(QStringLiteral("les formes"));
    setLabel->setBuddy(set_);
    setRow->addWidget(setLabel);
    setRow->addWidget(set_);
    setRow->addStretch(1);
    layout->addLayout(setRow);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    perClass_ = new QTableWidget(0, 4, splitter);
    perClass_->setObjectName(QStringLiteral("tblPerClass"));
    perClass_->setHorizontalHeaderLabels({QStringLiteral("classe"), QStringLiteral("entrées"),
                                          QStringLiteral("justes"), QStringLiteral("taux")});
    perClass_->verticalHeader()->hide();
    perClass_->verticalHeader()->setDefaultSectionSize(perClass_->fontMetrics().height() + 6);
    perClass_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    perClass_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    perClass_->setSelectionBehavior(QAbstractItemView::SelectRows);
    perClass_->setAlternatingRowColors(true);

    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    matrix_ = new ConfusionMatrixWidget(right);
    matrix_->setObjectName(QStringLiteral("confusionMatrix"));
    matrix_->setToolTip(QStringLiteral("Cliquez une case pour voir ses entrées."));
    cellTitle_ = new QLabel(QStringLiteral("Cliquez une case pour voir ses entrées."), right);
    cellTitle_->setObjectName(QStringLiteral("lbCell"));
    thumbnails_ = new QListWidget(right);
    thumbnails_->setObjectName(QStringLiteral("lsbCellEntries"));
    thumbnails_->setViewMode(QListView::IconMode);
    thumbnails_->setResizeMode(QListView::Adjust);
    thumbnails_->setMovement(QListView::Static);
    thumbnails_->setUniformItemSizes(true);
    thumbnails_->setSpacing(4);
    thumbnails_->setToolTip(
        QStringLiteral("Cliquez une entrée pour la choisir dans la fenêtre principale."));
    // Many classes make the matrix taller than a screen at its smallest cells: it
    // scrolls then, and the window's least size does not grow with the classes.
    auto* matrixArea = new QScrollArea(right);
    matrixArea->setObjectName(QStringLiteral("saConfusion"));
    matrixArea->setFrameShape(QFrame::NoFrame);
    matrixArea->setWidgetResizable(true);
    matrixArea->setWidget(matrix_);
    rightLayout->addWidget(matrixArea, 3);
    rightLayout->addWidget(cellTitle_);
    rightLayout->addWidget(thumbnails_, 1);
    splitter->addWidget(perClass_);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 3);
    splitter->setSizes({260, 640});
    layout->addWidget(splitter, 1);
    layout->addLayout(makeButtonRow());

    connect(set_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(matrix_, &ConfusionMatrixWidget::cellClicked, this, &ResultsView::showCell);
    connect(thumbnails_, &QListWidget::itemClicked, this,
            [this] { guarded(this, main_.platform(), [&] { thumbnailClicked(); }); });
    OnEnterKey(thumbnails_,
               [this] { guarded(this, main_.platform(), [&] { thumbnailClicked(); }); });
}

formes::EntrySet ResultsView::entrySet() const {
    switch (set_->currentIndex()) {
        case 1:
            return formes::EntrySet::Classes;
        case 2:
            return formes::EntrySet::Shapes;
        default:
            return formes::EntrySet::All;
    }
}

void ResultsView::refresh() {
    const SnapshotPtr s = snapshot();
    const std::vector<formes::EntryVerdict> none;
    const std::vector<formes::EntryVerdict>& entries = s ? s->entries : none;
    const formes::EntrySet sets[3] = {formes::EntrySet::Classes, formes::EntrySet::Shapes,
                                      formes::EntrySet::All};
    for (int i = 0; i < 3; ++i) {
        const formes::RecognitionRate rate = formes::RateOf(entries, sets[i]);
        rates_[i]->setText(QStringLiteral("%1  (%2 sur %3)")
                               .arg(RateText(rate))
                               .arg(rate.right)
                               .arg(rate.entries));
    }
    if (s && !s->error.isEmpty())
        heldOut_->setText(QStringLiteral("La reconnaissance a échoué : %1").arg(s->error));
    else if (!s || s->model.ShapeCount == 0)
        heldOut_->setText(QStringLiteral("Aucune forme : seules les classes sont comptées."));
    else if (s->shapesInRuns)
        heldOut_->setText(QStringLiteral(
            "« inclure formes » est coché : l'apprentissage automatique apprend aussi les "
            "formes ; leur taux dit ce que le réseau a retenu, pas ce qu'il sait reconnaître "
            "de nouveau."));
    else
        // The box may be ticked and yet unavailable, when the shapes do not make whole groups.
        heldOut_->setText(QStringLiteral(
            "« inclure formes » est décoché ou indisponible : l'apprentissage automatique "
            "n'apprend pas les formes ; leur taux mesure ce que le réseau reconnaît au-delà de "
            "ses prototypes."));

    const int n = s ? s->model.ClassCount : 0;
    const std::vector<formes::RecognitionRate> perClass =
        formes::PerClassRates(entries, n, entrySet());
    const bool reshaped = perClass_->rowCount() != n;
    perClass_->setRowCount(n);
    for (int k = 0; k < n; ++k) {
        const formes::RecognitionRate& rate = perClass[std::size_t(k)];
        perClass_->setItem(k, 0, Cell(s->className(k), Qt::AlignLeft));
        perClass_->setItem(k, 1, Cell(QString::number(rate.entries)));
        perClass_->setItem(k, 2, Cell(QString::number(rate.right)));
        perClass_->setItem(k, 3, Cell(RateText(rate)));
    }
    if (reshaped) {
        perClass_->resizeColumnsToContents();
        perClass_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    matrix_->setMatrix(formes::Confusion(entries, n, entrySet()),
                       s ? s->classNames : QStringList());
    if (cellExpected_ >= 0 && cellExpected_ < n && cellWinner_ < n)
        showCell(cellExpected_, cellWinner_);
    else
        showCell(-1, -1);
}

void ResultsView::showCell(int expected, int winner) {
    cellExpected_ = expected;
    cellWinner_ = winner;
    matrix_->setChosen(expected, winner);
    thumbnails_->clear();
    const SnapshotPtr s = snapshot();
    if (!s || expected < 0 || winner < 0) {
        cellTitle_->setText(QStringLiteral("Cliquez une case pour voir ses entrées."));
        return;
    }
    const formes::AnnModel& model = s->model;
    const std::vector<std::size_t> cell =
        formes::EntriesInCell(s->entries, entrySet(), expected, winner);
    cellTitle_->setText(QStringLiteral("Attendue « %1 », gagnante « %2 » : %3 entrée(s)")
                            .arg(s->className(expected), s->className(winner))
                            .arg(cell.size()));
    const int zoom = WholeZoom(model.ShapeWidth, model.ShapeHeight, kThumbnailFit);
    const QSize icon(model.ShapeWidth * zoom, model.ShapeHeight * zoom);
    thumbnails_->setIconSize(icon);
    for (const std::size_t i : cell) {
        const formes::EntryVerdict& entry = s->entries[i];
        auto* item =
            new QListWidgetItem(PixelIcon(GreyImage(model, model.Image(entry.list, entry.index)),
                                          icon, thumbnails_->devicePixelRatioF()),
                                s->entryName(entry.list, entry.index));
        item->setData(kListRole, int(entry.list));
        item->setData(kIndexRole, entry.index);
        item->setToolTip(QStringLiteral("%1 n° %2")
                             .arg(entry.list == formes::ListKind::Classes ? "classe" : "forme")
                             .arg(entry.index));
        thumbnails_->addItem(item);
    }
}

void ResultsView::thumbnailClicked() {
    const QListWidgetItem* item = thumbnails_->currentItem();
    if (!item) return;
    main_.selectEntry(formes::ListKind(item->data(kListRole).toInt()),
                      item->data(kIndexRole).toInt());
}

QImage ResultsView::picture() const { return WidgetPicture(*matrix_); }

QList<QStringList> ResultsView::table() const {
    const SnapshotPtr s = snapshot();
    QStringList header{QStringLiteral("attendue \\ gagnante")};
    if (!s) return {header};
    const int n = s->model.ClassCount;
    for (int k = 0; k < n; ++k) header << s->className(k);
    header << QStringLiteral("entrées") << QStringLiteral("justes") << QStringLiteral("taux");
    QList<QStringList> rows{header};
    const formes::ConfusionMatrix counts = formes::Confusion(s->entries, n, entrySet());
    const std::vector<formes::RecognitionRate> perClass =
        formes::PerClassRates(s->entries, n, entrySet());
    for (int e = 0; e < n; ++e) {
        QStringList row{s->className(e)};
        for (int w = 0; w < n; ++w) row << QString::number(counts[std::size_t(e)][std::size_t(w)]);
        const formes::RecognitionRate& rate = perClass[std::size_t(e)];
        const std::optional<double> r = rate.Rate();
        row << QString::number(rate.entries) << QString::number(rate.right)
            << (r ? ShortestText(*r) : QString());
        rows << row;
    }
    return rows;
}
