/*
 * Lists lent patient files in a read-only grid, inside a modal dialog whose group caption the
 * caller supplies. The constructor builds the widgets and tries to bind the grid; if the dataset
 * does not exist yet, mostrar tries again just before the dialog runs. The dataset is not opened
 * here, so its rows must be loaded by whoever shows the list.
 */
#include "client/caja/tfrm401_5.h"

#include "client/data/tdmodonto.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/modal.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFRM401_5* FRM401_5 = nullptr;

TFRM401_5::TFRM401_5(kadmo::Dataset* prestamos, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_prestamos(prestamos)
{
    setObjectName(QStringLiteral("FRM401_5"));
    setWindowTitle(QStringLiteral("Expedientes Prestados"));

    auto* raiz = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* grupo = new QVBoxLayout(GroupBox1);
    DBGrid1 = new kadmo::DBGrid(GroupBox1);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    grupo->addWidget(DBGrid1);
    raiz->addWidget(GroupBox1);

    auto* botones = new QHBoxLayout;
    botones->addStretch();
    BitBtn1 = new QPushButton(QStringLiteral("&Cerrar Ventana"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    botones->addWidget(BitBtn1);
    raiz->addLayout(botones);
    connect(BitBtn1, &QPushButton::clicked, this, &TFRM401_5::BitBtn1Click);

    resize(640, 300);
    enlazar();
}

void TFRM401_5::enlazar()
{
    // An existing model marks the grid as bound: from then on the dataset cannot be exchanged, and
    // repeated calls cost nothing.
    if (m_modelo)
        return;
    // A dataset given to the constructor wins over the data module's own.
    if (!m_prestamos && DMOdonto)
        m_prestamos = DMOdonto->PrestamoExp3;
    if (!m_prestamos)
        return;
    m_modelo = new kadmo::DatasetModel(m_prestamos, this);
    m_modelo->setReadOnly(true);
    m_modelo->setColumns(
        {kadmo::DatasetModel::Column::of(QStringLiteral("CAMPUS"), QStringLiteral("Campus"), 60),
         kadmo::DatasetModel::Column::of(QStringLiteral("EXPEDIENTE"), QStringLiteral("Expediente"), 80),
         kadmo::DatasetModel::Column::of(QStringLiteral("NOMBRE"), QStringLiteral("Paciente"), 220),
         kadmo::DatasetModel::Column::of(QStringLiteral("STATUS"), QStringLiteral("Estatus"), 60),
         kadmo::DatasetModel::Column::of(QStringLiteral("FECHA_PRESTAMO"), QStringLiteral("Fecha"), 80),
         kadmo::DatasetModel::Column::of(QStringLiteral("MATRICULA"), QStringLiteral("Matricula"), 80)});
    DBGrid1->setDatasetModel(m_modelo);
}

void TFRM401_5::setEncabezado(const QString& encabezado) { GroupBox1->setTitle(encabezado); }

QString TFRM401_5::encabezado() const { return GroupBox1->title(); }

int TFRM401_5::mostrar(const QString& encabezado)
{
    setEncabezado(encabezado);
    // Binding comes before exec, because the constructor may have run while there was no data
    // module.
    enlazar();
    return kadmo::Modal::exec(this);
}

void TFRM401_5::BitBtn1Click() { reject(); }
