#pragma once

#include <QString>

#include <functional>

class QLineEdit;

namespace kenby::FormLookup {

// Whether a focus reason is the user's own move into a control (Tab, Shift+Tab, a click, an
// access key), not the focus coming back to a window.
bool byUser(int focusReason);

// A text typed in by the user names a record that must exist (a category, a list): when the user
// moves into the entry and `known` says its text names nothing, `lookUp` runs once the focus has
// settled. Focus coming back to the window (after the lookup itself closed) does not look up
// again, nor does a move into the entry while a lookup runs.
void onEntry(QLineEdit* entry, std::function<bool(const QString& text)> known,
             std::function<void()> lookUp);

} // namespace kenby::FormLookup
