#include "loader/ControlCalls.h"
#include "controls/AssignEvents.h"
#include "controls/DbControl.h"
#include "controls/TAForm.h"
#include "loader/ControlKinds.h"
#include "loader/KindReader.h"
#include "loader/LoadContext.h"

#include "database/ShellServices.h"
#include "loader/Converters.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace kestro::loader {

int roundHalfEven(double x)
{
    return int(std::nearbyint(x)); // the default rounding mode ties to even
}

bool isIdentifier(const QString& name)
{
    // Checked by hand: a pattern match per control cost more than the rest
    // of naming it. One line feed after the name has always been let pass.
    QStringView v(name);
    if (v.endsWith(u'\n'))
        v.chop(1);
    if (v.isEmpty())
        return false;
    for (qsizetype i = 0; i < v.size(); ++i) {
        const bool first = i == 0;
        char32_t c = v[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < v.size() && v[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), v[++i].unicode());
        if (!(c == U'_' || QChar::isLetter(c) || (!first && QChar::isNumber(c))))
            return false;
    }
    return true;
}

const QList<QPixmap>& LoadContext::buttonEditImages()
{
    if (!buttonEditImages_)
        buttonEditImages_ = shellServices().imageList(ImageListKind::ImageListButtonEdit);
    return *buttonEditImages_;
}

void LoadContext::nameComponent(const ElementReader& r, QObject* component, const QString& name)
{
    // Unnamed components are allowed and never clash.
    if (!name.isEmpty()) {
        if (!isIdentifier(name))
            throw LoadFailure(r.path(), QStringLiteral("Name"),
                              QStringLiteral("\"%1\" is not a valid component name").arg(name));
        // one lookup: a name already there leaves the set as it was
        const qsizetype known = componentNames.size();
        componentNames.insert(asciiLower(name));
        if (componentNames.size() == known)
            throw LoadFailure(r.path(), QStringLiteral("Name"),
                              QStringLiteral("a component named \"%1\" already exists on the form").arg(name));
    }
    ElementReader(r.node(), r.path(), component).write("Name", name, "Name");
    if (component->objectName() != name)
        component->setObjectName(name);
}

void LoadContext::addCreated(const Created& c)
{
    created.append(c);
    const QString name = c.control->objectName();
    if (name.isEmpty())
        return;
    const QString key = asciiLower(name);
    if (!createdByName_.contains(key))
        createdByName_.insert(key, created.size() - 1);
}

const LoadContext::Created* LoadContext::createdNamed(const QString& name) const
{
    if (name.isEmpty())
        return nullptr;
    const auto it = createdByName_.constFind(asciiLower(name));
    return it == createdByName_.cend() ? nullptr : &created[*it];
}

void LoadContext::clearCreated()
{
    created.clear();
    createdByName_.clear();
}

// ---- KindReader -------------------------------------------------------------

KindReader::KindReader(LoadContext& c, QWidget* cont, pugi::xml_node node, QString path, const KindInfo& i,
                       QString nameText)
    : ElementReader(node, std::move(path), nullptr), ctx(c), container(cont), info(i), nameText_(std::move(nameText))
{
}

void KindReader::create()
{
    control = info.create(container);
    setTarget(control);
}

void KindReader::name()
{
    ctx.nameComponent(*this, control, nameText_);
}

namespace {

// Which coordinate an attribute of the placement gives; -1: none.
int coordinateOf(const char* attr)
{
    static const char* const names[] = {"Left", "Top", "Width", "Height"};
    const int i = attr[0] == 'L' ? 0 : attr[0] == 'T' ? 1 : attr[0] == 'W' ? 2 : attr[0] == 'H' ? 3 : -1;
    return i >= 0 && std::strcmp(attr, names[i]) == 0 ? i : -1;
}

} // namespace

void KindReader::placement(std::initializer_list<const char*> attrs)
{
    // A control not shown yet takes its place in one move and one resize:
    // written one by one, each coordinate moves or sizes the widget and its
    // anchors take the place anew, for the same end (the widget sends no
    // event before it shows, and bounds each side by itself).
    DbControl* d = control->isVisible() ? nullptr : dbControl(control);
    for (auto a = attrs.begin(); a != attrs.end();) {
        if (!d || coordinateOf(*a) < 0) {
            if (qstrcmp(*a, "dbAnchors") == 0)
                anchors();
            else
                setInt(*a, 0);
            ++a;
            continue;
        }
        int place[4] = {control->x(), control->y(), control->width(), control->height()};
        bool moved = false, sized = false;
        for (int c; a != attrs.end() && (c = coordinateOf(*a)) >= 0; ++a) {
            place[c] = integer(*a, 0);
            (c < 2 ? moved : sized) = true;
        }
        if (moved)
            control->move(place[0], place[1]);
        if (sized)
            control->resize(place[2], place[3]);
        d->takeAnchorPlace();
    }
}

