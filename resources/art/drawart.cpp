// Draws Kenby's icon set and splash picture with QPainter, so the pictures are ours and can be
// drawn again at other sizes. Every icon is designed on a 32 x 32 grid and drawn at each size.
//
//   kenby-art <resources folder>     writes icons/<name>-<size>.png and kenby-splash.png

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// The palette shared by the icons. In the gradients the Light and Paper colours usually stand at
// the lit end and their fuller partners at the shaded end. QColor needs no application object, so
// these can be built before main runs.
const QColor kInk(0x2b, 0x36, 0x45);
const QColor kBlue(0x2f, 0x6f, 0xc6);
const QColor kBlueLight(0x7c, 0xb0, 0xf0);
const QColor kNavy(0x1f, 0x3f, 0x6b);
const QColor kGreen(0x2e, 0x9e, 0x4f);
const QColor kGreenLight(0x7d, 0xd3, 0x8f);
const QColor kRed(0xcc, 0x3d, 0x35);
const QColor kRedLight(0xf0, 0x7a, 0x6e);
const QColor kAmber(0xe9, 0xa8, 0x2b);
const QColor kAmberLight(0xf8, 0xd6, 0x84);
const QColor kPaper(0xff, 0xff, 0xff);
const QColor kPaperShade(0xe4, 0xea, 0xf2);
const QColor kLine(0x8a, 0xa4, 0xc4);

// Round joins and caps suit the soft look of the icons. The width is in grid units and scales with
// the painter: 2.0 becomes 1 pixel in a 16 pixel icon and 3 pixels at 48.
QPen ink(qreal width = 2.0, const QColor& color = kInk)
{
    QPen pen(color, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// The gradient is fixed to the place of r, not to the shape filled with it, so r should match what
// is drawn next. Above and below r the end colours simply continue.
QLinearGradient down(const QRectF& r, const QColor& top, const QColor& bottom)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// Like down, but from the top left to the bottom right corner; used for the metal and the tag,
// which look lit from one side.
QLinearGradient diagonal(const QRectF& r, const QColor& a, const QColor& b)
{
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    return g;
}

// Leaves its own pen and brush set on the painter, so a caller that draws on must choose its
// colours again.
void paper(QPainter& p, const QRectF& r, qreal radius = 2.0)
{
    p.setPen(ink());
    p.setBrush(down(r, kPaper, kPaperShade));
    p.drawRoundedRect(r, radius, radius);
}

// Draws count lines of equal length, the first at y and each next one step lower: y 15.5, count 3
// and step 4.5 give 15.5, 20 and 24.5. The pen stays set afterwards.
void lines(QPainter& p, qreal x1, qreal x2, qreal y, int count, qreal step,
           const QColor& color = kLine)
{
    p.setPen(ink(2.0, color));
    for (int i = 0; i < count; ++i)
        p.drawLine(QPointF(x1, y + i * step), QPointF(x2, y + i * step));
}

void disc(QPainter& p, const QPointF& c, qreal r, const QColor& light, const QColor& dark)
{
    // The bright spot sits a third of the radius up and to the left. For r 13 that is 4.33 units
    // each way with a gradient radius of 18.2, so the full dark colour is reached just inside the
    // lower right edge.
    QRadialGradient g(c - QPointF(r / 3, r / 3), r * 1.4);
    g.setColorAt(0, light);
    g.setColorAt(1, dark);
    // The rim is the dark colour at two thirds of its brightness, so it stands out against any
    // fill.
    p.setPen(ink(2.0, dark.darker(150)));
    p.setBrush(g);
    p.drawEllipse(c, r, r);
}

void glyph(QPainter& p, const QRectF& r, const QString& text, qreal size)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setBold(true);
    // Pixel size keeps the letter independent of the image's dots per inch; the painter's scale
    // then enlarges it with the rest. The fraction of size is dropped.
    f.setPixelSize(int(size));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, text);
}

// The corners may come in any order. The gradient is taken from the triangle's own bounding box,
// so a pair of triangles is shaded alike.
void triangle(QPainter& p, const QPointF& a, const QPointF& b, const QPointF& c)
{
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    p.setPen(ink(2.0, kNavy));
    p.setBrush(down(path.boundingRect(), kBlueLight, kBlue));
    p.drawPath(path);
}

// --- the icons, on the 32 x 32 grid -----------------------------------------------------------

void cardFile(QPainter& p)
{
    struct Card {
        QRectF card;
        QRectF tab;
        QColor color;
    };
    // Listed from back to front, as later cards paint over earlier ones. Their lower edges lie at
    // 20, 20.5 and 21, below the box's top edge at 16, so the box drawn afterwards hides them and
    // the cards seem to stand in it.
    const Card cards[] = {
        {{6, 6, 20, 14}, {8, 3, 6, 4}, kAmber},
        {{7.5, 8.5, 19, 12}, {15, 5.5, 6, 4}, kGreen},
        {{5, 11, 20, 10}, {19.5, 8, 6, 4}, kRed},
    };
    for (const Card& c : cards) {
        p.setPen(ink(1.6));
        p.setBrush(c.color);
        // The tab is drawn before its card, which covers the tab's lower part and makes the two
        // look like one piece.
        p.drawRoundedRect(c.tab, 1.2, 1.2);
        p.setBrush(down(c.card, kPaper, kPaperShade));
        p.drawRoundedRect(c.card, 1.2, 1.2);
    }
    const QRectF box(3, 16, 26, 13);
    p.setPen(ink(2.0, kNavy.darker(140)));
    p.setBrush(down(box, QColor(0x3d, 0x6f, 0xb0), kNavy));
    p.drawRoundedRect(box, 2.5, 2.5);
    p.setPen(ink(1.2, QColor(0x9f, 0xc3, 0xee)));
    p.drawLine(QPointF(5.5, 18), QPointF(26.5, 18));
    const QRectF label(12, 20.5, 8, 5);
    p.setPen(ink(1.2, QColor(0x8a, 0x6a, 0x20)));
    p.setBrush(down(label, QColor(0xfb, 0xe7, 0xa6), kAmber));
    p.drawRoundedRect(label, 1, 1);
}

