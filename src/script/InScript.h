#pragma once
// What the script API reaches of the script host: whether script code is
// running on the stack, and the project script's engine and binding. The
// host (TScript) keeps them; the API never sees the host itself.

namespace kestro::pascal {
class Binding;
class Engine;
}

namespace kestro {

// Marks script code running on the stack (a run, a call by name, a
// dispatcher call). An error leaving the outermost call becomes a
// ScriptRunError for the runtime's handlers; inside a running script it
// stays the engine's, so the calling script sees its class.
class InScript {
public:
    InScript() { ++depth_; }
    ~InScript() { --depth_; }
    InScript(const InScript&) = delete;
    InScript& operator=(const InScript&) = delete;
    static bool active() { return depth_ > 0; }

private:
    static inline int depth_ = 0;
};

// The project script's engine and binding; null before the first run.
pascal::Engine* projectEngine();
pascal::Binding* projectBinding();

} // namespace kestro
