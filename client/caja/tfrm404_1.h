#pragma once
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// "Observaciones": the reason of a receipt cancellation, typed before the cancellation
// runs. Made at start-up, shown modally through kadmo::Modal::exec.
class TFRM404_1 : public QDialog {
    Q_OBJECT
public:
    explicit TFRM404_1(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* BitBtn1 = nullptr; // "Continuar >>"
    QPushButton* BitBtn2 = nullptr; // "&Cerrar Ventana" (also Esc)

    // Closed with "Continuar >>".
    bool Ban = false;

    // The reason as typed.
    QString razon() const;

public slots:
    void FormShow();
    void Memo1Change();
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_cortando = false;
};

extern TFRM404_1* FRM404_1;