void names(QPainter& p)
{
    const QRectF back(7, 4, 22, 16);
    // This pen serves both tabs and the back card. The front card gets the wider pen of paper,
    // which is called after its tab for the same overlap.
    p.setPen(ink(1.8));
    p.setBrush(kAmber);
    p.drawRoundedRect(QRectF(21, 1.5, 6, 4), 1.2, 1.2);
    p.setBrush(down(back, kAmberLight, kAmber));
    p.drawRoundedRect(back, 2, 2);
    const QRectF front(2, 10, 25, 19);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(4, 7, 8, 5), 1.2, 1.2);
    paper(p, front);
    // the person on the card
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawEllipse(QPointF(9, 16.5), 3, 3);
    QPainterPath shoulders;
    shoulders.moveTo(3.8, 26.5);
    // The control points at y 20.5 pull the curve up only to y 22, which leaves a gap below the
    // head, whose lower edge is at 19.5.
    shoulders.cubicTo(4, 20.5, 14, 20.5, 14.2, 26.5);
    shoulders.closeSubpath();
    p.drawPath(shoulders);
    lines(p, 17, 24, 15.5, 3, 4.5);
}

void mail(QPainter& p)
{
    const QRectF r(2.5, 7, 27, 19);
    p.setPen(ink());
    p.setBrush(down(r, kPaper, kPaperShade));
    p.drawRoundedRect(r, 2, 2);
    // Left open on purpose of the drawing: the fill closes the shape by itself, while the pen
    // strokes only the two slanting edges and adds no line along the top.
    QPainterPath flap;
    flap.moveTo(3.5, 8.5);
    flap.lineTo(16, 18.5);
    flap.lineTo(28.5, 8.5);
    p.setBrush(down(QRectF(3, 8, 26, 11), QColor(0xd8, 0xe6, 0xf8), QColor(0xb4, 0xcd, 0xee)));
    p.drawPath(flap);
    p.setPen(ink(1.4, kLine));
    p.drawLine(QPointF(4, 24.5), QPointF(12.5, 16));
    p.drawLine(QPointF(28, 24.5), QPointF(19.5, 16));
}

void phone(QPainter& p)
{
    // The outline ends at its starting point (9, 14), so it needs no closeSubpath. It is drawn
    // first because the handset and the dial lie on top of it.
    QPainterPath body;
    body.moveTo(9, 14);
    body.lineTo(23, 14);
    body.cubicTo(26, 14, 27, 17, 28, 20);
    body.lineTo(29.5, 26);
    body.cubicTo(30, 28.5, 29, 29.5, 27, 29.5);
    body.lineTo(5, 29.5);
    body.cubicTo(3, 29.5, 2, 28.5, 2.5, 26);
    body.lineTo(4, 20);
    body.cubicTo(5, 17, 6, 14, 9, 14);
    p.setPen(ink(2.0, kRed.darker(170)));
    p.setBrush(down(body.boundingRect(), kRedLight, kRed));
    p.drawPath(body);
    // the handset on its cradle
    QPainterPath handset;
    handset.moveTo(2, 11);
    handset.cubicTo(2, 4, 30, 4, 30, 11);
    handset.lineTo(30, 12.5);
    handset.cubicTo(30, 13.5, 29, 14, 28, 14);
    handset.lineTo(23.5, 14);
    handset.cubicTo(22.5, 14, 22, 13.5, 22, 12.5);
    handset.lineTo(22, 10.5);
    // The shallow curve is the underside of the grip, between the two ear pieces that reach down
    // to y 14 and meet the body.
    handset.cubicTo(18, 9.3, 14, 9.3, 10, 10.5);
    handset.lineTo(10, 12.5);
    handset.cubicTo(10, 13.5, 9.5, 14, 8.5, 14);
    handset.lineTo(4, 14);
    handset.cubicTo(3, 14, 2, 13.5, 2, 12.5);
    handset.closeSubpath();
    p.setBrush(down(handset.boundingRect(), kRedLight, kRed.darker(115)));
    p.drawPath(handset);
    // the dial
    p.setPen(ink(1.5, kRed.darker(170)));
    p.setBrush(down(QRectF(10, 16, 12, 12), kPaper, kPaperShade));
    p.drawEllipse(QPointF(16, 22), 5.5, 5.5);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    for (int i = 0; i < 8; ++i) {
        // Eight holes 45 degrees apart, turned by 20 degrees. The first lies at about (19.2,
        // 23.2), and as y grows downward they run clockwise. Centre distance 3.4 plus hole radius
        // 0.9 stays inside the dial's 5.5.
        const double a = (i * 45.0 + 20.0) * M_PI / 180.0;
        p.drawEllipse(QPointF(16 + 3.4 * std::cos(a), 22 + 3.4 * std::sin(a)), 0.9, 0.9);
    }
}

// Here half is half the height of the arrow head, and the other proportions follow from it. With
// x2 30.5 and half 6.5 the shaft reaches 2.9 units to each side of y and the head begins at x
// 22.05. The arrow must be longer than 1.3 times half, or the shaft would fold back.
void arrowRight(QPainter& p, qreal x1, qreal x2, qreal y, qreal half, const QColor& light,
                const QColor& dark)
{
    QPainterPath a;
    const qreal shaft = half * 0.45;
    const qreal head = x2 - half * 1.3;
    a.moveTo(x1, y - shaft);
    a.lineTo(head, y - shaft);
    a.lineTo(head, y - half);
    a.lineTo(x2, y);
    a.lineTo(head, y + half);
    a.lineTo(head, y + shaft);
    a.lineTo(x1, y + shaft);
    a.closeSubpath();
    p.setPen(ink(1.8, dark.darker(140)));
    p.setBrush(down(a.boundingRect(), light, dark));
    p.drawPath(a);
}

