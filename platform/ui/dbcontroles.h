#pragma once
#include "platform/data/dataset.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class QButtonGroup;
class QRadioButton;
class QFrame;
class QToolButton;

namespace kadmo {

class DBGrid;
class DatasetModel;

// What ties an edit to one field of a dataset: the edit shows the field of the current row
// whenever the dataset opens, moves, posts or cancels, and what the user changes goes to
// the field at once (the dataset is put into edit state first). An edit without a dataset,
// or whose dataset is closed, is a plain edit.
class EnlaceCampo {
public:
    explicit EnlaceCampo(QWidget* control, std::function<void()> leer);
    void enlazar(Dataset* dataset, const QString& campo);
    void setCampo(const QString& campo) { m_campo = campo; }
    QString campo() const { return m_campo; }
    Dataset* dataset() const { return m_dataset; }
    // The field while the dataset is open and has it; null otherwise.
    Field* field() const;
    // Writes a value the user gave into the field, editing the row first. Nothing happens
    // while the control is being filled from the field, or without an open dataset.
    void escribir(const QVariant& valor);
    bool leyendo() const { return m_leyendo; }
    // Fills the control from the field (the reader given at construction), guarded.
    void leer();

private:
    QWidget* m_control;
    std::function<void()> m_leer;
    QPointer<Dataset> m_dataset;
    QString m_campo;
    bool m_leyendo = false;
    QList<QMetaObject::Connection> m_conexiones;
};

// A one-line box takes no control characters: a pasted tab, line break or NUL would travel
// into the row and break the receipts', labels' and reports' lines. With `mayusculas`,
// letters typed or pasted go in as capitals.
void textoDeUnaLinea(QLineEdit* edit, bool mayusculas = false);

// A text edit of a field. Text edits of the questionnaires are upper case; the width is the
// field's.
class DBEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
    Q_PROPERTY(bool upperCase READ upperCase WRITE setUpperCase)
public:
    explicit DBEdit(QWidget* parent = nullptr);

    void enlazar(Dataset* dataset, const QString& campo = {});
    QString dataField() const { return m_enlace.campo(); }
    void setDataField(const QString& campo) { m_enlace.setCampo(campo); }
    bool upperCase() const { return m_mayusculas; }
    void setUpperCase(bool on) { m_mayusculas = on; }
    Field* field() const { return m_enlace.field(); }
    Dataset* dataset() const { return m_enlace.dataset(); }

    // Writes what the user typed into the field now ("the pending edit"); nothing when the
    // user changed nothing since the field was shown. Throws DbError when the edit's text is
    // not a valid value for the field.
    virtual void actualizarRegistro();
    // Shows the field again (after code changed it).
    void refrescar() { m_enlace.leer(); }

protected:
    virtual void leerCampo();
    void keyPressEvent(QKeyEvent* event) override;
    EnlaceCampo m_enlace;
    bool m_mayusculas = true;
    bool m_editado = false;
};

// A telephone (or any) mask edit that keeps the mask's literals in the stored value, as
// "!\(999\)000-0000;1;_" asks: area code of up to three digits in parentheses, then three
// and four required digits. The stored text is the number as shown with the literals, the
// unfilled optional positions as blanks ahead of the digits typed ("( 81)123-4567"); an
// untouched mask stores nothing. A number typed only in part is not a value: the field
// keeps what it had until the edit is completed or emptied, and actualizarRegistro() fails.
class DBMaskEdit : public DBEdit {
    Q_OBJECT
public:
    static const QString MascaraTelefono;    // Qt's form of the phone mask
    static const QString TelefonoIncompleto; // "El número de teléfono debe ser completo."

    explicit DBMaskEdit(QWidget* parent = nullptr);

    // The value the edit stands for: empty for an untouched mask, nothing (std::nullopt)
    // for a number typed in part.
    std::optional<QString> valor() const;
    bool incompleto() const { return !valor().has_value(); }
    void actualizarRegistro() override;

    // The stored form of what a phone mask shows ("(81_)123-4567" → "( 81)123-4567"), or
    // std::nullopt when a required position is unfilled; "" when nothing is typed.
    static std::optional<QString> valorTelefono(const QString& mostrado, QChar blanco = QLatin1Char('_'));

protected:
    void leerCampo() override;
};

