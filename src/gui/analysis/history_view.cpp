/*
 * Shows the points of the history as a table in which the user can go back and forth. The
 * constructor builds the widgets and ties them to the signals of Workbench: a changed history
 * makes reload() read everything again, a changed network only refreshes the current row. Undo,
 * redo and jump just ask Workbench to move; the table follows when historyChanged arrives.
 * updateActions() works out the state of the three buttons from the history, the selected row and
 * the automatic run. A row's number is also its point's number, on which selection, jump and
 * export rely.
 */
#include "history_view.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "enter_key.h"
#include "guarded.h"
#include "history_table.h"
#include "workbench.h"

namespace {

// 256 Mo, 12,5 Mo, 40 Ko: one decimal where it says something.
QString DataSize(std::size_t bytes) {
    const double megabytes = double(bytes) / (1024.0 * 1024.0);
    if (megabytes >= 1) {
        // A whole number of megabytes drops its decimal: 268435456 bytes give "256 Mo", while
        // 13107200 bytes leave a remainder and, in a French locale, give "12,5 Mo".
        const bool whole = bytes % (std::size_t(1) << 20) == 0;
        return QLocale().toString(megabytes, 'f', whole ? 0 : 1) + QStringLiteral(" Mo");
    }
    // Rounds up to the next kilobyte, so that one byte counts as 1 Ko and only zero bytes give 0
    // Ko.
    return QLocale().toString(double((bytes + 1023) / 1024), 'f', 0) + QStringLiteral(" Ko");
}

}  // namespace