void exitDoor(QPainter& p)
{
    const QRectF frame(4, 3, 15, 26);
    p.setPen(ink());
    // The dark fill is the open doorway, which stays visible to the right of the leaf between x 13
    // and 19.
    p.setBrush(QColor(0x3a, 0x48, 0x5a));
    p.drawRect(frame);
    QPainterPath leaf;
    leaf.moveTo(4, 3);
    // The free edge runs from y 6 to 31 while the hinge side runs from 3 to 29; this slant makes
    // the door appear to swing open.
    leaf.lineTo(13, 6);
    leaf.lineTo(13, 31);
    leaf.lineTo(4, 29);
    leaf.closeSubpath();
    p.setBrush(down(leaf.boundingRect(), QColor(0xd9, 0x9a, 0x5b), QColor(0xa0, 0x62, 0x2d)));
    p.drawPath(leaf);
    p.setPen(Qt::NoPen);
    p.setBrush(kAmberLight);
    p.drawEllipse(QPointF(11, 18), 1.2, 1.2);
    arrowRight(p, 14, 30.5, 16, 6.5, kGreenLight, kGreen);
}

void printer(QPainter& p)
{
    // The feeding sheet comes before the body, which covers its lower end; the printed sheet comes
    // last, so it seems to hang out of the slot.
    paper(p, QRectF(8, 2.5, 16, 11), 1);
    const QRectF body(2.5, 11, 27, 13);
    p.setPen(ink());
    p.setBrush(down(body, QColor(0xee, 0xf1, 0xf5), QColor(0x9d, 0xa8, 0xb6)));
    p.drawRoundedRect(body, 2.5, 2.5);
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawEllipse(QPointF(25, 15), 1.5, 1.5);
    p.setPen(ink());
    p.setBrush(QColor(0x5b, 0x67, 0x78));
    p.drawRect(QRectF(6.5, 19.5, 19, 2));
    paper(p, QRectF(8, 20.5, 16, 9), 1);
    lines(p, 11, 21, 24, 2, 3);
}

void scissors(QPainter& p)
{
    QPainterPath blade1;
    blade1.moveTo(13.5, 19);
    blade1.lineTo(22.5, 2.5);
    blade1.lineTo(17, 20.5);
    blade1.closeSubpath();
    QPainterPath blade2;
    // The mirror image of the first blade about x 16: 13.5 becomes 18.5 and 22.5 becomes 9.5.
    blade2.moveTo(18.5, 19);
    blade2.lineTo(9.5, 2.5);
    blade2.lineTo(15, 20.5);
    blade2.closeSubpath();
    p.setPen(ink(1.6));
    // One gradient over the area of both blades, so that they are shaded as a single piece of
    // metal.
    p.setBrush(down(QRectF(9, 2, 14, 19), QColor(0xf4, 0xf6, 0xf9), QColor(0xa8, 0xb3, 0xc1)));
    p.drawPath(blade2);
    p.drawPath(blade1);
    p.setPen(ink(3.2, kRed.darker(130)));
    // Without this the handles would be filled with the blades' gradient instead of staying open
    // rings.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(10.5, 24.5), 4.2, 4.2);
    p.drawEllipse(QPointF(21.5, 24.5), 4.2, 4.2);
    // The same rings again with a thinner light pen: 1.6 over 3.2 leaves a dark rim of 0.8 on each
    // side.
    p.setPen(ink(1.6, kRedLight));
    p.drawEllipse(QPointF(10.5, 24.5), 4.2, 4.2);
    p.drawEllipse(QPointF(21.5, 24.5), 4.2, 4.2);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawEllipse(QPointF(16, 17.5), 1.3, 1.3);
}

// Draws a sheet whose top right corner is cut off by 5 units and folded over, so r must be wider
// and taller than that. The last brush left behind is the fold's, not the paper's.
void page(QPainter& p, const QRectF& r)
{
    QPainterPath path;
    const qreal fold = 5;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(ink());
    p.setBrush(down(r, kPaper, kPaperShade));
    p.drawPath(path);
    // This path stays open; its missing side is the diagonal, which the outline of the sheet has
    // already stroked.
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    p.setBrush(kPaperShade.darker(110));
    p.drawPath(corner);
}

void copyPages(QPainter& p)
{
    page(p, QRectF(3, 2.5, 17, 21));
    lines(p, 6, 14, 9, 3, 4);
    // Covers the lower right of the first page, including the ends of its lines, which run to x 14
    // while this page begins at x 12.
    page(p, QRectF(12, 8.5, 17, 21));
    lines(p, 15, 25, 16.5, 3, 4, kBlue);
}

void pasteBoard(QPainter& p)
{
    const QRectF board(3, 5, 20, 25);
    p.setPen(ink());
    p.setBrush(down(board, QColor(0xcf, 0x94, 0x57), QColor(0x9a, 0x5f, 0x2a)));
    p.drawRoundedRect(board, 2, 2);
    p.setBrush(down(QRectF(8, 2, 10, 6), QColor(0xee, 0xf1, 0xf5), QColor(0x9d, 0xa8, 0xb6)));
    p.drawRoundedRect(QRectF(8, 2.5, 10, 5.5), 1.5, 1.5);
    // Drawn after the board and its clip, so the sheet lies in front of both.
    page(p, QRectF(12, 11, 17, 19.5));
    lines(p, 15, 25, 18.5, 3, 4, kBlue);
}

