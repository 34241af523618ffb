#include "names/UpdatePhones.h"

#include "names/PhoneRule.h"
#include "platform/Picture.h"

#include <QLineEdit>
#include <QValidator>

#include <limits>

namespace kenby {

namespace {

const QString kProcedure = QStringLiteral("UpdatePhones");
const QString kExtnPicture = QStringLiteral("@N_20B");

// Lets the user type a text of at most `typed` characters, while a longer text that was put
// there (a stored description from elsewhere) is shown whole and may be shortened, never cut.
class TypedLength final : public QValidator {
public:
    TypedLength(QLineEdit* edit, int typed)
        : QValidator(edit)
        , m_typed(typed)
        , m_limit(typed)
    {
        QObject::connect(edit, &QLineEdit::textChanged, this, [this, edit](const QString& text) {
            if (!edit->isModified())
                m_limit = qMax(m_typed, int(text.size()));
        });
    }
    State validate(QString& input, int& pos) const override
    {
        FormFields::dropLoneSurrogates(input);
        pos = qMin(pos, int(input.size()));
        return input.size() <= m_limit ? Acceptable : Invalid;
    }

private:
    int m_typed;
    int m_limit;
};

// The one tab: what the phone is, its number and extension.
const FormControl<Phones> kPhoneData[] = {
    {.name = "PHO:PhoneDescription",
     .prompt = "&Description:",
     .at = {66, 4, 112, 11},
     .tip = "Description of Phone Number",
     .field = Field::text(&Phones::PhoneDescription),
     .flags = Ditto},
    {.name = "PHO:PhoneNumber",
     .prompt = "&Phone Number:",
     .at = {66, 17, 112, 11},
     .tip = "Phone Number",
     .field = Field::text(&Phones::PhoneNumber),
     .flags = Ditto},
    {.name = "PHO:Extn",
     .prompt = "&Extn:",
     .at = {66, 30, 60, 11},
     .field = Field::number(&Phones::Extn, kExtnPicture),
     .flags = Ditto},
};

} // namespace

Response UpdatePhones::run(AppContext& ctx, Request request, Phones& buffer, QWidget* parent)
{
    return runForm<UpdatePhones>(ctx, request, buffer, parent);
}

UpdatePhones::UpdatePhones(AppContext& ctx, Request request, Phones& phone, QWidget* parent)
    : FormRecord<Phones>(ctx, kProcedure, request, phone, parent)
{
    setCaptions(QStringLiteral("Update the Phones File"),
                {{Request::Insert, QStringLiteral("Adding a Phone Number and Details")},
                 {Request::Change, QStringLiteral("Changing Phone Details")},
                 {Request::View, QStringLiteral("View Record")}});
    setDialogSize(200, 84);

    if (request == Request::Insert) {
        // A new phone starts empty but for the person it belongs to.
        Phones fresh;
        fresh.CustomerNumber = phone.CustomerNumber;
        buffer() = fresh;
        markRead();
    }

    QWidget* page = addPage(addSheet({3, 3, 194, 60}), QStringLiteral("Phone Data"));
    addControls<Phones>(page, buffer(), kPhoneData, {.x = 8, .width = 56, .dy = 1, .height = 10});
    addOkCancel({100, 67, 45, 13}, {150, 67, 45, 13});

    m_description = control<QLineEdit>(QStringLiteral("PHO:PhoneDescription"));
    m_number = control<QLineEdit>(QStringLiteral("PHO:PhoneNumber"));
    m_extn = control<QLineEdit>(QStringLiteral("PHO:Extn"));
    m_description->setValidator(new TypedLength(m_description, kDescriptionTyped));
    m_extn->setMaxLength(20);
    connect(m_number, &QLineEdit::editingFinished, this, &UpdatePhones::numberLeft);

    fields().load();
    m_description->setFocus();
}

// The entries outlive this part of the form while the window is torn down, and the number entry
// reports losing the focus then: it must not reach a half-destroyed form.
UpdatePhones::~UpdatePhones()
{
    disconnect(m_number, nullptr, this, nullptr);
}

// Leaving the number entry formats a number typed as bare digits. Only what the user typed is
// touched: a stored number merely tabbed through is left as it is.
void UpdatePhones::numberLeft()
{
    if (viewOnly() || !m_number->isModified())
        return;
    const QString formatted = PhoneRule::apply(m_number->text(), PhoneRule::Variant::List);
    if (formatted != m_number->text())
        m_number->setText(formatted);
}

FormDialog::SaveResult UpdatePhones::save()
{
    // The extension is a LONG: a longer number would be stored as a different one.
    bool ok = false;
    const qint64 extn = Picture::parse(m_extn->text().trimmed(), kExtnPicture, &ok).toLongLong();
    if (ok &&
        (extn < std::numeric_limits<qint32>::min() || extn > std::numeric_limits<qint32>::max())) {
        context().prompter.inform(
            QStringLiteral("Invalid Entry"),
            QStringLiteral("The extension %1 is too long: it can be at most %2.")
                .arg(m_extn->text().trimmed())
                .arg(std::numeric_limits<qint32>::max()));
        m_extn->setFocus();
        return SaveResult::Stay;
    }
    return writeBuffer();
}

} // namespace kenby