// A memo of a text field, upper case.
class DBMemo : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
public:
    explicit DBMemo(QWidget* parent = nullptr);
    void enlazar(Dataset* dataset, const QString& campo = {});
    QString dataField() const { return m_enlace.campo(); }
    void setDataField(const QString& campo) { m_enlace.setCampo(campo); }
    Field* field() const { return m_enlace.field(); }
    void refrescar() { m_enlace.leer(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void leerCampo();
    EnlaceCampo m_enlace;
    int m_ancho = 0;
};

// A date box that takes a date typed the way people write it, day first: with slashes,
// hyphens, dots or blanks between day, month and year, or without any ("15/03/1990",
// "15-3-1990", "15.03.90", "15031990", "150390"); day and month alone take this year. It edits
// as a text box: a digit, Backspace or Delete starts the typing over the date shown, what is
// chosen is typed over (come to by the keyboard, the whole date is chosen, so a date typed
// whole replaces it), and Home, End, the arrows, Ctrl+A and their Shift forms move and choose
// within it. The typed text is taken on Enter, Tab, the arrows that step the date or leaving
// the box; what is not a date is refused with a Spanish message, once for each wrong text, and
// the box keeps the date it had (on Enter or Tab the typing stays, to be mended; Esc gives the
// date back). Another window coming up over the box (a message, another program) takes
// nothing: the typing waits for the user to come back.
class CajaFecha : public QDateEdit {
    Q_OBJECT
public:
    // "La fecha «%1» no es válida: escríbala con día, mes y año, por ejemplo 15/03/1990 o 15031990."
    static const QString FechaInvalida;
    // "La fecha %1 está fuera de las fechas permitidas, del %2 al %3."
    static const QString FechaFueraDeRango;

    explicit CajaFecha(QWidget* parent = nullptr);

    // The date a typed text stands for, day first; `hoy` gives the year where none is typed
    // and the century of a two-digit year (a year not past this one's is of this century).
    static std::optional<QDate> interpretar(const QString& texto, const QDate& hoy);

    // The user is typing a date that is not taken yet.
    bool tecleando() const { return m_tecleando; }
    QString tecleado() const { return m_tecleado; }
    // Takes what was typed: true when there was nothing to take or it was a date (now the
    // box's); false when it was not, after telling the user unless this same text was told
    // already (the typing stays unless `descartar`).
    bool tomarTecleado(bool descartar = false);

    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab leaves the box, as from any box: the date is typed whole, not by its parts.
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }

private:
    void empezarTecleo();
    void elegirTodo();
    // A key or a mouse event given to the text while it is typed; false when the text did
    // not want it.
    bool alTexto(QEvent* event);
    void guardarTecleado();
    void mostrarTecleado();
    bool m_tecleando = false;
    bool m_tomando = false;
    bool m_haTenidoFoco = false;
    QString m_tecleado;
    // Where the cursor and the choice were in the typing, to show it again as it was.
    int m_cursor = 0;
    int m_ancla = 0;
    // The wrong text last told: taken again unchanged, it is not told twice.
    QString m_avisado;
};

// A date edit of a date field; an empty field shows blank. cerrado() is emitted when the
// user leaves the edit for another control or closes its calendar; never for another window
// coming up over it (a message box) or the window going away.
class DBDateEdit : public CajaFecha {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
public:
    explicit DBDateEdit(QWidget* parent = nullptr);
    void enlazar(Dataset* dataset, const QString& campo = {});
    QString dataField() const { return m_enlace.campo(); }
    void setDataField(const QString& campo) { m_enlace.setCampo(campo); }
    Field* field() const { return m_enlace.field(); }

    void refrescar() { m_enlace.leer(); }
    bool vacia() const { return date() == minimumDate(); }
    // A date, or an invalid one to show blank.
    void setFecha(const QDate& fecha);
    QDate fecha() const { return vacia() ? QDate() : date(); }

signals:
    void cerrado();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void leerCampo();
    EnlaceCampo m_enlace;
};

// A check box storing "S" when ticked and "N" when not.
class DBCheckBox : public QCheckBox {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
public:
    explicit DBCheckBox(QWidget* parent = nullptr);
    void refrescar() { m_enlace.leer(); }
    void enlazar(Dataset* dataset, const QString& campo = {});
    QString dataField() const { return m_enlace.campo(); }
    void setDataField(const QString& campo) { m_enlace.setCampo(campo); }
    Field* field() const { return m_enlace.field(); }

private:
    void leerCampo();
    EnlaceCampo m_enlace;
};

// A titled group of exclusive options, each storing its code in the field (a field holding
// no code of the group shows no option chosen; choosing none leaves the field empty). It
// works unbound too, by item index. clicked(index) comes only from the user's choice.
// By keys the arrows choose within the group (←/↑ the option before, →/↓ the one after) and
// the focus stays on the chosen option; Tab leaves the group. A handler of clicked() asks
// porTeclas() before taking the focus elsewhere.
class DBRadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
    Q_PROPERTY(QStringList items READ items WRITE setItems)
    Q_PROPERTY(QStringList values READ values WRITE setValues)
    Q_PROPERTY(int columns READ columns WRITE setColumns)
