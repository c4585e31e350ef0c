/*
 * Gathers process, network, desktop and locale facts by reading Linux sources directly: the /proc
 * entries for processes, getifaddrs and /sys/class/net for interfaces, and the XDG mimeapps.list
 * and desktop files for default programs. The anonymous helpers supply name comparison, executable
 * lookup and XDG folder lists to the public functions. NetAdapters collects names and hardware
 * addresses from getifaddrs and hands them to NetAdaptersOf, which classifies each interface from
 * sysfs. GetRichViewLanguage chains LanguageIdOf, which turns a locale into a Windows language
 * identifier, with RichViewLanguageFor, which maps that identifier to an editor language name.
 */
#include "database/SystemUtils.h"

#include "database/BalloonHint.h"
#include "database/ShellServices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLocale>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <ifaddrs.h>
#include <netpacket/packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

namespace kestro {

namespace {

// Case-insensitive for a-z only, as the process names are compared.
bool sameAsciiNoCase(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        // Adding 32 turns A-Z into a-z; every other character, non-ASCII letters included, must
        // match exactly, so "É" and "é" differ.
        if (x >= u'A' && x <= u'Z')
            x += 32;
        if (y >= u'A' && y <= u'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

QString processExecutable(const QString& procDir)
{
    // The exe link names the running binary; when that file was removed or replaced after the
    // process started, the kernel appends " (deleted)", whose ten characters are chopped so the
    // name still compares.
    QString exe = QFile::symLinkTarget(procDir + QStringLiteral("/exe"));
    if (exe.endsWith(QStringLiteral(" (deleted)")))
        exe.chop(10);
    if (!exe.isEmpty())
        return exe;
    // When the link can't be read, as for another user's process without permission, argv[0] from
    // cmdline is tried, then the short name in comm; an empty result makes KillTask skip the
    // process.
    QFile cmdline(procDir + QStringLiteral("/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        const QByteArray argv0 = cmdline.readAll().split('\0').value(0);
        if (!argv0.isEmpty())
            return QFile::decodeName(argv0);
    }
    QFile comm(procDir + QStringLiteral("/comm"));
    if (comm.open(QIODevice::ReadOnly))
        return QFile::decodeName(comm.readAll().trimmed());
    return {};
}

QString envOr(const char* name, const QString& fallback)
{
    // An empty variable counts as unset, so the fallback also applies to a variable set to
    // nothing.
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

QStringList configDirs()
{
    // The user's folder comes first and the system folders follow in their listed order, so
    // callers that take the first hit give the user's files precedence.
    QStringList dirs{envOr("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"))};
    dirs += envOr("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")).split(u':', Qt::SkipEmptyParts);
    return dirs;
}

QStringList dataDirs()
{
    QStringList dirs{envOr("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"))};
    dirs += envOr("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")).split(u':', Qt::SkipEmptyParts);
    return dirs;
}

// The values of `key` in `section` of a desktop-style ini file, split at ';'.
QStringList iniList(const QString& file, const QString& section, const QString& key)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inSection = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        // Any header ends the previous section, so only lines between [section] and the next
        // header are searched; the first line whose key matches exactly, case included, wins.
        if (line.startsWith(u'[')) {
            inSection = line == u'[' + section + u']';
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // eq > 0 skips lines that begin with "="; a value such as "a.desktop;b.desktop;" gives two
        // ids because empty parts are dropped.
        if (eq > 0 && line.left(eq).trimmed() == key)
            return line.mid(eq + 1).trimmed().split(u';', Qt::SkipEmptyParts);
    }
    return {};
}

QString installedDesktopFile(const QString& id)
{
    // Checks only the file directly under each applications folder, in the precedence order of
    // dataDirs.
    for (const QString& d : dataDirs()) {
        const QString path = d + QStringLiteral("/applications/") + id;
        if (QFile::exists(path))
            return path;
    }
    return {};
}

} // namespace

