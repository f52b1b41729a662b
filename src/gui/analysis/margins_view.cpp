/*
 * Lists the verdict on each entry of a snapshot and lets the user sort, filter and pick entries.
 * Data goes from the snapshot to MarginsModel, which keeps it in entry order with a rank beside
 * it, then through a proxy that sorts and filters, then to the table view. Row numbers of the view
 * therefore belong to the proxy and have to go through mapToSource() before they can name an
 * entry. refresh() hands the model each new snapshot and puts the user's selection back, and a
 * click or Enter passes the entry on to Workbench.
 */
#include "margins_view.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>
#include <optional>
#include <utility>

#include "enter_key.h"
#include "guarded.h"
#include "workbench.h"

namespace {

// Shows only the wrong entries when asked to.
class WrongFilter : public QSortFilterProxyModel {
  public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setWrongOnly(bool wrongOnly) {
        wrongOnly_ = wrongOnly;
        // Makes the proxy ask filterAcceptsRow() again for its rows; changing the flag alone would
        // leave the old rows on screen.
        invalidateFilter();
    }

  protected:
    bool filterAcceptsRow(int row, const QModelIndex&) const override {
        if (!wrongOnly_) return true;
        // The cast is unchecked, so this filter may only be placed over a MarginsModel, as the
        // constructor of MarginsView does.
        const auto* model = static_cast<const MarginsModel*>(sourceModel());
        const formes::EntryVerdict* entry = model->entryAt(row);
        return entry && !entry->right;
    }

  private:
    bool wrongOnly_ = false;
};

}  // namespace

void MarginsModel::setSnapshot(SnapshotPtr snapshot) {
    // Snapshot and ranks change together between the two reset calls, so that no view reads new
    // entries with old ranks.
    beginResetModel();
    snapshot_ = std::move(snapshot);
    rank_.clear();
    if (snapshot_) {
        rank_.resize(snapshot_->entries.size());
        const std::vector<std::size_t> order = formes::ClosestCallsFirst(snapshot_->entries);
        // Turns the order round: it lists entries by place, rank_ gives the place by entry. An
        // order of 2, 0, 1 gives entry 2 rank 1, entry 0 rank 2 and entry 1 rank 3.
        for (std::size_t r = 0; r < order.size(); ++r) rank_[order[r]] = int(r) + 1;
    }
    endResetModel();
}

const formes::EntryVerdict* MarginsModel::entryAt(int row) const {
    // Returns null for an absent snapshot and for rows out of range, among them the -1 of an
    // invalid index, so callers can pass a mapped row unchecked. The pointer goes into the
    // snapshot and may not be kept across setSnapshot().
    if (!snapshot_ || row < 0 || row >= int(snapshot_->entries.size())) return nullptr;
    return &snapshot_->entries[std::size_t(row)];
}

int MarginsModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a cell, and cells of a flat table have no children.
    return parent.isValid() || !snapshot_ ? 0 : int(snapshot_->entries.size());
}

int MarginsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MarginsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // The titles follow the order of the Column enum, which indexes them.
    static const char* const kTitles[ColumnCount] = {"n°",       "entrée", "liste", "attendue",
                                                     "gagnante", "2e",     "marge", "verdict"};
    return QString::fromUtf8(kTitles[section]);
}

QVariant MarginsModel::data(const QModelIndex& index, int role) const {
    const formes::EntryVerdict* entry = entryAt(index.row());
    if (!entry) return {};
    const AnalysisSnapshot& s = *snapshot_;
    const bool classes = entry->list == formes::ListKind::Classes;
    if (role == Qt::BackgroundRole)
        return entry->right ? QVariant() : QVariant(QColor(253, 226, 226));
    // Wrong rows get a pale background, so their text is set to black instead of following a theme
    // whose text may be light as well.
    if (role == Qt::ForegroundRole) return entry->right ? QVariant() : QVariant(QColor(Qt::black));
    if (role == Qt::TextAlignmentRole) {
        const bool number = index.column() == Rank || index.column() == Margin;
        return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole && role != kSortRole) return {};
    // The proxy compares the values of kSortRole, so numbers sort as numbers and not as the texts
    // on screen.
    const bool sort = role == kSortRole;
    switch (index.column()) {
        case Rank:
            return rank_[std::size_t(index.row())];
        case Entry:
            return s.entryName(entry->list, entry->index);
        case List:
            // One number holds both list and index, with the classes first: index 3 of the classes
            // gives 3, index 0 of the other list gives 1000000000. This holds while indexes stay
            // below a billion.
            if (sort) return (classes ? 0 : 1'000'000'000) + entry->index;
            return EntryPlaceText(entry->list, entry->index);
        case Expected:
            // Sorting goes by class number, not by name; the two columns after this one do the
            // same.
            return sort ? QVariant(entry->expected) : QVariant(s.className(entry->expected));
        case Winner:
            return sort ? QVariant(entry->winner) : QVariant(s.className(entry->winner));
        case RunnerUp:
            return sort ? QVariant(entry->runnerUp) : QVariant(s.className(entry->runnerUp));
        case Margin:
            // NaN has no order among numbers and would upset the sort, so a missing margin takes
            // the fixed key 2.0. On screen it is a dash, while a margin of 0.25 reads as 25
            // percent.
            if (sort) return std::isnan(entry->margin) ? 2.0 : entry->margin;
            return std::isnan(entry->margin)
                       ? QStringLiteral("–")
                       : LocaleNumber(entry->margin * 100, 2) + QStringLiteral("\u00a0%");
        case Verdict:
            return sort ? QVariant(entry->right) : QVariant(entry->right ? "juste" : "faux");
        default:
            return {};
    }
}

MarginsView::MarginsView(Workbench& bench, QWidget* parent) : AnalysisView(bench, parent) {
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        QStringLiteral("La marge est l'écart entre la sortie de la gagnante et celle de la 2e. "
                       "Les appels les plus serrés viennent d'abord : les erreurs, puis les "
                       "marges les plus petites. Cliquez une ligne pour choisir l'entrée."),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    wrongOnly_ = new QCheckBox(QStringLiteral("seulement les erreurs"), this);
    wrongOnly_->setObjectName(QStringLiteral("cbWrongOnly"));
    layout->addWidget(wrongOnly_);

    model_ = new MarginsModel(this);
    auto* filter = new WrongFilter(this);
    sorted_ = filter;
    sorted_->setSourceModel(model_);
    sorted_->setSortRole(MarginsModel::kSortRole);
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("tblMargins"));
    view_->setModel(sorted_);
    view_->setSortingEnabled(true);
    // Enabling sorting sorts at once by whatever the header indicates, so the starting order is
    // set after it: rank 1, the closest call, on top.
    view_->sortByColumn(MarginsModel::Rank, Qt::AscendingOrder);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->horizontalHeader()->setResizeContentsPrecision(64);
    view_->setWordWrap(false);
    layout->addWidget(view_, 1);
    layout->addLayout(makeButtonRow());

    // The lambda holds the pointer of type WrongFilter, because sorted_ has the base type, which
    // has no setWrongOnly().
    connect(wrongOnly_, &QCheckBox::toggled, this, [filter](bool on) { filter->setWrongOnly(on); });
    connect(view_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        guarded(this, bench_.platform(), [&] { rowClicked(index); });
    });
    OnEnterKey(view_, [this] {
        const QModelIndex current = view_->currentIndex();
        if (current.isValid()) guarded(this, bench_.platform(), [&] { rowClicked(current); });
    });
}

