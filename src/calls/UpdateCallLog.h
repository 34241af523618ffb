#pragma once

#include "data/Records.h"
#include "platform/Request.h"
#include "widgets/FormRecord.h"

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kenby {

struct AppContext;

// The form on which one logged call of a person is added or changed.
class UpdateCallLog : public FormRecord<Log> {
    Q_OBJECT
public:
    // Picks a date: the caption, the date to start at; nothing when the user cancels.
    using DatePicker = std::function<std::optional<Date>(const QString& title, Date start)>;

    // Runs the request on the buffer: insert (the caller has set CustomerNum) and change open the
    // form modally; delete asks "Confirm Delete" and deletes without opening it. The buffer holds
    // the saved record afterwards, or the record as it was when cancelled.
    static Response run(AppContext& ctx, Request request, Log& buffer, QWidget* parent = nullptr);

    // For insert the buffer is primed: the person's number kept, the call date today, the rest
    // empty.
    UpdateCallLog(AppContext& ctx, Request request, Log& buffer, QWidget* parent = nullptr);

    // The calendar button's picker (the modal calendar unless replaced, as tests do).
    void setDatePicker(DatePicker picker) { m_pickDate = std::move(picker); }
    // Presses the calendar button.
    void pickCallDate();

private:
    void refresh();

    QLabel* m_fullName = nullptr;
    QLineEdit* m_callDate = nullptr;
    QPushButton* m_calendar = nullptr;
    DatePicker m_pickDate;
};

} // namespace kenby
