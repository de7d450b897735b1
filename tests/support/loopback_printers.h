#pragma once
// Label printers for the network scan, on loopback only: TCP listeners on
// 127.0.0.x at one free port, and a machine's network whose connections
// are real but whose names are a table of the test's own (no reverse
// look-up ever leaves the machine). The scan's local addresses and its
// candidate pool are injected, since the real ones skip loopback.

#include <QHostAddress>
#include <QTcpServer>
#include <QThread>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "modules/hardware/printer_platform.h"
#include "modules/hardware/thermal_printer.h"
#include "support/test_server.h"
#include "ui/dialogs/printers/printer_discovery_dialog.h"

namespace varnek::test {

class LoopbackPrinterNetwork : public hardware::PrinterNetwork {
public:
    std::string host_name() override { return "kasa"; }
    std::vector<std::string> resolve_ipv4(const std::string&) override { return local; }
    std::string reverse_lookup(const std::string& ip) override {
        int delay = lookup_delay_ms;
        if (const auto slow = lookup_delays_ms.find(ip); slow != lookup_delays_ms.end()) delay = slow->second;
        if (delay > 0) QThread::msleep(static_cast<unsigned long>(delay));
        const auto it = names.find(ip);
        return it == names.end() ? std::string() : it->second;
    }
    std::string routed_local_address() override { throw hardware::PrinterPlatformError("no route"); }
    std::unique_ptr<hardware::PrinterConnection> connect(const std::string& host, int port,
                                                         std::chrono::milliseconds timeout) override {
        ++connects;
        if (connect_delay_ms > 0) QThread::msleep(static_cast<unsigned long>(connect_delay_ms.load()));
        return hardware::system_printer_network()->connect(host, port, timeout);
    }

    // Set before a scan starts; read from the probe threads.
    std::vector<std::string> local;  // the host name's addresses
    std::map<std::string, std::string> names;
    std::map<std::string, int> lookup_delays_ms;  // per address, before lookup_delay_ms
    std::atomic<int> lookup_delay_ms{0};
    std::atomic<int> connect_delay_ms{0};  // before each connection
    std::atomic<int> connects{0};
};

// Printers listening at the given loopback addresses, and the probes of a
// scan that finds them among 127.0.0.1 to 127.0.0.<pool_size>.
class LoopbackPrinters {
public:
    explicit LoopbackPrinters(const std::vector<std::string>& addresses) : port(free_loopback_port()) {
        for (const std::string& address : addresses) {
            auto server = std::make_unique<QTcpServer>();
            if (!server->listen(QHostAddress(QString::fromStdString(address)), quint16(port)))
                throw std::runtime_error("cannot listen on " + address);
            listeners.push_back(std::move(server));
        }
    }

    // The manager's own addresses and pool, over the fake network.
    ui::PrinterDiscoveryProbes machine_probes() const {
        ui::PrinterDiscoveryProbes p;
        auto net = network;
        const int printer_port = port;
        p.make_manager = [net, printer_port] {
            hardware::ThermalPrinterOptions o;
            o.port = printer_port;
            o.network = net;
            return std::make_unique<hardware::ThermalPrinterManager>("", "", o);
        };
        return p;
    }
    // `local`: the machine's addresses the scan reports; `pool_size`: the
    // candidates.
    ui::PrinterDiscoveryProbes probes(std::vector<std::string> local = {"127.0.0.1"}, int pool_size = 20) const {
        ui::PrinterDiscoveryProbes p = machine_probes();
        p.local_addresses = [local] { return local; };
        p.candidate_pool = [pool_size] {
            std::vector<std::string> pool;
            for (int i = 1; i <= pool_size; ++i) pool.push_back("127.0.0." + std::to_string(i));
            return pool;
        };
        return p;
    }

    int port;
    std::vector<std::unique_ptr<QTcpServer>> listeners;
    std::shared_ptr<LoopbackPrinterNetwork> network = std::make_shared<LoopbackPrinterNetwork>();
};

}  // namespace varnek::test
