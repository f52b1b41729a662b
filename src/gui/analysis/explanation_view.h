#pragma once
// Explication: why the network decided as it did for the entry selected in the
// main window: its image, the weight tiles of the winner and the runner-up, and the
// map darkness x (winner weight - runner-up weight) of which pixels pushed towards
// which of the two, with the sums it adds up to.

#include "analysis_view.h"

class QLabel;
class ExplanationPictures;

class ExplanationView : public AnalysisView {
    Q_OBJECT
  public:
    explicit ExplanationView(Workbench& bench, QWidget* parent = nullptr);

    QImage picture() const override;
    QList<QStringList> table() const override;
    // The entry explained: list and index, or index -1 for none.
    formes::ListKind list() const { return list_; }
    int index() const { return index_; }
    QString sumsText() const;

  protected:
    void refresh() override;

  private:
    void entrySelected(formes::ListKind list, int index);

    ExplanationPictures* pictures_;
    QLabel* title_;
    QLabel* winner_;
    QLabel* runnerUp_;
    QLabel* sums_;
    formes::ListKind list_ = formes::ListKind::Classes;
    int index_ = -1;
    formes::EntryVerdict verdict_;
    formes::Contributions contributions_;
};

// The four pictures side by side, each with its caption, as large as the width
// allows up to their whole enlargement.
class ExplanationPictures : public QWidget {
    Q_OBJECT
  public:
    explicit ExplanationPictures(QWidget* parent = nullptr);
    void setPictures(const QVector<QImage>& pictures, const QStringList& captions);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    const QStringList& captions() const { return captions_; }
    // Where picture i is drawn.
    QRect pictureRect(int i) const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QSize pictureSize(int width) const;
    int cellWidth(int width) const;

    QVector<QImage> pictures_;
    QStringList captions_;
};
