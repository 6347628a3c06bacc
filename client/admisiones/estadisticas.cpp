/*
 * Keeps the table of statistics criteria and runs a chosen one against the clinic module's
 * datasets. A caller takes a Criterio from criterios(), finds its dataset with dataset(), loads it
 * with abrir() and copies the rows out with filas(); suma() adds up that copy, and rangoVertical()
 * needs just the criterion and the row count. dataset() can return null, so check it before
 * passing it on as a reference. The constant table is the one thing kept between calls.
 */
#include "client/admisiones/estadisticas.h"

#include "client/data/tdmodonto.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"

namespace admisiones::estadisticas {

// The list is built on the first call and returned by reference from then on, so pointers to its
// elements stay good for the run. rangoVertical() compares the dataset names literally: a name
// changed here and not there makes that chart's range 0.
const QList<Criterio>& criterios()
{
    using G = Grafica;
    using M = Marcas;
    const QString registros = QStringLiteral("Registros");
    static const QList<Criterio> c = {
        {QStringLiteral("Agrupar por Edades"), QStringLiteral("est_edad"), G::Pastel, M::Porcentaje,
         QStringLiteral("EDAD"), QStringLiteral("Edad"), registros, QStringLiteral("C:\\KADMO\\Chart\\edad.bmp")},
        {QStringLiteral("Agrupar por Género"), QStringLiteral("est_genero"), G::Pastel, M::EtiquetaYPorcentaje,
         QStringLiteral("CLSexo"), QStringLiteral("Sexo"), registros, QStringLiteral("C:\\KADMO\\Chart\\genero.bmp")},
        {QStringLiteral("Agrupar por Tipo de Paciente"), QStringLiteral("est_tipopaciente"), G::Barras,
         M::EtiquetaYValor, QStringLiteral("CLPaciente"), QStringLiteral("Tipo Paciente"), registros,
         QStringLiteral("C:\\KADMO\\Chart\\tipopac.bmp")},
        {QStringLiteral("Motivo de la Consulta"), QStringLiteral("est_motivocons"), G::Dona, M::Porcentaje,
         QStringLiteral("CLMotivo"), QStringLiteral("Motivo Consulta"), registros,
         QStringLiteral("C:\\KADMO\\Chart\\motivo.bmp")},
        {QStringLiteral("Ocupación del Paciente"), QStringLiteral("est_ocupa"), G::Dona, M::Porcentaje,
         QStringLiteral("CLOcupa"), QStringLiteral("Ocupación"), registros,
         QStringLiteral("C:\\KADMO\\Chart\\ocupacion.bmp")},
        {QStringLiteral("Pacientes que recibieron Atención"), QStringLiteral("est_atencion"), G::Dona, M::Porcentaje,
         QStringLiteral("CLAtencion"), QStringLiteral("Pacientes que recibieron Atención"), registros,
         QStringLiteral("C:\\KADMO\\Chart\\atencion.bmp")},
        {QStringLiteral("Pacientes Atendidos"), QStringLiteral("est_recibeatencion"), G::Barras, M::EtiquetaYValor,
         QStringLiteral("DESCRIPCION"), QStringLiteral("Centro"), QStringLiteral("Total"),
         QStringLiteral("C:\\KADMO\\Chart\\recatencion.bmp")},
        {QStringLiteral("Lugares de Atención"), QStringLiteral("est_lugarat"), G::Pastel, M::Porcentaje,
         QStringLiteral("CLLugar"), QStringLiteral("Lugar Atención"), registros,
         QStringLiteral("C:\\KADMO\\Chart\\lugatencion.bmp")},
        {QStringLiteral("Condición de Dientes"), QStringLiteral("est_condientes"), G::Barras, M::EtiquetaYValor,
         QStringLiteral("CLConDientes"), QStringLiteral("Condición Dientes"), registros,
         QStringLiteral("C:\\KADMO\\Chart\\condientes.bmp")},
        {QStringLiteral("Condición de Tejidos"), QStringLiteral("est_condtejidos"), G::Pastel, M::EtiquetaYValor,
         QStringLiteral("CLCondTej"), QStringLiteral("Condición de Tejidos"), registros,
         QStringLiteral("C:\\KADMO\\Chart\\edotejidos.bmp")},
        {QStringLiteral("Habitos de Cepillado"), QStringLiteral("est_habitos"), G::Barras, M::EtiquetaYValor,
         QStringLiteral("CLHabitos"), QStringLiteral("Habitos de Cepillado"), registros,
         QStringLiteral("C:\\KADMO\\Chart\\habitos.bmp")},
        {QStringLiteral("Pacientes con Tartaro"), QStringLiteral("est_tartaro"), G::Pastel, M::EtiquetaYValor,
         QStringLiteral("CLTartaro"), QStringLiteral("Tartaro"), registros,
         QStringLiteral("C:\\KADMO\\Chart\\tartaro.bmp")},
    };
    return c;
}

// Searches the direct children of DMOdonto by object name; null when the module does not exist or
// has no such child.
kadmo::Dataset* dataset(const Criterio& criterio)
{
    if (!DMOdonto)
        return nullptr;
    return DMOdonto->findChild<kadmo::Dataset*>(criterio.dataset, Qt::FindDirectChildrenOnly);
}

void abrir(kadmo::Dataset& d, const Alcance& a)
{
    // Closed first, so that open() runs the procedure again with the values set below.
    d.close();
    d.paramByName(QStringLiteral("P_FECHA_INI")).setValue(a.inicial);
    d.paramByName(QStringLiteral("P_FECHA_FIN")).setValue(a.final);
    d.paramByName(QStringLiteral("P_CIUDAD")).setValue(a.ciudad);
    d.paramByName(QStringLiteral("P_CENTRO")).setValue(a.centro);
    d.paramByName(QStringLiteral("P_OPCION")).setValue(a.soloUna ? QStringLiteral("1") : QStringLiteral("0"));
    d.open();
}

QList<Fila> filas(kadmo::Dataset& d, const Criterio& criterio)
{
    QList<Fila> r;
    // A dataset that is not open gives the same empty list as one without rows.
    if (!d.active())
        return r;
    // A column the dataset lacks leaves its part of the row at the default, an empty label or a
    // total of 0.
    kadmo::Field* etiqueta = d.findField(criterio.campoEtiqueta);
    kadmo::Field* total = d.findField(QStringLiteral("TOTAL"));
    d.first();
    while (!d.eof()) {
        Fila f;
        if (etiqueta)
            f.etiqueta = etiqueta->isNull() ? QString() : etiqueta->asString().trimmed();
        if (total)
            f.total = total->asLargeInt();
        r.append(f);
        d.next();
    }
    // The loop left the cursor at the end; it goes back to the first row for the next user of the
    // dataset.
    d.first();
    return r;
}

qint64 suma(const QList<Fila>& filas)
{
    qint64 s = 0;
    for (const Fila& f : filas)
        s += f.total;
    return s;
}

// The division is whole, so the box grows in steps. Ages: 7 rows stay at 385 because 7 > 7 is
// false, 8 give 385 + 30 * 1 = 415, 15 give 385 + 30 * 2 = 445. Reasons step every 3 rows: 10 give
// 385 + 30 * 3 = 475.
int rangoVertical(const Criterio& criterio, int n)
{
    // The ages and the reasons grow the box by 30 pixels a step of rows.
    const auto creciente = [n](int divisor) { return n > divisor ? 385 + 30 * (n / divisor) : 385; };
    if (criterio.dataset == QLatin1String("est_edad"))
        return creciente(7);
    if (criterio.dataset == QLatin1String("est_motivocons"))
        return creciente(3);
    if (criterio.dataset == QLatin1String("est_condtejidos") || criterio.dataset == QLatin1String("est_tartaro"))
        return 400;
    return 0;
}

} // namespace admisiones::estadisticas
