/*
 * Turns a user's rights row and two access levels into the state of the main window's menus,
 * toolbar and side bar. EnableButtons drives it: reiniciar clears what the previous user had,
 * filaDe reads the row, calcular works out a Resultado without touching widgets, and aplicar puts
 * it on the window. The order matters, because aplicar enables items and shows buttons but does
 * not take them away. The rule table and the name lists are built once and shared, and their item
 * names must match the keys of the window's Items.
 */
#include "client/shell/derechos.h"

#include "client/shell/loginhooks.h"
#include "client/shell/tfrm000.h"
#include "platform/app/clock.h"
#include "platform/data/dataset.h"
#include "platform/paths.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>

namespace derechos {

namespace {

// Short makers for the table's cells. The level that picks the cell is the rights row's unless
// Base::L is given, and `siD1` adds the condition that D1 came out enabled.
Celda s(Base b = Base::R, bool siD1 = false) { return {Concede::S, b, siD1}; }
Celda on(Base b = Base::R) { return {Concede::On, b, false}; }
Celda mostrar(Base b, bool siD1 = false) { return {Concede::Mostrar, b, siD1}; }
const Celda nada{};

// Both ends are included: numerados("B", 1, 10) gives B1 to B10. A start above the end gives an
// empty list.
QStringList numerados(const QString& prefijo, int desde, int hasta, const QString& sufijo = {})
{
    QStringList l;
    for (int i = desde; i <= hasta; ++i)
        l << prefijo + QString::number(i) + sufijo;
    return l;
}

QStringList letras(const QString& prefijo, QChar desde, QChar hasta)
{
    QStringList l;
    for (char16_t c = desde.unicode(); c <= hasta.unicode(); ++c)
        l << prefijo + QChar(c);
    return l;
}

// The four cells of a row stand for AM, CA, MA and AL, the order of Nivel, since calcular uses the
// level as the index. An item added here must also be in itemsDelReinicio or itemsFiltros, or a
// grant would outlive the user who had it.
QList<Regla> construirTabla()
{
    QList<Regla> t;
    auto fila = [&t](const QString& item, const QString& columna, std::array<Celda, 4> celdas,
                     const QString& boton = {}, QList<int> nivelesBoton = {}) {
        t.append(Regla{item, columna, celdas, boton, nivelesBoton});
    };
    // The rights column of A3 exists but does not decide: the panel is always theirs.
    fila("A3", "A3", {on(), on(), nada, nada});
    for (const QString& b : numerados("B", 1, 10))
        fila(b, b, {s(), nada, nada, nada});
    // The items B11 and B12 are decided by the columns B11A and B12A. The items B11a and B12a have
    // no row in this table, so they stay disabled and hidden after the reset.
    fila("B11", "B11A", {s(), nada, nada, nada});
    fila("B12", "B12A", {s(), nada, nada, nada});
    // D1 comes before every cell that depends on it.
    fila("D1", "D1", {s(), s(), s(), s()}, QStringLiteral("Admisión"));
    // For these items a CA login needs "S" in the column and D1 enabled, while an MA login needs
    // only the "S". AM and AL logins get nothing from them.
    for (const QString& c : numerados("C", 1, 3))
        fila(c, c, {nada, s(Base::L, true), s(Base::L), nada});
    // No column is read for the filters: the login's level decides, and for CA also D1.
    for (const QString& d : letras("D1", u'a', u'c'))
        fila(d, {}, {nada, mostrar(Base::L, true), mostrar(Base::L), nada});
    fila("D2", "D2", {s(), nada, s(), s()}, QStringLiteral("Exp."), {AM});
    fila("E1", "E1", {s(), s(), nada, nada}, QStringLiteral("Nota Pgo."));
    for (const QString& e : numerados("E", 2, 4))
        fila(e, e, {s(), s(), nada, nada});
    for (QChar c : {u'a', u'b', u'c', u'd'})
        fila(QStringLiteral("E5") + c, QStringLiteral("E5") + c.toUpper(), {nada, s(), nada, nada});
    fila("E6", "E6", {s(), s(), nada, nada}, QStringLiteral("Corte Caja"));
    fila("E7", "E7", {s(), s(), nada, nada}, QStringLiteral("Abono"));
    fila("E8", "E8", {s(), s(), nada, nada});
    fila("E9", "E9", {s(), s(), nada, nada}, QStringLiteral("Edo. Cta."));
    // "Exp." is named by two rows, D2 and F1, and either one can show it. A CA row with F1 = "S"
    // gets the menu item but not the button, because CA is not in the list.
    fila("F1", "F1", {s(), s(), s(), s()}, QStringLiteral("Exp."), {AM, MA, AL});
    fila("F2", "F2", {nada, s(), nada, nada});
    fila("F3", {}, {nada, nada, on(), on()});
    for (QChar c : {u'a', u'b'})
        fila(QStringLiteral("H1") + c, QStringLiteral("H1") + c.toUpper(), {s(), s(Base::L, true), s(Base::L), nada});
    for (QChar c : {u'a', u'b', u'c', u'd', u'e'})
        fila(QStringLiteral("H2") + c, QStringLiteral("H2") + c.toUpper(), {s(), s(), nada, nada});
    fila("I1", {}, {on(), nada, nada, nada});
    fila("I2", {}, {on(), nada, nada, nada});
    fila("J2", {}, {nada, on(), nada, nada});
    fila("J3", "J3", {s(), nada, nada, nada});
    return t;
}

// Decides one cell. The D1 condition is tested first, so it also holds back cells that ignore the
// column. Columns are looked up in capitals because filaDe stores them so, and a column absent
// from the row gives an empty text, which is not "S".
bool concedida(const Celda& c, const QHash<QString, QString>& fila, const QString& columna, bool d1)
{
    if (c.siD1 && !d1)
        return false;
    switch (c.concede) {
    case Concede::Nada:
        return false;
    case Concede::S:
        // Only "S" grants; anything else, empty included, does not.
        return fila.value(columna.toUpper()) == QLatin1String("S");
    case Concede::On:
    case Concede::Mostrar:
        return true;
    }
    return false;
}

} // namespace

// The result indexes Regla::celdas, so callers must check for -1 first. Blanks around the code are
// ignored but case is not: " CA " gives 1, "ca" gives -1.
int nivelDe(const QString& acceso)
{
    const QString a = acceso.trimmed();
    if (a == QLatin1String("AM"))
        return AM;
    if (a == QLatin1String("CA"))
        return CA;
    if (a == QLatin1String("MA"))
        return MA;
    if (a == QLatin1String("AL"))
        return AL;
    return -1;
}

const QList<Regla>& tabla()
{
    static const QList<Regla> t = construirTabla();
    return t;
}

// Wider than the table on purpose of the reset: it also names items without a rule, such as G1 to
// G9, which therefore stay disabled. The filters D1a to D1c are not here; reiniciar disables them
// through itemsFiltros.
const QStringList& itemsDelReinicio()
{
    static const QStringList l = [] {
        QStringList r{QStringLiteral("A3")};
        r << numerados("B", 1, 19) << QStringLiteral("B11a") << QStringLiteral("B12a");
        r << numerados("C", 1, 3) << QStringLiteral("D1") << QStringLiteral("D2");
        r << numerados("E", 1, 4) << letras("E5", u'a', u'd') << numerados("E", 6, 9);
        r << numerados("F", 1, 10); // F7 and F8 are the two submenus
        r << numerados("G", 1, 9);
        r << letras("H1", u'a', u'b') << letras("H2", u'a', u'e');
        r << numerados("I", 1, 10) << QStringLiteral("J2") << QStringLiteral("J3");
        return r;
    }();
    return l;
}

const QStringList& itemsOcultos()
{
    static const QStringList l = [] {
        QStringList r{QStringLiteral("B11a"), QStringLiteral("B12a")};
        r << numerados("B", 13, 19) << numerados("G", 1, 9) << numerados("I", 3, 10);
        return r;
    }();
    return l;
}

const QStringList& itemsFiltros()
{
    static const QStringList l = letras("D1", u'a', u'c');
    return l;
}

const QStringList& botonesFijos()
{
    static const QStringList l{QStringLiteral("Preliminar"), QStringLiteral("Conf. Imp."), QStringLiteral("Usuario"),
                               QStringLiteral("Ayuda"), QStringLiteral("Salida")};
    return l;
}

const QStringList& botonesDeTrabajo()
{
    static const QStringList l{QStringLiteral("Admisión"),   QStringLiteral("Exp."),  QStringLiteral("Nota Pgo."),
                               QStringLiteral("Corte Caja"), QStringLiteral("Abono"), QStringLiteral("Edo. Cta."),
                               QStringLiteral("R.F.C.")};
    return l;
}

// Works from two levels that may differ: `nivelFila` picks the cells of base R, the buttons and
// the side bar, while `nivelLogin` picks the cells of base L and the administrator's menus. An
// unknown level skips its pass.
Resultado calcular(const QHash<QString, QString>& fila, const QString& nivelFila, const QString& nivelLogin)
{
    Resultado r;
    const int nf = nivelDe(nivelFila);
    const int nl = nivelDe(nivelLogin);
    QHash<QString, bool> estado;

    // The cells of the rights row's level first, then those of the login's level; a
    // later cell that applies has the last word.
    for (const Base base : {Base::R, Base::L}) {
        // D1 has only R cells, and the cells that depend on it are all L, so running R first means
        // D1 is settled when they ask for it.
        const int nivel = base == Base::R ? nf : nl;
        if (nivel < 0)
            continue;
        for (const Regla& regla : tabla()) {
            const Celda& c = regla.celdas[size_t(nivel)];
            if (c.concede == Concede::Nada || c.base != base)
                continue;
            const bool d1 = estado.value(QStringLiteral("D1"));
            // insert replaces an earlier answer, including a grant. With an AM row holding H1A =
            // "S" and D1 = "N" and a CA login, the R pass enables H1a and the L pass disables it
            // again, because its CA cell requires D1.
            estado.insert(regla.item, concedida(c, fila, regla.columna, d1));
        }
    }
    for (auto it = estado.cbegin(); it != estado.cend(); ++it)
        if (it.value())
            r.habilitados.insert(it.key());
    // A filter is shown exactly when it is enabled, so a Mostrar cell refused for lack of D1
    // leaves it hidden.
    for (const QString& f : itemsFiltros())
        if (r.habilitados.contains(f))
            r.visibles.insert(f);

    for (const Regla& regla : tabla()) {
        if (regla.boton.isEmpty() || !r.habilitados.contains(regla.item))
            continue;
        // The level tested is the row's, even when an L cell enabled the item. An empty list puts
        // no limit on the level.
        if (regla.nivelesBoton.isEmpty() || regla.nivelesBoton.contains(nf))
            r.botones.insert(regla.boton);
    }
    // This button has no item in the table; the row's level alone shows it.
    if (nf == AM || nf == CA)
        r.botones.insert(QStringLiteral("R.F.C."));

    // A separator is wanted as soon as one of the items named for it is enabled.
    const auto alguno = [&r](std::initializer_list<const char*> items) {
        for (const char* i : items)
            if (r.habilitados.contains(QString::fromLatin1(i)))
                return true;
        return false;
    };
    r.separadorConfImp = alguno({"D1", "F1"});
    r.separadorExp = alguno({"E1", "E6", "E7", "E9", "J3"});

    switch (nf) {
    case AM:
        r.grupoTipoCambio = r.grupoLarvento = true;
        break;
    case CA:
        r.grupoTipoCambio = r.grupoHoy = true;
        break;
    case MA:
    case AL:
        r.barraLateral = false;
        break;
    default:
        break;
    }
    r.menusAdministrador = nl == AM;
    return r;
}

// Names are put in capitals and values trimmed because calcular compares them exactly: a column
// "e5a" holding "S " is found as E5A with "S". An empty result leads to level -1 for the row.
QHash<QString, QString> filaDe(kadmo::Dataset& usuariosMant)
{
    QHash<QString, QString> fila;
    if (!usuariosMant.active() || usuariosMant.isEmpty())
        return fila;
    for (kadmo::Field* f : usuariosMant.fields())
        fila.insert(f->fieldName().toUpper(), f->asString().trimmed());
    return fila;
}

// Day 8 gives "Entrar", days 10 and 20 give "TELEGRAM", and other days leave `mostrar` false. A
// style not listed leaves `imagen` empty, and the caller then keeps the picture already there.
Banner bannerDelDia(const QDate& hoy, const QString& estilo, const QString& web, const QString& mensajeria)
{
    Banner b;
    const QString carpeta = QStringLiteral("C:/KADMO/Images/KADMO/");
    const int dia = hoy.day();
    if (dia == 8) {
        b.mostrar = true;
        b.boton = QStringLiteral("Entrar");
        b.enlace = web;
        if (estilo == QLatin1String("KadmoBlack") || estilo == QLatin1String("KadmoGreen"))
            b.imagen = carpeta + QStringLiteral("kadmoblk_asist1.png");
        else if (estilo == QLatin1String("KadmoBlue"))
            b.imagen = carpeta + QStringLiteral("kadmoblu_asist1.png");
    } else if (dia == 10 || dia == 20) {
        b.mostrar = true;
        b.boton = QStringLiteral("TELEGRAM");
        b.enlace = mensajeria;
        if (estilo == QLatin1String("KadmoBlack"))
            b.imagen = carpeta + QStringLiteral("kadmoblk_teleg.png");
        else if (estilo == QLatin1String("KadmoBlue"))
            b.imagen = carpeta + QStringLiteral("kadmoblu_teleg.png");
        else if (estilo == QLatin1String("KadmoGreen"))
            b.imagen = carpeta + QStringLiteral("kadmogre_teleg.png");
    }
    return b;
}

// ---------------------------------------------------------------- on the main window

namespace {

// Names without an action are skipped, so the lists may hold items the window lacks.
void habilitar(TFRM000& w, const QString& item, bool on)
{
    QAction* a = w.Items.value(item);
    if (!a)
        return;
    // A submenu's entry follows its menu widget: disabling only the entry would be undone
    // as soon as the main window is enabled again (after every login dialog). A menu
    // disabled itself stays so whatever its parents do.
    if (auto* submenu = a->menu<QMenu*>())
        submenu->setEnabled(on);
    a->setEnabled(on);
}

void mostrarItem(TFRM000& w, const QString& item, bool on)
{
    if (QAction* a = w.Items.value(item))
        a->setVisible(on);
}

void mostrarBoton(TFRM000& w, const QString& caption, bool on)
{
    if (QAction* b = w.toolButton(caption))
        b->setVisible(on);
}

void mostrarSeparador(TFRM000& w, int index, bool on)
{
    if (index >= 0 && index < w.ToolSeparators.size())
        w.ToolSeparators[index]->setVisible(on);
}

void mostrarMenu(TFRM000& w, const QString& path, bool on)
{
    if (QMenu* m = w.Menus.value(path))
        m->menuAction()->setVisible(on);
}

// Separators on the bar, left to right: after "Conf. Imp.", after "Exp.", after
// "Edo. Cta.", after "R.F.C.".
constexpr int SepConfImp = 0;
constexpr int SepExp = 1;
constexpr int SepEdoCta = 2;
constexpr int SepRfc = 3;

// Connects the button once, marked by a property on it; a second connection would open the address
// twice per click. The address is read at the click, so a later call of EnableButtons can change
// it without reconnecting.
void conectarBanner(TFRM000& w)
{
    QPushButton* b = w.BannerButton;
    if (!b || b->property("kadmoEnlaceConectado").toBool())
        return;
    b->setProperty("kadmoEnlaceConectado", true);
    QObject::connect(b, &QPushButton::clicked, b, [b] {
        const QString enlace = b->property("kadmoEnlace").toString();
        if (!enlace.isEmpty())
            kadmo::shell::abrirEnlace(QUrl(enlace));
    });
}

} // namespace

// Must run before aplicar for each user. The side bar, its groups and the two administrator menus
// are not touched here; aplicar sets those both ways.
void reiniciar(TFRM000& w)
{
    w.Concedidos.clear();
    for (const QString& c : botonesFijos())
        mostrarBoton(w, c, true);
    mostrarSeparador(w, SepConfImp, true);
    mostrarSeparador(w, SepRfc, true);
    for (const QString& c : botonesDeTrabajo())
        mostrarBoton(w, c, false);
    mostrarSeparador(w, SepExp, false);
    mostrarSeparador(w, SepEdoCta, false);
    for (const QString& i : itemsDelReinicio())
        habilitar(w, i, false);
    for (const QString& i : itemsFiltros()) {
        habilitar(w, i, false);
        mostrarItem(w, i, false);
    }
    for (const QString& i : itemsOcultos())
        mostrarItem(w, i, false);
    // The one item of "Herramientas": reachable only while the submenu is enabled.
    habilitar(w, QStringLiteral("J2a"), true);
}

// Items, filters and buttons are only switched on, relying on the reset for the rest. Panels,
// menus and the two separators receive their value whether true or false.
void aplicar(TFRM000& w, const Resultado& r)
{
    w.Concedidos = r.habilitados;
    for (const QString& i : r.habilitados)
        habilitar(w, i, true);
    for (const QString& i : r.visibles)
        mostrarItem(w, i, true);
    for (const QString& b : r.botones)
        mostrarBoton(w, b, true);
    if (w.SizePanel1)
        w.SizePanel1->setVisible(r.barraLateral);
    if (w.GrupoTipoCambio)
        w.GrupoTipoCambio->setVisible(r.grupoTipoCambio);
    if (w.GrupoHoy)
        w.GrupoHoy->setVisible(r.grupoHoy);
    if (w.GrupoLarvento)
        w.GrupoLarvento->setVisible(r.grupoLarvento);
    mostrarMenu(w, QStringLiteral("Administración"), r.menusAdministrador);
    mostrarMenu(w, QStringLiteral("Mantenimiento/Finanzas"), r.menusAdministrador);
    mostrarSeparador(w, SepConfImp, r.separadorConfImp);
    mostrarSeparador(w, SepExp, r.separadorExp);
}

int EnableButtons(TFRM000& w, kadmo::Dataset& usuariosMant, const QString& usuario, const QString& acceso,
                  const Entorno& entorno)
{
    reiniciar(w);
    if (w.SizePanel1)
        w.SizePanel1->show();

    // Closed before the parameter changes, so that open() works with this user's name and not the
    // previous one.
    usuariosMant.close();
    usuariosMant.paramByName(QStringLiteral("usuario")).setAsString(usuario);
    usuariosMant.open();
    const QHash<QString, QString> fila = filaDe(usuariosMant);
    // The row's own ACCESO and the login's `acceso` go in separately. Without a row the first is
    // empty, and the cells of base R grant nothing.
    Resultado r = calcular(fila, fila.value(QStringLiteral("ACCESO")), acceso);
    // The side bar shows figures or nothing: no source feeds "Hoy Larvento", and "Hoy" is
    // the figures of the login's own box, which a user without a box does not have.
    r.grupoLarvento = false;
    if (w.Login.Caja <= 0)
        r.grupoHoy = false;
    aplicar(w, r);

    int dia = 0;
    // The login's level decides here, not the row's. An unknown level takes the MainSkin branch
    // too, and 0 is returned.
    if (nivelDe(acceso) != AL) {
        w.MainSkin();
    } else {
        // A valid `hoy` in the Entorno takes the place of the clock, which lets a caller choose
        // the banner's day.
        const QDate hoy = entorno.hoy.isValid() ? entorno.hoy : kadmo::Clock::today();
        dia = hoy.day();
        const Banner b = bannerDelDia(hoy, w.skintheme, entorno.web, entorno.mensajeria);
        if (w.PanelBanner) {
            if (b.mostrar) {
                conectarBanner(w);
                w.BannerButton->setText(b.boton);
                w.BannerButton->setProperty("kadmoEnlace", b.enlace);
                // The old picture stays when the style has none or the file cannot be loaded.
                if (!b.imagen.isEmpty() && w.Image2) {
                    const QPixmap picture(kadmo::Paths::resolve(b.imagen));
                    if (!picture.isNull())
                        w.Image2->setPixmap(picture);
                }
                w.PanelBanner->show();
                w.FormResize();
            } else {
                w.PanelBanner->hide();
            }
        }
    }

    if (entorno.editorExpedientes)
        entorno.editorExpedientes->setReadOnly(!r.menusAdministrador);
    return dia;
}

} // namespace derechos
