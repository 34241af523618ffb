#pragma once

#include "platform/Prompter.h"

namespace kenby::StandardMessages {

// The record engine's and the browse machinery's own messages, written once.
Message duplicateKey(const QString& keyDescription);
Message confirmDelete();
Message recordNotUpdated(const QString& errorText, const QString& file);
Message changedByAnotherStation();
Message recordUpdateError(); // Yes: save again, No: close without saving, Cancel: back to the form
Message transactionCancelled(const QString& errorText, const QString& file);
Message recordNotDeleted(const QString& errorText, const QString& file);
Message recordDeleteError(); // Yes: try again, No: give up
Message autoIncrementError(const QString& file, const QString& errorText); // Yes: try again
Message fileAccessError(const QString& file, const QString& errorText);
Message saveRecord(); // Yes, No, Cancel (default)
// A process or report whose selection holds no record.
Message noRecords();

// The record engine's error text for a write that would duplicate a unique key.
inline constexpr const char* kCreatesDuplicateKey = "Creates Duplicate Key";

} // namespace kenby::StandardMessages