HistoryView::HistoryView(Workbench& bench, QWidget* parent)
    : QWidget(parent), ExportableView(*this, bench.platform()), bench_(bench) {
    setObjectName(QStringLiteral("HistoryView"));
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("lbHistoryNote"));
    note_->setWordWrap(true);
    note_->hide();

    rows_ = new HistoryTable(bench, this);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("tableHistory"));
    // The model has to be set before the per-column header calls below, which need existing
    // sections, and before selectionModel() is connected, since setting a model gives the view a
    // new selection model.
    table_->setModel(rows_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    // Rows of one height, so that a long history scrolls without measuring each row.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    // The time and the figures as wide as their texts, what changed in the rest: a
    // long "quoi" loses its middle, its tooltip holds it whole.
    QHeaderView* header = table_->horizontalHeader();
    // This call sets the mode of every section, so the exceptions for two columns must come after
    // it.
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(HistoryTable::What, QHeaderView::Stretch);
    header->setSectionResizeMode(HistoryTable::Mark, QHeaderView::Fixed);
    // Times and figures have one width or nearly: a few rows measure them, however
    // long the history (the current row's figures change at every learning step).
    header->setResizeContentsPrecision(100);
    table_->setColumnWidth(HistoryTable::Mark, 24);
    table_->setTextElideMode(Qt::ElideMiddle);
    table_->setWordWrap(false);
    OnEnterKey(table_, [this] { jumpToSelected(); });  // as a double click does

    undo_ = new QPushButton(QStringLiteral("annuler"), this);
    undo_->setObjectName(QStringLiteral("btnHistoryUndo"));
    undo_->setToolTip(QStringLiteral("Ctrl+Z dans la fenêtre principale"));
    redo_ = new QPushButton(QStringLiteral("rétablir"), this);
    redo_->setObjectName(QStringLiteral("btnHistoryRedo"));
    redo_->setToolTip(QStringLiteral("Ctrl+Maj+Z ou Ctrl+Y dans la fenêtre principale"));
    jump_ = new QPushButton(QStringLiteral("aller à ce point"), this);
    jump_->setObjectName(QStringLiteral("btnHistoryJump"));
    memory_ = new QLabel(this);
    memory_->setObjectName(QStringLiteral("lbHistoryMemory"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(undo_);
    buttons->addWidget(redo_);
    buttons->addWidget(jump_);
    buttons->addStretch();
    addExportButtons(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note_);
    layout->addWidget(table_);
    // On a line of its own, so that the row of buttons leaves the window as narrow as
    // the other views do.
    layout->addWidget(memory_, 0, Qt::AlignRight);
    layout->addLayout(buttons);

    // The handler only asks for the move. Workbench's historyChanged signal brings the new state
    // back through reload().
    connect(undo_, &QPushButton::clicked, this, [this] { act([this] { bench_.undoChange(); }); });
    connect(redo_, &QPushButton::clicked, this, [this] { act([this] { bench_.redoChange(); }); });
    connect(jump_, &QPushButton::clicked, this, &HistoryView::jumpToSelected);
    connect(table_, &QTableView::doubleClicked, this, &HistoryView::jumpToSelected);
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &HistoryView::updateActions);

    connect(&bench_, &Workbench::historyChanged, this, &HistoryView::reload);
    // The current point's figures are the main window's: they change with it.
    connect(&bench_, &Workbench::networkChanged, this, [this] { rows_->refreshCurrent(); });
    connect(&bench_, &Workbench::autoRunStarted, this, &HistoryView::updateActions);
    // The run's end changes both the figures of the current point and what the buttons allow.
    connect(&bench_, &Workbench::autoRunFinished, this, [this] {
        rows_->refreshCurrent();
        updateActions();
    });
    // First fill. It writes to the labels and buttons and selects a row, so it comes once all of
    // them exist.
    reload();
}

// Passes one user action to guarded(), with this widget as the place it came from. The template is
// defined here because its callers are all in this source file.
template <class Action>
void HistoryView::act(Action&& action) {
    guarded(this, bench_.platform(), std::forward<Action>(action));
}

void HistoryView::jumpToSelected() {
    const int row = selectedRow();
    // Without a selection the row is -1, which the cast to std::size_t would turn into a huge
    // point number.
    if (row >= 0) act([&] { bench_.jumpToPoint(std::size_t(row)); });
}

QImage HistoryView::picture() const { return WidgetPicture(*table_); }

QList<QStringList> HistoryView::table() const {
    // The titles must keep the order of the fields below: the row number, the six model columns
    // from What to RunnerUpGapMin, then the flag that stands in for the Mark column.
    QList<QStringList> rows{{"point", "quoi", "quand", "trouve_moy", "ecart_moy", "ecart2_moy",
                             "ecart2_min", "courant"}};
    for (int row = 0; row < rows_->rowCount(); ++row) {
        // Points are numbered from 0 here, the same number that jumpToPoint() takes.
        QStringList fields{QString::number(row)};
        for (int column = HistoryTable::What; column < HistoryTable::ColumnCount; ++column)
            fields << rows_->index(row, column).data().toString();
        fields << (std::size_t(row) == bench_.history().current() ? QStringLiteral("true")
                                                                  : QStringLiteral("false"));
        rows << fields;
    }
    return rows;
}

int HistoryView::selectedRow() const {
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    // Single selection leaves at most one row; -1 tells the callers that there is none.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void HistoryView::reload() {
    // The model is brought up to date first: index() gives an invalid index for a row the model
    // does not count yet, and nothing would be selected below.
    rows_->reload();
    const formes::History& history = bench_.history();
    if (history.size() > 0) {
        const QModelIndex current = rows_->index(int(history.current()), HistoryTable::What);
        // The selection goes back to the current point after each reload, whatever row the user
        // had chosen. If that changes the selection, updateActions() also runs through the
        // selectionChanged signal.
        table_->selectionModel()->select(
            current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        table_->scrollTo(current);
    }
    if (history.note().empty()) {
        note_->hide();
    } else {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            history.noteTime().time_since_epoch());
        // Both texts go into one arg() call, so a "%1" inside the note itself is not taken for a
        // place to fill.
        note_->setText(QStringLiteral("%1 : %2").arg(
            QDateTime::fromMSecsSinceEpoch(ms.count()).toString(QStringLiteral("HH:mm:ss")),
            QString::fromStdString(history.note())));
        note_->show();
    }
    showMemory();
    updateActions();
}

void HistoryView::showMemory() {
    const formes::History& history = bench_.history();
    QString text = QStringLiteral("mémoire : %1 sur %2")
                       .arg(DataSize(history.bytesUsed()), DataSize(history.cap()));
    // The count of removed points is added only once there are some, so a short history shows just
    // its size and its cap.
    if (history.droppedCount() > 0)
        text += QStringLiteral(" (%1 points plus anciens retirés)").arg(history.droppedCount());
    memory_->setText(text);
}

// Called after a reload, on a new selection and at both ends of an automatic run, the events that
// can change its conditions.
void HistoryView::updateActions() {
    const formes::History& history = bench_.history();
    const bool idle = !bench_.autoLearningRunning();
    const int row = selectedRow();
    undo_->setEnabled(idle && history.canUndo());
    redo_->setEnabled(idle && history.canRedo());
    // Jumping to the current point would do nothing, so its row leaves the button off. With point
    // 4 current, selecting row 4 disables it and selecting row 1 enables it. The test for a
    // negative row must stay ahead of the cast.
    jump_->setEnabled(idle && row >= 0 && std::size_t(row) != history.current());
}
