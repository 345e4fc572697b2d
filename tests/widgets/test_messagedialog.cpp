// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "core/Dalmiro.h"
#include "platform/os/system.h"
#include "platform/ui/messagedialog.h"
#include "support/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Inspects the modal message once it is on screen, then presses a key on it.
struct ShownMessage
{
    // These fields are filled inside the timer callback before the key press, so the test reads
    // them only after messageDialog has returned.
    QString title;
    QString focused;
    // Button texts in focus-chain order, starting at the focused button, each text kept once.
    QStringList captions;
    // Stays zero when the callback gives up before finding a modal widget.
    int pointSize = 0;
    // Frame centre, compared with the centre of the primary screen's available area.
    QPoint centre;
    bool hasIcon = false;
};

// The zero-delay timer only fires once messageDialog's modal loop processes events; seen must
// outlive that loop, since the lambda keeps just the raw pointer.
void inspectWhenShown(ShownMessage *seen, Qt::Key key)
{
    QTimer::singleShot(0, [seen, key] {
        QWidget *modal = nullptr;
        // Polls until a modal widget is both active and visible; on timeout nothing is recorded
        // and no key is sent.
        if (!QTest::qWaitFor([&] { return (modal = QApplication::activeModalWidget()) && modal->isVisible(); }))
            return;
        seen->title = modal->windowTitle();
        QWidget *focus = modal->focusWidget();
        if (auto *button = qobject_cast<QPushButton *>(focus))
            seen->focused = button->text();
        // Tab order starting from the focused button.
        QWidget *w = focus;
        // The focus chain is circular, so the 12-step cap ends the walk and contains() drops a
        // button reached a second time.
        for (int i = 0; w && i < 12; ++i) {
            if (auto *b = qobject_cast<QPushButton *>(w); b && !seen->captions.contains(b->text()))
                seen->captions << b->text();
            w = w->nextInFocusChain();
        }
        // Reads the font of the child label named Message, which shownForReal expects at 15
        // points.
        seen->pointSize = modal->findChild<QLabel *>(u"Message"_s)->font().pointSize();
        seen->centre = modal->frameGeometry().center();
        const QLabel *icon = modal->findChild<QLabel *>(u"Image"_s);
        // The icon counts only when the Image label exists and carries a non-null pixmap.
        seen->hasIcon = icon && !icon->pixmap().isNull();
        // The key goes to the focused button, or to the dialog when nothing has focus; the rows
        // expect Return to pick the focused button.
        QTest::keyClick(focus ? focus : modal, key);
    });
}

} // namespace

// Covers recorded answers through DialogAnswerer, real dialogs driven by key presses, a
// worker-thread caller, the modal hook and the fonts set up for the application.
class TestMessageDialog : public QObject
{
    Q_OBJECT

private slots:
    // otherBoxes expects this display name as the caption of plain and error-report messages.
    void initTestCase() { QGuiApplication::setApplicationDisplayName(u"Zelvar Otomotiv B2B"_s); }

    void answered_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("tabOrder");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("sound");

