/*
 * Scores a snapshot of the network's verdicts and shows where they went wrong. refresh() sets the
 * rates, the per-class table and the matrix from one snapshot, then hands the remembered cell to
 * showCell(), which lists that cell's entries as thumbnails. The set chosen in the combo box
 * filters the table, the matrix, the thumbnails and the exported rows through entrySet(); the
 * three rates at the top ignore it. A thumbnail carries its entry's list and index, which
 * thumbnailClicked() passes to the workbench. cellExpected_ and cellWinner_ hold the chosen cell
 * between refreshes, with -1 for none.
 */
#include "results_view.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "analysis_pictures.h"
#include "confusion_matrix.h"
#include "enter_key.h"
#include "flow_layout.h"
#include "guarded.h"
#include "workbench.h"

namespace {

constexpr int kThumbnailFit = 48;
constexpr int kCellTitleNameLetters = 16;
// A thumbnail stores its entry's list under kListRole and its index in that list under kIndexRole,
// since its own position among the thumbnails says nothing of the entry's place in the model.
constexpr int kListRole = Qt::UserRole;
constexpr int kIndexRole = Qt::UserRole + 1;

// The item has no owner until setItem() gives it to the table, which deletes the item it replaces;
// refresh() can therefore set new cells over old ones. Leaving out Qt::ItemIsEditable keeps the
// cell read-only.
QTableWidgetItem* Cell(const QString& text, Qt::Alignment alignment = Qt::AlignRight) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

ResultsView::ResultsView(Workbench& bench, QWidget* parent) : AnalysisView(bench, parent) {
    auto* layout = new QVBoxLayout(this);

    auto* ratesBox = new QGroupBox(QStringLiteral("Taux de reconnaissance"), this);
    auto* ratesLayout = new QVBoxLayout(ratesBox);
    // The three rates on one line where the window is wide enough, else one under
    // the other: the line must not set the window's least width.
    auto* ratesFlow = new FlowLayout(24, 2);
    const QString titles[3] = {QStringLiteral("classes :"), QStringLiteral("formes :"),
                               QStringLiteral("toutes les entrées :")};
    const char* names[3] = {"lbRateClasses", "lbRateShapes", "lbRateAll"};
    for (int i = 0; i < 3; ++i) {
        // A title and its figures stay together on one row.
        auto* pair = new QWidget(ratesBox);
        auto* pairLayout = new QHBoxLayout(pair);
        pairLayout->setContentsMargins(0, 0, 0, 0);
        pairLayout->addWidget(new QLabel(titles[i], pair));
        rates_[i] = new QLabel(pair);
        rates_[i]->setObjectName(QString::fromLatin1(names[i]));
        QFont bold = rates_[i]->font();
        bold.setBold(true);
        rates_[i]->setFont(bold);
        rates_[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        pairLayout->addWidget(rates_[i]);
        ratesFlow->addWidget(pair);
    }
    ratesLayout->addLayout(ratesFlow);
    baseline_ = new QLabel(ratesBox);
    baseline_->setObjectName(QStringLiteral("lbBaseline"));
    baseline_->setWordWrap(true);
    baseline_->setToolTip(QStringLiteral(
        "Sans apprentissage : chaque entrée va à la classe dont l'image est la plus proche "
        "(somme des carrés des écarts de gris). Un réseau qui ne fait pas mieux a peu appris."));
    ratesLayout->addWidget(baseline_);
    heldOut_ = new QLabel(ratesBox);
    heldOut_->setObjectName(QStringLiteral("lbHeldOut"));
    heldOut_->setWordWrap(true);
    ratesLayout->addWidget(heldOut_);
    layout->addWidget(ratesBox);

    auto* setRow = new QHBoxLayout;
    auto* setLabel = new QLabel(QStringLiteral("Entrées comptées :"), this);
    set_ = new QComboBox(this);
    set_->setObjectName(QStringLiteral("cmbEntrySet"));
    // The order of these items is a contract with entrySet(), which maps index 1 to the classes,
    // index 2 to the shapes and any other index to all entries; change both together.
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
    // A name too long for its column loses its middle, where names of one family
    // differ least; its tooltip holds it whole.
    perClass_->setTextElideMode(Qt::ElideMiddle);
    perClass_->setWordWrap(false);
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
    cellTitle_->setWordWrap(true);  // two long names must not widen the window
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
    // Both panes already have the splitter as parent; adding them here fixes their order, table at
    // index 0 and matrix at index 1, which the stretch factors and the sizes rely on.
    splitter->addWidget(perClass_);
    splitter->addWidget(right);
    splitter->setChildrenCollapsible(false);
    splitter_ = splitter;
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 3);
    splitter->setSizes({260, 640});
    layout->addWidget(splitter, 1);
    layout->addLayout(makeButtonRow());

    // Connected only now that every widget exists: the combo box goes from index -1 to 0 when its
    // first item is added, and an earlier connection would have run refresh() on a half-built
    // page.
    connect(set_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(matrix_, &ConfusionMatrixWidget::cellClicked, this, &ResultsView::showCell);
    connect(thumbnails_, &QListWidget::itemClicked, this,
            [this] { guarded(this, bench_.platform(), [&] { thumbnailClicked(); }); });
    OnEnterKey(thumbnails_,
               [this] { guarded(this, bench_.platform(), [&] { thumbnailClicked(); }); });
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

// With no snapshot the entries are an empty list and n is 0: the rates are counted over nothing,
// the table loses its rows, and the loop below never touches the null pointer.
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
    // The baseline is rated over the same three sets as the network, so its figures compare one by
    // one with the rates above.
    if (s && s->baseline && !s->baseline->empty()) {
        QStringList parts;
        const QString titles[3] = {QStringLiteral("classes"), QStringLiteral("formes"),
                                   QStringLiteral("toutes")};
        for (int i = 0; i < 3; ++i)
            parts << QStringLiteral("%1 %2").arg(titles[i],
                                                 RateText(formes::RateOf(*s->baseline, sets[i])));
        baseline_->setText(QStringLiteral("Prototype le plus proche, sans apprentissage : %1")
                               .arg(parts.join(QStringLiteral(", "))));
    } else {
        baseline_->clear();
    }
    // The order of the cases matters: a failure is told before anything else, and the absence of
    // shapes before the two remarks on the shapes' rate, which would then have nothing to speak
    // of.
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
    // Columns are fitted again only when the number of classes or of entries changes. With 10
    // classes and 200 entries both times, a refresh leaves the widths alone, and with them a
    // splitter the user has moved.
    const bool reshaped = perClass_->rowCount() != n || entries.size() != countedEntries_;
    countedEntries_ = entries.size();
    perClass_->setRowCount(n);
    for (int k = 0; k < n; ++k) {
        const formes::RecognitionRate& rate = perClass[std::size_t(k)];
        QTableWidgetItem* name = Cell(s->className(k), Qt::AlignLeft);
        name->setToolTip(s->className(k));
        perClass_->setItem(k, 0, name);
        perClass_->setItem(k, 1, Cell(QString::number(rate.entries)));
        perClass_->setItem(k, 2, Cell(QString::number(rate.right)));
        perClass_->setItem(k, 3, Cell(RateText(rate)));
    }
    // Must come after the rows are filled: the fitting reads the item of column 0 in each row, and
    // item() gives null for a cell never set.
    if (reshaped) fitPerClassColumns();
    matrix_->setMatrix(formes::Confusion(entries, n, entrySet()),
                       s ? s->classNames : QStringList());
    // The chosen cell survives a refresh while both its classes exist: with expected 2 and winner
    // 5, a model cut to 5 classes fails 5 < 5 and the choice is dropped. Either way showCell()
    // runs, so the thumbnails follow the new verdicts and the chosen set.
    if (cellExpected_ >= 0 && cellExpected_ < n && cellWinner_ < n)
        showCell(cellExpected_, cellWinner_);
    else
        showCell(-1, -1);
}

// Works in two steps: a minimum width for the table, set in every case, then a share of the
// splitter's width, given only if the splitter already has one.
void ResultsView::fitPerClassColumns() {
    // Measured when the table changes shape, not at every reading of a run: the
    // counts' widths follow the number of entries, the rates' never pass "100,0 %".
    QHeaderView* header = perClass_->horizontalHeader();
    const QFontMetrics metrics = perClass_->fontMetrics();
    const int padding = 2 * perClass_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
    int numbers = 0;
    for (int column = 1; column < perClass_->columnCount(); ++column) {
        perClass_->resizeColumnToContents(column);
        if (column == 3)
            perClass_->setColumnWidth(
                column, std::max(perClass_->columnWidth(column),
                                 metrics.horizontalAdvance(RateText({1, 1})) + padding));
        numbers += perClass_->columnWidth(column);
    }
    int widestName = 0;
    for (int row = 0; row < perClass_->rowCount(); ++row)
        widestName =
            std::max(widestName, metrics.horizontalAdvance(perClass_->item(row, 0)->text()));
    const int names = std::max(header->sectionSizeHint(0), widestName + padding);
    // At the least: the header, and about ten letters of a name.
    const int leastNames = std::max(header->sectionSizeHint(0),
                                    std::min(names, metrics.averageCharWidth() * 10 + padding));
    // The width that the cells cannot use: the frame on both sides, and a vertical scroll bar,
    // counted even while hidden so that its appearance takes nothing from the columns.
    const int chrome =
        2 * perClass_->frameWidth() + perClass_->verticalScrollBar()->sizeHint().width();
    perClass_->setMinimumWidth(chrome + numbers + leastNames);
    // Every name whole when half the room allows.
    const int room = splitter_->width() - splitter_->handleWidth();
    if (room <= 0) return;
    // std::clamp needs a lower bound no greater than the upper one, hence the std::max in the
    // latter. With room 1000, a minimum of 300 and 620 asked for, the table gets 500; with room
    // 500, both bounds are 300 and it gets 300.
    const int wanted = std::clamp(chrome + numbers + names, perClass_->minimumWidth(),
                                  std::max(perClass_->minimumWidth(), room / 2));
    splitter_->setSizes({wanted, room - wanted});
}

// The cell is remembered before the snapshot is looked for, so a cell set while there is none
// appears at the next refresh() if that one has a snapshot. A negative class means no cell: the
// thumbnails are emptied and the title goes back to its hint.
void ResultsView::showCell(int expected, int winner) {
    cellExpected_ = expected;
    cellWinner_ = winner;
    matrix_->setChosen(expected, winner);
    thumbnails_->clear();
    const SnapshotPtr s = snapshot();
    if (!s || expected < 0 || winner < 0) {
        cellTitle_->setText(QStringLiteral("Cliquez une case pour voir ses entrées."));
        cellTitle_->setToolTip(QString());
        return;
    }
    const formes::AnnModel& model = s->model;
    const std::vector<std::size_t> cell =
        formes::EntriesInCell(s->entries, entrySet(), expected, winner);
    // Each name in a dozen letters or so, whole in the tooltip: two long names took
    // four lines from the matrix.
    const QFontMetrics metrics = cellTitle_->fontMetrics();
    const auto shortName = [&](int k) {
        return metrics.elidedText(s->className(k), Qt::ElideMiddle,
                                  metrics.averageCharWidth() * kCellTitleNameLetters);
    };
    const QString counted = QStringLiteral(" : %1 entrée(s)").arg(cell.size());
    const QString title = QStringLiteral("Attendue « %1 », gagnante « %2 »");
    // Both names go in through one arg() call, which fills the two places in a single pass, so a
    // class name holding "%2" is shown as written. The count is appended afterwards for the same
    // reason.
    cellTitle_->setText(title.arg(shortName(expected), shortName(winner)) + counted);
    cellTitle_->setToolTip(title.arg(s->className(expected), s->className(winner)) + counted);
    // One whole zoom for width and height keeps the shape's proportions: at zoom 4, a shape of 10
    // by 12 gets an icon of 40 by 48.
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
        item->setToolTip(QStringLiteral("« %1 », %2")
                             .arg(s->entryName(entry.list, entry.index),
                                  EntryPlaceText(entry.list, entry.index)));
        thumbnails_->addItem(item);
    }
}

// Serves both the click and the Enter key, which brings no item with it; hence the current item is
// read, and it is null when nothing is chosen, as in an empty list.
void ResultsView::thumbnailClicked() {
    const QListWidgetItem* item = thumbnails_->currentItem();
    if (!item) return;
    bench_.selectEntry(formes::ListKind(item->data(kListRole).toInt()),
                       item->data(kIndexRole).toInt());
}

// The picture is the matrix alone, without the rates, the per-class table or the thumbnails.
QImage ResultsView::picture() const { return WidgetPicture(*matrix_); }

// Counts again from the snapshot with the chosen set, as refresh() does, and does not read the
// widgets. Each expected class gives a row under the header: with 3 classes, 4 rows of 7 columns
// (name, 3 counts, entries, right, rate). Without a snapshot, only the header's first cell is
// returned.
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
        // When there is no rate to give, the cell stays blank, which keeps it apart from a rate of
        // zero.
        const std::optional<double> r = rate.Rate();
        row << QString::number(rate.entries) << QString::number(rate.right)
            << (r ? ShortestText(*r) : QString());
        rows << row;
    }
    return rows;
}
