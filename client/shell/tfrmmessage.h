#pragma once
#include <QDialog>

class QLabel;
class QPushButton;
class TFRM000;

// The registration notice: tells the cashier the number of the patient file just opened.
// Lives for the whole run; its caller fills Label3 and shows it non-modally.
class TFRMMessage : public QDialog {
    Q_OBJECT
public:
    explicit TFRMMessage(TFRM000* main, QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;       // the file number
    QPushButton* BitBtn1 = nullptr; // "Continuar >>"

    void FormCreate();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TFRM000* m_main;
};
