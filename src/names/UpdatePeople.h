#pragma once

#include "data/Records.h"
#include "platform/Request.h"
#include "widgets/FormRecord.h"

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QUrl;

namespace kenby {

struct AppContext;
class BrowseButtons;
class BrowseList;

// The form on which one person is added, changed or viewed, with the person's extra phones and
// call log on tabs of their own.
class UpdatePeople : public FormRecord<People> {
    Q_OBJECT
public:
    // The six tabs, in order.
    enum Tab { GeneralTab, AddressTab, PhonesTab, PersonalTab, NotesTab, CallLogTab };

    // What the form calls for a nested window; the real modal windows unless replaced (tests).
    // The category lookup answers Completed with the chosen category in the buffer.
    using CategoryLookup = std::function<Response(Category& buffer)>;
    // The date picker answers nothing when the user cancels.
    using DatePicker = std::function<std::optional<Date>(const QString& title, Date start)>;
    using UrlOpener = std::function<void(const QUrl& url)>;
    using PhoneForm = std::function<Response(Request request, Phones& buffer)>;
    using CallForm = std::function<Response(Request request, Log& buffer)>;

    // Runs the request on the buffer. Insert, change and view open the form modally; delete asks
    // "Confirm Delete" and deletes through the relation rules without opening it. keepBuffer: for
    // an insert, start from the buffer as it is (the names browse's Duplicate) instead of clearing
    // it first. The buffer holds the saved person afterwards.
    static Response run(AppContext& ctx, Request request, People& buffer, QWidget* parent = nullptr,
                        bool keepBuffer = false);

    // For an insert, primes the buffer and stores it at once under the next customer number; when
    // that fails and the user gives up, reserved() is false and the form must not be shown.
    UpdatePeople(AppContext& ctx, Request request, People& buffer, QWidget* parent = nullptr,
                 bool keepBuffer = false);
    ~UpdatePeople() override;

    bool reserved() const { return m_ready; }
    bool ready() const override { return m_ready; }
    qint32 savedCustomerNumber() const { return m_savedCustomerNumber; }
    QTabWidget* sheet() const { return m_sheet; }
    BrowseList* phonesList() const { return m_phones; }
    BrowseList* callsList() const { return m_calls; }

    void setCategoryLookup(CategoryLookup lookup) { m_lookupCategory = std::move(lookup); }
    void setDatePicker(DatePicker picker) { m_pickDate = std::move(picker); }
    void setUrlOpener(UrlOpener opener) { m_openUrl = std::move(opener); }
    void setPhoneForm(PhoneForm form) { m_phoneForm = std::move(form); }
    void setCallForm(CallForm form) { m_callForm = std::move(form); }

    // Rules the phone and zip entries apply when they are left, applied at once to every one
    // that was typed into (OK applies them too).
    void applyEntryRules();

    void accept() override;

protected:
    bool isChanged() override;
    SaveResult save() override;
    void abandon() override;
    void done(int result) override;

private:
    void prime(bool keepBuffer);
    void build();
    void buildGeneral();
    void buildAddress();
    void buildPhones();
    void buildPersonal();
    void buildNotes();
    void buildCallLog();
    // A tab with the person's name at its top.
    QWidget* newTab(const QString& title, const QString& tip);
    void calendarButton(const QString& name, QLineEdit* date, Date& member, const QString& title);
    void opened();

    void lookupCategory();
    void pickDate(QLineEdit* entry, Date& member, const QString& title);
    void emailEdited(const QString& text);
    void sendEmail();
    void printDetails();
    void showTab(Tab tab, QWidget* focus = nullptr);
    void updatePhone(Request request);
    void updateCall(Request request);
    void applyRule(QLineEdit* entry);
    void countCalls(qint64 count);
    void undoInsert();

    QTabWidget* m_sheet = nullptr;
    QList<QLabel*> m_holders;
    QLineEdit* m_firstName = nullptr;
    QLineEdit* m_category = nullptr;
    QPushButton* m_lookup = nullptr;
    QList<QLineEdit*> m_phoneEntries;
    QList<QLineEdit*> m_zipEntries;
    QLineEdit* m_email = nullptr;
    QPushButton* m_mail = nullptr;
    QLabel* m_noteIcon1 = nullptr;
    QWidget* m_noteSpot1 = nullptr;
    QLabel* m_noteIcon2 = nullptr;
    QWidget* m_noteSpot2 = nullptr;
    QLabel* m_phoneIcon = nullptr;
    QLabel* m_nextCallShown = nullptr;
    QLineEdit* m_birthday = nullptr;
    QLineEdit* m_anniversary = nullptr;
    QLineEdit* m_nextCall = nullptr;
    QList<QPushButton*> m_calendars;
    QPlainTextEdit* m_comments = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    BrowseList* m_phones = nullptr;
    BrowseButtons* m_phoneButtons = nullptr;
    BrowseList* m_calls = nullptr;
    BrowseButtons* m_callButtons = nullptr;
    QLineEdit* m_countCalls = nullptr;
    QPushButton* m_print = nullptr;

    People m_shown; // the record as the form showed it when it opened
    qint32 m_savedCustomerNumber = 0;
    qint16 m_countCallsValue = 0;
    Date m_firstOfYear = 0;
    qint64 m_reservedId = 0; // the person stored for an insert, until it is saved or undone
    bool m_ready = true;
    bool m_finished = false;
    bool m_lookingUp = false;

    CategoryLookup m_lookupCategory;
    DatePicker m_pickDate;
    UrlOpener m_openUrl;
    PhoneForm m_phoneForm;
    CallForm m_callForm;
};

} // namespace kenby
