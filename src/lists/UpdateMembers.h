#pragma once

#include "data/Records.h"
#include "widgets/FormRecord.h"

class QLineEdit;
class QPushButton;

namespace kenby {

// The form for one membership: which person is in which mailing list. "Add Name" picks the person
// (adding one to a new membership or replacing the person of an existing one); the name and
// company shown are the person's as stored now.
class UpdateMembers final : public FormRecord<Members> {
    Q_OBJECT
public:
    // For insert the caller primes MEM:ListName; the rest starts empty, dated today.
    UpdateMembers(AppContext& ctx, Request request, Members& buffer, QWidget* parent = nullptr);

    // Carries out a request on the buffer, modally; delete only asks and deletes.
    static Response call(AppContext& ctx, Request request, Members& buffer,
                         QWidget* parent = nullptr);

    // The person the membership names, as read at the last refresh (empty when none matches).
    const People& person() const { return m_person; }

    // "Add Name": picks a person through SelectListMembers.
    void lookupPerson();

protected:
    SaveResult save() override;

private:
    // Reads the member's person and shows its name and company.
    void refresh();

    People m_person;
    QLineEdit* m_listName;
    QLineEdit* m_fullName;
    QLineEdit* m_company;
    QPushButton* m_lookup;
};

} // namespace kenby
