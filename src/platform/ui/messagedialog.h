// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QDialog;

/// The Turkish message dialogs every window uses, and the test seams that
/// answer them (and any other modal window) without showing anything.
/// All routines may be called from any thread: a worker hands the dialog to
/// the user-interface thread and waits for the answer.
namespace ui {

/// Message kinds; the codes are those the callers pass.
enum MessageKind : int {
    Warning = 0,      ///< "Uyarı", exclamation sound
    Error = 1,        ///< "Hata", stop sound
    Information = 2,  ///< "Bilgi", asterisk sound
    Confirmation = 3, ///< "Soru", question sound
};

/// Button codes; a button set has bit n set for button code n.
enum Button : int {
    Yes = 0,
    No = 1,
    Ok = 2,
    Cancel = 3,
    Abort = 4,
    Retry = 5,
    Ignore = 6,
    All = 7,
    NoToAll = 8,
    YesToAll = 9,
    Help = 10,
    Close = 11,
};

/// A button set (bit n for button code n).
using ButtonSet = int;
constexpr ButtonSet buttonBit(Button b) { return 1 << b; }
constexpr ButtonSet YesNo = buttonBit(Yes) | buttonBit(No); // 3
constexpr ButtonSet OkOnly = buttonBit(Ok);                 // 4

/// Modal results, with the codes of the original platform.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
    mrClose = 11,
};

/// The caption of a kind ("Uyarı", "Hata", "Bilgi", "Soru").
QString kindCaption(int kind);
/// The Turkish caption of a button ("Evet", "Hayır", "Tamam", ...).
QString buttonCaption(int button);
/// The modal result a button gives (Help gives mrNone: it does not close).
int buttonResult(int button);

/// The message dialog routine: \a text under the kind's caption and icon with
/// the kind's sound, the buttons of \a buttons with Turkish captions, the
/// button \a defaultButton first in the tab order and focused (ignored when
/// not in the set). Returns the modal result of the pressed button (Yes: 6).
/// Closing the window gives the result of Cancel, else No, else OK.
int messageDialog(const QString &text, int kind, ButtonSet buttons, int defaultButton);

/// The platform's standard box (no sound, first button focused), e.g. the
/// warning "Lütfen kullanıcı adını giriniz !" with one OK button.
int standardBox(const QString &text, int kind, ButtonSet buttons = OkOnly);

/// The plain message box: the text under the application's title, one "Tamam".
void plainMessage(const QString &text);

/// The application's general error report: the error's text in a message box
/// under the application's title, with the error icon and one "Tamam".
void reportError(const QString &text);

/// The status line: a short note that needs no answer (where a file was
/// saved), shown by the handler the main window installs, which answers
/// whether it showed it; false, and nothing shown, when no window has a
/// status line.
using StatusHandler = std::function<bool(const QString &text)>;
void setStatusHandler(StatusHandler handler);
bool showStatus(const QString &text);

/// Font size (points) of every message dialog; 15 unless changed.
void setMessageFontSize(int pointSize);
int messageFontSize();

/// Which routine showed a message.
enum class MessageStyle { Routine, Standard, Plain, ErrorReport };

/// A message as it would be shown, for the answerer.
struct MessageRecord
{
    MessageStyle style = MessageStyle::Routine;
    int kind = -1;                ///< -1 for the plain box
    QString caption;              ///< window caption
    QString text;
    ButtonSet buttons = 0;
    QStringList buttonCaptions;   ///< in tab order
    QString focusedCaption;       ///< caption of the focused button
    int focusedButton = -1;       ///< code of the focused button
    bool fromUiThread = true;     ///< false when a worker asked for it
};

/// Test seam: while set, messages are built but not shown; the answerer gets
/// the record and returns the modal result. Runs on the user-interface thread.
using MessageAnswerer = std::function<int(const MessageRecord &)>;
void setMessageAnswerer(MessageAnswerer answerer);

/// Test seam for modal windows: called with each dialog run through
/// execModal() before it runs; a returned value is taken as the dialog's
/// result and the dialog is not run.
using ModalHook = std::function<std::optional<int>(QDialog *dialog)>;
void setModalHook(ModalHook hook);

/// Runs \a dialog modally (QDialog::exec), unless the modal hook answers it.
int execModal(QDialog *dialog);

/// Runs \a fn on the user-interface thread: directly when called there,
/// otherwise handed over and waited for. Without an application object it
/// runs in place.
void runOnUiThread(const std::function<void()> &fn);

} // namespace ui
