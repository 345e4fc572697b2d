// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "core/beklesinu.h"
#include "core/utils.h"
#include "platform/rpc/connection.h"
#include "platform/rpc/error.h"
#include "support/dialogs.h"
#include "support/network.h"

#include <QApplication>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <stdexcept>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Events from any thread, in the order they happened.
class Journal
{
public:
    // Appends under the mutex, so entries from the worker and from the UI thread never interleave
    // mid-append and keep the order in which each thread took the lock.
    void add(const QString &event)
    {
        QMutexLocker lock(&m_mutex);
        m_events << event;
    }
    QStringList events() const
    {
        QMutexLocker lock(&m_mutex);
        // Returns a copy made under the lock, so a test can inspect it while the worker is still
        // adding.
        return m_events;
    }

private:
    // Mutable so that the const events() can still lock it.
    mutable QMutex m_mutex;
    QStringList m_events;
};

// Compares against the application object's thread, which these tests treat as the UI thread; it
// needs qApp, which QTEST_MAIN creates.
bool onUiThread()
{
    return QThread::currentThread() == qApp->thread();
}

} // namespace

class TestBackground : public QObject
{
    Q_OBJECT

private slots:
    // Clears the retry-wait hook after every test, because the recorder that openWithRetry
    // installs captures that test's locals by reference.
    void cleanup() { SetOpenRetryWait({}); }

    // Checks that the work runs on a worker and the continuation runs on the UI thread exactly
    // once. The continuation must come after the work and after Await has returned, and no message
    // may be shown.
    void continuationAfterWork()
    {
        testsupport::DialogAnswerer answerer;
        auto journal = std::make_shared<Journal>();
        // The journal is shared by value, so it lives on for whichever lambda ends last, on
        // whatever thread that is.
        RunInBackground([journal] { journal->add(onUiThread() ? u"work on ui"_s : u"work"_s); })
            ->Await([journal] { journal->add(onUiThread() ? u"continuation"_s : u"continuation off ui"_s); });
        journal->add(u"awaited"_s);
        QTRY_VERIFY(journal->events().contains(u"continuation"_s));
        // Pumps the loop once more, so that a duplicate continuation posted behind the first one
        // would run and be counted.
        QCoreApplication::processEvents(); // a second run would be queued by now
        const QStringList events = journal->events();
        QCOMPARE(events.count(u"continuation"_s), 1);
        QVERIFY(events.indexOf(u"work"_s) >= 0);
        QVERIFY(events.indexOf(u"work"_s) < events.indexOf(u"continuation"_s));
        // "awaited" is logged right after Await returns, so it coming first shows Await itself
        // does not run the continuation.
        QVERIFY(events.indexOf(u"awaited"_s) < events.indexOf(u"continuation"_s));
        QCOMPARE(answerer.count(), 0);
    }

    void neverInsideAwait()
    {
        // The work is over before Await returns; the continuation still waits
        // for the message loop.
        QSemaphore workDone;
        bool ran = false;
        RunInBackground([&workDone] { workDone.release(); })->Await([&ran] { ran = true; });
        // Blocks for up to five seconds until the work has run on the worker.
        QVERIFY(workDone.tryAcquire(1, 5000));
        // The worker is done with everything it does after the work too: a
        // wrong implementation would have run the continuation there by now.
        QVERIFY(WaitForBackgroundWork(5000));
        // Nothing has pumped events since Await, so the continuation cannot have run yet;
        // QTRY_VERIFY then pumps the loop until it does.
        QVERIFY(!ran);
        QTRY_VERIFY(ran);
    }

