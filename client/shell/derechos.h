#pragma once
#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>

class QSpinBox;
class TFRM000;

namespace kadmo {
class Dataset;
}

// Menu rights: which items of the main window a user may use. The table is data, so the
// whole matrix is read in one place and tested as a table; applying it to the main window
// is a thin step over the result.
namespace derechos {

// The four levels, in the order of the table's columns.
enum Nivel { AM = 0, CA = 1, MA = 2, AL = 3 };
// -1 for a level the table does not know (empty included).
int nivelDe(const QString& acceso);

enum class Concede {
    Nada,    // stays disabled
    S,       // enabled when the item's rights column holds "S"
    On,      // enabled whatever the row holds
    Mostrar, // shown (and usable); hidden otherwise
};

// Which level picks the cell: the rights row's ACCESO (R) or the login's Acceso (L).
enum class Base { R, L };

struct Celda {
    Concede concede = Concede::Nada;
    Base base = Base::R;
    bool siD1 = false; // only when "Registro de Admisión" came out enabled
};

struct Regla {
    QString item;    // name in the main window's Items
    QString columna; // rights column, empty for none
    std::array<Celda, 4> celdas;
    QString boton;           // toolbar button shown while the item is enabled, empty for none
    QList<int> nivelesBoton; // levels (of the rights row) that see that button; empty: all
};

// The rights table, in the order it is applied.
const QList<Regla>& tabla();

// What the reset leaves: every item of this list disabled.
const QStringList& itemsDelReinicio();
// Items that exist for the table and the reset but are never shown.
const QStringList& itemsOcultos();
// Items the reset hides (the admissions filters).
const QStringList& itemsFiltros();
// Toolbar buttons the reset shows and the ones it hides.
const QStringList& botonesFijos();
const QStringList& botonesDeTrabajo();

// The outcome for one user, free of widgets.
struct Resultado {
    QSet<QString> habilitados;     // enabled items
    QSet<QString> visibles;        // items the table shows (the admissions filters)
    QSet<QString> botones;         // work buttons of the toolbar shown
    bool separadorConfImp = false; // the one after "Conf. Imp."
    bool separadorExp = false;     // the one after "Exp."
    bool barraLateral = true;
    bool grupoTipoCambio = false;
    bool grupoHoy = false;
    bool grupoLarvento = false;
    bool menusAdministrador = false; // "Administración", "Finanzas", file-count editor
};

// `fila`: the rights row by column name in capitals (empty when the user has none).
// `nivelFila`: its ACCESO; `nivelLogin`: the login context's Acceso.
Resultado calcular(const QHash<QString, QString>& fila, const QString& nivelFila, const QString& nivelLogin);

// The rights row of the dataset's current row (empty when closed or empty).
QHash<QString, QString> filaDe(kadmo::Dataset& usuariosMant);

// The reset: the fixed buttons and their separators shown, the work buttons and their
// separators hidden, every rights-controlled item disabled, the filters and the never
// shown items hidden.
void reiniciar(TFRM000& w);
// Applies a result on a reset window.
void aplicar(TFRM000& w, const Resultado& r);

// The student banner of a day: nothing on most days.
struct Banner {
    bool mostrar = false;
    QString boton;  // "Entrar" or "TELEGRAM"
    QString enlace; // the configured address
    QString imagen; // "C:/KADMO/Images/KADMO/..." for the style
};
// `web` and `mensajeria` are the installation's addresses for the two banners.
Banner bannerDelDia(const QDate& hoy, const QString& estilo, const QString& web, const QString& mensajeria);

// What EnableButtons touches besides the main window.
struct Entorno {
    QSpinBox* editorExpedientes = nullptr; // the control panel's file count, editable for AM only
    QString web;                           // address of the "Entrar" banner
    QString mensajeria;                    // address of the "TELEGRAM" banner
    QDate hoy;
};

// The whole rule: reset, side bar shown, the rights row of `usuario` reopened in
// `usuariosMant`, the table applied, the student banner or the style again, the
// administrator's menus, the toolbar separators. Returns the day of the month for a
// student (the banner's day), 0 for the other levels.
int EnableButtons(TFRM000& w, kadmo::Dataset& usuariosMant, const QString& usuario, const QString& acceso,
                  const Entorno& entorno);

} // namespace derechos
