// A machine whose fontconfig gives "Arial" first to a face of other measures (the user's own
// settings, a font package that claims the name): the reports still print with a face that
// measures as Arial does.
#include "medidasarial.h"
#include "testmain.h"

#include "platform/report/reportdocument.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {

// This machine's fontconfig settings with DejaVu Sans put before any face for Arial.
bool preferirDejaVuParaArial(const QTemporaryDir& carpeta)
{
    QFile conf(carpeta.filePath(QStringLiteral("fonts.conf")));
    if (!carpeta.isValid() || !conf.open(QIODevice::WriteOnly))
        return false;
    conf.write(QStringLiteral(R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="pattern">
    <test name="family"><string>Arial</string></test>
    <edit name="family" mode="prepend" binding="strong"><string>DejaVu Sans</string></edit>
  </match>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <cachedir>%1</cachedir>
</fontconfig>
)")
                   .arg(carpeta.filePath(QStringLiteral("cache")))
                   .toUtf8());
    conf.close();
    return qputenv("FONTCONFIG_FILE", QFile::encodeName(conf.fileName()));
}

bool g_preferida = false;

} // namespace

class TestReportFontconfig : public QObject {
    Q_OBJECT
private slots:
    // The machine's settings do prefer the other face: asked by its name alone, Arial is
    // DejaVu Sans here.
    void initTestCase()
    {
        QVERIFY(g_preferida);
        const QStringList sustitutos = QFont::substitutes(QStringLiteral("Arial"));
        QFont::removeSubstitutions(QStringLiteral("Arial"));
        QFont arial(QStringLiteral("Arial"));
        arial.setPixelSize(31); // a size nothing has asked for yet
        const QString sinSustitutos = QFontInfo(arial).family();
        QFont::insertSubstitutions(QStringLiteral("Arial"), sustitutos);
        QCOMPARE(sinSustitutos, QStringLiteral("DejaVu Sans"));
    }

    void arialPrintsWithArialsMeasures_data() { kadmo::prueba::agregarMedidasDeArial(); }
    void arialPrintsWithArialsMeasures()
    {
        QFETCH(QString, texto);
        QFETCH(bool, negrita);
        QFETCH(double, unidades);
        kadmo::prueba::verificarMedidaDeArial(texto, negrita, unidades, kadmo::reportMeasureDevice());
    }
};

int main(int argc, char** argv)
{
    kadmo::test::prepareTestEnvironment();
    // fontconfig reads its settings once, as the application first asks it for a face.
    const QTemporaryDir carpeta;
    g_preferida = preferirDejaVuParaArial(carpeta);
    QApplication app(argc, argv);
    TestReportFontconfig tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "test_report_fontconfig.moc"
