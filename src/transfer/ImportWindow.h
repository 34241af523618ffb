#pragma once

#include "transfer/ImportRun.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace kenby {

struct AppContext;

// The import's window: the file's columns beside the People fields, the assignments between
// them, and OK that adds one person per line under a progress window.
class ImportWindow : public QWidget {
    Q_OBJECT
public:
    // The procedure's start: asks for the file and opens it; nullptr when the user cancelled or
    // the file could not be used (after its message).
    static ImportWindow* open(AppContext& ctx, QWidget* parent = nullptr);

    // A file of vCards: each card becomes a person under the progress window, then a summary
    // says what came of it. False when the file is empty and another should be chosen.
    static bool importCards(AppContext& ctx, const QString& path, QWidget* parent = nullptr);

    ImportWindow(AppContext& ctx, std::unique_ptr<ImportRun> run, QWidget* parent = nullptr);
    ~ImportWindow() override;

    ImportRun& importRun() { return *m_run; }
    QTableWidget* sourceList() const { return m_sources; }
    QTableWidget* targetList() const { return m_targets; }

    void pressNext();
    void pressAssign();
    void pressUnassign();
    void pressPicture();
    void pressOk();
    // The saved maps: the assignments and pictures shown saved under a name, or a saved map's
    // put in their place.
    void pressSaveMap();
    void pressLoadMap();
    // Timer ticks of the last run.
    int ticks() const { return m_ticks; }

private:
    void refresh();
    void sourceMoved();
    void targetMoved();

    AppContext& m_ctx;
    std::unique_ptr<ImportRun> m_run;
    QTableWidget* m_sources = nullptr;
    QTableWidget* m_targets = nullptr;
    QLabel* m_record = nullptr;
    QPushButton* m_next = nullptr;
    QCheckBox* m_strip = nullptr;
    bool m_refreshing = false;
    int m_ticks = 0;
};

} // namespace kenby
