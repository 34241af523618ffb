#pragma once

#include <QPlainTextEdit>

namespace kenby {

// The forms' memo box. A paste or drop that offers no format at all (the clipboard of a program
// that has since ended) brings nothing: the toolkit's own paste reads past the empty list of
// formats and crashes, taking the unsaved form with it.
class MemoEdit final : public QPlainTextEdit {
public:
    explicit MemoEdit(QWidget* parent = nullptr);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};

} // namespace kenby
