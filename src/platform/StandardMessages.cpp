/*
 * Builds the texts, icons and buttons of the standard messages for saving, deleting, numbering and
 * opening records. Nothing is shown here: each function passes its wording to make(), which fills
 * a Message that the caller has to display, and whose answer the caller has to act on. No state is
 * kept between calls, so the functions can be called in any order.
 */
#include "platform/StandardMessages.h"

namespace kenby::StandardMessages {

namespace {

// buttons is a set of Button flags joined with |, and defaultButton has to be one of them. Both
// are copied as given, without a check.
Message make(const QString& title, const QString& text, MessageIcon icon, int buttons,
             int defaultButton)
{
    Message m;
    m.title = title;
    m.text = text;
    m.icon = icon;
    m.buttons = buttons;
    m.defaultButton = defaultButton;
    return m;
}

} // namespace

Message duplicateKey(const QString& keyDescription)
{
    return make(QStringLiteral("Duplicate Key Error"),
                QStringLiteral("Adding this record creates a duplicate entry for the key: ") +
                    keyDescription,
                MessageIcon::Exclamation, ButtonOk, ButtonOk);
}

Message confirmDelete()
{
    // No is the default, so pressing Enter out of habit does not delete the record.
    return make(QStringLiteral("Confirm Delete"),
                QStringLiteral("Are you sure you want to delete the highlighted record?"),
                MessageIcon::Question, ButtonYes | ButtonNo, ButtonNo);
}

Message recordNotUpdated(const QString& errorText, const QString& file)
{
    // The two-argument arg() fills both places in one pass, so a "%2" that happens to stand in
    // errorText stays as it is. Two chained arg() calls would replace it with the file name.
    return make(QStringLiteral("Record was not updated"),
                QStringLiteral("An error (%1) was experienced when making changes to the %2 file.")
                    .arg(errorText, file),
                MessageIcon::Exclamation, ButtonOk, ButtonOk);
}

Message changedByAnotherStation()
{
    return make(QStringLiteral("Record Was Not Updated"),
                QStringLiteral("This record was changed by another station. Those changes will now "
                               "be displayed. Use the Ditto Button or Ctrl+' to recall your "
                               "changes."),
                MessageIcon::Exclamation, ButtonOk, ButtonOk);
}

Message recordUpdateError()
{
    // Cancel is the default: an unthinking Enter neither repeats the save nor gives up the
    // changes.
    return make(QStringLiteral("Record Update Error"),
                QStringLiteral("An error was experienced changing this record. Do you want to try "
                               "to save again?"),
                MessageIcon::Question, ButtonYes | ButtonNo | ButtonCancel, ButtonCancel);
}

Message transactionCancelled(const QString& errorText, const QString& file)
{
    return make(QStringLiteral("Transaction cancelled"),
                QStringLiteral("Error: (%1) attempting to frame the transaction on %2.")
                    .arg(errorText, file),
                MessageIcon::Exclamation, ButtonOk, ButtonOk);
}

Message recordNotDeleted(const QString& errorText, const QString& file)
{
    return make(QStringLiteral("Record was not deleted"),
                QStringLiteral("An error (%1) was experienced when deleting a record from the %2 "
                               "file.")
                    .arg(errorText, file),
                MessageIcon::Exclamation, ButtonOk, ButtonOk);
}

Message recordDeleteError()
{
    // Unlike confirmDelete(), this defaults to Yes, because the user has already chosen to delete
    // and is only asked about another try.
    return make(QStringLiteral("Record Delete Error"),
                QStringLiteral("An error was experienced deleting this record. Do you want to try "
                               "to delete it again?"),
                MessageIcon::Question, ButtonYes | ButtonNo, ButtonYes);
}

// The file comes first here, while recordNotUpdated() and its like take the error text first. Both
// are QString, so the compiler does not notice a swap.
Message autoIncrementError(const QString& file, const QString& errorText)
{
    return make(QStringLiteral("Auto Increment Error"),
                QStringLiteral("Attempts to automatically number this record have failed.|File: "
                               "%1|Error: %2.|Try Again?")
                    .arg(file, errorText),
                MessageIcon::Question, ButtonYes | ButtonNo, ButtonYes);
}

Message fileAccessError(const QString& file, const QString& errorText)
{
    // OK is the only button, so the caller gets no choice to act on, such as another try.
    return make(QStringLiteral("File Access Error"),
                QStringLiteral("File %1 could not be opened.  Error: %2.").arg(file, errorText),
                MessageIcon::Hand, ButtonOk, ButtonOk);
}

Message saveRecord()
{
    return make(QStringLiteral("Save Record"),
                QStringLiteral("Do you want to save the changes to this record?"),
                MessageIcon::Question, ButtonYes | ButtonNo | ButtonCancel, ButtonCancel);
}

Message noRecords()
{
    return make(QStringLiteral("No Records"),
                QStringLiteral("There are no records available to process."),
                MessageIcon::Exclamation, ButtonOk, ButtonOk);
}

} // namespace kenby::StandardMessages
