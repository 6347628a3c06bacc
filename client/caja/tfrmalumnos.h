#pragma once
#include <QDialog>
#include <QString>

class DestinoAlumno;
class QLabel;
class QPushButton;

namespace kadmo {
class Dataset;
class DatasetModel;
class DBGrid;
} // namespace kadmo

namespace caja {
// The faculties (student-registry `UNIDAD_CLAVE`) whose students the file opening and
// the student picker accept: 220, 240 and 334.
bool FacultadAceptada(int unidadClave);
// "El Alumno pertenece a la Facultad: <desc>. Verifique la información con Servicios Escolares."
QString AvisoFacultad(const QString& unidadDesc);
// Paternal surname, maternal surname and given names, each trimmed, joined by single blanks.
QString NombreAlumno(const QString& paterno, const QString& materno, const QString& nombres);
} // namespace caja

// The student picker ("KADMO", heading "Datos Alumno"): lists the enrolments the caller
// found with `MATRICULA_PADRON_P` (`DMEscolares.MatriculaPadron`, already open) and hands
// the chosen student's full name to the window that opened it. Shared by the file
// opening, the payment window, the receipt cancellation and the file loans; each gives
// itself with setDestino() right before showing it (kadmo::Modal::exec). Without a caller
// the picker writes nothing.
class TFRMAlumnos : public QDialog {
    Q_OBJECT
public:
    // `padron` is the list's dataset; null takes `DMEscolares.MatriculaPadron` when needed.
    explicit TFRMAlumnos(kadmo::Dataset* padron = nullptr, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;         // the caller's heading ("Se encontraron varios registros de: ...")
    kadmo::DBGrid* DBGrid1 = nullptr; // "Encontrados": "Facultad", "Descripción", "Vigencia"
    QPushButton* BitBtn1 = nullptr;   // "Asignar Matricula"
    QPushButton* BitBtn2 = nullptr;   // "&Cerrar"

    void setDestino(DestinoAlumno* destino) { m_destino = destino; }
    DestinoAlumno* destino() const { return m_destino; }

    void setEncabezado(const QString& texto);

    // Refuses (message, Rejected) when no caller was given; otherwise the real modal loop.
    int exec() override;
    // Closing forgets the caller: each showing is given its own.
    void done(int r) override;

    // Binds the grid to its dataset (a no-op once bound or while it does not exist yet).
    void enlazar();
    kadmo::DatasetModel* modelo() const { return m_modelo; }

    static const QString SinDestino;
    static const QString NoVigente;

public slots:
    // "Asignar Matricula" enabled only on a row whose vigencia is "ACTIVO".
    void FormActivate();
    void DBGrid1CellClick();
    void BitBtn1Click();
    void DBGrid1DblClick();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    kadmo::Dataset* padron() const;
    bool filaActiva() const;
    void asignar();

    kadmo::Dataset* m_padron;
    kadmo::DatasetModel* m_modelo = nullptr;
    DestinoAlumno* m_destino = nullptr;
};

extern TFRMAlumnos* FRMAlumnos;
