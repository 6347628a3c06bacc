#pragma once
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// "Descripción Adicional": a free text added to the current sale line (`DESC_ADIC` of the
// work table's current row). Shown modally through kadmo::Modal::exec.
class TFRM401_4 : public QDialog {
    Q_OBJECT
public:
    explicit TFRM401_4(QWidget* parent = nullptr);

    // Loads the current line's text into the memo; run right before the dialog is shown.
    void FormShow();

    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* BitBtn1 = nullptr; // "&Aplicar cambios"
    QPushButton* BitBtn2 = nullptr; // "&Cerrar Ventana" (also Esc)

    // The memo's text as it is stored: trimmed, each line break one blank.
    static QString textoGuardado(const QString& memo);

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void Memo1Change();

protected:
    // "&Cerrar Ventana", Esc and the close box: the line's unsaved changes are dropped.
    void reject() override;

private:
    void descartar();
};

// Created at start-up; the sale lines use it when it exists and make their own otherwise.
extern TFRM401_4* FRM401_4;
