// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "core/Dalmiro.h"
#include "platform/ui/gifanimator.h"
#include "platform/ui/moneybox.h"
#include "platform/ui/pictures.h"
#include "platform/ui/scrollingtext.h"
#include "platform/ui/shadowlabel.h"
#include "platform/ui/style.h"
#include "screenshot/screenshots.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QFile>
#include <QMovie>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using ui::MoneyBox;
using ui::ScrollingText;
using ui::ShadowLabel;

namespace {

// Returns the smallest rectangle that covers every pixel for which match is true, by uniting a 1x1
// rectangle per hit. r starts as a null QRect, so the first hit becomes the bounds. When no pixel
// matches, the result stays null, and the tests read that as "this colour is absent". Each call
// scans all width × height pixels.
QRect boundsOf(const QImage &img, const std::function<bool(QRgb)> &match)
{
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (match(img.pixel(x, y)))
                r |= QRect(x, y, 1, 1);
    return r;
}

} // namespace

// Qt Test runs these private slots in the order they are declared here, so
// standardDialogsInTurkish runs first even though it is defined last. Each slot ending in _data
// builds the table for the slot of the same name without the suffix. That slot then runs once per
// row and reads the columns with QFETCH.
class TestUiWidgets : public QObject
{
    Q_OBJECT

private slots:
    void standardDialogsInTurkish();
    void moneyFormat_data();
    void moneyFormat();
    void moneyParse_data();
    void moneyParse();
    void moneyBoxEditing_data();
    void moneyBoxEditing();
    void moneyBoxRangeAndSignals();

    void scrollingTextItems();
    void scrollingTextAdvancesAndWraps();
    void scrollingTextPaintsHtmlColour();

    void shadowLabelShadowSide_data();
    void shadowLabelShadowSide();

    void busyIndicatorStartsAndStops();
    void gifAnimatorLoadsData();

    void styleApplies();
    void missingStyleReportsFalse();

    void picturesLoad_data();
    void picturesLoad();
    void statusPictures();
    void screenshotRegistry();
};

void TestUiWidgets::moneyFormat_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    // Judging by the rows, '0' is a digit that is always written and '#' is an optional one:
    // "##00" pads 5 to "05,00", while "0.##" writes 2.5 as "2.5" with no trailing zero.
    const QString grid = QStringLiteral("#,###,##0.00");
    // The part after ';' is the negative section, so -12.5 becomes "-12,50 TL". A leading ',' is
    // enough to turn on grouping: 1000000 becomes "1.000.000,00 TL".
    const QString tl = QStringLiteral(",0.00 TL;-,0.00 TL");
    QTest::newRow("tr grouped") << "tr_TR" << grid << 1234.5 << "1.234,50";
    QTest::newRow("C grouped") << "C" << grid << 1234.5 << "1,234.50";
    QTest::newRow("tr zero") << "tr_TR" << grid << 0.0 << "0,00";
    QTest::newRow("tr millions negative") << "tr_TR" << grid << -1234567.891 << "-1.234.567,89";
    QTest::newRow("tr tiny negative is zero") << "tr_TR" << grid << -0.001 << "0,00";
    QTest::newRow("tr half rounds up") << "tr_TR" << grid << 0.125 << "0,13";
    QTest::newRow("tr binary below half") << "tr_TR" << grid << 2.675 << "2,67";
    QTest::newRow("tr TL positive") << "tr_TR" << tl << 1000000.0 << "1.000.000,00 TL";
    QTest::newRow("tr TL negative section") << "tr_TR" << tl << -12.5 << "-12,50 TL";
    // 99.999 rounded to two decimals carries into the integer part, giving "100.00 TL".
    QTest::newRow("C TL") << "C" << tl << 99.999 << "100.00 TL";
    QTest::newRow("two integer digits") << "tr_TR" << QStringLiteral("#,###,##00.00") << 5.0 << "05,00";
    QTest::newRow("optional decimals") << "C" << QStringLiteral("0.##") << 2.5 << "2.5";
    // NaN has no digits to show and is expected to format as zero.
    QTest::newRow("not a number") << "tr_TR" << grid << qQNaN() << "0,00";
}

void TestUiWidgets::moneyFormat()
{
    QFETCH(QString, locale);
    QFETCH(QString, format);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(MoneyBox::formatValue(value, format, QLocale(locale)), expected);
}

