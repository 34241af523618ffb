#pragma once

#include "platform/Request.h"
#include "widgets/BrowseModel.h"
#include "widgets/Locator.h"

#include <QTableView>

class QScrollBar;

#include <optional>

namespace kenby {

// The four things a list's buttons, keys and menu ask for.
enum class BrowseCommand { Insert, Change, Delete, Select };

class RowWindow;

// A list window's list: a table view over a BrowseModel, with the column format's widths and
// headings, a locator fed by the keys typed while it has the focus, and the browse keys
// (Insert, Delete, Ctrl+Enter; a double-click) handed on as requests to the list's buttons.
// The view itself shows a window of a few thousand of the model's rows (model() is that window),
// moved to wherever the user goes; its scroll bar is one over the whole list, and every row
// number the list takes or gives is a row of the whole list.
class BrowseList : public QTableView {
    Q_OBJECT
public:
    explicit BrowseList(Database& db, QWidget* parent = nullptr);

    BrowseModel* browseModel() const { return m_model; }

    // Configuration; reload() reads the rows.
    void setView(const BrowseView& view) { m_model->setView(view); }
    // Parses the column format and sizes the columns in dialog units of the list's font.
    bool setFormat(const QString& format, QString* error = nullptr);
    void setRowFiller(RowFiller filler) { m_model->setRowFiller(std::move(filler)); }
    template <class R> void setRecordFiller(std::function<QVariantList(const R&)> fill)
    {
        m_model->setRecordFiller<R>(std::move(fill));
    }
    void setIcons(IconProvider icons) { m_model->setIcons(std::move(icons)); }
    void setColours(ColourProvider colours) { m_model->setColours(std::move(colours)); }
    // The locator and the table field it works on; clears its text (and a search it applied).
    // The step and incremental locators look for the first row at or after the text, so their
    // field is the one the list is sorted by (the key's first component after the range).
    void setLocator(Locator::Kind kind, const QString& field);
    const Locator& locator() const { return m_locator; }
    void clearLocator();

    // Reads the rows again, staying on the current record (or, when it is gone, on the same row).
    void reload();
    // Reads the rows again and moves to the given record when it is listed.
    void reload(qint64 currentId);

    qint64 count() const { return m_model->count(); }
    // Whether the list has no rows, without waiting for a count that follows its first rows.
    bool isEmpty() const { return m_model->isEmpty(); }
    int currentRow() const;
    qint64 currentId() const { return m_model->idAt(currentRow()); }
    void setCurrentRow(int row); // clamped to the list
    // The highlighted record as it is stored now.
    template <class R> std::optional<R> current() const
    {
        return m_model->recordAt<R>(currentRow());
    }
    // Calls a form on the highlighted record (on a new one, as prime leaves it, to insert) and,
    // when the form completes, reads the rows again on the record it saved.
    template <class R>
    Response callForm(Request request, const std::function<Response(Request, R&)>& form,
                      const std::function<void(R&)>& prime = {})
    {
        R buffer;
        if (request == Request::Insert) {
            if (prime)
                prime(buffer);
        } else if (auto highlighted = current<R>()) {
            buffer = *highlighted;
        } else {
            readAgainIfGone();
            return Response::Cancelled;
        }
        const Response r = form(request, buffer);
        if (r == Response::Completed)
            reload(request == Request::Delete ? 0 : buffer.pos.id);
        return r;
    }
    // A highlighted row whose record another station has deleted since the rows were read: the
    // notice says so (the owner gives it, the list has no messages of its own) and the rows are
    // read again as they stand. Nothing happens on an empty list.
    void setGoneNotice(std::function<void()> notice) { m_goneNotice = std::move(notice); }
    void readAgainIfGone();
    // Moves to the first row whose field sorts at or after text (the last row when none does).
    void locate(const QString& field, const QString& text);
    // Rows that fit in the list at once.
    int pageRows() const;
    // The leading columns marked "F" stay in place while the rest scroll sideways: once the list
    // is scrolled sideways they are shown by a second view over the same model and selection,
    // laid over the list's left edge (none until then).
    int fixedColumns() const { return m_fixedColumns; }
    QTableView* fixedView() const { return m_fixed; }
    // The scroll bar over the whole list, and the row it shows at the top.
    QScrollBar* rowScrollBar() const { return m_bar; }
    int topRow() const;
    void setTopRow(int row);
    // The window of rows the view shows.
    RowWindow* rowWindow() const { return m_window; }

Q_SIGNALS:
    void commandRequested(kenby::BrowseCommand command);
    void rowDoubleClicked(int row);
    void menuRequested(const QPoint& globalPos);
    void countChanged(qint64 count);
    void currentRowChanged(int row);
    void locatorTextChanged(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyboardSearch(const QString& search) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void updateGeometries() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Moves the window when the row is outside it or within a page of an edge it can move past.
    void reach(int row);
    void showTop(int row);
    void syncBar();
    void recentre();
    void windowAboutToMove();
    void windowMoved();
    void applyLocator();
    void setUpFixed();
    void placeFixed();
    void formatFixed();

    BrowseModel* m_model;
    RowWindow* m_window;
    QScrollBar* m_bar;
    std::function<void()> m_goneNotice;
    int m_current = -1; // the current row of the list, also while it is outside the window
    int m_currentColumn = 0;
    int m_keptTop = 0;
    bool m_moving = false;
    bool m_recentring = false;
    Locator m_locator;
    QTableView* m_fixed = nullptr;
    int m_fixedColumns = 0;
};

} // namespace kenby
