#pragma once
// The engine's private state, shared by engine.cpp and cache.cpp.

#include "Engine.h"
#include "compiler.h"
#include "parser.h"
#include "vm.h"

namespace kestro::pascal {

struct Engine::Impl {
    Engine* self = nullptr;
    Engine* parent = nullptr;
    Registry reg;
    QStringList includePath;
    QString source = QStringLiteral("begin end.");
    QString unitName = QStringLiteral("main");
    std::shared_ptr<Program> prog;
    bool fromCache = false;          // prog was loaded; an empty source keeps it
    QString loadError;               // the last load failed: an empty source does not run
    QString errMsg, errPos, errUnit;
    Vm::Env env;
    std::unique_ptr<Vm> vm;
    ObjectHooks* hooks = nullptr;
    std::function<void(const QString&, int, int)> lineHook;
    std::function<Variant(const QString&, const QString&)> refHook;
    // registration resolves the same few type names thousands of times
    mutable QHash<QString, TypeP> typeCache;
    mutable std::uint64_t typeCacheAt = 0;

    RegistryChain registries() const;
    // Makes the installations pending on this engine and its parents.
    void ready() const;
    bool knows(const QString& lowerName) const;
    // Resolve as a signature registered at `asOf` reads them.
    TypeP typeFor(const QString& name, std::uint64_t asOf = kLatestRegistration) const;
    TypeP resolveType(const QString& name, std::uint64_t asOf) const;
    bool constFor(const QString& lowerName, Value& out, std::uint64_t asOf = kLatestRegistration) const;
    void setType(const QString& typeName, TypeP type);
    bool readSignature(const QString& signature, std::uint64_t asOf, QString& name, std::vector<ParamInfo>& params,
                       bool& isFunc, TypeP& result) const;
    bool link(Program& p, QString& error);
    void install(std::shared_ptr<Program> p);
    void setError(const QString& msg, const Pos& pos, const QStringList& units);
    int findRoutine(const QString& name) const;
    mutable QHash<QString, int> routineIndex;   // level-1 routines by lower-case name, for prog
    mutable const Program* routineIndexOf = nullptr;
    Variant callRoutine(int fn, VariantArray& args, bool readBack);
    Variant callConverted(int fn, VariantArray& args, bool readBack);
};

QByteArray saveProgram(const Program& p);
std::shared_ptr<Program> loadProgram(const QByteArray& data, QString& error);

} // namespace kestro::pascal