void KindReader::anchors()
{
    const auto a = parseAnchors(text("dbAnchors"));
    if (!a)
        return;
    static const SetType anchorSet{"TAnchors", {"akLeft", "akTop", "akRight", "akBottom"}, 1};
    uint32_t bits = (a->left ? 1u : 0u) | (a->top ? 2u : 0u) | (a->right ? 4u : 0u) | (a->bottom ? 8u : 0u);
    writeSet("Anchors", anchorSet, 0, "dbAnchors");
    writeSet("Anchors", anchorSet, bits, "dbAnchors");
}

void KindReader::roles(const char* behaviorAttr, const EnumConverter& conv)
{
    const QStringList list = StrToArrayOfRoles(text("Roles"));
    for (const QString& role : list)
        if (role != role.trimmed()) {
            warn(QStringLiteral("%1: %2, attribute Roles: the role \"%3\" keeps its blanks and matches no role "
                                "written without them")
                     .arg(ctx.fileName, path(), role));
            break;
        }
    setControlRoles(*this, control, list);
    setEnum(behaviorAttr, conv);
}

void KindReader::procedures()
{
    // the list of a class, looked up once
    static QHash<const QMetaObject*, QList<QByteArray>> byClass;
    const QMetaObject* mo = control->metaObject();
    auto it = byClass.constFind(mo);
    if (it == byClass.cend())
        it = byClass.insert(mo, procedureProperties(QString::fromLatin1(mo->className())));
    // a new control names no procedure: only those the element gives are written
    for (const QByteArray& p : *it)
        if (has(p.constData()))
            setText(p.constData());
}

void KindReader::wire()
{
    wireControlEvents(*this, control);
}

void KindReader::setScaledSize(const char* attr, int def, const char* prop)
{
    const int v = integer(attr, def);
    write(prop, v, attr);
    if (ctx.dpi > 96)
        write(prop, roundHalfEven(v * ctx.dpi / 96.0), attr);
}

void KindReader::roleDataFilter()
{
    const QVariant current = read("RolesDataFilter");
    if (current.metaType() == QMetaType::fromType<QStringList>())
        write("RolesDataFilter", parseCommaText(text("RolesDataFilter")), "RolesDataFilter");
    else
        write("RolesDataFilter", text("RolesDataFilter"), "RolesDataFilter");
}

// ---- common attributes --------------------------------------------------------

