// The cash cut's datasets and their calculation handlers.
#include "client/data/dmsupport.h"
#include "client/data/tdmingresoscaja.h"

using kadmo::FieldType;

namespace {
// The unnamed namespace keeps these names local, so they do not meet the equal ones in the class's
// other source file.
constexpr FieldType Int = FieldType::Integer;
constexpr FieldType Str = FieldType::String;
constexpr FieldType Date = FieldType::Date;

// A note counts in the cut unless it was cancelled; a note without a status counts.
const char* const kNoCancelada = "coalesce(r.status, '')<>'CA'";
} // namespace

// Some of these datasets work on the notes themselves, by date, box and the user in
// registrovtas.capto; others read back the work tables cortedetallado and totales. Qry405_3 and
// SaldoPaciente have no user filter and go by a range of note numbers instead.
void TDMIngresosCaja::createCorte(kadmo::Connection* fb)
{
    // This text replaces %1 in the queries below and names the column as r.status, so each of them
    // must give registrovtas the alias r. The coalesce is needed because in SQL a null compared
    // with 'CA' is neither true nor false, and the note would drop out.
    const QString vigente = QLatin1String(kNoCancelada);

    // The highest number comes first and the lowest second. Cancelled notes count towards both,
    // and if the user captured no note that day the single row holds two nulls.
    Qry405 = add(QStringLiteral("Qry405"), fb,
                 QStringLiteral("select max(nota_vta), min(nota_vta) from registrovtas"
                                " where fecha=:fecha and num_caja=:caja and capto=:usuario"));
    dm::declareParams(Qry405, {{"FECHA", Date}, {"CAJA", Int}, {"USUARIO", Str}});

    Qry405_1 = add(QStringLiteral("Qry405_1"), fb,
                   QStringLiteral("select tipocambio from registrovtas where num_caja=:caja and nota_vta=:nota"));
    dm::declareParams(Qry405_1, {{"CAJA", Int}, {"NOTA", Int}});

    // There is no status filter, so cancelled notes are listed too. Adding up IMPORTE_TOT over
    // these rows can therefore differ from the sums of Qry405_4, which leave them out.
    Qry405_2 = add(QStringLiteral("Qry405_2"), fb,
                   QStringLiteral("select * from registrovtas where fecha=:fecha and num_caja=:caja and capto=:usr"
                                  " order by num_caja, nota_vta"));
    dm::declareParams(Qry405_2, {{"FECHA", Date}, {"CAJA", Int}, {"USR", Str}});
    dm::moneyFields(Qry405_2, {QStringLiteral("IMPORTE_TOT")});

    // Both ends of the range are included, and FOL1 must be the lower number: with FOL1 above FOL2
    // nothing matches and the sum is null. Qry405 returns its maximum first, so its two values
    // have to be passed in reverse order.
    Qry405_3 = add(QStringLiteral("Qry405_3"), fb,
                   QStringLiteral("select sum(complementaria) from formapago"
                                  " where num_caja=:caja and nota_vta between :fol1 and :fol2"));
    dm::declareParams(Qry405_3, {{"CAJA", Int}, {"FOL1", Int}, {"FOL2", Int}});

    // Every amount is taken as 0 where a payment form left it empty: an empty amount
    // would otherwise make the whole combined sum empty.
    Qry405_4 = add(QStringLiteral("Qry405_4"), fb,
                   QStringLiteral("select sum(coalesce(f.pesos, 0)), sum(coalesce(f.dolares, 0)),"
                                  " sum(coalesce(f.cheque, 0)), sum(coalesce(f.credito, 0)),"
                                  " sum(coalesce(f.pesos, 0) + coalesce(f.cheque, 0)),"
                                  " sum(coalesce(f.pesos, 0) + coalesce(f.dolares, 0) + coalesce(f.chequedll, 0)"
                                  " + coalesce(f.cheque, 0) + coalesce(f.credito, 0) + coalesce(f.beca, 0)"
                                  " + coalesce(f.complementaria, 0)),"
                                  " sum(coalesce(f.prestacion, 0)), sum(coalesce(f.chequedll, 0)),"
                                  " sum(coalesce(f.complementaria, 0))"
                                  " from formapago f"
                                  " join registrovtas r on r.num_caja=f.num_caja and r.nota_vta=f.nota_vta"
                                  " where %1 and r.num_caja=:caja and r.fecha=:fecha and r.capto=:usr")
                       .arg(vigente));
    // The nine sums have no alias, so their order is part of the contract with whoever reads them.
    // Example: a form with 200 pesos, 300 credit and 50 prestacion gives 200 in the fifth sum and
    // 500 in the sixth; the 50 shows in the seventh alone.
    dm::declareParams(Qry405_4, {{"CAJA", Int}, {"FECHA", Date}, {"USR", Str}});
    dm::moneyFields(Qry405_4);

    // A receipt whose lines are missing still shows in the report, without lines.
    Qry405_5
        = add(QStringLiteral("Qry405_5"), fb,
              QStringLiteral("select distinct c.num_caja, c.nota_vta, c.nombre, c.num_empl, c.tipo_pago, c.importe,"
                             " sum(c.importe), d.ingresoid, d.prog, d.codigo, sum(d.cant), d.precio, d.des_adic,"
                             " d.importeiva, d.subsubcta"
                             " from cortedetallado c"
                             " left join detallevtas d on d.num_caja=c.num_caja and d.nota_vta=c.nota_vta"
                             " where c.usuario=:usuario and c.num_caja=:caja"
                             " group by c.num_caja, c.nota_vta, c.nombre, c.num_empl, c.tipo_pago, c.importe,"
                             " d.ingresoid, d.prog, d.codigo, d.precio, d.des_adic, d.importeiva, d.subsubcta"
                             " order by c.nota_vta"));
    // Detail lines that agree in all the grouped columns fold into one row with their quantities
    // added: two lines of the same code and price with 1 and 2 pieces show as 3. Lines that differ
    // stay apart, and each repeats the receipt's own columns.
    dm::declareParams(Qry405_5, {{"USUARIO", Str}, {"CAJA", Int}});
    Qry405_5->addCalculatedField(QStringLiteral("CLNombre"), FieldType::String, 60);
    // The lambda captures this module, which must stay alive as long as the dataset can calculate
    // rows.
    Qry405_5->onCalcFields = [this](kadmo::Dataset& ds) { Qry405_5CalcFields(ds); };
    // SUM is the name Firebird gives to a sum without an alias, so adding an alias in the query
    // means changing it here as well.
    dm::moneyFields(Qry405_5, {QStringLiteral("IMPORTE"), QStringLiteral("SUM")});

    // "Paid in pesos": the note has a peso amount; its dollars at the note's rate
    // exceed the note's total.
    Qry405_7 = add(QStringLiteral("Qry405_7"), fb,
                   QStringLiteral("select sum(f.cambio) from formapago f"
                                  " join registrovtas r on r.num_caja=f.num_caja and r.nota_vta=f.nota_vta"
                                  " where %1 and r.num_caja=:caja and r.fecha=:fecha and r.capto=:usuario"
                                  " and f.pesos>0 and f.dolares*r.tipocambio>r.importe_tot")
                       .arg(vigente));
    // Example: a note of 1500 with 50 pesos and 100 dollars at 18 is worth 1800 in dollars, so its
    // change is counted. At a rate of 15 the dollars give exactly 1500 and it is not. An empty
    // peso or dollar amount fails the comparison and also leaves the note out.
    dm::declareParams(Qry405_7, {{"CAJA", Int}, {"FECHA", Date}, {"USUARIO", Str}});
    dm::moneyFields(Qry405_7);

    // The date, the user and the status are all tested on the joined note, so a payment detail
    // whose note does not exist is not counted.
    Qry405_10 = add(QStringLiteral("Qry405_10"), fb,
                    QStringLiteral("select sum(d.importe) from detallepago d"
                                   " join registrovtas r on r.num_caja=d.num_caja and r.nota_vta=d.nota_vta"
                                   " where d.idtipo=10 and %1 and r.num_caja=:caja and r.fecha=:fecha and r.capto=:usr")
                        .arg(vigente));
    dm::declareParams(Qry405_10, {{"CAJA", Int}, {"FECHA", Date}, {"USR", Str}});
    dm::moneyFields(Qry405_10);

    VtasContado = add(QStringLiteral("VtasContado"), fb,
                      QStringLiteral("select * from vtascontado where num_caja=:caja and nota_vta=:nota"));
    dm::declareParams(VtasContado, {{"CAJA", Int}, {"NOTA", Int}});
    VtasContado->setReadOnly(true);

    // The cut's work tables: rows are appended and applied one by one.
    CorteDetallado = add(QStringLiteral("CorteDetallado"), fb, QStringLiteral("select * from cortedetallado"));
    Totales = add(QStringLiteral("Totales"), fb, QStringLiteral("select * from totales"));
    // Both datasets select their whole table, rows of other users and boxes included. Appended
    // rows need the user and the box filled in, because Qry405_5 and Pesos pick their rows by
    // those two columns.
    for (kadmo::Dataset* d : {CorteDetallado, Totales}) {
        d->setAutoApply(true);
        dm::moneyFields(d);
    }

    // The join matches on the box alone and serves to require a note on the given date. With 30
    // notes that day each totals row comes back 30 times, and distinct reduces the copies to one;
    // without it the totals would be repeated.
    Pesos = add(QStringLiteral("Pesos"), fb,
                QStringLiteral("select distinct t.sumadvn, t.sumapesos, t.sumadolares, t.sumacheque, t.sumacredito,"
                               " t.sumapesosche, t.sumatodo, t.sumadm, t.sumadoc, t.sumacomplemento,"
                               " t.sumapagoreconocido, t.sumchdll"
                               " from totales t"
                               " join registrovtas r on r.num_caja=t.num_caja"
                               " where t.usuario=:usr and t.num_caja=:caja and r.fecha=:fecha"));
    dm::declareParams(Pesos, {{"USR", Str}, {"CAJA", Int}, {"FECHA", Date}});
    Pesos->addCalculatedField(QStringLiteral("CLAnticipadas"), FieldType::Float).setDisplayFormat(dm::kMoneyFormat);
    Pesos->onCalcFields = [this](kadmo::Dataset& ds) { PesosCalcFields(ds); };
    dm::moneyFields(Pesos);

    // Both ends of the range are included. When no row falls within it the sum is null and not 0.
    SaldoPaciente = add(QStringLiteral("SaldoPaciente"), fb,
                        QStringLiteral("select sum(cambio) from saldopaciente"
                                       " where num_caja=:caja and nota_vta between :nota1 and :nota2"));
    dm::declareParams(SaldoPaciente, {{"CAJA", Int}, {"NOTA1", Int}, {"NOTA2", Int}});
    dm::moneyFields(SaldoPaciente);

    // Payments of advances made by the receipts of the day that the cut's user captured in the
    // box and that opened an advance account of the same file: what the cut of another
    // cashier of the box took is in that one's cut.
    PagoAnticipo = add(QStringLiteral("PagoAnticipo"), fb,
                       QStringLiteral("select sum(e.importe - e.saldo) from estadocuenta e"
                                      " join registrovtas r on r.recibo=e.recibopago"
                                      " where e.concepto like 'PAGO DE ANTICIPO%' and %1"
                                      " and r.fecha=:fecha and r.num_caja=:caja and r.capto=:usr"
                                      " and exists (select 1 from anticipos a where a.recibo_anticipo=e.recibopago"
                                      " and a.campus=e.campus and a.expediente=e.expediente)")
                           .arg(vigente));
    // Importe less saldo is the part already settled: 1000 with 400 still open counts 600. The
    // exists test keeps a charge from being counted once per matching advance, as a join would do.
    // The percent sign that ends the LIKE pattern survives arg because a quote follows it; a digit
    // there would be taken for a placeholder.
    dm::declareParams(PagoAnticipo, {{"FECHA", Date}, {"CAJA", Int}, {"USR", Str}});
    dm::moneyFields(PagoAnticipo);

    // A note without dollars counts as 0 dollars, so its dollar cheques still show. The
    // complementary amount is what the dollars and the dollar cheques are worth in pesos over
    // their face value: with it the block adds up to their value in pesos, as the day's
    // receipts count them.
    ConsultaDolares = add(QStringLiteral("ConsultaDolares"), fb,
                          QStringLiteral("select r.tipocambio, sum(coalesce(f.dolares, 0)) as dolares,"
                                         " sum(coalesce(f.dolares, 0) * r.tipocambio) as suma,"
                                         " sum((coalesce(f.dolares, 0) + coalesce(f.chequedll, 0)) * r.tipocambio)"
                                         " - sum(coalesce(f.dolares, 0) + coalesce(f.chequedll, 0)) as complementaria,"
                                         " sum(coalesce(f.chequedll, 0)) as chequedll"
                                         " from registrovtas r"
                                         " join formapago f on f.num_caja=r.num_caja and f.nota_vta=r.nota_vta"
                                         " where r.status='GE' and coalesce(f.dolares, 0)>=0"
                                         " and r.num_caja=:caja and r.fecha=:fcha and r.capto=:usr"
                                         " group by r.tipocambio"
                                         " order by r.tipocambio"));
    // Example: 100 dollars and a 20 dollar cheque at 17.50 give suma 1750 and complementaria 2100
    // - 120 = 1980, and 100 + 20 + 1980 is again 2100. There is one row per exchange rate. The
    // status must be 'GE' here, so a note without a status, which the sums above count, is left
    // out.
    dm::declareParams(ConsultaDolares, {{"CAJA", Int}, {"FCHA", Date}, {"USR", Str}});
    dm::moneyFields(ConsultaDolares, {QStringLiteral("DOLARES"), QStringLiteral("SUMA"),
                                      QStringLiteral("COMPLEMENTARIA"), QStringLiteral("CHEQUEDLL")});

    CorteBancario
        = add(QStringLiteral("CorteBancario"), fb,
              QStringLiteral("select c.*, cast(c.subsubctaid || c.ftefto || c.fondo || c.bancoid as varchar(24))"
                             " as todo"
                             " from cortebancario c"
                             " where c.num_caja=:caja and c.fechacorte=:fcha and c.usuario=:usuario"
                             " order by todo"));
    dm::declareParams(CorteBancario, {{"CAJA", Int}, {"FCHA", Date}, {"USUARIO", Str}});
    dm::moneyFields(CorteBancario, {QStringLiteral("IMPORTE")});
}