int KillTask(const QString& exeFileName)
{
    int result = 0;
    // Every numeric folder of /proc is a process id; others such as "sys" or "self" fail toInt and
    // are skipped.
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pidText : pids) {
        bool ok = false;
        const int pid = pidText.toInt(&ok);
        if (!ok || pid <= 0)
            continue;
        const QString exe = processExecutable(QStringLiteral("/proc/") + pidText);
        if (exe.isEmpty())
            continue;
        // Matches either the base name ("app" for "/usr/bin/app") or the whole path; each match
        // overwrites result, so a failed kill after a successful one returns 0.
        const QString fileName = exe.mid(exe.lastIndexOf(u'/') + 1);
        if (sameAsciiNoCase(fileName, exeFileName) || sameAsciiNoCase(exe, exeFileName))
            result = ::kill(pid, SIGKILL) == 0 ? 1 : 0;
    }
    return result;
}

QString GetIPAddress()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return QStringLiteral("No. IP Address");
    QString address;
    // The loop ends at the first address found, so the order in which getifaddrs lists interfaces
    // decides which of several is returned.
    for (ifaddrs* a = list; a && address.isEmpty(); a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        if (!(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if ((ntohl(in->sin_addr.s_addr) >> 24) == 127)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        // INET_ADDRSTRLEN holds the longest dotted text plus its terminator; if conversion fails,
        // address stays empty and the next interface is tried.
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
            address = QString::fromLatin1(text);
    }
    freeifaddrs(list);
    return address.isEmpty() ? QStringLiteral("No. IP Address") : address;
}

QString NetAdapterTypeName(int type)
{
    // The codes are those NetAdaptersOf assigns; any other gives an empty name.
    switch (type) {
    case 6: return QStringLiteral("Ethernet Network Adapter");
    case 71: return QStringLiteral("Wireless Network Adapter");
    case 144: return QStringLiteral("FireWire Network Adapter");
    default: return {};
    }
}

QList<NetAdapter> NetAdaptersOf(const QList<NetInterface>& interfaces, const QString& sysClassNet)
{
    // the link types of <linux/if_arp.h>
    constexpr int kArpEthernet = 1, kArpIeee1394 = 24;
    QList<NetAdapter> out;
    for (const NetInterface& i : interfaces) {
        const QString dir = sysClassNet + u'/' + i.name;
        QFile typeFile(dir + QStringLiteral("/type"));
        // The sysfs type file holds the ARP link type; an interface without a readable file, or
        // with a type other than Ethernet or IEEE 1394 (loopback among them), is left out.
        if (!typeFile.open(QIODevice::ReadOnly))
            continue;
        const int linkType = typeFile.readAll().trimmed().toInt();
        NetAdapter a;
        // Wi-Fi devices report the Ethernet link type too, so a wireless or phy80211 entry in the
        // interface folder tells them apart.
        if (linkType == kArpIeee1394)
            a.type = 144;
        else if (linkType == kArpEthernet)
            a.type = QFileInfo::exists(dir + QStringLiteral("/wireless")) || QFileInfo::exists(dir + QStringLiteral("/phy80211")) ? 71 : 6;
        else
            continue;
        a.friendlyName = i.name;
        // device/driver exists only for interfaces backed by a device; its link target ends in the
        // driver's name, which becomes the description, else the interface name is used.
        const QString driver = QFileInfo(dir + QStringLiteral("/device/driver")).symLinkTarget();
        a.description = driver.isEmpty() ? i.name : QFileInfo(driver).fileName();
        // Bytes 00 1A 2B become "00-1A-2B"; an interface with no link-level address gets an empty
        // text.
        a.mac = QString::fromLatin1(i.hardwareAddress.toHex('-').toUpper());
        out << a;
    }
    return out;
}

bool NetAdapters(QList<NetAdapter>& adapters)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    QList<NetInterface> interfaces;
    // getifaddrs gives one entry per address, so an interface appears several times; entries are
    // grouped by name in order of first appearance.
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name)
            continue;
        const QString name = QString::fromLocal8Bit(a->ifa_name);
        auto it = std::find_if(interfaces.begin(), interfaces.end(), [&](const NetInterface& i) { return i.name == name; });
        if (it == interfaces.end())
            it = interfaces.insert(interfaces.end(), NetInterface{name, {}});
        // Only the AF_PACKET entry carries the hardware address; sll_halen is capped at 8, the
        // size of sll_addr.
        if (a->ifa_addr && a->ifa_addr->sa_family == AF_PACKET) {
            const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
            it->hardwareAddress = QByteArray(reinterpret_cast<const char*>(ll->sll_addr), std::min<int>(ll->sll_halen, 8));
        }
    }
    freeifaddrs(list);
    // False leaves adapters untouched; true replaces adapters even when NetAdaptersOf keeps no
    // interface.
    if (interfaces.isEmpty())
        return false;
    adapters = NetAdaptersOf(interfaces);
    return true;
}

