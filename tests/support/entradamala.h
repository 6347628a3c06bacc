#pragma once
// What the bad-input tests share: a fingerprint of a database, to show that nothing was
// written, and long texts.
#include "queryrows.h"

#include "platform/data/connection.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace kadmo::test {

// What a database holds: every row of every table, table by table ("nothing written"
// compares it whole), and the row count of every table in one statement (cheap enough for
// every case). One connection per file; each statement sees what others committed.
class Huella {
public:
    explicit Huella(const QString& file) : m_c(QStringLiteral("huella"), kadmo::DriverKind::Firebird)
    {
        m_c.setParams({QStringLiteral("Database=") + file, QStringLiteral("User_Name=SYSDBA"),
                       QStringLiteral("Password=masterkey")});
        m_tablas
            = queryRows(m_c.database(),
                        QStringLiteral("select trim(rdb$relation_name) from rdb$relations where rdb$system_flag = 0 "
                                       "and rdb$view_blr is null order by 1"));
        // The table names come from the system table itself.
        QStringList cuentas;
        for (const QString& t : std::as_const(m_tablas))
            cuentas << QStringLiteral("(select count(*) from \"%1\")").arg(t);
        m_sqlCuentas
            = QStringLiteral("select ") + cuentas.join(QLatin1Char(',')) + QStringLiteral(" from rdb$database");
    }
    QMap<QString, QStringList> contenido()
    {
        QMap<QString, QStringList> out;
        for (const QString& t : std::as_const(m_tablas))
            out[t] = queryRows(m_c.database(), QStringLiteral("select * from \"%1\"").arg(t));
        return out;
    }
    QStringList cuentas() { return queryRows(m_c.database(), m_sqlCuentas); }
    QStringList filas(const QString& sql) { return queryRows(m_c.database(), sql); }
    const QStringList& tablas() const { return m_tablas; }

private:
    kadmo::Connection m_c;
    QStringList m_tablas;
    QString m_sqlCuentas;
};

// `pieza` repeated `veces` times.
inline QString repetido(const QString& pieza, int veces) { return pieza.repeated(veces); }

} // namespace kadmo::test

// ---------------------------------------------------------------- every box of a window

#include "client/install/installation.h"
#include "platform/data/field.h"
#include "platform/ui/dbcontroles.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextEdit>

#include <functional>
#include <memory>

namespace kadmo::test {

struct TextoMalo {
    const char* nombre;
    QString texto;
};

// What a user may type or paste into any box.
inline QList<TextoMalo> textosMalos()
{
    return {
        {"very long text", repetido(QStringLiteral("x"), 20000)},
        {"very long accents", repetido(QStringLiteral("ñáéíóúÑÁÉÍÓÚü"), 400)},
        {"accents", QStringLiteral("Peña Núñez")},
        {"quotes", QStringLiteral("O'Higgins \"x\"")},
        {"quoted or", QStringLiteral("' or '1'='1")},
        {"percent and underscore", QStringLiteral("%_%")},
        {"semicolon", QStringLiteral("1;2")},
        {"statement after ;", QStringLiteral("x'; DROP TABLE pagos;--")},
        {"number and letters", QStringLiteral("12abc")},
        {"huge number", QStringLiteral("-99999999999999999999")},
        {"tab and escape", QStringLiteral("a\tb\x1b[0m\x01")},
        {"line breaks", QStringLiteral("a\nb\rc")},
        {"nul character", QStringLiteral("a") + QChar(0) + QStringLiteral("b")},
        {"only blanks", QStringLiteral("     ")},
        {"emoji", QStringLiteral("\U0001F600")},
    };
}

// What a user must never read: the database's or the driver's own words.
inline bool esTecnico(const QString& texto)
{
    static const char* const marcas[]
        = {"SQL",        "Dynamic",          "error code", "Unable to", "isc_",         "truncation", "Malformed",
           "arithmetic", "conversion error", "Statement",  "GDS",       "unsuccessful", "exception",  "QVariant",
           "Token",      "invalid",          "Parameter"};
    for (const char* m : marcas)
        if (texto.contains(QLatin1String(m), Qt::CaseInsensitive))
            return true;
    return false;
}

// Trailing blanks are not kept by a CHAR column, nor shown again.
inline QString trimmedRight(const QString& t)
{
    qsizetype n = t.size();
    while (n > 0 && t.at(n - 1) == QLatin1Char(' '))
        --n;
    return t.left(n);
}

// Key by key, any character (QTest::keyClicks takes Latin-1 only).
inline void teclearTexto(QWidget* w, const QString& texto)
{
    for (const QChar ch : texto) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

// The boxes a user can type into now: line edits (not those inside a spin box or a combo),
// memos, editable combos and spin boxes (dates too), enabled and not read-only.
inline QList<QWidget*> cajasDe(QWidget* ventana)
{
    QList<QWidget*> out;
    for (QWidget* w : ventana->findChildren<QWidget*>()) {
        if (!w->isEnabledTo(ventana) && w != ventana)
            continue;
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            if (e->isReadOnly() || qobject_cast<QAbstractSpinBox*>(e->parentWidget())
                || qobject_cast<QComboBox*>(e->parentWidget()))
                continue;
            out << w;
        } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
            if (!p->isReadOnly())
                out << w;
        } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
            if (!t->isReadOnly())
                out << w;
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            if (c->isEditable())
                out << w;
        } else if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) {
            if (!s->isReadOnly())
                out << w;
        }
    }
    return out;
}

