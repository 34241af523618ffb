#pragma once

#include <QString>
#include <QStringList>

namespace kenby {

struct FileRequest {
    QString title;
    QStringList filters;   // e.g. {"CSV files (*.csv)", "All files (*)"}
    QString defaultSuffix; // "csv"
    QString startPath;
    bool save = false;
    bool mustExist = true;        // open: the file must exist
    bool confirmOverwrite = true; // save: ask before replacing
};

// The one way to ask for a file to open or save; empty when the user cancels.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    virtual QString choose(const FileRequest& request) = 0;
};

class ScriptedFileChooser final : public FileChooser {
public:
    QString choose(const FileRequest& request) override
    {
        m_requests.append(request);
        return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
    }
    void answer(const QString& path) { m_answers.append(path); }
    const QList<FileRequest>& requests() const { return m_requests; }

private:
    QStringList m_answers;
    QList<FileRequest> m_requests;
};

} // namespace kenby
