#pragma once
#include "platform/report/reportdocument.h"

#include <QRectF>
#include <QString>
#include <QStringList>

namespace kadmo::prueba {

// `n` characters of `palabras` said again and again, ending on a letter: a text as long as
// its column holds, to fill a report at its longest data.
QString textoLargo(const QString& palabras, int n);

// Where the ink of one line of a laid-out text lands, in design units of its page.
QList<QRectF> tintaDeTexto(const ReportPageItem& item);

// True when the lines a text was laid out into lost part of its text (cut at its column
// or at its band's height); blanks and line breaks do not count.
bool textoRecortado(const ReportPageItem& item);

// A text that is a figure: an amount, a count, a date or a number of file, with nothing
// but digits, signs and separators. A figure cut short reads as another figure.
bool esCifra(const QString& text);

// What a reader of the printed pages would find wrong, one line a fault naming the page,
// the items and their texts: texts printed over one another, a figure cut short or a number
// inside a text cut or broken, ink outside the paper, a group heading alone at the foot of a
// page. Empty when the document reads clean.
QStringList defectosDeImpresion(const ReportDocument& document);

// The texts that were cut short (figures and words), as "página N: nombre «texto» → «lo
// impreso»", for a test that wants a column whole.
QStringList textosRecortados(const ReportDocument& document);

} // namespace kadmo::prueba