public:
    explicit DBRadioGroup(QWidget* parent = nullptr);
    void refrescar() { m_enlace.leer(); }

    void enlazar(Dataset* dataset, const QString& campo = {});
    QString dataField() const { return m_enlace.campo(); }
    void setDataField(const QString& campo) { m_enlace.setCampo(campo); }
    Field* field() const { return m_enlace.field(); }

    QStringList items() const { return m_items; }
    void setItems(const QStringList& items);
    // The code each item stores; without them, the item's own text.
    QStringList values() const { return m_values; }
    void setValues(const QStringList& values) { m_values = values; }
    int columns() const { return m_columnas; }
    void setColumns(int columnas);

    int itemIndex() const;
    // Chooses an item (-1: none) without the click signal; a bound group writes its code.
    void setItemIndex(int index);
    // The code of the chosen item, "" for none.
    QString valor() const;
    int count() const { return int(m_items.size()); }
    QRadioButton* boton(int index) const;
    QButtonGroup* botones() const { return m_grupo; }
    // The choice being told by clicked() was made with the arrows: the user is still in the
    // group and the focus stays there.
    bool porTeclas() const { return m_porTeclas; }

signals:
    void clicked(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void construir();
    void leerCampo();
    void elegido(int index);
    bool flecha(QAbstractButton* desde, int tecla);
    EnlaceCampo m_enlace;
    QStringList m_items;
    QStringList m_values;
    int m_columnas = 1;
    QButtonGroup* m_grupo = nullptr;
    bool m_porTeclas = false;
};

// A look-up box over a dataset: the edit shows the key value of the chosen row; its button,
// F4 or Alt+Down drop a read-only grid of the dataset's chosen columns. In the grid, typing
// looks up incrementally (the first row whose column under the cursor starts with what was
// typed), Enter or a double click chooses the row, Esc closes the list. With column filtering
// on, a row of filter boxes over the grid keeps the rows that contain each box's text.
class LookupCombo : public QWidget {
    Q_OBJECT
public:
    explicit LookupCombo(QWidget* parent = nullptr);

    void setDataset(Dataset* dataset, const QString& keyField);
    Dataset* dataset() const { return m_dataset; }
    // The grid's columns ("FOLIO", "Folio", width) in order.
    void setColumnas(const QStringList& campos, const QStringList& titulos, const QList<int>& anchos = {});
    QString keyField() const { return m_llave; }

    // The edit's text: the chosen row's key value, or what the user typed.
    QString text() const;
    void setText(const QString& texto);
    QLineEdit* lineEdit() const { return m_edit; }
    DBGrid* grid() const { return m_grid; }

    bool listaVisible() const;
    void mostrarLista();
    void ocultarLista();
    // Chooses the dataset's current row, as Enter in the list does.
    void elegirActual();

    // Incremental search in the column shown at `columna`: the current row becomes the first
    // whose text starts with `texto` (case ignored). False when none does.
    bool buscar(const QString& texto, int columna = 0);
    QString textoBuscado() const { return m_buscado; }

    void setFiltroColumnas(bool on);
    bool filtroColumnas() const { return m_filtro; }
    // Sets the filter text of a column and applies it.
    void setTextoFiltro(int columna, const QString& texto);
    // Clears every column's filter text (the rows all show again).
    void limpiarFiltro();
    int filasVisibles() const;

signals:
    // A row was chosen from the list: its key is the edit's text now.
    void closeUp();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void aplicarFiltro();
    QPointer<Dataset> m_dataset;
    QString m_llave;
    QLineEdit* m_edit = nullptr;
    QToolButton* m_boton = nullptr;
    QFrame* m_lista = nullptr;
    QWidget* m_filtros = nullptr;
    QList<QLineEdit*> m_cajasFiltro;
    DBGrid* m_grid = nullptr;
    DatasetModel* m_modelo = nullptr;
    bool m_filtro = false;
    QString m_buscado;
};

// Enter (or the keypad's Enter) in a window's edits, check boxes, option buttons and date
// edits moves the focus to the next control, as Tab does. The window's own handler is asked
// first: returning true means it dealt with the key (it may have moved the focus itself).
// Memos and grids keep their Enter; buttons keep the program-wide rule (Enter presses them).
class EnterComoTab : public QObject {
public:
    using Manejador = std::function<bool(QWidget* control)>;
    // Watches every child the window has now.
    static EnterComoTab* instalar(QWidget* ventana, Manejador manejador = {});
    // Watches a control added later.
    void vigilar(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EnterComoTab(QWidget* ventana, Manejador manejador);
    QWidget* m_ventana;
    Manejador m_manejador;
};

// Every data-aware control under `raiz` (edits, mask edits, dates, check boxes, option
// groups, memos) tied to the dataset, each to its own field.
void enlazarControles(QWidget* raiz, Dataset* dataset);
// Every data-aware control under `raiz` shows its field again (after code changed the
// rows), but those of `salvo`.
void refrescarControles(QWidget* raiz, const QList<QWidget*>& salvo = {});

} // namespace kadmo
