// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "painters.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace {

// Shared palette for the status pictures, board pictures and tabs. statusColour maps status values
// onto these colours, and kRedBall also colours the status 0 cross.
const QColor kGreen(0x2E, 0xA4, 0x3B);
const QColor kOrange(0xF0, 0x8A, 0x12);
const QColor kGrey(0x8A, 0x92, 0x9C);
const QColor kYellow(0xF2, 0xC2, 0x0F);
const QColor kBlue(0x1E, 0x73, 0xD2);
const QColor kRedBall(0xD8, 0x1B, 0x22);

// Pixel sizes are given in the painter's current units, so under unitScale a size of 27 scales
// with the icon. Hinting is turned off so glyph outlines keep their shape when scaled, instead of
// being snapped to the device pixel grid.
QFont font(int pixelSize, bool bold, const QString &family = QStringLiteral("Liberation Sans"))
{
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Icons are drawn on a 100 x 100 grid and scaled to their size.
void unitScale(QPainter &p, int size)
{
    // After this call, one unit is size/100 pixels. For size 48 the factor is 0.48, so (50, 50)
    // lands at pixel (24, 24). It must follow beginPainter and come before any drawing, and the
    // transform lasts for the painter's lifetime.
    p.scale(size / 100.0, size / 100.0);
}

void ball(QPainter &p, const QRectF &r, const QColor &c)
{
    // The gradient focus sits up and to the left of the centre. For the common rect (6, 6, 88, 88)
    // the centre (50, 50) moves to (32.4, 28) with radius 70.4. The stops go from a lighter tint,
    // to the base colour halfway, to a darker rim.
    QRadialGradient g(r.center() - QPointF(r.width() * 0.2, r.height() * 0.25), r.width() * 0.8);
    g.setColorAt(0, c.lighter(150));
    g.setColorAt(0.5, c);
    g.setColorAt(1, c.darker(135));
    p.setPen(QPen(c.darker(160), 4));
    p.setBrush(g);
    p.drawEllipse(r);
    // Soft gloss on the upper half.
    QRectF gloss(r.left() + r.width() * 0.2, r.top() + r.height() * 0.06, r.width() * 0.6, r.height() * 0.38);
    // The gloss box starts 20% in and 6% down and covers 60% of the width and 38% of the height.
    // For the 88-unit ball it is (23.6, 11.28, 52.8, 33.44). This function leaves the pen at NoPen
    // and the brush on the gloss gradient, so every caller sets its own pen and brush afterwards.
    QLinearGradient hl(gloss.topLeft(), gloss.bottomLeft());
    hl.setColorAt(0, QColor(255, 255, 255, 150));
    hl.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(hl);
    p.drawEllipse(gloss);
}

void strokeTwice(QPainter &p, const QPainterPath &path, const QColor &c, qreal width)
{
    // The dark stroke is 6 units wider and goes down first, so the coloured stroke on top leaves a
    // 3-unit dark rim on each side. With width 17 that is 23 dark, then 17 coloured. Swapping the
    // order would hide the colour entirely.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c.darker(150), width + 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

QPainterPath tickPath()
{
    // Open three-point check mark on the 100-unit grid. statusPicture strokes it for status 1 and
    // boardPicture strokes it for "approved".
    QPainterPath path;
    path.moveTo(20, 52);
    path.lineTo(42, 74);
    path.lineTo(82, 26);
    return path;
}

void telephone(QPainter &p, const QColor &ball)
{
    // A desk telephone: the handset as a bold bridge over a wide body with a dial.
    QPainterPath handset;
    // The handset is one closed outline: an outer arch from x 16 to 84 and an inner arch cut back
    // between x 36 and 64, which leaves two feet at y 52. The parameter named ball shadows the
    // ball() helper inside this function.
    handset.moveTo(16, 46);
    handset.cubicTo(20, 22, 80, 22, 84, 46);
    handset.lineTo(84, 52);
    handset.lineTo(66, 52);
    handset.lineTo(64, 44);
    handset.cubicTo(56, 38, 44, 38, 36, 44);
    handset.lineTo(34, 52);
    handset.lineTo(16, 52);
    handset.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(handset);
    // The body trapezoid starts at y 50, inside the handset feet that end at 52, so the two white
    // shapes join without a seam. The pen stays NoPen from above.
    QPainterPath body;
    body.moveTo(36, 50);
    body.lineTo(64, 50);
    body.lineTo(78, 78);
    body.lineTo(22, 78);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(ball.darker(140));
    // The dial is the ball colour darkened, so it reads against the white body on any status
    // colour.
    p.drawEllipse(QPointF(50, 64), 7, 7);
}

void lorry(QPainter &p, const QColor &ball)
{
    // Outlines are off, so the cargo box, cab and wheels are flat fills over the ball.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(17, 34, 40, 28), 3, 3);
    QPainterPath cab;
    cab.moveTo(60, 42);
    cab.lineTo(74, 42);
    cab.lineTo(84, 53);
    cab.lineTo(84, 62);
    cab.lineTo(60, 62);
    cab.closeSubpath();
    p.drawPath(cab);
    // The cab window is tinted with the ball colour so it shows through as part of the background.
    p.setBrush(ball.darker(110));
    p.drawRect(QRectF(64, 46, 9, 7));
    // The wheels are drawn last. They span y 58 to 74, overlapping the bottoms of the box and cab
    // (which end at y 62), so they sit in front. Each wheel is a dark tyre of radius 8 with a
    // white hub of 3.5.
    for (qreal x : {31.0, 72.0}) {
        p.setBrush(ball.darker(170));
        p.drawEllipse(QPointF(x, 66), 8, 8);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(x, 66), 3.5, 3.5);
    }
}

void clipboard(QPainter &p, const QColor &ball)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The clip (y 18 to 30) is drawn after the board (top at y 24), so it overlaps the top edge.
    p.drawRoundedRect(QRectF(30, 24, 40, 52), 5, 5);
    p.setBrush(ball.darker(170));
    p.drawRoundedRect(QRectF(40, 18, 20, 12), 4, 4);
    p.setPen(QPen(ball.darker(160), 5, Qt::SolidLine, Qt::RoundCap));
    // Three round-capped lines at y 42, 52 and 62, in a darker ball colour.
    for (qreal y : {42.0, 52.0, 62.0})
        p.drawLine(QPointF(38, y), QPointF(62, y));
}

