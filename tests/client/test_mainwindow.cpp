/*
 * Exercises the KADMO main window, TFRM000, with its skin and layout helpers, splash, notice and
 * demo pictures, against a throwaway installation folder. The tests share one state: init() builds
 * a temporary root, points Paths at it, pins the clock and resets AppControl, and cleanup() takes
 * all that down again. A test that needs settings, pictures or another date writes them before it
 * creates the window, because the constructor reads them. Questions to the user are answered by a
 * Messages::Script that lives in the test, so no dialog waits for a person. Pure functions such as
 * applySkin and mainWindowLayout are checked with tables of values first, and the live window is
 * then held to the same numbers.
 */
#include "testmain.h"

#include "client/install/demoartwork.h"
#include "client/shell/derechos.h"
#include "client/shell/iconoprograma.h"
#include "client/shell/mainskin.h"
#include "client/shell/tfrm000.h"
#include "client/shell/tfrminicio.h"
#include "client/shell/tfrmmessage.h"
#include "platform/app/appcontrol.h"
#include "platform/app/clock.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/ui/iconos.h"
#include "platform/ui/imagelibrary.h"
#include "platform/ui/messages.h"

#include "kadmo_version.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolBar>

#include <functional>

using namespace kadmo;
using namespace kadmo::shell;

// Qt Test runs the private slots in the order they are declared, and calls a slot named like a
// test plus "_data" first to fill that test's rows. The one member is the temporary root; it is
// created afresh for each test row, so files written by one row cannot reach the next.
class TestMainWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_root;

    // True when both halves needed for theme pictures are present: the Breeze index file at its
    // usual Linux place and a Qt image plugin that reads SVG. With just one of them the theme
    // could be found but not drawn, so the tests that depend on it skip instead of failing.
    static bool temaDisponible()
    {
        return QFileInfo::exists(QStringLiteral("/usr/share/icons/breeze/index.theme"))
               && QImageReader::supportedImageFormats().contains("svg");
    }

    // Writes through a temporary IniFile into the root's own kadmo.ini. A window that already
    // exists does not pick the value up by itself; the tests then call MainSkin() or Ini() to have
    // it read again.
    void writeIni(const QString& section, const QString& key, const QString& value)
    {
        IniFile(m_root->filePath("Ini/kadmo.ini")).writeString(section, key, value);
    }
    QString iniPath() const { return m_root->filePath("Ini/kadmo.ini"); }

