// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include "platform/ui/messagedialog.h"

#include <QList>
#include <QMutex>
#include <QStringList>

#include <functional>
#include <optional>

class QDialog;

namespace testsupport {

/// Answers every message dialog while it lives: records what would have been
/// shown and returns the next queued answer, or the focused button's result
/// (as if the user pressed Enter) when none is queued.
class DialogAnswerer
{
public:
    DialogAnswerer();
    ~DialogAnswerer();
    DialogAnswerer(const DialogAnswerer &) = delete;
    DialogAnswerer &operator=(const DialogAnswerer &) = delete;

    /// Queues a modal result (ui::mrYes, ui::mrNo, ...) for the next message.
    void answerNext(int modalResult);

    QList<ui::MessageRecord> messages() const;
    int count() const;
    /// The last message; a default record when none was shown.
    ui::MessageRecord last() const;
    /// The texts of every message, in order.
    QStringList texts() const;
    /// Whether the last message was shown on the user-interface thread, where
    /// every window must be, whoever asked for it.
    bool lastShownOnUiThread() const;
    void clear();

private:
    int answer(const ui::MessageRecord &record);

    mutable QMutex m_mutex;
    QList<ui::MessageRecord> m_messages;
    QList<bool> m_shownOnUiThread;
    QList<int> m_answers;
};

/// Answers modal windows run through ui::execModal while it lives. The
/// handler gets each dialog (filled and ready, not shown) and returns its
/// result, or std::nullopt to let it run for real. Without a handler every
/// dialog is rejected. Remembers the class names of the dialogs it saw.
class ModalAnswerer
{
public:
    using Handler = std::function<std::optional<int>(QDialog *dialog)>;

    explicit ModalAnswerer(Handler handler = {});
    ~ModalAnswerer();
    ModalAnswerer(const ModalAnswerer &) = delete;
    ModalAnswerer &operator=(const ModalAnswerer &) = delete;

    void setHandler(Handler handler);
    QStringList seen() const;
    /// Forgets the dialogs seen so far (e.g. the opening announcements of a
    /// window's start-up).
    void clearSeen();

private:
    std::optional<int> answer(QDialog *dialog);

    mutable QMutex m_mutex;
    Handler m_handler;
    QStringList m_seen;
};

} // namespace testsupport
