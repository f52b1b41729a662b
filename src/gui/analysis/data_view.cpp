/*
 * Lets the user pick a labelled data set, shows how its examples would be spread over the classes,
 * and hands it to the workbench for import. Both pickers end in read(), which clears the view,
 * loads the set and calls showCounts() to fill the table and summary. The loaded set and its
 * source are kept together: a new prototype choice reads the source again, while a new cap only
 * plans again from the set in memory. Table, export and import each compute the arrangement from
 * that set and the current cap, so they agree. Import stays disabled without a set or during an
 * automatic run.
 */
#include "data_view.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <limits>

#include "guarded.h"
#include "idx_file.h"
#include "platform/platform.h"
#include "workbench.h"

namespace {

// The item has no owner until setItem() hands it to the table, which then deletes it. Vertical
// centring is added here, so callers pass only the horizontal alignment.
QTableWidgetItem* Cell(const QString& text, Qt::Alignment alignment = Qt::AlignRight) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    return item;
}

// Written with the locale's digit grouping, for display; table() uses plain digits instead.
QString Count(std::int64_t n) { return QLocale().toString(qlonglong(n)); }

std::string Native(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Which of two chosen IDX files holds the labels: the one whose magic number says so
// whatever its name, else (a file the kinds do not tell apart) the one named so
// (train-labels-idx1-ubyte.gz), else the second.
bool LabelsFirst(const QString& first, const QString& second) {
    // Either kind may be empty when the header does not settle it, so one recognised file is
    // enough to place the other: an unknown first file beside a second one marked Images is taken
    // as the labels.
    const std::optional<formes::IdxKind> kinds[] = {formes::ReadIdxKind(Native(first)),
                                                    formes::ReadIdxKind(Native(second))};
    if (kinds[0] != kinds[1]) {
        if (kinds[0] == formes::IdxKind::Labels || kinds[1] == formes::IdxKind::Images) return true;
        if (kinds[0] == formes::IdxKind::Images || kinds[1] == formes::IdxKind::Labels)
            return false;
    }
    // Reached when the kinds are equal, for instance both unknown. A first file without "label" in
    // its name gives false, which leaves the chosen order as it is.
    return QFileInfo(first).fileName().contains(QStringLiteral("label"), Qt::CaseInsensitive);
}

}  // namespace

QString DataView::Source::name() const {
    return folder.isEmpty() ? QFileInfo(images).fileName() : QFileInfo(folder).fileName();
}