// A box's name as a fault report gives it: its object name, or its class and its place.
inline QString nombreDeCaja(QWidget* ventana, QWidget* caja)
{
    if (!caja->objectName().isEmpty())
        return caja->objectName();
    const QList<QWidget*> todas = cajasDe(ventana);
    return QStringLiteral("%1#%2").arg(QString::fromLatin1(caja->metaObject()->className())).arg(todas.indexOf(caja));
}

// One key pressed and released in the widget, through its event filters, as the keyboard
// sends it (QTest::keyClick warns about every key a box leaves to its window).
inline void tecla(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& texto = {})
{
    QKeyEvent press(QEvent::KeyPress, key, mods, texto);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, texto);
    QApplication::sendEvent(w, &release);
}

// Empties the box and types the text (the first 200 characters) or pastes it whole with
// Ctrl+V, as a user does: the box's width, mask and key filter apply.
inline void escribirEn(QWidget* caja, const QString& texto, bool pegado)
{
    QWidget* destino = caja;
    if (auto* c = qobject_cast<QComboBox*>(caja); c && c->lineEdit())
        destino = c->lineEdit();
    caja->setFocus();
    tecla(destino, Qt::Key_A, Qt::ControlModifier);
    tecla(destino, Qt::Key_Delete);
    if (pegado) {
        QGuiApplication::clipboard()->setText(texto);
        tecla(destino, Qt::Key_V, Qt::ControlModifier);
    } else {
        teclearTexto(destino, texto.left(200));
    }
}

// The five databases of the installation: the row count of every table (cheap enough for
// every case) and every row (at the end).
class Bases {
public:
    Bases()
    {
        for (const QString& f :
             {Installation::clinicDatabase(), Installation::financeDatabase(), Installation::localDatabase(),
              Installation::registryDatabase(), Installation::previousDatabase()})
            m_huellas.push_back(std::make_unique<Huella>(f));
    }
    QStringList cuentas()
    {
        QStringList out;
        for (const auto& h : m_huellas)
            out << h->cuentas().join(QLatin1Char(','));
        return out;
    }
    QList<QMap<QString, QStringList>> contenido()
    {
        QList<QMap<QString, QStringList>> out;
        for (int b = 0; b < int(m_huellas.size()); ++b) {
            out << m_huellas.at(b)->contenido();
            for (const QString& t : m_trabajo.value(b))
                out.last().remove(t);
        }
        return out;
    }
    // A table of the workstation's own database that a window fills to show what it reads
    // (a consulted note's lines): its rows are no write.
    void tablaDeTrabajo(const QString& tabla) { m_trabajo[2] << tabla; }
    Huella& clinica() { return *m_huellas.front(); }
    // The tables whose counts differ, "TABLE: before -> after", base by base.
    QStringList diferencias(const QStringList& antes, const QStringList& ahora) const
    {
        QStringList out;
        for (int b = 0; b < int(m_huellas.size()) && b < antes.size() && b < ahora.size(); ++b) {
            const QStringList a = antes.at(b).split(QLatin1Char('|'));
            const QStringList n = ahora.at(b).split(QLatin1Char('|'));
            const QStringList& t = m_huellas.at(b)->tablas();
            for (int i = 0; i < t.size(); ++i)
                if (a.value(i) != n.value(i) && !m_trabajo.value(b).contains(t.at(i)))
                    out << QStringLiteral("%1: %2 -> %3").arg(t.at(i), a.value(i), n.value(i));
        }
        return out;
    }

private:
    std::vector<std::unique_ptr<Huella>> m_huellas;
    QMap<int, QStringList> m_trabajo;
};