QString DefaultApplicationFor(const QString& mimeType)
{
    // Config folders are searched before the data folders' lists; the first listed id whose
    // desktop file is installed wins, so a default naming an uninstalled program falls through to
    // the next.
    QStringList lists;
    for (const QString& d : configDirs())
        lists << d + QStringLiteral("/mimeapps.list");
    for (const QString& d : dataDirs())
        lists << d + QStringLiteral("/applications/mimeapps.list");
    for (const QString& list : lists) {
        for (const QString& id : iniList(list, QStringLiteral("Default Applications"), mimeType)) {
            if (!installedDesktopFile(id).isEmpty())
                return id;
        }
    }
    // Without a usable default, the first desktop file in name order that lists the type under
    // MimeType and is not Hidden=true is taken, data folders in precedence order.
    for (const QString& d : dataDirs()) {
        const QDir apps(d + QStringLiteral("/applications"));
        for (const QString& id : apps.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name)) {
            const QString file = apps.filePath(id);
            if (iniList(file, QStringLiteral("Desktop Entry"), QStringLiteral("MimeType")).contains(mimeType)
                && iniList(file, QStringLiteral("Desktop Entry"), QStringLiteral("Hidden")).value(0) != u"true")
                return id;
        }
    }
    return {};
}

bool ProgIDExists(const QString& progId)
{
    // Only these two ids, compared ignoring case, can give true; the desktop lookup runs only for
    // them because && stops early.
    const bool spreadsheet = progId.compare(u"Excel.Application", Qt::CaseInsensitive) == 0
                             || progId.compare(u"com.sun.star.ServiceManager", Qt::CaseInsensitive) == 0;
    return spreadsheet
           && !DefaultApplicationFor(QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"))
                   .isEmpty();
}

void ShowHint(QWidget* ctrl, const QString& msg, int x, int y, int hideAfter)
{
    // The shell's balloon hint when the main window exists, else a tooltip.
    ShellServices& shell = shellServices();
    // The balloon needs the main window; before it exists a tooltip stands in.
    const bool balloon = shell.mainWindow() != nullptr;
    // With no control, or a window as control, the hint goes to (x, y) as given.
    if (!ctrl || ctrl->isWindow()) {
        if (balloon)
            shell.showBalloonHint(msg, hideAfter, QPoint(x, y));
        else
            QToolTip::showText(QPoint(x, y), msg, ctrl, QRect(), hideAfter);
        return;
    }
    QWidget* parent = ctrl->parentWidget();
    // A control on a hidden tab page: bring its page forward first.
    if (parent && parent->parentWidget()) {
        // A tab page sits in the QTabWidget's internal QStackedWidget, so a control whose direct
        // parent is a page gets that page brought forward; a control nested deeper inside the page
        // does not.
        if (auto* stack = qobject_cast<QStackedWidget*>(parent->parentWidget())) {
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                tabs->setCurrentWidget(parent);
        }
    }
    // Focus moves only to an enabled control that accepts focus.
    if (ctrl->isEnabled() && ctrl->focusPolicy() != Qt::NoFocus)
        ctrl->setFocus(Qt::OtherFocusReason);
    const QRect screenRect(ctrl->mapToGlobal(QPoint(0, 0)), ctrl->size());
    // Both coordinates at -1, the defaults, mean pointing at the control's screen rectangle; a
    // single -1 is taken as a point.
    const bool atRect = x == -1 && y == -1;
    if (balloon) {
        if (atRect)
            shell.showBalloonHint(msg, hideAfter, screenRect);
        else
            shell.showBalloonHint(msg, hideAfter, QPoint(x, y));
    } else if (atRect) {
        showBalloonBeside(msg, hideAfter, screenRect);
    } else {
        QToolTip::showText(QPoint(x, y), msg, ctrl, QRect(), hideAfter);
    }
}

QWidget* FindFormByName(const QString& name)
{
    // Hidden windows are searched too, since topLevelWidgets lists them; nullptr when no window
    // has the name.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name)
            return w;
    }
    return nullptr;
}

