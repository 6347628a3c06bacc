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

    // False when the folder does not exist (the library then only gives blanks). The folder
    // is listed when a picture is first asked for, not here.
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
    mutable bool m_listed = false;
    mutable QHash<QString, QString> m_files; // lower-case file name -> actual path
    void list() const;
};

// The pictures of one library as a list of fixed size whose pictures are read when they are
// first asked for: start-up reads only those the windows show, and a picture nobody shows is
// never read. A picture once read is kept for the run.
class ImageList {
public:
    ImageList() = default;
    ImageList(const QString& libraryPath, int count, const QSize& size);

    int size() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    // Picture i: the library's, or a blank of the list's size when it is missing; a null
    // picture outside the list.
    QPixmap value(int i) const;
    QPixmap at(int i) const { return value(i); }
    QPixmap operator[](int i) const { return value(i); }
    // How many pictures have been read so far.
    int readCount() const { return int(m_read.size()); }
    const ImageLibrary& library() const { return m_library; }

private:
    ImageLibrary m_library;
    int m_count = 0;
    QSize m_size;
    mutable QHash<int, QPixmap> m_read;
};

} // namespace kadmo
