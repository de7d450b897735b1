#pragma once
// Jewellery tags (40 x 25 mm) on thermal label printers: one label written
// in ZPL or TSPL and sent raw to port 9100 of a network printer, through the
// Windows spooler, or through `lpr` elsewhere; the local printers listed;
// and the printers on the machine's own /24 networks found by their open
// port 9100.
//
// Values reach the label from the database and from other machines, so
// they are made inert first: control characters are dropped, and in ZPL a
// field holding "^", "~" or "_" is written in hexadecimal escapes (^FH); in
// TSPL a double quote is written as \["]. Ordinary values are unchanged.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modules/hardware/printer_platform.h"

namespace varnek::hardware {

inline constexpr int PRINTER_PORT = 9100;

struct ThermalPrinterOptions {
    int port = PRINTER_PORT;
    std::chrono::milliseconds send_timeout{5000};
    std::shared_ptr<PrinterNetwork> network;  // null: the machine's
    std::shared_ptr<PrintSpooler> spooler;    // null: the machine's (Windows only)
};

// A printer found on the network.
struct PrinterRecord {
    std::string ip;
    std::string hostname;
    std::string display_name;
    bool operator==(const PrinterRecord&) const = default;
};

class ThermalPrinterManager {
public:
    // Both values are kept trimmed of white space.
    explicit ThermalPrinterManager(std::string printer_name = "", std::string printer_ip = "",
                                   ThermalPrinterOptions options = {});

    // Prints one tag; true when the transport reports success. "ZPL"
    // (exactly) selects ZPL, any other language TSPL. The network is used
    // when an address is set, else the local printer name.
    bool print_jewelry_tag(const std::string& product_name, const std::string& barcode_val, const std::string& karat,
                           const std::string& weight, const std::string& price, const std::string& language = "ZPL");

    // The label texts (the name cut to 15 characters, values made inert).
    static std::string zpl_label(const std::string& product_name, const std::string& barcode_val,
                                 const std::string& karat, const std::string& weight, const std::string& price);
    static std::string tspl_label(const std::string& product_name, const std::string& barcode_val,
                                  const std::string& karat, const std::string& weight, const std::string& price);

    bool _print_network(const std::string& raw_bytes);
    bool _print_usb(const std::string& raw_bytes);
    // The printers the machine knows (spooler, or `lpstat -p`); never fails.
    std::vector<std::string> get_available_printers();

    // The scannable local IPv4 addresses, once each, sorted as text.
    std::vector<std::string> get_local_ipv4_addresses();
    static bool _is_scannable_local_ip(const std::optional<std::string>& ip_addr);
    // Every host of the /24 around each local address but the address
    // itself, once each, in numeric order.
    std::vector<std::string> _build_candidate_ip_pool();
    // A record when the address accepts a connection on the printer port.
    std::optional<PrinterRecord> _probe_network_printer(const std::string& ip_addr, double timeout);
    static std::vector<long long> _sort_ip_key(const std::string& ip_addr);
    static PrinterRecord make_printer_record(const std::string& ip, const std::string& hostname);
    // Probes the given addresses on max(1, min(max_workers, 64, count))
    // threads and gives the records found in numeric order of their address.
    std::vector<PrinterRecord> probe_candidates(const std::vector<std::string>& candidates, double timeout,
                                                int max_workers);
    std::vector<PrinterRecord> discover_network_printers(double timeout = 0.25, int max_workers = 64);

    const std::string printer_name;
    const std::string printer_ip;

private:
    PrinterNetwork& network() const;

    ThermalPrinterOptions options_;
};

}  // namespace varnek::hardware
