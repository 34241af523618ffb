#pragma once

#include "data/Records.h"
#include "platform/Request.h"
#include "widgets/FormRecord.h"

class QLineEdit;

namespace kenby {

struct AppContext;

// The form on which one extra phone number of a person is added, changed or viewed.
class UpdatePhones : public FormRecord<Phones> {
    Q_OBJECT
public:
    // Characters of the description that can be typed, of the field's 35.
    static constexpr int kDescriptionTyped = 25;

    // Runs the request on the buffer: insert (the caller has set CustomerNumber), change or view
    // open the form modally; delete asks "Confirm Delete" and deletes without opening it. The
    // buffer holds the saved record afterwards, or the record as it was when cancelled.
    static Response run(AppContext& ctx, Request request, Phones& buffer,
                        QWidget* parent = nullptr);

    UpdatePhones(AppContext& ctx, Request request, Phones& buffer, QWidget* parent = nullptr);
    ~UpdatePhones() override;

protected:
    SaveResult save() override;

private:
    void numberLeft();

    QLineEdit* m_description = nullptr;
    QLineEdit* m_number = nullptr;
    QLineEdit* m_extn = nullptr;
};

} // namespace kenby