// Each row gives the text, whether parseValue should accept it, and the value it must return.
// Rejected text returns 0.0. For tr_TR ',' is the decimal mark and '.' only groups thousands, so
// "12.5" is rejected while "1.234,50" and "1.234,50 TL" (with the unit) are accepted. A leading
// ",5" reads as 0.5. A lone "-", an empty string, letters and a second decimal mark are all
// rejected.
void TestUiWidgets::moneyParse_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");

    QTest::newRow("tr plain") << "tr_TR" << "1234,5" << true << 1234.5;
    QTest::newRow("tr grouped") << "tr_TR" << "1.234,50" << true << 1234.5;
    QTest::newRow("tr with unit") << "tr_TR" << "1.234,50 TL" << true << 1234.5;
    QTest::newRow("tr negative") << "tr_TR" << "-3,25" << true << -3.25;
    QTest::newRow("tr only decimals") << "tr_TR" << ",5" << true << 0.5;
    QTest::newRow("tr dot is not decimal") << "tr_TR" << "12.5" << false << 0.0;
    QTest::newRow("tr two decimal separators") << "tr_TR" << "1,2,3" << false << 0.0;
    QTest::newRow("C grouped") << "C" << "1,234.5" << true << 1234.5;
    QTest::newRow("C plain") << "C" << "1234.5" << true << 1234.5;
    QTest::newRow("C turkish text") << "C" << "1.234,5" << false << 0.0;
    QTest::newRow("letters") << "tr_TR" << "abc" << false << 0.0;
    QTest::newRow("empty") << "tr_TR" << "" << false << 0.0;
    QTest::newRow("minus only") << "tr_TR" << "-" << false << 0.0;
}

void TestUiWidgets::moneyParse()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    // parsed starts as the opposite of the expected flag, so the check after the call fails if
    // parseValue never writes it.
    bool parsed = !ok;
    QCOMPARE(MoneyBox::parseValue(text, QLocale(locale), &parsed), value);
    QCOMPARE(parsed, ok);
}

// typed is sent as single keystrokes. value is what value() returns while the box still has focus.
// shown is the formatted text after focus moves away. Keys the box cannot use are dropped as they
// are typed: letters, a third decimal (1,239 → 1.23) and a second separator (1,2,3 → 1,23). For
// tr_TR a '.' typed on the keypad is turned into ','.
void TestUiWidgets::moneyBoxEditing_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");

    QTest::newRow("tr comma") << "tr_TR" << "1234,5" << 1234.5 << "1.234,50";
    QTest::newRow("tr keypad dot becomes comma") << "tr_TR" << "12.75" << 12.75 << "12,75";
    QTest::newRow("C dot") << "C" << "1234.5" << 1234.5 << "1,234.50";
    QTest::newRow("letters ignored") << "C" << "1a2b" << 12.0 << "12.00";
    QTest::newRow("third decimal ignored") << "tr_TR" << "1,239" << 1.23 << "1,23";
    QTest::newRow("second separator ignored") << "tr_TR" << "1,2,3" << 1.23 << "1,23";
}

void TestUiWidgets::moneyBoxEditing()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(double, value);
    QFETCH(QString, shown);

    // The second line edit gives focus somewhere to go; the formatted text in shown only appears
    // once the box loses focus.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *box = new MoneyBox;
    auto *other = new QLineEdit;
    box->setLocale(QLocale(locale));
    layout->addWidget(box);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    // Key clicks and focus changes only reach a widget in the active window, so the test waits for
    // activation before typing.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // Only the horizontal bits of the alignment are compared, so vertical alignment flags do not
    // affect the check.
    QCOMPARE(box->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    QTest::keyClicks(box, typed);
    // The value is already the filtered number while typing, before any reformatting when focus
    // leaves.
    QCOMPARE(box->value(), value);
    other->setFocus();
    QTRY_VERIFY(!box->hasFocus());
    QCOMPARE(box->text(), shown);
    QCOMPARE(box->value(), value);
}

