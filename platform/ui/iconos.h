#pragma once
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>

// The pictures of toolbars, menus and buttons. Each picture the windows name (a picture of
// an image list, "ImageList2/4", or a file of the installation's picture folder,
// "16/insert.bmp") is the installation's own picture when it has one; otherwise it is looked
// up in one table that gives the desktop icon theme's names for it, and the first the theme
// has is shown. With neither there is no picture at all: never a blank one taking room.
namespace kadmo::iconos {

struct Entrada {
    QString nombre;     // as the windows name it: "ImageList2/4", "16/insert.bmp"
    QStringList enTema; // freedesktop names, the preferred first
};
// The table, in no particular order; names are matched without regard to case.
const QList<Entrada>& tabla();

// The picture for `nombre`: `propia` when it shows anything, else the theme's, else null.
QIcon icono(const QString& nombre, const QPixmap& propia = {});
// The same as a pixmap of `lado` pixels; null when there is none.
QPixmap imagen(const QString& nombre, int lado, const QPixmap& propia = {});
// The theme's name the table gives `nombre` that the theme in use has; empty when none.
QString nombreEnTema(const QString& nombre);

// Whether a picture has any pixel that can be seen (a blank stand-in has none).
bool tieneDibujo(const QPixmap& pixmap);

// Chooses an installed freedesktop theme (breeze, else Adwaita) when the desktop names
// none; a theme the program or a test chose is left alone.
void prepararTema();

} // namespace kadmo::iconos
