// The rules of the updater that need no server: the names the download list gives, what an
// archive may hold, the account file, and the installation's own names of folders and
// programs.
#include "testmain.h"

#include "platform/archivozip.h"
#include "platform/inifile.h"
#include "platform/net/ftp.h"
#include "platform/paths.h"
#include "platform/security/firma.h"
#include "update/actualizador.h"
#include "update/publicacion.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <minizip/zip.h>

using namespace kadmo;

namespace {
// Truncates, so writing again to the same path replaces the contents while the permissions already
// set on the file stay as they were. QVERIFY inside a helper returns only from the helper: a
// failed open marks the test as failed, but the calling slot goes on.
void escribir(const QString& archivo, const QByteArray& datos)
{
    QFile f(archivo);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(datos);
}

// An archive with one entry written as given, with the unix mode given (a link, a folder...).
void archivoCon(const QString& archivo, const QByteArray& nombre, unsigned modo)
{
    // Minizip is called directly so that the name goes into the archive byte for byte, .. and
    // backslashes included.
    zipFile z = zipOpen64(QFile::encodeName(archivo).constData(), APPEND_STATUS_CREATE);
    QVERIFY(z);
    zip_fileinfo info{};
    // The unix mode travels in the upper 16 bits of the external attributes, with the file type in
    // its top bits: 0100000 is a regular file, 0120000 a symbolic link and 0010000 a named pipe.
    info.external_fa = uLong(modo) << 16;
    // The 3 in the high byte of the version argument declares a Unix maker, which is what gives
    // those upper 16 bits their meaning as a mode; the 20 is zip version 2.0. The negative window
    // size asks for raw deflate, as zip entries need.
    QCOMPARE(zipOpenNewFileInZip4(z, nombre.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0,
                                  -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 3u << 8 | 20, 0),
             ZIP_OK);
    // For the entry stored as a link, this one byte is its target, by the Unix zip convention.
    zipWriteInFileInZip(z, "x", 1);
    zipCloseFileInZip(z);
    zipClose(z, nullptr);
}
} // namespace

