/*
 * Builds message texts and captions, cutting trailing spaces so that padded strings leave no gap
 * or tail.
 */
#include "transfer/TransferError.h"

#include "platform/Text.h"

namespace kenby::TransferError {

QString text(int number, const QString& description)
{
    QString d = description;
    while (d.endsWith(QLatin1Char(' ')))
        d.chop(1);
    return QStringLiteral("Error #") + QString::number(number) + QStringLiteral(" - ") + d;
}

QString caption(const QString& operation, const QString& file)
{
    // Works on a copy: "A.CSV  " with operation OPEN gives "Cannot OPEN A.CSV".
    QString f = file;
    while (f.endsWith(QLatin1Char(' ')))
        f.chop(1);
    return QStringLiteral("Cannot ") + operation + QLatin1Char(' ') + f;
}

} // namespace kenby::TransferError
