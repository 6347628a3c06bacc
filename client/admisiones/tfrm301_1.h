#pragma once
#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

// "Guía para registro y actualización de enfermedades": the fixed, read-only guide that the
// questionnaire's "Guía" shows modally (kadmo::Modal::exec). One instance lives for the run.
class TFRM301_1 : public QDialog {
    Q_OBJECT
public:
    explicit TFRM301_1(QWidget* parent = nullptr);
    ~TFRM301_1() override;

    static const QString Titulo;
    // The guide's lines, in their order, blank lines between the items.
    static const QString Texto;

    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* BitBtn1 = nullptr; // "<< Regresar"

public slots:
    void BitBtn1Click();
};

extern TFRM301_1* FRM301_1;
