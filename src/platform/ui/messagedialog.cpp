// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "platform/ui/messagedialog.h"

#include "platform/os/system.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

#include <atomic>
#include <exception>

namespace ui {

namespace {

// Point size for each dialog as build creates it; it is atomic, so the store in setMessageFontSize
// and the load in build need no lock.
std::atomic<int> fontSize{15};
// Guards answerer and modalHook: readers copy the function under the lock and call the copy after
// releasing it, so a seam can be replaced or set again from inside a call without blocking on this
// non-recursive mutex.
QMutex seamMutex;
MessageAnswerer answerer;
ModalHook modalHook;

// Button codes run from 0 to 11, one bit each in a ButtonSet; build scans only these bits, so
// higher bits show nothing.
constexpr int buttonCount = 12;

// Closes with the given result on Escape and on the window's close button.
class MessageWindow : public QDialog
{
public:
    using QDialog::QDialog;
    // Result given by Escape and the close box; build sets it from the first of Cancel, No and Ok
    // in the set, and it stays mrCancel when none is there.
    int escapeResult = mrCancel;
    // Escape and the close box both end in reject, so they return escapeResult instead of
    // QDialog's Rejected code 0.
    void reject() override { done(escapeResult); }
};

// Any other kind gives -1, which show takes as no sound because it beeps only for codes of 0 or
// more.
int soundOf(int kind)
{
    switch (kind) {
    case Warning: return os::ExclamationSound;
    case Error: return os::StopSound;
    case Information: return os::AsteriskSound;
    case Confirmation: return os::QuestionSound;
    default: return -1;
    }
}

// Confirmation and any unknown nonnegative kind get the question icon; build calls this only when
// kind >= 0.
QStyle::StandardPixmap iconOf(int kind)
{
    switch (kind) {
    case Warning: return QStyle::SP_MessageBoxWarning;
    case Error: return QStyle::SP_MessageBoxCritical;
    case Information: return QStyle::SP_MessageBoxInformation;
    default: return QStyle::SP_MessageBoxQuestion;
    }
}

QString applicationTitle()
{
    const QString title = QGuiApplication::applicationDisplayName();
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

// window owns the dialog for as long as show needs it; record is filled from the widgets as built.
struct Built
{
    std::unique_ptr<MessageWindow> window;
    MessageRecord record;
};

// Builds the window; the record describes it as built (captions, tab order,
// focus), so an answered message is checked against the real thing.
Built build(MessageStyle style, const QString &text, int kind, ButtonSet buttons, int defaultButton)
{
    Built b;
    auto *w = new MessageWindow;
    b.window.reset(w);
    w->setObjectName(QStringLiteral("MessageDialog"));
    // Plain and ErrorReport boxes take the application's title, while Routine and Standard boxes
    // take the kind's caption, which is empty for kinds outside 0 to 3.
    w->setWindowTitle(style == MessageStyle::Plain || style == MessageStyle::ErrorReport ? applicationTitle()
                                                                                         : kindCaption(kind));
    // The font is set on the window before its children are created, so the labels and buttons
    // inherit that size.
    QFont font = w->font();
    font.setPointSize(fontSize.load());
    w->setFont(font);

    auto *outer = new QVBoxLayout(w);
    outer->setContentsMargins(16, 16, 16, 12);
    outer->setSpacing(14);
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    // Kind -1, the plain box, gets no icon.
    if (kind >= 0) {
        auto *icon = new QLabel(w);
        icon->setObjectName(QStringLiteral("Image"));
        icon->setPixmap(w->style()->standardIcon(iconOf(kind), nullptr, w).pixmap(32, 32));
        icon->setAlignment(Qt::AlignTop);
        row->addWidget(icon);
    }
    QString shown = text;
    // CRLF is replaced before lone CR, so "a\r\nb" becomes one line break rather than two.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    auto *message = new QLabel(shown, w);
    message->setObjectName(QStringLiteral("Message"));
    // Plain text keeps markup-like input such as "<b>" from being read as rich text.
    message->setTextFormat(Qt::PlainText);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message->setMinimumWidth(220);
    message->setMaximumWidth(760);
    // Only texts over 90 characters wrap; shorter ones stay on one line and can widen the label up
    // to 760 pixels.
    message->setWordWrap(shown.size() > 90);
    row->addWidget(message, 1);
    outer->addLayout(row);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    QList<QPushButton *> shownButtons;
    QList<int> codes;
    // Buttons are laid out in ascending code order: with YesNo, Yes is always left of No,
    // whichever is the default.
    for (int code = 0; code < buttonCount; ++code) {
        if (!(buttons & (1 << code)))
            continue;
        auto *button = new QPushButton(buttonCaption(code), w);
        button->setObjectName(QStringLiteral("Button%1").arg(code));
        button->setAutoDefault(true);
        button->setMinimumWidth(90);
        const int result = buttonResult(code);
        // Help gives mrNone, so its button is shown but not connected, and pressing it leaves the
        // window open.
        if (result != mrNone)
            QObject::connect(button, &QPushButton::clicked, w, [w, result] { w->done(result); });
        buttonRow->addWidget(button);
        shownButtons << button;
        codes << code;
    }
    buttonRow->addStretch();
    outer->addLayout(buttonRow);

    // With YesNo the escape result becomes mrNo, and with OkOnly it becomes mrOk.
    for (const int escape : {int(Cancel), int(No), int(Ok)}) {
        if (codes.contains(escape)) {
            w->escapeResult = buttonResult(escape);
            break;
        }
    }

    // The default button goes first in the tab order and takes the focus.
    QList<int> order;
    // order holds indexes into shownButtons and codes, not button codes. Example: YesNo with
    // default No gives codes [0,1] and order [1,0]. A default outside the set adds nothing, so the
    // first shown button leads.
    if (codes.contains(defaultButton))
        order << int(codes.indexOf(defaultButton));
    for (int i = 0; i < codes.size(); ++i) {
        if (!order.contains(i))
            order << i;
    }
    // Chains consecutive tab stops, so Tab walks the buttons in order.
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(shownButtons[order[i - 1]], shownButtons[order[i]]);
    // Empty when the set has no bit from 0 to 11; then no button is default and
    // record.focusedButton stays -1.
    if (!order.isEmpty()) {
        QPushButton *first = shownButtons[order.first()];
        first->setDefault(true);
        first->setFocus(Qt::OtherFocusReason);
        // Focusing the window hands the focus on to the default button.
        w->setFocusProxy(first);
    }

    b.record.style = style;
    b.record.kind = kind;
    b.record.caption = w->windowTitle();
    // The record keeps the caller's text, before line endings are normalised.
    b.record.text = text;
    b.record.buttons = buttons;
    for (int i : std::as_const(order))
        b.record.buttonCaptions << shownButtons[i]->text();
    if (!order.isEmpty()) {
        b.record.focusedButton = codes[order.first()];
        b.record.focusedCaption = shownButtons[order.first()]->text();
    }

    // adjustSize runs before frameGeometry is read, so the window is centred using its laid-out
    // size. Without a primary screen the window keeps its position.
    w->adjustSize();
    QScreen *screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame = w->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        w->move(frame.topLeft());
    }
    return b;
}

int show(MessageStyle style, const QString &text, int kind, ButtonSet buttons, int defaultButton, int sound)
{
    // Computed on the caller's thread before the hand-over, because inside the lambda the thread
    // is always the UI thread; no application object counts as the UI thread.
    const bool fromUi = !QCoreApplication::instance()
        || QThread::currentThread() == QCoreApplication::instance()->thread();
    // Captured by reference; runOnUiThread returns only after the lambda has run, so the value
    // written there is visible here.
    int result = mrNone;
    runOnUiThread([&] {
        // Built inside the lambda so the widgets are created on the UI thread.
        Built b = build(style, text, kind, buttons, defaultButton);
        b.record.fromUiThread = fromUi;
        // The sound plays before the answerer is consulted, so it plays even when nothing is
        // shown.
        if (sound >= 0)
            os::beep(sound);
        MessageAnswerer answer;
        {
            QMutexLocker lock(&seamMutex);
            answer = answerer;
        }
        // An answerer's result is returned as is and the window is never shown. Otherwise
        // execModal lets the modal hook answer too. The window is destroyed when b goes out of
        // scope at the end of the lambda.
        result = answer ? answer(b.record) : execModal(b.window.get());
    });
    return result;
}

} // namespace

// Empty for any code outside 0 to 3, including -1.
QString kindCaption(int kind)
{
    switch (kind) {
    case Warning: return QStringLiteral("Uyarı");
    case Error: return QStringLiteral("Hata");
    case Information: return QStringLiteral("Bilgi");
    case Confirmation: return QStringLiteral("Soru");
    default: return {};
    }
}

QString buttonCaption(int button)
{
    switch (button) {
    case Yes: return QStringLiteral("Evet");
    case No: return QStringLiteral("Hayır");
    case Ok: return QStringLiteral("Tamam");
    case Cancel: return QStringLiteral("Vazgeç");
    case Abort: return QStringLiteral("İptal");
    case Retry: return QStringLiteral("Tekrar");
    case Ignore: return QStringLiteral("Atla");
    case All: return QStringLiteral("Tümü");
    case NoToAll: return QStringLiteral("Tümüne Hayır");
    case YesToAll: return QStringLiteral("Tümüne Evet");
    case Help: return QStringLiteral("Yardım");
    case Close: return QStringLiteral("Kapat");
    default: return {};
    }
}

// Help and unknown codes give mrNone.
int buttonResult(int button)
{
    switch (button) {
    case Yes: return mrYes;
    case No: return mrNo;
    case Ok: return mrOk;
    case Cancel: return mrCancel;
    case Abort: return mrAbort;
    case Retry: return mrRetry;
    case Ignore: return mrIgnore;
    case All: return mrAll;
    case NoToAll: return mrNoToAll;
    case YesToAll: return mrYesToAll;
    case Close: return mrClose;
    default: return mrNone;
    }
}

int messageDialog(const QString &text, int kind, ButtonSet buttons, int defaultButton)
{
    return show(MessageStyle::Routine, text, kind, buttons, defaultButton, soundOf(kind));
}

int standardBox(const QString &text, int kind, ButtonSet buttons)
{
    // Ok is focused when present, else Yes; when neither is in the set, the first shown button is
    // focused.
    const int preferred = (buttons & buttonBit(Ok)) ? Ok : Yes;
    return show(MessageStyle::Standard, text, kind, buttons, preferred, -1);
}

void plainMessage(const QString &text)
{
    // Kind -1 gives no icon, and -1 as the sound gives silence.
    show(MessageStyle::Plain, text, -1, OkOnly, Ok, -1);
}

void reportError(const QString &text)
{
    show(MessageStyle::ErrorReport, text, Error, OkOnly, Ok, os::StopSound);
}

namespace {

StatusHandler &statusHandler()
{
    // Function-local static, created on first use.
    static StatusHandler handler;
    return handler;
}

} // namespace

void setStatusHandler(StatusHandler handler)
{
    statusHandler() = std::move(handler);
}

bool showStatus(const QString &text)
{
    bool shown = false;
    // The handler runs on the UI thread; with no handler set, the result is false.
    runOnUiThread([&text, &shown] { shown = statusHandler() && statusHandler()(text); });
    return shown;
}

void setMessageFontSize(int pointSize)
{
    // The value is not checked here; build passes it to setPointSize as it is.
    fontSize.store(pointSize);
}

int messageFontSize()
{
    return fontSize.load();
}

void setMessageAnswerer(MessageAnswerer a)
{
    QMutexLocker lock(&seamMutex);
    answerer = std::move(a);
}

void setModalHook(ModalHook hook)
{
    QMutexLocker lock(&seamMutex);
    modalHook = std::move(hook);
}

int execModal(QDialog *dialog)
{
    // The hook is copied under the lock and called after it is released, so the hook may itself
    // set seams.
    ModalHook hook;
    {
        QMutexLocker lock(&seamMutex);
        hook = modalHook;
    }
    if (hook) {
        // A nullopt answer falls through to exec. A value is also stored as the dialog's result,
        // so result() agrees with the return value.
        if (const std::optional<int> answer = hook(dialog)) {
            dialog->setResult(*answer);
            return *answer;
        }
    }
    return dialog->exec();
}

void runOnUiThread(const std::function<void()> &fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    // On the UI thread or without an application the function runs inline, so a nested call never
    // waits on its own thread.
    if (!app || QThread::currentThread() == app->thread()) {
        fn();
        return;
    }
    // Exceptions thrown on the UI thread are caught there and rethrown in the caller, since they
    // cannot cross the queued call.
    std::exception_ptr failure;
    // The blocking connection makes the caller wait until fn has run, so references captured by fn
    // stay valid.
    QMetaObject::invokeMethod(
        app,
        [&] {
            try {
                fn();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace ui
