#pragma once
#include "platform/inifile.h"

#include <QWidget>

#include <memory>

class QLabel;
class TFRM000;

// The splash window: the style's splash picture with the program's version, shown from its
// creation until the start timer destroys it.
class TFRMInicio : public QWidget {
    Q_OBJECT
public:
    // `main` gives the splash picture (its Image3); may be null.
    explicit TFRMInicio(TFRM000* main, QWidget* parent = nullptr);
    ~TFRMInicio() override;

    QString Version;  // "Versión " + version + " ", at most 11
    QString Version1; // the same, at most 20 (capacity 25)
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr; // the version caption

    void FormCreate();
    void FormActivate();

    // "Versión " + the program's file version + " ".
    static QString versionText();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TFRM000* m_main;
    std::unique_ptr<kadmo::IniFile> m_ini;
};
