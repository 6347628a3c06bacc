// The fixed Windows paths land under the root in the spelling found on disk, and an answer
// kept from before follows what changes in the folder afterwards.
#include "testmain.h"

#include "platform/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <ctime>
#include <utime.h>

using kadmo::Paths;

class TestPaths : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // As if the folder had last changed `segundos` ago.
    static void envejecer(const QString& folder, int segundos)
    {
        const time_t hace = time(nullptr) - segundos;
        const utimbuf t{hace, hace};
        QCOMPARE(utime(QFile::encodeName(folder).constData(), &t), 0);
    }
    static void crear(const QString& file)
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

private slots:
    void initTestCase()
    {
        Paths::setRoot(m_dir.path());
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("Images/Fondos")));
    }
    void cleanupTestCase() { Paths::setRoot(QString()); }

    void followsTheFolderAfterAnAnswerWasKept()
    {
        const QString images = m_dir.filePath(QStringLiteral("Images"));
        envejecer(images, 3600);
        const QString pedido = QStringLiteral("C:\\KADMO\\IMAGES\\Logo.png");
        // Not there yet: the asked spelling under the folder's own.
        QCOMPARE(Paths::resolve(pedido), images + QStringLiteral("/Logo.png"));
        QCOMPARE(Paths::resolve(pedido), images + QStringLiteral("/Logo.png"));

        crear(images + QStringLiteral("/LOGO.PNG"));
        QCOMPARE(Paths::resolve(pedido), images + QStringLiteral("/LOGO.PNG"));
        envejecer(images, 1800);
        QCOMPARE(Paths::resolve(pedido), images + QStringLiteral("/LOGO.PNG"));

        // Renamed in another case: the new spelling.
        QVERIFY(QFile::rename(images + QStringLiteral("/LOGO.PNG"), images + QStringLiteral("/logo.png")));
        QCOMPARE(Paths::resolve(pedido), images + QStringLiteral("/logo.png"));
        QCOMPARE(Paths::inRoot(QStringLiteral("images/fondos")), images + QStringLiteral("/Fondos"));
    }

    // A picture whose folder the installation does not have yet: the answer is kept, and
    // the folder made later (spelt in another case, with the picture) is followed.
    void followsAFolderMadeAfterAnAnswerWasKept()
    {
        const QString fondos = m_dir.filePath(QStringLiteral("Images/Fondos"));
        envejecer(fondos, 3600);
        const QString pedido = QStringLiteral("C:\\KADMO\\images\\fondos\\16\\36.bmp");
        QCOMPARE(Paths::resolve(pedido), fondos + QStringLiteral("/16/36.bmp"));
        QCOMPARE(Paths::resolve(pedido), fondos + QStringLiteral("/16/36.bmp"));

        QVERIFY(QDir(fondos).mkdir(QStringLiteral("16")));
        crear(fondos + QStringLiteral("/16/36.BMP"));
        QCOMPARE(Paths::resolve(pedido), fondos + QStringLiteral("/16/36.BMP"));
        envejecer(fondos + QStringLiteral("/16"), 1800);
        envejecer(fondos, 1800);
        QCOMPARE(Paths::resolve(pedido), fondos + QStringLiteral("/16/36.BMP"));

        // The folder gone again: back to the asked spelling.
        QVERIFY(QDir(fondos + QStringLiteral("/16")).removeRecursively());
        QCOMPARE(Paths::resolve(pedido), fondos + QStringLiteral("/16/36.bmp"));
    }
};

KADMO_TEST_MAIN(TestPaths)
#include "test_paths.moc"
