#pragma once
#include "platform/ui/datasetmodel.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QEvent;
class QFrame;
class QIcon;
class QLabel;
class QLineEdit;
class QObject;
class QPushButton;
class QWidget;

namespace kadmo {
class DBGrid;
}

// What the windows that find a file with an account share (the statement and the payment on
// account): the file box with its names, the F5 list of the centre's files with accounts
// (KDEDOCTAXCLINICA) and the keys that work them.
namespace caja::edocta {

// An image of the 16-pixel set, the installation's own where it has one.
QIcon imagen(const QString& archivo);

// A box of the window; a read-only one takes the focus only when clicked.
QLineEdit* casilla(QWidget* parent, const char* nombre, int ancho, bool soloLectura);

// The window's heading, bold and larger than the rest.
QLabel* titulo(QWidget* parent, const QString& texto);

// Runs `f`; a database error is told to the user with `texto`, the driver's words behind
// the details. False then.
bool protegido(const std::function<void()>& f, const QString& texto);

// The file a box's text names, read as every window reads a typed file number: a short form
// padded ("3/26" is 00003/26, "3" is 00003/) and looked up in the login's campus, so that "3"
// is the one file numbered 3 there. The padded text when no file answers (a balance carried
// over may have no file). Nothing, after telling the user why, when the text is no file
// number or the number without its year is the file of several years. Throws the database's
// error.
std::optional<QString> expedienteTecleado(const QString& tecleado);

// "Expediente" (Edit2, eight characters, its keys to `parent`'s event filter), the list's
// button (SpeedButton1, no icon yet) and the patient's read-only names (Edit3 to Edit5).
void casillasExpediente(QWidget* parent, QLineEdit*& expediente, QPushButton*& lista, QLineEdit*& paterno,
                        QLineEdit*& materno, QLineEdit*& nombre);

// The framed panel (Panel2) that holds the list, laid out top to bottom.
QFrame* panelDeLista(QWidget* parent);

// The list's columns: file, surnames, patient and balance; `tituloExpediente` heads the first.
QList<kadmo::DatasetModel::Column> columnasDeLaLista(const QString& tituloExpediente);

// The list's grid in `panel`, over the list's dataset: Enter and a double click choose the
// current file with `elegir`, its keys go to `filtro`'s event filter.
kadmo::DBGrid* gridDeLaLista(QFrame* panel, const char* nombre, const QList<kadmo::DatasetModel::Column>& columnas,
                             QObject* filtro, const std::function<void()>& elegir);

// Reads the list afresh and unfiltered for the login's centre and city; the setting
// `seccion`/`clave` says whether it also takes the files of other status. Throws the
// database's error.
void leerLista(const QString& seccion, const QString& clave);
extern const QString kListaIlegible; // what the user is told when that fails

// The keys of the file box and the list: F5 in either asks for the list, Enter in the box
// consults the file, Escape in the list leaves it. True when `event` was one of them.
struct Teclas {
    std::function<void()> lista, consulta, salida;
};
bool atenderTecla(QObject* watched, QEvent* event, QObject* casilla, QObject* lista, const Teclas& teclas);

} // namespace caja::edocta
