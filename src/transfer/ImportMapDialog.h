#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QListWidget;

namespace kenby {

class Prompter;
class ProfileFile;

// The small modal dialogs of the import window's saved maps: one asks the name to save the
// current map under (offering the saved names, a known one replaced after a question), the
// other lists the saved maps to use one or delete it.
class ImportMapDialog : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Save, Choose };

    // The name chosen, or an empty text when the user cancelled.
    static QString call(Mode mode, ProfileFile& ini, Prompter& prompter, QWidget* parent = nullptr);

    ImportMapDialog(Mode mode, ProfileFile& ini, Prompter& prompter, QWidget* parent = nullptr);

    QString result() const { return m_result; }
    QComboBox* nameEntry() const { return m_name; }
    QListWidget* mapList() const { return m_list; }

    void accept() override;
    void pressDelete();

private:
    Mode m_mode;
    ProfileFile& m_ini;
    Prompter& m_prompter;
    QComboBox* m_name = nullptr;
    QListWidget* m_list = nullptr;
    QString m_result;
};

} // namespace kenby
