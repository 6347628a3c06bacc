/*
 * Turns a library path into a folder of numbered image files and hands out their pictures as
 * pixmaps. Loading only resolves and checks the folder; the first lookup lists it into a hash that
 * later lookups consult instead of the directory. A file found there is decoded, has its magenta
 * cleared and becomes a pixmap, with a blank as the fallback. ImageList adds a bounds check and a
 * cache by index in front, which keeps blanks as well.
 */
#include "platform/ui/imagelibrary.h"

#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

namespace kadmo {

QString ImageLibrary::folderFor(const QString& libraryPath)
{
    QString p = libraryPath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    const int dot = p.lastIndexOf(QLatin1Char('.'));
    // Only a dot inside the last path component, and not its first character, starts an extension:
    // "C:/KADMO/Ini/kadmo001.dll" has its last slash at 12 and its dot at 21, so it is cut to
    // "C:/KADMO/Ini/kadmo001". "a.b/c" and "x/.dll" stay whole.
    if (dot > slash + 1)
        p.truncate(dot);
    return Paths::resolve(p);
}

bool ImageLibrary::load(const QString& libraryPath)
{
    m_files.clear();
    m_listed = false;
    m_folder = folderFor(libraryPath);
    m_loaded = !m_folder.isEmpty() && QFileInfo(m_folder).isDir();
    return m_loaded;
}

void ImageLibrary::list() const
{
    if (m_listed)
        return;
    // Set before the folder check, so a missing folder is settled once too; files added later are
    // not seen until load() resets the flag.
    m_listed = true;
    if (!m_loaded)
        return;
    const QFileInfoList entries = QDir(m_folder).entryInfoList(QDir::Files | QDir::Readable);
    for (const QFileInfo& fi : entries)
        m_files.insert(fi.fileName().toLower(), fi.absoluteFilePath());
}

bool ImageLibrary::contains(int n) const
{
    list();
    const QString base = QStringLiteral("bitmap_%1").arg(n);
    return m_files.contains(base + QStringLiteral(".png")) || m_files.contains(base + QStringLiteral(".bmp"));
}

QPixmap ImageLibrary::blank(const QSize& size)
{
    QPixmap pm(size.isValid() && !size.isEmpty() ? size : QSize(16, 16));
    pm.fill(Qt::transparent);
    return pm;
}

QImage ImageLibrary::withMagentaTransparent(const QImage& image)
{
    QImage img = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb magenta = qRgb(255, 0, 255);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // The match is exact and includes full alpha, so near-magenta or half-transparent
            // pixels stay as they are.
            if (line[x] == magenta)
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    return img;
}

QPixmap ImageLibrary::bitmap(int n, const QSize& blankSize) const
{
    list();
    const QString base = QStringLiteral("bitmap_%1").arg(n);
    for (const QString& ext : {QStringLiteral(".png"), QStringLiteral(".bmp")}) {
        const auto it = m_files.constFind(base + ext);
        if (it == m_files.constEnd())
            continue;
        QImageReader reader(it.value());
        reader.setDecideFormatFromContent(true);
        const QImage img = reader.read();
        if (!img.isNull())
            return QPixmap::fromImage(withMagentaTransparent(img));
        // An unreadable .png is logged and the loop goes on to the .bmp of the same number.
        qWarning("No se pudo leer la imagen %s: %s", qPrintable(it.value()), qPrintable(reader.errorString()));
    }
    return blank(blankSize);
}

QList<QPixmap> ImageLibrary::bitmaps(int count, const QSize& blankSize) const
{
    QList<QPixmap> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out.append(bitmap(i, blankSize));
    return out;
}

ImageList::ImageList(const QString& libraryPath, int count, const QSize& size)
    : m_library(libraryPath), m_count(count), m_size(size)
{}

QPixmap ImageList::value(int i) const
{
    if (i < 0 || i >= m_count)
        return QPixmap();
    const auto it = m_read.constFind(i);
    if (it != m_read.constEnd())
        return it.value();
    const QPixmap p = m_library.bitmap(i, m_size);
    m_read.insert(i, p);
    return p;
}

} // namespace kadmo
