#pragma once

#include "data/Records.h"
#include "widgets/FormRecord.h"

class QLineEdit;

namespace kenby {

// The form for one category: insert and change open it; delete only asks and deletes.
class UpdateCategory final : public FormRecord<Category> {
    Q_OBJECT
public:
    // For insert the buffer is primed empty; for change it holds the category to change.
    UpdateCategory(AppContext& ctx, Request request, Category& buffer, QWidget* parent = nullptr);

    // Carries out a request on the buffer, modally; the buffer then holds the saved category.
    static Response call(AppContext& ctx, Request request, Category& buffer,
                         QWidget* parent = nullptr);

    QLineEdit* entry() const { return m_entry; }

protected:
    SaveResult save() override;

private:
    QLineEdit* m_entry;
};

} // namespace kenby
