#pragma once

#include "data/PeopleMerge.h"
#include "data/Records.h"
#include "widgets/FormDialog.h"

#include <QList>

class QButtonGroup;
class QRadioButton;

namespace kenby {

// Two records of one person side by side, field by field: the user picks the value that stays in
// each row (a memo may take both), and which of the two numbers the merged person keeps. OK
// merges them in one transaction; a record changed by another station since it was read is
// refused with its message.
class MergePeople final : public FormDialog {
    Q_OBJECT
public:
    // first and second as read; first stands on the left.
    MergePeople(AppContext& ctx, const People& first, const People& second,
                QWidget* parent = nullptr);

    // Shows the form modally; Completed when the two were merged (what the merge did goes to
    // *result).
    static Response run(AppContext& ctx, const People& first, const People& second,
                        QWidget* parent = nullptr, PeopleMerge::Result* result = nullptr);

    // The side whose number stays: 1 the left, 2 the right.
    int keptSide() const;
    void setKeptSide(int side);
    // The side a field's value comes from: 1, 2, or 3 for both (memos).
    int choice(const QString& field) const;
    void choose(const QString& field, int side);
    // The kept person as the choices make it (before the derived fields are worked out).
    People merged() const;

    const PeopleMerge::Result& result() const { return m_result; }

protected:
    bool isChanged() override { return false; }
    SaveResult save() override;

private:
    struct Choice {
        QString field;
        int index = -1; // in People::fields()
        QButtonGroup* group = nullptr;
    };
    // A row's prompt and the radios' group, for the field.
    Choice addChoice(QWidget* page, const char* field, const char* prompt, int y);
    void addRows(QWidget* page, const QList<QPair<const char*, const char*>>& rows);
    void addMemo(QWidget* page, const char* field, const char* prompt, int y);

    People m_people[2];
    QButtonGroup* m_keep = nullptr;
    QList<Choice> m_choices;
    PeopleMerge::Result m_result;
};

} // namespace kenby
