/*
 * Holds the override cursor for the object's lifetime, remembering whether it set one so that
 * restores match sets.
 */
#include "platform/ui/waitcursor.h"

#include <QApplication>
#include <QCursor>

namespace kadmo {

WaitCursor::WaitCursor()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        m_set = true;
    }
}

WaitCursor::~WaitCursor()
{
    if (m_set)
        QApplication::restoreOverrideCursor();
}

} // namespace kadmo
