// Admission statistics, cash-box figures, advances and account statements of the
// clinic module.
#include "client/data/tdmodonto.h"
#include "client/data/tdmodonto_p.h"

#include <QHash>

using kadmo::Dataset;
using kadmo::FieldType;
using namespace odonto;

namespace {

// Holds the wording for one statistic: vacio is the text for an admission with no answer, and
// codigos turns an answer code into its label. The maps are kept by dataset name,
// EtiquetaEstadistica searches them, and the calculated field that estadistica adds to a
// procedure's rows shows the result. The dataset name is thus the link between the three, and must
// be spelled the same in the map and in crearEstadisticas.
struct Mapa {
    QString vacio;
    QHash<QString, QString> codigos;
};

// Gives the label maps by reference to a single constant table, so callers can keep iterators into
// it without copying.
const QHash<QString, Mapa>& mapas()
{
    // A static local, built by the lambda on the first call and reused by the later ones. The
    // language guarantees that it is initialised once even if two threads arrive together.
    static const QHash<QString, Mapa> m = [] {
        const QString sinRegistro = QStringLiteral("Sin Registro");
        // Teeth and tissues use the same three codes, so one map is written here and inserted
        // under both names further down. A change to it alters both statistics.
        const Mapa condicion{sinRegistro,
                             {{QStringLiteral("B"), QStringLiteral("Buena")},
                              {QStringLiteral("M"), QStringLiteral("Mala")},
                              {QStringLiteral("R"), QStringLiteral("Regular")}}};
        QHash<QString, Mapa> h;
        h.insert(QStringLiteral("est_genero"), {sinRegistro,
                                                {{QStringLiteral("F"), QStringLiteral("Femenino")},
                                                 {QStringLiteral("M"), QStringLiteral("Maculino")}}});
        h.insert(QStringLiteral("est_tipopaciente"), {sinRegistro,
                                                      {{QStringLiteral("A"), QStringLiteral("Adulto")},
                                                       {QStringLiteral("I"), QStringLiteral("Infantil")}}});
        h.insert(QStringLiteral("est_motivocons"), {sinRegistro,
                                                    {{QStringLiteral("0"), QStringLiteral("Dolor")},
                                                     {QStringLiteral("1"), QStringLiteral("Prevención")},
                                                     {QStringLiteral("2"), QStringLiteral("Estética")},
                                                     {QStringLiteral("3"), QStringLiteral("Prótesis")},
                                                     {QStringLiteral("4"), QStringLiteral("Continuar Tratamiento")},
                                                     {QStringLiteral("5"), QStringLiteral("Tratamiento ya Terminado")},
                                                     {QStringLiteral("6"), QStringLiteral("Atención Programada")},
                                                     {QStringLiteral("7"), QStringLiteral("Control")},
                                                     {QStringLiteral("8"), QStringLiteral("Otro Motivo")}}});
        h.insert(QStringLiteral("est_ocupa"), {sinRegistro,
                                               {{QStringLiteral("0"), QStringLiteral("Obrero")},
                                                {QStringLiteral("1"), QStringLiteral("Empleado")},
                                                {QStringLiteral("2"), QStringLiteral("Campesino")},
                                                {QStringLiteral("3"), QStringLiteral("Cuenta Propia")},
                                                {QStringLiteral("4"), QStringLiteral("Patrón")},
                                                {QStringLiteral("5"), QStringLiteral("Trabajo Familiar")},
                                                {QStringLiteral("6"), QStringLiteral("Estudiante")},
                                                {QStringLiteral("7"), QStringLiteral("Hogar")},
                                                {QStringLiteral("8"), QStringLiteral("Otro")}}});
        h.insert(QStringLiteral("est_atencion"), {sinRegistro,
                                                  {{QStringLiteral("S"), QStringLiteral("Si")},
                                                   {QStringLiteral("N"), QStringLiteral("No")},
                                                   {QStringLiteral("X"), QStringLiteral("No Sabe")}}});
        // The labels of this list are in capitals, so its text for a missing answer is too, and it
        // does not use sinRegistro.
        h.insert(QStringLiteral("est_lugarat"), {QStringLiteral("SIN REGISTRO"),
                                                 {{QStringLiteral("0"), QStringLiteral("IMSS")},
                                                  {QStringLiteral("1"), QStringLiteral("ISSSTE")},
                                                  {QStringLiteral("2"), QStringLiteral("SSA")},
                                                  {QStringLiteral("3"), QStringLiteral("QUELMAR")},
                                                  {QStringLiteral("4"), QStringLiteral("ISSEMEST")},
                                                  {QStringLiteral("5"), QStringLiteral("CRUZ ROJA")},
                                                  {QStringLiteral("6"), QStringLiteral("PARTICULAR")},
                                                  {QStringLiteral("7"), QStringLiteral("OTROS")}}});
        h.insert(QStringLiteral("est_condientes"), condicion);
        h.insert(QStringLiteral("est_condtejidos"), condicion);
        h.insert(
            QStringLiteral("est_tartaro"),
            {sinRegistro, {{QStringLiteral("S"), QStringLiteral("Si")}, {QStringLiteral("N"), QStringLiteral("No")}}});
        // KDEST_HABITOS returns the questionnaire's brushing answers renumbered from 0:
        // "1" -> "0", "2" -> "1", "3" -> "2", "N" -> "3".
        h.insert(QStringLiteral("est_habitos"), {sinRegistro,
                                                 {{QStringLiteral("0"), QStringLiteral("1 a 2 Veces")},
                                                  {QStringLiteral("1"), QStringLiteral("2 a 3 Veces")},
                                                  {QStringLiteral("2"), QStringLiteral("Más de 3 Veces")},
                                                  {QStringLiteral("3"), QStringLiteral("No")}}});
        return h;
    }();
    return m;
}

} // namespace