void helpDisc(QPainter& p)
{
    disc(p, QPointF(16, 16), 13, kBlueLight, kBlue);
    // The text box is centred at y 17, one unit below the centre of the disc.
    glyph(p, QRectF(0, 1, 32, 32), QStringLiteral("?"), 22);
}

void aboutDisc(QPainter& p)
{
    disc(p, QPointF(16, 16), 13, kBlueLight, kBlue);
    // Sets its own font, as glyph always uses the sans serif one and the letter here has serifs.
    QFont f(QStringLiteral("Liberation Serif"));
    f.setBold(true);
    f.setPixelSize(22);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 1, 32, 32), Qt::AlignCenter, QStringLiteral("i"));
}

// The navigation icons come in mirrored pairs about x 16: the bar at 5 to 9 here stands at 23 to
// 27 in last, and the tip at 11 becomes 21. Change both of a pair together.
void first(QPainter& p)
{
    p.setPen(ink(2.0, kNavy));
    p.setBrush(down(QRectF(5, 7, 4, 18), kBlueLight, kBlue));
    p.drawRoundedRect(QRectF(5, 7, 4, 18), 1, 1);
    triangle(p, {25, 6.5}, {25, 25.5}, {11, 16});
}
void priorPage(QPainter& p)
{
    // The rear triangle is drawn first, so the one in the direction of travel lies on top where
    // the two meet. nextPage keeps the same order.
    triangle(p, {28, 7.5}, {28, 24.5}, {16.5, 16});
    triangle(p, {17, 7.5}, {17, 24.5}, {5, 16});
}
void prior(QPainter& p)
{
    triangle(p, {22, 6.5}, {22, 25.5}, {8.5, 16});
}
void next(QPainter& p)
{
    triangle(p, {10, 6.5}, {10, 25.5}, {23.5, 16});
}
void nextPage(QPainter& p)
{
    triangle(p, {4, 7.5}, {4, 24.5}, {15.5, 16});
    triangle(p, {15, 7.5}, {15, 24.5}, {27, 16});
}
void last(QPainter& p)
{
    triangle(p, {7, 6.5}, {7, 25.5}, {21, 16});
    p.setPen(ink(2.0, kNavy));
    p.setBrush(down(QRectF(23, 7, 4, 18), kBlueLight, kBlue));
    p.drawRoundedRect(QRectF(23, 7, 4, 18), 1, 1);
}

void select(QPainter& p)
{
    QPainterPath tick;
    tick.moveTo(5, 17);
    tick.lineTo(12.5, 24.5);
    tick.lineTo(27, 8);
    // The tick is an open path that would otherwise be filled across its corner with the brush
    // last set.
    p.setBrush(Qt::NoBrush);
    // Three strokes of one path build the relief: 7.0 dark under 4.2 green leaves a rim of 1.4 on
    // each side, and a thin light stroke, moved up and left, forms the shine.
    p.setPen(ink(7.0, kGreen.darker(150)));
    p.drawPath(tick);
    p.setPen(ink(4.2, kGreen));
    p.drawPath(tick);
    p.setPen(ink(1.4, kGreenLight));
    p.drawPath(tick.translated(-0.4, -0.8));
}

// The common ground of the insert, delete and change icons. It must be drawn before their marks,
// which overlap its lower right part.
void recordCard(QPainter& p)
{
    paper(p, QRectF(2.5, 5, 22, 18));
    lines(p, 6, 20, 10.5, 3, 4);
}

void badge(QPainter& p, const QColor& light, const QColor& dark)
{
    disc(p, QPointF(23, 23), 7.5, light, dark);
    // Set for the caller, which draws its sign straight after this call; disc alone would leave
    // the thin dark rim pen.
    p.setPen(ink(3.0, Qt::white));
}

void insertRecord(QPainter& p)
{
    recordCard(p);
    badge(p, kGreenLight, kGreen);
    p.drawLine(QPointF(23, 19), QPointF(23, 27));
    p.drawLine(QPointF(19, 23), QPointF(27, 23));
}

void deleteRecord(QPainter& p)
{
    recordCard(p);
    badge(p, kRedLight, kRed);
    // Each arm of the cross is about 8.5 units long, close to the 8 of the plus sign in
    // insertRecord, so the two badges look equally heavy.
    p.drawLine(QPointF(20, 20), QPointF(26, 26));
    p.drawLine(QPointF(26, 20), QPointF(20, 26));
}

void changeRecord(QPainter& p)
{
    recordCard(p);
    // The move and turn below must not reach later drawing; restore at the end takes back the pen
    // and brush as well.
    p.save();
    // The turn applies to the pencil first and the move second. The tip at (-12, 0) therefore
    // lands near (12.5, 27.5) on the card, and the eraser end near (28.8, 11.2) at the upper
    // right.
    p.translate(21, 19);
    p.rotate(-45);
    // the pencil lies along the x axis, its point at the origin's left
    const QRectF body(-6, -3, 13, 6);
    p.setPen(ink(1.5));
    p.setBrush(down(body, kAmberLight, kAmber));
    p.drawRect(body);
    p.setBrush(QColor(0xf2, 0x9c, 0xa8));
    p.drawRoundedRect(QRectF(7, -3, 4, 6), 1, 1);
    QPainterPath tip;
    tip.moveTo(-6, -3);
    tip.lineTo(-12, 0);
    tip.lineTo(-6, 3);
    tip.closeSubpath();
    p.setBrush(QColor(0xf3, 0xdc, 0xb5));
    p.drawPath(tip);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    QPainterPath lead;
    lead.moveTo(-10, -1);
    // Reaches 0.2 beyond the wooden tip, so the dark lead covers its very point.
    lead.lineTo(-12.2, 0);
    lead.lineTo(-10, 1);
    lead.closeSubpath();
    p.drawPath(lead);
    p.restore();
}

