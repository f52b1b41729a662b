#pragma once
// The network's outputs for the drawn picture: one row per class with its name, a
// bar as long as the output and the output in percent; the winner's row in red
// and the runner-up's in navy, as in the main window's results, each also named
// in words. When the outputs cannot be computed, one line says why instead.

#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <vector>

class OutputBars : public QWidget {
    Q_OBJECT
  public:
    explicit OutputBars(QWidget* parent = nullptr);

    // runnerUp -1 marks no second row. When `tied` names the rows that share the
    // highest output, no row wins: those are marked as tied and none as second.
    void setOutputs(const QStringList& names, const std::vector<float>& outputs, int winner,
                    int runnerUp, const std::vector<std::int32_t>& tied = {});
    // No bars: the line instead (empty for none).
    void setNote(const QString& note);

    const std::vector<float>& outputs() const { return outputs_; }
    int winner() const { return winner_; }
    int runnerUp() const { return runnerUp_; }
    QString note() const { return note_; }
    // Whether the row shares the highest output with another, no row winning.
    bool tied(int row) const;
    // The words beside a row: "gagnant", "second", "ex aequo" or nothing.
    QString mark(int row) const;
    // The text beside a row's bar: the output in percent with one decimal, in the
    // user's locale, then the mark.
    QString valueText(int row) const;

    // Where a row's output and mark are written.
    QRect valueRect(int row) const;
    // A row's name as it is written: whole, or shortened in the middle to its column.
    QString shownName(int row) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    struct Columns {
        int nameWidth;
        int barLeft;
        int barWidth;
        int valueLeft;
        int valueWidth;
    };
    Columns columns() const;
    // The rows' bold face, and the width of the widest output with its mark in it.
    QFont boldFont() const;
    int valueWidth() const;
    int rowHeight() const;
    void changed();

    QStringList names_;
    std::vector<float> outputs_;
    int winner_ = -1;
    int runnerUp_ = -1;
    std::vector<std::int32_t> tied_;
    QString note_;
};