TFontStyles IntToFontStyles(int value)
{
    // Bits above the four style bits are dropped: 0x15 keeps 0x05, bold and underline.
    return TFontStyles::fromInt(value & 0x0F);
}

void ApplyFontStyles(QFont& font, TFontStyles styles)
{
    // Each style is set from its flag, so a flag not given clears that style on the font.
    font.setBold(styles.testFlag(fsBold));
    font.setItalic(styles.testFlag(fsItalic));
    font.setUnderline(styles.testFlag(fsUnderline));
    font.setStrikeOut(styles.testFlag(fsStrikeOut));
}

TArrayOfRoles StrToArrayOfRoles(const QString& text)
{
    // QString::split of an empty text gives one empty element, hence the early return; "a,,b"
    // still gives three, the middle one empty.
    if (text.isEmpty())
        return {};
    return text.split(u',');
}

QString RichViewLanguageFor(int langId)
{
    static const struct {
        const char* name;
        std::initializer_list<int> ids;
    } table[] = {
        {"Russian", {1049, 1059}},
        {"Ukrainian", {1058}},
        {"Armenian", {1067}},
        {"Bulgarian", {1026}},
        {"Chinese (Simplified)", {4, 3076, 4100, 5124}},
        {"Chinese (Big5)", {31748}},
        {"Czech", {1029}},
        {"Danish", {1030}},
        {"Dutch (NL)", {1043, 2067}},
        {"Farsi", {1065}},
        {"Finnish", {1035}},
        {"French", {1036, 2060, 3084, 4108, 5132, 6156}},
        {"German", {1031, 2055, 3079, 5127}},
        {"Hungarian", {1038}},
        {"Hindi", {1081}},
        {"Italian", {1040}},
        {"Japanese", {1041}},
        {"Lithuanian", {1063}},
        {"Korean", {1042}},
        {"Malay", {2110}},
        {"Norwegian", {1044}},
        {"Polish", {1045}},
        {"Portuguese (Brazilian)", {1046}},
        {"Portuguese (Portuguese)", {2070}},
        {"Romanian", {1048}},
        {"Slovak", {1051}},
        {"Spanish", {1034, 2058, 3082, 4106, 5130, 6154, 7178, 8202, 9226, 10250, 11274, 12298, 13322, 14346,
                     15370, 16394, 17418, 18442, 19466, 20490}},
        {"Catalan", {1027}},
        {"Turkish", {1055}},
        {"Swedish", {1053, 2077}},
    };
    // The first row listing the id wins; an id in no row, such as 1033, gives "English (US)".
    for (const auto& row : table) {
        for (int id : row.ids) {
            if (id == langId)
                return QString::fromLatin1(row.name);
        }
    }
    return QStringLiteral("English (US)");
}

