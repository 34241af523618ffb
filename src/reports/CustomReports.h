#pragma once

#include "data/Records.h"
#include "platform/Request.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QTabWidget;

namespace kenby {

struct AppContext;

// The window from which the user picks a mailing list or a category and starts one of nine
// reports on it. It owns the two selections the reports read (ListNameVar1, VarCategory1).
class CustomReports final : public QWidget {
    Q_OBJECT
public:
    explicit CustomReports(AppContext& ctx, QWidget* parent = nullptr);
    ~CustomReports() override;

    // The selection windows it opens; tests put scripted ones in their place.
    std::function<Response(List&)> selectList;
    std::function<Response(Category&)> selectCategory;

    // The report each button starts, by the button's name.
    static const QList<QPair<const char*, const char*>>& reportButtons();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void storeEntries();
    void showEntries();
    void startReport(const QString& procedure);
    void lookUpList(bool onlyWhenMissing);
    void lookUpCategory(bool onlyWhenMissing);
    void tabChanged(int index);

    AppContext& m_ctx;
    QTabWidget* m_sheet = nullptr;
    QLineEdit* m_list = nullptr;
    QLineEdit* m_category = nullptr;
    QList<QWidget*> m_labelsTab;
    QList<QWidget*> m_phonesTab;
    bool m_lookingUp = false;
};

} // namespace kenby
