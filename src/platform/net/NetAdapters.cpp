/*
 * Reads the machine's network interfaces from getifaddrs and sorts out the Ethernet, wireless and
 * FireWire ones by the kernel's link type under a sysfs-style folder. NetAdapters gathers one
 * NetInterface per interface name, with its hardware address, and hands the list to NetAdaptersOf,
 * which can also be fed a made-up list and folder. GetIPAddress walks the same system list on its
 * own.
 */
#include "platform/net/NetAdapters.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>

namespace kestro {

QString GetIPAddress()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return QStringLiteral("No. IP Address");
    QString address;
    // The loop ends at the first address taken, so the answer is the first qualifying entry in the
    // system's order.
    for (ifaddrs* a = list; a && address.isEmpty(); a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        if (!(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if ((ntohl(in->sin_addr.s_addr) >> 24) == 127)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
            address = QString::fromLatin1(text);
    }
    freeifaddrs(list);
    return address.isEmpty() ? QStringLiteral("No. IP Address") : address;
}

QString NetAdapterTypeName(int type)
{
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
        if (!typeFile.open(QIODevice::ReadOnly))
            continue;
        // An unreadable number gives 0, which matches no kind and drops the interface.
        const int linkType = typeFile.readAll().trimmed().toInt();
        NetAdapter a;
        if (linkType == kArpIeee1394)
            a.type = 144;
        else if (linkType == kArpEthernet)
            a.type = QFileInfo::exists(dir + QStringLiteral("/wireless")) || QFileInfo::exists(dir + QStringLiteral("/phy80211")) ? 71 : 6;
        else
            continue;
        a.friendlyName = i.name;
        // The driver link ends in the driver's folder, so a target of .../drivers/e1000e gives the
        // description "e1000e"; with no link the interface name stands in.
        const QString driver = QFileInfo(dir + QStringLiteral("/device/driver")).symLinkTarget();
        a.description = driver.isEmpty() ? i.name : QFileInfo(driver).fileName();
        // Bytes 0xaa 0xbb ... become "AA-BB-..."; an empty hardware address gives an empty string.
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
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name)
            continue;
        const QString name = QString::fromLocal8Bit(a->ifa_name);
        // getifaddrs lists an interface once per address, so entries are merged by name, with the
        // first appearance fixing the order.
        auto it = std::find_if(interfaces.begin(), interfaces.end(), [&](const NetInterface& i) { return i.name == name; });
        if (it == interfaces.end())
            it = interfaces.insert(interfaces.end(), NetInterface{name, {}});
        if (a->ifa_addr && a->ifa_addr->sa_family == AF_PACKET) {
            const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
            // Only the link-layer entry carries the hardware address; the length is capped at the
            // eight bytes sll_addr holds.
            it->hardwareAddress = QByteArray(reinterpret_cast<const char*>(ll->sll_addr), std::min<int>(ll->sll_halen, 8));
        }
    }
    freeifaddrs(list);
    // On false `adapters` is left as it was.
    if (interfaces.isEmpty())
        return false;
    adapters = NetAdaptersOf(interfaces);
    return true;
}

} // namespace kestro
