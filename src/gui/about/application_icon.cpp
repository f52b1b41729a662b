#include "application_icon.h"

#include <QImageReader>
#include <QPixmap>

QIcon ApplicationIcon() {
    // A reader left to find the format, even with "png" named, loads every image
    // format plugin (GIF, ICO, JPEG...) to ask each whether it reads the file; that
    // was a fifth of the window's start-up. PNG is Qt's own.
    QImageReader reader(QStringLiteral(":/icons/formes.png"), "png");
    reader.setAutoDetectImageFormat(false);
    return QIcon(QPixmap::fromImage(reader.read()));
}
