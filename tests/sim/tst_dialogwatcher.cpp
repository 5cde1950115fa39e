// The dialog watcher of tests/support, on real widgets on the offscreen
// platform. QtTest runs each test function before any main event loop, as a
// window constructor does in main().
#include "DialogWatcher.h"

#include <QFileDialog>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Shows a box while it is being built, as the main window does when no
// logger is plugged in.
class BuildsWithABox : public QWidget
{
public:
    // The box opens and is answered before the constructor returns, so the watcher has to act on a
    // box shown before any event loop runs.
    BuildsWithABox()
    {
        answer = QMessageBox::critical(this, " ", "Please check the usb cable.", QMessageBox::Abort);
    }
    // Starts as NoButton, so a box that never returned a button fails the comparison with Abort.
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
};

} // namespace

// Each test builds its own DialogWatcher before the dialogs it checks, then compares what that
// watcher recorded.
class tst_DialogWatcher : public QObject
{
    Q_OBJECT

private slots:
    void boxInAConstructor();
    void answer_data();
    void answer();
    void queuedAnswersInOrder();
    void boxOpenedInsideAnotherBox();
    void sameBoxShownTwiceAndClear();
    void fileDialog_data();
    void fileDialog();
    void fileDialogRefusingTheAnswer();
    void progressRecordedNotAnswered();
};

void tst_DialogWatcher::boxInAConstructor()
{
    DialogWatcher watcher;
    BuildsWithABox window;
    // Abort is the only button offered, so it is the only one the watcher can press.
    QCOMPARE(window.answer, QMessageBox::Abort);

    const QList<ShownDialog> shown = watcher.shown();
    QCOMPARE(shown.size(), qsizetype(1));
    QCOMPARE(shown[0].kind, QString("message"));
    QCOMPARE(shown[0].title, QString(" "));
    QCOMPARE(shown[0].text, QString("Please check the usb cable."));
    QCOMPARE(shown[0].icon, QMessageBox::Critical);
    QCOMPARE(shown[0].buttons, QMessageBox::StandardButtons(QMessageBox::Abort));
    QCOMPARE(shown[0].pressed, QMessageBox::Abort);
    // The box's parent is this top-level widget.
    QVERIFY(shown[0].parentIsWindow);
    QCOMPARE(watcher.texts(), QStringList{"Please check the usb cable."});
}

void tst_DialogWatcher::answer_data()
{
    using B = QMessageBox;
    QTest::addColumn<QMessageBox::StandardButtons>("buttons");
    QTest::addColumn<QList<QMessageBox::StandardButton>>("queued");
    QTest::addColumn<QMessageBox::StandardButton>("defaultAnswer");
    QTest::addColumn<QMessageBox::StandardButton>("pressed");

    const B::StandardButtons yesNo = B::Yes | B::No;
    QTest::newRow("Yes/No, queued Yes") << yesNo << QList<B::StandardButton>{B::Yes} << B::NoButton << B::Yes;
    QTest::newRow("Yes/No, queued No") << yesNo << QList<B::StandardButton>{B::No} << B::NoButton << B::No;
    // With nothing queued and no default, the expected press is No, the button that acts as Escape
    // on a Yes/No box.
    QTest::newRow("Yes/No, nothing queued: No, as Escape") << yesNo << QList<B::StandardButton>{} << B::NoButton << B::No;
    QTest::newRow("Yes/No, default Yes") << yesNo << QList<B::StandardButton>{} << B::Yes << B::Yes;
    QTest::newRow("queue beats default") << yesNo << QList<B::StandardButton>{B::No} << B::Yes << B::No;
    QTest::newRow("Ok only") << B::StandardButtons(B::Ok) << QList<B::StandardButton>{} << B::NoButton << B::Ok;
    QTest::newRow("Ok/Cancel: Cancel") << (B::Ok | B::Cancel) << QList<B::StandardButton>{} << B::NoButton << B::Cancel;
    // A default that is not on the box is passed over; Abort, the only button there, is expected.
    QTest::newRow("default not offered") << B::StandardButtons(B::Abort) << QList<B::StandardButton>{} << B::Yes << B::Abort;
    // A queued answer that is not on the box is passed over too, and the watcher warns.
    QTest::newRow("queued not offered") << B::StandardButtons(B::Ok) << QList<B::StandardButton>{B::Yes} << B::NoButton << B::Ok;
}

