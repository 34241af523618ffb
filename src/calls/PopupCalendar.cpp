/*
 * Wraps a CalendarGrid in a modal dialog. The grid decides what a step or a press does to the
 * date; the dialog turns buttons, keys and mouse presses into calls on it and then calls
 * refresh(), which updates the date label and marker and schedules a repaint. The day names and
 * numbers are painted straight on the dialog, while the marker is a child widget laid over them.
 * OK, Cancel, a second press on a picked spot and the close box all end in finish(), which stores
 * the answer that run() returns.
 */
#include "calls/PopupCalendar.h"

#include "platform/Clock.h"
#include "platform/Picture.h"
#include "widgets/DialogUnits.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

namespace kenby {

namespace {

// Windows colour values are 0x00BBGGRR; these are maroon, grey and blue.
const QColor kMaroon(0x80, 0x00, 0x00);
const QColor kGrey(0x80, 0x80, 0x80);
const QColor kBlue(0x00, 0x00, 0xFF);

// The box that marks the working date.
class MarkerBox final : public QWidget {
public:
    explicit MarkerBox(QWidget* parent)
        : QWidget(parent)
    {
        // The box covers the cell of the working date, and a second press there has to reach the
        // dialog to close it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QPen(kBlue, 1));
        // A one-pixel outline extends one pixel beyond the rectangle's width and height, so
        // without this the right and bottom edges would fall outside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// A heading with its left edge in dialog units. The edges match the grid's columns except for
// "Thr", which is at 54 where its column starts at 53.
struct DayName {
    const char* text;
    int x;
    bool weekend;
};
constexpr DayName kDayNames[] = {{"Sun", 5, true},   {"Mon", 17, false}, {"Tue", 29, false},
                                 {"Wed", 41, false}, {"Thr", 54, false}, {"Fri", 65, false},
                                 {"Sat", 77, true}};

} // namespace

// exec() blocks until the dialog is closed. The result() read afterwards is this class's optional
// date, which hides the integer result() of QDialog.
std::optional<Date> PopupCalendar::run(const QString& title, Date start, const Clock& clock,
                                       QWidget* parent)
{
    PopupCalendar picker(title, start, clock, parent);
    picker.exec();
    return picker.result();
}

// The clock is kept by reference because Today reads it again later, so it must outlive the
// dialog.
PopupCalendar::PopupCalendar(const QString& title, Date start, const Clock& clock, QWidget* parent)
    : QDialog(parent)
    , m_clock(clock)
    , m_grid(start, clock.today())
{
    setObjectName(QStringLiteral("PopupCalendar"));
    setModal(true);
    // Has to come before the DialogUnits below: they are computed from the dialog's font, and
    // everything is placed with them.
    setFont(Fonts::standard());
    QString caption = title;
    while (caption.endsWith(u' '))
        caption.chop(1);
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Calendar") : caption);

    const DialogUnits du(font());
    setFixedSize(du.size(125, 103));

    m_workingDate = new QLabel(this);
    m_workingDate->setObjectName(QStringLiteral("WorkingDate"));
    m_workingDate->setFont(Fonts::font(QStringLiteral("Arial"), 8, true));
    m_workingDate->setGeometry(du.rect(16, 7, 100, 10));

    // Draws nothing; its rectangle is the area in which mouseDown() accepts presses. Seven columns
    // of 12 units make 84 and six rows make 72, starting at the first cell's corner (5, 27).
    m_region = new QWidget(this);
    m_region->setObjectName(QStringLiteral("Region1"));
    m_region->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_region->setGeometry(du.rect(5, 27, 84, 72));

    m_marker = new MarkerBox(this);
    m_marker->setObjectName(QStringLiteral("ActiveDay"));

    // Position and width are in dialog units. The event filter lets calendar keys work while a
    // button has the focus, and with auto-default off the focused button does not take the default
    // role from OK.
    const auto button = [&](const char* name, const QString& text, int x, int y, int w) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(du.rect(x, y, w, 12));
        b->setAutoDefault(false);
        b->installEventFilter(this);
        return b;
    };
    QPushButton* minus = button("MonthMinus", QString(), 94, 26, 13);
    minus->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    minus->setToolTip(QStringLiteral("Previous month"));
    QPushButton* plus = button("MonthPlus", QString(), 108, 26, 13);
    plus->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    plus->setToolTip(QStringLiteral("Next month"));
    QPushButton* today = button("GoToday", QStringLiteral("&Today"), 94, 40, 27);
    QPushButton* cancel = button("ExitNoDate", QStringLiteral("&Cancel"), 94, 54, 27);
    QPushButton* ok = button("OkButton", QStringLiteral("&OK"), 94, 68, 27);
    ok->setDefault(true);

    connect(minus, &QPushButton::clicked, this, [this] {
        m_grid.previousMonth();
        refresh();
    });
    connect(plus, &QPushButton::clicked, this, [this] {
        m_grid.nextMonth();
        refresh();
    });
    connect(today, &QPushButton::clicked, this, &PopupCalendar::pressToday);
    connect(cancel, &QPushButton::clicked, this, &PopupCalendar::pressCancel);
    connect(ok, &QPushButton::clicked, this, &PopupCalendar::pressOk);

