#pragma once
#include "client/shell/logincontext.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <utility>

namespace kadmo {
class Connection;
class Dataset;
} // namespace kadmo

namespace caja {

// The running login as the cashier's windows read it: the main window's (`FRM000->Login`).
// The cashier's windows live inside the main window, so there is no login without it: a
// call before the main window exists is a programming error and ends the program.
LoginContext& login();

// A statement of the cashier's own on `c`, inside whatever transaction the connection has,
// with its parameters set by name; neither opened nor run.
std::unique_ptr<kadmo::Dataset> sentencia(kadmo::Connection* c, const QString& sql,
                                          const QList<std::pair<QString, QVariant>>& valores = {},
                                          const QString& nombre = QStringLiteral("Caja"));

} // namespace caja