// The erase confirmation's kind of box: no parent, buttons added one by one,
// no default or escape button set.
void tst_DialogWatcher::answer()
{
    QFETCH(QMessageBox::StandardButtons, buttons);
    QFETCH(QList<QMessageBox::StandardButton>, queued);
    QFETCH(QMessageBox::StandardButton, defaultAnswer);
    QFETCH(QMessageBox::StandardButton, pressed);

    DialogWatcher watcher;
    watcher.setDefaultAnswer(defaultAnswer);
    for (QMessageBox::StandardButton b : queued)
        watcher.queueAnswer(b);
    // Declares the watcher's warning for a queued answer the box lacks; ignoreMessage also fails
    // the test if that warning never comes.
    if (!queued.isEmpty() && !(buttons & queued.first()))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("has no button"));

    QMessageBox box;
    box.setWindowTitle(" ");
    box.setInformativeText("Are you sure you want to erase the memory?");
    box.setIcon(QMessageBox::Warning);
    // Doubles b through every standard button flag from FirstButton to LastButton and adds those
    // in the row's set; Yes|No adds just those two.
    for (int b = QMessageBox::FirstButton; b <= QMessageBox::LastButton; b <<= 1) {
        if (buttons & b)
            box.addButton(QMessageBox::StandardButton(b));
    }
    box.exec();
    // The pressed button is read back through clickedButton rather than from exec's return value.
    QCOMPARE(box.standardButton(box.clickedButton()), pressed);

    const QList<ShownDialog> shown = watcher.shown();
    QCOMPARE(shown.size(), qsizetype(1));
    QCOMPARE(shown[0].pressed, pressed);
    QCOMPARE(shown[0].buttons, buttons);
    QCOMPARE(shown[0].icon, QMessageBox::Warning);
    // Only informative text was set, so the main text must be recorded empty.
    QCOMPARE(shown[0].text, QString());
    QCOMPARE(shown[0].informativeText, QString("Are you sure you want to erase the memory?"));
    // The box was built without a parent.
    QVERIFY(!shown[0].parentIsWindow);
}

void tst_DialogWatcher::queuedAnswersInOrder()
{
    DialogWatcher watcher;
    watcher.queueAnswer(QMessageBox::Yes);
    watcher.queueAnswer(QMessageBox::No);
    const auto ask = [](const QString &text) {
        return QMessageBox::question(nullptr, "t", text, QMessageBox::Yes | QMessageBox::No);
    };
    QCOMPARE(ask("one"), QMessageBox::Yes);
    QCOMPARE(ask("two"), QMessageBox::No);
    // Only two answers were queued, so the third box gets none from the queue.
    QCOMPARE(ask("three"), QMessageBox::No); // the default again
    QCOMPARE(watcher.texts(), (QStringList{"one", "two", "three"}));
}

// A reply line handled while a box is open may open another box.
void tst_DialogWatcher::boxOpenedInsideAnotherBox()
{
    DialogWatcher watcher;
    QMessageBox::StandardButton inner = QMessageBox::NoButton;
    // A zero-time timer runs only once an event loop turns, here the outer box's own, so the inner
    // box opens while the outer one is still shown.
    QTimer::singleShot(0, [&] {
        inner = QMessageBox::information(nullptr, "", "inner", QMessageBox::Ok);
    });
    const QMessageBox::StandardButton outer =
        QMessageBox::critical(nullptr, "", "outer", QMessageBox::Abort);
    // QTRY_COMPARE keeps processing events, since the inner box may not have been answered yet
    // when the outer call returns.
    QTRY_COMPARE(inner, QMessageBox::Ok);
    QCOMPARE(outer, QMessageBox::Abort);
    QCOMPARE(watcher.texts(), (QStringList{"outer", "inner"}));
}

void tst_DialogWatcher::sameBoxShownTwiceAndClear()
{
    DialogWatcher watcher;
    // One box object shown three times checks that the watcher records each showing, not each
    // object.
    QMessageBox box(QMessageBox::Information, "", "again", QMessageBox::Ok);
    box.exec();
    box.setText("and again");
    box.exec();
    QCOMPARE(watcher.texts(), (QStringList{"again", "and again"}));
    // clear empties the record; the next exec is still answered with Ok and recorded afresh.
    watcher.clear();
    QVERIFY(watcher.shown().isEmpty());
    QCOMPARE(box.exec(), int(QMessageBox::Ok));
    QCOMPARE(watcher.texts(), QStringList{"and again"});
}

void tst_DialogWatcher::fileDialog_data()
{
    QTest::addColumn<bool>("folder"); // getExistingDirectory, else getOpenFileName
    QTest::addColumn<bool>("cancel");

    QTest::newRow("file chosen") << false << false;
    QTest::newRow("file cancelled") << false << true;
    QTest::newRow("folder chosen") << true << false;
    QTest::newRow("folder cancelled") << true << true;
}

