#pragma once
#include <QList>
#include <QPair>
#include <QString>

namespace kadmo {
class Dataset;
}

// The admissions whose patient's surnames and given names contain three typed texts, as the
// windows match them (`LIKE '%' + text + '%'` on each name), answered through the surname
// suffixes of `apellidosufijos` where they can help: a surname contains a text of three or
// more letters exactly when one of its suffixes starts with it, so the candidates are the
// distinct surnames found by that prefix, joined to the patients by `(PATERNO, MATERNO)`; the
// given names are still matched by LIKE on the few rows found. Shorter texts, empty boxes and
// the user's own wildcards keep the plain query. Both give the same rows in folio order. Where
// the caller first counts the surnames each text reaches (alcance()), that count chooses instead
// of the text's length.
namespace busquedanombres {

struct Modo {
    // An empty surname box finds only empty surnames (the look-up window); otherwise its
    // pattern is "%%", which every surname matches.
    bool vacioSoloVacios = false;
    // The typed "%", "_" and "\" are literal (LIKE ... escape '\'); otherwise "%" and "_" are
    // the user's wildcards.
    bool literal = false;
    // The texts lose their blanks at both ends before they are wrapped.
    bool recortar = false;
    // The patterns reach the engine as wide texts of their own instead of taking the column's
    // width.
    bool patronAncho = false;
    // Only the first admission, the lowest folio, is wanted.
    bool primera = false;
};

// The look-up window's search: texts as typed, literal, empty surnames only.
Modo ventanaConsulta();
// The admission fee's duplicate check: trimmed, the user's wildcards, "%%" for an empty box.
Modo cobroAdmision();
// The quick registration's duplicate check: trimmed, literal, wide patterns, "%%" for an
// empty box.
Modo registroRapido();

struct Consulta {
    QString sql;
    QList<QPair<QString, QString>> parametros; // name without ':' and value
    bool conIndice = false;                    // answered through the surname suffixes
};

// How many suffixes of `apellidosufijos` start with the text of each surname box (-1: not
// counted, and then the text's length chooses). A box whose text starts at most `pocos` of them
// goes through the suffixes whatever its length; one that starts more is matched by LIKE on the
// rows found, and when no box goes through them the plain query reads the patients.
struct Alcance {
    int paterno = -1;
    int materno = -1;
    int pocos = 0;
};

// One row of two counts, each of the suffixes that start with a surname box's text, counted no
// further than `tope` + 1 (-1 for a box that cannot go through them). Empty SQL when neither
// can. It reads at most that many rows of the suffixes' key for each box.
Consulta alcance(const QString& paterno, const QString& materno, const Modo& modo, int tope);

// The SELECT of the admissions' columns "a.folio, a.fecha, a.num_caja, a.nota_vta, a.status,
// d.paterno, d.materno, d.paciente, d.edad, d.fecha_nac, d.nombre" for the three texts.
Consulta admisiones(const QString& paterno, const QString& materno, const QString& nombre, const Modo& modo,
                    const Alcance& alcance = {});

// The rows of admisiones() through the suffixes, when it finds fewer than `tope`: the engine
// reads no further than `tope` patients whose names match and sorts their folios, in one
// reading, and every row carries in HALLADAS how many it found (a patient without an
// admission counts there but gives no row). HALLADAS equal to `tope` means the bound cut the
// search, and the rows are not all of them: so many are found that the plain query, which
// walks the admissions in folio order, meets its first page after a few thousand patients.
// Empty SQL when admisiones() does not go through the suffixes.
Consulta admisionesAcotadas(const QString& paterno, const QString& materno, const QString& nombre, const Modo& modo,
                            const Alcance& alcance, int tope);

// The same rows by the plain query alone (what the index must always agree with).
Consulta admisionesSinIndice(const QString& paterno, const QString& materno, const QString& nombre, const Modo& modo);

// Where a search changes its road.
struct Umbrales {
    // A surname text that starts at most this many suffixes goes through them, whatever its
    // length; one that starts more is found in so many patients that reading them in folio
    // order fills a page sooner.
    int apellidosParaIndice = 64;
    // A search through the suffixes that finds this many admissions is read instead by the
    // plain query in folio order, which meets its first rows after a few thousand patients.
    int admisionesParaRecorrer = 5000;
};

// Opens `q` (closed first; its connection and page size kept) with the rows of admisiones()
// for the three texts, on the road they call for: the surnames each text reaches counted
// (alcance()), the bounded reading through the suffixes (admisionesAcotadas()) where a box
// reaches few, the plain query where none does or the bound cut. The look-up window and both
// duplicate checks open their admissions here, so a text reaches the same road in each.
// Throws kadmo::DbError.
void abrir(kadmo::Dataset& q, const QString& paterno, const QString& materno, const QString& nombre, const Modo& modo,
           const Umbrales& umbrales = {});

// The pattern LIKE receives for a box: "%" + text + "%", with "\", "%" and "_" escaped when
// literal.
QString patron(const QString& texto, bool literal);

} // namespace busquedanombres
