// Finding label printers: which addresses are scanned, the /24 candidates,
// the sort key and the records, a probe pool over a fake network, and real
// probes only against loopback listeners.

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QThread>
#include <condition_variable>
#include <mutex>
#include <set>

#include "modules/hardware/thermal_printer.h"

namespace varnek::hardware {
namespace {

// Follows the search for label printers from address filtering through candidate building and
// probing to the sorted records. The manager reaches the network through an interface, so most
// tests hand it a fake that answers from lists and logs what was asked. Connects arrive on several
// pool threads at once, which is why the fake locks its log, and the tests read that log after the
// scan has returned. The last test opens real sockets, on loopback only.
TEST(PrinterProbe, ScannableAddresses) {
    const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
        {"192.168.1.20", true},  {" 10.0.0.5 ", true},      {"172.16.0.1", true},     {"172.31.255.254", true},
        {"172.32.0.1", false},   {"169.254.3.4", true},     {"100.64.0.1", false},    {"100.127.255.254", false},
        {"192.0.0.9", false},    {"192.0.0.10", false},     {"192.0.0.8", true},      {"192.0.0.171", true},
        {"192.0.2.7", true},     {"198.18.0.1", true},      {"198.51.100.3", true},   {"203.0.113.9", true},
        {"240.0.0.1", true},     {"255.255.255.255", true}, {"0.1.2.3", true},        {"0.0.0.0", false},
        {"127.0.0.1", false},    {"127.1.2.3", false},      {"224.0.0.251", false},   {"239.255.255.250", false},
        {"8.8.8.8", false},      {"1.1.1.1", false},        {"192.168.01.20", false}, {"192.168.1.256", false},
        {"192.168.1", false},    {"192.168.1.2.3", false},  {"fe80::1", false},       {"::1", false},
        {"", false},             {"yazici.local", false},   {std::nullopt, false},    {"192.168.1.+1", false},
    };
    for (const auto& [address, scannable] : cases)
        EXPECT_EQ(ThermalPrinterManager::_is_scannable_local_ip(address), scannable) << address.value_or("<missing>");
}

TEST(PrinterProbe, SortKeyAndDisplayName) {
    using Key = std::vector<long long>;
    // Parts of a real address stop at 255, so this key sorts unreadable addresses behind real
    // ones.
    const Key invalid{999, 999, 999, 999};
    // Short addresses keep a short key, but a single empty or non-numeric part turns the whole key
    // into the invalid one.
    const std::vector<std::pair<std::string, Key>> cases = {
        {"192.168.1.20", {192, 168, 1, 20}}, {"1.2.3", {1, 2, 3}}, {"", invalid},
        {"10.0.a.1", invalid},               {"10..0.1", invalid}, {"7", {7}},
    };
    for (const auto& [text, key] : cases) EXPECT_EQ(ThermalPrinterManager::_sort_ip_key(text), key) << text;
    EXPECT_LT(ThermalPrinterManager::_sort_ip_key("10.0.0.2"), ThermalPrinterManager::_sort_ip_key("10.0.0.10"));
    EXPECT_LT(ThermalPrinterManager::_sort_ip_key("10.0.0.10"), ThermalPrinterManager::_sort_ip_key("192.168.1.2"));
    EXPECT_LT(ThermalPrinterManager::_sort_ip_key("255.255.255.255"), invalid);
    EXPECT_LT(ThermalPrinterManager::_sort_ip_key("1.2.3"), ThermalPrinterManager::_sort_ip_key("1.2.3.0"));

    EXPECT_EQ(ThermalPrinterManager::make_printer_record("192.168.1.7", ""),
              (PrinterRecord{"192.168.1.7", "", "192.168.1.7 - Port 9100 acik"}));
    EXPECT_EQ(ThermalPrinterManager::make_printer_record("192.168.1.7", "zebra-kasa"),
              (PrinterRecord{"192.168.1.7", "zebra-kasa", "zebra-kasa (192.168.1.7)"}));
}

// A machine's network as a test describes it: its routed address, its host
// name's addresses, and the addresses where a printer listens. Nothing goes
// out; a connect only answers from the list.
class FakeNetwork : public PrinterNetwork {
public:
    std::optional<std::string> routed;  // none: no route
    std::optional<std::vector<std::string>> host_addresses;  // none: the look-up fails
    std::set<std::string> printers;
    std::map<std::string, std::string> names;
    // Guards the probe log, the thread set and the waiting count, which connect changes from pool
    // threads. The lists of answers are filled before a scan and only read during it, so they need
    // no lock.
    std::mutex mutex;
    // In order of arrival, which depends on thread timing, so the tests compare its size and not
    // its sequence.
    std::vector<std::string> probed;
    std::set<QThread*> threads;
    // When set, every connect waits until this many run at once.
    std::size_t rendezvous = 0;
    // Counts arrivals and is not lowered again, so one fake network can serve a single rendezvous.
    std::size_t waiting = 0;
    std::condition_variable all_there;