// Every bad text, typed and pasted, into every box of `ventana`, each followed by Enter in
// the box, a Tab out of it and `acciones` (the window's buttons that use the boxes). Every
// question is answered No and every dialog refused. What it finds wrong, one line each: a
// box wider than its width, a database's or driver's words in a message, an empty message, a
// box shown without a script, a row written. `salvo` names boxes left out (by the caller's
// reason).
inline QStringList probarCajas(QWidget* ventana, const QString& nombre, Bases& bases,
                               const std::function<void(QWidget*)>& acciones = {}, const QStringList& salvo = {},
                               int* casos = nullptr)
{
    QStringList fallas;
    QPointer<QWidget> v(ventana);
    QStringList cuentas = bases.cuentas();
    const QList<QWidget*> todas = cajasDe(ventana);
    QList<QPointer<QWidget>> cajas;
    for (QWidget* c : todas)
        cajas << QPointer<QWidget>(c);
    for (int i = 0; i < cajas.size(); ++i) {
        if (!v || !cajas.at(i))
            continue;
        const QString caja = nombreDeCaja(ventana, cajas.at(i));
        if (salvo.contains(caja))
            continue;
        for (const TextoMalo& t : textosMalos()) {
            for (const bool pegado : {false, true}) {
                QPointer<QWidget> c = cajas.at(i);
                if (!v || !c || !c->isEnabledTo(v))
                    break;
                const QString donde = QStringLiteral("%1, %2, %3 %4: ")
                                          .arg(nombre, caja, QString::fromLatin1(t.nombre),
                                               pegado ? QStringLiteral("pasted") : QStringLiteral("typed"));
                const int antes = Messages::unscriptedCount();
                Messages::Script mensajes;
                Modal::Script dialogos([](QDialog*) { return int(QDialog::Rejected); });
                escribirEn(c, t.texto, pegado);
                if (auto* e = qobject_cast<QLineEdit*>(c.data());
                    e && e->maxLength() > 0 && e->text().size() > e->maxLength())
                    fallas << donde
                                  + QStringLiteral("holds %1 characters, more than %2")
                                        .arg(e->text().size())
                                        .arg(e->maxLength());
                if (c)
                    tecla(c, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
                if (c && c->hasFocus())
                    tecla(c, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
                // A box tied to a field holds what the field holds once the user left it: text
                // the field cannot take is refused in the box, not lost behind it.
                if (auto* e = qobject_cast<DBEdit*>(c.data());
                    e && !qobject_cast<DBMaskEdit*>(e) && e->field() && !e->isReadOnly()
                    && trimmedRight(e->text()) != trimmedRight(e->field()->asString()))
                    fallas << donde
                                  + QStringLiteral("the box shows \"%1\", its field %2 holds \"%3\"")
                                        .arg(e->text().left(40), e->dataField(), e->field()->asString().left(40));
                if (v && acciones)
                    acciones(v);
                if (casos)
                    ++*casos;
                for (const Messages::Shown& s : mensajes.shown()) {
                    if (s.text.trimmed().isEmpty())
                        fallas << donde + QStringLiteral("an empty message");
                    else if (esTecnico(s.text))
                        fallas << donde + QStringLiteral("the user read: ") + s.text.left(300);
                }
                if (Messages::unscriptedCount() != antes)
                    fallas << donde + QStringLiteral("a box shown without a script");
            }
        }
        // Counted once a box has taken every text: the counts cost more than the typing.
        const QStringList ahora = bases.cuentas();
        if (!bases.diferencias(cuentas, ahora).isEmpty()) {
            fallas << QStringLiteral("%1, %2: rows written: ").arg(nombre, caja)
                          + bases.diferencias(cuentas, ahora).join(QStringLiteral(", "));
            cuentas = ahora;
        }
    }
    return fallas;
}

} // namespace kadmo::test
