/*
 * Decodes every PNG of a program's resource folder on a worker thread and joins them into one
 * QIcon when the window first asks for it.
 */
#include "WindowIcon.h"

#include <QDir>
#include <QPixmap>

WindowIconReader::WindowIconReader(const QString& name)
{
    const QString folder = QStringLiteral(":/%1/icons").arg(name);
    images_ = std::async(std::launch::async, [folder] {
        QList<QImage> images;
        const QDir pictures(folder);
        for (const QFileInfo& file : pictures.entryInfoList({QStringLiteral("*.png")}, QDir::Files)) {
            QImage image(file.filePath());
            // A picture that cannot be decoded is left out; the others still make the icon.
            if (!image.isNull())
                images.append(image);
        }
        return images;
    });
}

WindowIconReader::~WindowIconReader()
{
    if (images_.valid())
        images_.wait();
}

QIcon WindowIconReader::icon()
{
    // A future gives its result only once, so the built icon is kept for later calls.
    if (!icon_) {
        QIcon icon;
        for (const QImage& image : images_.get())
            icon.addPixmap(QPixmap::fromImage(image));
        icon_ = icon;
    }
    return *icon_;
}
