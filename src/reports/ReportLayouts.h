#pragma once

#include "platform/ReportDefinition.h"

#include <QStringList>

namespace kenby::ReportLayouts {

// The fourteen reports by procedure name.
QStringList procedures();
// The layout of one of them (an empty definition for an unknown name). Label layouts come
// unnudged; nudge() moves their report area.
ReportDefinition layout(const QString& procedure);
// Moves the report area right by `right` and down by `down` thousandths of an inch.
void nudge(ReportDefinition& definition, int right, int down);
bool isLabelReport(const QString& procedure);

} // namespace kenby::ReportLayouts