// QTest runs a slot once for each row of the _data function with the same name. The slots share
// m_dir, so one that runs for several rows meets the files of the row before and has to remove or
// overwrite them. Slots that move the root of Paths use a temporary folder of their own and put
// the root back at their end.
class TestActualizacionReglas : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    // A failed QVERIFY or QCOMPARE leaves its slot at once and skips the setRoot at its end, so
    // the root is cleared here as well.
    void cleanupTestCase() { Paths::setRoot(QString()); }

    // The rows fix a rule that works on the whole line rather than on the two sides of the =. In
    // app and help, a digit that starts the line is taken out wherever it appears, every = goes
    // too, and then the section's own extension is dropped in any case.
    void theNameRuleOfTheList_data()
    {
        QTest::addColumn<QString>("seccion");
        QTest::addColumn<QString>("linea");
        QTest::addColumn<QString>("nombre");
        QTest::newRow("app con .zip") << "app"
                                      << "1=kadmo.zip"
                                      << "kadmo";
        QTest::newRow("app sin .zip") << "app"
                                      << "1=kadmo"
                                      << "kadmo";
        QTest::newRow("app .ZIP en mayúsculas") << "app"
                                                << "2=Kadmo.ZIP"
                                                << "Kadmo";
        // 1=kadmo001 loses both of its 1s and the =, which leaves kadmo00. A name holding the
        // digit of its key therefore doesn't survive in this section.
        QTest::newRow("app: el dígito de la clave sale del nombre") << "app"
                                                                    << "1=kadmo001"
                                                                    << "kadmo00";
        QTest::newRow("help") << "help"
                              << "2=KADMO"
                              << "KADMO";
        QTest::newRow("help con .chm") << "help"
                                       << "3=manual.CHM"
                                       << "manual";
        // Only the first character counts as the key's digit: 10=x loses the 1 and the =, and the
        // 0 stays in front of the name.
        QTest::newRow("help: clave de dos dígitos") << "help"
                                                    << "10=x"
                                                    << "0x";
        // The .zip ending is dropped in app and delete, and .chm in help; in ini the name keeps
        // its ending.
        QTest::newRow("ini: .zip no se quita") << "ini"
                                               << "1=otra.zip"
                                               << "otra.zip";
        QTest::newRow("images") << "images"
                                << "1=logo.png"
                                << "logo.png";
        // The same line as in the app row above, but dll keeps the final 1 of the name.
        QTest::newRow("dll") << "dll"
                             << "1=kadmo001"
                             << "kadmo001";
        QTest::newRow("dll sin dígito") << "dll"
                                        << "a=kadmo003"
                                        << "kadmo003";
        QTest::newRow("sql") << "sql"
                             << "1=sql"
                             << "sql";
        QTest::newRow("delete") << "delete"
                                << "1=C:\\KADMO\\viejo.zip"
                                << "C:\\KADMO\\viejo";
        // A letter at the start is not taken out as a digit is. Only the = goes, so the key a runs
        // into guia; in the dll row with a letter key, the a does go.
        QTest::newRow("clave de letra") << "help"
                                        << "a=guia"
                                        << "aguia";
        QTest::newRow("todos los =") << "images"
                                     << "1=a=b.png"
                                     << "ab.png";
    }
    // The second comparison sends the expected name through the publisher and back. For the help
    // name 0x the publisher can't use 0 as the key, since 0=0x would read back as x. The delete
    // section has its round trip in aPathToRemoveReadsBackAsItWasGiven.
    void theNameRuleOfTheList()
    {
        QFETCH(QString, seccion);
        QFETCH(QString, linea);
        QFETCH(QString, nombre);
        QCOMPARE(actualizacion::nombreDeEntrada(seccion, linea), nombre);
        // What the publisher writes reads back as the name it meant.
        if (seccion != QLatin1String("delete") && !nombre.isEmpty())
            QCOMPARE(actualizacion::nombreDeEntrada(seccion, publicacion::lineaDeEntrada(seccion, nombre)), nombre);
    }

    // The first five rows are regular files whose names lead out of the destination; the last two
    // have plain names and a mode that is not a regular file's.
    void anArchiveWithAnUnsafeEntryIsRefusedWhole_data()
    {
        QTest::addColumn<QByteArray>("nombre");
        QTest::addColumn<unsigned>("modo");
        QTest::newRow("..") << QByteArray("../fuera.txt") << 0100644u;
        // One step down and two up ends one level above the destination, so looking only at how
        // the name begins would miss it.
        QTest::newRow(".. al centro") << QByteArray("a/../../fuera.txt") << 0100644u;
        // On Unix a backslash is an ordinary character of a file name, so this name climbs only
        // for code that reads it as a separator; it has to be refused there too.
        QTest::newRow(".. con barra invertida") << QByteArray("a\\..\\..\\fuera.txt") << 0100644u;
        QTest::newRow("absoluta") << QByteArray("/tmp/fuera.txt") << 0100644u;
        QTest::newRow("unidad") << QByteArray("C:\\Windows\\fuera.txt") << 0100644u;
        // The name stays inside the destination, so the refusal can come only from the mode.
        QTest::newRow("enlace") << QByteArray("enlace") << 0120777u;
        QTest::newRow("dispositivo") << QByteArray("tuberia") << 0010644u;
    }
    void anArchiveWithAnUnsafeEntryIsRefusedWhole()
    {
        QFETCH(QByteArray, nombre);
        QFETCH(unsigned, modo);
        const QString archivo = m_dir.filePath(QStringLiteral("malo.zip"));
        QFile::remove(archivo);
        archivoCon(archivo, nombre, modo);
        // The destination lies two levels below m_dir: a name that climbs one level would land in
        // destino and one that climbs two in m_dir itself, the two places looked at below.
        const QString destino = m_dir.filePath(QStringLiteral("destino/sub"));
        // The rows share this folder, and a file left by an earlier one would break the check that
        // it is empty.
        QDir(destino).removeRecursively();
        QVERIFY(QDir().mkpath(destino));
        QVERIFY_THROWS_EXCEPTION(zip::ZipError, zip::extraer(archivo, destino));
        // An exception thrown after part of the archive was written would satisfy the line above;
        // the empty folder shows that nothing was left behind.
        QVERIFY(QDir(destino).isEmpty());
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("destino/fuera.txt"))));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("fuera.txt"))));
    }

    void anArchiveKeepsFoldersContentsAndTheExecutableBit()
    {
        const QString origen = m_dir.filePath(QStringLiteral("origen"));
        QVERIFY(QDir().mkpath(origen));
        escribir(origen + QStringLiteral("/programa"), "#!/bin/sh\n");
        // A file created through QFile has no execute permission, so it is given here; without it
        // the check on the extracted program could not hold.
        QFile::setPermissions(origen + QStringLiteral("/programa"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        escribir(origen + QStringLiteral("/texto"), QByteArray(100000, 'k'));
        const QString archivo = m_dir.filePath(QStringLiteral("bueno.zip"));
        // Each pair is the name inside the archive and the file it is read from. The second name
        // has a folder that its source lacks, so extraer has to create sub.
        zip::crear(archivo, {{QStringLiteral("programa"), origen + QStringLiteral("/programa")},
                             {QStringLiteral("sub/texto"), origen + QStringLiteral("/texto")}});
        const QString destino = m_dir.filePath(QStringLiteral("bueno"));
        // The destination does not exist yet; extraer creates it.
        const QStringList escritos = zip::extraer(archivo, destino);
        // The two files are counted and the folder sub, created on the way, is not.
        QCOMPARE(escritos.size(), 2);
        QVERIFY(QFileInfo(destino + QStringLiteral("/programa")).isExecutable());
        QVERIFY(!QFileInfo(destino + QStringLiteral("/sub/texto")).isExecutable());
        QFile t(destino + QStringLiteral("/sub/texto"));
        QVERIFY(t.open(QIODevice::ReadOnly));
        QCOMPARE(t.readAll(), QByteArray(100000, 'k'));

        // A folder of the destination made a link since is not followed.
        QDir(destino + QStringLiteral("/sub")).removeRecursively();
        // The link leads to origen, so following it would write sub/texto over origen/texto,
        // outside the destination.
        QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("origen")), destino + QStringLiteral("/sub")));
        QVERIFY_THROWS_EXCEPTION(zip::ZipError, zip::extraer(archivo, destino));
    }

    void signaturesHoldOnlyForTheBytesAndTheKeySigned()
    {
        const firma::ParDeClaves par = firma::generar();
        const firma::ParDeClaves otro = firma::generar();
        const QByteArray f = firma::firmar("kadmo", par.secreta);
        QVERIFY(firma::verificar("kadmo", f, par.publica));
        // One letter in another case is enough for the signature to fail.
        QVERIFY(!firma::verificar("kadmO", f, par.publica));
        QVERIFY(!firma::verificar("kadmo", f, otro.publica));
        // A signature cut to 63 bytes, and below it an empty key, must give a plain false and not
        // an exception.
        QVERIFY(!firma::verificar("kadmo", f.left(63), par.publica));
        QVERIFY(!firma::verificar("kadmo", f, QByteArray()));
        // The line end that a text file adds after the key is accepted; the second argument is the
        // number of bytes the decoded key must have.
        QCOMPARE(firma::deTexto(firma::aTexto(par.publica) + "\r\n", firma::kBytesPublica), par.publica);
        // Replacing the first two characters keeps the length, so it is the characters themselves
        // that are refused. The answer is an empty array, not a key decoded in part.
        QVERIFY(firma::deTexto("zz" + firma::aTexto(par.publica).mid(2), firma::kBytesPublica).isEmpty());

        const QString secreta = m_dir.filePath(QStringLiteral("clave.secreta"));
        publicacion::generarClaves(secreta, m_dir.filePath(QStringLiteral("clave.publica")));
        QCOMPARE(QFile::permissions(secreta) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        // The secret file exists by now, so the call must throw although the path for the public
        // key is free. Replacing it would lose the key that matches the public one already handed
        // out.
        QVERIFY_THROWS_EXCEPTION(publicacion::PublicacionError,
                                 publicacion::generarClaves(secreta, m_dir.filePath(QStringLiteral("otra"))));
    }

    // The order of the lines is host, user, password and folder. The port has no line of its own:
    // it follows the host after a colon, and is 21, the usual FTP port, when there is none.
    void theAccountFileIsReadLineByLine_data()
    {
        QTest::addColumn<QByteArray>("contenido");
        QTest::addColumn<QStringList>("cuenta"); // host, port, user, password, folder
        QTest::newRow("cuatro líneas") << QByteArray("ftp.kadmo.mx\r\nkadmo\r\nsecreta\r\npub\r\n")
                                       << QStringList{"ftp.kadmo.mx", "21", "kadmo", "secreta", "pub"};
        QTest::newRow("la quinta se ignora")
            << QByteArray("h\nu\np\nc\nquinta\n") << QStringList{"h", "21", "u", "p", "c"};
        // Lines that are not there read as empty fields; a short file is not an error.
        QTest::newRow("faltan líneas") << QByteArray("h\nu") << QStringList{"h", "21", "u", "", ""};
        QTest::newRow("con puerto") << QByteArray("127.0.0.1:2121\nu\np\nc\n")
                                    << QStringList{"127.0.0.1", "2121", "u", "p", "c"};
    }
    void theAccountFileIsReadLineByLine()
    {
        QFETCH(QByteArray, contenido);
        QFETCH(QStringList, cuenta);
        const QString archivo = m_dir.filePath(QStringLiteral("update.per"));
        escribir(archivo, contenido);
        // The file is opened to group and others on purpose, so that the check after leer shows
        // that reading the account closes it. It has to be done for each row, since the previous
        // one left the file closed.
        QFile::setPermissions(archivo, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                           | QFileDevice::ReadOther);
        const ftp::Cuenta c = ftp::Cuenta::leer(archivo);
        QCOMPARE(QFile::permissions(archivo) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        // The extra parentheses keep the commas between the braces from splitting the macro's
        // arguments.
        QCOMPARE((QStringList{c.host, QString::number(c.puerto), c.usuario, c.password, c.carpeta}), cuenta);
        // A missing file throws, unlike a short one, so the caller never gets an account that is
        // empty for that reason.
        QVERIFY_THROWS_EXCEPTION(ftp::FtpError, ftp::Cuenta::leer(m_dir.filePath(QStringLiteral("no-existe.per"))));
    }

    void versionsCompareByTheirNumbers_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("orden");
        QTest::newRow("igual") << "5.0.7.1"
                               << "5.0.7.1" << 0;
        QTest::newRow("por número, no por texto") << "5.0.10.0"
                                                  << "5.0.9.0" << 1;
        QTest::newRow("menor") << "5.0.6.9"
                               << "5.0.7.0" << -1;
        QTest::newRow("partes que faltan valen cero") << "5.1"
                                                      << "5.1.0.0" << 0;
        QTest::newRow("con espacios") << " 1.0.0.0 "
                                      << "1.0.0.0" << 0;
    }
    void versionsCompareByTheirNumbers()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, orden);
        QCOMPARE(actualizacion::compararVersiones(a, b), orden);
        // Exchanging the arguments must turn the sign round. The exact value is compared, so the
        // function has to give -1, 0 or 1 and not just some number of the right sign.
        QCOMPARE(actualizacion::compararVersiones(b, a), -orden);
    }

    // A build without the publisher's key reads it from the file beside the updater, and
    // only while nobody but its owner can change it.
    void theKeyFileBesideTheUpdaterIsTrustedOnlyWhenOnlyItsOwnerWritesIt()
    {
        QTemporaryDir raiz;
        Paths::setRoot(raiz.path());
        QVERIFY(QDir(raiz.path()).mkpath(QStringLiteral("Update")));
        const firma::ParDeClaves par = firma::generar();
        QString porQue;
        // The key passed as text is used although no file exists yet; the calls below pass an
        // empty one and so depend on the file.
        QVERIFY(actualizacion::claveDeLaInstalacion(firma::aTexto(par.publica), &porQue) == par.publica);
        QVERIFY(actualizacion::claveDeLaInstalacion({}, &porQue).isEmpty());
        // With neither key nor file, the reason has to name the file that is expected.
        QVERIFY2(porQue.contains(actualizacion::kClave), qPrintable(porQue));
        const QString archivo = raiz.filePath(QStringLiteral("Update/") + actualizacion::kClave);
        escribir(archivo, firma::aTexto(par.publica) + '\n');
        // The file holds the right key, so only the write permission of the group can make it be
        // refused.
        QFile::setPermissions(archivo, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                           | QFileDevice::WriteGroup | QFileDevice::ReadOther);
        porQue.clear();
        QVERIFY(actualizacion::claveDeLaInstalacion({}, &porQue).isEmpty());
        QVERIFY2(porQue.contains(QStringLiteral("alguien más que su dueño")), qPrintable(porQue));
        // Just the group's write permission goes. That others can read the file does not matter,
        // since the key in it is public.
        QFile::setPermissions(archivo, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                           | QFileDevice::ReadOther);
        // Emptied first, so that finding it empty afterwards shows that a key accepted leaves no
        // reason written.
        porQue.clear();
        QVERIFY(actualizacion::claveDeLaInstalacion({}, &porQue) == par.publica);
        QVERIFY(porQue.isEmpty());
        // Rewriting keeps the permissions just accepted, so this refusal comes from the contents.
        escribir(archivo, "no es una clave\n");
        QVERIFY(actualizacion::claveDeLaInstalacion({}, &porQue).isEmpty());
        QVERIFY2(porQue.contains(QStringLiteral("no tiene una clave de publicación válida")), qPrintable(porQue));
        Paths::setRoot(QString());
    }

    // An entry can spell the same file in several ways. Reducing them to one lets a later
    // comparison with a name such as update.per find it: backslashes become slashes, and the .
    // parts and doubled slashes go.
    void entryNamesAreNormalBeforeAnyCheck_data()
    {
        QTest::addColumn<QString>("escrito");
        QTest::addColumn<QString>("normal");
        QTest::newRow("./") << "./update"
                            << "update";
        QTest::newRow(".\\") << ".\\update.per"
                             << "update.per";
        QTest::newRow("././") << "././a/./b"
                              << "a/b";
        QTest::newRow("doble barra") << "a//b"
                                     << "a/b";
        QTest::newRow("simple") << "KADMO.exe"
                                << "KADMO.exe";
    }
    void entryNamesAreNormalBeforeAnyCheck()
    {
        QFETCH(QString, escrito);
        QFETCH(QString, normal);
        QCOMPARE(zip::nombreNormal(escrito), normal);
    }

    // The publisher refuses, with its reason, a publication that would make a workstation
    // replace or remove what it keeps of its own, and writes nothing.
    void thePublisherRefusesTheWorkstationsOwnFiles_data()
    {
        QTest::addColumn<QString>("archivo"); // a file of the publication's folder
        QTest::addColumn<QString>("borrar");  // a --borrar
        QTest::addColumn<QString>("mensaje");
        // A row fills either archivo or borrar; the slot skips the one left empty.
        const QString nada;
        QTest::newRow("conexion.ini") << "conexion.ini" << nada
                                      << "conexion.ini es la configuración propia de la estación; no se publica.";
        // The name is recognised in any case, and the message repeats it as it was written.
        QTest::newRow("kadmo.ini") << "KADMO.INI" << nada
                                   << "KADMO.INI es la configuración propia de la estación; no se publica.";
        QTest::newRow("update.per") << "update.per" << nada
                                    << "update.per es la cuenta de actualización de la estación; no se publica.";
        QTest::newRow("el programa de actualización")
            << "Update.exe" << nada << "Update.exe es el programa de actualización de la estación; no se publica.";
        // The message is looked for inside the whole text, so from here on several rows give only
        // the part that tells their reason.
        QTest::newRow("la clave") << "kadmo-publicacion.pub" << nada << "es la clave de publicación en la que confía";
        QTest::newRow("la versión instalada")
            << "instalada.ini" << nada << "es un registro de las actualizaciones de la estación";
        QTest::newRow("una base de datos")
            << "BD_ODONTOLOGIA.GDB" << nada << "BD_ODONTOLOGIA.GDB es una base de datos de la estación";
        QTest::newRow("--borrar la base de datos")
            << nada << "C:\\KADMO\\DataBase\\BD_ODONTOLOGIA.GDB"
            << "La ruta que se pide borrar C:\\KADMO\\DataBase\\BD_ODONTOLOGIA.GDB está en la carpeta de las bases de "
               "datos de la estación; no se publica.";
        // Forward slashes and another case in folder and file lead to the same protected file.
        QTest::newRow("--borrar conexion.ini") << nada << "c:/kadmo/ini/Conexion.ini"
                                               << "es la configuración propia de la estación; no se publica.";
        QTest::newRow("--borrar el programa de actualización") << nada << "C:\\KADMO\\Update\\Update.exe"
                                                               << "es el programa de actualización de la estación";
        // A path to remove without a folder is also refused when it names a file the updater keeps
        // for itself.
        QTest::newRow("--borrar la cuenta, en la carpeta de actualización")
            << nada << "update.per"
            << "es la cuenta de actualización de la estación";
        QTest::newRow("--borrar el diario") << nada << "actualizacion.diario"
                                            << "es un registro de las actualizaciones de la estación";
        QTest::newRow("--borrar fuera") << nada << "/etc/hostname"
                                        << "La ruta que se pide borrar /etc/hostname está fuera de la instalación";
        QTest::newRow("--borrar otra unidad") << nada << "D:\\otra\\x"
                                              << "está fuera de la instalación";
        // The path begins inside the installation, but the first .. undoes Images and the second
        // undoes KADMO, which leaves C:\x.
        QTest::newRow("--borrar con ..") << nada << "C:\\KADMO\\Images\\..\\..\\x"
                                         << "está fuera de la instalación";
        QTest::newRow("--borrar la instalación") << nada << "C:\\KADMO"
                                                 << "es la carpeta de la instalación";
    }
    void thePublisherRefusesTheWorkstationsOwnFiles()
    {
        QFETCH(QString, archivo);
        QFETCH(QString, borrar);
        QFETCH(QString, mensaje);
        QTemporaryDir origen, salida;
        // These three files and the first path to remove make up a publication with nothing of the
        // workstation's own, so that what the row adds is the cause of the refusal.
        escribir(origen.filePath(QStringLiteral("kadmo")), "#!/bin/sh\n");
        escribir(origen.filePath(QStringLiteral("KADMO.chm")), "ayuda");
        escribir(origen.filePath(QStringLiteral("logo.png")), "logo");
        if (!archivo.isEmpty())
            escribir(origen.filePath(archivo), "propio");
        publicacion::Pedido p;
        p.origen = origen.path();
        // A subfolder not created yet, so its absence at the end shows that the publisher wrote
        // nothing.
        p.salida = salida.filePath(QStringLiteral("pub"));
        p.version = QStringLiteral("5.0.7.1");
        p.secreta = firma::generar().secreta;
        p.borrar = QStringList{QStringLiteral("C:\\KADMO\\Images\\KADMO\\viejo.png")};
        if (!borrar.isEmpty())
            p.borrar.append(borrar);
        // It stays empty if publicar does not throw, and then the check on the message fails.
        QString texto;
        try {
            publicacion::publicar(p);
        } catch (const publicacion::PublicacionError& e) {
            texto = e.texto();
        }
        QVERIFY2(texto.contains(mensaje), qPrintable(texto));
        QVERIFY(!QFileInfo::exists(p.salida));
    }

    // What the publisher writes to be removed is what a workstation reads back: the key's
    // digit is not one of the path's, which the list's rule would take out of it too.
    void aPathToRemoveReadsBackAsItWasGiven()
    {
        QTemporaryDir origen, salida;
        escribir(origen.filePath(QStringLiteral("kadmo")), "#!/bin/sh\n");
        escribir(origen.filePath(QStringLiteral("KADMO.chm")), "ayuda");
        publicacion::Pedido p;
        p.origen = origen.path();
        p.salida = salida.path();
        p.version = QStringLiteral("5.0.7.1");
        p.secreta = firma::generar().secreta;
        // The digits are the point: under the key 1, logo1.png would read back as logo.png, and
        // guia123456.chm rules out every key from 1 to 6.
        p.borrar = QStringList{QStringLiteral("C:\\KADMO\\Images\\KADMO\\logo1.png"),
                               QStringLiteral("C:\\KADMO\\HelpFile\\guia123456.chm"), QStringLiteral("viejo.txt")};
        publicacion::publicar(p);
        // The section is read as whole lines with their keys, which is the form nombreDeEntrada
        // expects.
        QStringList leidas;
        for (const QString& linea :
             IniFile(salida.filePath(actualizacion::kLista)).sectionLines(QStringLiteral("delete")))
            leidas << actualizacion::nombreDeEntrada(QStringLiteral("delete"), linea);
        // The comparison covers the order of the paths as well as their text.
        QCOMPARE(leidas, p.borrar);
    }

    void theInstallationsFoldersAndProgramsHaveOneName()
    {
        QTemporaryDir raiz;
        Paths::setRoot(raiz.path());
        // C:\KADMO stands for the root, and the known folder takes its one spelling, Ini, while
        // the file name is left as given.
        QCOMPARE(Paths::resolve(QStringLiteral("C:\\KADMO\\ini\\kadmoversion.ini")),
                 raiz.path() + QStringLiteral("/Ini/kadmoversion.ini"));
        QCOMPARE(Paths::resolve(QStringLiteral("C:/KADMO/images/KADMO/kadmo.png")),
                 raiz.path() + QStringLiteral("/Images/KADMO/kadmo.png"));
        QCOMPARE(Paths::clientProgram(), raiz.path() + QStringLiteral("/kadmo"));
        QCOMPARE(Paths::resolve(QStringLiteral("C:\\KADMO\\KADMO.exe")), raiz.path() + QStringLiteral("/kadmo"));
        QCOMPARE(Paths::updaterProgram(), raiz.path() + QStringLiteral("/Update/update"));
        QCOMPARE(Paths::resolve(QStringLiteral("c:\\kadmo\\UPDATE\\Update.EXE")), Paths::updaterProgram());
        QCOMPARE(Paths::programName(QStringLiteral("Startup.exe")), QStringLiteral("startup"));
        // For a program that is not one of the installation's own, only .exe is dropped and the
        // capitals stay.
        QCOMPARE(Paths::programName(QStringLiteral("Otro.exe")), QStringLiteral("Otro"));
        // A name that does not end in .exe is returned untouched, even when the rest matches a
        // known program.
        QCOMPARE(Paths::programName(QStringLiteral("KADMO.chm")), QStringLiteral("KADMO.chm"));
        // A folder spelt otherwise on disk keeps the disk's spelling.
        QVERIFY(QDir(raiz.path()).mkpath(QStringLiteral("UPDATE")));
        // The answer changes from Update to UPDATE within the same run, so the spelling has to be
        // looked up on disk again after the folder appears.
        QCOMPARE(Paths::updaterProgram(), raiz.path() + QStringLiteral("/UPDATE/update"));
        Paths::setRoot(QString());
    }
};

// A Q_OBJECT class declared in a .cpp needs its moc code included after it, as the next line does.
KADMO_TEST_MAIN(TestActualizacionReglas)
#include "test_actualizacion_reglas.moc"