int LanguageIdOf(const QLocale& locale)
{
    using L = QLocale;
    // Language and territory to the Windows identifier; AnyTerritory is the
    // language's usual identifier when the territory is not listed.
    static const struct {
        L::Language language;
        L::Territory territory;
        int id;
    } table[] = {
        {L::Russian, L::AnyTerritory, 1049}, {L::Belarusian, L::AnyTerritory, 1059},
        {L::Ukrainian, L::AnyTerritory, 1058}, {L::Armenian, L::AnyTerritory, 1067},
        {L::Bulgarian, L::AnyTerritory, 1026},
        {L::Chinese, L::China, 2052}, {L::Chinese, L::Taiwan, 1028}, {L::Chinese, L::HongKong, 3076},
        {L::Chinese, L::Singapore, 4100}, {L::Chinese, L::Macao, 5124}, {L::Chinese, L::AnyTerritory, 4},
        {L::Czech, L::AnyTerritory, 1029}, {L::Danish, L::AnyTerritory, 1030},
        {L::Dutch, L::Belgium, 2067}, {L::Dutch, L::AnyTerritory, 1043},
        {L::Persian, L::AnyTerritory, 1065}, {L::Finnish, L::AnyTerritory, 1035},
        {L::French, L::Belgium, 2060}, {L::French, L::Canada, 3084}, {L::French, L::Switzerland, 4108},
        {L::French, L::Luxembourg, 5132}, {L::French, L::Monaco, 6156}, {L::French, L::AnyTerritory, 1036},
        {L::German, L::Switzerland, 2055}, {L::German, L::Austria, 3079}, {L::German, L::Luxembourg, 4103},
        {L::German, L::Liechtenstein, 5127}, {L::German, L::AnyTerritory, 1031},
        {L::Hungarian, L::AnyTerritory, 1038}, {L::Hindi, L::AnyTerritory, 1081},
        {L::Italian, L::Switzerland, 2064}, {L::Italian, L::AnyTerritory, 1040},
        {L::Japanese, L::AnyTerritory, 1041}, {L::Lithuanian, L::AnyTerritory, 1063},
        {L::Korean, L::AnyTerritory, 1042},
        {L::Malay, L::Brunei, 2110}, {L::Malay, L::AnyTerritory, 1086},
        {L::NorwegianBokmal, L::AnyTerritory, 1044}, {L::NorwegianNynorsk, L::AnyTerritory, 2068},
        {L::Polish, L::AnyTerritory, 1045},
        {L::Portuguese, L::Brazil, 1046}, {L::Portuguese, L::AnyTerritory, 2070},
        {L::Romanian, L::AnyTerritory, 1048}, {L::Slovak, L::AnyTerritory, 1051},
        {L::Spanish, L::Mexico, 2058}, {L::Spanish, L::Guatemala, 4106}, {L::Spanish, L::CostaRica, 5130},
        {L::Spanish, L::Panama, 6154}, {L::Spanish, L::DominicanRepublic, 7178}, {L::Spanish, L::Venezuela, 8202},
        {L::Spanish, L::Colombia, 9226}, {L::Spanish, L::Peru, 10250}, {L::Spanish, L::Argentina, 11274},
        {L::Spanish, L::Ecuador, 12298}, {L::Spanish, L::Chile, 13322}, {L::Spanish, L::Uruguay, 14346},
        {L::Spanish, L::Paraguay, 15370}, {L::Spanish, L::Bolivia, 16394}, {L::Spanish, L::ElSalvador, 17418},
        {L::Spanish, L::Honduras, 18442}, {L::Spanish, L::Nicaragua, 19466}, {L::Spanish, L::PuertoRico, 20490},
        {L::Spanish, L::UnitedStates, 21514}, {L::Spanish, L::AnyTerritory, 3082},
        {L::Catalan, L::AnyTerritory, 1027}, {L::Turkish, L::AnyTerritory, 1055},
        {L::Swedish, L::Finland, 2077}, {L::Swedish, L::AnyTerritory, 1053},
    };
    int fallback = 1033;
    // An exact language and territory row returns at once; otherwise the language's AnyTerritory
    // row is kept. French in Canada gives 3084, French in Senegal falls back to 1036, and a
    // language with no row keeps 1033.
    for (const auto& row : table) {
        if (row.language != locale.language())
            continue;
        if (row.territory == locale.territory())
            return row.id;
        if (row.territory == L::AnyTerritory)
            fallback = row.id;
    }
    return fallback;
}

QString GetRichViewLanguage()
{
    return RichViewLanguageFor(LanguageIdOf(QLocale::system()));
}

} // namespace kestro
