#pragma once

#include "data/Records.h"
#include "widgets/FormRecord.h"

class QLineEdit;

namespace kenby {

// The form for one mailing list. Unlike the other forms, a delete request opens it too, filled
// with the list under a cautioning caption: OK then deletes the list and all its members.
class UpdateListName final : public FormRecord<List> {
    Q_OBJECT
public:
    // For insert the buffer is primed empty with today's date; otherwise it holds the list.
    UpdateListName(AppContext& ctx, Request request, List& buffer, QWidget* parent = nullptr);

    // Carries out a request on the buffer, modally; the buffer then holds the saved list.
    static Response call(AppContext& ctx, Request request, List& buffer, QWidget* parent = nullptr);

protected:
    SaveResult save() override;
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_name;
};

} // namespace kenby
