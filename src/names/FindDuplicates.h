#pragma once

#include "data/Duplicates.h"

#include <QDialog>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;

namespace kenby {

struct AppContext;
class DuplicatePairsModel;

// People who may have been entered twice, best pairs first. The search runs in steps while the
// window shows its progress and can be stopped; a pair can be merged on the merge form, or
// dismissed as not duplicates (remembered in the data file), and the last merges undone.
class FindDuplicates final : public QDialog {
    Q_OBJECT
public:
    explicit FindDuplicates(AppContext& ctx, QWidget* parent = nullptr);
    ~FindDuplicates() override;

    DuplicatePairsModel* model() const { return m_model; }
    QTableView* view() const { return m_view; }
    bool searching() const { return m_finder != nullptr; }
    // The window's own size in dialog units, which the frame's child window takes.
    QSize sizeHint() const override;

    // Searches the card file again from the start.
    void search();
    // Stops a search under way; the pairs listed before stay.
    void stop();
    // The merge form for the highlighted pair.
    void mergeCurrent();
    // The highlighted pair is not one person: it is not listed again.
    void dismissCurrent();
    // Undoes the latest merge still kept, after asking.
    void undoMerge();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void step();
    void finished();
    void updateButtons();
    int currentRow() const;
    void closeWindow();

    AppContext& m_ctx;
    DuplicatePairsModel* m_model;
    QTableView* m_view;
    QLabel* m_status;
    QProgressBar* m_bar;
    QPushButton* m_search;
    QPushButton* m_stop;
    QPushButton* m_merge;
    QPushButton* m_dismiss;
    QPushButton* m_undo;
    QTimer* m_timer;
    std::unique_ptr<Duplicates::Finder> m_finder;
    bool m_placed = false;
};

} // namespace kenby
