// Kept apart from the loader so programs that only load (tests, benchmarks)
// need no message-box service.

#include "loader/FormsLoader.h"

#include "platform/ui/Ui.h"

namespace kestro::loader {

bool LoadFormsXml(QWidget* mainForm, const QString& fileName, const LoadOptions& options)
{
    const LoadResult result = loadFormsXml(mainForm, fileName, options);
    if (!result.ok)
        Ui::message(QStringLiteral("Error"), result.error.text(), MsgIcon::Error, MsgOk, mainForm);
    return result.ok;
}

} // namespace kestro::loader
