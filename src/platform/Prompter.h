#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kenby {

enum class MessageIcon { None, Information, Question, Exclamation, Hand, Asterisk, Application };

// Standard buttons; a message with custom button texts answers with their 1-based index instead.
enum Button : int {
    ButtonNone = 0,
    ButtonOk = 1,
    ButtonYes = 2,
    ButtonNo = 4,
    ButtonCancel = 8,
    ButtonAbort = 16,
    ButtonRetry = 32,
    ButtonIgnore = 64,
};

struct Message {
    QString title;
    QString text; // "|" starts a new line
    MessageIcon icon = MessageIcon::Exclamation;
    int buttons = ButtonOk;    // an OR of Button values, ignored when customButtons is set
    QStringList customButtons; // e.g. {"&OK", "&Snooze (10)"}
    int defaultButton = 0;     // a Button, or a 1-based index into customButtons; 0: the first
    QString iconPicture = {};  // a picture of the program's (":/icons/face-48.png") for the icon

    // The text as shown: "|" turned into line breaks.
    QString displayText() const;
};

// The one way a procedure shows a message or asks a question.
class Prompter {
public:
    virtual ~Prompter() = default;
    // Returns the button pressed (a Button or a custom index).
    virtual int ask(const Message& message) = 0;

    void inform(const QString& title, const QString& text,
                MessageIcon icon = MessageIcon::Exclamation);
    bool yesNo(const QString& title, const QString& text, int defaultButton = ButtonYes,
               MessageIcon icon = MessageIcon::Question);
};

// Answers from a queue and records every call; when the queue is empty it presses the default.
class ScriptedPrompter final : public Prompter {
public:
    int ask(const Message& message) override;
    void answer(int button) { m_answers.append(button); }
    void clear()
    {
        m_answers.clear();
        m_asked.clear();
    }
    const QList<Message>& asked() const { return m_asked; }
    QStringList titles() const;
    QString lastText() const { return m_asked.isEmpty() ? QString() : m_asked.last().text; }

private:
    QList<int> m_answers;
    QList<Message> m_asked;
};

} // namespace kenby
