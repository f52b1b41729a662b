// A long task's progress as the program shows it (QtTaskProgress): nothing while
// the task is short; then an application-modal box with "annuler", the windows'
// events handled meanwhile, and the cancel reported at the next step.

#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include "app_look.h"
#include "gui_test_main.h"
#include "platform/qt_task_progress.h"

class ProgressTest : public QObject {
    Q_OBJECT
  private slots:
    void aShortTaskShowsNothing() {
        QWidget window;
        window.show();
        QtTaskProgress progress(&window, "lecture", 10);
        QVERIFY(!progress.advance(1));
        QCOMPARE(progress.dialog(), nullptr);
        QVERIFY(window.findChildren<QProgressDialog*>().isEmpty());
    }

    void aLongTaskShowsABoxHandlesEventsAndReportsACancel() {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QtTaskProgress progress(&window, "lecture de 3 fichiers", 3, std::chrono::milliseconds(0));
        bool handled = false;
        QTimer::singleShot(0, &window, [&handled] { handled = true; });
        QVERIFY(!progress.advance(1));
        // The window's events went on (its repaints among them) as the box opened.
        QVERIFY(handled);

        QProgressDialog* box = progress.dialog();
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QCOMPARE(box->windowModality(), Qt::ApplicationModal);
        QCOMPARE(box->windowTitle(), kApplicationTitle);
        QCOMPARE(box->labelText(), QString("lecture de 3 fichiers"));
        QCOMPARE(box->maximum(), 3);
        QCOMPARE(box->value(), 1);
        auto* cancel = box->findChild<QPushButton*>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QString("annuler"));

        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(progress.advance(2));
    }

    void theBoxClosesWithTheTask() {
        QWidget window;
        window.show();
        QPointer<QProgressDialog> box;
        {
            QtTaskProgress progress(&window, "lecture", 3, std::chrono::milliseconds(0));
            progress.advance(1);
            box = progress.dialog();
            QVERIFY(box);
        }
        QVERIFY(box.isNull());
    }
};

FORMES_GUI_TEST_MAIN(ProgressTest)
#include "tst_progress.moc"
