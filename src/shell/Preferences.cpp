#include "shell/Preferences.h"

namespace kenby {

Preferences::Preferences(AppContext& ctx, QWidget* parent)
    : QDialog(parent)
    , m_ctx(ctx)
{
}

} // namespace kenby