DataView::DataView(Workbench& bench, QWidget* parent)
    : QWidget(parent), ExportableView(*this, bench.platform()), bench_(bench) {
    setObjectName(QStringLiteral("DataView"));
    folder_ = new QPushButton(QStringLiteral("dossier de classes…"));
    folder_->setObjectName(QStringLiteral("btnDataFolder"));
    folder_->setToolTip(QStringLiteral(
        "un dossier qui contient un sous-dossier par classe ; l'image de la classe est "
        "classe.bmp ou classe.png, sinon la première image du dossier"));
    idx_ = new QPushButton(QStringLiteral("fichiers MNIST (IDX)…"));
    idx_->setObjectName(QStringLiteral("btnDataIdx"));
    idx_->setToolTip(QStringLiteral(
        "les deux fichiers, images et étiquettes, dans l'ordre qu'on voudra (leur en-tête "
        "les distingue), compressés en gzip ou non"));
    // The order of the two entries matters: prototype() tells them apart by index.
    prototype_ = new QComboBox;
    prototype_->setObjectName(QStringLiteral("cmbDataPrototype"));
    prototype_->addItem(QStringLiteral("classe.bmp ou la première image"));
    prototype_->addItem(QStringLiteral("la moyenne des exemples"));
    cap_ = new QSpinBox;
    cap_->setObjectName(QStringLiteral("sbDataCap"));
    cap_->setRange(0, std::numeric_limits<int>::max());
    // Shown in place of the number at the range's minimum, 0, which cap() turns into no limit.
    cap_->setSpecialValueText(QStringLiteral("sans limite"));
    cap_->setValue(0);
    source_ = new QLabel;
    source_->setObjectName(QStringLiteral("lbDataSource"));
    source_->setWordWrap(true);
    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("lbDataSummary"));
    summary_->setWordWrap(true);
    import_ = new QPushButton(QStringLiteral("importer"));
    import_->setObjectName(QStringLiteral("btnDataImport"));

    classes_ = new QTableWidget(0, 4);
    classes_->setObjectName(QStringLiteral("tblDataClasses"));
    classes_->setHorizontalHeaderLabels({QStringLiteral("classe"), QStringLiteral("exemples"),
                                         QStringLiteral("dans la liste"),
                                         QStringLiteral("laissés de côté")});
    classes_->verticalHeader()->hide();
    classes_->verticalHeader()->setDefaultSectionSize(classes_->fontMetrics().height() + 6);
    classes_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    classes_->setSelectionMode(QAbstractItemView::NoSelection);
    classes_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    // The widgets above were created without a parent; adding them to this layout tree makes them
    // children of the view, which then deletes them.
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral(
        "Un jeu de données étiqueté pour les deux listes : les classes, puis leurs exemples "
        "à tour de rôle, un de chaque classe, si bien que la forme j est un exemple de la "
        "classe j modulo le nombre de classes."));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* choose = new QHBoxLayout;
    choose->addWidget(folder_);
    choose->addWidget(idx_);
    choose->addStretch(1);
    layout->addLayout(choose);
    layout->addWidget(source_);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow(QStringLiteral("image de la classe"), prototype_);
    form->addRow(QStringLiteral("exemples par classe, au plus"), cap_);
    layout->addLayout(form);
    layout->addWidget(classes_, 1);
    layout->addWidget(summary_);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(import_);
    bottom->addStretch(1);
    addExportButtons(bottom);
    layout->addLayout(bottom);

    connect(folder_, &QPushButton::clicked, this,
            [this] { guarded(this, bench_.platform(), [&] { folderClicked(); }); });
    connect(idx_, &QPushButton::clicked, this,
            [this] { guarded(this, bench_.platform(), [&] { idxClicked(); }); });
    connect(import_, &QPushButton::clicked, this,
            [this] { guarded(this, bench_.platform(), [&] { importClicked(); }); });
    // The prototype is passed to the readers, so a new choice needs the files read again.
    // Connected after the entries were added, since adding the first one already changes the
    // current index.
    connect(prototype_, &QComboBox::currentIndexChanged, this, [this] {
        guarded(this, bench_.platform(), [&] {
            if (chosen_) read(*chosen_);
        });
    });
    // The cap affects the arrangement alone, so no file is read again.
    connect(cap_, &QSpinBox::valueChanged, this, [this] { showCounts(); });
    connect(&bench_, &Workbench::autoRunStarted, this, [this] { updateActions(); });
    connect(&bench_, &Workbench::autoRunFinished, this, [this] { updateActions(); });
    updateActions();
}

QImage DataView::picture() const { return WidgetPicture(*classes_); }

// Without a set, the header row alone is returned.
QList<QStringList> DataView::table() const {
    QList<QStringList> rows{{"classe", "exemples", "dans_la_liste", "laisses_de_cote"}};
    if (!set_) return rows;
    const formes::Arrangement arrangement = formes::PlanArrangement(*set_, cap());
    for (std::size_t k = 0; k < set_->classes.size(); ++k) {
        rows << QStringList{QString::fromStdString(set_->classes[k].prototypeName),
                            QString::number(set_->classes[k].Count()),
                            QString::number(arrangement.perClass),
                            QString::number(arrangement.leftOut[k])};
    }
    return rows;
}

formes::PrototypeChoice DataView::prototype() const {
    return prototype_->currentIndex() == 1 ? formes::PrototypeChoice::Mean
                                           : formes::PrototypeChoice::First;
}

std::optional<std::int64_t> DataView::cap() const {
    if (cap_->value() == 0) return std::nullopt;
    return cap_->value();
}

void DataView::folderClicked() {
    const QString folder = bench_.platform().chooseFolder(this, QDir::homePath());
    // A cancelled choice returns before read(), so the set already shown is kept.
    if (folder.isEmpty()) return;
    read(Source{folder, {}, {}});
}