        QTest::newRow("question, default No") << 3 << 3 << 1 << u"Soru"_s << QStringList{u"Hayır"_s, u"Evet"_s} << 7 << 32;
        QTest::newRow("question, default Yes") << 3 << 3 << 0 << u"Soru"_s << QStringList{u"Evet"_s, u"Hayır"_s} << 6 << 32;
        QTest::newRow("error, OK") << 1 << 4 << 2 << u"Hata"_s << QStringList{u"Tamam"_s} << 1 << 16;
        // The row's own name says index 0 is not among these buttons, so focus and the tab order
        // fall to the only button, Tamam.
        QTest::newRow("warning, default not in set") << 0 << 4 << 0 << u"Uyarı"_s << QStringList{u"Tamam"_s} << 1 << 48;
        // 0xFFF sets twelve bits and the row lists twelve captions, with default 5 making Tekrar
        // the focused first caption.
        QTest::newRow("information, every button")
            << 2 << 0xFFF << 5 << u"Bilgi"_s
            << QStringList{u"Tekrar"_s, u"Evet"_s, u"Hayır"_s, u"Tamam"_s, u"Vazgeç"_s, u"İptal"_s, u"Atla"_s,
                           u"Tümü"_s, u"Tümüne Hayır"_s, u"Tümüne Evet"_s, u"Yardım"_s, u"Kapat"_s}
            << 4 << 64;
    }
    void answered()
    {
        QFETCH(int, kind);
        QFETCH(int, buttons);
        QFETCH(int, defaultButton);
        QFETCH(QString, caption);
        QFETCH(QStringList, tabOrder);
        QFETCH(int, result);
        QFETCH(int, sound);

        // ActionLog records the beeps asked for while it lives; the single answered dialog must
        // leave exactly one, the row's sound.
        os::ActionLog actions;
        // While the answerer lives, each messageDialog call is recorded rather than shown, and its
        // reply comes from the focused button unless an answer has been queued.
        testsupport::DialogAnswerer answerer;
        QCOMPARE(ui::messageDialog(u"Programdan Çıkmak İstiyor musunuz ?"_s, kind, buttons, defaultButton), result);
        QCOMPARE(answerer.count(), 1);
        const ui::MessageRecord m = answerer.last();
        QCOMPARE(m.caption, caption);
        QCOMPARE(m.kind, kind);
        QCOMPARE(m.text, u"Programdan Çıkmak İstiyor musunuz ?"_s);
        QCOMPARE(m.buttonCaptions, tabOrder);
        QCOMPARE(m.focusedCaption, tabOrder.first());
        // The asking thread and the showing thread are checked separately, because
        // fromWorkerThread expects them to differ.
        QVERIFY(m.fromUiThread);
        QVERIFY(answerer.lastShownOnUiThread());
        QCOMPARE(actions.beeps(), QList<int>{sound});

        answerer.answerNext(ui::mrCancel); // a queued answer wins over the focused button
        QCOMPARE(ui::messageDialog(u"x"_s, kind, buttons, defaultButton), int(ui::mrCancel));
    }

    // Each helper adds one record in call order, so shown[i] belongs to the i-th call below.
    void otherBoxes()
    {
        os::ActionLog actions;
        testsupport::DialogAnswerer answerer;
        ui::standardBox(u"Lütfen kullanıcı adını giriniz !"_s, ui::Warning);
        ui::plainMessage(u"Sunucu yanıt vermedi"_s);
        ui::reportError(u"Erişim engellendi"_s);
        const auto shown = answerer.messages();
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[0].caption, u"Uyarı"_s);
        QCOMPARE(shown[0].buttonCaptions, QStringList{u"Tamam"_s});
        QCOMPARE(shown[1].caption, u"Zelvar Otomotiv B2B"_s);
        QCOMPARE(shown[1].style, ui::MessageStyle::Plain);
        QCOMPARE(shown[2].caption, u"Zelvar Otomotiv B2B"_s);
        QCOMPARE(shown[2].style, ui::MessageStyle::ErrorReport);
        QCOMPARE(shown[2].text, u"Erişim engellendi"_s);
        QCOMPARE(actions.beeps(), QList<int>{os::StopSound}); // only the error report sounds
    }

    void shownForReal_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QStringList>("tabOrder");
        QTest::addColumn<int>("result");

        QTest::newRow("Enter on default No") << 3 << 1 << int(Qt::Key_Return) << u"Hayır"_s
                                             << QStringList{u"Hayır"_s, u"Evet"_s} << 7;
        QTest::newRow("Enter on default Yes") << 3 << 0 << int(Qt::Key_Return) << u"Evet"_s
                                              << QStringList{u"Evet"_s, u"Hayır"_s} << 6;
        // Escape with Evet focused still gives the same result as Enter on default No, so it does
        // not follow the focus.
        QTest::newRow("Escape gives No") << 3 << 0 << int(Qt::Key_Escape) << u"Evet"_s
                                         << QStringList{u"Evet"_s, u"Hayır"_s} << 7;
        QTest::newRow("Escape on OK") << 4 << 2 << int(Qt::Key_Escape) << u"Tamam"_s << QStringList{u"Tamam"_s} << 1;
    }
    void shownForReal()
    {
        QFETCH(int, buttons);
        QFETCH(int, defaultButton);
        QFETCH(int, key);
        QFETCH(QString, focused);
        QFETCH(QStringList, tabOrder);
        QFETCH(int, result);

        os::ActionLog actions; // no real beep
        ShownMessage seen;
        // Must be armed before messageDialog, whose modal loop runs the timer callback.
        inspectWhenShown(&seen, Qt::Key(key));
        QCOMPARE(ui::messageDialog(u"Sepetteki ürünler silinsin mi ?"_s, ui::Confirmation, buttons, defaultButton),
                 result);
        QCOMPARE(seen.title, u"Soru"_s);
        QCOMPARE(seen.focused, focused);
        QCOMPARE(seen.captions, tabOrder);
        QCOMPARE(seen.pointSize, 15);
        QVERIFY(seen.hasIcon);
        const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
        // Passes when the x and y offsets from the screen centre add up to under 8 pixels.
        QVERIFY2((seen.centre - screenCentre).manhattanLength() < 8, "centred on the screen");
    }

    void fromWorkerThread()
    {
        testsupport::DialogAnswerer answerer;
        answerer.answerNext(ui::mrYes);
        // Atomic because the worker writes it while QTRY_COMPARE reads it on this thread.
        std::atomic<int> result{-1};
        std::thread worker([&] { result = ui::messageDialog(u"Devam ?"_s, ui::Confirmation, ui::YesNo, ui::No); });
        // QTRY_COMPARE spins this thread's event loop while polling, so the UI thread can show the
        // worker's request; join comes only once the result is in.
        QTRY_COMPARE(result.load(), int(ui::mrYes));
        worker.join();
        QCOMPARE(answerer.count(), 1);
        QVERIFY(!answerer.last().fromUiThread);  // a worker asked
        QVERIFY(answerer.lastShownOnUiThread()); // the window was still the UI thread's
    }

    void modalHook()
    {
        QDialog dialog;
        dialog.setObjectName(u"tarihsec"_s);
        {
            // Answers Accepted only for the dialog named tarihsec; nullopt leaves any other dialog
            // to run normally, and seen() lists the class names offered to the hook.
            testsupport::ModalAnswerer modal([](QDialog *d) -> std::optional<int> {
                return d->objectName() == u"tarihsec"_s ? std::optional<int>(QDialog::Accepted) : std::nullopt;
            });
            QCOMPARE(ui::execModal(&dialog), int(QDialog::Accepted));
            QCOMPARE(modal.seen(), QStringList{u"QDialog"_s});
            // A dialog answered by the hook is not left visible.
            QVERIFY(!dialog.isVisible());
        }
        // Without a hook the dialog runs for real.
        QTimer::singleShot(0, &dialog, [&dialog] {
            // Waits until exec has shown the dialog, then ends it with 5, which execModal must
            // hand back.
            if (QTest::qWaitFor([&] { return dialog.isVisible(); }))
                dialog.done(5);
        });
        QCOMPARE(ui::execModal(&dialog), 5);
    }

    void programSetup()
    {
        testsupport::DialogAnswerer answerer;
        // Any message raised during setup would be recorded by the answerer, so a count of zero
        // means none appeared.
        core::setupApplication(*qApp);
        QCOMPARE(answerer.count(), 0); // the built-in style applies without a complaint
        // Tahoma and MS Sans Serif, missing on Linux, come as the font closest
        // to Tahoma's widths, bold included: one that fits the windows' fixed
        // places as Tahoma would (DejaVu Sans would take 11-14 % more).
        const QString bold = u"Kullanıcı Adı: Tedarik Sürecinde"_s;
        for (const QString &family : {u"Tahoma"_s, u"MS Sans Serif"_s}) {
            QFont font(family);
            font.setPixelSize(13);
            // Both families resolve to the same substitute at 13 pixels.
            QCOMPARE(QFontInfo(font).family(), u"DejaVu Sans Condensed"_s);
            font.setBold(true);
            QVERIFY(QFontInfo(font).bold());
            QFont wide(u"DejaVu Sans"_s);
            wide.setPixelSize(13);
            wide.setBold(true);
            // The 0.92 factor requires the bold sample to be at least 8 % narrower than in bold
            // DejaVu Sans.
            QVERIFY(QFontMetricsF(font).horizontalAdvance(bold) < 0.92 * QFontMetricsF(wide).horizontalAdvance(bold));
        }
        // Both sides are lower-cased, so only the family name matters and not its capitalisation.
        QCOMPARE(QFont::substitute(u"Arial"_s).toLower(), u"Liberation Sans"_s.toLower());
        QCOMPARE(QFont::substitute(u"Courier New"_s).toLower(), u"Liberation Mono"_s.toLower());
    }
};

// Creates the QApplication the widget tests need and runs every private slot in declaration order.
QTEST_MAIN(TestMessageDialog)
#include "test_messagedialog.moc"
