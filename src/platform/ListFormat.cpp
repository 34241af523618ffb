/*
 * Turns a list box column format string into a list of ListColumn records, or into nothing plus a
 * message when the text breaks the form. ListFormat::parse hands the text to a Parser that lives
 * for that one call. Its run loop calls parseColumn once per column, and the helpers all move the
 * shared position m_pos forward through the text. The first failure stores its message in m_error
 * and comes back as false through each caller, so no partial list is returned. Field numbers left
 * out of the text are filled in by run, since they depend on the columns before.
 */
#include "platform/ListFormat.h"

namespace kenby {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isAlign(QChar c)
{
    return c == u'L' || c == u'R' || c == u'C' || c == u'D';
}

class Parser {
public:
    explicit Parser(const QString& text)
        : m_text(text)
    {
    }

    std::optional<QList<ListColumn>> run(QString* error)
    {
        QList<ListColumn> columns;
        int nextField = 1;
        // A column that parses has consumed at least its width, alignment and picture, so each
        // pass moves m_pos forward and the loop ends.
        while (m_pos < m_text.size() && m_error.isEmpty()) {
            ListColumn column;
            if (!parseColumn(&column, columns.size() + 1))
                break;
            // Field 0 can only mean "not given", because parseColumn refuses written numbers below
            // 1. Numbering goes on from an explicit field: after "#5#" the next unnumbered column
            // shows 6, or 7 if the first one has an icon.
            if (column.field == 0)
                column.field = nextField;
            if (column.icon)
                column.iconField = column.field + 1;
            nextField = (column.icon ? column.iconField : column.field) + 1;
            columns.append(column);
        }
        // Empty text never enters the loop, so it needs its own message.
        if (m_error.isEmpty() && columns.isEmpty())
            m_error = QStringLiteral("the format has no columns");
        if (!m_error.isEmpty()) {
            if (error)
                *error = m_error;
            return std::nullopt;
        }
        return columns;
    }

private:
    // Returns false so that a caller can report and leave in one statement. The position given is
    // where m_pos stands now, counted from 1.
    bool fail(int column, const QString& what)
    {
        m_error =
            QStringLiteral("column %1 at position %2: %3").arg(column).arg(m_pos + 1).arg(what);
        return false;
    }

    bool at(QChar c) const { return m_pos < m_text.size() && m_text.at(m_pos) == c; }

    // A whole number, optionally signed; false when there are no digits or too many.
    bool number(int* out)
    {
        const qsizetype start = m_pos;
        if (at(u'-'))
            ++m_pos;
        const qsizetype digits = m_pos;
        while (m_pos < m_text.size() && isDigit(m_text.at(m_pos)))
            ++m_pos;
        // The sign does not count towards the six digits, a limit that keeps toInt in range. Going
        // back to start makes the caller's message point at the beginning of the number.
        if (m_pos == digits || m_pos - digits > 6) {
            m_pos = start;
            return false;
        }
        *out = m_text.mid(start, m_pos - start).toInt();
        return true;
    }

    // "(n)" after an alignment letter or "S"; absent brackets leave *out alone.
    bool bracketed(int column, int* out)
    {
        if (!at(u'('))
            return true;
        ++m_pos;
        if (!number(out))
            return fail(column, QStringLiteral("expected a number in brackets"));
        if (!at(u')'))
            return fail(column, QStringLiteral("expected \")\""));
        ++m_pos;
        return true;
    }