void locate(QPainter& p)
{
    p.setPen(ink(5.0, kInk));
    // The handle is drawn first, so the lens covers its upper end. It starts at 19.5 because the
    // lens, with centre 13 and radius 9, crosses the diagonal at about 19.4.
    p.drawLine(QPointF(19.5, 19.5), QPointF(28, 28));
    p.setPen(ink(2.2, kNavy));
    // The gradient's centre is up and left of the lens centre at (13, 13), which gives the glass
    // its highlight.
    QRadialGradient glass(QPointF(10, 10), 12);
    glass.setColorAt(0, QColor(0xff, 0xff, 0xff));
    glass.setColorAt(1, QColor(0xb8, 0xd6, 0xf7));
    p.setBrush(glass);
    p.drawEllipse(QPointF(13, 13), 9, 9);
}

void history(QPainter& p)
{
    p.setPen(ink(2.2, kNavy));
    p.setBrush(down(QRectF(3, 3, 26, 26), kPaper, kPaperShade));
    p.drawEllipse(QPointF(16, 16), 12.5, 12.5);
    p.setPen(ink(2.4, kInk));
    // The long hand points straight up and the short one a little below the right, so the clock
    // shows about four.
    p.drawLine(QPointF(16, 16), QPointF(16, 8.5));
    p.drawLine(QPointF(16, 16), QPointF(21.5, 19));
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    for (int i = 0; i < 12; ++i) {
        // Twelve marks 30 degrees apart, beginning at the three o'clock place (25.8, 16). At
        // distance 9.8 with radius 0.8 they stay clear of the rim.
        const double a = i * 30.0 * M_PI / 180.0;
        p.drawEllipse(QPointF(16 + 9.8 * std::cos(a), 16 + 9.8 * std::sin(a)), 0.8, 0.8);
    }
}

// A white window with a title bar 4 units high, so r must be taller than that. The bar is outlined
// too, which draws the line between title and content.
void miniWindow(QPainter& p, const QRectF& r)
{
    p.setPen(ink(1.6));
    p.setBrush(down(r, kPaper, kPaperShade));
    p.drawRect(r);
    p.setBrush(down(QRectF(r.left(), r.top(), r.width(), 4), kBlueLight, kBlue));
    p.drawRect(QRectF(r.left(), r.top(), r.width(), 4));
}

void tile(QPainter& p)
{
    miniWindow(p, QRectF(2.5, 3.5, 12.5, 11.5));
    miniWindow(p, QRectF(17, 3.5, 12.5, 11.5));
    miniWindow(p, QRectF(2.5, 17.5, 12.5, 11.5));
    miniWindow(p, QRectF(17, 17.5, 12.5, 11.5));
}

void cascade(QPainter& p)
{
    // The windows overlap, so the order counts: the lowest one is drawn last and lies in front.
    miniWindow(p, QRectF(2.5, 2.5, 17, 14));
    miniWindow(p, QRectF(7.5, 8.5, 17, 14));
    miniWindow(p, QRectF(12.5, 14.5, 17, 14));
}