namespace {

// Common settings an element leaves out whose default the control built
// from it already has, and whose setter would leave it exactly as it is:
// these are not written (each write costs more than the test, on thousands
// of controls). The setters are the shared ones of every control class.
enum class Fresh { Constraint, Cursor, ShowHint };

bool keepsFresh(const KindReader& k, const DbControl* d, const char* attr, Fresh what)
{
    if (!d || k.has(attr))
        return false;
    const QWidget* w = k.control;
    switch (what) {
    case Fresh::Constraint: {
        // 0 is no constraint: the widget's bound the setter would give
        const bool max = attr[1] == 'a';
        const bool height = std::strstr(attr, "Height") != nullptr;
        const int stored = max ? (height ? d->MaxHeight() : d->MaxWidth()) : (height ? d->MinHeight() : d->MinWidth());
        const int bound = max ? (height ? w->maximumHeight() : w->maximumWidth())
                              : (height ? w->minimumHeight() : w->minimumWidth());
        return stored == 0 && bound == (max ? QWIDGETSIZE_MAX : 0);
    }
    case Fresh::Cursor:
        // crDefault: no cursor of the control's own
        return d->Cursor() == 0 && !w->testAttribute(Qt::WA_SetCursor);
    case Fresh::ShowHint:
        // hints off: no tool tip
        return !d->ShowHint() && w->toolTip().isNull();
    }
    return false;
}

void readCommon(KindReader& k, QList<std::pair<QString, QString>>& tabEntries)
{
    const unsigned f = k.info.flags;
    const Kind kind = k.info.kind;
    const DbControl* d = dbControl(k.control);
    if (f & FontKind) {
        // The stored font's numbers are plain values of the control: one it
        // already holds is not written again.
        auto writeFontNumber = [&k, d](const char* prop, int (DbControl::*current)() const, int v, const char* attr) {
            if (!d || (d->*current)() != v)
                k.write(prop, v, attr);
        };
        k.setText("FontName");
        if (k.has("FontHeight")) {
            writeFontNumber("FontHeight", &DbControl::FontHeight, k.integer("FontHeight", -11), "FontHeight");
            writeFontNumber("FontSize", &DbControl::FontSize, -1, "FontHeight");
        } else {
            writeFontNumber("FontSize", &DbControl::FontSize, k.integer("FontSize", 8), "FontSize");
            writeFontNumber("FontHeight", &DbControl::FontHeight, -1, "FontSize");
        }
        writeFontNumber("FontColor", &DbControl::FontColor, k.integer("FontColor", 0), "FontColor");
        const int style = k.integer("FontStyle", 0) & 0xFF;
        if (!d || d->FontStyle().toInt() != style)
            k.write("FontStyle", style, "FontStyle");
    }
    if (kind == Kind::Edit) {
        k.write("dbDefaultFontColor", k.read("FontColor"));
        k.write("dbDefaultFontStyle", k.read("FontStyle"));
    }
    if (f & TabKind) {
        k.setExactTrue("TabStop");
        tabEntries.append({k.text("TabOrder"), k.control->objectName()});
    }
    k.setBool("dbEnabled", true, "Enabled");
    // A control that is not hidden already shows with its form; showing it
    // here as well would polish it now, long before the form first shows.
    if (kind != Kind::TabSheet && (!booleanOr(k.text("dbVisible"), true) || k.control->isHidden()))
        k.setBool("dbVisible", true, "Visible");
    if (kind != Kind::Map) {
        if (!keepsFresh(k, d, "Cursor", Fresh::Cursor))
            k.setEnum("Cursor", enums::Cursor);
        if (kind == Kind::Edit)
            k.setEnum("Cursor", enums::Cursor, "dbDefaultCursor");
        k.setEnum("BiDiMode", enums::BiDiMode);
    }
    for (const char* a : {"MaxHeight", "MinHeight", "MaxWidth", "MinWidth"})
        if (!keepsFresh(k, d, a, Fresh::Constraint))
            k.setInt(a, 0);
    if (f & AlignKind)
        k.setEnum("Alignment", enums::Alignment);
    const bool isPanel = kind == Kind::Panel;
    if (f & BevelKinds) {
        k.writeEnum("BevelInner", enums::BevelCut, StrToBevelCut(k.text("BevelInner"), true, isPanel), "BevelInner");
        k.writeEnum("BevelOuter", enums::BevelCut, StrToBevelCut(k.text("BevelOuter"), false, isPanel), "BevelOuter");
        k.setEnum("BevelKind", enums::BevelKind);
    }
    if (f & BorderKind)
        k.writeEnum("BorderStyle", enums::BorderStyle, StrToBorderStyle(k.text("BorderStyle"), isPanel), "BorderStyle");
    if (f & ColorFace)
        k.setInt("Color", clBtnFace);
    else if (f & ColorWindow)
        k.setInt("Color", clWindow);
    if (kind != Kind::Map) {
        k.write("Hint", unescapeLineBreaks(k.text("Hint")), "Hint");
        if (!keepsFresh(k, d, "ShowHint", Fresh::ShowHint))
            k.setBool("ShowHint", false);
    }
}

// `name`: the element's Name, when it has that attribute.
QString elementPath(const QString& parent, pugi::xml_node node, const QString* name)
{
    QString p = parent + u'/' + QString::fromUtf8(node.name());
    if (name) {
        p += QLatin1StringView("[@Name='");
        p += *name;
        p += QLatin1StringView("']");
    }
    return p;
}

void warnSkipped(const LoadContext& ctx, const QString& path, const QString& why)
{
    warn(QStringLiteral("%1: %2: %3").arg(ctx.fileName, path, why));
}

// Tab position semantics: a control moved to a number takes that place in
// its container's list of windowed controls; beyond the end means last.
void applyTabOrder(LoadContext& ctx, QWidget* container, QList<std::pair<QString, QString>> entries)
{
    auto number = [](const QString& text) { return integerOr(text, 999); };
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const auto& a, const auto& b) { return number(a.first) < number(b.first); });

    QList<QWidget*> list;
    for (const auto& c : ctx.created)
        if (c.container == container && (c.kind->flags & Windowed))
            list.append(c.control);

    for (const auto& [text, name] : entries) {
        if (name.isEmpty())
            continue; // an unnamed control cannot be found by its name
        const LoadContext::Created* c = ctx.createdNamed(name);
        QWidget* control = c ? c->control : nullptr;
        if (!control || !list.contains(control))
            continue;
        const int to = std::clamp(number(text), 0, int(list.size()) - 1);
        list.removeOne(control);
        list.insert(to, control);
    }
    for (int i = 0; i < list.size(); ++i) {
        ElementReader r(pugi::xml_node(), QString(), list[i]);
        if (r.hasProperty("TabOrder"))
            r.write("TabOrder", i);
    }
    ctx.tabLists.insert(container, list);
}

