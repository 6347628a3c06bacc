// Bad input in every box of the catalogs, the users window, the control panel, the first-run
// wizard and the set-up program: very long text, accents, quotes, %, ;, SQL fragments,
// control characters, typed and pasted into each box and each cell of a catalog's grid (in
// its own editor, then Enter, as the grid takes it), with the whole client made as start-up
// makes it and the administrator logged in. A clear message in Spanish or a plain refusal,
// no crash, no database words shown, nothing written that was not saved; what is saved is
// kept as typed, or refused whole.
#include "testmain.h"

#include "hard/entrada_ventanas.h"

#include "client/catalogos/catalogo.h"
#include "client/catalogos/tfrm109.h"
#include "client/shell/tfrmcontrolpanel.h"
#include "client/shell/tfrmcontrolusuarios.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/ui/dbgrid.h"
#include "startup/tiniciar.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

using kadmo::Messages;
using kadmo::Modal;
using kadmo::test::EntradaVentanas;
using kadmo::test::TestInstallation;

namespace {

QByteArray ajustes()
{
    QFile f(kadmo::Paths::settingsFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The columns of a catalog's grid a user types into: plain texts and free lists.
QList<int> columnasDeTexto(catalogos::TCatalogo& w)
{
    QList<int> out;
    for (int i = 0; i < w.Modelo->columnCount(); ++i) {
        const catalogos::Columna* c = w.Modelo->columna(i);
        if (c && !c->soloLectura && !w.DBGrid1->isColumnHidden(i)
            && (c->editor == catalogos::Columna::Editor::Texto || c->editor == catalogos::Columna::Editor::ListaLibre))
            out << i;
    }
    return out;
}

// A catalog whose list opens on a choice (a centre, then one of its areas) gets the first
// item of each picker, in order, as a user picks them.
void elegirListas(QWidget* w)
{
    Messages::Script mensajes;
    for (int pasada = 0; pasada < 2; ++pasada)
        for (QComboBox* c : w->findChildren<QComboBox*>())
            if (!c->isEditable() && c->isVisibleTo(w) && c->count() > 1 && c->currentIndex() <= 0) {
                c->setCurrentIndex(1);
                emit c->activated(1);
            }
}

// Puts the catalog in edit mode (when it is not editing): on a new row, or, where no new row
// is offered (an area has one rule), on the row shown, by a double click.
void insertar(catalogos::TCatalogo& w)
{
    if (!w.Ban && w.BitBtn1->isEnabled())
        w.BitBtn1Click();
    if (!w.Ban && w.Modelo->rowCount() > 0) {
        w.DBGrid1->setCurrentIndex(w.Modelo->index(0, 0));
        w.DBGrid1DblClick();
    }
}

// Types (pastes) the value into a cell of the current row through the cell's own editor and
// presses Enter in it, as the grid takes it; gives what the editor held.
QString celda(catalogos::TCatalogo& w, const QString& campo, const QString& valor)
{
    const QModelIndex i = w.Modelo->index(w.Modelo->currentRow(), w.columna(campo));
    w.DBGrid1->setCurrentIndex(i);
    w.DBGrid1->edit(i);
    QWidget* editor = w.DBGrid1->indexWidget(i);
    if (!editor)
        return QString();
    kadmo::test::escribirEn(editor, valor, true);
    const auto* e = qobject_cast<QLineEdit*>(editor);
    const QString tecleado = e ? e->text() : QString();
    kadmo::test::tecla(editor, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    // The delegate hands the value over and closes its editor a moment later.
    QCoreApplication::processEvents();
    return tecleado;
}

} // namespace

class TestEntradaCatalogos : public QObject {
    Q_OBJECT

    std::unique_ptr<EntradaVentanas> m_f;

    // Every bad text into every text cell of a new row, through the cell's own editor and
    // Enter; every question answered No (a save after the last cell is declined and the row
    // cancelled).
    QStringList probarCeldas(catalogos::TCatalogo& w, const QString& nombre)
    {
        QStringList fallas;
        kadmo::test::Bases& b = m_f->bases();
        const QStringList cuentas = b.cuentas();
        for (const kadmo::test::TextoMalo& t : kadmo::test::textosMalos()) {
            Messages::Script mensajes;
            Modal::Script dialogos([](QDialog*) { return int(QDialog::Rejected); });
            insertar(w);
            if (!w.Ban) {
                fallas << nombre + QStringLiteral(": no insert mode");
                break;
            }
            for (const int col : columnasDeTexto(w)) {
                if (!w.Ban)
                    insertar(w);
                const QModelIndex i = w.Modelo->index(w.Modelo->currentRow(), col);
                if (!i.isValid() || !(w.Modelo->flags(i) & Qt::ItemIsEditable))
                    continue;
                w.DBGrid1->setCurrentIndex(i);
                w.DBGrid1->edit(i);
                QWidget* editor = w.DBGrid1->indexWidget(i);
                if (!editor) {
                    // A cell with no editor of its own takes Enter as it is.
                    w.DBGrid1Enter(i);
                    continue;
                }
                QWidget* caja = editor->findChild<QLineEdit*>() && !qobject_cast<QLineEdit*>(editor)
                                    ? editor->findChild<QLineEdit*>()
                                    : editor;
                kadmo::test::escribirEn(caja, t.texto, true);
                kadmo::test::tecla(caja, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
                // The delegate hands the value over and closes its editor a moment later.
                QCoreApplication::processEvents();
                if (w.DBGrid1->indexWidget(i))
                    w.DBGrid1->tomarEdicion();
            }
            for (const Messages::Shown& s : mensajes.shown())
                if (s.text.trimmed().isEmpty() || kadmo::test::esTecnico(s.text))
                    fallas << QStringLiteral("%1, %2: the user read: %3").arg(nombre, QLatin1String(t.nombre), s.text);
            if (w.Ban)
                w.BitBtn4Click();
        }
        if (!b.diferencias(cuentas, b.cuentas()).isEmpty())
            fallas << nombre + QStringLiteral(": rows written: ")
                          + b.diferencias(cuentas, b.cuentas()).join(QStringLiteral(", "));
        return fallas;
    }

private slots:
    void initTestCase()
    {
        m_f = std::make_unique<EntradaVentanas>(QStringLiteral("admin"), false);
        QVERIFY(m_f->dentro());
    }

    void cleanupTestCase()
    {
        qInfo("%d cases", m_f->casos());
        m_f.reset();
    }

    void catalogs_data()
    {
        QTest::addColumn<QString>("clase");
        for (const char* c : {"TFRM100", "TFRM101", "TFRM102", "TFRM103", "TFRM104", "TFRM105", "TFRM106", "TFRM107",
                              "TFRM108", "TFRM109", "TFRM110", "TFRM111", "TFRMDatosCaja"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    void catalogs()
    {
        QFETCH(QString, clase);
        QWidget* w = m_f->abrir(clase, clase);
        QVERIFY(w);
        // Browsing: the pickers and the boxes beside the grid.
        QStringList fallas = m_f->probar(w, clase + QStringLiteral(" browsing"));
        if (auto* c = dynamic_cast<catalogos::TCatalogo*>(w)) {
            // Editing a new row: the boxes of its details, then its cells.
            elegirListas(w);
            {
                Messages::Script mensajes;
                insertar(*c);
            }
            if (c->Ban)
                fallas << m_f->probar(w, clase + QStringLiteral(" inserting"));
            if (c->Ban) {
                Messages::Script mensajes;
                c->BitBtn4Click();
            }
            fallas << probarCeldas(*c, clase);
        }
        m_f->cerrar();
        QVERIFY2(fallas.isEmpty(), qPrintable(EntradaVentanas::lista(fallas)));
    }

    // A payment method saved with such a description keeps it as the cell took it (in capitals,
    // as far as the column holds it), or is refused with a message and writes nothing.
    void aCatalogRowKeepsTheTextAsTyped_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("clave");
        int n = 50;
        for (const kadmo::test::TextoMalo& t : kadmo::test::textosMalos())
            QTest::newRow(t.nombre) << t.texto << QString::number(n++);
    }
    void aCatalogRowKeepsTheTextAsTyped()
    {
        QFETCH(QString, texto);
        QFETCH(QString, clave);
        kadmo::test::Bases& b = m_f->bases();
        const QList<QMap<QString, QStringList>> antes = b.contenido();
        auto* w = dynamic_cast<TFRM109*>(m_f->abrir(QStringLiteral("TFRM109"), QStringLiteral("Metodos")));
        QVERIFY(w);
        QString tecleado;
        Messages::Script mensajes{true, true};
        {
            Modal::Script dialogos([](QDialog*) { return int(QDialog::Rejected); });
            w->BitBtn1Click();
            QVERIFY(w->Ban);
            celda(*w, QStringLiteral("CLAVE"), clave);
            tecleado = celda(*w, QStringLiteral("DESCRIPCION"), texto);
        }
        m_f->cerrar();
        for (const Messages::Shown& s : mensajes.shown())
            QVERIFY2(!kadmo::test::esTecnico(s.text), qPrintable(s.text));
        const QStringList fila
            = b.clinica().filas(QStringLiteral("select descripcion from metodopagocfdi where clave = '%1'").arg(clave));
        if (fila.isEmpty()) {
            // Refused: said so, and nothing of it written.
            QVERIFY2(mensajes.count() > 0, "refused without a word");
            QVERIFY(b.contenido() == antes);
            return;
        }
        QCOMPARE(fila.first(), tecleado.toUpper().left(100).trimmed());
        m_f->tomarInicio();
    }

    // A price past what an amount holds is refused in its cell, on Enter and on "&Grabar",
    // with a message: saved, it would end every window that shows it as money.
    void aPriceBeyondAnAmountIsRefused()
    {
        kadmo::test::Bases& b = m_f->bases();
        const QList<QMap<QString, QStringList>> antes = b.contenido();
        auto* w = dynamic_cast<catalogos::TCatalogo*>(m_f->abrir(QStringLiteral("TFRM107"), QStringLiteral("Precios")));
        QVERIFY(w);
        elegirListas(w);
        Messages::Script mensajes{true, true, true};
        {
            Modal::Script dialogos([](QDialog*) { return int(QDialog::Rejected); });
            w->BitBtn1Click();
            QVERIFY(w->Ban);
            celda(*w, QStringLiteral("CVE_PROD"), QStringLiteral("88"));
            celda(*w, QStringLiteral("DESCR"), QStringLiteral("PRECIO GRANDE"));
            celda(*w, QStringLiteral("MENUDEO"), QStringLiteral("99999999999999999999"));
            QVERIFY(w->Ban);
            w->dataset()->fieldByName(QStringLiteral("MENUDEO")).setValue(1e20);
            w->BitBtn3Click();
            QVERIFY(w->Ban);
            w->BitBtn4Click();
        }
        m_f->cerrar();
        QCOMPARE(
            mensajes.texts().count(QStringLiteral("El precio está fuera del intervalo admitido, vuelva a intentar")),
            2);
        QVERIFY(b.contenido() == antes);
    }

    void users()
    {
        // The new row's cells first, every text into each, then "&Cancelar".
        {
            QWidget* w = m_f->abrir(QStringLiteral("TFRMControlUsuarios"), QStringLiteral("Usuarios"));
            auto* u = qobject_cast<TFRMControlUsuarios*>(w);
            QVERIFY(u);
            auto* grid = w->findChild<kadmo::DBGrid*>();
            QVERIFY(grid && grid->model());
            kadmo::test::Bases& b = m_f->bases();
            const QStringList cuentas = b.cuentas();
            QStringList fallas;
            int celdas = 0;
            for (const kadmo::test::TextoMalo& t : kadmo::test::textosMalos()) {
                Messages::Script mensajes;
                Modal::Script dialogos([](QDialog*) { return int(QDialog::Rejected); });
                u->BitBtn1Click();
                const int fila = grid->currentIndex().row();
                for (int col = 0; col < grid->model()->columnCount(); ++col) {
                    const QModelIndex i = grid->model()->index(fila, col);
                    if (!i.isValid() || grid->isColumnHidden(col) || !(grid->model()->flags(i) & Qt::ItemIsEditable))
                        continue;
                    grid->setCurrentIndex(i);
                    grid->edit(i);
                    QWidget* editor = grid->indexWidget(i);
                    if (!editor)
                        continue;
                    QWidget* caja = qobject_cast<QLineEdit*>(editor) ? editor : editor->findChild<QLineEdit*>();
                    if (!caja)
                        continue;
                    kadmo::test::escribirEn(caja, t.texto, true);
                    kadmo::test::tecla(caja, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
                    QCoreApplication::processEvents();
                    ++celdas;
                }
                for (const Messages::Shown& s : mensajes.shown())
                    if (s.text.trimmed().isEmpty() || kadmo::test::esTecnico(s.text))
                        fallas << QStringLiteral("users, %1: the user read: %2").arg(QLatin1String(t.nombre), s.text);
                u->BitBtn4Click();
            }
            if (!b.diferencias(cuentas, b.cuentas()).isEmpty())
                fallas << QStringLiteral("users: rows written: ")
                              + b.diferencias(cuentas, b.cuentas()).join(QStringLiteral(", "));
            m_f->cerrar();
            // Each text reached the new row's text cells.
            QVERIFY(celdas >= kadmo::test::textosMalos().size());
            QVERIFY2(fallas.isEmpty(), qPrintable(EntradaVentanas::lista(fallas)));
        }
        QWidget* w = m_f->abrir(QStringLiteral("TFRMControlUsuarios"), QStringLiteral("Usuarios"));
        QVERIFY(w);
        QStringList fallas = m_f->probar(w, QStringLiteral("TFRMControlUsuarios browsing"));
        auto* u = qobject_cast<TFRMControlUsuarios*>(w);
        QVERIFY(u);
        {
            Messages::Script mensajes;
            u->BitBtn1Click();
        }
        fallas << m_f->probar(w, QStringLiteral("TFRMControlUsuarios inserting"));
        {
            Messages::Script mensajes;
            u->BitBtn4Click();
        }
        m_f->cerrar();
        QVERIFY2(fallas.isEmpty(), qPrintable(EntradaVentanas::lista(fallas)));
    }

    // Before the boxes are tried below: the panel lives for the whole run and keeps what was
    // typed in it when it was closed without writing, as its user left it.
    // "&Aplicar Cambios" with such texts in two boxes writes them as the boxes hold them and
    // changes no other key (it writes every key it edits, so keys the file lacked appear); or it is refused with a message and the file is as it was.
    void controlPanelAppliesWhatWasTyped_data()
    {
        QTest::addColumn<QString>("texto");
        for (const kadmo::test::TextoMalo& t : kadmo::test::textosMalos())
            QTest::newRow(t.nombre) << t.texto;
    }
    void controlPanelAppliesWhatWasTyped()
    {
        QFETCH(QString, texto);
        const QByteArray antes = ajustes();
        auto valores = [] {
            QMap<QString, QString> out;
            const kadmo::IniFile ini(kadmo::Paths::settingsFile());
            for (const QString& s : ini.sections())
                for (const QString& k : ini.keys(s))
                    out[s.toLower() + QLatin1Char('/') + k.toLower()] = ini.readString(s, k);
            return out;
        };
        const QMap<QString, QString> previos = valores();
        QString nombre, correo;
        Messages::Script mensajes;
        {
            Modal::Script dialogos([&](QDialog* d) {
                auto* p = qobject_cast<TFRMControlPanel*>(d);
                if (!p)
                    return int(QDialog::Rejected);
                kadmo::test::escribirEn(p->Edit1, texto, true);
                kadmo::test::escribirEn(p->Edit13, texto, true);
                nombre = p->Edit1->text();
                correo = p->Edit13->text();
                p->BitBtn1Click();
                return p->result();
            });
            FRM000->A3Click();
        }
        for (const Messages::Shown& s : mensajes.shown())
            QVERIFY2(!kadmo::test::esTecnico(s.text), qPrintable(s.text));
        QVERIFY(!nombre.isNull());
        const QMap<QString, QString> ahora = valores();
        if (ajustes() != antes && mensajes.texts().contains(TFRMControlPanel::AvisoReinicio)) {
            // The profile's reading trims a value.
            QCOMPARE(ahora.value(QStringLiteral("cliente/nombre")), nombre.trimmed());
            QCOMPARE(ahora.value(QStringLiteral("cliente/correoe")), correo.trimmed());
            // The shutdown time comes back as its editor shows it ("P. M." with the locale's
            // no-break space), as the panel always writes it.
            auto igual = [](QString a, QString b) {
                for (QString* t : {&a, &b})
                    t->replace(QChar(0x00a0), QLatin1Char(' ')).replace(QChar(0x202f), QLatin1Char(' '));
                return a == b;
            };
            for (auto it = previos.cbegin(); it != previos.cend(); ++it)
                if (it.key() != QLatin1String("cliente/nombre") && it.key() != QLatin1String("cliente/correoe"))
                    QVERIFY2(igual(ahora.value(it.key()), it.value()),
                             qPrintable(it.key() + QStringLiteral(": ") + it.value() + QStringLiteral(" -> ")
                                        + ahora.value(it.key())));
        } else {
            // Refused: said so, and the file as it was.
            QVERIFY2(mensajes.count() > 0, "refused without a word");
            QCOMPARE(ajustes(), antes);
        }
        QFile f(kadmo::Paths::settingsFile());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(antes);
    }

    // The control panel as its menu command shows it: every box, backed out with no change
    // to the settings file.
    void controlPanel()
    {
        const QByteArray antes = ajustes();
        const QStringList fallas = m_f->enDialogo("TFRMControlPanel", [] { FRM000->A3Click(); });
        QCOMPARE(ajustes(), antes);
        QVERIFY2(fallas.isEmpty(), qPrintable(EntradaVentanas::lista(fallas)));
    }

    void firstRunWizard()
    {
        const QStringList fallas = m_f->enDialogo("TFRMInicioFirebird", [] {
            ventanas::mostrarDialogo(QStringLiteral("FRMInicioFirebird"), QStringLiteral("Inicio de KADMO"));
        });
        QVERIFY2(fallas.isEmpty(), qPrintable(EntradaVentanas::lista(fallas)));
    }

    // The set-up program's window: every box, on every page, before "&Finalizar".
    void setUp()
    {
        const QByteArray antes = ajustes();
        QStringList fallas;
        {
            Messages::Script mensajes;
            TIniciar w;
            w.show();
            fallas = m_f->probar(&w, QStringLiteral("TIniciar"));
            w.hide();
        }
        QCOMPARE(ajustes(), antes);
        QVERIFY2(fallas.isEmpty(), qPrintable(EntradaVentanas::lista(fallas)));
    }

    // After all of it, every row of every database as it was.
    void nothingWasWritten() { QVERIFY(m_f->nadaEscrito()); }
};

KADMO_TEST_MAIN(TestEntradaCatalogos)
#include "test_entrada_catalogos.moc"
