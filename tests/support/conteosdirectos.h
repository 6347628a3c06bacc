#pragma once
#include <QHash>
#include <QString>

namespace kadmo::test {

// What each admission statistic counts, as a column of a plain GROUP BY over the admissions
// (a), their general data (d) and their history (t), written apart from the procedures: the
// tests compare the window's lists with it and the benchmark times it as the limit.
inline const QHash<QString, QString>& columnaDeConteo()
{
    static const QHash<QString, QString> c = {
        {"est_edad", "d.EDAD"},
        {"est_genero", "COALESCE(d.SEXO, '')"},
        {"est_tipopaciente", "COALESCE(d.TIPOPACIENTE, '')"},
        {"est_motivocons", "COALESCE(d.MOTIVOCONS, '')"},
        {"est_ocupa", "COALESCE(d.OCUPACION, '')"},
        {"est_atencion", "COALESCE(t.HARECIBIDOAD, '')"},
        {"est_recibeatencion", "a.CENTRO"},
        {"est_lugarat", "COALESCE(t.LUGAR, '')"},
        {"est_condientes", "COALESCE(t.COND_DIENTES, '')"},
        {"est_condtejidos", "COALESCE(t.COND_TEJ_BLANDOS, '')"},
        {"est_habitos", "CASE t.HABITO_CEP WHEN '1' THEN '0' WHEN '2' THEN '1' WHEN '3' THEN '2' WHEN 'N' THEN '3' "
                        "ELSE '' END"},
        {"est_tartaro", "COALESCE(t.TARTARO, '')"},
    };
    return c;
}

// The counting query of a statistic over a range (two positional dates) and a scope.
inline QString consultaDeConteo(const QString& dataset, const QString& alcance)
{
    return QStringLiteral("select %1 as codigo, count(*) from admision a "
                          "join ctroatencion c on c.CENTRO = a.CENTRO "
                          "left join datosgenerales d on d.FOLIO = a.FOLIO "
                          "left join antecedentes t on t.FOLIO = a.FOLIO "
                          "where a.FECHA between ? and ? and a.STATUS is distinct from 'CA' and %2 "
                          "group by 1 order by 1")
        .arg(columnaDeConteo().value(dataset), alcance);
}

} // namespace kadmo::test