    // Flag characters up to the next part of the column. "S(n)" is a scroll width.
    bool flags(int column, ListColumn* c, bool beforeWidth)
    {
        while (m_pos < m_text.size()) {
            const QChar ch = m_text.at(m_pos);
            // These characters open the next part and stay unread for parseColumn. Running out of
            // text is also a success here, as the caller's next check then fails with a message
            // naming the part it wanted.
            if (ch == u'~' || ch == u'@' || ch == u'#' || isDigit(ch))
                return true;
            // Only "S" directly followed by a bracket is a scroll width, and it is not added to
            // c->flags. A bare "S" falls through and is recorded like an unknown flag.
            if (ch == u'S' && m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == u'(') {
                ++m_pos;
                if (!bracketed(column, &c->scrollWidth))
                    return false;
                continue;
            }
            if (ch == u'[' || ch == u']')
                return fail(column, QStringLiteral("column groups are not supported"));
            if (ch == u'(' || ch == u')' || ch.isSpace())
                return fail(column, QStringLiteral("unexpected \"%1\"").arg(ch));
            // Ahead of the width an alignment letter means the width was left out; after it, the
            // same letter is kept as an unknown flag.
            if (beforeWidth && isAlign(ch))
                return fail(column, QStringLiteral("expected a width"));
            switch (ch.unicode()) {
            case '|':
                c->rightBorder = true;
                break;
            case 'M':
                c->resizable = true;
                break;
            case 'F':
                c->fixed = true;
                break;
            case 'J':
            case 'I':
                c->icon = true;
                break;
            case '*':
                c->colours = true;
                break;
            case 'T':
                c->tree = true;
                break;
            default:
                break; // recorded in flags below; the list ignores what it does not know
            }
            c->flags.append(ch);
            ++m_pos;
        }
        return true;
    }

    bool parseColumn(ListColumn* c, int column)
    {
        if (!flags(column, c, true))
            return false;
        // number() accepts a sign because indents may be negative, so a negative width has to be
        // refused here.
        if (!number(&c->width) || c->width < 0)
            return fail(column, QStringLiteral("expected a width"));
        if (m_pos >= m_text.size() || !isAlign(m_text.at(m_pos)))
            return fail(column, QStringLiteral("expected an alignment letter L, R, C or D"));
        c->align = m_text.at(m_pos++);
        if (!bracketed(column, &c->indent))
            return false;
        if (!flags(column, c, false))
            return false;

        c->headingAlign = c->align;
        c->headingIndent = c->indent;
        if (at(u'~')) {
            // The heading is taken whole up to the next "~", so it may hold "@", "#" or brackets
            // but no "~".
            const qsizetype close = m_text.indexOf(u'~', m_pos + 1);
            if (close < 0)
                return fail(column, QStringLiteral("the heading has no closing \"~\""));
            c->heading = m_text.mid(m_pos + 1, close - m_pos - 1);
            m_pos = close + 1;
            if (m_pos < m_text.size() && isAlign(m_text.at(m_pos))) {
                c->headingAlign = m_text.at(m_pos++);
                // A heading with its own alignment does not inherit the column's indent:
                // "80L(2)~Name~C" gives the heading indent 0, while "80L(2)~Name~" gives it 2.
                c->headingIndent = 0;
                if (!bracketed(column, &c->headingIndent))
                    return false;
            }
            if (!flags(column, c, false))
                return false;
        }

        if (!at(u'@'))
            return fail(column, QStringLiteral("expected a picture between two \"@\""));
        const qsizetype close = m_text.indexOf(u'@', m_pos + 1);
        if (close < 0)
            return fail(column, QStringLiteral("the picture has no closing \"@\""));
        // The leading "@" is kept and the closing one dropped: "@s25@" becomes "@s25". "@@" leaves
        // a single "@", which is refused as empty.
        c->picture = m_text.mid(m_pos, close - m_pos);
        if (c->picture.size() < 2)
            return fail(column, QStringLiteral("the picture is empty"));
        m_pos = close + 1;

        if (at(u'#')) {
            ++m_pos;
            if (!number(&c->field) || c->field < 1)
                return fail(column, QStringLiteral("expected a field number from 1"));
            if (!at(u'#'))
                return fail(column, QStringLiteral("the field number has no closing \"#\""));
            ++m_pos;
        }
        return true;
    }

    // A reference, not a copy: the string must outlive the Parser.
    const QString& m_text;
    qsizetype m_pos = 0;
    QString m_error;
};

} // namespace

std::optional<QList<ListColumn>> ListFormat::parse(const QString& format, QString* error)
{
    return Parser(format).run(error);
}

} // namespace kenby
