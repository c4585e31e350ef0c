#pragma once
// The three dispatchers as flat chains of class blocks: every block whose
// class the instance is or descends from runs, in the table's order; the
// form blocks and a branch that frees the instance end the chain.

#include "platform/core/HandleTable.h"
#include "platform/core/Variant.h"

#include <QString>
#include <vector>

class QObject;

namespace kestro {

class TScript;

struct ApiCall {
    TScript& host;
    Handle instance;
    QObject* object;      // the live QObject of instance, or null
    QString name;         // upper case; index properties end in ".GET"/".SET"
    VariantArray& params; // CallMethod's arguments; for SetProp the value alone
    Variant result;
    bool is(const char* n) const { return name == QLatin1String(n); }
};

using Block = void (*)(ApiCall&);
struct BlockDef {
    const char* cls;
    Block fn;               // null: the branches come with the class's own issue
    bool endsDispatch = false;
};

const std::vector<BlockDef>& callMethodBlocks();
const std::vector<BlockDef>& getPropBlocks();
const std::vector<BlockDef>& setPropBlocks();

// The branches of this wave (forms, controls, Screen, Application, menus).
namespace api {
void controlCall(ApiCall& c);
void winControlCall(ApiCall& c);
void winControlCall2(ApiCall& c);
void controlScrollBarCall(ApiCall& c);
void menuItemCall(ApiCall& c);
void popupMenuCall(ApiCall& c);
void aformCall(ApiCall& c);
void formCall(ApiCall& c);
void screenCall(ApiCall& c);
void applicationCall(ApiCall& c);

void tabSheetGet(ApiCall& c);
void applicationGet(ApiCall& c);
void screenGet(ApiCall& c);
void formGet(ApiCall& c);
void winControlGet(ApiCall& c);
void controlGet(ApiCall& c);
void controlScrollBarGet(ApiCall& c);

void applicationSet(ApiCall& c);
void screenSet(ApiCall& c);
void controlSet(ApiCall& c);
} // namespace api

} // namespace kestro
