#include "names/UpdatePhones.h"

#include "names/PhoneRule.h"
#include "platform/Picture.h"
#include "widgets/DialogUnits.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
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
    State validate(QString& input, int&) const override
    {
        return input.size() <= m_limit ? Acceptable : Invalid;
    }

private:
    int m_typed;
    int m_limit;
};

} // namespace

Response UpdatePhones::run(AppContext& ctx, Request request, Phones& buffer, QWidget* parent)
{
    if (request == Request::Delete)
        return deleteRecord(ctx, buffer);
    UpdatePhones form(ctx, request, buffer, parent);
    return form.FormDialog::run();
}

UpdatePhones::UpdatePhones(AppContext& ctx, Request request, Phones& phone, QWidget* parent)
    : FormRecord<Phones>(ctx, kProcedure, request, phone, parent)
{
    setObjectName(kProcedure);
    setProperty("helpTopic", kProcedure);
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

    const DialogUnits du(font());
    auto* sheet = new QTabWidget(this);
    sheet->setObjectName(QStringLiteral("CurrentTab"));
    sheet->setGeometry(du.rect(3, 3, 194, 60));
    auto* page = new QWidget(sheet);
    page->setObjectName(QStringLiteral("Tab:1"));
    sheet->addTab(page, QStringLiteral("Phone Data"));

    const auto entry = [&](const char* name, const QString& prompt, int y, int width,
                           const QString& tip) {
        auto* edit = new QLineEdit(page);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setGeometry(du.rect(66, y, width, 11));
        edit->setToolTip(tip);
        auto* label = new QLabel(prompt, page);
        label->setGeometry(du.rect(8, y + 1, 56, 10));
        label->setBuddy(edit);
        return edit;
    };
    m_description = entry("PHO:PhoneDescription", QStringLiteral("&Description:"), 4, 112,
                          QStringLiteral("Description of Phone Number"));
    m_number = entry("PHO:PhoneNumber", QStringLiteral("&Phone Number:"), 17, 112,
                     QStringLiteral("Phone Number"));
    m_extn = entry("PHO:Extn", QStringLiteral("&Extn:"), 30, 60, QString());

    fields().bind(m_description, buffer().PhoneDescription, true);
    m_description->setValidator(new TypedLength(m_description, kDescriptionTyped));
    fields().bind(m_number, buffer().PhoneNumber, true);
    fields().bind(m_extn, buffer().Extn, kExtnPicture, true);
    m_extn->setMaxLength(20);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setGeometry(du.rect(100, 67, 45, 13));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Cancel"));
    cancel->setGeometry(du.rect(150, 67, 45, 13));
    setOkCancel(ok, cancel);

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
