#pragma once
#include <QDate>
#include <QList>
#include <QObject>

#include <memory>

namespace kadmo {
class Report;
class Dataset;
} // namespace kadmo

// The printout of the admission statistics: one page for each of six criteria (ages, sex,
// patient type, reason, occupation, care received) with the report header, the period, the
// criterion's saved chart and its rows. Made at start-up; no command of the system shows it
// yet.
class TFRM302R : public QObject {
    Q_OBJECT
public:
    explicit TFRM302R(QObject* parent = nullptr);
    ~TFRM302R() override;

    struct Pagina {
        QString nombre;   // "Edades", "Genero", ...
        QString dataset;  // the statistics dataset the page lists
        QString etiqueta; // the column of the label
        QString titulo;   // the label column's title
        QString grafica;  // the chart's picture, an installation path
        std::unique_ptr<kadmo::Report> reporte;
    };
    const std::vector<Pagina>& paginas() const { return m_paginas; }
    // The period the header's line shows.
    void setPeriodo(const QDate& desde, const QDate& hasta);

private:
    std::vector<Pagina> m_paginas;
    QDate m_desde, m_hasta;
};

extern TFRM302R* FRM302R;
