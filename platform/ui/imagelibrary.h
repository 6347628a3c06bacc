#pragma once
#include <QHash>
#include <QPixmap>
#include <QString>

namespace kadmo {

// A library of numbered pictures, standing in for the resource libraries of the installation
// ("C:\KADMO\Ini\kadmo001.dll" holding the bitmaps "BITMAP_0", "BITMAP_1", ...).
// The library's path without its extension names a folder ("Ini/kadmo001") holding the
// files BITMAP_<n>.png or BITMAP_<n>.bmp (names matched without regard to case).
// Magenta (255, 0, 255) is the transparent colour. A missing folder or picture gives a blank,
// fully transparent picture: icons are decoration and never stop the program.
class ImageLibrary {
public:
    ImageLibrary() = default;
    explicit ImageLibrary(const QString& libraryPath) { load(libraryPath); }

    // False when the folder does not exist (the library then only gives blanks).
    bool load(const QString& libraryPath);
    bool isLoaded() const { return m_loaded; }
    QString folder() const { return m_folder; }

    bool contains(int n) const;
    // Picture n; a blank of blankSize when it is missing or unreadable.
    QPixmap bitmap(int n, const QSize& blankSize = QSize(16, 16)) const;
    // Pictures 0 .. count-1, blanks where missing, so indexes stay fixed.
    QList<QPixmap> bitmaps(int count, const QSize& blankSize = QSize(16, 16)) const;

    // "C:\KADMO\Ini\kadmo001.dll" -> the resolved folder "<root>/Ini/kadmo001".
    static QString folderFor(const QString& libraryPath);
    static QPixmap blank(const QSize& size);
    // The picture with every magenta pixel made transparent.
    static QImage withMagentaTransparent(const QImage& image);

private:
    QString m_folder;
    bool m_loaded = false;
    QHash<QString, QString> m_files; // lower-case file name -> actual path
};

} // namespace kadmo
