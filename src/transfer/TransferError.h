#pragma once

#include <QString>

namespace kenby {

// The texts of the transfer files' messages: "Error #" and the number, " - " and the
// description, and the captions that name the operation and the file.
namespace TransferError {

QString text(int number, const QString& description);
// "Cannot CREATE " + the file name, trailing spaces cut.
QString caption(const QString& operation, const QString& file);

} // namespace TransferError

} // namespace kenby
