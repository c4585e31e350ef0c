#pragma once
// The script host: owns the project's script engine (fsScript) and its
// global unit, runs the project script at start-up and calls its procedures
// by name for the rest of the run. Its three dispatchers (CallMethod,
// GetProp, SetProp) answer a member of the script API by its name in upper
// case, through the same code the registered member runs.

#include "platform/core/ScriptCalls.h"
#include "script/InScript.h"
#include "platform/pascal/Engine.h"
#include "platform/pascal/binding/Binding.h"
#include "shell/ShellPieces.h"

#include <QPointer>
#include <QString>

#include <memory>

class QWidget;
class TfrmMainKestro;

namespace kestro {

// A run-time error of the project script, with the script's class name for
// the start-up box ("EDivByZero", "Exception", ...).
class ScriptRunError : public NamedError {
public:
    ScriptRunError(QString cls, QString msg, QString position = {});
    QString className() const override { return cls_; }
    QString message() const override { return msg_; }
    QString position() const { return pos_; }
    const char* what() const noexcept override { return what_.constData(); }

private:
    QString cls_, msg_, pos_;
    QByteArray what_;
};

// "line:column" as the compiler gives it: -1 for a part that is no integer;
// without ":" the line is -1 and the column is read from the whole text.
void SplitErrorPos(const QString& pos, int& line, int& column);

class TScript : public ScriptCalls {
public:
    // `owner`: the main window, owner of the boxes; may be null in tests.
    explicit TScript(QWidget* owner = nullptr);
    ~TScript() override;
    TScript(const TScript&) = delete;
    TScript& operator=(const TScript&) = delete;

    // Prepares the engine, loads Script/script.pas (or the compiled
    // Script/script.dcu), compiles and runs the main block. A compile error
    // is shown here; a run-time error of the main block and file errors
    // leave as exceptions.
    void RunScript();

    // A procedure or function of the project script by name; Null when the
    // script has none of that name. Script errors pass to the caller.
    Variant CallFunction(const QString& Name, const VariantArray& Params);
    // The same; afterwards every element holds its parameter's final value.
    Variant CallFunction1(const QString& Name, VariantArray& Params);

    // ScriptCalls
    Variant callFunction(const QString& name, const VariantArray& args) override { return CallFunction(name, args); }
    Variant callFunction1(const QString& name, VariantArray& args) override { return CallFunction1(name, args); }
    bool hasFunction(const QString& name) const override;

    // The dispatchers of the script API; names in upper case.
    Variant CallMethod(Handle Instance, const QString& ClassType, const QString& MethodName, VariantArray& Params);
    Variant GetProp(Handle Instance, const QString& ClassType, const QString& PropName);
    void SetProp(Handle Instance, const QString& ClassType, const QString& PropName, const Variant& Value);

    pascal::Engine& fsScript() { return fsScript_; }
    pascal::Binding& binding() { return *binding_; }
    QWidget* owner() const { return owner_; }

private:
    void addOpenForms();
    bool loadProgram(); // false: nothing to compile

    QWidget* owner_;
    QPointer<TfrmMainKestro> positionsTo_;   // the window that asks for our statement positions
    std::unique_ptr<pascal::Engine> globalUnit_;
    pascal::Engine fsScript_;
    std::unique_ptr<pascal::Binding> binding_;
};

// Where a test run's script errors go: the builder channel, or a test's
// recorder (null restores the channel).
using BuilderErrorFn = void (*)(const QString& msg, int line, int column);
void setBuilderErrorsForTests(BuilderErrorFn fn);

// Points start-up's script runs, the calls by name and the engine's line
// event at a host for the main window. Call once before start-up.
void installScriptHost();
// The host of the current main window; null before the first run.
TScript* scriptHost();

} // namespace kestro
