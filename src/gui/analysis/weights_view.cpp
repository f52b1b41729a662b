/*
 * Shows a model's weights as one enlarged tile per class and reads out the weight under the
 * pointer. A refresh hands the snapshot's ready-made pictures, names and sides to the grid, which
 * holds no weights itself. The grid turns a pointer position into a class and a pixel and emits
 * them; the view then looks the weight up in its current snapshot. Column count, height, tile
 * rectangles, painting and hit tests all rest on one cell size, so they stay in step only while
 * they share it.
 */
#include "weights_view.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>

#include "analysis_pictures.h"

namespace {

// Until the pointer is over a tile, the line says what it is for.
const QString kPointHint =
    QStringLiteral("Placez le pointeur sur une tuile pour y lire le poids d'un pixel.");

constexpr int kTileFit = 112;  // the longer side of a tile, in pixels, at most
// Left once before the first column and the first row, and counted once in every cell; a cell less
// kGap is the room for a tile and its caption.
constexpr int kGap = 12;

}  // namespace

WeightsView::WeightsView(Workbench& bench, QWidget* parent) : AnalysisView(bench, parent) {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* scaleLabel = new QLabel(QStringLiteral("Échelle des couleurs :"), this);
    scale_ = new QComboBox(this);
    scale_->setObjectName(QStringLiteral("cmbScale"));
    scale_->addItem(QStringLiteral("±1, la borne des poids"));
    scale_->addItem(QStringLiteral("le plus grand poids en valeur absolue"));
    scaleLabel->setBuddy(scale_);
    legend_ = new ScaleLegend(this);
    value_ = new QLabel(this);
    value_->setObjectName(QStringLiteral("lbValue"));
    // On a line of its own under the scale, and never wider than the window: the value's
    // text changes with the pointer and must not widen the window.
    value_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    value_->setMinimumHeight(value_->fontMetrics().height());
    value_->setText(kPointHint);
    value_->setToolTip(kPointHint);
    top->addWidget(scaleLabel);
    top->addWidget(scale_);
    top->addStretch(1);
    layout->addLayout(top);
    // The scale on a line of its own: beside the choice of scale it made the view
    // wider than the room beside the main window.
    layout->addWidget(legend_, 0, Qt::AlignLeft);
    layout->addWidget(value_);

    area_ = new QScrollArea(this);
    area_->setWidgetResizable(true);
    area_->setFrameShape(QFrame::StyledPanel);
    // Made without a parent: setWidget below gives it to the scroll area, which then owns it.
    tiles_ = new WeightTiles;
    tiles_->setObjectName(QStringLiteral("weightTiles"));
    area_->setWidget(tiles_);
    layout->addWidget(area_, 1);
    layout->addLayout(makeButtonRow());

    // Connected only now because adding the first item to an empty combo box already changes its
    // index, and refresh needs legend_ and tiles_ to exist.
    connect(scale_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(tiles_, &WeightTiles::pointed, this, &WeightsView::pointed);
}

// Index 1 is the second item the constructor adds, so the order of the items carries the meaning.
bool WeightsView::scaledToLargest() const { return scale_->currentIndex() == 1; }

void WeightsView::refresh() {
    const SnapshotPtr s = snapshot();
    if (!s) {
        tiles_->setTiles({}, {}, 0, 0);
        return;
    }
    legend_->setScale(scaledToLargest() ? double(s->largestWeight) : 1.0);
    // The legend and the tiles must follow the same choice, or the colours would be read on the
    // wrong scale. Both sets of pictures are in the snapshot, so a change of scale only picks the
    // other set.
    tiles_->setTiles(scaledToLargest() ? s->tilesAtLargest : s->tilesAtClamp, s->classNames,
                     s->model.ShapeWidth, s->model.ShapeHeight);
}

// Only the neuron is checked against the snapshot. x and y are taken as pixelAt derived them from
// the tiles' sides, which refresh sets to the model's.
void WeightsView::pointed(int neuron, int x, int y) {
    const SnapshotPtr s = snapshot();
    if (!s || neuron < 0 || neuron >= s->model.ClassCount) {
        value_->setText(kPointHint);
        value_->setToolTip(kPointHint);
        return;
    }
    // A neuron's weights lie row by row: in a shape 16 wide, pixel (3, 2) is at 2 * 16 + 3 = 35.
    const float weight = s->model.NeuronBlock(neuron)[y * s->model.ShapeWidth + x];
    const QString where =
        QStringLiteral(", pixel (%1, %2) : %3").arg(x).arg(y).arg(LocaleNumber(weight, 6));
    // A long name gives way in its middle, so that the pixel and its weight stay in sight.
    const QFontMetrics metrics = value_->fontMetrics();
    // The name gets what the pixel text leaves: 120 pixels in a label of 300 when that text takes
    // 180, and 0 rather than a negative width when the label is too narrow.
    const QString name =
        metrics.elidedText(s->className(neuron), Qt::ElideMiddle,
                           std::max(0, value_->width() - metrics.horizontalAdvance(where)));
    value_->setText(name + where);
    value_->setToolTip(s->className(neuron) + where);
}

// Draws the grid alone, with the rows scrolled out of sight but without the legend and the value
// line.
QImage WeightsView::picture() const {
    return WidgetPicture(*tiles_, palette().color(QPalette::Window));
}

QList<QStringList> WeightsView::table() const {
    QList<QStringList> rows{{"classe", "nom", "x", "y", "poids"}};
    const SnapshotPtr s = snapshot();
    if (!s) return rows;
    const formes::AnnModel& m = s->model;
    // One row per weight, so 3 classes of 16 by 16 give 768 rows under the header.
    for (int k = 0; k < m.ClassCount; ++k)
        for (int y = 0; y < m.ShapeHeight; ++y)
            for (int x = 0; x < m.ShapeWidth; ++x)
                rows.append({QString::number(k), s->className(k), QString::number(x),
                             QString::number(y),
                             ShortestText(m.NeuronBlock(k)[y * m.ShapeWidth + x])});
    return rows;
}

WeightTiles::WeightTiles(QWidget* parent) : QWidget(parent) {
    // Without tracking, move events would come only while a mouse button is held down.
    setMouseTracking(true);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The scroll area reads this flag to decide whether to ask for heightForWidth; without it the
    // grid would not get the height its rows need at the current width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WeightTiles::setTiles(const QVector<QImage>& tiles, const QStringList& names, int width,
                           int height) {
    // No tiles, no room: with both lists empty the sides may be those a refused
    // header claimed, up to 2147483647, which the cell arithmetic cannot take.
    if (tiles.isEmpty()) width = height = 0;
    // Compared before the members are overwritten. New pictures of the same number and sides only
    // need repainting, which spares a layout pass at each refresh.
    const bool reshaped = tiles.size() != tiles_.size() || width != w_ || height != h_;
    tiles_ = tiles;
    names_ = names;
    w_ = width;
    h_ = height;
    zoom_ = WholeZoom(width, height, kTileFit);
    if (reshaped) updateGeometry();
    update();
}

// The width has room for at least eight "n", so that small tiles still get a legible caption. A
// tile of 112 by 112 with a font 14 high and a narrower caption gives 124 by 142.
QSize WeightTiles::cellSize() const {
    const int textHeight = fontMetrics().height();
    return {
        std::max(w_ * zoom_, fontMetrics().horizontalAdvance(QStringLiteral("nnnnnnnn"))) + kGap,
        h_ * zoom_ + textHeight + 4 + kGap};
}

// Never below 1, since tileRect and heightForWidth divide by it. Cells 124 wide in a width of 400
// give (400 - 12) / 124 = 3 columns.
int WeightTiles::columns(int width) const {
    return std::max(1, (width - kGap) / std::max(cellSize().width(), 1));
}

int WeightTiles::heightForWidth(int width) const {
    if (tiles_.isEmpty()) return 0;
    // Rounded up so that a partly filled last row counts: 10 tiles in 3 columns take (10 + 2) / 3
    // = 4 rows.
    const int rows = (int(tiles_.size()) + columns(width) - 1) / columns(width);
    return kGap + rows * cellSize().height();
}

QSize WeightTiles::sizeHint() const {
    // Asks for one to six columns; more tiles than that go to further rows.
    const int width =
        kGap + std::min<int>(std::max<int>(int(tiles_.size()), 1), 6) * cellSize().width();
    return {width, heightForWidth(width)};
}

QRect WeightTiles::tileRect(int neuron) const {
    const QSize cell = cellSize();
    const int perRow = columns(width());
    const int column = neuron % perRow;
    const int row = neuron / perRow;
    // Centres the tile when the caption's room is wider: a tile of 40 in a cell of 76 moves right
    // by (76 - 12 - 40) / 2 = 12.
    const int left = kGap + column * cell.width() + (cell.width() - kGap - w_ * zoom_) / 2;
    return {left, kGap + row * cell.height(), w_ * zoom_, h_ * zoom_};
}

// When no tile holds the point, x and y are left as they were, so the caller must set them
// beforehand.
void WeightTiles::pixelAt(const QPoint& point, int& neuron, int& x, int& y) const {
    neuron = -1;
    for (int k = 0; k < tiles_.size(); ++k) {
        const QRect tile = tileRect(k);
        if (!tile.contains(point)) continue;
        neuron = k;
        // Every shape pixel covers zoom_ screen pixels: at zoom 7, an offset of 20 falls in pixel
        // 2.
        x = (point.x() - tile.left()) / zoom_;
        y = (point.y() - tile.top()) / zoom_;
        return;
    }
}

void WeightTiles::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QSize cell = cellSize();
    for (int k = 0; k < tiles_.size(); ++k) {
        const QRect tile = tileRect(k);
        // The test area reaches a cell's height below the tile, so that a repaint touching only
        // the caption still draws it.
        if (!event->rect().intersects(tile.adjusted(-kGap, -kGap, kGap, cell.height()))) continue;
        DrawPixels(painter, tile, tiles_[k]);
        const QRect caption(tile.center().x() - (cell.width() - kGap) / 2, tile.bottom() + 3,
                            cell.width() - kGap, fontMetrics().height());
        const QString name = k < names_.size() ? names_[k] : QString::number(k);
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(caption, Qt::AlignHCenter | Qt::AlignTop,
                         fontMetrics().elidedText(name, Qt::ElideMiddle, caption.width()));
    }
}

bool WeightTiles::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    // The class's whole name over its tile or its caption, which may be shortened.
    const auto* help = static_cast<QHelpEvent*>(event);
    const QSize cell = cellSize();
    for (int k = 0; k < tiles_.size(); ++k) {
        const QRect tile = tileRect(k);
        const QRect withCaption(tile.center().x() - (cell.width() - kGap) / 2, tile.top(),
                                cell.width() - kGap, cell.height() - kGap);
        if (!withCaption.contains(help->pos())) continue;
        QToolTip::showText(help->globalPos(), names_.value(k, QString::number(k)), this);
        return true;
    }
    // Between the cells, a tip still open for another class is taken away.
    QToolTip::hideText();
    return true;
}

void WeightTiles::mouseMoveEvent(QMouseEvent* event) {
    int neuron = -1;
    int x = 0;
    int y = 0;
    // Moves off the tiles are emitted too, with neuron -1, which brings the hint back.
    pixelAt(event->position().toPoint(), neuron, x, y);
    emit pointed(neuron, x, y);
}

// No move event follows once the pointer is outside, so without this the last weight would stay
// displayed.
void WeightTiles::leaveEvent(QEvent*) { emit pointed(-1, 0, 0); }
