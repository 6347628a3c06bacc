/*
 * Parses the PACKAGES array out of scripts/deps.sh as plain text, compares its names with what
 * dpkg and apt know on this machine, and finally runs the script itself with logging stubs ahead
 * of the real commands on PATH. The script is found through KADMO_SOURCE_DIR, so initTestCase has
 * to pass first; a skip there skips the remaining tests too. The tests share no state: they read
 * the list again when they need it.
 */
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

// The machine set-up the README's commands run first: scripts/deps.sh names real Debian
// packages, installs only what is missing, and on a machine that has everything asks apt
// (and sudo) nothing.

namespace {

QString fuente(const QString& relativa) { return QDir(qEnvironmentVariable("KADMO_SOURCE_DIR")).filePath(relativa); }

// The names between "PACKAGES=(" and ")".
QStringList paquetesDelScript()
{
    // An unreadable script and a script without the array both end as an empty list, which
    // initTestCase turns into a failure before the loops below could pass over nothing.
    QFile f(fuente(QStringLiteral("scripts/deps.sh")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString texto = QString::fromUtf8(f.readAll());
    const QRegularExpressionMatch m
        = QRegularExpression(QStringLiteral("PACKAGES=\\(([^)]*)\\)"), QRegularExpression::DotMatchesEverythingOption)
              .match(texto);
    QStringList nombres;
    // With no match captured(1) is a null string, which adds no names. The capture ends at the
    // first closing parenthesis, so one inside a comment of the array would cut the list short.
    for (const QString& linea : m.captured(1).split(QLatin1Char('\n'))) {
        // The comment goes before the split, or its words would count as packages: "  cmake git  #
        // tools" gives "cmake" and "git".
        const QString sinComentario = linea.section(QLatin1Char('#'), 0, 0);
        nombres << sinComentario.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    }
    return nombres;
}

// Blocks until the program ends, 60 seconds at most, and returns its standard output only, so
// error messages never mix with the text the callers search. A crash is reported as -1 through
// codigo.
QString salida(const QString& programa, const QStringList& argumentos, int* codigo = nullptr)
{
    QProcess p;
    p.start(programa, argumentos);
    p.waitForFinished(60000);
    if (codigo)
        *codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool instalado(const QString& paquete)
{
    // The whole phrase matters: a package removed with its configuration left behind reads
    // "deinstall ok config-files" and must count as missing. An unknown name prints nothing on
    // standard output, which also gives false.
    return salida(QStringLiteral("dpkg-query"), {QStringLiteral("-W"), QStringLiteral("-f=${Status}"), paquete})
        .contains(QLatin1String("install ok installed"));
}

} // namespace

class TestDependencias : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("KADMO_SOURCE_DIR"))
            QSKIP("KADMO_SOURCE_DIR is not set: run it through ctest");
        if (QStandardPaths::findExecutable(QStringLiteral("dpkg-query")).isEmpty())
            QSKIP("not a Debian machine: no dpkg-query");
        QVERIFY2(!paquetesDelScript().isEmpty(), "scripts/deps.sh has no PACKAGES list");
    }

    // A virtual name (one that only other packages provide) is never "installed", so every
    // run would update apt and ask for sudo again.
    void everyNameIsARealPackage()
    {
        for (const QString& p : paquetesDelScript()) {
            if (instalado(p))
                continue;
            int codigo = 0;
            const QString politica = salida(QStringLiteral("apt-cache"), {QStringLiteral("policy"), p}, &codigo);
            // Both halves are needed. apt-cache prints nothing for a name it does not know, and
            // "Candidate: (none)" for a virtual one; only a real package shows a version there.
            const bool candidato = politica.contains(QLatin1String("Candidate:"))
                                   && !politica.contains(QLatin1String("Candidate: (none)"));
            QVERIFY2(candidato, qPrintable(p + QStringLiteral(" is neither installed nor a real package")));
        }
    }

    // The pieces the client loads at run time come from packages the script installs.
    void whatTheClientLoadsIsListed_data()
    {
        QTest::addColumn<QString>("archivo");
        QTest::addColumn<QString>("paquete");
        // Asked of the Qt this test runs on, so the architecture's library directory need not be
        // written here.
        const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
        QTest::newRow("Firebird driver") << plugins + "/sqldrivers/libqsqlibase.so"
                                         << "libqt6sql6-ibase";
        QTest::newRow("SVG icon engine") << plugins + "/iconengines/libqsvgicon.so"
                                         << "libqt6svg6";
        QTest::newRow("icon theme") << "/usr/share/icons/breeze/index.theme"
                                    << "breeze-icon-theme";
    }
    void whatTheClientLoadsIsListed()
    {
        QFETCH(QString, archivo);
        QFETCH(QString, paquete);
        const QStringList lista = paquetesDelScript();
        // Checked before looking at the disk, so a package dropped from the script fails here even
        // on a machine without the file.
        QVERIFY2(lista.contains(paquete), qPrintable(paquete));
        if (!QFileInfo::exists(archivo))
            return; // not installed here yet: the name above is what installs it
        const QString duenos = salida(QStringLiteral("dpkg-query"), {QStringLiteral("-S"), archivo});
        // The owner comes first on the line, perhaps followed by its architecture:
        // "libqt6svg6:amd64: /usr/lib/..." gives "libqt6svg6". A file no package owns gives an
        // empty name, which is not in the list, so the check fails.
        const QString dueno = duenos.section(QLatin1Char(':'), 0, 0).trimmed();
        QVERIFY2(lista.contains(dueno), qPrintable(archivo + QStringLiteral(" comes from ") + dueno));
    }

    // With everything installed the script runs to its end without calling apt or sudo: both
    // are stand-ins here that note the call and fail.
    void withEverythingInstalledItAsksAptNothing()
    {
        QStringList faltan;
        for (const QString& p : paquetesDelScript())
            if (!instalado(p))
                faltan << p;
        if (!faltan.isEmpty())
            QSKIP(qPrintable(QStringLiteral("not everything is installed here: ") + faltan.join(' ')));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Nothing creates this file up front: it appears with the first stub call, so its mere
        // existence is the evidence checked below.
        const QString registro = dir.filePath(QStringLiteral("llamadas"));
        for (const char* nombre : {"apt-get", "apt", "sudo", "apt-cache"}) {
            QFile stub(dir.filePath(QString::fromLatin1(nombre)));
            QVERIFY(stub.open(QIODevice::WriteOnly));
            // A call such as "apt-get update" leaves that same text as one line of the log.
            stub.write(QStringLiteral("#!/bin/sh\necho \"%1 $*\" >> \"%2\"\nexit 1\n")
                           .arg(QString::fromLatin1(nombre), registro)
                           .toUtf8());
            // Closed before the script runs: this flushes the text, and Linux refuses to execute a
            // file still open for writing.
            stub.close();
            stub.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The stubs' directory goes first so that they win the lookup; the old PATH stays behind
        // it for the other programs the script needs.
        env.insert(QStringLiteral("PATH"), dir.path() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("bash"), {fuente(QStringLiteral("scripts/deps.sh"))});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(!QFileInfo::exists(registro), qPrintable(QFile(registro).exists() ? registro : QString()));
        QCOMPARE(p.readAllStandardOutput(), QByteArray());
    }
};

KADMO_TEST_MAIN(TestDependencias)
#include "test_dependencias.moc"