// Turns an answer code into its label. For est_genero, "F" gives "Femenino" and an empty code
// gives "Sin Registro". A dataset without a map gives an empty text, whatever the code.
QString TDMOdonto::EtiquetaEstadistica(const QString& dataset, const QString& code)
{
    const auto it = mapas().constFind(dataset);
    if (it == mapas().constEnd())
        return {};
    // The empty code is handled before the search because it is not a key in the maps: searching
    // for it would give an empty label and not the text for a missing answer.
    if (code.isEmpty())
        return it->vacio;
    // A code that is not in the map gives an empty string, so an unexpected answer appears as a
    // row without a label. The comparison is exact: "f" does not find "F".
    return it->codigos.value(code);
}

// Creates one statistic: a procedure, its row order and, if labelField is given, a calculated text
// field of labelWidth characters that translates codeField. Without a labelField, codeField and
// labelWidth have no effect.
ProcOrdenado* TDMOdonto::estadistica(kadmo::Connection* fb, const QString& name, const QString& procedure,
                                     const QString& codeField, const QString& labelField, int labelWidth,
                                     const QString& order)
{
    auto* sp = add<ProcOrdenado>(name, fb);
    sp->setStoredProcName(procedure);
    sp->setOrden(order);
    if (!labelField.isEmpty()) {
        sp->addCalculatedField(labelField, FieldType::String, labelWidth);
        // The three names are captured by value because they are references to the caller's
        // temporary strings, which are gone by the time rows are calculated. The module itself is
        // not captured, as the label depends on the name and code alone.
        sp->onCalcFields = [name, codeField, labelField](Dataset& d) {
            d.fieldByName(labelField).setAsString(EtiquetaEstadistica(name, d.fieldByName(codeField).asString()));
        };
    }
    return sp;
}