// The application uses the static functions; on the offscreen platform they
// build a QFileDialog widget, which the watcher answers.
void tst_DialogWatcher::fileDialog()
{
    QFETCH(bool, folder);
    QFETCH(bool, cancel);

    // The choice must really exist; the next test shows the dialog refusing a missing file.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("data"));
    QFile firmware(dir.filePath("fw.bin"));
    QVERIFY(firmware.open(QIODevice::WriteOnly));
    firmware.close();
    const QString choice = folder ? dir.filePath("data") : firmware.fileName();

    DialogWatcher watcher;
    // An empty answer stands for Cancel, which makes the static call return an empty string.
    watcher.queueFileAnswer(cancel ? QString() : choice);
    QWidget window;
    // The start folder, /home or the temporary folder, comes back in the record's text, and the
    // filter in informativeText.
    const QString result = folder
        ? QFileDialog::getExistingDirectory(&window, "Open Directory", "/home",
                                            QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks)
        : QFileDialog::getOpenFileName(&window, "Open File", dir.path(), "firmware file (*.bin *.hex)");
    QCOMPARE(result, cancel ? QString() : choice);

    const QList<ShownDialog> shown = watcher.shown();
    QCOMPARE(shown.size(), qsizetype(1));
    QCOMPARE(shown[0].kind, QString("file"));
    QCOMPARE(shown[0].title, QString(folder ? "Open Directory" : "Open File"));
    QCOMPARE(shown[0].fileAnswer, cancel ? QString() : choice);
    QCOMPARE(shown[0].text, folder ? QString("/home") : dir.path());
    // The directory call passes no filter, so informativeText is checked only for files.
    if (!folder)
        QCOMPARE(shown[0].informativeText, QString("firmware file (*.bin *.hex)"));
    QVERIFY(shown[0].parentIsWindow);
}

// A choice the dialog itself refuses must not leave the test hanging.
void tst_DialogWatcher::fileDialogRefusingTheAnswer()
{
    QTemporaryDir dir;
    DialogWatcher watcher;
    // This file is never created, so the dialog turns it down.
    watcher.queueFileAnswer(dir.filePath("missing.bin"));
    // The watcher's warning that the dialog refused the answer.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused"));
    const QString result = QFileDialog::getOpenFileName(nullptr, "Open File", dir.path());
    QCOMPARE(result, QString());
    const QList<ShownDialog> shown = watcher.shown();
    // The file dialog opens its own message box to report the missing file; the watcher answers
    // that box too, so the call can return empty.
    QCOMPARE(shown.size(), qsizetype(2));
    QCOMPARE(shown[0].kind, QString("file"));
    QCOMPARE(shown[1].kind, QString("message")); // the dialog's own "not found" warning
}

void tst_DialogWatcher::progressRecordedNotAnswered()
{
    DialogWatcher watcher;
    QWidget window;
    // No cancel button text; range 0 to 19.
    QProgressDialog pd("Erasing memory", QString(), 0, 19, &window);
    pd.setWindowTitle("Varnelo Utility");
    pd.setWindowModality(Qt::WindowModal);
    pd.show();
    // The dialog is shown, not executed, so waitForCount is used to let events run until the
    // watcher has recorded it.
    QVERIFY(watcher.waitForCount(1));
    // After another 100 ms of events the dialog must still be visible: progress dialogs are
    // recorded but not closed.
    QTest::qWait(100);
    QVERIFY(pd.isVisible());

    // A box over it is still answered.
    QCOMPARE(QMessageBox::information(&window, "", "Erase memory completed!", QMessageBox::Ok),
             QMessageBox::Ok);
    const QList<ShownDialog> shown = watcher.shown();
    QCOMPARE(shown.size(), qsizetype(2));
    QCOMPARE(shown[0].kind, QString("progress"));
    QCOMPARE(shown[0].text, QString("Erasing memory"));
    QCOMPARE(shown[0].title, QString("Varnelo Utility"));
    QCOMPARE(shown[0].pressed, QMessageBox::NoButton);
    QCOMPARE(shown[1].kind, QString("message"));
    QVERIFY(pd.isVisible());
}

// QTEST_MAIN creates the application object that widget tests need and runs each private slot in
// order of declaration.
QTEST_MAIN(tst_DialogWatcher)
#include "tst_dialogwatcher.moc"
