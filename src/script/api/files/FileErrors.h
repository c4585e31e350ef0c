#pragma once
// The errors the file functions end a script's call with, each with the
// exception class a script can catch it by.

#include "platform/pascal/Engine.h"

#include <QString>

namespace kestro::api::FileErrors {

// A folder to read or walk that is not there (or names another drive).
pascal::ScriptError pathNotFound();
// An empty mask, or one holding a character no file name may hold.
pascal::ScriptError invalidSearchPattern();
// A failed input/output operation; `message` says which and why.
pascal::ScriptError inOut(const QString& message);
// The system's text for `code` (an errno value).
pascal::ScriptError system(int code);
QString systemText(int code);

} // namespace kestro::api::FileErrors