// Runs one box through its display states. Unfocused, it shows the full display format with its "
// TL" unit. Focused, it shows bare edit text. Return clamps the value to the range. Read-only
// boxes keep the display text even when they have focus.
void TestUiWidgets::moneyBoxRangeAndSignals()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *box = new MoneyBox;
    auto *other = new QLineEdit;
    box->setLocale(QLocale(QStringLiteral("tr_TR")));
    box->setDisplayFormat(QStringLiteral(",0.00 TL;-,0.00 TL"));
    box->setRange(0, 100);
    layout->addWidget(box);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Focus starts on the other field so that setValue below produces the unfocused display text,
    // not the edit text.
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());

    box->setValue(12.5);
    QCOMPARE(box->text(), QStringLiteral("12,50 TL"));

    // The spy is attached before typing, so it counts only releases from these keystrokes.
    QSignalSpy released(box, &MoneyBox::keyReleased);
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    QCOMPARE(box->text(), QStringLiteral("12,50"));
    // A minus cannot be typed when the range has no negatives; the value is
    // clamped to the range when editing ends.
    QTest::keyClicks(box, QStringLiteral("-150"));
    // With the range 0–100 the '-' is dropped, leaving 150. The value can sit above the maximum
    // until editing ends.
    QCOMPARE(box->value(), 150.0);
    // At least the three digit keys must have produced keyReleased; the check does not fix whether
    // the rejected '-' counts too.
    QVERIFY(released.count() >= 3);
    QTest::keyClick(box, Qt::Key_Return);
    // Return ends editing, and 150 is clamped to the maximum of 100.
    QCOMPARE(box->value(), 100.0);
    other->setFocus();
    QTRY_VERIFY(!box->hasFocus());
    QCOMPARE(box->text(), QStringLiteral("100,00 TL"));

    // Text that cannot be read counts as 0, and so does an emptied box.
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    // The test expects that, after this single Backspace, the box holds text value() cannot read.
    QTest::keyClick(box, Qt::Key_Backspace);
    // ok starts true so the check below proves value() clears it, not just leaves it alone.
    bool ok = true;
    QCOMPARE(box->value(&ok), 0.0);
    QVERIFY(!ok);

    // Read-only boxes keep their display text on focus.
    box->setReadOnly(true);
    // Focus leaves first, so setValue writes the display text "7,00 TL". Refocusing must then keep
    // that text, because the box is read-only.
    other->setFocus();
    box->setValue(7);
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    QCOMPARE(box->text(), QStringLiteral("7,00 TL"));
}

// Items added without a style are HTML; the explicit Plain item shows its tags literally, which
// makes it wider. After setItemSpacing(5), contentWidth is both widths plus 10, that is 5 for each
// of the two items. clear() removes every item and brings contentWidth to 0, but the band keeps
// running (isActive stays true).
void TestUiWidgets::scrollingTextItems()
{
    ScrollingText band;
    const QString html = QStringLiteral("<b>Kampanya</b> <font color=\"#ff0000\">%20</font>");
    band.addItem(html);
    band.addItem(html, ScrollingText::ItemStyle::Plain);
    QCOMPARE(band.count(), 2);
    QCOMPARE(band.itemText(0), html);
    QCOMPARE(band.itemStyle(0), ScrollingText::ItemStyle::Html);
    QCOMPARE(band.itemStyle(1), ScrollingText::ItemStyle::Plain);
    // Markup is read in HTML mode and shown literally in plain mode.
    QVERIFY(band.itemWidth(0) > 0);
    QVERIFY(band.itemWidth(1) > band.itemWidth(0));
    band.setItemSpacing(5);
    QCOMPARE(band.contentWidth(), band.itemWidth(0) + band.itemWidth(1) + 10);

    band.start();
    band.clear();
    QCOMPARE(band.count(), 0);
    QCOMPARE(band.contentWidth(), 0);
    QVERIFY(band.isActive());
}

// position is the x of the content's left edge. start() places it at the widget's width (400) and
// then moves it left over time. stop() freezes it, so 80 ms later it has not changed.
void TestUiWidgets::scrollingTextAdvancesAndWraps()
{
    ScrollingText band;
    band.resize(400, 40);
    band.addItem(QStringLiteral("<b>Duyuru</b>"));
    band.show();
    QVERIFY(QTest::qWaitForWindowExposed(&band));
    band.start();
    QCOMPARE(band.position(), 400.0);
    QTRY_VERIFY(band.position() < 390);

    band.stop();
    const qreal stopped = band.position();
    QTest::qWait(80);
    QCOMPARE(band.position(), stopped);

    // Once everything has left at the left edge it enters again at the right.
    band.setSpeed(4000);
    band.start();
    bool leftEdgePassed = false;
    // QTRY_VERIFY re-runs the lambda on each poll, and leftEdgePassed is captured by reference, so
    // it stays set between polls. The check passes only once the item has moved more than half its
    // width past the left edge and position later reads above 200, which means it came back in
    // from the right.
    QTRY_VERIFY([&] {
        const qreal p = band.position();
        leftEdgePassed = leftEdgePassed || p < -band.itemWidth(0) / 2;
        return leftEdgePassed && p > 200;
    }());
}