void DataView::idxClicked() {
    OpenFilesRequest request;
    request.filters = {{QStringLiteral("fichiers IDX (*ubyte* *.idx* *.gz)"),
                        QStringLiteral("*ubyte* *.idx* *.gz")},
                       {QStringLiteral("tous les fichiers (*)"), QStringLiteral("*")}};
    request.initialFolder = QDir::homePath();
    QStringList files = bench_.platform().openFiles(this, request);
    if (files.isEmpty()) return;
    if (files.size() != 2) {
        bench_.platform().showMessage(
            this, QStringLiteral("choisir les deux fichiers : images et étiquettes"));
        return;
    }
    // From here on files[0] holds the images and files[1] the labels, the order Source expects.
    if (LabelsFirst(files[0], files[1])) files.swapItemsAt(0, 1);
    read(Source{{}, files[0], files[1]});
}

void DataView::read(Source source) {
    // Taken by value: it may be the chosen source itself, forgotten below. Nothing is
    // kept of a set that cannot be read: the message names the file.
    chosen_.reset();
    // Emptied before reading, so that a read that throws or is cancelled leaves no old rows or
    // counts on screen, and updateActions() disables the import.
    set_.reset();
    classes_->setRowCount(0);
    summary_->clear();
    source_->clear();
    updateActions();
    if (source.folder.isEmpty())
        set_ = formes::ReadIdxPair(Native(source.images), Native(source.labels), prototype());
    else
        set_ = bench_.readClassFolders(source.folder, prototype());
    if (!set_) return;  // cancelled
    // Recorded only once a set is there, so chosen_ and set_ are either both filled or both empty.
    // After a failed read, changing the prototype therefore does nothing.
    chosen_ = source;
    source_->setText(source.folder.isEmpty() ? QStringLiteral("images : %1 ; étiquettes : %2")
                                                   .arg(QDir::toNativeSeparators(source.images),
                                                        QDir::toNativeSeparators(source.labels))
                                             : QDir::toNativeSeparators(source.folder));
    showCounts();
}

void DataView::showCounts() {
    if (!set_) return;
    const formes::Arrangement arrangement = formes::PlanArrangement(*set_, cap());
    const int n = int(set_->classes.size());
    // Rows may already be there when only the cap changed; setItem() then deletes the cell it
    // replaces.
    classes_->setRowCount(n);
    for (int k = 0; k < n; ++k) {
        const formes::LabelledClass& c = set_->classes[std::size_t(k)];
        classes_->setItem(k, 0, Cell(QString::fromStdString(c.prototypeName), Qt::AlignLeft));
        classes_->setItem(k, 1, Cell(Count(c.Count())));
        // The same number on each row, as the round-robin takes equally from the classes. With 5,
        // 7 and 6 examples and no cap, the rows show 5 here and 0, 2 and 1 left out; the summary
        // then gives 15 shapes, 5 per class, 3 left out.
        classes_->setItem(k, 2, Cell(Count(arrangement.perClass)));
        classes_->setItem(k, 3, Cell(Count(arrangement.leftOut[std::size_t(k)])));
    }
    std::int64_t leftOut = 0;
    for (const std::int64_t count : arrangement.leftOut) leftOut += count;
    summary_->setText(
        QStringLiteral("%1 classes de %2 x %3 pixels ; %4 formes (%5 par classe), "
                       "%6 exemples laissés de côté")
            .arg(n)
            .arg(set_->width)
            .arg(set_->height)
            .arg(Count(arrangement.perClass * n), Count(arrangement.perClass), Count(leftOut)));
    updateActions();
}

void DataView::importClicked() {
    if (!set_ || !chosen_) return;
    // Planned again with the cap as it stands now, which matches the counts on screen because each
    // cap change refreshes them. The text carries the source's short name, the folder's or the
    // image file's.
    bench_.importLabelledSet(*set_, formes::PlanArrangement(*set_, cap()),
                             QStringLiteral("importer %1").arg(chosen_->name()));
}

// To be called after each change to set_ and when an automatic run starts or ends, as the button
// does not follow either by itself.
void DataView::updateActions() {
    import_->setEnabled(set_.has_value() && !bench_.autoLearningRunning());
}
