#pragma once
// The rate of a grid's runs against the values of its first setting: one dot per
// run and the points' means joined by a line, one colour for each value of a second
// setting. The values stand at even steps, in the grid's order, whatever they are.

#include <QStringList>
#include <QWidget>
#include <optional>
#include <vector>

class GridChart : public QWidget {
    Q_OBJECT
  public:
    // One value of the second setting (or the only series): for each value of the
    // first setting, the runs' rates (0 to 1) and their mean, when there are runs.
    struct Series {
        QString name;
        std::vector<std::vector<double>> rates;
        std::vector<std::optional<double>> means;
    };

    explicit GridChart(QWidget* parent = nullptr);
    void setData(const QString& axisTitle, const QStringList& axisValues,
                 std::vector<Series> series);
    const std::vector<Series>& series() const { return series_; }
    QSize sizeHint() const override { return {520, 220}; }
    QSize minimumSizeHint() const override { return {280, 150}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString axisTitle_;
    QStringList axisValues_;
    std::vector<Series> series_;
};
