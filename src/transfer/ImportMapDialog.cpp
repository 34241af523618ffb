/*
 * Asks for an import map name in one of two forms: an editable box for saving, or a list for
 * choosing, where maps can also be deleted. The constructor builds only the widgets of its mode,
 * so accept() has to branch on m_mode before touching m_name or m_list. call() runs the dialog
 * modally and returns the name; saving or loading the map under it is left to the caller, while a
 * deletion is carried out at once.
 */
#include "transfer/ImportMapDialog.h"

#include "platform/ProfileFile.h"
#include "platform/Prompter.h"
#include "transfer/ImportMaps.h"
#include "widgets/DialogUnits.h"
#include "widgets/FormLayout.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace kenby {

ImportMapDialog::ImportMapDialog(Mode mode, ProfileFile& ini, Prompter& prompter, QWidget* parent)
    : QDialog(parent)
    , m_mode(mode)
    , m_ini(ini)
    , m_prompter(prompter)
{
    setObjectName(QStringLiteral("ImportMapDialog"));
    setFont(Fonts::font(QStringLiteral("Arial"), 8));
    setModal(true);
    const DialogUnits du(this);
    auto* layout = new FormLayout(this, du);
    const QStringList names = ImportMaps::names(ini);
    auto* ok = new QPushButton(this);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    // Keeps Enter on the OK button, since an auto-default button takes over as the default when it
    // has the focus.
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &ImportMapDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &ImportMapDialog::reject);
    if (mode == Mode::Save) {
        setWindowTitle(QStringLiteral("Save Import Map"));
        setFixedSize(du.size(176, 44));
        auto* prompt = new QLabel(QStringLiteral("&Map name:"), this);
        layout->add(prompt, {6, 9, 38, 10});
        m_name = new QComboBox(this);
        m_name->setObjectName(QStringLiteral("MAPNAME"));
        m_name->setEditable(true);
        m_name->addItems(names);
        // Adding items to an empty editable box selects the first one; clearing the text keeps a
        // saved name from being offered for replacement.
        m_name->setCurrentText(QString());
        m_name->lineEdit()->setMaxLength(40);
        m_name->setToolTip(QStringLiteral("The name to choose this map by for the next import; "
                                          "a saved name is replaced."));
        prompt->setBuddy(m_name);
        layout->add(m_name, {46, 8, 124, 12});
        ok->setText(QStringLiteral("&Save"));
        layout->add(ok, {78, 25, 44, 14});
        layout->add(cancel, {126, 25, 44, 14});
        m_name->setFocus();
        return;
    }
    setWindowTitle(QStringLiteral("Choose Import Map"));
    setFixedSize(du.size(176, 104));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("MAPLIST"));
    m_list->addItems(names);
    // Preselects the first map so that Enter works at once. With none saved nothing is current,
    // and accept() and pressDelete() then do nothing.
    m_list->setCurrentRow(names.isEmpty() ? -1 : 0);
    m_list->setToolTip(QStringLiteral("The saved maps: their assignments and pictures replace "
                                      "the ones shown."));
    layout->add(m_list, {6, 6, 164, 74});
    connect(m_list, &QListWidget::itemDoubleClicked, this, &ImportMapDialog::accept);
    auto* remove = new QPushButton(QStringLiteral("&Delete"), this);
    remove->setObjectName(QStringLiteral("DeleteButton"));
    remove->setAutoDefault(false);
    connect(remove, &QPushButton::clicked, this, &ImportMapDialog::pressDelete);
    ok->setText(QStringLiteral("&Use"));
    layout->add(remove, {6, 85, 44, 14});
    layout->add(ok, {78, 85, 44, 14});
    layout->add(cancel, {126, 85, 44, 14});
    m_list->setFocus();
}

void ImportMapDialog::accept()
{
    if (m_mode == Mode::Choose) {
        if (!m_list->currentItem())
            return;
        m_result = m_list->currentItem()->text();
        QDialog::accept();
        return;
    }
    // Trimmed first, so that the string checked, compared and returned is the same one.
    const QString name = m_name->currentText().trimmed();
    if (const QString why = ImportMaps::checkName(name); !why.isEmpty()) {
        m_prompter.ask({QStringLiteral("Invalid Name!"),
                        why,
                        MessageIcon::Information,
                        ButtonOk,
                        {},
                        ButtonOk});
        m_name->setFocus();
        return;
    }
    // The comparison ignores case, so entering "donors" when "Donors" is saved asks too. A refusal
    // leaves the dialog open for another name.
    if (ImportMaps::names(m_ini).contains(name, Qt::CaseInsensitive) &&
        !m_prompter.yesNo(QStringLiteral("Replace Import Map"),
                          QStringLiteral("A map named %1 is saved already.|Replace it?").arg(name),
                          ButtonNo)) {
        m_name->setFocus();
        return;
    }
    // Reached only with a name that passed the check and is either new or confirmed for
    // replacement.
    m_result = name;
    QDialog::accept();
}

void ImportMapDialog::pressDelete()
{
    QListWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    if (!m_prompter.yesNo(QStringLiteral("Confirm Delete"),
                          QStringLiteral("Delete the import map %1?").arg(item->text()), ButtonNo))
        return;
    // The name is read from the item, so the stored map goes first and the item last; deleting a
    // QListWidgetItem also takes it out of its list.
    ImportMaps::remove(m_ini, item->text());
    delete item;
}

QString ImportMapDialog::call(Mode mode, ProfileFile& ini, Prompter& prompter, QWidget* parent)
{
    ImportMapDialog dialog(mode, ini, prompter, parent);
    dialog.exec();
    return dialog.result();
}

} // namespace kenby
