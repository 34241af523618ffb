/*
 * Wraps notices and yes/no questions in a Message and passes it to the virtual ask(), which
 * ScriptedPrompter answers from a queue, with fallbacks once the queue is empty.
 */
#include "platform/Prompter.h"

namespace kenby {

QString Message::displayText() const
{
    QString out = text;
    out.replace(QLatin1Char('|'), QLatin1Char('\n'));
    return out;
}

void Prompter::inform(const QString& title, const QString& text, MessageIcon icon)
{
    Message m;
    m.title = title;
    m.text = text;
    m.icon = icon;
    m.buttons = ButtonOk;
    m.defaultButton = ButtonOk;
    ask(m);
}

bool Prompter::yesNo(const QString& title, const QString& text, int defaultButton, MessageIcon icon)
{
    Message m;
    m.title = title;
    m.text = text;
    m.icon = icon;
    m.buttons = ButtonYes | ButtonNo;
    m.defaultButton = defaultButton;
    return ask(m) == ButtonYes;
}

int ScriptedPrompter::ask(const Message& message)
{
    m_asked.append(message);
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    if (message.defaultButton != 0)
        return message.defaultButton;
    // Custom texts are answered by 1-based index, so 1 is the first of them.
    if (!message.customButtons.isEmpty())
        return 1;
    // Tries the bits from low to high: ButtonYes | ButtonNo (2 | 4) misses at 1 and returns 2.
    for (int b = ButtonOk; b <= ButtonIgnore; b <<= 1)
        if (message.buttons & b)
            return b;
    return ButtonOk;
}

QStringList ScriptedPrompter::titles() const
{
    QStringList out;
    for (const Message& m : m_asked)
        out << m.title;
    return out;
}

} // namespace kenby
