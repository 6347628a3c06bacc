#pragma once
#include <QString>
#include <QStringList>

namespace kadmo::shell {

// Draws the pictures a new installation needs under `root`: for each style library
// (Ini/skinblue, Ini/skinblack, Ini/skingreen) the splash (BITMAP_0.png, 500 x 270) and the
// background (BITMAP_1.png), and the lower-right pictures of Images/KADMO (408 x 315) for
// every style and season. A file that already exists is left as it is. Returns the files
// written.
QStringList writeDemoArtwork(const QString& root);

} // namespace kadmo::shell
