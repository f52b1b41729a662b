// The main window's look: the fonts, rows and colours of its controls, set once as
// it is made, on the program's shared look (app_look.h).

#include "app_look.h"
#include "list_delegates.h"
#include "main_window.h"
#include "ui_main_window.h"

namespace {

// Rows of the class and shape lists, and the results list beside the class list.
constexpr int kListRowHeight = 13;

}  // namespace

void TF::applyLook() {
    QFont learnFont = ui->btnLearn->font();
    learnFont.setPixelSize(13);
    ui->btnLearn->setFont(learnFont);
    for (QWidget* list : {static_cast<QWidget*>(ui->lsbLearn), static_cast<QWidget*>(ui->lsbTest),
                          static_cast<QWidget*>(ui->cmbLearn)})
        list->setFont(ListFont());
    QFont resultsFont = ListFont();
    resultsFont.setBold(true);
    ui->lsbResults->setFont(resultsFont);

    for (QListWidget* list : {ui->lsbLearn, ui->lsbTest}) {
        list->setItemDelegate(new FixedRowDelegate(kListRowHeight, list));
        list->setUniformItemSizes(true);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        // Long names are cut at the right edge: a horizontal scroll bar would shorten
        // the class list's view and put its rows out of line with the results.
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    ui->lsbResults->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->lsbResults->setUniformItemSizes(true);
    ui->lsbResults->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->lsbResults->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    KeepColourWhenDisabled(*ui->lsbResults, QPalette::Base);

    // The four figures are display only, yet must stay readable: unavailable fields
    // draw grey text on grey (1.6:1), so theirs keeps the normal text colour.
    for (QLineEdit* figure : {ui->edResEval1, ui->edResEval2, ui->edResEval3, ui->edResEval4})
        KeepColourWhenDisabled(*figure, QPalette::Text);

    // The preview's frame and the help/quit box stand on the workspace grey; the
    // frame's plain box is drawn in black. (A style sheet would give the same pixels,
    // at the price of Qt's style sheet machinery at every start.)
    StandOnWorkspace(*ui->Panel13);
    StandOnWorkspace(*ui->Shape1);
    QPalette frame = ui->Shape1->palette();
    frame.setColor(QPalette::WindowText, Qt::black);
    ui->Shape1->setPalette(frame);

    for (QLabel* label : {ui->Label3, ui->Label1, ui->Label2, ui->Label7, ui->Label11, ui->Label9,
                          ui->Label13, ui->lbSize, ui->Label12, ui->Label14})
        label->adjustSize();
}
