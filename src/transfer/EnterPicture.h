#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

namespace kenby {

class Prompter;

// The small modal dialog in which a field's display picture is typed. It only collects and
// checks the text: a picture begins with "@".
class EnterPicture : public QDialog {
    Q_OBJECT
public:
    // Opens over parent primed with picture; returns the new picture (at most 30 characters),
    // or an empty text when the user cancelled.
    static QString call(Prompter& prompter, const QString& picture, QWidget* parent = nullptr);

    EnterPicture(Prompter& prompter, const QString& picture, QWidget* parent = nullptr);

    QString result() const { return m_result; }
    QLineEdit* entry() const { return m_entry; }

    void accept() override;
    void reject() override;

private:
    // False, after the "Invalid Picture!" message and with the focus back on the entry, when the
    // text does not begin with "@".
    bool check();

    Prompter& m_prompter;
    QLineEdit* m_entry;
    QString m_result;
    bool m_checking = false;
};

} // namespace kenby
