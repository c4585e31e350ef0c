// The network adapter list: which interfaces count and as what kind, read
// from a fixture of the system's interface folder, and the MAC text.

#include "platform/net/NetAdapters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kestro;

namespace {

// <root>/<name>/type, plus the entries a kind or a driver adds.
void addInterface(const QString& root, const QString& name, int linkType, const QString& driver = QString(),
                  const QString& wirelessEntry = QString())
{
    // Builds a folder laid out like the system's interface folder: a type file holding the link
    // type number, an optional wireless entry, and an optional device/driver symlink into a shared
    // drivers folder.
    QDir(root).mkpath(name);
    QFile type(root + u'/' + name + QStringLiteral("/type"));
    ASSERT_TRUE(type.open(QIODevice::WriteOnly));
    type.write(QByteArray::number(linkType) + '\n');
    if (!wirelessEntry.isEmpty()) QDir(root).mkpath(name + u'/' + wirelessEntry);
    if (!driver.isEmpty()) {
        QDir(root).mkpath(QStringLiteral("drivers/") + driver);
        QDir(root).mkpath(name + QStringLiteral("/device"));
        // The expected descriptions equal the driver folder's name, so the adapter list reads the
        // symlink target's name.
        ASSERT_TRUE(QFile::link(root + QStringLiteral("/drivers/") + driver, root + u'/' + name + QStringLiteral("/device/driver")));
    }
}

} // namespace

TEST(NetAdapters, KindsNamesAndAddressesFromTheInterfaceFolder)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    addInterface(root, QStringLiteral("lo"), 772);
    addInterface(root, QStringLiteral("eth0"), 1, QStringLiteral("e1000e"));
    addInterface(root, QStringLiteral("wlan0"), 1, QStringLiteral("iwlwifi"), QStringLiteral("wireless"));
    addInterface(root, QStringLiteral("tun0"), 65534);
    addInterface(root, QStringLiteral("fw0"), 24, QStringLiteral("firewire_net"));
    addInterface(root, QStringLiteral("wlp2s0"), 1, QString(), QStringLiteral("phy80211"));

    // "gone" has no folder, lo has an all-zero MAC, and tun0 and wlp2s0 have none, so the list
    // must cope with each.
    const QList<NetInterface> interfaces = {
        {QStringLiteral("lo"), QByteArray(6, 0)},
        {QStringLiteral("eth0"), QByteArray::fromHex("0a1b2c3d4e5f")},
        {QStringLiteral("wlan0"), QByteArray::fromHex("00ff10a0b0c0")},
        {QStringLiteral("tun0"), QByteArray()},
        {QStringLiteral("fw0"), QByteArray::fromHex("0011223344556677")},
        {QStringLiteral("gone"), QByteArray::fromHex("010203040506")},
        {QStringLiteral("wlp2s0"), QByteArray()},
    };
    struct Expected { const char* name; const char* mac; const char* description; int type; };
    // lo, tun0 and gone are left out. wlp2s0 counts as wireless from its phy80211 entry alone, and
    // with no driver its description falls back to its name and its MAC text is empty.
    const Expected expected[] = {
        {"eth0", "0A-1B-2C-3D-4E-5F", "e1000e", 6},
        {"wlan0", "00-FF-10-A0-B0-C0", "iwlwifi", 71},
        {"fw0", "00-11-22-33-44-55-66-77", "firewire_net", 144},
        {"wlp2s0", "", "wlp2s0", 71},
    };
    const QList<NetAdapter> got = NetAdaptersOf(interfaces, root);
    ASSERT_EQ(got.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < got.size(); ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(got[i].friendlyName, QString::fromLatin1(e.name));
        EXPECT_EQ(got[i].mac, QString::fromLatin1(e.mac)) << e.name;
        EXPECT_EQ(got[i].description, QString::fromLatin1(e.description)) << e.name;
        EXPECT_EQ(got[i].type, e.type) << e.name;
    }
    // Six bytes as two hex digits each plus five dashes give 17 characters.
    EXPECT_EQ(got[0].mac.size(), 17);
    EXPECT_EQ(NetAdapterTypeName(6), QStringLiteral("Ethernet Network Adapter"));
    EXPECT_EQ(NetAdapterTypeName(71), QStringLiteral("Wireless Network Adapter"));
    EXPECT_EQ(NetAdapterTypeName(144), QStringLiteral("FireWire Network Adapter"));
    // 24 is fw0's link type, not an adapter type, so it has no name. Names are keyed by the
    // adapter type number.
    EXPECT_EQ(NetAdapterTypeName(24), QString());
}

TEST(NetAdapters, LocalAddressIsNeverLoopback)
{
    const QString ip = GetIPAddress();
    // This text is what GetIPAddress returns when the machine has no address, so the test ends
    // there. Otherwise a dotted IPv4 address outside 127 is required.
    if (ip == u"No. IP Address")
        return;
    const QStringList parts = ip.split(u'.');
    ASSERT_EQ(parts.size(), 4) << ip.toStdString();
    EXPECT_NE(parts[0], u"127");
}