QColor statusColour(int durum)
{
    // Values 0 to 4 pick fixed colours. Every other value, including 5 and negatives, falls to
    // kYellow.
    switch (durum) {
    case 0: return kRedBall;
    case 1: return kGreen;
    case 2: return kOrange;
    case 3: return kGrey;
    case 4: return kBlue;
    default: return kYellow;
    }
}

void drawBallSymbol(QPainter &p, int durum)
{
    // Every value gets the 88-unit ball. Only 2, 3 and 5 add a glyph on top; 0, 1, 4 and any other
    // value stay as a plain ball.
    const QColor c = statusColour(durum);
    ball(p, QRectF(6, 6, 88, 88), c);
    if (durum == 2)
        telephone(p, c);
    else if (durum == 3)
        lorry(p, c);
    else if (durum == 5)
        clipboard(p, c);
}

void arrowShape(QPainter &p, bool left, const QColor &c)
{
    QPainterPath path;
    // The outline is built pointing left, with its tip at (12, 50) and its shaft ending at x 88.
    path.moveTo(12, 50);
    path.lineTo(48, 16);
    path.lineTo(48, 36);
    path.lineTo(88, 36);
    path.lineTo(88, 64);
    path.lineTo(48, 64);
    path.lineTo(48, 84);
    path.closeSubpath();
    if (!left) {
        // The mirror maps x to 100 − x, so the tip moves to (88, 50) and the shape stays inside
        // the 100-unit box. The gradient below is vertical, so the flip does not affect it.
        QTransform t;
        t.translate(100, 0);
        t.scale(-1, 1);
        path = t.map(path);
    }
    // The gradient runs from y 16 to 84, exactly the arrow's vertical extent, so the full
    // light-to-dark range is used.
    QLinearGradient g(0, 16, 0, 84);
    g.setColorAt(0, c.lighter(130));
    g.setColorAt(1, c.darker(115));
    p.setPen(QPen(c.darker(150), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(g);
    p.drawPath(path);
}

void downArrow(QPainter &p, const QColor &c, const QRectF &r)
{
    // Arrow pointing down onto a bar, in the given box.
    const qreal cx = r.center().x();
    // The shaft is 0.28 w wide and reaches 40% down. The head is 0.72 w wide and ends at 78%. The
    // bar fills the bottom 14% and spans 80% of the width. For r = (25, 20, 50, 60): shaft x 43 to
    // 57, head x 32 to 68 at y 44, tip at y 66.8, bar from y 71.6 to 80.
    const qreal w = r.width();
    QPainterPath path;
    path.moveTo(cx - w * 0.14, r.top());
    path.lineTo(cx + w * 0.14, r.top());
    path.lineTo(cx + w * 0.14, r.top() + r.height() * 0.4);
    path.lineTo(cx + w * 0.36, r.top() + r.height() * 0.4);
    path.lineTo(cx, r.top() + r.height() * 0.78);
    path.lineTo(cx - w * 0.36, r.top() + r.height() * 0.4);
    path.lineTo(cx - w * 0.14, r.top() + r.height() * 0.4);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(path);
    p.drawRoundedRect(QRectF(r.left() + w * 0.1, r.bottom() - r.height() * 0.14, w * 0.8, r.height() * 0.14), 3, 3);
}

void magnifier(QPainter &p, const QPointF &centre, qreal radius, const QColor &rim)
{
    // The handle is drawn first so the lens, drawn after, covers its inner end. It runs diagonally
    // from 0.72 r to 1.75 r toward the lower right, with a pen 0.55 r thick. For centre (40, 40)
    // and r 28 it goes from (60.16, 60.16) to (89, 89) and is 15.4 units wide.
    p.setPen(QPen(QColor(0x5D, 0x40, 0x2E), radius * 0.55, Qt::SolidLine, Qt::RoundCap));
    const qreal d = radius * 0.72;
    p.drawLine(centre + QPointF(d, d), centre + QPointF(radius * 1.75, radius * 1.75));
    // The highlight is offset toward the upper left by 0.3 r, and the rim pen is 0.32 r thick.
    QRadialGradient glass(centre - QPointF(radius * 0.3, radius * 0.3), radius);
    glass.setColorAt(0, QColor(0xE8, 0xF6, 0xFF));
    glass.setColorAt(1, QColor(0x9C, 0xD2, 0xF0));
    p.setPen(QPen(rim, radius * 0.32));
    p.setBrush(glass);
    p.drawEllipse(centre, radius, radius);
}

void page(QPainter &p, const QRectF &r, const QColor &edge)
{
    // The dog-ear is 28% of the page width; for the 64-unit sheet that is 17.92. The outline cuts
    // that corner off diagonally.
    const qreal fold = r.width() * 0.28;
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, QColor(0xE6, 0xE9, 0xED));
    p.setPen(QPen(edge, 3, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    p.setBrush(g);
    p.drawPath(path);
    QPainterPath corner;
    // The fold is an open two-segment path. The pen strokes only its two inner edges, while the
    // brush still fills the triangle formed by implicitly closing the path.
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    p.setBrush(QColor(0xCF, 0xD4, 0xDA));
    p.drawPath(corner);
}

void gear(QPainter &p, const QPointF &c, qreal r, const QColor &colour)
{
    QPainterPath teeth;
    // Eight rectangles, each rotated a further 45° around the centre, form the teeth. Each one
    // spans radially from 0.68 r to 1.18 r, overlapping the 0.88 r disc, so united() merges
    // everything into one outline. For r 32 the teeth reach 37.76 and the disc 28.16; the hole of
    // 11.52 is cut out afterwards.
    for (int i = 0; i < 8; ++i) {
        QTransform t;
        t.translate(c.x(), c.y());
        t.rotate(i * 45);
        teeth.addPolygon(t.map(QPolygonF(QRectF(-r * 0.2, -r * 1.18, r * 0.4, r * 0.5))));
    }
    QPainterPath body;
    body.addEllipse(c, r * 0.88, r * 0.88);
    body = body.united(teeth);
    QPainterPath hole;
    hole.addEllipse(c, r * 0.36, r * 0.36);
    body = body.subtracted(hole);
    QLinearGradient g(c - QPointF(0, r), c + QPointF(0, r));
    g.setColorAt(0, colour.lighter(140));
    g.setColorAt(1, colour.darker(120));
    p.setPen(QPen(colour.darker(160), 2.5));
    p.setBrush(g);
    p.drawPath(body);
}

void envelope(QPainter &p, const QRectF &r)
{
    // The body is outlined in dark red. The flap below is an open V that reaches 58% of the
    // height, stroked in red with no brush, so only its two lines show.
    p.setPen(QPen(brand::darkRed, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, 3, 3);
    QPainterPath flap;
    flap.moveTo(r.topLeft());
    flap.lineTo(r.center().x(), r.top() + r.height() * 0.58);
    flap.lineTo(r.topRight());
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(brand::red, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(flap);
}

void emblem(QPainter &p, const QRectF &r, const QColor &fill, const QColor &letter)
{
    // A slanted badge carrying a stylised Z.
    QPainterPath badge;
    // The badge is a parallelogram whose top edge is shifted right by s = 0.16 w. For the
    // 68.64-unit emblem in a logo 80 pixels high, s is about 10.98.
    const qreal s = r.width() * 0.16;
    badge.moveTo(r.left() + s, r.top());
    badge.lineTo(r.right(), r.top());
    badge.lineTo(r.right() - s, r.bottom());
    badge.lineTo(r.left(), r.bottom());
    badge.closeSubpath();
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, fill.lighter(118));
    g.setColorAt(1, fill.darker(118));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(badge);
    const qreal w = r.width(), h = r.height();
    // The ten Z vertices are fractions of the emblem box, so the letter scales with it. The pen is
    // still NoPen from the badge, so the letter has no outline.
    QPolygonF z;
    z << QPointF(r.left() + w * 0.30, r.top() + h * 0.2) << QPointF(r.left() + w * 0.80, r.top() + h * 0.2)
      << QPointF(r.left() + w * 0.77, r.top() + h * 0.34) << QPointF(r.left() + w * 0.44, r.top() + h * 0.66)
      << QPointF(r.left() + w * 0.70, r.top() + h * 0.66) << QPointF(r.left() + w * 0.66, r.top() + h * 0.8)
      << QPointF(r.left() + w * 0.16, r.top() + h * 0.8) << QPointF(r.left() + w * 0.19, r.top() + h * 0.66)
      << QPointF(r.left() + w * 0.52, r.top() + h * 0.34) << QPointF(r.left() + w * 0.27, r.top() + h * 0.34);
    p.setBrush(letter);
    p.drawPolygon(z);
}

} // namespace

QImage canvas(int w, int h)
{
    // The image is premultiplied ARGB, filled transparent, so any area that is not painted stays
    // see-through in the output.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

void beginPainter(QPainter &p, QImage &img)
{
    // All three render hints apply to every picture that passes through here, including
    // image-on-image drawing.
    p.begin(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

QImage statusPicture(int durum, int size)
{
    QImage img = canvas(size, size);
    QPainter p;
    beginPainter(p, img);
    unitScale(p, size);
    // Both strokes of the cross live in one path, so strokeTwice lays down the whole dark outline
    // before any colour. Where the strokes cross, the colour therefore covers the dark rim and the
    // centre shows no seam. Status 1 is a tick; every other value becomes a ball symbol.
    if (durum == 0) {
        QPainterPath cross;
        cross.moveTo(24, 24);
        cross.lineTo(76, 76);
        cross.moveTo(76, 24);
        cross.lineTo(24, 76);
        strokeTwice(p, cross, kRedBall, 17);
    } else if (durum == 1) {
        strokeTwice(p, tickPath(), kGreen, 17);
    } else {
        drawBallSymbol(p, durum);
    }
    return img;
}

QImage legendPicture(int durum, int size)
{
    QImage img = canvas(size, size);
    QPainter p;
    beginPainter(p, img);
    unitScale(p, size);
    // Unlike statusPicture, this draws the ball symbol for every value, so 0 and 1 appear as plain
    // red and green balls.
    drawBallSymbol(p, durum);
    return img;
}

QImage flagPicture(int size)
{
    QImage img = canvas(size, size);
    QPainter p;
    beginPainter(p, img);
    unitScale(p, size);
    // The tick here has its own coordinates and a 13-unit white stroke with no rim, which fits it
    // inside the ball; tickPath is not reused.
    ball(p, QRectF(6, 6, 88, 88), kGreen);
    QPainterPath t;
    t.moveTo(28, 52);
    t.lineTo(44, 68);
    t.lineTo(72, 34);
    p.setPen(QPen(Qt::white, 13, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(t);
    return img;
}

QImage cameraPicture(int size)
{
    QImage img = canvas(size, size);
    QPainter p;
    beginPainter(p, img);
    unitScale(p, size);
    // One gradient from y 22 to 84 covers both the top hump and the body. The hump is drawn first
    // so the body overlaps its lower edge.
    QLinearGradient g(0, 22, 0, 84);
    g.setColorAt(0, QColor(0x5A, 0x64, 0x70));
    g.setColorAt(1, QColor(0x2C, 0x32, 0x3A));
    p.setPen(QPen(QColor(0x1C, 0x20, 0x26), 3));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(34, 18, 32, 18), 5, 5);
    p.drawRoundedRect(QRectF(8, 28, 84, 56), 10, 10);
    p.setBrush(QColor(0xEE, 0xF1, 0xF4));
    // The pale ring of radius 21 sits under a glass of radius 14, whose highlight is offset to
    // (45, 51). Both keep the dark outline pen.
    p.drawEllipse(QPointF(50, 56), 21, 21);
    QRadialGradient lens(QPointF(45, 51), 16);
    lens.setColorAt(0, QColor(0x6F, 0xB8, 0xF0));
    lens.setColorAt(1, QColor(0x12, 0x3A, 0x66));
    p.setBrush(lens);
    p.drawEllipse(QPointF(50, 56), 14, 14);
    p.setPen(Qt::NoPen);
    p.setBrush(brand::red);
    p.drawEllipse(QPointF(79, 40), 5, 5);
    return img;
}

QImage magnifierPicture(int size)
{
    QImage img = canvas(size, size);
    QPainter p;
    beginPainter(p, img);
    unitScale(p, size);
    // The centre (40, 40) and radius 28 leave room for the handle toward the lower right.
    magnifier(p, QPointF(40, 40), 28, brand::slate);
    return img;
}

QImage clearPicture(int size)
{
    QImage img = canvas(size, size);
    QPainter p;
    beginPainter(p, img);
    unitScale(p, size);
    // The same grey as kGrey, written out; the white X has no rim.
    ball(p, QRectF(8, 8, 84, 84), QColor(0x8A, 0x92, 0x9C));
    p.setPen(QPen(Qt::white, 12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(34, 34), QPointF(66, 66));
    p.drawLine(QPointF(66, 34), QPointF(34, 66));
    return img;
}

QImage arrowPicture(bool left, int size)
{
    QImage img = canvas(size, size);
    QPainter p;
    beginPainter(p, img);
    unitScale(p, size);
    // The left flag selects the unmirrored shape, always in brand red.
    arrowShape(p, left, brand::red);
    return img;
}

QImage closePicture(int size)
{
    QImage img = canvas(size, size);
    QPainter p;
    beginPainter(p, img);
    unitScale(p, size);
    // The vertical gradient matches the rounded square's extent, y 6 to 94.
    QLinearGradient g(0, 6, 0, 94);
    g.setColorAt(0, brand::red.lighter(120));
    g.setColorAt(1, brand::darkRed);
    p.setPen(QPen(brand::darkRed.darker(130), 3));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(6, 6, 88, 88), 18, 18);
    p.setPen(QPen(Qt::white, 13, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(32, 32), QPointF(68, 68));
    p.drawLine(QPointF(68, 32), QPointF(32, 68));
    return img;
}

QImage downloadPicture(int size)
{
    QImage img = canvas(size, size);
    QPainter p;
    beginPainter(p, img);
    unitScale(p, size);
    ball(p, QRectF(5, 5, 90, 90), kGreen);
    // downArrow places its parts in this box; see the worked numbers above.
    downArrow(p, Qt::white, QRectF(25, 20, 50, 60));
    return img;
}

QImage menuButtonPicture(int size)
{
    QImage img = canvas(size, size);
    QPainter p;
    beginPainter(p, img);
    unitScale(p, size);
    gear(p, QPointF(42, 42), 32, brand::slate);
    // The envelope is drawn after the gear, so it covers the gear's lower right. It reaches (94,
    // 90).
    envelope(p, QRectF(46, 56, 48, 34));
    return img;
}

QImage boardPicture(const QString &name, int size)
{
    QImage img = canvas(size, size);
    QPainter p;
    beginPainter(p, img);
    unitScale(p, size);
    // Names are matched exactly. Any unknown name returns the transparent canvas with nothing
    // drawn.
    if (name == QLatin1String("customers")) {
        // Two people, one behind the other.
        for (const auto &[x, colour] : {std::pair{62.0, QColor(0x8F, 0xA4, 0xBC)}, std::pair{40.0, QColor(0x34, 0x5C, 0x8C)}}) {
            // The pale figure at x 62 is drawn first, so the darker one at x 40 overlaps it in
            // front. Each shoulder outline is a cubic arch from x − 28 to x + 28 that rises to
            // about y 65 and is closed along y 92.
            p.setPen(QPen(colour.darker(150), 3));
            p.setBrush(colour);
            p.drawEllipse(QPointF(x, 32), 15, 15);
            QPainterPath body;
            body.moveTo(x - 28, 92);
            body.cubicTo(x - 28, 56, x + 28, 56, x + 28, 92);
            body.closeSubpath();
            p.drawPath(body);
        }
    } else if (name == QLatin1String("new")) {
        envelope(p, QRectF(8, 26, 84, 56));
        // The badge ball is drawn after the envelope, so it sits over the envelope's top-right
        // corner.
        ball(p, QRectF(62, 6, 32, 32), kRedBall);
    } else if (name == QLatin1String("approved")) {
        ball(p, QRectF(6, 6, 88, 88), kGreen);
        p.setPen(QPen(Qt::white, 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tickPath());
    } else if (name == QLatin1String("seen")) {
        // Two quadratic curves through (50, 6) and (50, 94) form an almond shape spanning x 4 to
        // 96. The iris ball and the pupil are drawn over it afterwards.
        QPainterPath eye;
        eye.moveTo(4, 50);
        eye.quadTo(50, 6, 96, 50);
        eye.quadTo(50, 94, 4, 50);
        p.setPen(QPen(brand::slate, 5));
        p.setBrush(Qt::white);
        p.drawPath(eye);
        ball(p, QRectF(32, 32, 36, 36), kBlue);
        p.setPen(Qt::NoPen);
        p.setBrush(brand::charcoal);
        p.drawEllipse(QPointF(50, 50), 8, 8);
    } else if (name == QLatin1String("partial")) {
        ball(p, QRectF(6, 6, 88, 88), kYellow);
        // Same pairing as drawBallSymbol for status 5: a yellow ball with a clipboard.
        clipboard(p, kYellow);
    } else if (name == QLatin1String("prepared")) {
        const QColor card(0xC8, 0x8A, 0x4B);
        // The box front, then a lighter lid trapezoid, then a tape strip. The strip is drawn last
        // with no pen, so it runs unbroken across both lid and front.
        p.setPen(QPen(card.darker(160), 3, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
        p.setBrush(card);
        p.drawRect(QRectF(12, 36, 76, 54));
        p.setBrush(card.lighter(120));
        p.drawPolygon(QPolygonF({QPointF(12, 36), QPointF(24, 14), QPointF(76, 14), QPointF(88, 36)}));
        p.setPen(Qt::NoPen);
        p.setBrush(card.darker(130));
        p.drawRect(QRectF(44, 14, 12, 76));
    } else if (name == QLatin1String("dispatched")) {
        ball(p, QRectF(6, 6, 88, 88), kGrey);
        // Same pairing as drawBallSymbol for status 3.
        lorry(p, kGrey);
    }
    return img;
}

QImage tabPicture(const QString &name, int size)
{
    QImage img = canvas(size, size);
    QPainter p;
    beginPainter(p, img);
    unitScale(p, size);
    // Same exact-match rule as boardPicture: an unknown name yields an empty transparent image.
    if (name == QLatin1String("stock")) {
        p.setPen(QPen(QColor(0xB0, 0x74, 0x0C), 3));
        p.setBrush(QColor(0xF3, 0xB3, 0x2A));
        // The folder tab is drawn before the body, so the body's top edge covers its lower part.
        // The magnifier then sits over the body.
        p.drawRoundedRect(QRectF(6, 18, 40, 20), 5, 5);
        QLinearGradient g(0, 26, 0, 82);
        g.setColorAt(0, QColor(0xFF, 0xD5, 0x5E));
        g.setColorAt(1, QColor(0xF0, 0xA2, 0x1A));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(6, 28, 80, 54), 6, 6);
        magnifier(p, QPointF(58, 56), 17, brand::slate);
    } else if (name == QLatin1String("basket")) {
        p.setPen(QPen(QColor(0xE6, 0xE9, 0xED), 7, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt arc angles are in sixteenths of a degree, so 0 to 180 × 16 is the upper half of the
        // ellipse centred at (50, 35).
        p.drawArc(QRectF(28, 10, 44, 50), 0, 180 * 16);
        QPainterPath b;
        b.moveTo(6, 42);
        b.lineTo(94, 42);
        b.lineTo(82, 88);
        b.lineTo(18, 88);
        b.closeSubpath();
        QLinearGradient g(0, 42, 0, 88);
        g.setColorAt(0, kOrange.lighter(125));
        g.setColorAt(1, kOrange.darker(125));
        p.setPen(QPen(kOrange.darker(170), 3, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
        p.setBrush(g);
        p.drawPath(b);
        p.setPen(QPen(kOrange.darker(170), 4));
        // Three vertical slats inside the basket body.
        for (qreal x : {32.0, 50.0, 68.0})
            p.drawLine(QPointF(x, 50), QPointF(x, 80));
    } else if (name == QLatin1String("orders")) {
        const QColor card(0xC8, 0x8A, 0x4B);
        p.setPen(QPen(card.darker(160), 3, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
        p.setBrush(card);
        // The open box front comes first. The two flaps are drawn after it and splay outward from
        // its top corners, meeting at (50, 44).
        p.drawPolygon(QPolygonF({QPointF(14, 44), QPointF(86, 44), QPointF(86, 88), QPointF(14, 88)}));
        p.setBrush(card.lighter(120));
        p.drawPolygon(QPolygonF({QPointF(14, 44), QPointF(2, 26), QPointF(40, 22), QPointF(50, 44)}));
        p.drawPolygon(QPolygonF({QPointF(86, 44), QPointF(98, 26), QPointF(60, 22), QPointF(50, 44)}));
        p.setPen(Qt::NoPen);
        p.setBrush(card.darker(130));
        p.drawRect(QRectF(40, 52, 20, 8));
    } else if (name == QLatin1String("statement")) {
        QLinearGradient g(0, 8, 0, 92);
        g.setColorAt(0, QColor(0x3E, 0x8E, 0xE0));
        g.setColorAt(1, QColor(0x1A, 0x55, 0xA8));
        p.setPen(QPen(QColor(0x12, 0x3C, 0x7A), 3));
        p.setBrush(g);
        // The card, then a white label with two text lines. The four short bars from x 10 to 24
        // cross the card's left edge at x 18.
        p.drawRoundedRect(QRectF(18, 8, 68, 84), 6, 6);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(34, 24, 42, 26), 3, 3);
        p.setPen(QPen(QColor(0x1A, 0x55, 0xA8), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(40, 32), QPointF(70, 32));
        p.drawLine(QPointF(40, 42), QPointF(62, 42));
        p.setPen(QPen(QColor(0xDD, 0xE2, 0xE8), 6, Qt::SolidLine, Qt::RoundCap));
        for (qreal y : {22.0, 40.0, 58.0, 76.0})
            p.drawLine(QPointF(10, y), QPointF(24, y));
    } else if (name == QLatin1String("new")) {
        QPainterPath star;
        // There are 24 vertices every 15°, with even i on radius 48 and odd i on radius 40, giving
        // 12 points. i = 0 starts at (98, 50) with moveTo; every later vertex uses lineTo.
        for (int i = 0; i < 24; ++i) {
            const qreal a = qDegreesToRadians(i * 15.0);
            const qreal r = (i % 2) ? 40 : 48;
            const QPointF pt(50 + r * qCos(a), 50 + r * qSin(a));
            i ? star.lineTo(pt) : star.moveTo(pt);
        }
        star.closeSubpath();
        QRadialGradient g(QPointF(40, 38), 55);
        g.setColorAt(0, QColor(0xFF, 0x5A, 0x3C));
        g.setColorAt(1, brand::red.darker(115));
        p.setPen(QPen(brand::darkRed, 3));
        p.setBrush(g);
        p.drawPath(star);
        p.setPen(Qt::white);
        p.setFont(font(27, true));
        // The text box is the full 100-unit square, so the centred label scales with the icon.
        p.drawText(QRectF(0, 0, 100, 100), Qt::AlignCenter, QStringLiteral("YENİ"));
    } else if (name == QLatin1String("campaign")) {
        ball(p, QRectF(4, 4, 92, 92), kBlue);
        p.setPen(QPen(Qt::white, 9, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Both arcs are centred at (28, 72), with radii 26 and 44. They run from 0° to 90°,
        // covering the upper-right quadrant around the white dot at (32, 68).
        p.drawArc(QRectF(28 - 26, 72 - 26, 52, 52), 0, 90 * 16);
        p.drawArc(QRectF(28 - 44, 72 - 44, 88, 88), 0, 90 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(32, 68), 7, 7);
    } else if (name == QLatin1String("announcements")) {
        QPainterPath horn;
        // The horn body is a closed outline from a narrow mouth at x 8 to 24, flaring out to the
        // full height at x 66.
        horn.moveTo(8, 38);
        horn.lineTo(24, 38);
        horn.lineTo(66, 14);
        horn.lineTo(66, 86);
        horn.lineTo(24, 62);
        horn.lineTo(8, 62);
        horn.closeSubpath();
        QLinearGradient g(0, 14, 0, 86);
        g.setColorAt(0, QColor(0xFF, 0xE0, 0x6A));
        g.setColorAt(1, QColor(0xE8, 0xA8, 0x10));
        p.setPen(QPen(QColor(0x9A, 0x66, 0x00), 3, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
        p.setBrush(g);
        p.drawPath(horn);
        p.setBrush(QColor(0x9A, 0x66, 0x00));
        p.drawRoundedRect(QRectF(16, 62, 12, 24), 3, 3);
        p.setPen(QPen(QColor(0xE8, 0xA8, 0x10), 6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // The start angle is −50° and the span 100°, so the arc is centred on the right side of
        // its ellipse, just past the horn's wide end.
        p.drawArc(QRectF(64, 30, 26, 40), -50 * 16, 100 * 16);
    } else if (name == QLatin1String("balances")) {
        const QColor bag(0x8E, 0x3F, 0xC2);
        p.setPen(QPen(bag.darker(160), 6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // The handle arc goes first, so the bag body drawn after covers its lower ends.
        p.drawArc(QRectF(32, 6, 36, 40), 0, 180 * 16);
        QLinearGradient g(0, 26, 0, 94);
        g.setColorAt(0, bag.lighter(130));
        g.setColorAt(1, bag.darker(120));
        p.setPen(QPen(bag.darker(170), 3));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(14, 26, 72, 68), 8, 8);
        p.setPen(Qt::white);
        p.setFont(font(50, true));
        p.drawText(QRectF(14, 30, 72, 64), Qt::AlignCenter, QStringLiteral("!"));
    } else if (name == QLatin1String("pos")) {
        p.setPen(QPen(QColor(0x1C, 0x20, 0x26), 3));
        p.setBrush(QColor(0xF4, 0xF6, 0xF8));
        p.drawRoundedRect(QRectF(40, 4, 52, 34), 4, 4);
        p.setBrush(kBlue);
        p.drawRect(QRectF(40, 12, 52, 8));
        QLinearGradient g(0, 24, 0, 96);
        g.setColorAt(0, QColor(0x5A, 0x64, 0x70));
        g.setColorAt(1, QColor(0x2C, 0x32, 0x3A));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(12, 24, 62, 72), 9, 9);
        p.setBrush(QColor(0x9F, 0xE0, 0x8C));
        p.drawRoundedRect(QRectF(20, 32, 46, 20), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xD8, 0xDD, 0xE2));
        // A 3 × 3 key grid of 11 × 8 keys. Columns fall at x 22, 37 and 52, and rows at y 58, 69
        // and 80.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawRoundedRect(QRectF(22 + c * 15, 58 + r * 11, 11, 8), 2, 2);
    } else if (name == QLatin1String("files")) {
        ball(p, QRectF(4, 4, 92, 92), kGreen);
        // Same composition as downloadPicture, with a slightly larger ball and arrow box.
        downArrow(p, Qt::white, QRectF(24, 18, 52, 64));
    }
    return img;
}

QImage documentPicture(int kind, int size)
{
    QImage img = canvas(size, size);
    QPainter p;
    beginPainter(p, img);
    unitScale(p, size);
    const QRectF sheet(18, 6, 64, 88);
    page(p, sheet, QColor(0x7A, 0x84, 0x90));
    // Label pairs a tab colour with its tab text.
    struct Label { QColor colour; QString text; };
    // A function-local static, built once on first use. The entries are indexed by kind 0 to 6.
    static const Label labels[] = {
        {QColor(0x7A, 0x84, 0x90), QString()},
        {QColor(0x8E, 0x3F, 0xC2), QStringLiteral("MDB")},
        {QColor(0x16, 0x9C, 0xA8), QString()},
        {QColor(0x1E, 0x5C, 0xC8), QStringLiteral("W")},
        {QColor(0xD3, 0x1F, 0x26), QStringLiteral("PDF")},
        {QColor(0xE0, 0x6B, 0x10), QStringLiteral("P")},
        {QColor(0x1E, 0x8A, 0x44), QStringLiteral("X")},
    };
    // Out-of-range kinds fall back to entry 0, so the lookup never leaves the array.
    const Label &l = labels[(kind >= 0 && kind <= 6) ? kind : 0];
    p.setPen(QPen(QColor(0xB4, 0xBB, 0xC4), 4, Qt::SolidLine, Qt::RoundCap));
    // These three text lines are drawn for every kind, before the kind-specific lower half.
    for (qreal y : {30.0, 40.0, 50.0})
        p.drawLine(QPointF(28, y), QPointF(64, y));
    // Kind 2 draws a small landscape (sky, sun, two hills) in the lower half and ignores its
    // label. Kind 0 and any out-of-range kind draw three more text lines instead.
    if (kind == 2) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xCF, 0xEB, 0xFA));
        p.drawRect(QRectF(26, 56, 48, 30));
        p.setBrush(kYellow);
        p.drawEllipse(QPointF(62, 64), 5, 5);
        p.setBrush(kGreen);
        p.drawPolygon(QPolygonF({QPointF(26, 86), QPointF(44, 64), QPointF(58, 86)}));
        p.setBrush(kGreen.darker(130));
        p.drawPolygon(QPolygonF({QPointF(46, 86), QPointF(60, 72), QPointF(74, 86)}));
    } else if (kind == 0 || kind < 0 || kind > 6) {
        for (qreal y : {60.0, 70.0, 80.0})
            p.drawLine(QPointF(28, y), QPointF(70, y));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(l.colour);
        // The tab starts at x 8, left of the sheet's x 18, so it sticks out past the page edge.
        // Texts longer than one character use a 24-unit font; single letters use 28.
        p.drawRoundedRect(QRectF(8, 56, 68, 32), 5, 5);
        p.setPen(Qt::white);
        p.setFont(font(l.text.size() > 1 ? 24 : 28, true));
        p.drawText(QRectF(8, 56, 68, 32), Qt::AlignCenter, l.text);
    }
    return img;
}

QImage noPicture(int w, int h)
{
    // No unitScale here: all coordinates are pixels, scaled from w and h directly.
    QImage img = canvas(w, h);
    QPainter p;
    beginPainter(p, img);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(0xF7, 0xF8, 0xFA));
    g.setColorAt(1, QColor(0xE4, 0xE7, 0xEB));
    p.setPen(QPen(QColor(0xC8, 0xCD, 0xD3), 2, Qt::DashLine));
    p.setBrush(g);
    // The rectangle is inset by 1 pixel on each side so the 2-pixel dashed pen stays inside the
    // image.
    p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), 8, 8);
    // The camera is h/3 pixels (integer division), centred horizontally, with its top at 22% of h,
    // drawn at 35% opacity. For w 300 and h 240 it is 80 pixels at (110, 52.8). Opacity is
    // restored before the text so the caption draws fully opaque.
    const QImage cam = cameraPicture(h / 3);
    p.setOpacity(0.35);
    p.drawImage(QPointF((w - cam.width()) / 2.0, h * 0.22), cam);
    p.setOpacity(1);
    p.setPen(QColor(0x8A, 0x92, 0x9C));
    // The font size is h/10 pixels (24 for h 240), in a band from 62% to 82% of the height.
    p.setFont(font(h / 10, true));
    p.drawText(QRectF(0, h * 0.62, w, h * 0.2), Qt::AlignCenter, QStringLiteral("Resim Yok"));
    return img;
}

QImage logoPicture(int w, int h, bool onDark)
{
    QImage img = canvas(w, h);
    QPainter p;
    beginPainter(p, img);
    // The emblem is 78% of h tall, 1.1 times as wide, and centred vertically. The wordmark starts
    // 0.12 h past it. For h 80: emblem (2, 8.8, 68.64, 62.4), text x 80.24, big font 36 pixels
    // (truncated from 36.8).
    const qreal eh = h * 0.78;
    const QRectF em(2, (h - eh) / 2, eh * 1.1, eh);
    emblem(p, em, brand::red, Qt::white);
    const qreal x = em.right() + h * 0.12;
    QFont big = font(int(h * 0.46), true);
    // Letter spacing is 96% of normal, which tightens the wordmark slightly.
    big.setLetterSpacing(QFont::PercentageSpacing, 96);
    p.setFont(big);
    // Only the wordmark colour depends on onDark; the second line below is brand red on both
    // backgrounds.
    p.setPen(onDark ? Qt::white : brand::charcoal);
    p.drawText(QRectF(x, h * 0.06, w - x, h * 0.56), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("ZELVAR"));
    QFont small = font(int(h * 0.2), true);
    // The spacing is absolute, in pixels: 0.07 h, which is 5.6 for h 80. The line is offset 2
    // pixels right of the wordmark.
    small.setLetterSpacing(QFont::AbsoluteSpacing, h * 0.07);
    p.setFont(small);
    p.setPen(brand::red);
    p.drawText(QRectF(x + 2, h * 0.62, w - x, h * 0.3), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("OTOMOTİV"));
    return img;
}

QImage signInBackground(int w, int h)
{
    QImage img = canvas(w, h);
    QPainter p;
    beginPainter(p, img);
    // Dark upper part for the logo and the fields, light lower part for the
    // address lines, which are written in black.
    const qreal split = 405;
    // The split is fixed at 405 pixels and does not depend on h. The dark gradient spans only the
    // upper part.
    QLinearGradient dark(0, 0, 0, split);
    dark.setColorAt(0, QColor(0x32, 0x37, 0x40));
    dark.setColorAt(1, QColor(0x1A, 0x1D, 0x22));
    p.fillRect(QRectF(0, 0, w, split), dark);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 10));
    // Sixteen faint bands, each 24 pixels wide, are spaced every 60 pixels and sheared 250 pixels
    // to the right over 405 rows. Starting at i = −6 (top x −360) lets the sheared bands still
    // reach the left edge lower down. The last one, i = 9, starts at top x 540.
    for (int i = -6; i < 10; ++i) {
        QPolygonF band({QPointF(i * 60.0, 0), QPointF(i * 60.0 + 24, 0), QPointF(i * 60.0 + 24 + 250, 405),
                        QPointF(i * 60.0 + 250, 405)});
        p.drawPolygon(band);
    }
    QLinearGradient light(0, split, 0, h);
    light.setColorAt(0, QColor(0xF4, 0xF5, 0xF7));
    light.setColorAt(1, QColor(0xD9, 0xDD, 0xE2));
    // The light gradient fills from the split to h.
    p.fillRect(QRectF(0, split, w, h - split), light);
    // A 4-pixel red rule sits just above the split, and a 6-pixel red bar runs along the top.
    p.fillRect(QRectF(0, split - 4, w, 4), brand::red);
    p.fillRect(QRectF(0, 0, w, 6), brand::red);
    // The logo is rendered at 288 × 80 for a dark background and centred horizontally, with its
    // top at y 90.
    const QImage logo = logoPicture(288, 80, true);
    p.drawImage(QPointF((w - 288) / 2.0, 90), logo);
    p.setPen(QColor(0xC9, 0xCE, 0xD6));
    p.setFont(font(15, true));
    p.drawText(QRectF(0, 190, w, 24), Qt::AlignCenter, QStringLiteral("B2B Sipariş Sistemi"));
    p.setPen(QPen(brand::red, 2));
    // An 80-pixel red rule centred at y 222, between the two captions.
    p.drawLine(QPointF(w / 2.0 - 40, 222), QPointF(w / 2.0 + 40, 222));
    p.setPen(QColor(0x8A, 0x92, 0x9C));
    p.setFont(font(12, false));
    p.drawText(QRectF(0, 236, w, 20), Qt::AlignCenter, QStringLiteral("Bayi girişi"));
    return img;
}

QImage chevronPicture(bool up, int w, int h)
{
    QImage img = canvas(w, h);
    QPainter p;
    beginPainter(p, img);
    QPolygonF tri;
    // With up set, the base runs along the bottom and the apex is at the top centre; otherwise the
    // triangle is flipped. The half-pixel insets keep the vertices inside the w × h image.
    if (up)
        tri << QPointF(0.5, h - 0.5) << QPointF(w - 0.5, h - 0.5) << QPointF(w / 2.0, 0.5);
    else
        tri << QPointF(0.5, 0.5) << QPointF(w - 0.5, 0.5) << QPointF(w / 2.0, h - 0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(brand::slate);
    p.drawPolygon(tri);
    return img;
}

QImage appIcon(int size)
{
    QImage img = canvas(size, size);
    QPainter p;
    beginPainter(p, img);
    QLinearGradient g(0, 0, 0, size);
    g.setColorAt(0, QColor(0x32, 0x37, 0x40));
    g.setColorAt(1, QColor(0x1A, 0x1D, 0x22));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    // Corner radius is 18% of size. The emblem box takes 12% + 76% + 12% of the width and 18% +
    // 64% + 18% of the height, so it is centred.
    p.drawRoundedRect(QRectF(0, 0, size, size), size * 0.18, size * 0.18);
    emblem(p, QRectF(size * 0.12, size * 0.18, size * 0.76, size * 0.64), brand::red, Qt::white);
    return img;
}

QList<QImage> spinnerFrames(int size, int count)
{
    QList<QImage> frames;
    // The dots sit on a radius of 36 units around (50, 50). Dot 0 is at the top (−90°), and higher
    // indices move clockwise on screen because y grows downward. A count of 0 returns an empty
    // list.
    const int dots = 12;
    for (int f = 0; f < count; ++f) {
        QImage img = canvas(size, size);
        QPainter p;
        beginPainter(p, img);
        unitScale(p, size);
        for (int i = 0; i < dots; ++i) {
            // The head dot is the brand red; the tail fades to light grey by
            // colour, not by alpha, since a GIF has one transparent index only.
            const int age = (f * dots / count - i + dots) % dots;
            // Dots with age 7 or more are fully faded. t blends the colour toward a light grey
            // (0.80, 0.82, 0.85) and shrinks the radius from 11.5 at the head to 8. Age 1 gives t
            // ≈ 0.143 and a radius of about 11.0.
            const qreal t = qMin(1.0, age / 7.0);
            const QColor c = QColor::fromRgbF(brand::red.redF() * (1 - t) + 0.80 * t,
                                              brand::red.greenF() * (1 - t) + 0.82 * t,
                                              brand::red.blueF() * (1 - t) + 0.85 * t);
            const qreal a = qDegreesToRadians(i * 360.0 / dots - 90);
            const qreal r = 11.5 - 3.5 * t;
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawEllipse(QPointF(50 + 36 * qCos(a), 50 + 36 * qSin(a)), r, r);
        }
        frames.append(img);
    }
    return frames;
}

namespace {

QImage bannerBase(int w, int h)
{
    QImage img = canvas(w, h);
    QPainter p;
    beginPainter(p, img);
    // The diagonal gradient runs from brand red at the top left to dark red at the bottom right.
    // Two translucent polygons on the right add a darker wedge and a thin light stripe.
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, brand::red);
    g.setColorAt(1, brand::darkRed);
    p.fillRect(img.rect(), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawPolygon(QPolygonF({QPointF(w * 0.62, 0), QPointF(w, 0), QPointF(w, h), QPointF(w * 0.5, h)}));
    p.setBrush(QColor(255, 255, 255, 28));
    p.drawPolygon(QPolygonF({QPointF(w * 0.70, 0), QPointF(w * 0.74, 0), QPointF(w * 0.62, h), QPointF(w * 0.58, h)}));
    p.fillRect(QRectF(0, h - 4, w, 4), brand::charcoal);
    // The emblem box is (14, 0.2 h, 0.66 h, 0.6 h), with the colours inverted: a white badge and a
    // red letter. bannerText's x offset is derived from this box, so the two must change together.
    emblem(p, QRectF(14, h * 0.2, h * 0.66, h * 0.6), Qt::white, brand::red);
    return img;
}

QImage bannerText(int w, int h, const QString &title, const QString &line)
{
    // The text is drawn on its own transparent image so bannerFrames can composite it over the
    // base with any opacity and offset.
    QImage img = canvas(w, h);
    QPainter p;
    beginPainter(p, img);
    const qreal x = 14 + h * 0.66 + 16;
    p.setPen(Qt::white);
    p.setFont(font(int(h * 0.27), true));
    p.drawText(QRectF(x, h * 0.12, w - x - 10, h * 0.4), Qt::AlignLeft | Qt::AlignVCenter, title);
    p.setPen(QColor(0xFF, 0xE3, 0xE5));
    p.setFont(font(int(h * 0.17), false));
    p.drawText(QRectF(x, h * 0.52, w - x - 10, h * 0.3), Qt::AlignLeft | Qt::AlignVCenter, line);
    return img;
}

} // namespace

QList<QImage> bannerFrames(int w, int h, QList<int> *delaysCs)
{
    // The base is rendered once and copied for every frame. QImage is implicitly shared, so
    // painting on a copy detaches it and leaves the base unchanged.
    const QImage base = bannerBase(w, h);
    const QList<QImage> texts = {
        bannerText(w, h, QStringLiteral("ZELVAR OTOMOTİV"), QStringLiteral("Yedek parçada güvenilir çözüm ortağınız")),
        bannerText(w, h, QStringLiteral("7/24 SİPARİŞ"), QStringLiteral("Stok, fiyat ve siparişleriniz tek ekranda")),
        bannerText(w, h, QStringLiteral("KAMPANYALI ÜRÜNLER"), QStringLiteral("Fırsatları Kampanyalı Stoklar sayfasında görün")),
    };
    QList<QImage> frames;
    const int steps = 5;
    // Each message yields one hold frame plus five transition frames: 3 × 6 = 18 frames. delaysCs
    // gets one entry per frame, appended in the same order, so the indices line up. Existing
    // entries are kept, not cleared.
    for (int i = 0; i < texts.size(); ++i) {
        const QImage &cur = texts[i];
        // The modulo wraps the last message back to the first, so the sequence ends where it began
        // and can loop.
        const QImage &next = texts[(i + 1) % texts.size()];
        QImage hold = base;
        {
            QPainter p(&hold);
            p.drawImage(0, 0, cur);
        }
        frames.append(hold);
        // The hold frame's delay is 300, versus 6 for each transition step.
        delaysCs->append(300);
        for (int s = 1; s <= steps; ++s) {
            QImage f = base;
            QPainter p(&f);
            // t runs 1/6 to 5/6, so neither endpoint repeats the hold frame. The current text
            // slides up to 30 pixels left as it fades out, while the next slides in from the right
            // as it fades in. At s = 3, t = 0.5: the current text is at −15 and the next at +15,
            // both at half opacity.
            const qreal t = qreal(s) / (steps + 1);
            p.setOpacity(1 - t);
            p.drawImage(QPointF(-t * 30, 0), cur);
            p.setOpacity(t);
            p.drawImage(QPointF((1 - t) * 30, 0), next);
            frames.append(f);
            delaysCs->append(6);
        }
    }
    return frames;
}
