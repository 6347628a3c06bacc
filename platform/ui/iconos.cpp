/*
 * Turns a picture name into an icon or a pixmap. The caller's own picture wins if it shows
 * anything; otherwise the name is looked up in a fixed table of theme icon names, and the first
 * one the current theme has is used. imagen() goes through icono(), which goes through
 * nombreEnTema(), and that readies the theme before asking it. No match along the way ends in a
 * null icon or pixmap, not an error. The theme settings changed here are Qt's own, shared by the
 * whole process.
 */
#include "platform/ui/iconos.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QStandardPaths>

namespace kadmo::iconos {

namespace {

// Both the table's names and the names asked for pass through here, so the two sides must keep the
// same rules. Case is dropped first because the folder prefix is compared in lower case:
// "ImageList2/0" becomes "imagelist2/0".
QString llave(const QString& nombre)
{
    // "C:\KADMO\images\KADMO\16\insert.bmp" and "16/insert.bmp" are the same picture.
    QString n = nombre.toLower();
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString carpeta = QStringLiteral("c:/kadmo/images/kadmo/");
    if (n.startsWith(carpeta))
        n = n.mid(carpeta.size());
    return n;
}

const QHash<QString, QStringList>& porNombre()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. If two rows reduce to the same key, the later one replaces the earlier.
    static const QHash<QString, QStringList> h = [] {
        QHash<QString, QStringList> m;
        for (const Entrada& e : tabla())
            m.insert(llave(e.nombre), e.enTema);
        return m;
    }();
    return h;
}

} // namespace

const QList<Entrada>& tabla()
{
    // In each row the theme names stand in order of preference: "ImageList4/15" tries
    // dialog-password, then changes-prevent. The order of the rows has no effect on a lookup
    // unless their keys collide.
    static const QList<Entrada> t = {
        // The main window's toolbar, left to right.
        {QStringLiteral("ImageList2/0"), {QStringLiteral("document-print-preview")}},
        {QStringLiteral("ImageList2/1"), {QStringLiteral("document-print"), QStringLiteral("printer")}},
        {QStringLiteral("ImageList2/2"), {QStringLiteral("contact-new"), QStringLiteral("list-add-user")}},
        {QStringLiteral("ImageList2/3"), {QStringLiteral("document-open"), QStringLiteral("folder-open")}},
        {QStringLiteral("ImageList2/4"), {QStringLiteral("wallet-open"), QStringLiteral("accessories-calculator")}},
        {QStringLiteral("ImageList2/5"), {QStringLiteral("view-financial-list"), QStringLiteral("office-report")}},
        {QStringLiteral("ImageList2/6"),
         {QStringLiteral("view-financial-account-savings"), QStringLiteral("list-add")}},
        {QStringLiteral("ImageList2/7"), {QStringLiteral("office-report"), QStringLiteral("x-office-document")}},
        {QStringLiteral("ImageList2/8"), {QStringLiteral("user-identity"), QStringLiteral("contact-new")}},
        {QStringLiteral("ImageList2/9"), {QStringLiteral("system-switch-user"), QStringLiteral("system-users")}},
        {QStringLiteral("ImageList2/10"), {QStringLiteral("help-contents"), QStringLiteral("help-browser")}},
        {QStringLiteral("ImageList2/11"), {QStringLiteral("application-exit"), QStringLiteral("system-log-out")}},
        // Dialog and window icons.
        {QStringLiteral("ImageList4/2"), {QStringLiteral("user-group-properties"), QStringLiteral("system-users")}},
        {QStringLiteral("ImageList4/7"), {QStringLiteral("dialog-information")}},
        {QStringLiteral("ImageList4/8"), {QStringLiteral("wallet-open"), QStringLiteral("accessories-calculator")}},
        {QStringLiteral("ImageList4/10"), {QStringLiteral("chronometer"), QStringLiteral("appointment-soon")}},
        {QStringLiteral("ImageList4/11"), {QStringLiteral("system-shutdown"), QStringLiteral("application-exit")}},
        {QStringLiteral("ImageList4/15"), {QStringLiteral("dialog-password"), QStringLiteral("changes-prevent")}},
        {QStringLiteral("ImageList5/7"), {QStringLiteral("view-bank"), QStringLiteral("view-financial-list")}},
        {QStringLiteral("ImageList1/18"), {QStringLiteral("edit-delete"), QStringLiteral("dialog-cancel")}},
        {QStringLiteral("ImageList1/30"), {QStringLiteral("wallet-open"), QStringLiteral("accessories-calculator")}},
        {QStringLiteral("ImageList1/38"), {QStringLiteral("window-close"), QStringLiteral("dialog-close")}},
        {QStringLiteral("ImageList1/50"), {QStringLiteral("dialog-ok"), QStringLiteral("dialog-ok-apply")}},
        // The record buttons and the other buttons' files.
        {QStringLiteral("16/insert.bmp"), {QStringLiteral("list-add"), QStringLiteral("document-new")}},
        {QStringLiteral("16/delete.bmp"), {QStringLiteral("list-remove"), QStringLiteral("edit-delete")}},
        {QStringLiteral("16/36.bmp"), {QStringLiteral("document-save")}},
        {QStringLiteral("16/undo.bmp"), {QStringLiteral("edit-undo")}},
        {QStringLiteral("16/1.bmp"), {QStringLiteral("document-print"), QStringLiteral("printer")}},
        {QStringLiteral("16/10.bmp"), {QStringLiteral("edit-find")}},
        {QStringLiteral("16/30.bmp"), {QStringLiteral("wallet-open"), QStringLiteral("accessories-calculator")}},
        {QStringLiteral("16/40.bmp"), {QStringLiteral("view-filter")}},
        {QStringLiteral("16/41.bmp"), {QStringLiteral("view-filter")}},
        {QStringLiteral("16/42.bmp"), {QStringLiteral("user-identity")}},
        {QStringLiteral("16/54.bmp"), {QStringLiteral("list-add")}},
        {QStringLiteral("16/101.bmp"), {QStringLiteral("draw-freehand"), QStringLiteral("applications-graphics")}},
        {QStringLiteral("16/102.bmp"), {QStringLiteral("dialog-warning")}},
        {QStringLiteral("16/55.bmp"), {QStringLiteral("edit-delete")}},
    };
    return t;
}