// `loaded` sorted: a form holds a few dozen controls, looked up a few
// hundred times.
QWidget* nearestLoaded(const std::vector<QWidget*>& loaded, QWidget* w, QWidget* form)
{
    for (; w && w != form; w = w->parentWidget())
        if (std::binary_search(loaded.begin(), loaded.end(), w))
            return w;
    return nullptr;
}

void collectInTabOrder(const LoadContext& ctx, QWidget* container, QList<QWidget*>& out)
{
    for (QWidget* c : ctx.tabLists.value(container)) {
        out.append(c);
        collectInTabOrder(ctx, c, out);
    }
}

} // namespace

void applyFocusChain(LoadContext& ctx, QWidget* form)
{
    // Qt moves one focusable widget at a time, so the whole form's chain is
    // rebuilt: each control with its own inner widgets, controls in the tab
    // order of their containers, depth first.
    std::vector<QWidget*> loaded;
    loaded.reserve(size_t(ctx.created.size()));
    for (const auto& c : ctx.created)
        loaded.push_back(c.control);
    std::sort(loaded.begin(), loaded.end());
    // (owner, part) in the focus order Qt gave them
    std::vector<std::pair<QWidget*, QWidget*>> parts;
    for (QWidget* w = form->nextInFocusChain(); w && w != form; w = w->nextInFocusChain())
        if (w->focusPolicy() != Qt::NoFocus)
            if (QWidget* owner = nearestLoaded(loaded, w, form))
                parts.emplace_back(owner, w);
    QList<QWidget*> order;
    collectInTabOrder(ctx, clientAreaOf(form), order);
    std::vector<QWidget*> chain;
    chain.reserve(parts.size());
    for (QWidget* c : order)
        for (const auto& [owner, part] : parts)
            if (owner == c)
                chain.push_back(part);
    for (size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void LoadFormControls(LoadContext& ctx, QWidget* container, pugi::xml_node element, const QString& path)
{
    // Far beyond any real form; a file nesting deeper would exhaust the stack.
    constexpr int maxDepth = 200;
    if (ctx.depth >= maxDepth)
        throw LoadFailure(path, QString(), QStringLiteral("controls are nested more than %1 levels deep").arg(maxDepth));
    struct DepthGuard {
        int& d;
        explicit DepthGuard(int& depth) : d(++depth) {}
        ~DepthGuard() { --d; }
    } guard(ctx.depth);

    QList<std::pair<QString, QString>> tabEntries;
    for (pugi::xml_node node = element.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element)
            continue;
        // read once: it names the control, its place in errors and its children's container
        const pugi::xml_attribute nameAttr = node.attribute("Name");
        const QString name = QString::fromUtf8(nameAttr.value());
        const QString nodePath = elementPath(path, node, nameAttr ? &name : nullptr);
        if (const KindInfo* kind = kindForElement(node.name())) {
            const bool inPageControl = qstrcmp(container->metaObject()->className(), "TdbPageControl") == 0;
            if (kind->kind == Kind::TabSheet && !inPageControl) {
                // A sheet outside a page control creates nothing.
            } else {
                KindReader k(ctx, container, node, nodePath, *kind, name);
                try {
                    kind->readOwn(k);
                } catch (const LoadFailure&) {
                    delete k.control; // not yet listed; nothing half built stays
                    throw;
                }
                ctx.addCreated({k.control, container, kind});
                readCommon(k, tabEntries);
            }
        } else {
            warnSkipped(ctx, nodePath, QStringLiteral("unknown element skipped"));
        }

        // The element's children go into the control of its name in this
        // container; an unnamed element's into the first unnamed one.
        if (!name.isEmpty()) {
            // Names are unique on a form: the first control of the name is
            // the only one, most often the one this element just built.
            const LoadContext::Created* c = nullptr;
            if (!ctx.created.isEmpty() && ctx.created.last().control->objectName() == name)
                c = &ctx.created.last();
            else
                c = ctx.createdNamed(name);
            if (c && c->container == container && (c->kind->flags & Windowed))
                LoadFormControls(ctx, c->control, node, nodePath);
        } else {
            for (const auto& c : ctx.created)
                if (c.container == container && (c.kind->flags & Windowed) && c.control->objectName().isEmpty()) {
                    LoadFormControls(ctx, c.control, node, nodePath);
                    break;
                }
        }
    }
    applyTabOrder(ctx, container, tabEntries);
}

} // namespace kestro::loader
