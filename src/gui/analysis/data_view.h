#pragma once
// "Données": a labelled data set for both lists. A folder of class folders (one
// sub-folder per class, its images the class's examples) or a pair of MNIST-format
// files is read and shown class by class, with how many examples each brings to the
// shape list (as many of each class as the smallest has, or the cap) and how many
// stay out; « importer » then replaces both lists, the examples round-robin so that
// shape j is an example of class j modulo the class count, as one change of the
// history, after a confirmation when the lists are not empty.

#include <QWidget>
#include <optional>

#include "labelled_set.h"
#include "view_exports.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;
class Workbench;

class DataView : public QWidget, public ExportableView {
    Q_OBJECT
  public:
    explicit DataView(Workbench& bench, QWidget* parent = nullptr);

    QPushButton* folderButton() const { return folder_; }
    QPushButton* idxButton() const { return idx_; }
    QComboBox* prototypeChoice() const { return prototype_; }
    QSpinBox* capBox() const { return cap_; }
    QTableWidget* classesTable() const { return classes_; }
    QLabel* summary() const { return summary_; }
    QPushButton* importButton() const { return import_; }

    // The classes' table as shown, and its rows.
    QImage picture() const override;
    QList<QStringList> table() const override;

  private:
    // Where the set comes from, read again when the prototype choice changes.
    struct Source {
        QString folder;  // a folder of class folders, or
        QString images;  // an IDX pair
        QString labels;
        QString name() const;
    };
    void folderClicked();
    void idxClicked();
    void read(Source source);
    void showCounts();
    void importClicked();
    void updateActions();
    formes::PrototypeChoice prototype() const;
    std::optional<std::int64_t> cap() const;

    Workbench& bench_;
    QPushButton* folder_ = nullptr;
    QPushButton* idx_ = nullptr;
    QComboBox* prototype_ = nullptr;
    QSpinBox* cap_ = nullptr;
    QTableWidget* classes_ = nullptr;
    QLabel* source_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* import_ = nullptr;

    std::optional<Source> chosen_;
    std::optional<formes::LabelledSet> set_;
};
