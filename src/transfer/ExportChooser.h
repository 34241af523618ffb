#pragma once

#include "transfer/ExportRun.h"
#include "transfer/FieldChooser.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace kenby {

struct AppContext;

// The window of the four export procedures: the field chooser with the variant's filter
// controls. OK asks for the file and writes it under a progress window; then the window closes.
class ExportChooser : public QWidget {
    Q_OBJECT
public:
    ExportChooser(AppContext& ctx, ExportVariant variant, QWidget* parent = nullptr);

    static QString procedureName(ExportVariant variant);

    FieldChooser& chooser() { return m_chooser; }
    ExportVariant variant() const { return m_variant; }
    // What the filter entry selects when OK is pressed.
    ExportSelection selection() const;

    // The buttons, as the user presses them.
    void pressAdd();
    void pressRemove();
    void pressShiftUp();
    void pressShiftDown();
    void pressPicture();
    void pressOk();
    void pressLookup();
    // The filter entry accepted after typing: looked up, the pick list opened for a name that
    // is not there.
    void filterAccepted();

    QListWidget* availableList() const { return m_all; }
    QListWidget* exportList() const { return m_export; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void fill(QListWidget* list, const MarkedList& marks);
    bool handleKey(QListWidget* list, MarkedList& marks, QKeyEvent* event);
    MarkedList& marksOf(QListWidget* list);
    void focusAfterChange();
    bool run(const QString& path);

    AppContext& m_ctx;
    ExportVariant m_variant;
    FieldChooser m_chooser;
    QListWidget* m_all = nullptr;
    QListWidget* m_export = nullptr;
    QLabel* m_picture = nullptr;
    QCheckBox* m_header = nullptr;
    QLineEdit* m_filter = nullptr;
    bool m_refreshing = false;
};

} // namespace kenby