void arrange(QPainter& p)
{
    p.setPen(ink(1.6, kLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(2.5, 3.5, 27, 25));
    for (int i = 0; i < 3; ++i) {
        // The left edges are 4.5, 12.7 and 20.9, and the last bar ends at 28.2, inside the frame's
        // right edge at 29.5.
        const QRectF bar(4.5 + i * 8.2, 22.5, 7.3, 4.5);
        p.setPen(ink(1.4));
        p.setBrush(down(bar, kBlueLight, kBlue));
        p.drawRect(bar);
    }
}

void gear(QPainter& p)
{
    QPainterPath teeth;
    for (int i = 0; i < 8; ++i) {
        QPainterPath tooth;
        // One tooth standing straight up from the origin, between 6 and 14 units out. Its inner
        // end lies inside the ring of radius 10 but outside the hole of radius 4, so it joins the
        // ring without closing the hole.
        tooth.addRoundedRect(QRectF(-2.6, -14, 5.2, 8), 1.2, 1.2);
        QTransform t;
        t.translate(16, 16);
        // Set after the move, so the tooth turns about the origin first and is then carried to the
        // centre of the icon.
        t.rotate(i * 45.0);
        teeth = teeth.united(t.map(tooth));
    }
    QPainterPath ring;
    ring.addEllipse(QPointF(16, 16), 10, 10);
    QPainterPath hole;
    hole.addEllipse(QPointF(16, 16), 4, 4);
    // Merged into one shape so that the pen follows the outer edge and the hole only, with no
    // lines where the teeth meet the ring. The hole is cut last and stays transparent.
    const QPainterPath shape = teeth.united(ring).subtracted(hole);
    p.setPen(ink(1.8, QColor(0x3b, 0x4a, 0x5e)));
    p.setBrush(diagonal(QRectF(2, 2, 28, 28), QColor(0xd8, 0xdf, 0xe8), QColor(0x6f, 0x7e, 0x92)));
    p.drawPath(shape);
}

void reports(QPainter& p)
{
    page(p, QRectF(5, 2.5, 22, 27));
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRect(QRectF(8, 7, 11, 2.5));
    const qreal heights[] = {6, 10, 8, 13};
    for (int i = 0; i < 4; ++i) {
        const QColor c = i % 2 ? kGreen : kAmber;
        p.setBrush(c);
        // The bars stand on a common base at y 26, so the top is 26 minus the height: the tallest,
        // 13, runs from 13 to 26. Each step of 4.2 leaves a gap of 1.2 beside a bar 3 wide.
        p.drawRect(QRectF(8.5 + i * 4.2, 26 - heights[i], 3, heights[i]));
    }
}

void listing(QPainter& p)
{
    page(p, QRectF(5, 2.5, 22, 27));
    for (int i = 0; i < 4; ++i) {
        // The pen has to change twice in each row: none for the bullet, which would otherwise get
        // an outline, and the line colour for the text stroke.
        p.setPen(Qt::NoPen);
        p.setBrush(i % 2 ? kGreen : kBlue);
        p.drawEllipse(QPointF(10, 10 + i * 5), 1.5, 1.5);
        p.setPen(ink(2.0, kLine));
        p.drawLine(QPointF(13.5, 10 + i * 5), QPointF(22.5, 10 + i * 5));
    }
}

void transfer(QPainter& p)
{
    arrowRight(p, 3, 29, 10, 6, kGreenLight, kGreen);
    p.save();
    // Mirrors the drawing left to right, x becoming 32 - x, so arrowRight also makes the arrow
    // that points left. Its shading runs from top to bottom and is not changed by this.
    p.translate(32, 0);
    p.scale(-1, 1);
    arrowRight(p, 3, 29, 22, 6, kBlueLight, kBlue);
    p.restore();
}

void wrench(QPainter& p)
{
    QPainterPath handle;
    QTransform t;
    t.translate(16, 16);
    t.rotate(45);
    QPainterPath bar;
    // Built upright about the origin and then turned by 45 degrees, so the far end at y 14 comes
    // to rest near (6, 26) at the lower left.
    bar.addRoundedRect(QRectF(-3, -2, 6, 16), 3, 3);
    handle = t.map(bar);
    QPainterPath head;
    head.addEllipse(QPointF(21, 11), 8, 8);
    QPainterPath jaw;
    // The slot is 10 units long and the head's radius only 8, so cutting it out opens the head to
    // the upper right.
    jaw.addRect(QRectF(-2.5, -10, 5, 10));
    QTransform tj;
    tj.translate(21, 11);
    tj.rotate(45);
    // The jaw is taken away after handle and head are joined, so that the cut also goes through
    // the part of the handle beneath the head.
    const QPainterPath shape = handle.united(head).subtracted(tj.map(jaw));
    p.setPen(ink(1.8, QColor(0x3b, 0x4a, 0x5e)));
    p.setBrush(diagonal(QRectF(4, 4, 26, 26), QColor(0xe6, 0xeb, 0xf1), QColor(0x7d, 0x8b, 0x9d)));
    p.drawPath(shape);
}

void tag(QPainter& p)
{
    QPainterPath shape;
    shape.moveTo(3, 5);
    shape.lineTo(15, 5);
    shape.lineTo(28, 18);
    shape.lineTo(18, 28);
    shape.lineTo(5, 15);
    shape.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(QPointF(9.5, 10.5), 2.2, 2.2);
    p.setPen(ink(2.0, QColor(0x8a, 0x5a, 0x10)));
    p.setBrush(diagonal(QRectF(3, 5, 25, 23), kAmberLight, kAmber));
    // The hole is removed from the shape, not painted over, so the background of a toolbar shows
    // through the tag.
    p.drawPath(shape.subtracted(hole));
    p.setPen(ink(1.6, QColor(0xa7, 0x6f, 0x14)));
    p.drawLine(QPointF(13, 16), QPointF(20, 23));
}

// A smiling face under a party hat: the reminders of birthdays and anniversaries.
void face(QPainter& p)
{
    // Comes first: the disc reaches up to y 7 and the hat must cover its upper left part.
    disc(p, QPointF(16, 18.5), 11.5, kAmberLight, kAmber);
    // the hat, a little askew
    QPainterPath hat;
    hat.moveTo(10.5, 9.5);
    hat.lineTo(19, 1.5);
    hat.lineTo(21.5, 8.5);
    hat.closeSubpath();
    p.setPen(ink(1.6, kRed.darker(160)));
    p.setBrush(down(hat.boundingRect(), kRedLight, kRed));
    p.drawPath(hat);
    p.setPen(Qt::NoPen);
    p.setBrush(kPaper);
    p.drawEllipse(QPointF(19, 1.8), 1.8, 1.8);
    // eyes and smile
    p.setBrush(kInk);
    p.drawEllipse(QPointF(12, 17), 1.6, 2.0);
    p.drawEllipse(QPointF(20, 17), 1.6, 2.0);
    p.setPen(ink(2.0));
    p.setBrush(Qt::NoBrush);
    // Arc angles are in sixteenths of a degree, counted counterclockwise from the right. Starting
    // at -20 and running -140 passes through the bottom to -160, which bends the mouth into a
    // smile.
    p.drawArc(QRectF(10, 15.5, 12, 9.5), -20 * 16, -140 * 16);
    // cheeks
    p.setPen(Qt::NoPen);
    // Partly transparent, so the yellow of the face tints the cheeks.
    p.setBrush(QColor(0xf0, 0x7a, 0x6e, 110));
    p.drawEllipse(QPointF(8.8, 21.5), 2.0, 1.4);
    p.drawEllipse(QPointF(23.2, 21.5), 2.0, 1.4);
}

// --- output -----------------------------------------------------------------------------------

bool save(const QImage& image, const QString& path)
{
    // The file type follows from the ending of path. A failure is reported here, so callers need
    // only pass the result on.
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Runs the drawing anew for every size instead of shrinking one picture, which keeps the lines
// sharp. It stops at the first file that cannot be written; those already saved remain.
bool drawIcon(const QDir& dir, const QString& name, const std::function<void(QPainter&)>& draw,
              const QList<int>& sizes)
{
    for (int size : sizes) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels; this gives the icon its clear background.
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Maps the 32 unit grid to the image: 16 pixels give a factor of 0.5, 48 give 1.5. The
        // divisor is written 32.0 because whole number division would give 0 for 16.
        p.scale(size / 32.0, size / 32.0);
        draw(p);
        // Painting has to be finished before the image is saved.
        p.end();
        if (!save(image, dir.filePath(QStringLiteral("%1-%2.png").arg(name).arg(size))))
            return false;
    }
    return true;
}

// A desk calendar: rings over a red top band and a grid of days.
void calendar(QPainter& p)
{
    const QRectF sheet(3.5, 5.5, 25, 23);
    p.setPen(ink());
    p.setBrush(kPaper);
    p.drawRoundedRect(sheet, 2, 2);
    p.setPen(Qt::NoPen);
    // The band is set in by 1 unit, half the width of the sheet's outline, so it fills up to the
    // line without covering it.
    p.setBrush(down(QRectF(4.5, 6.5, 23, 6), kRedLight, kRed));
    p.drawRect(QRectF(4.5, 6.5, 23, 6));
    p.setPen(ink(2.2));
    p.drawLine(QPointF(10, 3), QPointF(10, 8));
    p.drawLine(QPointF(22, 3), QPointF(22, 8));
    p.setPen(Qt::NoPen);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) {
            // One day, in the second row and third column, is marked red. The rows start at 15,
            // 19.2 and 23.4, and the last ends at 26.2, above the sheet's lower edge.
            p.setBrush(row == 1 && col == 2 ? kRed : kNavy);
            p.drawRect(QRectF(7 + col * 5, 15 + row * 4.2, 3, 2.8));
        }
}

