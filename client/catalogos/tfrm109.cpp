/*
 * Keeps the list of payment methods, whose text keys are padded with zeros to two characters. A
 * typed key passes through claveGuardada before it is checked and stored, while llaveDeLaFila and
 * ubicar use the same short form to find a row again. alEnter takes the user from key to
 * description and then asks for the save. The rows come from the Metodopagocfdi dataset, and the
 * duplicate checks run on Qry000 of the same data module.
 */
#include "client/catalogos/tfrm109.h"
#include "client/data/tdmodonto.h"
#include "client/shell/globales.h"
#include "client/shell/ventanas.h"
#include "platform/data/dataset.h"
#include "platform/report/report.h"
#include "platform/ui/messages.h"

#include <QPushButton>

using catalogos::Coincidencia;
using catalogos::Columna;
using kadmo::Dataset;
using kadmo::DbError;
using kadmo::Messages;

namespace {

catalogos::Politica politica109()
{
    // "No" to the save question drops what was typed and reads the list again.
    catalogos::Politica p = catalogos::Politica::B();
    p.alNoGrabar = catalogos::Politica::AlNoGrabar::Cancelar;
    return p;
}

} // namespace

TFRM109::TFRM109(QWidget* parent)
    : TCatalogo(QStringLiteral("FRM109"), QStringLiteral("Métodos de Pago"), &FRM109, politica109(), parent)
{
    construir();
    resize(760, 480);
    FormCreate();
}

void TFRM109::registrar()
{
    ventanas::registrarFabrica(QStringLiteral("TFRM109"), [] { return new TFRM109(nullptr); });
}

Dataset* TFRM109::lista() const { return DMOdonto ? DMOdonto->Metodopagocfdi : nullptr; }

QList<Columna> TFRM109::columnas() const
{
    return {
        Columna::texto(QStringLiteral("CLAVE"), QStringLiteral("Clave"), 100).centrada().clave(),
        Columna::texto(QStringLiteral("DESCRIPCION"), QStringLiteral("Descripción"), 520).mayusculas(),
    };
}

void TFRM109::abrir() { lista()->reopen(); }

QString TFRM109::claveGuardada(const QString& tecleada)
{
    // Spaces go first, so " 7 " becomes "07" while "12" stays as it is. An empty text would come
    // out as "00", which is why alEnter tests for empty before it calls this.
    return tecleada.trimmed().rightJustified(2, QLatin1Char('0'));
}

QVariant TFRM109::llaveDeLaFila() const
{
    const QVariant v = TCatalogo::llaveDeLaFila();
    // A null key stays null instead of turning into an empty string, so ubicar can still tell that
    // there is no row to look for. Otherwise "03 " gives "03".
    return v.isNull() ? v : QVariant(v.toString().trimmed().left(2));
}

void TFRM109::ubicar()
{
    Dataset* d = lista();
    if (d && d->active() && !Llave.isNull())
        d->locate(campoLlave(), Llave, {true, false});
}

TFRM109::Paso TFRM109::alEnter(const QString& campo)
{
    Dataset* d = lista();
    const QString valor = d->fieldByName(campo).asString().trimmed();
    try {
        if (campo == QLatin1String("DESCRIPCION")) {
            if (valor.isEmpty()) {
                Messages::warning(QStringLiteral("Campo Obligatorio, vuelva a intentar"));
                return Paso::Quedarse;
            }
            if (!libre(
                    *DMOdonto->Qry000, campo, QStringLiteral("metodopagocfdi"),
                    {{QStringLiteral("descripcion"), valor, Coincidencia::Prefijo, 80}},
                    QStringLiteral("La descripción ya se encuentra en la lista de métodos de pago, vuelva a intentar")))
                return Paso::Quedarse;
            // The description is the last column, so once it is filled in and free Enter goes on
            // to the save.
            return Paso::Grabar;
        }
        if (campo == QLatin1String("CLAVE")) {
            if (valor.isEmpty()) {
                rechazar(campo, QStringLiteral("La clave debe ser mayor que cero."));
                return Paso::Quedarse;
            }
            const QString clave = claveGuardada(valor);
            // The padded key replaces the typed one before the duplicate check, so that the value
            // compared is the value that will be stored: typing 3 looks for 03.
            d->fieldByName(campo).setAsString(clave);
            Modelo->currentRowValuesChanged();
            if (!libre(*DMOdonto->Qry000, campo, QStringLiteral("metodopagocfdi"),
                       {{QStringLiteral("clave"), clave, Coincidencia::Prefijo, 2}},
                       QStringLiteral("La clave ya existe vuelva a intentar")))
                return Paso::Quedarse;
            BitBtn3->setEnabled(true);
        }
    } catch (const DbError& e) {
        // When the check itself fails nothing is known about duplicates, so the cursor stays on
        // the column and Enter can try again.
        Messages::failure(QStringLiteral("No se pudo comprobar el dato en la base de datos."), e.message());
        return Paso::Quedarse;
    }
    return Paso::Siguiente;
}

void TFRM109::construirReporte(kadmo::Report& r)
{
    catalogos::encabezadoDeCatalogo(r, [] { return QStringLiteral("Método de Pago"); });
    // The key ends at 50 and the description runs from 55 to 55 + 685 = 740.
    catalogos::columnasDeReporte(
        r, {{QStringLiteral("Clave"), QStringLiteral("CLAVE"), 0, 50},
            catalogos::columnaDeTexto(QStringLiteral("Descripción"), QStringLiteral("DESCRIPCION"), 55, 685)});
}
