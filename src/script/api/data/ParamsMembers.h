#pragma once
// Statement parameter lists for scripts (TParams, TParam): the library's
// members (ParamByName, Items, a parameter's value) and the API's.

namespace kestro::api {
class Members;
// Adds the library module of the parameter classes. Idempotent.
void installParamsModule();
void paramMembers(Members& c);
void paramsMembers(Members& c);
} // namespace kestro::api
