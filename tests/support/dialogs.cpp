// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "support/dialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QMutexLocker>
#include <QThread>

namespace testsupport {

DialogAnswerer::DialogAnswerer()
{
    // The hook captures this, so the destructor clears it again; while it is set, each message
    // reaches answer() with the record of what would have been shown.
    ui::setMessageAnswerer([this](const ui::MessageRecord &record) { return answer(record); });
}

DialogAnswerer::~DialogAnswerer()
{
    ui::setMessageAnswerer({});
}

int DialogAnswerer::answer(const ui::MessageRecord &record)
{
    // answer() can run on any thread, as m_shownOnUiThread records, so every member that touches
    // the lists takes the same mutex.
    QMutexLocker lock(&m_mutex);
    m_messages.append(record);
    // This list grows in step with m_messages, one flag per message. The flag is false when no
    // QCoreApplication exists.
    m_shownOnUiThread.append(QCoreApplication::instance()
                             && QThread::currentThread() == QCoreApplication::instance()->thread());
    // Queued answers are used first in, first out, one per message. For example, answerNext(mrYes)
    // then answerNext(mrNo) gives mrYes to the first message, mrNo to the second, and the fallback
    // below to the third.
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    // With nothing queued, a non-negative focusedButton gives that button's result. Otherwise the
    // answer is ui::mrOk.
    return record.focusedButton >= 0 ? ui::buttonResult(record.focusedButton) : int(ui::mrOk);
}

void DialogAnswerer::answerNext(int modalResult)
{
    QMutexLocker lock(&m_mutex);
    m_answers.append(modalResult);
}

QList<ui::MessageRecord> DialogAnswerer::messages() const
{
    QMutexLocker lock(&m_mutex);
    return m_messages;
}

int DialogAnswerer::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_messages.size());
}

ui::MessageRecord DialogAnswerer::last() const
{
    QMutexLocker lock(&m_mutex);
    return m_messages.isEmpty() ? ui::MessageRecord{} : m_messages.last();
}

QStringList DialogAnswerer::texts() const
{
    QMutexLocker lock(&m_mutex);
    QStringList out;
    for (const auto &m : m_messages)
        out << m.text;
    return out;
}

bool DialogAnswerer::lastShownOnUiThread() const
{
    QMutexLocker lock(&m_mutex);
    // This is false when no message has been recorded.
    return !m_shownOnUiThread.isEmpty() && m_shownOnUiThread.last();
}

void DialogAnswerer::clear()
{
    QMutexLocker lock(&m_mutex);
    m_messages.clear();
    m_shownOnUiThread.clear();
    // Queued answers are dropped too, so answers left over from before clear() cannot reach later
    // messages.
    m_answers.clear();
}

ModalAnswerer::ModalAnswerer(Handler handler)
    : m_handler(std::move(handler))
{
    ui::setModalHook([this](QDialog *dialog) { return answer(dialog); });
}

ModalAnswerer::~ModalAnswerer()
{
    ui::setModalHook({});
}

void ModalAnswerer::setHandler(Handler handler)
{
    QMutexLocker lock(&m_mutex);
    m_handler = std::move(handler);
}

QStringList ModalAnswerer::seen() const
{
    QMutexLocker lock(&m_mutex);
    return m_seen;
}

void ModalAnswerer::clearSeen()
{
    QMutexLocker lock(&m_mutex);
    m_seen.clear();
}

std::optional<int> ModalAnswerer::answer(QDialog *dialog)
{
    Handler handler;
    {
        // The handler is copied under the lock and called after it is released. This lets a
        // handler call setHandler() or seen() without blocking on the non-recursive mutex it would
        // otherwise still hold.
        QMutexLocker lock(&m_mutex);
        // The name comes from the dialog's meta-object, not from the static type QDialog.
        m_seen << QString::fromLatin1(dialog->metaObject()->className());
        handler = m_handler;
    }
    // With no handler set, every dialog is rejected rather than run.
    if (!handler)
        return int(QDialog::Rejected);
    return handler(dialog);
}

} // namespace testsupport
