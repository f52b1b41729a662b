/*
 * Sets up a table that its caller owns and fills; the row height comes from the font at the time
 * of the call.
 */
#include "runs_table.h"

#include <QHeaderView>
#include <QTableWidget>

void SetUpRunsTable(QTableWidget& table) {
    table.verticalHeader()->hide();
    table.verticalHeader()->setDefaultSectionSize(table.fontMetrics().height() + 6);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(QAbstractItemView::SingleSelection);
    table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    table.horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}