// Defines the statistics, the cash-box figures and the account procedures without running them;
// parameters and opening are left to the code that uses each one.
void TDMOdonto::crearEstadisticas(kadmo::Connection* fb)
{
    // ---- Statistics: one row per answer code with the number of admissions
    est_edad = estadistica(fb, QStringLiteral("est_edad"), QStringLiteral("KDEST_EDAD"), QStringLiteral("EDAD"), {}, 0);
    est_genero = estadistica(fb, QStringLiteral("est_genero"), QStringLiteral("KDEST_GENERO"), QStringLiteral("SEXO"),
                             QStringLiteral("CLSexo"), 12);
    est_tipopaciente = estadistica(fb, QStringLiteral("est_tipopaciente"), QStringLiteral("KDEST_TIPOPACIENTE"),
                                   QStringLiteral("TIPOPACIENTE"), QStringLiteral("CLPaciente"), 12);
    est_motivocons = estadistica(fb, QStringLiteral("est_motivocons"), QStringLiteral("KDEST_MOTIVOCONS"),
                                 QStringLiteral("MOTIVO"), QStringLiteral("CLMotivo"), 25);
    est_ocupa = estadistica(fb, QStringLiteral("est_ocupa"), QStringLiteral("KDEST_OCUPA"), QStringLiteral("OCUPA"),
                            QStringLiteral("CLOcupa"), 25);
    est_atencion = estadistica(fb, QStringLiteral("est_atencion"), QStringLiteral("KDEST_ATENCION"),
                               QStringLiteral("ATENCION"), QStringLiteral("CLAtencion"), 25);
    // The rows bring their own DESCRIPCION, so no label map exists for this statistic and the
    // columns just receive headings when it opens.
    est_recibeatencion = estadistica(fb, QStringLiteral("est_recibeatencion"), QStringLiteral("KDEST_RECIBEATENCION"),
                                     QStringLiteral("CENTRO"), {}, 0);
    alAbrir(est_recibeatencion, [](Dataset& d) {
        // findField is used with a null test so that a result without this column opens all the
        // same, merely without the heading.
        if (kadmo::Field* f = d.findField(QStringLiteral("DESCRIPCION")))
            f->setDisplayLabel(QStringLiteral("Centro"));
        if (kadmo::Field* f = d.findField(QStringLiteral("TOTAL")))
            f->setDisplayLabel(QStringLiteral("Total"));
    });
    // From here on the order is passed explicitly, by the answer code, whereas the earlier calls
    // leave that argument at its default.
    est_lugarat = estadistica(fb, QStringLiteral("est_lugarat"), QStringLiteral("KDEST_LUGARAT"),
                              QStringLiteral("LUGAR"), QStringLiteral("CLLugar"), 25, QStringLiteral("LUGAR"));
    est_condientes = estadistica(fb, QStringLiteral("est_condientes"), QStringLiteral("KDEST_CONDIENTES"),
                                 QStringLiteral("COND"), QStringLiteral("CLConDientes"), 20, QStringLiteral("COND"));
    est_condtejidos = estadistica(fb, QStringLiteral("est_condtejidos"), QStringLiteral("KDEST_CONDTEJIDOS"),
                                  QStringLiteral("COND"), QStringLiteral("CLCondTej"), 25, QStringLiteral("COND"));
    // The codes in HABIT are the renumbered ones, so the map must be read with them: a
    // questionnaire answer "1" arrives as "0" and is shown as "1 a 2 Veces".
    est_habitos = estadistica(fb, QStringLiteral("est_habitos"), QStringLiteral("KDEST_HABITOS"),
                              QStringLiteral("HABIT"), QStringLiteral("CLHabitos"), 25, QStringLiteral("HABIT"));
    est_tartaro = estadistica(fb, QStringLiteral("est_tartaro"), QStringLiteral("KDEST_TARTARO"),
                              QStringLiteral("TARTARO"), QStringLiteral("CLTartaro"), 20, QStringLiteral("TARTARO"));

    // Ordered by name and not by code, unlike CtroAtencion, and limited to the two columns that a
    // selection list needs.
    Clinicas = add(QStringLiteral("Clinicas"), fb,
                   QStringLiteral("select centro, descr from ctroatencion where ciudad=:cd order by descr"));

    est_caja = procedimiento(add<kadmo::StoredProc>(QStringLiteral("est_caja"), fb), QStringLiteral("KDEST_CAJA"));
    // The four amounts use a format written out here in place of kMoneda, so a change to that
    // constant does not reach the cash-box figures.
    alAbrir(est_caja, [](Dataset& d) {
        formato(d, {"PESOS", "DOLARES", "TARJETA", "PRESTACION"}, QStringLiteral("$0.00"));
    });

    // ---- Advances and account statements
    Anticipos1 = add(QStringLiteral("Anticipos1"), fb,
                     QStringLiteral("select * from anticipos where recibo_anticipo=:recibo"));
    Abonos = add(QStringLiteral("Abonos"), fb, QStringLiteral("select * from abonos where recibopago=:recibo"));

    // Neither this procedure nor the next one gets an opening hook or display format.
    registra_anticipo_p = procedimiento(add<kadmo::StoredProc>(QStringLiteral("registra_anticipo_p"), fb),
                                        QStringLiteral("KDREGISTRA_ANTICIPO_P"));
    registra_anticipos_a = procedimiento(add<kadmo::StoredProc>(QStringLiteral("registra_anticipos_a"), fb),
                                         QStringLiteral("KDREGISTRA_ANTICIPOS_A"));

    SaldosxExpediente = procedimiento(add<kadmo::StoredProc>(QStringLiteral("SaldosxExpediente"), fb),
                                      QStringLiteral("KDSALDOSXEXPEDIENTE"));
    // The formats are applied by a hook at opening, since the columns come from the procedure's
    // result and the query is not opened here.
    alAbrir(SaldosxExpediente, [](Dataset& d) {
        formato(d, {"IMPORTE_TOT", "SALDO", "PAGO_INICIAL", "APAGAR"}, kMoneda);
    });

    // One hook shared by the three statements that have the same amount columns. It captures
    // nothing, so handing a copy to each dataset is enough.
    const auto movimientos = [](Dataset& d) { formato(d, {"IMPORTE", "SALDO", "SALDO_ANT"}, kMoneda); };
    edocta = procedimiento(add<kadmo::StoredProc>(QStringLiteral("edocta"), fb), QStringLiteral("KDEDOCTA"));
    alAbrir(edocta, movimientos);
    edoctasaldoant = procedimiento(add<kadmo::StoredProc>(QStringLiteral("edoctasaldoant"), fb),
                                   QStringLiteral("KDEDOCTASALDO_ANT"));
    alAbrir(edoctasaldoant, movimientos);
    // A second dataset on the same procedure as edoctasaldoant, with its own parameters and rows,
    // so two results can be held at once.
    edoctasaldoant1 = procedimiento(add<kadmo::StoredProc>(QStringLiteral("edoctasaldoant1"), fb),
                                    QStringLiteral("KDEDOCTASALDO_ANT"));
    alAbrir(edoctasaldoant1, movimientos);
    edoctaxclinica = procedimiento(add<kadmo::StoredProc>(QStringLiteral("edoctaxclinica"), fb),
                                   QStringLiteral("KDEDOCTAXCLINICA"));
    // This statement has a hook of its own because SALDO is the one amount it formats, not the
    // three that movimientos covers.
    alAbrir(edoctaxclinica, [](Dataset& d) { formato(d, {"SALDO"}, kMoneda); });
}