    // Kind 0 throws an rpc::Error, kind 1 a standard exception and kind 2 an int. The text column
    // is what the error report must show; for the int, which carries no text, it is a fixed
    // message.
    void errorAfterContinuation_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("remote error") << 0 << u"Sunucuda hata: stok bulunamadı"_s;
        QTest::newRow("standard exception") << 1 << u"bad_alloc gibi"_s;
        QTest::newRow("anything thrown") << 2 << u"Beklenmeyen bir hata oluştu !"_s;
    }
    void errorAfterContinuation()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        testsupport::DialogAnswerer answerer;
        auto journal = std::make_shared<Journal>();
        // -1 means the continuation never ran; 0 means no report had been shown when it did.
        int messagesInContinuation = -1;
        int continuations = 0;
        RunInBackground([journal, kind, text] {
            journal->add(u"work"_s);
            if (kind == 0)
                throw rpc::Error(u"EDatabaseError"_s, text);
            if (kind == 1)
                throw std::runtime_error(text.toStdString());
            throw 7;
            // Never reached: the final compare against a one-entry journal shows that the throw
            // ended the work.
            journal->add(u"after the error"_s);
        })->Await([&] {
            ++continuations;
            messagesInContinuation = answerer.count();
        });
        // Pumps events until the report appears, then checks that the continuation ran once,
        // before it.
        QTRY_COMPARE(answerer.count(), 1);
        QCOMPARE(continuations, 1);
        QCOMPARE(messagesInContinuation, 0); // the report comes after the continuation
        QCOMPARE(answerer.last().text, text);
        QCOMPARE(answerer.last().style, ui::MessageStyle::ErrorReport);
        QCOMPARE(journal->events(), QStringList{u"work"_s});
    }

    void continuationThatThrowsIsReported()
    {
        testsupport::DialogAnswerer answerer;
        // An exception thrown by the continuation itself is also shown as a message.
        RunInBackground([] {})->Await([] { throw rpc::Error(u"Bağlantı koptu"_s); });
        QTRY_COMPARE(answerer.count(), 1);
        QCOMPARE(answerer.last().text, u"Bağlantı koptu"_s);
    }

    // RunOnMainThread, called from a plain std::thread, runs its lambda on the UI thread and
    // rethrows that lambda's exception on the caller's thread.
    void handOverFromWorker()
    {
        int value = 0;
        bool ranOnUi = false;
        bool sawValue = false;
        bool rethrown = false;
        std::thread worker([&] {
            RunOnMainThread([&] {
                ranOnUi = onUiThread();
                value = 42;
            });
            sawValue = value == 42; // the hand-over has finished when it returns
            try {
                RunOnMainThread([] { throw rpc::Error(u"x"_s); });
            } catch (const rpc::Error &) {
                rethrown = true;
            }
        });
        // The main thread pumps events here instead of joining first, because the worker waits for
        // the UI thread to run each hand-over.
        QTRY_VERIFY(rethrown);
        worker.join();
        QVERIFY(ranOnUi);
        QVERIFY(sawValue);

        bool direct = false;
        RunOnMainThread([&] { direct = onUiThread(); });
        QVERIFY(direct); // on the UI thread it runs at once
    }

    // Covers every pair of message on or off and calling from the UI thread or from a worker.
    void openWithRetry_data()
    {
        QTest::addColumn<int>("showMessage");
        QTest::addColumn<bool>("fromWorker");
        QTest::newRow("message on, ui thread") << 1 << false;
        QTest::newRow("message off, ui thread") << 0 << false;
        QTest::newRow("message on, worker") << 1 << true;
        QTest::newRow("message off, worker") << 0 << true;
    }
    void openWithRetry()
    {
        QFETCH(int, showMessage);
        QFETCH(bool, fromWorker);
        testsupport::DialogAnswerer answerer;
        QList<int> messagesAtEachWait;
        QMutex mutex;
        // The hook is called at each wait between attempts and records how many messages were
        // shown by then. The mutex guards the list, since the wait may happen on the worker.
        SetOpenRetryWait([&](int) {
            QMutexLocker lock(&mutex);
            messagesAtEachWait << answerer.count();
        });

        auto connection = std::make_shared<rpc::Connection>();
        connection->setParam(u"HostName"_s, u"127.0.0.1"_s);
        // A loopback port with nothing listening, so every attempt to open fails.
        connection->setParam(u"Port"_s, QString::number(testsupport::closedLoopbackPort()));
        connection->setParam(u"ConnectTimeout"_s, u"2000"_s);

        // Shared, so the background work can store the result while the UI thread polls
        // has_value().
        auto opened = std::make_shared<std::optional<bool>>();
        if (fromWorker) {
            RunInBackground([connection, opened, showMessage] { *opened = OpenWithRetry(*connection, showMessage); })
                ->Await([] {});
            // A generous limit, so all the attempts can fail before the result is checked.
            QTRY_VERIFY_WITH_TIMEOUT(opened->has_value(), 30000);
        } else {
            *opened = OpenWithRetry(*connection, showMessage);
        }
        QCOMPARE(opened->value(), false);
        QVERIFY(!connection->isOpen());
        // Eleven waits, each with zero messages, means the one message comes only after the last
        // attempt.
        QCOMPARE(messagesAtEachWait, QList<int>(11, 0)); // eleven attempts, no message before the last wait
        QCOMPARE(answerer.count(), showMessage == 1 ? 1 : 0);
        if (showMessage == 1) {
            const ui::MessageRecord m = answerer.last();
            QCOMPARE(m.text, u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_s);
            QCOMPARE(m.caption, u"Hata"_s);
            QCOMPARE(m.buttonCaptions, QStringList{u"Tamam"_s});
            // fromUiThread records the thread that asked for the message; lastShownOnUiThread
            // shows the dialog itself always appears on the UI thread.
            QCOMPARE(m.fromUiThread, !fromWorker);
            QVERIFY(answerer.lastShownOnUiThread());
        }
    }
};

QTEST_MAIN(TestBackground)
#include "test_background.moc"
