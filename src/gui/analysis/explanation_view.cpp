#include "explanation_view.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "analysis_colours.h"
#include "analysis_pictures.h"
#include "errors.h"
#include "workbench.h"

namespace {

constexpr int kPictureFit = 168;
constexpr int kGap = 18;
constexpr int kLeastCaptionRoom = 120;  // a picture's column, when the row has room

}  // namespace

ExplanationView::ExplanationView(Workbench& bench, QWidget* parent) : AnalysisView(bench, parent) {
    auto* layout = new QVBoxLayout(this);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("lbExplained"));
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    layout->addWidget(title_);
    pictures_ = new ExplanationPictures(this);
    pictures_->setObjectName(QStringLiteral("explanationPictures"));
    layout->addWidget(pictures_);
    winner_ = new QLabel(this);
    runnerUp_ = new QLabel(this);
    sums_ = new QLabel(this);
    sums_->setObjectName(QStringLiteral("lbSums"));
    for (QLabel* label : {winner_, runnerUp_, sums_}) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(label);
    }
    // Every line wraps: one set whole on a line (the hint before a choice, long class
    // names) would widen the window past the size it opened at, and the screen.
    for (QLabel* label : {title_, winner_, runnerUp_, sums_}) label->setWordWrap(true);
    auto* legend = new QLabel(
        QStringLiteral("Sur la carte, un pixel rouge a poussé vers la gagnante, un pixel bleu "
                       "vers la 2e ; un pixel blanc de l'image ne pèse rien. Les tuiles de poids "
                       "sont à l'échelle ±1."),
        this);
    legend->setWordWrap(true);
    layout->addWidget(legend);
    layout->addStretch(1);
    layout->addLayout(makeButtonRow());

    connect(&bench, &Workbench::entrySelected, this, &ExplanationView::entrySelected);
}

void ExplanationView::entrySelected(formes::ListKind, int) {
    // Drawn again now if shown, else when next shown.
    setSnapshot(snapshot());
}

void ExplanationView::refresh() {
    const SnapshotPtr s = snapshot();
    // The entry selected in the main window, as it stands now.
    index_ = -1;
    if (const auto chosen = bench_.chosenEntry()) {
        list_ = chosen->list;
        index_ = chosen->index;
    }
    winner_->clear();
    runnerUp_->clear();
    sums_->clear();
    contributions_ = {};
    if (!s || s->model.ClassCount == 0 || index_ < 0 || index_ >= s->model.Count(list_)) {
        title_->setText(QStringLiteral(
            "Choisissez une entrée dans la fenêtre principale (ou dans « Résultats » ou "
            "« Marges ») pour voir pourquoi le réseau l'a reconnue ainsi."));
        pictures_->setPictures({}, {});
        return;
    }
    const formes::AnnModel& model = s->model;
    // Explained on the analysis's thread when the entry was already selected as the
    // snapshot was taken (as during a run); here, at once, after a new selection.
    Explanation explanation;
    if (s->explanation && s->selectedList == list_ && s->selectedIndex == index_) {
        explanation = *s->explanation;
    } else {
        try {
            explanation = Explain(model, list_, index_);
        } catch (const formes::PlatformError& error) {
            title_->setText(QString::fromUtf8(error.what()));
            pictures_->setPictures({}, {});
            return;
        }
    }
    verdict_ = explanation.verdict;
    contributions_ = explanation.contributions;
    const std::uint8_t* image = model.Image(list_, index_);
    const QString name = s->entryName(list_, index_);
    const QString winnerName = s->className(verdict_.winner);
    const QString runnerUpName = s->className(verdict_.runnerUp);
    title_->setText(QStringLiteral("%1 « %2 » (n° %3), attendue « %4 » : %5")
                        .arg(list_ == formes::ListKind::Classes ? "Classe" : "Forme", name)
                        .arg(qint64(index_) + 1)  // counted from 1, as in the lists
                        .arg(s->className(verdict_.expected),
                             verdict_.right
                                 ? QStringLiteral("reconnue")
                                 : QStringLiteral("reconnue comme « %1 »").arg(winnerName)));
    pictures_->setPictures(
        {GreyImage(model, image), s->tilesAtClamp.value(verdict_.winner),
         s->tilesAtClamp.value(verdict_.runnerUp), explanation.map},
        {QStringLiteral("l'entrée"), QStringLiteral("gagnante « %1 »").arg(winnerName),
         QStringLiteral("2e « %1 »").arg(runnerUpName),
         // The map's colours reach their ends at its strongest pixel, both ways.
         QStringLiteral("contributions, ±%1").arg(LocaleNumber(contributions_.largest, 3))});
    winner_->setText(QStringLiteral("Gagnante « %1 » : sortie %2\u00a0%, somme %3")
                         .arg(winnerName, LocaleNumber(verdict_.winnerOutput * 100.0, 2),
                              LocaleNumber(contributions_.winnerSum, 4)));
    if (verdict_.runnerUp == verdict_.winner) {
        runnerUp_->setText(QStringLiteral(
            "Aucune 2e : une seule classe, ou toutes les sorties égales ; la carte est vide."));
    } else {
        runnerUp_->setText(
            QStringLiteral("2e « %1 » : sortie %2\u00a0%, somme %3 ; marge %4\u00a0%")
                .arg(runnerUpName, LocaleNumber(verdict_.runnerUpOutput * 100.0, 2),
                     LocaleNumber(contributions_.runnerUpSum, 4),
                     LocaleNumber(verdict_.margin * 100, 2)));
    }
    sums_->setText(sumsText());
}

