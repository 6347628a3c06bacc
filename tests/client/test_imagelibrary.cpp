/*
 * Tests how numbered pictures are found in the folder that stands for a Windows DLL path, and what
 * is handed out when one is missing or cannot be read. The path root is pointed at a temporary
 * folder before each test, and the tests write their own pictures below it. That folder lasts for
 * the whole class, so each test that writes uses a subfolder of its own. ImageLibrary is asked for
 * pictures directly, while ImageList is also checked for how many it has read.
 */
#include "testmain.h"

#include "platform/paths.h"
#include "platform/ui/imagelibrary.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

using kadmo::ImageLibrary;

namespace {
// Converts to a format with an alpha channel before looking at each pixel. A pixmap without pixels
// would pass too, so the callers check the size as well.
bool allTransparent(const QPixmap& pm)
{
    const QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) != 0)
                return false;
    return true;
}
} // namespace

class TestImageLibrary : public QObject {
    Q_OBJECT
    QTemporaryDir m_root;

private slots:
    void init() { kadmo::Paths::setRoot(m_root.path()); }
    void cleanup() { kadmo::Paths::setRoot(QString()); }

    void aMissingFolderGivesBlanks()
    {
        ImageLibrary lib;
        QVERIFY(!lib.load("C:\\KADMO\\Ini\\noexiste.dll"));
        QVERIFY(!lib.isLoaded());
        const QPixmap pm = lib.bitmap(4, QSize(32, 32));
        QCOMPARE(pm.size(), QSize(32, 32));
        QVERIFY(allTransparent(pm));
        const QList<QPixmap> list = lib.bitmaps(8, QSize(48, 48));
        // The list has all the entries asked for even though no picture was found, so an index
        // into it stays valid.
        QCOMPARE(list.size(), 8);
        QCOMPARE(list[7].size(), QSize(48, 48));
    }

    void magentaBecomesTransparentAndIndexesStayFixed()
    {
        // The folder is written as Kadmo001 and asked for as kadmo001.DLL under INI, and the
        // second picture has its name and extension in another case: letter case must not matter
        // on a file system that tells it apart.
        QDir(m_root.path()).mkpath("Ini/Kadmo001");
        QImage img(4, 2, QImage::Format_RGB32);
        img.fill(QColor(255, 0, 255));
        img.setPixel(1, 0, qRgb(200, 10, 10));
        img.setPixel(2, 1, qRgb(254, 0, 255)); // near magenta is a colour like any other
        QVERIFY(img.save(m_root.filePath("Ini/Kadmo001/BITMAP_0.bmp"), "BMP"));
        QImage second(3, 3, QImage::Format_RGB32);
        second.fill(Qt::blue);
        QVERIFY(second.save(m_root.filePath("Ini/Kadmo001/bitmap_2.PNG"), "PNG"));

        ImageLibrary lib("c:\\kadmo\\INI\\kadmo001.DLL");
        QVERIFY(lib.isLoaded());
        QVERIFY(lib.contains(0));
        QVERIFY(!lib.contains(1));
        QVERIFY(lib.contains(2));
        const QImage out = lib.bitmap(0).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(out.size(), QSize(4, 2));
        QCOMPARE(qAlpha(out.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(out.pixel(3, 1)), 0);
        QCOMPARE(out.pixel(1, 0), qRgb(200, 10, 10));
        QCOMPARE(out.pixel(2, 1), qRgb(254, 0, 255));

        // The size given is only for the blanks: the gap at 1 comes out as 16 by 16, while picture
        // 2 keeps its own 3 by 3.
        const QList<QPixmap> list = lib.bitmaps(3, QSize(16, 16));
        QCOMPARE(list[1].size(), QSize(16, 16));
        QVERIFY(allTransparent(list[1]));
        QCOMPARE(list[2].size(), QSize(3, 3));
    }

    void anUnreadablePictureIsBlank()
    {
        QDir(m_root.path()).mkpath("Ini/kadmo004");
        QFile bad(m_root.filePath("Ini/kadmo004/BITMAP_0.png"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("no es una imagen");
        bad.close();
        ImageLibrary lib("C:\\KADMO\\Ini\\kadmo004.dll");
        // The warning is expected only from here on, after the library was built, so it has to
        // come from bitmap() and not from loading the folder. The test fails if it never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No se pudo leer la imagen"));
        const QPixmap pm = lib.bitmap(0, QSize(32, 32));
        QCOMPARE(pm.size(), QSize(32, 32));
        QVERIFY(allTransparent(pm));
    }

    void aListReadsEachPictureWhenFirstAskedFor()
    {
        QDir(m_root.path()).mkpath("Ini/kadmo002");
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
        // Writes pictures 0, 3 and 6, which leaves gaps between them.
        for (int i = 0; i < 3; ++i) {
            QImage img(32, 32, QImage::Format_RGB32);
            img.fill(colours[i]);
            QVERIFY(img.save(m_root.filePath(QString("Ini/kadmo002/BITMAP_%1.png").arg(i * 3)), "PNG"));
        }
        const kadmo::ImageList list("C:\\KADMO\\Ini\\kadmo002.dll", 56, QSize(32, 32));
        QCOMPARE(list.size(), 56);
        QCOMPARE(list.readCount(), 0);
        // Asked for out of order, each is its own picture, and a gap is a blank of the list's size.
        QCOMPARE(list.value(6).toImage().pixel(5, 5), QColor(Qt::blue).rgb());
        QCOMPARE(list.at(0).toImage().pixel(5, 5), QColor(Qt::red).rgb());
        QCOMPARE(list[3].toImage().pixel(5, 5), QColor(Qt::green).rgb());
        QVERIFY(allTransparent(list.value(4)));
        QCOMPARE(list.value(4).size(), QSize(32, 32));
        // Four reads for indexes 6, 0, 3 and 4: the gap counts as one, and asking for it a second
        // time added none. The repeated 6 below adds none either.
        QCOMPARE(list.readCount(), 4);
        QCOMPARE(list.value(6).toImage().pixel(5, 5), QColor(Qt::blue).rgb());
        QCOMPARE(list.readCount(), 4);
        // Valid indexes run from 0 to 55. Outside them the pixmap is null, unlike the blank given
        // for a gap.
        QVERIFY(list.value(56).isNull());
        QVERIFY(list.value(-1).isNull());
    }

    void folderForDropsOnlyTheExtension()
    {
        QCOMPARE(ImageLibrary::folderFor("C:\\KADMO\\Ini\\skinblue.dll"), m_root.path() + "/Ini/skinblue");
        // The dot belongs to a folder and not to the last name, so nothing is cut, and a path
        // without a drive is not moved under the root.
        QCOMPARE(ImageLibrary::folderFor("/opt/pictures.d/lib"), QString("/opt/pictures.d/lib"));
    }
};

KADMO_TEST_MAIN(TestImageLibrary)
#include "test_imagelibrary.moc"
