#pragma once
// The machine's network interfaces as scripts read them: the local address
// and the network adapters.

#include <QByteArray>
#include <QList>
#include <QString>

namespace kestro {

// The first IPv4 address of an interface that is up and not loopback
// (127.0.1.1 of /etc/hosts is no answer); "No. IP Address" when there is none.
QString GetIPAddress();

// A network interface as the system lists it: its name and hardware address.
struct NetInterface {
    QString name;
    QByteArray hardwareAddress;
};

// A network adapter as scripts list them.
struct NetAdapter {
    QString mac;          // "AA-BB-CC-DD-EE-FF"; empty without a hardware address
    QString friendlyName; // the interface name
    QString description;  // the device's driver, else the interface name
    int type = 0;         // 6 Ethernet, 71 wireless, 144 FireWire
};

// "Ethernet Network Adapter", "Wireless Network Adapter", "FireWire Network
// Adapter"; empty for other types.
QString NetAdapterTypeName(int type);

// The Ethernet, wireless and FireWire adapters among `interfaces`, in their
// order, their kind and driver read from `sysClassNet` (<name>/type,
// <name>/wireless or <name>/phy80211, <name>/device/driver); loopback and
// other kinds are left out.
QList<NetAdapter> NetAdaptersOf(const QList<NetInterface>& interfaces,
                                const QString& sysClassNet = QStringLiteral("/sys/class/net"));

// The machine's adapters (getifaddrs); false when the system gives no
// interface list.
bool NetAdapters(QList<NetAdapter>& adapters);

} // namespace kestro
