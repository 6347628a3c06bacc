/*
 * Exercises the static Messages, Modal and AppControl functions without a person at the screen. A
 * Script object on the stack takes over the boxes or dialogs while it lives: the test calls the
 * static function as a window would, then reads from the script what was shown and how it was
 * answered. The tests of key presses build a real box instead, show it and send it keys. The tests
 * of ending the program depend on zero timers that fire once a loop runs. Since the state is
 * static, it is reset between tests, and expected warnings are announced before the call that logs
 * them.
 */
#include "testmain.h"

#include "platform/app/appcontrol.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal.h"
#include "platform/ui/translations.h"

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <memory>

using kadmo::AppControl;
using kadmo::Messages;
using kadmo::Modal;

class TestMessages : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after every test function and data row, passed or failed. Without it a
    // terminate() from one test would stay in force, and the next Modal::exec would return
    // Rejected without opening its dialog; a leftover count would also upset the test that expects
    // exactly one unscripted box.
    void cleanup()
    {
        AppControl::reset();
        Messages::resetUnscripted();
    }

    void recordsEveryKindWithItsDefaultCaption()
    {
        Messages::Script script;
        Messages::information("uno");
        Messages::warning("dos");
        Messages::error("tres");
        // An explicit caption replaces the default one for its kind, so this error is recorded
        // under "KADMO" and not "Error".
        Messages::error("cuatro", "KADMO");
        QCOMPARE(script.count(), 4);
        QCOMPARE(script.shown()[0].kind, Messages::Kind::Information);
        QCOMPARE(script.shown()[0].caption, QString("Información"));
        QCOMPARE(script.shown()[1].kind, Messages::Kind::Warning);
        QCOMPARE(script.shown()[1].caption, QString("Advertencia"));
        QCOMPARE(script.shown()[2].kind, Messages::Kind::Error);
        QCOMPARE(script.shown()[2].caption, QString("Error"));
        QCOMPARE(script.shown()[3].caption, QString("KADMO"));
        QCOMPARE(script.texts(), QStringList({"uno", "dos", "tres", "cuatro"}));
        // Notices ask nothing, so four of them shown with no answers queued still leave none
        // unanswered.
        QCOMPARE(script.unanswered(), 0);
    }

    // What failed below reaches the user as a sentence; the driver's words go to the log
    // and behind the details, never into the text.
    void aFailureKeepsTheDriversWordsOutOfItsText_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("logged");
        // The pattern is the whole log line: the user's sentence, then the driver's words in
        // square brackets.
        QTest::newRow("driver text") << QString() << "Dynamic SQL Error -204 Table unknown KDFALTA"
                                     << R"(^No se pudo leer la lista de servicios\. \[Dynamic SQL Error.*KDFALTA\]$)";
        QTest::newRow("own caption") << "KADMO"
                                     << "I/O error during \"open\" operation"
                                     << R"(^No se pudo leer la lista de servicios\. \[I/O error.*\]$)";
        // Anchored right after the full stop, so empty details must not leave an empty pair of
        // brackets in the log.
        QTest::newRow("no details") << QString() << QString() << R"(^No se pudo leer la lista de servicios\.$)";
    }
    void aFailureKeepsTheDriversWordsOutOfItsText()
    {
        QFETCH(QString, caption);
        QFETCH(QString, details);
        QFETCH(QString, logged);
        const QString text = QStringLiteral("No se pudo leer la lista de servicios.");
        Messages::Script script;
        // Must come before the call, and it is a check as well: Qt Test fails the test if a
        // message announced here never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(logged));
        // The shorter call is what exercises the default caption; the row with "KADMO" goes
        // through the longer one.
        if (caption.isEmpty())
            Messages::failure(text, details);
        else
            Messages::failure(text, details, caption);
        QCOMPARE(script.count(), 1);
        const Messages::Shown& shown = script.last();
        QCOMPARE(shown.kind, Messages::Kind::Error);
        QCOMPARE(shown.caption, caption.isEmpty() ? QString("Error") : caption);
        QCOMPARE(shown.text, text);
        QCOMPARE(shown.details, details);
        // Every string contains the empty one, so without this guard the row with no details would
        // fail.
        if (!details.isEmpty())
            QVERIFY(!shown.text.contains(details));
    }

    void questionsTakeTheScriptedAnswersInOrder()
    {
        // Only questions use up the answers. The notice between them is recorded at index 1 but
        // takes none, so the second question, at index 2, still gets the false.
        Messages::Script script{true, false};
        QVERIFY(Messages::question("¿Primera?"));
        Messages::information("entre preguntas");
        QVERIFY(!Messages::question("¿Segunda?"));
        QCOMPARE(script.shown()[0].caption, QString("Confirmación"));
        QCOMPARE(script.shown()[0].kind, Messages::Kind::Question);
        QCOMPARE(script.shown()[2].answer, false);
        QCOMPARE(script.remaining(), 0);
        QCOMPARE(script.unanswered(), 0);
    }

    void aQuestionWithoutAnswerIsNoAndFlagged()
    {
        // With no answer queued the question returns false, logs a warning and raises
        // unanswered(), yet it is recorded like any other box.
        Messages::Script script;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("sin respuesta"));
        QVERIFY(!Messages::question("¿Nadie contesta?"));
        QCOMPARE(script.unanswered(), 1);
        QCOMPARE(script.count(), 1);
        QCOMPARE(script.last().text, QString("¿Nadie contesta?"));
    }

    void scriptsNest()
    {
        Messages::Script outer{false};
        {
            // The innermost living script serves the box. Its true goes to "interna", and once the
            // block ends the outer script takes over again with its false still unused and nothing
            // of the inner question in its own record.
            Messages::Script inner{true};
            QVERIFY(Messages::question("interna"));
            QCOMPARE(inner.count(), 1);
        }
        QVERIFY(!Messages::question("externa"));
        QCOMPARE(outer.count(), 1);
        QCOMPARE(outer.last().text, QString("externa"));
    }

    void withoutScriptOffscreenNothingBlocks()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("caja sin guion"));
        QVERIFY(!Messages::question("¿Bloquea?"));
        // No script exists to hold the count, so it is kept statically; exactly 1 holds because
        // cleanup() sets it back between tests.
        QCOMPARE(Messages::unscriptedCount(), 1);
    }

    void modalHandlerFillsAndAcceptsTheDialog()
    {
        QDialog dialog;
        dialog.setWindowTitle("Prueba");
        auto* edit = new QLineEdit(&dialog);
        // The handler plays the user: accept() sets the dialog's result, and the value returned
        // here is what Modal::exec gives its caller.
        Modal::Script script([&](QDialog* d) {
            d->findChild<QLineEdit*>()->setText("lleno");
            d->accept();
            return d->result();
        });
        QCOMPARE(Modal::exec(&dialog), int(QDialog::Accepted));
        QCOMPARE(edit->text(), QString("lleno"));
        QCOMPARE(script.count(), 1);
        QCOMPARE(script.classNames().first(), QString("QDialog"));
        QCOMPARE(script.titles().first(), QString("Prueba"));
    }

    void noDialogOpensOnceTheProgramIsEnding()
    {
        // The handler would answer Accepted, so Rejected with zero calls shows that the ending is
        // checked before the script is consulted.
        int calls = 0;
        Modal::Script script([&](QDialog*) {
            ++calls;
            return int(QDialog::Accepted);
        });
        AppControl::terminate(4);
        QDialog dialog;
        QCOMPARE(Modal::exec(&dialog), int(QDialog::Rejected));
        QCOMPARE(calls, 0);
    }

    void terminateBeforeTheLoopMakesExecReturnAtOnce()
    {
        AppControl::terminate(7);
        QVERIFY(AppControl::terminated());
        bool ran = false;
        // A zero timer needs a running event loop to fire, so it tells whether exec() entered one.
        QTimer::singleShot(0, [&] { ran = true; });
        QCOMPARE(AppControl::exec(), 7);
        QVERIFY(!ran);                     // the loop never ran
        // The lambda holds a reference to the local ran, so it has to fire before this function
        // returns.
        QCoreApplication::processEvents(); // drain the timer outside any loop
        AppControl::terminate(1);
        QCOMPARE(AppControl::exitCode(), 7); // the first code stands
    }

    void terminateDuringTheLoopQuitsItAndAnyModalLoopInside()
    {
        QDialog dialog;
        // Neither Rejected (0) nor Accepted (1), so the last check also proves that the dialog's
        // loop came back.
        int dialogResult = -1;
        QTimer::singleShot(0, [&] {
            // Queued before Modal::exec, which blocks. The outer timer fires in the main loop, the
            // dialog opens its own loop inside it, and terminate(3) then runs there, two loops
            // deep; both must unwind for exec() to return 3.
            QTimer::singleShot(0, [] { AppControl::terminate(3); });
            dialogResult = Modal::exec(&dialog); // a real modal loop inside the main one
        });
        QCOMPARE(AppControl::exec(), 3);
        QCOMPARE(dialogResult, int(QDialog::Rejected));
    }

    void terminateBeforeTheLoopClosesARunningDialog()
    {
        QDialog dialog;
        // No main loop is running here: the timer fires inside the dialog's loop and closes it.
        // The ending is remembered, so the later exec() returns 2 at once.
        QTimer::singleShot(0, [] { AppControl::terminate(2); });
        QCOMPARE(Modal::exec(&dialog), int(QDialog::Rejected));
        QVERIFY(AppControl::terminated());
        QCOMPARE(AppControl::exec(), 2);
    }

    void startProgramIsRecordedInTests()
    {
        // While the recorder lives, the call is noted with program and arguments kept apart, and
        // the caller gets false.
        AppControl::StartRecorder recorder(false);
        QVERIFY(!AppControl::startProgram("/opt/kadmo/update", {"-a", "b"}));
        QCOMPARE(recorder.calls().size(), 1);
        QCOMPARE(recorder.calls()[0].program, QString("/opt/kadmo/update"));
        QCOMPARE(recorder.calls()[0].arguments, QStringList({"-a", "b"}));
    }

    // A box that says "presione cualquier tecla para continuar" closes on any key, as it says,
    // and the key goes no further; a box that does not say it, and a question, wait for their
    // buttons. A lone Shift is no key pressed to go on.
    void anyKeyClosesTheBoxesThatSaySo_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("closes");
        const QString dice
            = "La información ha sido registrada correctamente, presione cualquier tecla para continuar.";
        const int aviso = int(Messages::Kind::Warning);
        const int info = int(Messages::Kind::Information);
        QTest::newRow("a letter") << info << dice << int(Qt::Key_A) << true;
        QTest::newRow("a digit") << aviso << dice << int(Qt::Key_7) << true;
        QTest::newRow("an arrow") << aviso << dice << int(Qt::Key_Down) << true;
        QTest::newRow("Escape") << info << dice << int(Qt::Key_Escape) << true;
        // Another sentence with other capitals: the phrase is found anywhere in the text, whatever
        // its case.
        QTest::newRow("F5") << info << "Campo Nombre Obligatorio, presione Cualquier Tecla para continuar."
                            << int(Qt::Key_F5) << true;
        QTest::newRow("Shift alone") << info << dice << int(Qt::Key_Shift) << false;
        QTest::newRow("a box that does not say so") << info << "Proceso terminado." << int(Qt::Key_A) << false;
        // The kind decides here: a question needs a yes or a no, which a stray letter cannot give.
        QTest::newRow("a question") << int(Messages::Kind::Question) << "¿presione cualquier tecla?" << int(Qt::Key_A)
                                    << false;
    }
    void anyKeyClosesTheBoxesThatSaySo()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(int, key);
        QFETCH(bool, closes);
        // A second window that would receive the key if the box let it through; it must still be
        // empty at the end.
        QLineEdit below;
        below.show();
        QVERIFY(QTest::qWaitForWindowExposed(&below));
        std::unique_ptr<QMessageBox> box(Messages::crearCaja(Messages::Kind(kind), "Información", text));
        // A modal box would block input to the window below, and its staying empty would then
        // prove nothing.
        box->setModal(false);
        QSignalSpy finished(box.get(), &QDialog::finished);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        // Keys go to the focused child, usually a button, as they would from a keyboard;
        // focusWidget() is null when no child has focus, and then the box itself takes them.
        QWidget* target = box->focusWidget() ? box->focusWidget() : box.get();
        QTest::keyClick(target, Qt::Key(key));
        QCOMPARE(finished.count(), closes ? 1 : 0);
        QCOMPARE(box->isVisible(), !closes);
        QVERIFY(below.text().isEmpty());
    }

    // Enter on a real question box presses its default button: Yes on an ordinary question,
    // No on one whose Yes throws away what was typed; a script's Enter answers the same way.
    void enterPressesTheQuestionsDefault_data()
    {
        QTest::addColumn<bool>("defaultNo");
        QTest::newRow("question") << false;
        QTest::newRow("questionNo") << true;
    }
    void enterPressesTheQuestionsDefault()
    {
        QFETCH(bool, defaultNo);
        // The last argument picks the default button. With defaultNo true, Enter must click No,
        // and questionNo further down must return false.
        std::unique_ptr<QMessageBox> box(
            Messages::crearCaja(Messages::Kind::Question, "Confirmación", "¿Desea abandonar?", {}, nullptr, defaultNo));
        box->setModal(false);
        QSignalSpy finished(box.get(), &QDialog::finished);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QWidget* target = box->focusWidget() ? box->focusWidget() : box.get();
        QTest::keyClick(target, Qt::Key_Return);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(box->clickedButton(), box->button(defaultNo ? QMessageBox::No : QMessageBox::Yes));

        Messages::Script script;
        // Enter takes the place of a queued answer, so the script holds no true or false and the
        // question still does not count as unanswered.
        script.pressEnter();
        const bool si = defaultNo ? Messages::questionNo("¿Desea abandonar?") : Messages::question("¿Desea abandonar?");
        QCOMPARE(si, !defaultNo);
        QCOMPARE(script.last().defaultNo, defaultNo);
        QCOMPARE(script.unanswered(), 0);
    }

    void qtSpeaksSpanish()
    {
        QVERIFY(kadmo::translations::install());
        QCOMPARE(QLocale().name(), QString("es_MX"));
        // Built after install(), so that its standard buttons are made with the translations in
        // place. Their text may carry an & marking the shortcut letter, which is removed before
        // comparing.
        QMessageBox box(QMessageBox::Question, "t", "x", QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Yes)->text().remove('&'), QString("Sí"));
        QCOMPARE(box.button(QMessageBox::No)->text().remove('&'), QString("No"));
    }
};

KADMO_TEST_MAIN(TestMessages)
#include "test_messages.moc"