// Runs before each theme lookup, so it must be cheap to repeat: folders already listed are not
// added again, and a theme already chosen ends it early.
void prepararTema()
{
    // Some platforms (offscreen, a bare X server) name no search path but the resources:
    // the desktop's own icon folders are added.
    QStringList rutas = QIcon::themeSearchPaths();
    bool faltaba = false;
    const QStringList delEscritorio = QStandardPaths::locateAll(
        QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory);
    for (const QString& ruta : delEscritorio) {
        if (!rutas.contains(ruta)) {
            rutas << ruta;
            faltaba = true;
        }
    }
    if (faltaba)
        QIcon::setThemeSearchPaths(rutas);

    const QString actual = QIcon::themeName();
    // hicolor is the common fallback theme and often holds few general icons, so it counts here as
    // no theme chosen.
    if (!actual.isEmpty() && actual != QLatin1String("hicolor"))
        return;
    // One theme is sought in all the folders before the next is tried, so breeze wins over Adwaita
    // wherever each is installed. If neither is found, the theme name stays as it was.
    for (const char* tema : {"breeze", "Adwaita"}) {
        for (const QString& ruta : QIcon::themeSearchPaths()) {
            if (QFileInfo::exists(ruta + QLatin1Char('/') + QLatin1String(tema) + QStringLiteral("/index.theme"))) {
                QIcon::setThemeName(QString::fromLatin1(tema));
                return;
            }
        }
    }
}

QString nombreEnTema(const QString& nombre)
{
    prepararTema();
    // A name that is not in the table yields an empty list, so the loop is skipped and the result
    // is an empty string.
    for (const QString& n : porNombre().value(llave(nombre)))
        if (QIcon::hasThemeIcon(n))
            return n;
    return {};
}

bool tieneDibujo(const QPixmap& pixmap)
{
    if (pixmap.isNull())
        return false;
    // One 32-bit layout lets each pixel be read as a QRgb whatever the source format. A source
    // without alpha becomes fully opaque, so even a plain white picture counts as drawn; only a
    // fully transparent one does not.
    const QImage img = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        const auto* fila = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(fila[x]) != 0)
                return true;
    }
    return false;
}

QIcon icono(const QString& nombre, const QPixmap& propia)
{
    // An installation that brings its own picture keeps it.
    if (tieneDibujo(propia))
        return QIcon(propia);
    // Reached only when the caller's picture is null or fully transparent, so the theme is left
    // alone otherwise.
    const QString enTema = nombreEnTema(nombre);
    if (enTema.isEmpty())
        return {};
    // The theme having a name does not prove it can be painted, hence the trial at 32 pixels
    // below.
    QIcon i = QIcon::fromTheme(enTema);
    // A theme entry whose files cannot be drawn (no SVG support) is no picture.
    return tieneDibujo(i.pixmap(32)) ? i : QIcon();
}

QPixmap imagen(const QString& nombre, int lado, const QPixmap& propia)
{
    // The result can be smaller than asked, as QIcon does not enlarge a pixmap: a picture of 16
    // pixels asked for at 32 stays at 16.
    const QIcon i = icono(nombre, propia);
    return i.isNull() ? QPixmap() : i.pixmap(lado, lado);
}

} // namespace kadmo::iconos