    std::string host_name() override { return "kasa-pc"; }
    std::vector<std::string> resolve_ipv4(const std::string& host) override {
        EXPECT_EQ(host, "kasa-pc");
        if (!host_addresses) throw PrinterPlatformError("Name or service not known");
        return *host_addresses;
    }
    std::string reverse_lookup(const std::string& ip) override {
        auto it = names.find(ip);
        // A printer without an entry has no reverse name. The scan must survive this error and
        // still report the printer, with an empty name.
        if (it == names.end()) throw PrinterPlatformError("Unknown host");
        return it->second;
    }
    std::string routed_local_address() override {
        if (!routed) throw PrinterPlatformError("Network is unreachable");
        return *routed;
    }
    std::unique_ptr<PrinterConnection> connect(const std::string& ip, int port, std::chrono::milliseconds t) override {
        EXPECT_EQ(port, PRINTER_PORT);
        // The manager takes its timeout in seconds; this checks that 0.25 arrives as 250
        // milliseconds.
        EXPECT_EQ(t, std::chrono::milliseconds(250));
        {
            std::unique_lock lock(mutex);
            probed.push_back(ip);
            threads.insert(QThread::currentThread());
            if (rendezvous) {
                ++waiting;
                all_there.notify_all();
                // Waiting releases the lock, which lets the next probe in to be counted. With a
                // rendezvous of 3 the first two block and the third wakes them. The five-second
                // limit turns a pool that probes one by one into a failure rather than a hang.
                EXPECT_TRUE(all_there.wait_for(lock, std::chrono::seconds(5), [&] { return waiting >= rendezvous; }))
                    << "the probes did not run side by side";
            }
        }
        if (!printers.contains(ip)) throw PrinterPlatformError("Connection refused");
        // An open connection is already the answer. Data sent to a real printer could end up on a
        // label, so a send fails the test.
        struct Open : PrinterConnection {
            void send_all(const std::string&) override { ADD_FAILURE() << "a probe sends nothing"; }
        };
        return std::make_unique<Open>();
    }
};

struct Machine {
    // Shared with the manager, so the test can still read the log through its own pointer after
    // the scan.
    std::shared_ptr<FakeNetwork> network = std::make_shared<FakeNetwork>();
    ThermalPrinterManager manager() {
        ThermalPrinterOptions options;
        options.network = network;
        return ThermalPrinterManager("", "", options);
    }
};

TEST(PrinterProbe, LocalAddressesFromTheRouteAndTheHostName) {
    struct Case {
        const char* name;
        std::optional<std::string> routed;
        std::optional<std::vector<std::string>> host;
        std::vector<std::string> local;
    };
    const std::vector<Case> cases = {
        {"route and host name, filtered, once each, sorted as text", "192.168.1.20",
         std::vector<std::string>{"127.0.1.1", " 192.168.1.100 ", "192.168.1.20", "8.8.4.4", "100.64.1.1"},
         {"192.168.1.100", "192.168.1.20"}},
        {"no route: the host name's addresses still count", std::nullopt, std::vector<std::string>{"10.1.2.3"},
         {"10.1.2.3"}},
        {"failed host look-up: the route still counts", "172.16.5.5", std::nullopt, {"172.16.5.5"}},
        {"only loopback and public addresses", "81.2.3.4", std::vector<std::string>{"127.0.0.1"}, {}},
    };
    for (const Case& c : cases) {
        Machine m;
        m.network->routed = c.routed;
        m.network->host_addresses = c.host;
        auto manager = m.manager();
        EXPECT_EQ(manager.get_local_ipv4_addresses(), c.local) << c.name;
    }
}

TEST(PrinterProbe, CandidatePool) {
    auto hosts_of = [](const std::string& prefix, std::set<int> skip) {
        std::vector<std::string> out;
        // Hosts run from 1 to 254, leaving out the network address .0 and the broadcast address
        // .255.
        for (int h = 1; h <= 254; ++h)
            if (!skip.contains(h)) out.push_back(prefix + std::to_string(h));
        return out;
    };
    struct Case {
        const char* name;
        std::vector<std::string> host;
        std::vector<std::string> pool;
    };
    // The expected list puts 10.0.0 first with 254 hosts, followed by 253 of 192.168.1, although
    // the machine names its addresses the other way round.
    std::vector<std::string> two_networks = hosts_of("10.0.0.", {});
    for (const std::string& a : hosts_of("192.168.1.", {20})) two_networks.push_back(a);
    // An address is left out only of its own list. With .20 and .30 in one network each puts the
    // other back, so all 254 hosts are candidates, without duplicates.
    const std::vector<Case> cases = {
        {"one address: 253 candidates without itself", {"192.168.1.20"}, hosts_of("192.168.1.", {20})},
        {"two of one /24 are each other's candidates", {"192.168.1.20", "192.168.1.30"}, hosts_of("192.168.1.", {})},
        {"an address ending in .0 gives all 254 hosts", {"10.0.1.0"}, hosts_of("10.0.1.", {})},
        {"an address ending in .255 too", {"10.0.2.255"}, hosts_of("10.0.2.", {})},
        {"numeric order across networks", {"192.168.1.20", "10.0.0.255"}, two_networks},
        {"link-local networks are scanned", {"169.254.7.1"}, hosts_of("169.254.7.", {1})},
        {"nothing scannable, nothing to probe", {"127.0.0.1", "100.64.0.1"}, {}},
    };
    for (const Case& c : cases) {
        Machine m;
        m.network->host_addresses = c.host;
        auto manager = m.manager();
        const auto pool = manager._build_candidate_ip_pool();
        EXPECT_EQ(pool.size(), c.pool.size()) << c.name;
        EXPECT_EQ(pool, c.pool) << c.name;
    }
}

TEST(PrinterProbe, ScanFindsThePrintersInNumericOrder) {
    Machine m;
    m.network->host_addresses = std::vector<std::string>{"192.168.1.20"};
    m.network->printers = {"192.168.1.100", "192.168.1.3", "192.168.1.21"};
    // Three kinds of answer: a name with white space to trim, an empty name, and no entry at all
    // for .100. The last two must give the same port text in the record.
    m.network->names = {{"192.168.1.3", "  zebra-vitrin \n"}, {"192.168.1.21", ""}};
    auto manager = m.manager();
    const auto found = manager.discover_network_printers();
    EXPECT_EQ(found, (std::vector<PrinterRecord>{
                         {"192.168.1.3", "zebra-vitrin", "zebra-vitrin (192.168.1.3)"},
                         {"192.168.1.21", "", "192.168.1.21 - Port 9100 acik"},
                         {"192.168.1.100", "", "192.168.1.100 - Port 9100 acik"},
                     }));
    EXPECT_EQ(m.network->probed.size(), 253u) << "each candidate once";
    EXPECT_LE(m.network->threads.size(), 64u);

    Machine greedy;
    greedy.network->host_addresses = std::vector<std::string>{"192.168.1.20"};
    auto bounded = greedy.manager();
    // Asks for 500 workers, far beyond the limit, with 253 candidates to keep them busy; the
    // thread count must still stay at 64 or below.
    EXPECT_TRUE(bounded.discover_network_printers(0.25, 500).empty());
    EXPECT_LE(greedy.network->threads.size(), 64u) << "the pool never grows past 64 threads";

    Machine isolated;
    isolated.network->host_addresses = std::vector<std::string>{"127.0.0.1"};
    auto lone = isolated.manager();
    EXPECT_TRUE(lone.discover_network_printers().empty());
    // With loopback as its sole address the machine has no candidates, so not one connect may
    // happen.
    EXPECT_TRUE(isolated.network->probed.empty());
}

TEST(PrinterProbe, PoolSize) {
    // Out of order on purpose: the records must come back sorted by address, not in the order
    // given or finished.
    const std::vector<std::string> three = {"10.0.0.3", "10.0.0.1", "10.0.0.2"};
    {
        Machine m;
        auto manager = m.manager();
        EXPECT_TRUE(manager.probe_candidates(three, 0.25, 0).empty());
        EXPECT_EQ(m.network->threads.size(), 1u) << "no workers asked for still uses one thread";
        EXPECT_EQ(m.network->probed.size(), 3u);
    }
    {
        Machine m;
        m.network->printers = {"10.0.0.1", "10.0.0.2", "10.0.0.3"};
        m.network->rendezvous = 3;  // passes only when all three probe at once
        auto manager = m.manager();
        const auto found = manager.probe_candidates(three, 0.25, 64);
        ASSERT_EQ(found.size(), 3u);
        EXPECT_EQ(found[0].ip, "10.0.0.1");
        EXPECT_EQ(found[2].ip, "10.0.0.3");
        EXPECT_EQ(m.network->threads.size(), 3u) << "one thread per candidate when workers outnumber them";
    }
}

TEST(PrinterProbe, RealProbeOfALoopbackListener) {
    // The machine's own sockets, only towards 127.0.0.1; the reverse
    // look-up is answered here so that no name server is asked.
    struct LoopbackNames : PrinterNetwork {
        // Only connect is passed on to the system's network; the other calls are answered locally.
        std::shared_ptr<PrinterNetwork> real = system_printer_network();
        std::string host_name() override { return "kasa-pc"; }
        std::vector<std::string> resolve_ipv4(const std::string&) override { return {}; }
        std::string reverse_lookup(const std::string&) override { return " localhost "; }
        std::string routed_local_address() override { throw PrinterPlatformError("none"); }
        std::unique_ptr<PrinterConnection> connect(const std::string& ip, int port,
                                                   std::chrono::milliseconds t) override {
            EXPECT_EQ(ip, "127.0.0.1");
            return real->connect(ip, port, t);
        }
    };
    QTcpServer listener;
    // Port 0 lets the system choose a free port, which is then handed to the manager. The test
    // accepts no connection itself, since the system completes a connect to a listening socket on
    // its own.
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    ThermalPrinterOptions options;
    options.port = listener.serverPort();
    options.network = std::make_shared<LoopbackNames>();
    ThermalPrinterManager open_port("", "", options);
    EXPECT_EQ(open_port._probe_network_printer("127.0.0.1", 0.25),
              (PrinterRecord{"127.0.0.1", "localhost", "localhost (127.0.0.1)"}));
    // The probe ran on a pool thread as well.
    EXPECT_EQ(open_port.probe_candidates({"127.0.0.1"}, 0.25, 4).size(), 1u);

    // The options still hold the old port number, so the same probe now meets a closed port and
    // must return no record instead of throwing.
    listener.close();
    ThermalPrinterManager closed_port("", "", options);
    EXPECT_EQ(closed_port._probe_network_printer("127.0.0.1", 0.25), std::nullopt);
}

}  // namespace
}  // namespace varnek::hardware
