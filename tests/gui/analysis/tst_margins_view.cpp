// "Marges": a row selects its entry, a chosen row stays on its entry through updates, the
// headers sort.

#include "analysis_fixture.h"

class MarginsViewTest : public QObject {
    Q_OBJECT

  private slots:
    // A click on a Marges row, or Enter on it, selects its entry in the main window
    // as a click in its list does: the first row (the closest call) and another.
    void aMarginRowSelectsItsEntry_data() {
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<int>("row");
        QTest::newRow("click on the closest call") << false << 0;
        QTest::newRow("Enter on the third row") << true << 2;
    }

    void aMarginRowSelectsItsEntry() {
        QFETCH(bool, byEnter);
        QFETCH(int, row);
        Fixture f;
        AnalysisWindow* analysis = f.open();
        analysis->tabs()->setCurrentWidget(analysis->marginsView());
        QTableView* table = analysis->marginsView()->view();
        const MarginRow entry = MarginEntryAt(table, row);
        if (byEnter) {
            table->setCurrentIndex(table->model()->index(row, MarginsModel::Entry));
            QTest::keyClick(table, Qt::Key_Return);
        } else {
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                              table->visualRect(table->model()->index(row, 1)).center());
        }
        QCOMPARE(f.h.list(entry.isClass ? "lsbLearn" : "lsbTest")->currentRow(), entry.index);
        QCOMPARE(f.h.window->lastListClicked(), entry.isClass ? 0 : 1);
        QVERIFY(f.h.button("btnLearn")->isEnabled());
    }

    // The row a user chose stays chosen, on its entry, while new weights move the rows:
    // a learning step of the chosen entry, and new weights for the whole network.
    void aChosenMarginRowStaysOnItsEntryThroughUpdates() {
        Fixture f;
        AnalysisWindow* analysis = f.open();
        analysis->tabs()->setCurrentWidget(analysis->marginsView());
        QTableView* table = analysis->marginsView()->view();
        const int row = table->model()->rowCount() - 2;
        const QString label = table->model()->index(row, MarginsModel::List).data().toString();
        // Three rows tall: the chosen row is out of sight once the user scrolls back up.
        table->setFixedHeight(table->horizontalHeader()->height() + 3 * table->rowHeight(0) +
                              2 * table->frameWidth());
        table->scrollTo(table->model()->index(row, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(row, 1)).center());
        table->scrollToTop();
        for (const char* button : {"btnLearn", "btnInitialize"}) {
            const quint64 serial = analysis->feed()->latest()->serial;
            QTest::mouseClick(f.h.button(button), Qt::LeftButton);
            QTRY_VERIFY(analysis->feed()->latest()->serial > serial);
            Fixture::settle(analysis);
            const QModelIndexList chosen =
                table->selectionModel()->selectedRows(MarginsModel::List);
            QCOMPARE(chosen.size(), 1);
            QCOMPARE(chosen.first().data().toString(), label);
            QCOMPARE(table->currentIndex().row(), chosen.first().row());
            QCOMPARE(table->verticalScrollBar()->value(), 0);  // the view did not chase it
        }
    }

    // The closest calls come first (the wrong entries, then the smallest margins); a
    // click on a header sorts by that column's values, margins as numbers ("10,00 %"
    // after "9,00 %"), and a second click reverses the order.
    void theMarginsSortByTheirHeaders() {
        Fixture f;
        AnalysisWindow* analysis = f.open();
        analysis->tabs()->setCurrentWidget(analysis->marginsView());
        QTableView* table = analysis->marginsView()->view();
        const SnapshotPtr s = analysis->feed()->latest();
        const auto entryOfRow = [&](int row) {
            const MarginRow entry = MarginEntryAt(table, row);
            return s->entries[std::size_t(entry.isClass ? entry.index : 3 + entry.index)];
        };
        const int rows = table->model()->rowCount();
        QCOMPARE(rows, 9);
        const auto firstOrder = [&] {
            std::vector<std::size_t> order;
            for (int row = 0; row < rows; ++row) {
                const formes::EntryVerdict e = entryOfRow(row);
                order.push_back(
                    std::size_t(e.list == formes::ListKind::Classes ? e.index : 3 + e.index));
            }
            return order;
        };
        QVERIFY(firstOrder() == formes::ClosestCallsFirst(s->entries));

        QHeaderView* header = table->horizontalHeader();
        const auto clickHeader = [&](int column) {
            QTest::mouseClick(
                header->viewport(), Qt::LeftButton, {},
                QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                       header->height() / 2));
        };
        clickHeader(MarginsModel::Margin);
        const Qt::SortOrder first = header->sortIndicatorOrder();
        for (int round = 0; round < 2; ++round) {
            const bool ascending = header->sortIndicatorOrder() == Qt::AscendingOrder;
            for (int row = 1; row < rows; ++row) {
                const double previous = entryOfRow(row - 1).margin;
                const double next = entryOfRow(row).margin;
                QVERIFY2(
                    ascending ? previous <= next : previous >= next,
                    qPrintable(
                        QStringLiteral("row %1: %2 then %3").arg(row).arg(previous).arg(next)));
            }
            clickHeader(MarginsModel::Margin);
        }
        QVERIFY(header->sortIndicatorOrder() == first);
        // Back to the closest calls first by their rank.
        for (int clicks = 0; clicks < 2 && (header->sortIndicatorSection() != MarginsModel::Rank ||
                                            header->sortIndicatorOrder() != Qt::AscendingOrder);
             ++clicks)
            clickHeader(MarginsModel::Rank);
        QVERIFY(firstOrder() == formes::ClosestCallsFirst(s->entries));
    }
};

FORMES_GUI_TEST_MAIN(MarginsViewTest)
#include "tst_margins_view.moc"