// The palette is plain white and black, so strong red pixels can only come from the HTML font
// colour. That shows the markup is rendered, not drawn as plain text.
void TestUiWidgets::scrollingTextPaintsHtmlColour()
{
    ScrollingText band;
    band.resize(300, 40);
    QPalette pal = band.palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    band.setPalette(pal);
    band.addItem(QStringLiteral("<font color=\"#ff0000\"><b>XXXX</b></font>"));
    band.show();
    QVERIFY(QTest::qWaitForWindowExposed(&band));
    band.start(); // enters at the right edge: nothing visible yet
    // This first grab comes right after start(), when position equals the width of 300 and the
    // item is still fully off to the right, so no red can be found.
    const QImage before = band.grab().toImage();
    // The red test uses thresholds, not exact values, so anti-aliased edge pixels of the glyphs
    // still count.
    const auto red = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; };
    QVERIFY(boundsOf(before, red).isNull());
    QTRY_VERIFY(!boundsOf(band.grab().toImage(), red).isNull());
}

// dx and dy are the signs of the shadow's offset from the text. Lower left puts the shadow 3
// pixels left of and 3 below the text. Its left edge minus the text's is -3, and multiplied by dx
// = -1 that gives the expected 3.
void TestUiWidgets::shadowLabelShadowSide_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::newRow("lower left (default)") << int(ShadowLabel::ShadowPosition::LowerLeft) << -1 << 1;
    QTest::newRow("upper right") << int(ShadowLabel::ShadowPosition::UpperRight) << 1 << -1;
}

// Black bold 24-pixel text with a green 3-pixel shadow is drawn over a blue parent. The bounding
// boxes of the dark pixels and the green pixels are then compared. Each axis must be offset by
// exactly the shadow size, in the direction the row gives.
void TestUiWidgets::shadowLabelShadowSide()
{
    QFETCH(int, position);
    QFETCH(int, dx);
    QFETCH(int, dy);

    QWidget back;
    QPalette pal;
    pal.setColor(QPalette::Window, Qt::blue);
    back.setPalette(pal);
    back.setAutoFillBackground(true);
    back.resize(200, 60);
    auto *label = new ShadowLabel(QStringLiteral("MMMM"), &back);
    QFont f = label->font();
    f.setPixelSize(24);
    f.setBold(true);
    label->setFont(f);
    QPalette lp = label->palette();
    lp.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(lp);
    label->setShadowColor(Qt::green);
    label->setShadowSize(3);
    label->setShadowPosition(ShadowLabel::ShadowPosition(position));
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(0, 0, 200, 60);
    back.show();
    QVERIFY(QTest::qWaitForWindowExposed(&back));

    const QImage img = back.grab().toImage();
    // The colour thresholds separate the black glyphs from the green shadow and the blue
    // background while still tolerating anti-aliased pixels.
    const QRect text = boundsOf(img, [](QRgb c) { return qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) < 40; });
    const QRect shadow = boundsOf(img, [](QRgb c) { return qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60; });
    QVERIFY(!text.isNull());
    QVERIFY(!shadow.isNull());
    // The background stays the parent's: the label paints no box of its own.
    QCOMPARE(img.pixelColor(1, 1), QColor(Qt::blue));
    QCOMPARE((shadow.left() - text.left()) * dx, 3);
    QCOMPARE((shadow.top() - text.top()) * dy, 3);
}