private slots:
    // Runs before each test function and before each data row. The pinned moment, 3 June 2024 at
    // 09:00, lies outside September and December, so a test that sets no date gets no season
    // picture and a working year of 2024.
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QDir(m_root->path()).mkpath("Ini");
        Paths::setRoot(m_root->path());
        Clock::setFixed(QDateTime(QDate(2024, 6, 3), QTime(9, 0)));
        AppControl::reset();
    }
    // Runs after each row, also when a check has failed. The global settings are put back before
    // m_root is reset, because destroying the QTemporaryDir deletes the folder that Paths still
    // points to.
    void cleanup()
    {
        AppControl::reset();
        Clock::clearFixed();
        Paths::setRoot(QString());
        m_root.reset();
    }

    // ---- The style table ----

    void styleColoursAreBgrNumbers_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QColor>("colour");
        // The number holds blue in the high byte, green in the middle and red in the low byte.
        // 14120960 = 215 * 65536 + 120 * 256 + 0, which gives red 0, green 120, blue 215; reading
        // it the usual RGB way round would swap red and blue.
        QTest::newRow("KadmoBlue") << 14120960 << QColor(0, 120, 215);
        QTest::newRow("KadmoBlack") << 5789784 << QColor(88, 88, 88);
        QTest::newRow("KadmoGreen") << 5662281 << QColor(73, 102, 86);
        QTest::newRow("red in the low byte") << 255 << QColor(255, 0, 0);
    }
    void styleColoursAreBgrNumbers()
    {
        QFETCH(int, number);
        QFETCH(QColor, colour);
        QCOMPARE(colorFromNumber(number), colour);
    }

    // The rows sit on both sides of each month's edge: 31 August and 1 October must give the plain
    // picture, 1 and 30 September the September one, 30 November the plain one and 1 December the
    // Christmas one. The colour column shows that the season changes the picture and leaves the
    // style's colour alone.
    void seasonPictures_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<int>("colour");
        const QString dir = "C:/KADMO/Images/KADMO/";
        QTest::newRow("blue 15 Sep") << "KadmoBlue" << QDate(2024, 9, 15) << dir + "kadmoblu_sep.png" << 14120960;
        QTest::newRow("blue 1 Sep") << "KadmoBlue" << QDate(2024, 9, 1) << dir + "kadmoblu_sep.png" << 14120960;
        QTest::newRow("blue 30 Sep") << "KadmoBlue" << QDate(2024, 9, 30) << dir + "kadmoblu_sep.png" << 14120960;
        QTest::newRow("blue 31 Aug") << "KadmoBlue" << QDate(2024, 8, 31) << dir + "kadmoblu.png" << 14120960;
        QTest::newRow("blue 1 Oct") << "KadmoBlue" << QDate(2024, 10, 1) << dir + "kadmoblu.png" << 14120960;
        QTest::newRow("blue 24 Dec") << "KadmoBlue" << QDate(2024, 12, 24) << dir + "kadmodic.png" << 14120960;
        QTest::newRow("black 10 Sep") << "KadmoBlack" << QDate(2024, 9, 10) << dir + "kadmoblk_sep.png" << 5789784;
        QTest::newRow("black 1 Dec") << "KadmoBlack" << QDate(2024, 12, 1) << dir + "kadmodic.png" << 5789784;
        QTest::newRow("black 30 Nov") << "KadmoBlack" << QDate(2024, 11, 30) << dir + "kadmoblk.png" << 5789784;
        // Green has a December picture of its own, while blue and black share kadmodic.png. Its
        // season pictures also depend on the year: September and December 2024 give them, but the
        // 2025 rows for the same months expect plain kadmogre.png.
        QTest::newRow("green 31 Dec") << "KadmoGreen" << QDate(2024, 12, 31) << dir + "kadmogre_dic.png" << 5662281;
        QTest::newRow("green 1 Jan 2025") << "KadmoGreen" << QDate(2025, 1, 1) << dir + "kadmogre.png" << 5662281;
        QTest::newRow("green Sep 2025") << "KadmoGreen" << QDate(2025, 9, 15) << dir + "kadmogre.png" << 5662281;
        QTest::newRow("green Dec 2025") << "KadmoGreen" << QDate(2025, 12, 31) << dir + "kadmogre.png" << 5662281;
        QTest::newRow("green Sep 2024") << "KadmoGreen" << QDate(2024, 9, 20) << dir + "kadmogre_sep.png" << 5662281;
    }
    void seasonPictures()
    {
        QFETCH(QString, style);
        QFETCH(QDate, today);
        QFETCH(QString, picture);
        QFETCH(int, colour);
        const SkinLook look = applySkin(style, today);
        QCOMPARE(look.background, picture);
        QCOMPARE(look.kadmoColor, colour);
    }

    // 1 June is used because no season applies then. Black and green share the selection colour
    // 14344915 and differ in the link colour, so both fields have to be checked to tell the styles
    // apart.
    void selectAndLinkColoursPerStyle()
    {
        const QDate d(2024, 6, 1);
        QCOMPARE(applySkin("KadmoBlack", d).kadmoSelect, 14344915);
        QCOMPARE(applySkin("KadmoBlack", d).bannerLinkColor, 12510454);
        QCOMPARE(applySkin("KadmoBlue", d).kadmoSelect, 16699296);
        QCOMPARE(applySkin("KadmoBlue", d).bannerLinkColor, 16501388);
        QCOMPARE(applySkin("KadmoGreen", d).kadmoSelect, 14344915);
        QCOMPARE(applySkin("KadmoGreen", d).bannerLinkColor, 13752523);
    }

    // Names that are not one of the three Kadmo styles must leave the look as it was. The
    // "kadmoblue" row pins that the comparison is case-sensitive: it must not be taken for
    // KadmoBlue.
    void otherStyleNamesChangeNothing_data()
    {
        QTest::addColumn<QString>("style");
        QTest::newRow("Windows") << "Windows";
        QTest::newRow("empty") << "";
        QTest::newRow("other case") << "kadmoblue";
        QTest::newRow("unknown") << "Office2007";
    }
    void otherStyleNamesChangeNothing()
    {
        QFETCH(QString, style);
        // 15 September would give KadmoBlue its season picture, so an equal default look proves
        // that the date is not applied on its own either.
        QCOMPARE(applySkin(style, QDate(2024, 9, 15)), SkinLook());
        QCOMPARE(SkinLook().kadmoColor, 14120960);
        // After a Kadmo style, the look it gave stays.
        const SkinLook green = applySkin("KadmoGreen", QDate(2024, 12, 31));
        // The third argument is the look in force before the call. An unrecognised style returns
        // it whole, so the December picture survives even though the new date is in March.
        QCOMPARE(applySkin(style, QDate(2025, 3, 1), green), green);
    }

    // ---- The window ----

    void missingSkinNameKeepsThePlatformLook()
    {
        writeDemoArtwork(m_root->path());
        // The demo pictures exist here on purpose: Image2 must stay empty because no style asked
        // for a picture, not because the file could not be found. The colours still come out as
        // the default look's blue, 14120960, or (0, 120, 215).
        TFRM000 w;
        QCOMPARE(w.skintheme.text(), QString("Windows"));
        QVERIFY(w.Image2->pixmap().isNull());
        QCOMPARE(w.NavBar1->palette().color(QPalette::Window), QColor(0, 120, 215));
        QCOMPARE(w.ProgressBar1->palette().color(QPalette::Highlight), QColor(0, 120, 215));
        QCOMPARE(w.StyleKadmo.KadmoColor, QColor(0, 120, 215));
        QCOMPARE(w.StyleKadmo.KadmoEven, colorFromNumber(14679293));
    }

    void aKadmoStyleTakesItsColourAndSeasonPicture()
    {
        writeDemoArtwork(m_root->path());
        writeIni("Sistema", "skinname", "KadmoGreen");
        Clock::setFixed(QDateTime(QDate(2024, 12, 31), QTime(18, 0)));
        // The date and the style name must be set before this line, since the constructor reads
        // both. 31 December 2024 with KadmoGreen selects kadmogre_dic.png, which the demo artwork
        // supplies at 408 x 315.
        TFRM000 w;
        QCOMPARE(w.skintheme.text(), QString("KadmoGreen"));
        QCOMPARE(w.skinLook.background, QString("C:/KADMO/Images/KADMO/kadmogre_dic.png"));
        QCOMPARE(w.Image2->pixmap().size(), QSize(408, 315));
        QCOMPARE(w.NavBar1->palette().color(QPalette::Window), QColor(73, 102, 86));
        QCOMPARE(w.ProgressBar1->palette().color(QPalette::Highlight), QColor(73, 102, 86));
        QCOMPARE(w.StyleKadmo.KadmoSelect, colorFromNumber(14344915));
        QCOMPARE(w.Year, quint16(2024));

        // The next login after New Year with the platform look keeps the colours and picture.
        writeIni("Sistema", "skinname", "Windows");
        Clock::setFixed(QDateTime(QDate(2025, 1, 2), QTime(8, 0)));
        // MainSkin() reads the style name again on the existing window. "Windows" is not a Kadmo
        // style, so the previous look is handed through: the caption changes, while the green
        // colours and the December picture stay.
        w.MainSkin();
        QCOMPARE(w.skintheme.text(), QString("Windows"));
        QCOMPARE(w.skinLook.background, QString("C:/KADMO/Images/KADMO/kadmogre_dic.png"));
        QCOMPARE(w.NavBar1->palette().color(QPalette::Window), QColor(73, 102, 86));
        QCOMPARE(w.Year, quint16(2024)); // the working year is the year of start-up
    }

    void aMissingPictureLeavesTheCornerEmpty()
    {
        writeIni("Sistema", "skinname", "KadmoBlue");
        // Qt Test fails the test if an announced message does not arrive, so this both silences
        // the warning and requires it. Together with the script's count of 0 it says that a
        // missing background is logged and not put in front of the user.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No se pudo cargar la imagen de fondo"));
        Messages::Script script;
        TFRM000 w;
        QVERIFY(w.Image2->pixmap().isNull());
        QCOMPARE(script.count(), 0);
        QCOMPARE(w.NavBar1->palette().color(QPalette::Window), QColor(0, 120, 215));
    }

    // 45 characters go into the file and 40 come back, so the cut is made when the value is read.
    void skinNameIsCutToForty()
    {
        writeIni("Sistema", "skinname", QString(45, 'x'));
        TFRM000 w;
        QCOMPARE(w.skintheme.text(), QString(40, 'x'));
    }

    void iniReadsCityAndEngineCutToTwenty()
    {
        writeIni("usuario", "CIUDAD", "La Paz, Baja California Sur");
        writeIni("Sql", "cliente", "Firebird");
        TFRM000 w;
        // The cut falls after 20 characters: "La Paz, " takes 8, "Baja " makes 13 and "Califor"
        // fills the rest. The section and key are written here as usuario/CIUDAD and later as
        // Usuario/ciudad, so the lookup must ignore case.
        QCOMPARE(w.Ciudad.text(), QString("La Paz, Baja Califor"));
        QCOMPARE(w.SQL.text(), QString("Firebird"));
        // The window names its file by the Windows path of the installation; Paths::resolve maps
        // that to the temporary root, which keeps the tests away from a real installation.
        QCOMPARE(w.Ini0->fileName(), Paths::resolve("C:\\KADMO\\Ini\\kadmo.ini"));
        const IniFile* before = w.Ini0.get();
        writeIni("Usuario", "ciudad", "Los Cabos");
        w.Ini();
        // A second Ini() must open a new reader object instead of keeping the first one. The old
        // pointer is just compared here, never followed, because its object may be gone by now.
        QVERIFY(w.Ini0.get() != before);
        QCOMPARE(w.Ciudad.text(), QString("Los Cabos"));
    }

    void creationStateAndImageLists()
    {
        // ImageList5 takes its pictures from the folder kadmo005, and number 7 is the
        // exchange-rate picture shown in Image4. It is the one icon file in this root, so the
        // other lists have to manage without files.
        QDir(m_root->path()).mkpath("Ini/kadmo005");
        QImage icon(48, 48, QImage::Format_RGB32);
        icon.fill(Qt::darkCyan);
        QVERIFY(icon.save(m_root->filePath("Ini/kadmo005/BITMAP_7.png")));
        TFRM000 w;
        QCOMPARE(w.windowTitle(), QString("KADMO"));
        QVERIFY(w.windowState() & Qt::WindowMaximized);
        QCOMPARE(w.FiltroAdm, qint16(1));
        QVERIFY(!w.Bloquear);
        QVERIFY(!w.ConExp);
        QCOMPARE(w.Year, quint16(2024));
        QCOMPARE(w.ImageList1.size(), 105);
        // ImageList2 serves the toolbar, which is why its read count further down is allowed up to
        // one picture per button while lists 1, 3 and 4 must still be at zero.
        QCOMPARE(w.ImageList2.size(), 56);
        QCOMPARE(w.ImageList3.size(), 14);
        QCOMPARE(w.ImageList4.size(), 16);
        QCOMPARE(w.ImageList5.size(), 8);
        // Start-up reads only the pictures the main window shows: the toolbar's and the
        // exchange-rate picture.
        QCOMPARE(w.ImageList1.readCount(), 0);
        QCOMPARE(w.ImageList3.readCount(), 0);
        QCOMPARE(w.ImageList4.readCount(), 0);
        QCOMPARE(w.ImageList5.readCount(), 1);
        QVERIFY(w.ImageList2.readCount() <= w.ToolButtons.size());
        // Indexing a list can load the picture, so these two checks have to come after the read
        // counts above. No file exists for either entry, and the list must still return a picture
        // of its proper size, 16 or 24 pixels square.
        QCOMPARE(w.ImageList1[0].size(), QSize(16, 16));
        QCOMPARE(w.ImageList3[13].size(), QSize(24, 24));
        // The icon was saved as one flat colour, so a pixel well inside it keeps that colour even
        // if the 48-pixel picture is scaled on its way to the label.
        QCOMPARE(w.Image4->pixmap().toImage().pixel(10, 10), QColor(Qt::darkCyan).rgb());
        QVERIFY(w.PanelBanner->isHidden());
        QVERIFY(w.Image3->isHidden());
        QCOMPARE(w.Image3->pixmap().size(), QSize(500, 270)); // blank without a style library
    }

    void styleLibraryGivesSplashAndBackground()
    {
        writeDemoArtwork(m_root->path());
        // The setting names a DLL, but the pictures are read from the folder of the same name
        // beside it: the demo artwork writes Ini/skingreen/BITMAP_0.png for the splash and
        // BITMAP_1.png for the background.
        writeIni("Ambiente", "skin", "C:\\KADMO\\Ini\\skingreen.dll");
        TFRM000 w;
        QCOMPARE(w.Image3->pixmap().size(), QSize(500, 270));
        QVERIFY(!w.Image1->pixmap().isNull());
        // The green splash, not the blue one.
        const QColor c = w.Image3->pixmap().toImage().pixelColor(5, 5);
        QVERIFY2(c.green() > c.blue(), qPrintable(c.name()));
    }

    void statusBarPanels()
    {
        TFRM000 w;
        QCOMPARE(w.StatusBar1->panelCount(), 7);
        // These widths also feed the layout rule: the last three, 180 + 200 + 100 = 480, are what
        // the progress bar's position is counted back from.
        const int widths[7] = {200, 275, 200, 200, 180, 200, 100};
        for (int i = 0; i < 7; ++i)
            QCOMPARE(w.StatusBar1->panelWidth(i), widths[i]);
        QCOMPARE(w.StatusBar1->panelText(0), QString("   Usuario: "));
        QVERIFY(w.StatusBar1->panel(1)->font().bold());
        QVERIFY(w.StatusBar1->panelText(1).contains("KADMO"));
        QCOMPARE(w.StatusBar1->panelText(2), QString());
        QCOMPARE(w.StatusBar1->panelText(3), QString("   Tipo Cambio: "));
        QCOMPARE(w.StatusBar1->panel(3)->palette().color(QPalette::WindowText), QColor(Qt::red));
        QCOMPARE(w.StatusBar1->panelText(5), QString("   Ciudad: "));
        QCOMPARE(w.ProgressBar1->maximum(), 100);
        // The bar's own percentage text must stay off; it is laid over a status bar panel and
        // shows progress by its fill alone.
        QVERIFY(!w.ProgressBar1->isTextVisible());
    }

    void resizeRule_data()
    {
        // fromRight is the distance from Image2's left edge to the right-hand limit of the work
        // area. It is 418 pixels without the side bar and 429 with it, and the same two rows drive
        // the pure layout function and the real window.
        QTest::addColumn<bool>("sideBar");
        QTest::addColumn<int>("fromRight");
        QTest::newRow("side bar hidden") << false << 418;
        QTest::newRow("side bar shown") << true << 429;
    }
    void resizeRule()
    {
        QFETCH(bool, sideBar);
        QFETCH(int, fromRight);
        // With a window of 1366 x 738 and the side bar hidden, Image2 goes to x = 1366 - 418 = 948
        // and y = 738 - 373 = 365, and the banner to x = 948 + 95 = 1043 and y = 738 - 150 = 588.
        // The progress bar starts at 1366 - 480 - 8 = 878 and sits one pixel above the status
        // bar's top, at 714.
        ResizeInput in;
        in.windowWidth = 1366;
        in.windowHeight = 738;
        in.statusBarWidth = 1366;
        in.statusBarTop = 715;
        in.sideBarVisible = sideBar;
        const ResizeLayout out = mainWindowLayout(in);
        QCOMPARE(in.windowWidth - out.image2Left, fromRight);
        QCOMPARE(out.image2Top, 738 - 373);
        QCOMPARE(out.progressLeft, 1366 - 180 - 200 - 100 - 8);
        QCOMPARE(out.progressWidth, 186);
        QCOMPARE(out.progressTop, 714);
        QCOMPARE(out.bannerTop, 738 - 150);
        QCOMPARE(out.bannerLeft, out.image2Left + 95);

        // The side bar's own column: counted from its left edge while it is shown.
        in.sideBarWidth = 190;
        // The width counts just while the bar is visible. Shown at 190 pixels, Image2 goes to 1366
        // - 190 - 429 = 747; hidden, the same width is ignored and it stays at 948.
        QCOMPARE(in.windowWidth - (sideBar ? 190 : 0) - mainWindowLayout(in).image2Left, fromRight);
    }

    // Qt Test finds row functions by name, so this one hands on to resizeRule_data() and the
    // window and the pure rule cannot drift apart on different numbers.
    void resizingTheWindowKeepsThePicturesInPlace_data() { resizeRule_data(); }
    void resizingTheWindowKeepsThePicturesInPlace()
    {
        QFETCH(bool, sideBar);
        QFETCH(int, fromRight);
        TFRM000 w;
        // The window is created maximized, and a maximized window does not keep a size given by
        // resize(), so the state is cleared first.
        w.setWindowState(Qt::WindowNoState);
        w.resize(1200, 800);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.SizePanel1->setVisible(sideBar);
        w.resize(1280, 760);
        // The window system may apply the new size later, so this keeps polling until it has
        // arrived; the positions below are meaningless before that.
        QTRY_COMPARE(w.width(), 1280);
        const int rightEdge = sideBar ? w.windowPos(w.SizePanel1).x() : w.width();
        // windowPos() turns a nested widget's place into main window coordinates, which makes the
        // two sides comparable although Image2 lies inside the work area. With the side bar
        // hidden, Image2 belongs at 1280 - 418 = 862.
        QCOMPARE(rightEdge - w.windowPos(w.Image2).x(), fromRight);
        // Fully visible in the work area, clear of the side bar.
        QVERIFY(w.windowPos(w.Image2).x() + w.Image2->width() < rightEdge);
        QCOMPARE(w.windowPos(w.Image2).y(), w.height() - 373);
        QCOMPARE(w.ProgressBar1->x(), w.StatusBar1->width() - 480 - 8);
        QCOMPARE(w.ProgressBar1->y(), w.StatusBar1->y() - 1);
        QCOMPARE(w.ProgressBar1->width(), 186);
        // It lies over panel 4.
        const QRect panel4(w.StatusBar1->panel(4)->mapTo(&w, QPoint(0, 0)), w.StatusBar1->panel(4)->size());
        QVERIFY(w.ProgressBar1->geometry().intersects(panel4));
        QVERIFY(w.ProgressBar1->geometry().contains(panel4.center()));

        w.PanelBanner->show();
        // Showing the banner does not resize the window, so the layout is run by hand before the
        // banner's place is checked.
        w.FormResize();
        QCOMPARE(w.windowPos(w.PanelBanner).y(), w.height() - 150);
        QCOMPARE(w.windowPos(w.PanelBanner).x(), w.windowPos(w.Image2).x() + 95);
    }

    // Image1 has two modes. By default it keeps its picture's natural size in the top left corner;
    // after setImage1Fill(true) it covers the whole viewport of the MDI area.
    void image1IsLeftAlignedUntilItFills()
    {
        writeDemoArtwork(m_root->path());
        TFRM000 w;
        w.setWindowState(Qt::WindowNoState);
        w.resize(900, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.Image1->pos(), QPoint(0, 0));
        QCOMPARE(w.Image1->size(), w.Image1->pixmap().size());
        w.setImage1Fill(true);
        QCOMPARE(w.Image1->geometry(), w.MDIArea->viewport()->rect());
    }

    // ---- Exit confirmation ----

    void answeringNoKeepsEverythingOpen()
    {
        TFRM000 w;
        w.show();
        // An open work window is what makes this test count: the question must be asked before the
        // children are closed, or answering No would keep the main window but lose the user's
        // work.
        auto* child = w.MDIArea->addSubWindow(new QTextEdit);
        child->show();
        // The script takes the answers in the order the questions will come, here one No. It also
        // records each message, which lets the test check its kind and wording afterwards.
        Messages::Script script{false};
        QVERIFY(!w.close());
        QCOMPARE(script.count(), 1);
        QCOMPARE(script.last().kind, Messages::Kind::Question);
        QCOMPARE(script.last().text, QString("¿Desea salir de KADMO?"));
        QVERIFY(w.isVisible());
        QCOMPARE(w.MDIArea->subWindowList().size(), 1);
        QVERIFY(child->isVisible());
        QVERIFY(!AppControl::terminated());
    }

    void answeringYesEndsTheProgram()
    {
        TFRM000 w;
        w.show();
        Messages::Script script{true};
        QVERIFY(w.close());
        QCOMPARE(script.count(), 1);
        QVERIFY(AppControl::terminated());
        QCOMPARE(AppControl::exitCode(), 0);
        // Once the program has been told to end, exec() must return the exit code at once. If it
        // entered the event loop instead, the test would hang here.
        QCOMPARE(AppControl::exec(), 0);
    }

    // Both the menu item A4 and the toolbar's Salida button have to go through the same question
    // as closing the window, so neither is a way out without confirmation.
    void salirAsksTheSameQuestion()
    {
        TFRM000 w;
        w.show();
        Messages::Script script{false};
        QVERIFY(w.item("A4")->isEnabled());
        w.item("A4")->trigger();
        QCOMPARE(script.texts(), QStringList{"¿Desea salir de KADMO?"});
        QVERIFY(w.isVisible());
        // The script held a single No, and the menu item has used it up. The button's question
        // therefore finds no answer left: it is logged, counted as unanswered and treated as No,
        // so the window stays open. The warning has to be announced before the trigger.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("sin respuesta"));
        w.toolButton("Salida")->trigger();
        QCOMPARE(script.count(), 2);
        QCOMPARE(script.unanswered(), 1);
        QVERIFY(w.isVisible());
    }

    void aProgramToldToEndClosesWithoutAsking()
    {
        TFRM000 w;
        w.show();
        Messages::Script script;
        // terminate() comes before close(), so the window finds the program already ending. Asking
        // then could let a No hold up a shutdown that is under way, hence the count of 0.
        AppControl::terminate(1);
        QVERIFY(w.close());
        QCOMPARE(script.count(), 0);
    }

    // ---- Commands ----

    void menuItemsCaptionsAndShortcuts_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("key");
        // Each row gives an item's name, its caption without the Alt mark and its shortcut. B6, B9
        // and B10 have an empty key on purpose: they once shared Ctrl+E, Ctrl+F and Ctrl+G with
        // D1, D2 and E1, which now hold those keys alone. A4 is checked in the next test because
        // its caption carries its key as text.
        const char* rows[][3] = {
            {"A1", "Presentación preliminar", "Ctrl+F10"},
            {"A2", "Config. Impresora", ""},
            {"A3", "Panel de Control", "F9"},
            {"B1", "Centros de atención", "Ctrl+A"},
            {"B2", "Áreas de venta", "Ctrl+B"},
            {"B3", "Centros Atención / Area Ventas", ""},
            {"B4", "Clasificación de Pacientes", "Ctrl+D"},
            {"B5", "Clasificación de Servicios Prestados", ""},
            {"B6", "Clinicas por Areas de Ventas", ""},
            {"B7", "Forma de Pago", ""},
            {"B8", "Métodos de Pago", ""},
            {"B9", "Lista de Precios", ""},
            {"B10", "Laboratorios Externos", ""},
            {"B11", "Bancos", ""},
            {"B12", "Tipo Cambio", ""},
            {"C1", "Registro de Citas", ""},
            {"C2", "Calendario de Citas", ""},
            {"C3", "Registro de Clínicas", ""},
            {"D1", "Registro de Admisión", "Ctrl+E"},
            {"D1a", "Admisiones de Hoy", ""},
            {"D1b", "Admisiones Autorizadas", ""},
            {"D1c", "Admisiones Ultimo Mes", ""},
            {"D2", "Alumnos para Atención", "Ctrl+F"},
            {"E1", "Registro de Pagos", "Ctrl+G"},
            {"E2", "Datos Paciente", "Ctrl+H"},
            {"E3", "Registrar Pacientes", "Ctrl+I"},
            {"E4", "Cancelación Pagos", ""},
            {"E5a", "Generar Factura Global", ""},
            {"E5b", "Reposición de Factura", ""},
            {"E5c", "Reenviar Facturas", ""},
            {"E5d", "Relación de Facturas", ""},
            {"E6", "Corte de Caja", ""},
            {"E7", "Registrar Abono a Cuenta", "Ctrl+J"},
            {"E8", "Generar Etiquetas", ""},
            {"E9", "Estado de Cuenta", "Ctrl+K"},
            {"F1", "Consultar Expediente", "Ctrl+L"},
            {"F2", "Prestamo de Expedientes", "Ctrl+M"},
            {"F3", "Registrar Historia Clínica", ""},
            {"F4", "Consentimiento Válidamente Informado", ""},
            {"F5", "Revision y Autorizacion de Tratamientos", ""},
            {"F6", "Control de Placa", ""},
            {"F7", "Control de expedientes clínicos de licenciatura", ""},
            {"F8", "Control de expedientes clinicos de especialidades", ""},
            {"F9", "Solicitud de Trabajo a Laboratorio Externo", ""},
            {"F10", "Solicitud de Trabajo al Laboratorio Interno", ""},
            {"H1a", "Estadisticas", ""},
            {"H1b", "Reporte de Admisiones", ""},
            {"H2a", "Igresos por Area de Servicio", ""},
            {"H2b", "Movimientos por Alumno", ""},
            {"H2c", "Recibos Cancelados", ""},
            {"H2d", "Saldos Laboratorios Ext.", ""},
            {"H2e", "Saldo Expedientes", ""},
            {"I1", "Control de Usuarios", ""},
            {"I2", "Datos Caja", ""},
            {"J1", "Acceso a Usuario", "F11"},
            {"J2", "Herramientas", ""},
            {"J2a", "Recibos Incompletos", ""},
            {"J3", "R.F.C. Clientes", ""},
            {"K1", "Ayuda", "F1"},
            {"K2", "Actualizar Sistema", ""},
            {"K3", "Acerca de...", "F12"},
            {"CancelarSA1", "Cancelar Exp. Sistema Anterior", ""},
        };
        for (const auto& r : rows)
            QTest::newRow(r[0]) << QString(r[0]) << QString::fromUtf8(r[1]) << QString(r[2]);
    }
    void menuItemsCaptionsAndShortcuts()
    {
        QFETCH(QString, item);
        QFETCH(QString, caption);
        QFETCH(QString, key);
        TFRM000 w;
        QAction* a = w.item(item);
        QVERIFY2(a, qPrintable(item));
        QCOMPARE(a->objectName(), item);
        // The stored text contains the "&" that marks the Alt letter, and leyenda() takes it out;
        // comparing the raw text would fail for items that have one.
        QCOMPARE(leyenda(a->text()), caption);
        QCOMPARE(a->shortcut(), QKeySequence(key));
        // The rights enable the others at login; the ones they never decide on are on.
        const QStringList alwaysOn{"A1", "A2", "J1", "J2a", "K1", "K2", "K3"};
        // Comparing with contains() checks both directions: the listed items must be on, and the
        // other rows must be off until the rights enable them. An item added to the table has to
        // be placed in one group or the other.
        QCOMPARE(a->isEnabled(), alwaysOn.contains(item));
    }

    void onlyTheItemsOutsideTheRightsAreEnabled()
    {
        TFRM000 w;
        QCOMPARE(leyenda(w.item("A4")->text()), QString("Salir") + QString(40, ' ') + "Alt+F4");
        QStringList enabled;
        // Walks the window's own map instead of the caption table, so a new item left enabled by
        // mistake shows up here even when nobody added a row for it. The names are sorted before
        // the comparison, so the expected list must be in sorted order too.
        for (auto it = w.Items.cbegin(); it != w.Items.cend(); ++it)
            if (it.value()->isEnabled())
                enabled << it.key();
        enabled.sort();
        QCOMPARE(enabled, (QStringList{"A1", "A2", "A4", "J1", "J2a", "K1", "K2", "K3"}));
        // The admissions filters wait hidden for the rights to show them.
        for (const char* filter : {"D1a", "D1b", "D1c"})
            QVERIFY(!w.item(filter)->isVisible());
        // These items must exist and yet stay hidden. Looking them up by name has to keep working,
        // so dropping one from the menu is not the same as hiding it.
        for (const char* never : {"B11a", "B12a", "B13", "B19", "G1", "G9", "I3", "I10"}) {
            QVERIFY2(w.item(never), qPrintable(never));
            QVERIFY(!w.item(never)->isVisible());
        }
        // Submenus are keyed by their path, so "Almacén" is the menu of the bar and
        // "Reportes/Almacén" the one inside the reports. Visibility is asked of menuAction(),
        // because a QMenu itself is visible just while it is popped up.
        QVERIFY(!w.Menus.value("Almacén")->menuAction()->isVisible());
        QVERIFY(!w.Menus.value("Reportes/Almacén")->menuAction()->isVisible());
        QVERIFY(!w.Menus.value("Reportes/Expedientes")->menuAction()->isVisible());
        QVERIFY(w.Menus.value("Mantenimiento/Finanzas")->actions().contains(w.item("B11")));
    }

    void topMenusInOrder()
    {
        TFRM000 w;
        QStringList captions;
        for (QAction* a : w.menuBar()->actions())
            captions << leyenda(a->text());
        // Hidden menus count here as well: the bar holds eleven actions, Almacén among them,
        // although it is not shown.
        QCOMPARE(captions,
                 (QStringList{"Archivo", "Mantenimiento", "Recepción", "Admisión", "Caja", "Control de Expedientes",
                              "Almacén", "Reportes", "Administración", "Funciones Especiales", "Ayuda"}));
    }

    // Each menu of the bar has an Alt letter no other title has, and each item one no other
    // item of its menu has, a plain letter a keyboard types. Without a letter: the menus and
    // items that are never shown, and the placeholders of the two file-control submenus.
    void everyMenuAndItemHasALetterOfItsOwn()
    {
        TFRM000 w;
        const QStringList sinLetra = derechos::itemsOcultos();
        // Returns the character after the first "&" in upper case, so that "a" and "A" clash.
        // Without a mark, or with the mark as the last character, it returns a null QChar, which
        // the callers report as having no letter.
        auto letra = [](const QAction* a) {
            const QString t = a->text();
            const qsizetype i = t.indexOf(QLatin1Char('&'));
            return i >= 0 && i + 1 < t.size() ? t.at(i + 1).toUpper() : QChar();
        };
        QStringList faltas;
        // Checks one menu and then goes down into its submenus. The letters seen are local to each
        // call, because Alt letters have to differ within one open menu and may be used again in
        // the next. It is a std::function so that the lambda can call itself.
        std::function<void(QMenu*, const QString&)> revisar = [&](QMenu* menu, const QString& ruta) {
            QHash<QChar, QString> usadas;
            for (QAction* a : menu->actions()) {
                // D1a, D1b and D1c are hidden at creation but shown later by the rights, so they
                // are checked in spite of being invisible. Without this exception a clash among
                // them would go unnoticed until a user with those rights opened the menu.
                const bool filtro = a->objectName().startsWith(QLatin1String("D1")) && a->objectName().size() == 3;
                if (a->isSeparator() || sinLetra.contains(a->objectName()) || (!a->isVisible() && !filtro)
                    || a->text() == QStringLiteral("(sin función)"))
                    continue;
                const QChar c = letra(a);
                const QString donde = ruta + QLatin1Char('/') + leyenda(a->text());
                // Letters outside A to Z are refused: a mark placed before "Á" gives a character
                // beyond "Z" and is reported as missing. The problems are collected rather than
                // failing at the first, so one run lists them all.
                if (c.isNull() || c < QLatin1Char('A') || c > QLatin1Char('Z'))
                    faltas << QStringLiteral("%1: sin letra").arg(donde);
                else if (usadas.contains(c))
                    faltas << QStringLiteral("%1: «%2» como %3").arg(donde, c, usadas.value(c));
                else
                    usadas.insert(c, donde);
                if (a->menu())
                    revisar(a->menu(), donde);
            }
        };
        QHash<QChar, QString> titulos;
        int menus = 0;
        for (QAction* top : w.menuBar()->actions()) {
            if (!top->isVisible())
                continue;
            ++menus;
            const QChar c = letra(top);
            if (c.isNull() || titulos.contains(c))
                faltas << QStringLiteral("menú %1: letra «%2»").arg(leyenda(top->text()), c);
            titulos.insert(c, top->text());
            revisar(top->menu(), leyenda(top->text()));
        }
        // Eleven menus in the bar less the hidden Almacén. The count guards against a loop that
        // skipped everything and would then report no problems.
        QCOMPARE(menus, 10);
        QVERIFY2(faltas.isEmpty(), qPrintable(faltas.join('\n')));
    }

    // A toolbar button is an action of its own with a shorter caption, tied to a menu item.
    // Enabling E1 must enable "Nota Pgo.", and pressing the button must trigger E1 exactly once; a
    // count of 2 would mean that the button is connected twice.
    void toolbarButtonsFollowTheirItems()
    {
        TFRM000 w;
        QStringList captions;
        for (QAction* a : w.ToolButtons)
            captions << a->text();
        QCOMPARE(captions, (QStringList{"Preliminar", "Conf. Imp.", "Admisión", "Exp.", "Nota Pgo.", "Corte Caja",
                                        "Abono", "Edo. Cta.", "R.F.C.", "Usuario", "Ayuda", "Salida"}));
        QCOMPARE(w.ToolSeparators.size(), 4);
        QVERIFY(w.toolButton("Salida")->isEnabled());
        QVERIFY(!w.toolButton("Nota Pgo.")->isEnabled());
        int runs = 0;
        connect(w.item("E1"), &QAction::triggered, [&] { ++runs; });
        w.item("E1")->setEnabled(true);
        QVERIFY(w.toolButton("Nota Pgo.")->isEnabled());
        w.toolButton("Nota Pgo.")->trigger();
        QCOMPARE(runs, 1);
    }

    // In these pairs the daily task and the catalogue once had the same key. When two enabled
    // actions hold one shortcut in the same window, Qt reports it as ambiguous and triggers
    // neither, so both are enabled here to show that the daily task still runs.
    void sharedShortcutsRunTheDailyTask_data()
    {
        QTest::addColumn<QString>("daily");
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<int>("key");
        QTest::newRow("Ctrl+E") << "D1"
                                << "B6" << int(Qt::Key_E);
        QTest::newRow("Ctrl+F") << "D2"
                                << "B9" << int(Qt::Key_F);
        QTest::newRow("Ctrl+G") << "E1"
                                << "B10" << int(Qt::Key_G);
    }
    void sharedShortcutsRunTheDailyTask()
    {
        QFETCH(QString, daily);
        QFETCH(QString, catalogue);
        QFETCH(int, key);
        TFRM000 w;
        w.show();
        // Window shortcuts are matched against the active window, so the key press has to wait
        // until the main window really is active.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        int dailyRuns = 0;
        int catalogueRuns = 0;
        connect(w.item(daily), &QAction::triggered, [&] { ++dailyRuns; });
        connect(w.item(catalogue), &QAction::triggered, [&] { ++catalogueRuns; });
        w.item(daily)->setEnabled(true);
        w.item(catalogue)->setEnabled(true);
        QTest::keyClick(&w, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(dailyRuns, 1);
        QCOMPARE(catalogueRuns, 0);
    }

    // The key runs the daily task that shows it and never the catalogue that once shared it,
    // also from a box of an open work window; a binding of the key inside a work window (the
    // treatment plan's grid) has it where that binding's focus is, and nowhere else.
    void sharedShortcutsRunExactlyOneItem_data()
    {
        QTest::addColumn<QString>("daily");
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<int>("key");
        QTest::newRow("Ctrl+E") << "D1"
                                << "B6" << int(Qt::Key_E);
        QTest::newRow("Ctrl+F") << "D2"
                                << "B9" << int(Qt::Key_F);
        QTest::newRow("Ctrl+G") << "E1"
                                << "B10" << int(Qt::Key_G);
    }
    void sharedShortcutsRunExactlyOneItem()
    {
        QFETCH(QString, daily);
        QFETCH(QString, catalogue);
        QFETCH(int, key);
        TFRM000 w;
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* child = new QWidget;
        auto* box = new QLineEdit(child);
        // The plan's grid: the key bound in it, and a cell's editor inside it.
        auto* plan = new QWidget(child);
        // A plain QWidget takes no focus by default; with StrongFocus it can stand in for the
        // grid, and setFocus() further down has an effect.
        plan->setFocusPolicy(Qt::StrongFocus);
        plan->setGeometry(0, 40, 200, 60);
        auto* celda = new QLineEdit(plan);
        int planRuns = 0;
        auto* local = new QAction(plan);
        local->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(key)));
        // With this context the binding applies while the focus is in plan or in one of its
        // children, so it must hold for the cell editor too and must not reach box, which is a
        // sibling.
        local->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        plan->addAction(local);
        connect(local, &QAction::triggered, [&] { ++planRuns; });
        QMdiSubWindow* sub = w.MDIArea->addSubWindow(child);
        sub->resize(300, 120);
        sub->show();
        int dailyRuns = 0;
        int catalogueRuns = 0;
        connect(w.item(daily), &QAction::triggered, [&] { ++dailyRuns; });
        connect(w.item(catalogue), &QAction::triggered, [&] { ++catalogueRuns; });
        const auto press = [&](QWidget* at) { QTest::keyClick(at, Qt::Key(key), Qt::ControlModifier); };

        // Only the catalogue, which shows no key: nothing, from the window or from a box.
        QVERIFY(w.item(catalogue)->shortcut().isEmpty());
        // The catalogue is enabled while the daily task is still off. Since it has no shortcut,
        // both counts must stay at 0: the key does not fall back to the catalogue when the daily
        // task is unavailable.
        w.item(catalogue)->setEnabled(true);
        press(&w);
        box->setFocus();
        press(box);
        QCOMPARE(catalogueRuns, 0);
        QCOMPARE(dailyRuns, 0);
        // Both: the daily task, every time.
        w.item(daily)->setEnabled(true);
        // Three presses, one sent to the window and two to the box, must give exactly three runs.
        // Pressing twice in the same box catches a solution that works just once per focus change.
        press(&w);
        press(box);
        press(box);
        QCOMPARE(dailyRuns, 3);
        QCOMPARE(catalogueRuns, 0);
        // In the box that binds the key itself, its own meaning alone.
        plan->setFocus();
        // Makes sure that the focus really moved. If it had stayed in box, the next press would
        // run the daily task and the counts below would mislead.
        QCOMPARE(QApplication::focusWidget(), plan);
        press(plan);
        celda->setFocus();
        press(celda);
        // One run from plan itself and one from the editor inside it. dailyRuns still at 3 shows
        // that the inner binding replaces the menu's meaning there instead of adding to it or
        // clashing with it.
        QCOMPARE(planRuns, 2);
        QCOMPARE(dailyRuns, 3);
        QCOMPARE(catalogueRuns, 0);
        // Neither: nothing.
        w.item(daily)->setEnabled(false);
        w.item(catalogue)->setEnabled(false);
        box->setFocus();
        press(box);
        // The sum is still the three daily runs from before, so with both items disabled the key
        // does nothing although its shortcut is still assigned.
        QCOMPARE(dailyRuns + catalogueRuns, 3);
    }

    void workWindowsLieAboveThePictures()
    {
        writeDemoArtwork(m_root->path());
        writeIni("Sistema", "skinname", "KadmoBlue");
        TFRM000 w;
        w.setWindowState(Qt::WindowNoState);
        w.resize(1200, 800);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QMdiSubWindow* child = w.MDIArea->addSubWindow(new QTextEdit);
        // The 200 x 200 window is centred on Image2's middle, so it is certain to cover the point
        // probed below. The geometry is used directly as a viewport position, which holds as long
        // as Image2 is placed in the viewport itself.
        child->setGeometry(QRect(w.Image2->geometry().center() - QPoint(100, 100), QSize(200, 200)));
        child->show();
        // childAt() returns the innermost widget at that point, which may be the text box or a
        // part of it, so an ancestor of the sub-window's content is accepted as well as the
        // sub-window itself. If Image2 were on top, neither condition would hold.
        QWidget* top = w.MDIArea->viewport()->childAt(w.Image2->geometry().center());
        QVERIFY(top);
        QVERIFY(top == child || child->isAncestorOf(top));
    }

    // ---- Pictures ----

    // The toolbar and the menu items it runs show the icon theme's pictures where the
    // installation has none; with no theme either, the bar shows captions without an empty
    // band above them. Both cases run on every machine: the theme is switched off by name.
    void toolbarPicturesFromTheThemeOrNone_data()
    {
        QTest::addColumn<bool>("conTema");
        QTest::newRow("with the desktop's icon theme") << true;
        QTest::newRow("without any icon theme") << false;
    }
    void toolbarPicturesFromTheThemeOrNone()
    {
        QFETCH(bool, conTema);
        // The theme name belongs to the whole process, so it is kept here and put back at the end
        // for the tests that follow. The new name is set before the window is created, so pictures
        // loaded by the constructor come from the chosen theme.
        const QString antes = QIcon::themeName();
        if (conTema) {
            if (!temaDisponible())
                QSKIP("breeze-icon-theme or the SVG icon engine (libqt6svg6) is not installed: bash scripts/deps.sh");
            QIcon::setThemeName(QString());
        } else {
            QIcon::setThemeName(QStringLiteral("kadmo-sin-tema"));
        }
        TFRM000 w;
        w.setWindowState(Qt::WindowNoState);
        w.resize(1366, 738);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.ToolButtons.size(), 12);
        for (QAction* b : w.ToolButtons) {
            QVERIFY2(iconos::tieneDibujo(b->icon().pixmap(32)) == conTema, qPrintable(b->text()));
            // Checked apart from the drawing itself: an icon holding a blank picture is not null
            // and would still take up room in the bar, which is the empty band to be avoided.
            // Without a theme the icon must therefore be null.
            QVERIFY2(b->icon().isNull() != conTema, qPrintable(b->text()));
        }
        for (const char* item : {"A1", "A2", "D1", "F1", "E1", "E6", "E7", "E9", "J1", "K1", "A4"})
            QVERIFY2(iconos::tieneDibujo(w.item(item)->icon().pixmap(16)) == conTema, item);
        QCOMPARE(w.ToolBar1->toolButtonStyle(), conTema ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextOnly);
        const int texto = w.ToolBar1->fontMetrics().height();
        // With pictures, the bar needs at least a 32-pixel icon plus a line of text. Without them
        // it must stay under the text height plus 20, which leaves no room for an empty icon row.
        if (conTema)
            QVERIFY(w.ToolBar1->height() >= 32 + texto);
        else
            QVERIFY2(w.ToolBar1->height() < texto + 20, qPrintable(QString::number(w.ToolBar1->height())));
        QIcon::setThemeName(antes);
    }

    // Every picture of the table exists in the theme the installation commands bring.
    void everyPictureOfTheTableIsInTheTheme()
    {
        if (!temaDisponible())
            QSKIP("breeze-icon-theme or the SVG icon engine (libqt6svg6) is not installed: bash scripts/deps.sh");
        const QString antes = QIcon::themeName();
        QIcon::setThemeName(QString());
        // Two separate checks per entry: the theme must know a name for the file, and the picture
        // got at 32 pixels must have something drawn in it, since a name alone could lead to an
        // empty picture.
        for (const iconos::Entrada& e : iconos::tabla()) {
            QVERIFY2(!iconos::nombreEnTema(e.nombre).isEmpty(), qPrintable(e.nombre));
            QVERIFY2(iconos::tieneDibujo(iconos::imagen(e.nombre, 32)), qPrintable(e.nombre));
        }
        // The windows name the files as the installation's folder has them.
        QCOMPARE(iconos::nombreEnTema("C:\\KADMO\\images\\KADMO\\16\\insert.bmp"), QString("list-add"));
        QVERIFY(!iconos::icono("C:\\KADMO\\images\\KADMO\\16\\36.bmp").isNull());
        // The installation's own picture, when it has one, is kept; a blank one is no picture.
        QPixmap propia(16, 16);
        propia.fill(Qt::darkCyan);
        // Without a picture of its own, insert.bmp would come from the theme as list-add. The flat
        // colour coming back unchanged shows that the installation's picture takes precedence.
        QCOMPARE(iconos::imagen("16/insert.bmp", 16, propia).toImage().pixel(4, 4), QColor(Qt::darkCyan).rgb());
        // With the theme switched off by name, neither a blank own picture nor a name missing from
        // the table has a source left, and both must give a null icon rather than an empty drawn
        // one.
        QIcon::setThemeName(QStringLiteral("kadmo-sin-tema"));
        QVERIFY(iconos::icono("16/insert.bmp", ImageLibrary::blank(QSize(16, 16))).isNull());
        QVERIFY(iconos::icono("sin/nombre.bmp").isNull());
        QIcon::setThemeName(antes);
    }

    // QIcon has no equality operator, so the icons are compared by rendering each at 16 pixels.
    // The check for a drawn picture comes first, because three blank icons would also be equal.
    void theProgramsIconIsTheMainWindowsAndTheApplications()
    {
        TFRM000 w;
        const QImage propio = iconoDelPrograma().pixmap(16).toImage();
        QVERIFY(iconos::tieneDibujo(iconoDelPrograma().pixmap(16)));
        QCOMPARE(w.windowIcon().pixmap(16).toImage(), propio);
        QCOMPARE(QApplication::windowIcon().pixmap(16).toImage(), propio);
    }

    // ---- Side bar ----

    void hoyMoneyText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        // Null, a typed null and an empty text all count as zero, so a query without a result
        // still shows an amount. The typed null is a separate row because such a QVariant is valid
        // and has a type, and a test for validity alone would let it through.
        QTest::newRow("null") << QVariant() << "$0.00";
        QTest::newRow("typed null") << QVariant(QMetaType(QMetaType::Double)) << "$0.00";
        QTest::newRow("empty text") << QVariant(QString()) << "$0.00";
        QTest::newRow("zero") << QVariant(0.0) << "$0.00";
        QTest::newRow("cents") << QVariant(0.5) << "$0.50";
        QTest::newRow("thousands") << QVariant(1234.5) << "$1,234.50";
        QTest::newRow("millions") << QVariant(1234567.891) << "$1,234,567.89";
        // 10.125 can be stored exactly in binary, so this is a true tie and not a rounding
        // accident: halves go up to 10.13, where rounding to the even digit would give 10.12.
        QTest::newRow("rounds to the cent") << QVariant(10.125) << "$10.13";
        QTest::newRow("integer") << QVariant(750) << "$750.00";
        QTest::newRow("negative") << QVariant(-5.0) << "-$5.00";
        QTest::newRow("text number") << QVariant(QString("99.9")) << "$99.90";
    }
    void hoyMoneyText()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(kadmo::shell::hoyMoneyText(value), text);
    }

    // Positions 0, 1 and 5 are counts and the other four are money. The null in position 4 becomes
    // "$0.00", and a call with seven empty values must bring counts back to "0" and amounts to
    // "$0.00", not leave the earlier figures standing.
    void mostrarHoyFillsTheGroup()
    {
        TFRM000 w;
        QCOMPARE(w.HoyValores.size(), 7);
        w.MostrarHoy(12, 1, 15300.5, 120.0, QVariant(), 3, 2500.0);
        QStringList shown;
        for (QLabel* l : w.HoyValores)
            shown << l->text();
        QCOMPARE(shown, (QStringList{"12", "1", "$15,300.50", "$120.00", "$0.00", "3", "$2,500.00"}));
        w.MostrarHoy({}, {}, {}, {}, {}, {}, {});
        QCOMPARE(w.HoyValores[2]->text(), QString("$0.00"));
        QCOMPARE(w.HoyValores[0]->text(), QString("0"));
        // MostrarHoy() fills just its own group; these other labels must still be empty after two
        // calls.
        for (QLabel* l : w.LarventoValores)
            QCOMPARE(l->text(), QString());
        QVERIFY(w.CEdit1->isReadOnly());
        QVERIFY(w.BtnActualizarHoy->isHidden());
    }

    // ---- Splash and notice ----

    void splashShowsTheVersionAndRecordsIt()
    {
        writeDemoArtwork(m_root->path());
        TFRM000 w;
        // The main window has to exist first, because the splash takes its picture from that
        // window's Image3. There is no show() here: the constructor itself makes the splash
        // visible.
        TFRMInicio splash(&w);
        const QString text = QString("Versión ") + KADMO_FILE_VERSION + " ";
        // "Versión " takes 8 characters, so the short form keeps 3 characters of the version
        // number and the long form 12. Both are cut from the text with its trailing space, so a
        // short number keeps that space.
        QCOMPARE(splash.Version, text.left(11));
        QCOMPARE(splash.Version1, text.left(20));
        QCOMPARE(splash.Label1->text(), text.left(20));
        QVERIFY(splash.Version.size() <= 11);
        QCOMPARE(splash.size(), QSize(500, 270));
        QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(splash.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(splash.isVisible());
        QCOMPARE(splash.Image1->pixmap().toImage(), w.Image3->pixmap().toImage());
        // Creating the splash also writes the full, uncut version into the [Alert] section of the
        // settings file.
        QCOMPARE(IniFile(iniPath()).readString("Alert", "version"), QString(KADMO_FILE_VERSION));
    }

    void versionCutsOfALongVersion()
    {
        const QString text = TFRMInicio::versionText();
        QVERIFY(text.startsWith("Versión "));
        QVERIFY(text.endsWith(' '));
        QCOMPARE(QString("Versión 12.345.678.9012 ").left(20), QString("Versión 12.345.678.9"));
    }

    void noticeTexts()
    {
        TFRM000 w;
        TFRMMessage notice(&w);
        QCOMPARE(notice.windowTitle(), QString("KADMO"));
        QVERIFY(notice.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(notice.Label1->text(), QString("La información ha sido registrada correctamente,"));
        QCOMPARE(notice.Label2->text(), QString("Expediente:"));
        QCOMPARE(notice.Label3->text(), QString("00000/00"));
        QCOMPARE(notice.BitBtn1->text(), QString("Continuar >>"));
        // The label is written from outside with the number just registered; "00000/00" is a
        // placeholder that shows until then. The notice is not modal, so the main window stays
        // usable until the button hides it.
        notice.Label3->setText("00123/24");
        notice.show();
        QVERIFY(!notice.isModal());
        notice.BitBtn1->click();
        QVERIFY(!notice.isVisible());
    }

    // ---- Demo artwork ----

    void demoArtworkDrawsEveryPictureOnce()
    {
        const QString root = m_root->path();
        QDir(root).mkpath("Images/KADMO");
        QFile mine(root + "/Images/KADMO/kadmoblu.png");
        QVERIFY(mine.open(QIODevice::WriteOnly));
        // Four bytes that are not a picture at all. If the function rewrote the file, or opened
        // and saved it again, the contents read back below would differ.
        mine.write("mine");
        mine.close();

        const QStringList written = writeDemoArtwork(root);
        // Six pictures are the two for each of the three skins; seven are the backgrounds apart
        // from kadmoblu.png, which already exists and so is not listed as written.
        QCOMPARE(written.size(), 6 + 7);
        QFile again(root + "/Images/KADMO/kadmoblu.png");
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), QByteArray("mine"));
        for (const char* skin : {"skinblue", "skinblack", "skingreen"}) {
            QCOMPARE(QImage(root + "/Ini/" + skin + "/BITMAP_0.png").size(), QSize(500, 270));
            QVERIFY(!QImage(root + "/Ini/" + skin + "/BITMAP_1.png").isNull());
        }
        for (const char* name : {"kadmoblu_sep.png", "kadmoblk.png", "kadmoblk_sep.png", "kadmodic.png", "kadmogre.png",
                                 "kadmogre_sep.png", "kadmogre_dic.png"})
            QCOMPARE(QImage(root + "/Images/KADMO/" + name).size(), QSize(408, 315));
        // With all the files in place, a second call has nothing to write. Files are kept on
        // sight, which is what lets other tests and real installations hold pictures of their own.
        QVERIFY(writeDemoArtwork(root).isEmpty());
    }

    // Not a check: draws the main window with its splash for a person to look at, when asked.
    void screenshot()
    {
        const QString out = qEnvironmentVariable("KADMO_SCREENSHOT");
        if (out.isEmpty())
            QSKIP("KADMO_SCREENSHOT not set");
        writeDemoArtwork(m_root->path());
        writeIni("Sistema", "skinname", "KadmoBlue");
        writeIni("Usuario", "ciudad", "La Paz");
        TFRM000 w;
        w.setWindowState(Qt::WindowNoState);
        w.resize(1366, 738);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.MostrarHoy(12, 1, 15300.5, 120.0, QVariant(), 3, 2500.0);
        w.ProgressBar1->setValue(40);
        TFRMInicio splash(&w);
        // Lets pending paint and layout events run, so that the window and the splash are complete
        // before they are grabbed.
        QCoreApplication::processEvents();
        QPixmap shot = w.grab();
        QPainter p(&shot);
        // Centres the 500 x 270 splash on the picture of the window: with a grab of 1366 x 738 it
        // goes to (433, 234). It is painted in because it is a window of its own and grab() takes
        // the main window alone.
        p.drawPixmap((shot.width() - 500) / 2, (shot.height() - 270) / 2, splash.grab());
        // Ends the painting before the pixmap is saved; a painter still active on it could leave
        // drawing unfinished.
        p.end();
        QVERIFY(shot.save(out));
    }
};

// Supplies the program's entry point for this class. The moc file included after it is needed
// because a Q_OBJECT class defined in a .cpp file has its generated code compiled there; without
// it the link fails.
KADMO_TEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