QString ExplanationView::sumsText() const {
    const formes::Contributions& c = contributions_;
    // Without a runner-up the map is empty and the line above says so.
    if (c.perPixel.empty() || verdict_.runnerUp == verdict_.winner) return QString();
    const SnapshotPtr s = snapshot();
    return QStringLiteral(
               "La carte fait la différence des deux sommes : %1 − (%2) = %3, soit %4 poussés "
               "vers « %5 » (rouge) et %6 vers « %7 » (bleu).")
        .arg(LocaleNumber(c.winnerSum, 4), LocaleNumber(c.runnerUpSum, 4),
             LocaleNumber(c.towardsWinner + c.towardsRunnerUp, 4), LocaleNumber(c.towardsWinner, 4),
             s->className(verdict_.winner), LocaleNumber(c.towardsRunnerUp, 4),
             s->className(verdict_.runnerUp));
}

QImage ExplanationView::picture() const {
    return WidgetPicture(*pictures_, palette().color(QPalette::Window));
}

QList<QStringList> ExplanationView::table() const {
    QList<QStringList> rows{{"x", "y", "gris", "poids_gagnante", "poids_deuxieme", "contribution"}};
    const SnapshotPtr s = snapshot();
    if (!s || contributions_.perPixel.empty() || index_ >= s->model.Count(list_)) return rows;
    const formes::AnnModel& m = s->model;
    const std::uint8_t* image = m.Image(list_, index_);
    for (int p = 0; p < m.PixelCount(); ++p)
        rows.append({QString::number(p % m.ShapeWidth), QString::number(p / m.ShapeWidth),
                     QString::number(image[p]), ShortestText(m.NeuronBlock(verdict_.winner)[p]),
                     ShortestText(m.NeuronBlock(verdict_.runnerUp)[p]),
                     ShortestText(contributions_.perPixel[std::size_t(p)])});
    return rows;
}

ExplanationPictures::ExplanationPictures(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ExplanationPictures::setPictures(const QVector<QImage>& pictures,
                                      const QStringList& captions) {
    pictures_ = pictures;
    captions_ = captions;
    updateGeometry();
    update();
}

// Each picture at its whole enlargement when the row has room for it; smaller, its
// sides in proportion, when it has not, so that the four always show whole.
QSize ExplanationPictures::pictureSize(int width) const {
    if (pictures_.isEmpty()) return {0, 0};
    const QSize size = pictures_.first().size();
    const int zoom = WholeZoom(size.width(), size.height(), kPictureFit);
    const QSize natural = size * zoom;
    const int n = int(pictures_.size());
    const int room = std::max(1, (width - (n + 1) * kGap) / n);
    if (natural.width() <= room) return natural;
    // A whole enlargement still keeps the pixels square; below one the picture is shrunk.
    const int fitting = room / std::max(size.width(), 1);
    if (fitting >= 1) return size * fitting;
    return {room, std::max(1, int(qint64(size.height()) * room / std::max(size.width(), 1)))};
}

int ExplanationPictures::cellWidth(int width) const {
    const int n = std::max(1, int(pictures_.size()));
    const int room = std::max(1, (width - (n + 1) * kGap) / n);
    // Room for the caption under a small picture, where the row allows it.
    return std::min(std::max(pictureSize(width).width(), kLeastCaptionRoom), room);
}

int ExplanationPictures::heightForWidth(int width) const {
    if (pictures_.isEmpty()) return 0;
    return pictureSize(width).height() + fontMetrics().height() + 2 * kGap;
}

QSize ExplanationPictures::sizeHint() const {
    if (pictures_.isEmpty()) return {0, 0};
    const QSize size = pictures_.first().size();
    const int zoom = WholeZoom(size.width(), size.height(), kPictureFit);
    const int side = std::max(size.width() * zoom, kLeastCaptionRoom);
    const int width = int(pictures_.size()) * (side + kGap) + kGap;
    return {width, heightForWidth(width)};
}

QSize ExplanationPictures::minimumSizeHint() const {
    // As narrow as the view may be: the pictures shrink with it.
    return {0, 0};
}

QRect ExplanationPictures::pictureRect(int i) const {
    const QSize picture = pictureSize(width());
    const int cell = cellWidth(width());
    const int left = kGap + i * (cell + kGap);
    return {left + (cell - picture.width()) / 2, kGap, picture.width(), picture.height()};
}

void ExplanationPictures::paintEvent(QPaintEvent*) {
    if (pictures_.isEmpty()) return;
    QPainter painter(this);
    const int cell = cellWidth(width());
    for (int i = 0; i < pictures_.size(); ++i) {
        const QRect target = pictureRect(i);
        if (target.width() < pictures_[i].width()) {
            // Shrunk: smoothed, so that no row or column of pixels is simply dropped.
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawImage(target, pictures_[i]);
            painter.restore();
        } else {
            DrawPixels(painter, target, pictures_[i]);
        }
        painter.setPen(palette().color(QPalette::WindowText));
        // A caption may take the gaps beside its picture as well.
        const int left = kGap / 2 + i * (cell + kGap);
        const int room = cell + kGap - 2;
        const QRect caption(left, target.bottom() + 4, room, fontMetrics().height());
        painter.drawText(caption, Qt::AlignHCenter | Qt::AlignTop,
                         fontMetrics().elidedText(captions_.value(i), Qt::ElideMiddle, room));
    }
}