// Starts the indicator hidden and not animating. start() must both show it and make the frame
// advance. stop() hides it and halts it. Showing it again by hand must not restart the animation.
void TestUiWidgets::busyIndicatorStartsAndStops()
{
    QWidget window;
    window.resize(100, 100);
    auto *busy = new ui::BusyIndicator(&window);
    busy->setGeometry(10, 10, 28, 28);
    busy->hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The frames are already loaded before any start(), and pictureSize follows the 28×28
    // geometry.
    QVERIFY(busy->frameCount() > 1);
    QCOMPARE(busy->pictureSize(), QSize(28, 28));
    QVERIFY(!busy->animate());

    busy->start();
    QVERIFY(busy->isVisible());
    QVERIFY(busy->animate());
    // QTRY_VERIFY polls until a later frame is current, so the check does not depend on the frame
    // delay.
    const int first = busy->currentFrame();
    QTRY_VERIFY(busy->currentFrame() != first);

    busy->stop();
    QVERIFY(!busy->isVisible());
    QVERIFY(!busy->animate());

    // Halted but shown: the frame stands still.
    busy->show();
    const int held = busy->currentFrame();
    QTest::qWait(150);
    QCOMPARE(busy->currentFrame(), held);
}

// Data that is not a readable GIF (a fake header, or nothing at all) makes setGifData return
// false. The frames the animator already had stay in place. A real file loaded through gifPath
// then replaces them, with its own picture size and frames.
void TestUiWidgets::gifAnimatorLoadsData()
{
    ui::GifAnimator banner;
    const int spinnerFrames = banner.frameCount();
    QVERIFY(!banner.setGifData(QByteArrayLiteral("GIF89a but not really")));
    QVERIFY(!banner.setGifData(QByteArray()));
    QCOMPARE(banner.frameCount(), spinnerFrames);

    QFile file(ui::gifPath(QStringLiteral("banner")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(banner.setGifData(file.readAll()));
    QCOMPARE(banner.pictureSize(), QSize(409, 90));
    QVERIFY(banner.frameCount() > 1);
}

// Applying the "oskel" style installs a non-empty application style sheet. It also sets specific
// palette colours, checked here for AlternateBase and for disabled Text.
void TestUiWidgets::styleApplies()
{
    QVERIFY(ui::styleNames().contains(QStringLiteral("oskel")));
    QVERIFY(ui::applyStyle(QStringLiteral("oskel")));
    QVERIFY(!qApp->styleSheet().isEmpty());
    QCOMPARE(QApplication::palette().color(QPalette::AlternateBase), QColor(0xEF, 0xEF, 0xEF));
    QCOMPARE(QApplication::palette().color(QPalette::Disabled, QPalette::Text), QColor(0x9A, 0xA1, 0xAA));

    // The sheet takes effect on standard controls.
    QPushButton button(QStringLiteral("Tamam"));
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    // A non-null grab shows that a standard button paints with the sheet in place.
    QVERIFY(!button.grab().isNull());
}

// Applies "oskel" first so it does not depend on test order. An unknown name or an empty name must
// return false and leave the current sheet as it was. The error text quotes the name that was
// asked for.
void TestUiWidgets::missingStyleReportsFalse()
{
    QVERIFY(ui::applyStyle(QStringLiteral("oskel")));
    const QString sheet = qApp->styleSheet();
    QVERIFY(!ui::applyStyle(QStringLiteral("olmayan")));
    QVERIFY(!ui::applyStyle(QString()));
    QCOMPARE(qApp->styleSheet(), sheet);
    QVERIFY(ui::styleErrorText(QStringLiteral("olmayan")).contains(QStringLiteral("\"olmayan\"")));
}

// One row per named picture, with its expected size in pixels.
void TestUiWidgets::picturesLoad_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("logo") << "logo" << QSize(288, 80);
    QTest::newRow("sign-in background") << "signin-background" << QSize(350, 540);
    QTest::newRow("menu button") << "menu-button" << QSize(48, 48);
    QTest::newRow("magnifier") << "magnifier" << QSize(20, 20);
    QTest::newRow("camera") << "camera" << QSize(24, 24);
    QTest::newRow("flag") << "flag" << QSize(20, 20);
    QTest::newRow("arrow left") << "arrow-left" << QSize(24, 24);
    QTest::newRow("arrow right") << "arrow-right" << QSize(24, 24);
    QTest::newRow("download") << "download" << QSize(24, 24);
    QTest::newRow("placeholder") << "no-picture" << QSize(240, 180);
    // The ten tab icons share one size. Their picture names are "tab-" plus the tab word, and the
    // bare word is the row name.
    for (const char *tab : {"stock", "basket", "orders", "statement", "new", "campaign", "announcements",
                            "balances", "pos", "files"})
        QTest::newRow(tab) << QStringLiteral("tab-") + QLatin1String(tab) << QSize(32, 32);
}

void TestUiWidgets::picturesLoad()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QCOMPARE(ui::picture(name).size(), size);
}

