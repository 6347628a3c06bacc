#include "client/data/busquedanombres.h"

#include "platform/data/dataset.h"

#include <QStringList>

#include <tuple>

namespace busquedanombres {

namespace {

const QString kColumnas = QStringLiteral("a.folio,a.fecha,a.num_caja,a.nota_vta,a.status,d.paterno,d.materno,"
                                         "d.paciente,d.edad,d.fecha_nac,d.nombre");

// The widest surname the suffixes hold (the columns' width).
constexpr int kAnchoApellido = 40;
// The width of the given names.
constexpr int kAnchoNombres = 70;
// The width of the patterns that travel as texts of their own.
constexpr int kAnchoPatronAncho = 250;
// Where the surnames a text reaches were not counted, a text of fewer letters is taken to be
// found in most surnames (the suffixes would list nearly all of them and the plain reading of
// the patients is cheaper). Where they were counted, the count decides, whatever the length:
// "EZ" ends hundreds of surnames and "XO" starts one.
constexpr int kMinimoIndice = 3;

enum class Clase {
    Vacio,  // only empty surnames
    Indice, // through the suffixes
    Patron  // LIKE on the rows found
};

struct Caja {
    QString texto;
    Clase clase = Clase::Patron;
};

QString texto(const QString& escrito, const Modo& modo) { return modo.recortar ? escrito.trimmed() : escrito; }

// Whether the suffixes can tell which surnames contain the text, whatever its length.
bool porSufijos(const QString& t, const Modo& modo)
{
    if (t.isEmpty())
        return false;
    // A trailing blank would also be found in the blanks that pad the column after the
    // surname, which the suffixes leave out; the user's wildcards match more than a prefix.
    const bool comodines = !modo.literal && (t.contains(QLatin1Char('%')) || t.contains(QLatin1Char('_')));
    // A pattern wider than the column's parameter reaches the engine cut to that width, and
    // then means something else than the text: such texts keep the plain query, cut alike.
    const int ancho = patron(t, modo.literal).size();
    const bool cabe = modo.patronAncho ? ancho <= kAnchoPatronAncho : ancho <= kAnchoApellido;
    return t.size() <= kAnchoApellido && cabe && !t.endsWith(QLatin1Char(' ')) && !comodines;
}

// `alcance`: the suffixes counted for the text, -1 when not counted.
Caja caja(const QString& escrito, const Modo& modo, bool apellido, int alcance = -1, int pocos = 0)
{
    Caja c;
    c.texto = texto(escrito, modo);
    if (!apellido)
        return c;
    if (c.texto.isEmpty()) {
        c.clase = modo.vacioSoloVacios ? Clase::Vacio : Clase::Patron;
        return c;
    }
    const bool pocosApellidos = alcance < 0 ? c.texto.size() >= kMinimoIndice : alcance <= pocos;
    if (pocosApellidos && porSufijos(c.texto, modo))
        c.clase = Clase::Indice;
    return c;
}

struct Cajas {
    Caja p, m, n;
};

Cajas cajas(const QString& paterno, const QString& materno, const QString& nombre, const Modo& modo,
            const Alcance& alcance)
{
    return {caja(paterno, modo, true, alcance.paterno, alcance.pocos),
            caja(materno, modo, true, alcance.materno, alcance.pocos), caja(nombre, modo, false)};
}

QString comparacion(const QString& columna, const QString& parametro, const Modo& modo)
{
    const QString valor
        = modo.patronAncho ? QStringLiteral("cast(:%1 as varchar(250))").arg(parametro) : QLatin1Char(':') + parametro;
    return columna + QStringLiteral(" like ") + valor + (modo.literal ? QStringLiteral(" escape '\\'") : QString());
}

QString seleccion(const Modo& modo)
{
    return QStringLiteral("Select ") + (modo.primera ? QStringLiteral("first 1 ") : QString()) + kColumnas;
}

QString candidatos(const QString& parametro)
{
    return QStringLiteral("(select distinct s.apellido from apellidosufijos s where s.sufijo starting with :%1)")
        .arg(parametro);
}

// The plain query: every box compared by its pattern, the admissions in folio order.
Consulta plana(const Caja& p, const Caja& m, const Caja& n, const Modo& modo)
{
    Consulta c;
    QStringList donde;
    bool igualdad = false;
    for (const auto& [b, columna, parametro] : {std::tuple{&p, QStringLiteral("d.paterno"), QStringLiteral("C1")},
                                                std::tuple{&m, QStringLiteral("d.materno"), QStringLiteral("C2")}}) {
        if (b->clase == Clase::Vacio) {
            // As the window's "trim(...) = ''": a CHAR compares equal to '' when it holds
            // blanks only; written this way the surnames' index serves it.
            donde << columna + QStringLiteral(" = ''");
            igualdad = true;
        } else {
            donde << comparacion(columna, parametro, modo);
            c.parametros << qMakePair(parametro, patron(b->texto, modo.literal));
        }
    }
    donde << comparacion(QStringLiteral("d.paciente"), QStringLiteral("C3"), modo);
    c.parametros << qMakePair(QStringLiteral("C3"), patron(n.texto, modo.literal));
    // Ordered by the key itself the engine walks the admissions' primary key, which serves a
    // reading of every patient (and a first row found early); it would override the surnames'
    // index an empty box can use.
    c.sql = seleccion(modo) + QStringLiteral("\nfrom  admision a  inner join datosgenerales d on (a.folio = d.folio)\n")
            + QStringLiteral("Where ") + donde.join(QStringLiteral("\nAnd ")) + QStringLiteral("\norder by a.folio")
            + (igualdad ? QStringLiteral(" + 0") : QString());
    return c;
}

} // namespace

Modo ventanaConsulta()
{
    Modo m;
    m.vacioSoloVacios = true;
    m.literal = true;
    return m;
}

Modo cobroAdmision()
{
    Modo m;
    m.recortar = true;
    m.primera = true;
    return m;
}

Modo registroRapido()
{
    Modo m;
    m.recortar = true;
    m.literal = true;
    m.patronAncho = true;
    m.primera = true;
    return m;
}

QString patron(const QString& texto, bool literal)
{
    QString t = texto;
    if (literal) {
        t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        t.replace(QLatin1Char('%'), QStringLiteral("\\%"));
        t.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    }
    return QLatin1Char('%') + t + QLatin1Char('%');
}

Consulta admisionesSinIndice(const QString& paterno, const QString& materno, const QString& nombre, const Modo& modo)
{
    return plana(caja(paterno, modo, true), caja(materno, modo, true), caja(nombre, modo, false), modo);
}

Consulta alcance(const QString& paterno, const QString& materno, const Modo& modo, int tope)
{
    Consulta c;
    QStringList columnas;
    bool alguna = false;
    for (const auto& [escrito, parametro] :
         {std::pair{&paterno, QStringLiteral("S1")}, std::pair{&materno, QStringLiteral("S2")}}) {
        const QString t = texto(*escrito, modo);
        if (!porSufijos(t, modo)) {
            columnas << QStringLiteral("cast(-1 as bigint)");
            continue;
        }
        alguna = true;
        // Suffixes, not distinct surnames: a surname may end in the text and hold it further in
        // as well, but counting them needs no sort and stops at the bound.
        columnas << QStringLiteral("(select count(*) from (select first %1 s.apellido from apellidosufijos s "
                                   "where s.sufijo starting with :%2))")
                        .arg(tope + 1)
                        .arg(parametro);
        c.parametros << qMakePair(parametro, t);
    }
    if (alguna)
        c.sql = QStringLiteral("select ") + columnas.join(QStringLiteral(", ")) + QStringLiteral(" from rdb$database");
    return c;
}

namespace {

// Whether the suffixes can answer: a surname box of the index's kind, and no pattern wider than
// its column (such a pattern fails in the engine when a row makes it compare, which depends on
// the rows read: only the plain query gives the same answer).
bool porIndice(const Caja& p, const Caja& m, const Caja& n, const Modo& modo)
{
    const auto ancho = [&](const Caja& b) { return patron(b.texto, modo.literal).size(); };
    const bool cortados
        = !modo.patronAncho && (ancho(p) > kAnchoApellido || ancho(m) > kAnchoApellido || ancho(n) > kAnchoNombres);
    return (p.clase == Clase::Indice || m.clase == Clase::Indice) && !cortados;
}

// "from ... where ..." of the patients found through the suffixes, with their admission joined
// or not (a patient without one is dropped by the join that completes the rows).
Consulta desdeSufijos(const Caja& p, const Caja& m, const Caja& n, const Modo& modo, bool conAdmision)
{
    const bool porPaterno = p.clase == Clase::Indice, porMaterno = m.clase == Clase::Indice;
    Consulta c;
    c.conIndice = true;
    QString desde = QStringLiteral("\nfrom ");
    QStringList enlace, donde;
    if (porPaterno) {
        desde += candidatos(QStringLiteral("S1")) + QStringLiteral(" p");
        c.parametros << qMakePair(QStringLiteral("S1"), p.texto);
        enlace << QStringLiteral("d.paterno = p.apellido");
    }
    if (porMaterno) {
        desde += (porPaterno ? QStringLiteral(" cross join ") : QString()) + candidatos(QStringLiteral("S2"))
                 + QStringLiteral(" m");
        c.parametros << qMakePair(QStringLiteral("S2"), m.texto);
        enlace << QStringLiteral("d.materno = m.apellido");
    }
    for (const auto& [b, columna, parametro] : {std::tuple{&p, QStringLiteral("d.paterno"), QStringLiteral("C1")},
                                                std::tuple{&m, QStringLiteral("d.materno"), QStringLiteral("C2")}}) {
        if (b->clase == Clase::Vacio) {
            enlace << columna + QStringLiteral(" = ''");
        } else if (b->clase == Clase::Patron) {
            donde << comparacion(columna, parametro, modo);
            c.parametros << qMakePair(parametro, patron(b->texto, modo.literal));
        }
    }
    donde << comparacion(QStringLiteral("d.paciente"), QStringLiteral("C3"), modo);
    c.parametros << qMakePair(QStringLiteral("C3"), patron(n.texto, modo.literal));
    c.sql = desde + QStringLiteral("\ninner join datosgenerales d on (") + enlace.join(QStringLiteral(" and "))
            + QStringLiteral(")\n")
            + (conAdmision ? QStringLiteral("inner join admision a on (a.folio = d.folio)\n") : QString())
            + QStringLiteral("Where ") + donde.join(QStringLiteral("\nAnd "));
    return c;
}

} // namespace

Consulta admisionesAcotadas(const QString& paterno, const QString& materno, const QString& nombre, const Modo& modo,
                            const Alcance& alcance, int tope)
{
    const auto [p, m, n] = cajas(paterno, materno, nombre, modo, alcance);
    if (!porIndice(p, m, n, modo))
        return {};
    // The admissions are joined to the folios kept, not to every patient the bound reads: a
    // search cut by it read half as many rows. The engine stops at the bound and sorts the
    // folios it found; how many that was comes with every row, so the reader knows at once
    // whether the bound cut the search. Only the folios are sorted (the names sorted with them
    // made the sort four times as long) and each row read is completed by its keys, in the
    // sorted folios' order. A check that wants the first admission alone still learns from it
    // whether the bound cut.
    Consulta c = desdeSufijos(p, m, n, modo, false);
    c.sql = seleccion(modo)
            + QStringLiteral(",x.halladas\nfrom (select y.folio, count(*) over () as halladas from (select first %1 "
                             "d.folio")
                  .arg(tope)
            + c.sql
            + QStringLiteral(") y order by y.folio) x\ninner join admision a on (a.folio = x.folio)\n"
                             "inner join datosgenerales d on (d.folio = x.folio)");
    return c;
}

Consulta admisiones(const QString& paterno, const QString& materno, const QString& nombre, const Modo& modo,
                    const Alcance& alcance)
{
    const auto [p, m, n] = cajas(paterno, materno, nombre, modo, alcance);
    if (!porIndice(p, m, n, modo))
        return plana(p, m, n, modo);
    Consulta c = desdeSufijos(p, m, n, modo, true);
    // Sorted after the join: ordered by the key itself the engine would rather walk every
    // admission in folio order.
    c.sql = seleccion(modo) + c.sql + QStringLiteral("\norder by a.folio + 0");
    return c;
}

void abrir(kadmo::Dataset& q, const QString& paterno, const QString& materno, const QString& nombre, const Modo& modo,
           const Umbrales& umbrales)
{
    const auto leer = [](kadmo::Dataset& d, const Consulta& c) {
        d.close();
        d.setSql(c.sql);
        for (const auto& [n, valor] : c.parametros)
            d.paramByName(n).setAsString(valor);
        d.open();
    };
    Alcance a;
    a.pocos = umbrales.apellidosParaIndice;
    const Consulta cuenta = alcance(paterno, materno, modo, umbrales.apellidosParaIndice);
    if (!cuenta.sql.isEmpty()) {
        kadmo::Dataset d(QStringLiteral("AlcanceApellidos"));
        d.setConnection(q.connection());
        d.setReadOnly(true);
        leer(d, cuenta);
        if (!d.isEmpty()) {
            a.paterno = d.field(0).asInteger();
            a.materno = d.field(1).asInteger();
        }
    }
    const Consulta acotada = admisionesAcotadas(paterno, materno, nombre, modo, a, umbrales.admisionesParaRecorrer);
    if (!acotada.sql.isEmpty()) {
        leer(q, acotada);
        if (q.isEmpty() || q.fieldByName(QStringLiteral("HALLADAS")).asInteger() < umbrales.admisionesParaRecorrer)
            return;
    }
    leer(q, admisionesSinIndice(paterno, materno, nombre, modo));
}

} // namespace busquedanombres
