/*
 * Builds mailto links and reports the drag setting as off.
 */
#include "platform/Desktop.h"

#include "platform/Text.h"

namespace kenby::Desktop {

bool dragShowsContents()
{
    return false;
}

void setDragShowsContents(bool) {}

QUrl mailtoUrl(const QString& address)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // DecodedMode takes a '%' in the address literally, encoding it as %25.
    url.setPath(withoutTrailingSpaces(address), QUrl::DecodedMode);
    return url;
}

} // namespace kenby::Desktop
