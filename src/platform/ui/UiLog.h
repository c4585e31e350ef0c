#pragma once
// The logged mode of the Ui service: boxes are written to a file as JSON
// lines and answered from a list instead of being shown. Private to Ui.cpp
// and its tests.

#include "platform/ui/Ui.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace kestro::uilog {

// True when KESTRO_UI_LOG (or setLogForTests) names a log file.
bool active();
void configure(const QString& logFile, const QStringList& answers); // empty file: environment again

// The button names used in the log and in answers, in the order a box shows them.
const std::vector<std::pair<MsgButton, const char*>>& buttonNames();
QString iconName(MsgIcon icon);

// Appends one line; `extra` are further string fields after the four common ones.
void write(const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons,
           const std::vector<std::pair<QString, QString>>& extra = {});
// The next answer, or nothing when the list is used up.
std::optional<QString> nextAnswer();

} // namespace kestro::uilog