// A sheet of note paper: yellow, with a folded corner and ruled lines.
void note(QPainter& p)
{
    const qreal fold = 9;
    // This local path hides the function page inside note. That function is not used here because
    // the fold is 9 units instead of 5 and the paper is yellow.
    QPainterPath page;
    page.moveTo(4, 2);
    page.lineTo(28 - fold, 2);
    page.lineTo(28, 2 + fold);
    page.lineTo(28, 30);
    page.lineTo(4, 30);
    page.closeSubpath();
    p.setPen(ink(1.6, QColor(0x9a, 0x7b, 0x10)));
    p.setBrush(down(QRectF(4, 2, 24, 28), kAmberLight, kAmberLight.darker(104)));
    p.drawPath(page);
    QPainterPath corner;
    corner.moveTo(28 - fold, 2);
    corner.lineTo(28 - fold, 2 + fold);
    corner.lineTo(28, 2 + fold);
    p.setBrush(kAmber);
    p.drawPath(corner);
    lines(p, 8, 24, 14, 4, 4, QColor(0x80, 0x80, 0xa0));
}

// The point at is the left end of the text's baseline, not the top of a box. Sizes and spacing are
// in pixels, because the splash picture is painted without scaling; a negative spacing draws the
// letters together.
void splashText(QPainter& p, const QString& family, int pixels, bool bold, const QColor& color,
                const QPointF& at, const QString& text, qreal spacing = 0)
{
    QFont f(family);
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    p.setFont(f);
    p.setPen(color);
    p.drawText(at, text);
}

// The card file of the splash picture, drawn at its own size: more cards, finer lines.
void bigCardFile(QPainter& p)
{
    const QColor tabs[] = {kAmber, kGreen, kRed, kBlueLight, kAmber, kGreen, kRed};
    // Must stay equal to the number of colours in tabs, as it bounds the index into them.
    const int count = 7;
    for (int i = 0; i < count; ++i) {
        const qreal top = 58 + i * 9.5;
        // Each card is moved in by 2.2 and made 4.4 narrower, so all stay centred at x 329, the
        // middle of the box. The tops go from 58 at the back to 115 in front, and every card ends
        // at 180, behind the box.
        const QRectF card(262 + i * 2.2, top, 134 - i * 4.4, 180 - top);
        // The remainder scatters the tabs without chance, so each run draws the same picture: the
        // offsets are 0, 37, 74, 15, 52, 89 and 30.
        const qreal tabX = card.left() + 10 + (i * 37) % 96;
        p.setPen(QPen(QColor(0x2b, 0x36, 0x45), 1.4));
        p.setBrush(tabs[i]);
        p.drawRoundedRect(QRectF(tabX, top - 9, 26, 13), 3, 3);
        p.setBrush(down(card, QColor(0xff, 0xff, 0xff), QColor(0xe2, 0xe9, 0xf2)));
        p.drawRoundedRect(card, 4, 4);
        if (i == count - 1) {
            p.setPen(QPen(kLine, 2.2, Qt::SolidLine, Qt::RoundCap));
            for (int l = 0; l < 2; ++l)
                p.drawLine(QPointF(card.left() + 14, top + 12 + l * 9),
                           QPointF(card.right() - 30 - l * 24, top + 12 + l * 9));
        }
    }
    // the box, its opening a little wider than its foot
    QPainterPath box;
    box.moveTo(250, 124);
    box.lineTo(408, 124);
    box.lineTo(400, 192);
    box.quadTo(399.5, 198, 393, 198);
    box.lineTo(265, 198);
    box.quadTo(258.5, 198, 258, 192);
    box.closeSubpath();
    p.setPen(QPen(QColor(0x0d, 0x1d, 0x31), 1.6));
    p.setBrush(down(box.boundingRect(), QColor(0x3f, 0x74, 0xb8), QColor(0x1b, 0x38, 0x60)));
    p.drawPath(box);
    // A translucent light strip along the opening, just inside the outline, makes the front edge
    // catch the light.
    p.fillRect(QRectF(251.5, 125, 155, 4), QColor(0xa8, 0xca, 0xf2, 200));
    const QRectF holder(308, 146, 42, 28);
    p.setPen(QPen(QColor(0x6e, 0x52, 0x14), 1.4));
    p.setBrush(down(holder, QColor(0xfb, 0xe7, 0xa6), QColor(0xc8, 0x8c, 0x1c)));
    p.drawRoundedRect(holder, 4, 4);
    const QRectF slip(313, 151, 32, 18);
    p.setBrush(QColor(0xff, 0xfb, 0xee));
    p.drawRect(slip);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0x2b, 0x36, 0x45));
    p.drawText(slip, Qt::AlignCenter, QStringLiteral("A\u2013Z"));
}

