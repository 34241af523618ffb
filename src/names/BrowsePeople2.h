#pragma once

#include "data/Records.h"
#include "widgets/BrowseWindow.h"

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QTabWidget;
class QUrl;

namespace kenby {

// The card file's main window: every person in one of four orders (one tab each), narrowed by a
// search typed into the list on the first three tabs and by a category on the fourth, with the
// highlighted person's phones and e-mail below. People are added, changed, duplicated and
// deleted through the name form, reached by the list's keys, its right-click menu and the frame's
// toolbar (the buttons behind them are never shown).
class BrowsePeople2 final : public BrowseWindow {
    Q_OBJECT
public:
    enum class Tab { Name, CompanyName, Title, Category };

    // What the window calls for others. They default to the name form, the category pick list and
    // the desktop's mail program; tests put scripted ones in their place.
    using FormCall = std::function<Response(AppContext& ctx, Request request, People& buffer,
                                            QWidget* parent, bool keepBuffer)>;
    using CategoryCall = std::function<Response(AppContext& ctx, Category& buffer,
                                                const QString& start, QWidget* parent)>;
    using MailCall = std::function<bool(const QUrl& url)>;
    FormCall formCall;
    CategoryCall selectCall;
    MailCall openMail;

    explicit BrowsePeople2(AppContext& ctx, QWidget* parent = nullptr);

    // "Last, First" and, with a middle initial, " I.", as the list shows a name.
    static QString lastFirst(const People& person);
    // The list's column format on each tab; the window opens with openingFormat().
    static QString columnFormat(Tab tab);
    static QString openingFormat();

    Tab tab() const;
    void setTab(Tab tab); // refills the list in the tab's order
    // The category the Category tab lists (empty when the window opens); setting it refills.
    const QString& memCategory() const { return m_memCategory.str(); }
    void setMemCategory(const QString& category);
    // Rows in the list as last filled ("Total").
    qint64 countRecords() const;
    bool duplicateRequested() const { return m_duplicateRequested; }
    bool mailButtonShown() const;

    // The window's actions, as their buttons and menu entries do them.
    void insert();
    void duplicate();
    void change();
    void remove();
    void callList();
    void sendEmail();
    void selectCategory();
    // Reads the list again and gives it the focus: the window became active again.
    void refresh();

    ToolbarActions toolbarActions() const override;
    void toolbarAction(ToolbarAction action) override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildSheet();
    void buildPanel();
    void applyTab(Tab tab);
    void callForm(Request request, People buffer, bool keepBuffer);
    void updatePanel();
    void updateCommands();
    void categoryTyped();
    QLineEdit* locatorField(Tab tab) const;

    QTabWidget* m_sheet = nullptr;
    QLineEdit* m_locatorFields[4] = {};
    QLineEdit* m_memCategoryEdit = nullptr;
    QLabel* m_lastFirst = nullptr;
    QLabel* m_officePhone = nullptr;
    QLabel* m_mobilePhone = nullptr;
    QLabel* m_homePhone = nullptr;
    QLabel* m_email = nullptr;
    QPushButton* m_mailButton = nullptr;
    QLabel* m_total = nullptr;
    QPushButton* m_duplicateButton = nullptr;
    QPushButton* m_callListButton = nullptr;
    QAction* m_callListAction = nullptr;
    QAction* m_duplicateAction = nullptr;

    Text<25> m_memCategory;
    bool m_duplicateRequested = false;
    bool m_opening = true;   // the list still has the format it opened with
    bool m_busy = false;     // inside a call to another window
    bool m_watching = false; // the child window's activation is followed
};

} // namespace kenby
