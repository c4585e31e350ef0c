#pragma once
// The real program as the shell tests start it.

#include <QDir>
#include <QProcessEnvironment>

namespace kestro::test {

// Offscreen, with its per-user store in `folder`/config and its boxes logged
// to `folder`/boxes.jsonl and answered with their default buttons.
inline QProcessEnvironment programEnvironment(const QString& folder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", QDir(folder).filePath("config"));
    env.insert("KESTRO_UI_LOG", QDir(folder).filePath("boxes.jsonl"));
    env.remove("KESTRO_UI_ANSWERS");
    return env;
}

} // namespace kestro::test