// Status codes 0 to 5 have 24×24 pictures in both the grid and the legend set, while -1 and 6 give
// null pictures. An unknown picture name is also null. The two sets differ for code 1 and match
// for code 4.
void TestUiWidgets::statusPictures()
{
    for (int durum = 0; durum <= 5; ++durum) {
        QCOMPARE(ui::statusPicture(durum).size(), QSize(24, 24));
        QCOMPARE(ui::legendPicture(durum).size(), QSize(24, 24));
    }
    QVERIFY(ui::statusPicture(-1).isNull());
    QVERIFY(ui::statusPicture(6).isNull());
    QVERIFY(ui::picture(QStringLiteral("no-such-picture")).isNull());
    // Grids draw a tick and a cross for 1 and 0, the legend draws balls.
    QVERIFY(ui::statusPicture(1).toImage() != ui::legendPicture(1).toImage());
    QCOMPARE(ui::statusPicture(4).toImage(), ui::legendPicture(4).toImage());
    // Document kinds 0 to 6 each have a 32×32 picture. An unknown kind such as 42 gets exactly the
    // picture of kind 0.
    for (int kind = 0; kind <= 6; ++kind)
        QCOMPARE(ui::documentPicture(kind).size(), QSize(32, 32));
    QCOMPARE(ui::documentPicture(42).toImage(), ui::documentPicture(0).toImage());
    // The spinner GIF's path must lead to a file QMovie can read.
    QMovie spinner(ui::gifPath(QStringLiteral("spinner")));
    QVERIFY(spinner.isValid());
}

// Each entry here has its name first, then its title, then a factory for the widget to capture. An
// entry with no name or no factory is refused. Registering a name a second time replaces the entry
// rather than adding one: "b-deneme" ends up with the title "ikinci". "a-deneme" comes first
// although it was registered after "b-deneme". The test expects exactly these two entries in this
// process.
void TestUiWidgets::screenshotRegistry()
{
    const auto make = [](const ui::ScreenshotContext &) { return new QWidget; };
    QVERIFY(!ui::registerScreenshot({QString(), QString(), make, {}, {}}));
    QVERIFY(!ui::registerScreenshot({QStringLiteral("bos"), QString(), {}, {}, {}}));
    QVERIFY(ui::registerScreenshot({QStringLiteral("b-deneme"), QStringLiteral("ilk"), make, {}, {}}));
    QVERIFY(ui::registerScreenshot({QStringLiteral("a-deneme"), QString(), make, {}, {}}));
    QVERIFY(ui::registerScreenshot({QStringLiteral("b-deneme"), QStringLiteral("ikinci"), make, {}, {}}));
    const QList<ui::Screenshot> shots = ui::screenshots();
    QCOMPARE(shots.size(), 2);
    QCOMPARE(shots[0].name, QStringLiteral("a-deneme"));
    QCOMPARE(shots[1].title, QStringLiteral("ikinci"));
}

// Qt's own dialogs and menus speak Turkish: the save dialog of "Excel
// Kaydet" offers "Kaydet" and "İptal", not "Save" and "Cancel".
void TestUiWidgets::standardDialogsInTurkish()
{
    // Fails with the package name in the message if Qt's own Turkish translations cannot be
    // loaded, because every later check relies on them.
    QVERIFY2(core::loadQtTranslations(), "qtbase_tr is not installed (qt6-translations-l10n)");
    QFileDialog dialog(nullptr, QStringLiteral("Excel Kaydet"));
    // Without the native dialog, Qt builds its own widgets, so the button box and the
    // "lookInLabel" label exist to be inspected.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList buttons;
    for (QAbstractButton *b : dialog.findChild<QDialogButtonBox *>()->buttons())
        buttons << b->text().remove(u'&');
    QVERIFY2(buttons.contains(QStringLiteral("Kaydet")), qPrintable(buttons.join(u'|')));
    QVERIFY2(buttons.contains(QStringLiteral("İptal")), qPrintable(buttons.join(u'|')));
    const QString lookIn = dialog.findChild<QLabel *>(QStringLiteral("lookInLabel"))->text();
    // Comparing against the English text catches a label that was left untranslated, without
    // fixing the exact Turkish wording.
    QVERIFY2(lookIn != QStringLiteral("Look in:"), qPrintable(lookIn));
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestUiWidgets)
#include "test_uiwidgets.moc"
