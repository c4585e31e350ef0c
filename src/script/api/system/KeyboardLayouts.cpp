/*
 * Reports and switches the active X keyboard layout as a language number. libX11 is resolved on
 * first use into a static table of function pointers. Each public call opens a short-lived
 * Connection, which reads the layout names from the root window's _XKB_RULES_NAMES property and
 * the current group from the XKB state. keyboardLayout maps the active group's name through
 * languageOfLayout, and falls back to the input method's locale when there is no usable display.
 * changeKeyboardLayout locks each matching group in turn and reads the group back after a sync.
 */
#include "script/api/system/KeyboardLayouts.h"

#include "platform/text/Languages.h"
#include "platform/lazy/LazyLibrary.h"

#include <QGuiApplication>
#include <QLocale>
#include <QStringList>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace kestro::api {

namespace {

// Function pointers into libX11, filled through the LazyLibrary in x11() and used only after its
// load() has reported success.
struct X11 {
    decltype(&XOpenDisplay) openDisplay = nullptr;
    decltype(&XCloseDisplay) closeDisplay = nullptr;
    decltype(&XDefaultRootWindow) rootWindow = nullptr;
    decltype(&XInternAtom) internAtom = nullptr;
    decltype(&XGetWindowProperty) getWindowProperty = nullptr;
    decltype(&XFree) free = nullptr;
    decltype(&XSync) sync = nullptr;
    decltype(&XkbGetState) getState = nullptr;
    decltype(&XkbLockGroup) lockGroup = nullptr;
};

const X11* x11()
{
    static X11 api;
    static LazyLibrary library("x11", "libX11.so.6",
                               {LazyLibrary::symbol("XOpenDisplay", api.openDisplay),
                                LazyLibrary::symbol("XCloseDisplay", api.closeDisplay),
                                LazyLibrary::symbol("XDefaultRootWindow", api.rootWindow),
                                LazyLibrary::symbol("XInternAtom", api.internAtom),
                                LazyLibrary::symbol("XGetWindowProperty", api.getWindowProperty),
                                LazyLibrary::symbol("XFree", api.free), LazyLibrary::symbol("XSync", api.sync),
                                LazyLibrary::symbol("XkbGetState", api.getState),
                                LazyLibrary::symbol("XkbLockGroup", api.lockGroup)});
    // Null when load() fails, so Connection leaves display null and every caller takes its
    // fallback path.
    return library.load() ? &api : nullptr;
}

// A connection to the X server for one call; none on Wayland or without one.
struct Connection {
    const X11* api = x11();
    Display* display = nullptr;
    Connection()
    {
        // No display is opened on Wayland or when DISPLAY is unset, and callers then see a null
        // display.
        if (!api || QGuiApplication::platformName().startsWith(u"wayland") || qEnvironmentVariableIsEmpty("DISPLAY"))
            return;
        display = api->openDisplay(nullptr);
    }
    ~Connection()
    {
        if (display)
            api->closeDisplay(display);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The layouts of the keyboard's groups, in group order ("us", "ru").
    QStringList layouts() const
    {
        // With only_if_exists set to True, an atom the server never created gives None, and the
        // list is empty.
        const Atom names = api->internAtom(display, "_XKB_RULES_NAMES", True);
        if (names == None)
            return {};
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Reads up to 1024 32-bit units of the property as STRING; a failed read or no data gives
        // an empty list.
        if (api->getWindowProperty(display, api->rootWindow(display), names, 0, 1024, False, XA_STRING, &type, &format,
                                   &count, &after, &data) != Success || !data)
            return {};
        // rules, model, layouts, variants, options; each ends with a NUL
        const QByteArray all(reinterpret_cast<const char*>(data), qsizetype(count));
        // The bytes were copied into `all` above, so the X buffer can be freed here and `all`
        // stays valid.
        api->free(data);
        // Field 2 is the comma-separated layout list, e.g. "evdev\0pc105\0us,ru\0…" gives ["us",
        // "ru"]; a missing field gives a list holding one empty name.
        return QString::fromLatin1(all.split('\0').value(2)).split(u',');
    }

    int group() const
    {
        XkbStateRec state{};
        // -1 when the XKB state cannot be read, which keyboardLayout treats as out of range.
        return api->getState(display, XkbUseCoreKbd, &state) == Success ? state.group : -1;
    }
};

} // namespace

// Most layouts are named by country ("us", "ru"), some by language ("ara").
int languageOfLayout(const QString& layout)
{
    // Drops a variant in parentheses: "fr(azerty)" becomes "fr".
    const QString code = layout.section(u'(', 0, 0).trimmed();
    QLocale locale = QLocale::c();
    // The name is tried first as an upper-cased territory code, so "us" gives the United States
    // with any language. Only when that fails is it read as a lower-cased language code, as with
    // "ara".
    if (const QLocale::Territory t = QLocale::codeToTerritory(code.toUpper()); t != QLocale::AnyTerritory)
        locale = QLocale(QLocale::AnyLanguage, t);
    else if (const QLocale::Language l = QLocale::codeToLanguage(code.toLower()); l != QLocale::AnyLanguage)
        locale = QLocale(l);
    else
        return 0;
    return LanguageIdOf(locale) & 0xFF;
}

int keyboardLayout()
{
    Connection x;
    if (x.display) {
        const int group = x.group();
        const QStringList layouts = x.layouts();
        // The group must index the layout list; otherwise, or with no display, the input method's
        // locale decides.
        if (group >= 0 && group < layouts.size())
            return languageOfLayout(layouts[group]);
    }
    return LanguageIdOf(QGuiApplication::inputMethod()->locale()) & 0xFF;
}

bool changeKeyboardLayout(int language)
{
    Connection x;
    if (!x.display)
        return false;
    const QStringList layouts = x.layouts();
    bool activated = false;
    for (int group = 0; group < layouts.size(); ++group) {
        if (languageOfLayout(layouts[group]) != language)
            continue;
        // Reset at each match, so an earlier success is not carried past a later group that fails
        // to lock.
        activated = false;
        if (!x.api->lockGroup(x.display, XkbUseCoreKbd, unsigned(group)))
            continue;
        // The sync makes the server apply the lock before group() reads the state back for
        // comparison.
        x.api->sync(x.display, False);
        activated = x.group() == group;
    }
    return activated;
}

} // namespace kestro::api
