#pragma once

#include <QString>

class QWidget;

namespace kenby {

struct AppContext;

// The run every report shares: its records read in timer-driven batches under the progress
// window (with "Cancel"), the "No Records" notice when the selection is empty, and the finished
// pages in the print preview.
namespace ReportRun {

// The preview of the finished report, or null when it was cancelled, empty or failed (the user
// has been told).
QWidget* run(AppContext& ctx, const QString& procedure, QWidget* parent = nullptr);

// Records read per batch: small enough that "Cancel" answers at once.
inline constexpr int kBatch = 250;

} // namespace ReportRun

} // namespace kenby
