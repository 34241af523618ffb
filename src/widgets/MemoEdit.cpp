/*
 * Both overrides turn away a null source or one without formats before the toolkit sees it, and
 * hand other sources on to QPlainTextEdit unchanged.
 */
#include "widgets/MemoEdit.h"

#include <QMimeData>

namespace kenby {

MemoEdit::MemoEdit(QWidget* parent)
    : QPlainTextEdit(parent)
{
}

bool MemoEdit::canInsertFromMimeData(const QMimeData* source) const
{
    return source && !source->formats().isEmpty() && QPlainTextEdit::canInsertFromMimeData(source);
}

void MemoEdit::insertFromMimeData(const QMimeData* source)
{
    if (source && !source->formats().isEmpty())
        QPlainTextEdit::insertFromMimeData(source);
}

} // namespace kenby