QImage splash()
{
    const QSize size(417, 245);
    // This format has no transparency, and the sky fills every pixel first, so the image needs no
    // clearing.
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF all(QPointF(0, 0), size);

    QLinearGradient sky(all.topLeft(), all.bottomRight());
    sky.setColorAt(0, QColor(0x14, 0x2c, 0x48));
    sky.setColorAt(1, QColor(0x2c, 0x5f, 0x93));
    p.fillRect(all, sky);
    QRadialGradient glow(QPointF(330, 120), 190);
    // White at low opacity that fades to nothing 190 pixels from its centre; the sky keeps its
    // colour beyond that.
    glow.setColorAt(0, QColor(255, 255, 255, 46));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(all, glow);
    // faint ruled lines, as on an index card
    p.setPen(QPen(QColor(255, 255, 255, 14), 1));
    // The lines lie at 26, 44 and so on to 188, which leaves the band at the bottom free.
    for (int y = 26; y < 200; y += 18)
        p.drawLine(0, y, 417, y);

    // the card file, large, on a soft shadow
    QRadialGradient shadow(QPointF(322, 200), 80);
    shadow.setColorAt(0, QColor(0, 0, 0, 90));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    p.save();
    // Moving to (322, 200), scaling and moving back squeezes the round shadow about its own
    // centre: its radius of 80 stays as the half width, while the half height shrinks to 12.8.
    p.translate(322, 200);
    p.scale(1, 0.16);
    p.translate(-322, -200);
    p.fillRect(QRectF(232, 100, 180, 200), shadow);
    // Needed before bigCardFile, which would otherwise be flattened in the same way.
    p.restore();
    bigCardFile(p);

    // The name is drawn twice: first in faint black 3 pixels lower and to the right as a shadow,
    // then in white on top.
    splashText(p, QStringLiteral("Liberation Sans"), 60, true, QColor(0, 0, 0, 70), {31, 109},
               QStringLiteral("Kenby"), -1);
    splashText(p, QStringLiteral("Liberation Sans"), 60, true, Qt::white, {28, 106},
               QStringLiteral("Kenby"), -1);
    p.fillRect(QRectF(30, 120, 150, 3), kAmber);
    splashText(p, QStringLiteral("Liberation Sans"), 15, false, QColor(0xd4, 0xe4, 0xf6), {30, 145},
               QStringLiteral("Contacts, calls and mailing lists"));
    splashText(p, QStringLiteral("Liberation Sans"), 12, false, QColor(0x9f, 0xbd, 0xdf), {30, 166},
               QStringLiteral("Your card file of people and companies"));

    // Painted after the card file, so it also covers the lowest edge of the shadow, which reaches
    // just past y 210.
    const QRectF band(0, 210, 417, 35);
    p.fillRect(band, QColor(0x0f, 0x22, 0x38));
    p.fillRect(QRectF(0, 210, 417, 1), QColor(255, 255, 255, 40));
    splashText(p, QStringLiteral("Liberation Sans"), 11, true, QColor(0xf8, 0xd6, 0x84), {30, 232},
               QStringLiteral("Version 1.0"));
    splashText(p, QStringLiteral("Liberation Sans"), 11, false, QColor(0x9f, 0xbd, 0xdf),
               {120, 232},
               QStringLiteral("Names  \u00b7  Phones  \u00b7  Lists  \u00b7  Reminders  "
                              "\u00b7  Reports"));
    // Ends the painting before the finished image is handed back.
    p.end();
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to exist before any text is drawn, because Qt's fonts depend on the application object.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: kenby-art <resources folder>\n");
        // The exit code is 2 for a missing argument, 1 when a file cannot be written and 0 when
        // all are done.
        return 2;
    }
    QDir resources(QString::fromLocal8Bit(argv[1]));
    // Makes missing parent folders as well, since saving an image does not create folders.
    resources.mkpath(QStringLiteral("icons"));
    const QDir icons(resources.filePath(QStringLiteral("icons")));
    const QList<int> sizes = {16, 24, 32, 48};

    // Pairs the file name of each icon with the function that draws it. A new icon needs its
    // drawing function and a line here; the name must be unique, or the later icon overwrites the
    // earlier one's files.
    const struct {
        const char* name;
        void (*draw)(QPainter&);
    } all[] = {
        {"names", names},         {"mail", mail},           {"phone", phone},
        {"exit", exitDoor},       {"printer", printer},     {"cut", scissors},
        {"copy", copyPages},      {"paste", pasteBoard},    {"help", helpDisc},
        {"about", aboutDisc},     {"first", first},         {"prior-page", priorPage},
        {"prior", prior},         {"next", next},           {"next-page", nextPage},
        {"last", last},           {"select", select},       {"insert", insertRecord},
        {"change", changeRecord}, {"delete", deleteRecord}, {"locate", locate},
        {"history", history},     {"tile", tile},           {"cascade", cascade},
        {"arrange", arrange},     {"preferences", gear},    {"reports", reports},
        {"listing", listing},     {"transfer", transfer},   {"maintenance", wrench},
        {"categories", tag},      {"calendar", calendar},   {"note", note},
        {"face", face},
    };
    for (const auto& icon : all)
        if (!drawIcon(icons, QString::fromLatin1(icon.name), icon.draw, sizes))
            return 1;
    // The program's own icon is also drawn at 64, 128 and 256 pixels, so it stands outside the
    // table, whose icons share one list of sizes.
    if (!drawIcon(icons, QStringLiteral("kenby"), cardFile, {16, 24, 32, 48, 64, 128, 256}))
        return 1;
    // Reached only when every icon was saved, so 0 means that the whole set is complete.
    return save(splash(), resources.filePath(QStringLiteral("kenby-splash.png"))) ? 0 : 1;
}