    setFocusPolicy(Qt::StrongFocus);
    // Places the marker and fills the date label, neither of which has content before this call.
    refresh();
}

void PopupCalendar::pressOk()
{
    // Answers the working date even if the user never moved it from where the picker opened.
    finish(m_grid.workingDate());
}

void PopupCalendar::pressCancel()
{
    finish(std::nullopt);
}

void PopupCalendar::pressToday()
{
    // Asks the clock at the press, so a picker left open past midnight goes to the new day.
    m_grid.goToday(m_clock.today());
    refresh();
}

// QDialog comes here when the window is closed by its close box. The flag keeps a cancel from
// being overwritten with the working date.
void PopupCalendar::reject()
{
    if (!m_cancelled)
        finish(m_grid.workingDate());
}

// The answer and the flag are set before done(), because reject() tests the flag and run() reads
// the answer as soon as exec() returns.
void PopupCalendar::finish(std::optional<Date> result)
{
    m_result = result;
    m_cancelled = !result.has_value();
    QDialog::done(result ? QDialog::Accepted : QDialog::Rejected);
}

// Has to follow a change to the grid, as the grid does not notify anyone; update() brings the
// painted numbers up to date.
void PopupCalendar::refresh()
{
    m_workingDate->setText(Picture::format(QVariant(m_grid.workingDate()), QStringLiteral("@d4")));
    const DialogUnits du(font());
    const QPoint at = m_grid.markerPosition();
    m_marker->setGeometry(
        du.rect(at.x(), at.y(), CalendarGrid::kCellSize, CalendarGrid::kCellSize));
    update();
}

void PopupCalendar::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter p(this);
    const DialogUnits du(font());

    // The names stand 12 units apart; where the installed font runs wider than that, it is drawn
    // narrower rather than letting the names run into each other.
    QFont names = Fonts::font(QStringLiteral("Arial"), 8);
    const int widest = QFontMetrics(names).horizontalAdvance(QStringLiteral("Wed"));
    // One pixel less than a column, to leave a gap between neighbouring names.
    const int room = du.x(CalendarGrid::kCellSize) - 1;
    if (widest > room)
        names.setStretch(qMax(50, 100 * room / widest));
    p.setFont(names);
    const QColor text = palette().color(QPalette::WindowText);
    for (const DayName& name : kDayNames) {
        p.setPen(name.weekend ? kMaroon : text);
        p.drawText(du.rect(name.x, 18, CalendarGrid::kCellSize, 8),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, QString::fromLatin1(name.text));
    }
    p.setPen(QPen(kGrey, 1));
    p.drawLine(du.point(5, 25), du.point(89, 25));

    p.setFont(Fonts::font(QStringLiteral("Fixedsys"), 9));
    for (int cell = 1; cell <= CalendarGrid::kCells; ++cell) {
        // Cells before the 1st and after the last day hold 0 and stay blank.
        if (m_grid.cellDate(cell) == 0)
            continue;
        // Cell 8 gives column 0, a Sunday, and cell 14 gives column 6, a Saturday; both are drawn
        // in maroon like their headings.
        const int column = (cell - 1) % CalendarGrid::kColumns;
        p.setPen(column == 0 || column == CalendarGrid::kColumns - 1 ? kMaroon : text);
        const QPoint at = CalendarGrid::cellPosition(cell);
        p.drawText(du.rect(at.x(), at.y(), CalendarGrid::kCellSize, CalendarGrid::kCellSize),
                   Qt::AlignCenter, m_grid.cellText(cell));
    }
}

// Returns whether the key belongs to the calendar, not whether the date moved: an arrow at the end
// of the range is still taken, so it cannot move the focus instead. Up and Down step a week, which
// is one row; Ctrl turns the month step of Page Up and Page Down into a year.
bool PopupCalendar::handleKey(QKeyEvent* event)
{
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    bool changed = false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        pressOk();
        return true;
    case Qt::Key_Escape:
        pressCancel();
        return true;
    case Qt::Key_Home:
        changed = m_grid.goHome();
        break;
    case Qt::Key_PageUp:
        changed = ctrl ? m_grid.previousYear() : m_grid.previousMonth();
        break;
    case Qt::Key_PageDown:
        changed = ctrl ? m_grid.nextYear() : m_grid.nextMonth();
        break;
    case Qt::Key_Left:
        changed = m_grid.moveDays(-1);
        break;
    case Qt::Key_Right:
        changed = m_grid.moveDays(1);
        break;
    case Qt::Key_Up:
        changed = m_grid.moveDays(-7);
        break;
    case Qt::Key_Down:
        changed = m_grid.moveDays(7);
        break;
    default:
        // Keys such as Tab and Space are left to the dialog and its buttons.
        return false;
    }
    if (changed)
        refresh();
    return true;
}

// Serves keys that arrive at the dialog itself; those pressed on a button are caught earlier by
// eventFilter().
void PopupCalendar::keyPressEvent(QKeyEvent* event)
{
    if (!handleKey(event))
        QDialog::keyPressEvent(event);
}

// The buttons would take the arrows for moving the focus and Enter for pressing themselves;
// in this window every one of those keys belongs to the calendar.
bool PopupCalendar::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested first because the cast is valid only for key events.
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void PopupCalendar::mousePressEvent(QMouseEvent* event)
{
    mouseDown(event);
}

// The second press of a quick double-click arrives as a double-click event: it is a mouse-down
// all the same.
void PopupCalendar::mouseDoubleClickEvent(QMouseEvent* event)
{
    mouseDown(event);
}

// Takes single and double presses alike and leaves it to the grid to tell a first press from a
// second.
void PopupCalendar::mouseDown(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    // A press outside the cells never reaches the grid, so the spot picked last stays remembered.
    if (!m_region->geometry().contains(pos))
        return;
    const DialogUnits du(font());
    // The grid compares positions in dialog units, so two presses can match even when they are not
    // on the same pixel.
    const QPoint units(du.toUnitsX(pos.x()), du.toUnitsY(pos.y()));
    if (m_grid.click(units) == CalendarGrid::Click::Close) {
        // The first press already made this the working date, so the second only has to return it.
        finish(m_grid.workingDate());
        return;
    }
    refresh();
}

} // namespace kenby