void TDMIngresosCaja::PesosCalcFields(kadmo::Dataset& ds)
{
    ds.fieldByName(QStringLiteral("CLAnticipadas")).setAsFloat(0);
}

// Fills CLNombre for one row of Qry405_5 with the name, preceded by the student number when the
// note has one: number 1234 and name ANA LOPEZ give "1234 ANA LOPEZ". Because the number stands in
// front, a text that is too long loses the end of the name.
void TDMIngresosCaja::Qry405_5CalcFields(kadmo::Dataset& ds)
{
    const QVariant caja = ds.fieldByName(QStringLiteral("NUM_CAJA")).value();
    const QVariant nota = ds.fieldByName(QStringLiteral("NOTA_VTA")).value();
    const QString nombre = ds.fieldByName(QStringLiteral("NOMBRE")).asString();
    // Runs a query for each row calculated and leaves RegistroVtas on that row's note. Code that
    // keeps its own note in RegistroVtas must not rely on it after the report has been read.
    RegistroVtas->reopen({{QStringLiteral("NUM_CAJA"), caja}, {QStringLiteral("NOTA_VTA"), nota}});
    QString texto = nombre;
    // If the note is not found, the name from the work table is used as it is.
    if (!RegistroVtas->isEmpty()) {
        const kadmo::Field& matricula = RegistroVtas->fieldByName(QStringLiteral("MATRICULA"));
        // A null or a number below 1 means that there is no student number to show, so no "0"
        // appears before the name.
        if (!matricula.isNull() && matricula.asLargeInt() >= 1)
            texto = QString::number(matricula.asLargeInt()) + QLatin1Char(' ') + nombre;
    }
    // The field holds 60 characters, as a string field of that width keeps.
    ds.fieldByName(QStringLiteral("CLNombre")).setAsString(texto.left(60));
}
