/*
 * Checks how derechos::calcular turns a row of rights columns plus two level codes into enabled
 * items, visible items, buttons and separator flags, and how bannerDelDia picks a banner from a
 * date and a style. These cases work on plain values. Two others build a real TFRM000, to prove
 * that the names in the rights tables exist in the window and that reiniciar puts it back to its
 * starting state. The application root points at a temporary directory for the whole run, and is
 * restored at the end.
 */
#include "testmain.h"

#include "client/shell/derechos.h"
#include "client/shell/tfrm000.h"
#include "platform/paths.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>

#include <memory>

using derechos::Resultado;

namespace {

// Lets a test spell a rights row as literal pairs. A column left out is simply absent from the
// hash, and a repeated one keeps its last value.
QHash<QString, QString> fila(std::initializer_list<std::pair<const char*, const char*>> valores)
{
    QHash<QString, QString> f;
    for (const auto& [k, v] : valores)
        f.insert(QString::fromLatin1(k), QString::fromLatin1(v));
    return f;
}

} // namespace

class TestDerechos : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    // The root in force before the tests. It must be read before setRoot replaces it, since
    // cleanupTestCase hands it back.
    QString m_previousRoot;

private slots:
    void initTestCase()
    {
        m_previousRoot = kadmo::Paths::root();
        m_root = std::make_unique<QTemporaryDir>();
        QDir(m_root->path()).mkpath("Ini");
        kadmo::Paths::setRoot(m_root->path());
    }
    void cleanupTestCase() { kadmo::Paths::setRoot(m_previousRoot); }

    // The match is exact: one capital S. Lower case, an empty value and a longer text starting
    // with S all grant nothing.
    void onlyAnSGrants_data()
    {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<bool>("concede");
        QTest::newRow("S") << "S" << true;
        QTest::newRow("N") << "N" << false;
        QTest::newRow("small s") << "s" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("SI in the wide column") << "SI" << false;
    }
    void onlyAnSGrants()
    {
        QFETCH(QString, valor);
        QFETCH(bool, concede);
        // Two columns carry the same value, so the rule is seen to hold for more than a single
        // item.
        QHash<QString, QString> f{{"B1", valor}, {"B4", valor}};
        const Resultado r = derechos::calcular(f, "AM", "AM");
        QCOMPARE(r.habilitados.contains("B1"), concede);
        QCOMPARE(r.habilitados.contains("B4"), concede);
        // The always-on items do not look at the row.
        QVERIFY(r.habilitados.contains("A3"));
        QVERIFY(r.habilitados.contains("I1"));
    }

    // The second argument of calcular is the level from the rights row, the third the level of the
    // login. Giving them different values, AM and CA, shows which one each result follows:
    // menusAdministrador stays false here although the row says AM.
    void theRowsLevelChoosesTheRightsAndTheLoginsTheRest()
    {
        const auto f = fila({{"B1", "S"}, {"E1", "S"}, {"D1", "S"}, {"C1", "S"}});
        // A cashier whose rights row says administrator gets the administrator's rights
        // column, and the cashier's appointment items by his login.
        const Resultado r = derechos::calcular(f, "AM", "CA");
        QVERIFY(r.habilitados.contains("B1"));
        QVERIFY(r.habilitados.contains("I1"));
        QVERIFY(r.habilitados.contains("C1"));
        QVERIFY(r.visibles.contains("D1a"));
        QVERIFY(!r.menusAdministrador);
        QVERIFY(r.grupoLarvento);
        QVERIFY(!r.grupoHoy);
    }

    // Even the items that need no S, such as A3 and I1, are absent when the row is empty and its
    // level is null. What is left does not depend on the row: the side bar, and the administrator
    // menus that come with the login's AM.
    void withoutARightsRowNothingIsGranted()
    {
        // The login's level alone grants nothing of the row's table.
        const Resultado r = derechos::calcular({}, QString(), "AM");
        QVERIFY(r.habilitados.isEmpty());
        QVERIFY(r.botones.isEmpty());
        QVERIFY(r.barraLateral);
        QVERIFY(!r.grupoTipoCambio && !r.grupoHoy && !r.grupoLarvento);
        QVERIFY(r.menusAdministrador);
    }

    // Each case sets a single column to S, so a separator that shows can only be due to that
    // column. D1 and F1 bring separadorConfImp, the other group separadorExp, and E2 is the
    // counterexample that brings neither.
    void theSeparatorsFollowTheirItems_data()
    {
        QTest::addColumn<QString>("columna");
        QTest::addColumn<bool>("confImp");
        QTest::addColumn<bool>("exp");
        QTest::newRow("D1") << "D1" << true << false;
        QTest::newRow("F1") << "F1" << true << false;
        QTest::newRow("E1") << "E1" << false << true;
        QTest::newRow("E6") << "E6" << false << true;
        QTest::newRow("E7") << "E7" << false << true;
        QTest::newRow("E9") << "E9" << false << true;
        QTest::newRow("J3") << "J3" << false << true;
        QTest::newRow("E2") << "E2" << false << false;
    }
    void theSeparatorsFollowTheirItems()
    {
        QFETCH(QString, columna);
        QFETCH(bool, confImp);
        QFETCH(bool, exp);
        const Resultado r = derechos::calcular({{columna, "S"}}, "AM", "AM");
        QCOMPARE(r.separadorConfImp, confImp);
        QCOMPARE(r.separadorExp, exp);
    }

    // The same button hangs on a different column by level: D2 counts for AM but not for MA, F1
    // counts for MA but not for CA.
    void theExpButtonComesFromD2OnlyForAdministrators()
    {
        QVERIFY(derechos::calcular({{"D2", "S"}}, "AM", "AM").botones.contains("Exp."));
        QVERIFY(!derechos::calcular({{"D2", "S"}}, "MA", "MA").botones.contains("Exp."));
        QVERIFY(derechos::calcular({{"F1", "S"}}, "MA", "MA").botones.contains("Exp."));
        QVERIFY(!derechos::calcular({{"F1", "S"}}, "CA", "CA").botones.contains("Exp."));
    }

    // The tables refer to the window by text keys, so a misspelt one still compiles. The reset
    // test below uses its lookups without checking them, and a missing key would give it a null
    // pointer.
    void everyItemOfTheTableIsInTheMainWindow()
    {
        TFRM000 w;
        for (const derechos::Regla& r : derechos::tabla())
            QVERIFY2(w.Items.contains(r.item), qPrintable(r.item));
        for (const QString& i : derechos::itemsDelReinicio())
            QVERIFY2(w.Items.contains(i), qPrintable(i));
        for (const QString& b : derechos::botonesFijos() + derechos::botonesDeTrabajo())
            QVERIFY2(w.toolButton(b), qPrintable(b));
        QVERIFY(w.Menus.contains("Administración"));
        QVERIFY(w.Menus.contains("Mantenimiento/Finanzas"));
        // The reset test reads positions 0 to 3, so the number of separators and their order are
        // part of the contract.
        QCOMPARE(w.ToolSeparators.size(), 4);
    }

    void theResetTakesBackEverything()
    {
        TFRM000 w;
        // Everything is switched on first, so an item found off afterwards was turned off by
        // reiniciar and not by the window's initial state.
        for (QAction* a : w.Items) {
            a->setEnabled(true);
            a->setVisible(true);
        }
        for (QAction* b : w.ToolButtons)
            b->setVisible(true);
        derechos::reiniciar(w);
        for (const QString& i : derechos::itemsDelReinicio())
            QVERIFY2(!w.Items.value(i)->isEnabled(), qPrintable(i));
        // These two groups are hidden, not just disabled. The flag is read from the QAction
        // itself, so the window need not be shown.
        for (const QString& i : derechos::itemsOcultos() + derechos::itemsFiltros())
            QVERIFY2(!w.Items.value(i)->isVisible(), qPrintable(i));
        for (const QString& b : derechos::botonesFijos())
            QVERIFY(w.toolButton(b)->isVisible());
        for (const QString& b : derechos::botonesDeTrabajo())
            QVERIFY(!w.toolButton(b)->isVisible());
        // The outer two separators stay and the inner two go.
        QVERIFY(w.ToolSeparators.at(0)->isVisible());
        QVERIFY(!w.ToolSeparators.at(1)->isVisible());
        QVERIFY(!w.ToolSeparators.at(2)->isVisible());
        QVERIFY(w.ToolSeparators.at(3)->isVisible());
        // Items outside the rights stay as they were.
        QVERIFY(w.Items.value("A1")->isEnabled());
        QVERIFY(w.Items.value("J1")->isEnabled());
    }

    // An empty boton means that no banner is expected that day. An empty imagen alone does not: on
    // day 20 the Windows style still gets its button, only without a picture.
    void theBannerOfTheDay_data()
    {
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("boton");
        QTest::addColumn<QString>("imagen");
        const QString f = QStringLiteral("C:/KADMO/Images/KADMO/");
        QTest::newRow("8 black") << 8 << "KadmoBlack"
                                 << "Entrar" << f + "kadmoblk_asist1.png";
        // On day 8 green shares the black picture, while on day 20 it has one of its own, so the
        // file name cannot be derived from the style alone.
        QTest::newRow("8 green") << 8 << "KadmoGreen"
                                 << "Entrar" << f + "kadmoblk_asist1.png";
        QTest::newRow("8 blue") << 8 << "KadmoBlue"
                                << "Entrar" << f + "kadmoblu_asist1.png";
        QTest::newRow("10 black") << 10 << "KadmoBlack"
                                  << "TELEGRAM" << f + "kadmoblk_teleg.png";
        QTest::newRow("10 blue") << 10 << "KadmoBlue"
                                 << "TELEGRAM" << f + "kadmoblu_teleg.png";
        QTest::newRow("20 green") << 20 << "KadmoGreen"
                                  << "TELEGRAM" << f + "kadmogre_teleg.png";
        QTest::newRow("20 Windows") << 20 << "Windows"
                                    << "TELEGRAM"
                                    << "";
        QTest::newRow("9") << 9 << "KadmoBlue"
                           << ""
                           << "";
        QTest::newRow("1") << 1 << "KadmoBlue"
                           << ""
                           << "";
    }
    void theBannerOfTheDay()
    {
        QFETCH(int, day);
        QFETCH(QString, style);
        QFETCH(QString, boton);
        QFETCH(QString, imagen);
        // Only the day varies; month and year are fixed. The two link arguments are distinct
        // words, so the check below can tell which one was chosen: "web" for Entrar, "chat" for
        // TELEGRAM.
        const derechos::Banner b = derechos::bannerDelDia(QDate(2025, 5, day), style, "web", "chat");
        QCOMPARE(b.mostrar, !boton.isEmpty());
        QCOMPARE(b.boton, boton);
        QCOMPARE(b.imagen, imagen);
        if (b.mostrar)
            QCOMPARE(b.enlace, QString(boton == "Entrar" ? "web" : "chat"));
    }
};

KADMO_TEST_MAIN(TestDerechos)
#include "test_derechos.moc"
