#pragma once
// Shared by the files that build the clinic module's datasets.
#include "platform/data/dataset.h"
#include "platform/data/storedproc.h"

#include <initializer_list>

namespace odonto {

// Parameters are strings unless declared otherwise.
inline void enteros(kadmo::Dataset* ds, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        ds->paramByName(QString::fromLatin1(n)).setDataType(kadmo::FieldType::Integer);
}

inline void fechas(kadmo::Dataset* ds, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        ds->paramByName(QString::fromLatin1(n)).setDataType(kadmo::FieldType::Date);
}

inline void texto(kadmo::Dataset* ds, const char* name, int width)
{
    ds->paramByName(QString::fromLatin1(name)).setDataType(kadmo::FieldType::String, width);
}

inline void formato(kadmo::Dataset& ds, std::initializer_list<const char*> names, const QString& format)
{
    for (const char* n : names)
        if (kadmo::Field* f = ds.findField(QString::fromLatin1(n)))
            f->setDisplayFormat(format);
}

inline kadmo::StoredProc* procedimiento(kadmo::StoredProc* sp, const QString& procedure)
{
    sp->setStoredProcName(procedure);
    return sp;
}

// How amounts of money are shown.
inline const QString kMoneda = QStringLiteral("$#,##0.00");

} // namespace odonto