void MarginsView::refresh() {
    const int rowsBefore = model_->rowCount();
    // A reset forgets the chosen row: it is found again by its entry, wherever the new
    // margins sort it, so that live updates do not take it from the user.
    const QModelIndex current = view_->currentIndex();
    // The choice is kept as list and index, by value: a pointer to the old entry could dangle once
    // the model lets go of its snapshot. Without a current row, the mapped row is -1 and nothing
    // is remembered.
    std::optional<std::pair<formes::ListKind, std::int32_t>> chosen;
    if (const formes::EntryVerdict* e = model_->entryAt(sorted_->mapToSource(current).row());
        e && view_->selectionModel()->isRowSelected(current.row()))
        chosen = std::pair(e->list, e->index);
    model_->setSnapshot(snapshot());
    for (int row = 0; chosen && row < model_->rowCount(); ++row) {
        const formes::EntryVerdict* e = model_->entryAt(row);
        if (std::pair(e->list, e->index) != *chosen) continue;
        // Only the column of the old index is still used; its row belongs to the table before the
        // reset.
        const QModelIndex index = sorted_->mapFromSource(model_->index(row, current.column()));
        // The entry may now be filtered out, for instance when it has become right while only
        // errors are shown. The selection then stays empty.
        if (!index.isValid()) break;
        // Where the user scrolled stays: the view does not chase the row.
        view_->setAutoScroll(false);
        view_->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view_->setAutoScroll(true);
        break;
    }
    // Measuring every row's texts would cost a run more than the rest of the view:
    // the widths follow the first rows, and only when the table changes shape.
    if (model_->rowCount() != rowsBefore) view_->resizeColumnsToContents();
}

void MarginsView::rowClicked(const QModelIndex& index) {
    const formes::EntryVerdict* entry = model_->entryAt(sorted_->mapToSource(index).row());
    if (entry) bench_.selectEntry(entry->list, entry->index);
}

QImage MarginsView::picture() const { return WidgetPicture(*view_); }

QList<QStringList> MarginsView::table() const {
    QList<QStringList> rows{{"rang", "entree", "nom", "attendue", "gagnante", "deuxieme",
                             "sortie_gagnante", "sortie_deuxieme", "marge", "juste"}};
    const SnapshotPtr s = snapshot();
    if (!s) return rows;
    // In the order shown.
    for (int r = 0; r < sorted_->rowCount(); ++r) {
        // Going through the proxy gives the export the sort order and the filter of the screen.
        const int row = sorted_->mapToSource(sorted_->index(r, 0)).row();
        // A source row is also a position in the snapshot's entries. This needs the model to hold
        // the same snapshot as snapshot() returns, which refresh() sees to.
        const formes::EntryVerdict& e = s->entries[std::size_t(row)];
        // Classes are written as numbers and the margin as the plain fraction, not in percent;
        // entry 3 of the classes list becomes "c3".
        rows.append(
            {model_->data(model_->index(row, MarginsModel::Rank), Qt::DisplayRole).toString(),
             QStringLiteral("%1%2")
                 .arg(e.list == formes::ListKind::Classes ? "c" : "s")
                 .arg(e.index),
             s->entryName(e.list, e.index), QString::number(e.expected), QString::number(e.winner),
             QString::number(e.runnerUp), ShortestText(e.winnerOutput),
             ShortestText(e.runnerUpOutput), ShortestText(e.margin),
             e.right ? QStringLiteral("true") : QStringLiteral("false")});
    }
    return rows;
}
