#pragma once

#include "data/Records.h"
#include "widgets/FormDialog.h"

#include <functional>

class QLabel;
class QLineEdit;

namespace kenby {

// The window's own copies of the settings that only OK hands on.
struct PreferencesMem {
    Text<25> DefaultCategoryMem;
    Text<5> ActiveBDayAlarmsMem;
    Text<5> ActiveAnnivAlarmsMem;
};

// The settings window: the default category, the reminders, e-mailing, the monthly backup and
// the label nudges. The category and the reminders take effect with OK; e-mailing, the backup
// and the nudges take effect as they are changed (the close box keeps them for the run without
// writing them to the settings file). There is no Cancel.
class Preferences final : public FormDialog {
    Q_OBJECT
public:
    // The category pick list; the real one unless replaced (tests). Completed with the chosen
    // category in the buffer.
    using CategoryLookup = std::function<Response(Category& buffer)>;

    explicit Preferences(AppContext& ctx, QWidget* parent = nullptr);

    void setCategoryLookup(CategoryLookup lookup) { m_lookupCategory = std::move(lookup); }
    const PreferencesMem& mem() const { return m_mem; }

    // The label nudges' range; a value outside it becomes 0.
    static constexpr int kNudgeLow = -1000;
    static constexpr int kNudgeHigh = 2000;

    void lookupCategory();

protected:
    bool isChanged() override { return false; }
    SaveResult save() override;
    void done(int result) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Leaving a nudge entry: out of range (or not a number) restores 0, with a message.
    void checkNudge(QLineEdit* entry);
    void categoryEntered();
    // Puts what was typed or ticked into the values it stands for.
    void takeEntries();
    bool write(const QString& section, const QString& key, const QString& value);

    PreferencesMem m_mem;
    CategoryLookup m_lookupCategory;
    QLineEdit* m_category = nullptr;
    QLineEdit* m_right = nullptr;
    QLineEdit* m_down = nullptr;
    QLabel* m_nextBackupPrompt = nullptr;
    QLabel* m_nextBackup = nullptr;
    bool m_lookingUp = false;
    bool m_checking = false;
    QString m_writeError;
};

} // namespace kenby
