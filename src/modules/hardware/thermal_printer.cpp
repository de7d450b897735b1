/*
 * Builds jewelry tags as ZPL or TSPL command text, sends them to a printer, and finds printers to
 * send them to. Printing picks the network when an address is set, otherwise the named local
 * printer, through the Windows spooler or through lpr elsewhere. Discovery goes from the machine's
 * own private addresses to their /24 neighbours, tries the printer port on these from several
 * threads, and sorts the ones that answer. Printing, listing and probing turn failures into false,
 * a shorter list or no record. Network and spooler come from the options when given there, else
 * from the system.
 */
#include "modules/hardware/thermal_printer.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <set>

#include "core/logging.h"
#include "core/runtime_platform.h"
#include "core/text.h"

namespace varnek::hardware {
namespace {

const Logger& log() {
    static const Logger logger = get_logger("modules.hardware.thermal_printer");
    return logger;
}

constexpr std::size_t NAME_LENGTH = 15;
// The most probes that run at once, whatever a caller asks for.
constexpr int MAX_PROBE_THREADS = 64;
constexpr const char* DOCUMENT_NAME = "Varnek Barcode";

// The ASCII control range, then DEL together with the C1 controls 0x80 to 0x9F.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

std::u32string code_points(const std::string& text) {
    const QList<uint> ucs4 = QString::fromStdString(text).toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

std::string utf8(const std::u32string& s) { return QString::fromUcs4(s.data(), qsizetype(s.size())).toStdString(); }

// The value without control characters (line breaks would end a command).
std::string inert(const std::string& value) {
    std::u32string out;
    for (char32_t c : code_points(value))
        if (!is_control(c)) out += c;
    return utf8(out);
}

bool has_control(const std::string& value) {
    const std::u32string cps = code_points(value);
    return std::any_of(cps.begin(), cps.end(), is_control);
}

std::string tag_name(const std::string& product_name) {
    // Control characters go first, so they do not use up places among the 15. Counting code points
    // keeps the cut from splitting a UTF-8 letter.
    std::u32string name = code_points(inert(product_name));
    if (name.size() > NAME_LENGTH) name.resize(NAME_LENGTH);
    return utf8(name);
}

// One ZPL field: "^FD" and the value, or, when the value holds a character
// that ZPL reads as a command ("^", "~") or as the escape ("_"), "^FH^FD"
// and the value with those characters in hexadecimal.
std::string zpl_field(const std::string& position, const std::string& value) {
    const std::string clean = inert(value);
    if (clean.find_first_of("^~_") == std::string::npos) return position + "^FD" + clean + "^FS";
    std::string escaped;
    // Going byte by byte works on UTF-8, because the bytes of a multi-byte letter are all 0x80 or
    // above and cannot equal these three. Example: A_1^ becomes A_5F1_5E, where the underscore
    // announces two hexadecimal digits.
    for (char c : clean) {
        if (c == '^') escaped += "_5E";
        else if (c == '~') escaped += "_7E";
        else if (c == '_') escaped += "_5F";
        else escaped += c;
    }
    return position + "^FH^FD" + escaped + "^FS";
}

// A TSPL string argument in double quotes; a quote inside is \["].
std::string tspl_string(const std::string& value) {
    return "\"" + text::replace_all(inert(value), "\"", "\\[\"]") + "\"";
}

std::string tspl_text(const std::string& at, const std::string& font, const std::string& value) {
    // The position comes as "x,y" in dots; after the font follow rotation 0 and a scale of 1 in
    // both directions. The line feed ends the command, which is why the value must not contain
    // one.
    return "TEXT " + at + ",\"" + font + "\",0,1,1," + tspl_string(value) + "\n";
}

bool on_windows() { return current_system_names().system == "Windows"; }

// Strict dotted-decimal IPv4: four numbers 0 to 255 of one to three digits,
// without leading zeros.
std::optional<std::uint32_t> parse_ipv4(const std::string& text) {
    const std::vector<std::string> parts = text::split(text, '.');
    if (parts.size() != 4) return std::nullopt;
    std::uint32_t value = 0;
    for (const std::string& p : parts) {
        // The limit of three digits also keeps n at 999 or less, so the sum below cannot overflow.
        if (p.empty() || p.size() > 3 || (p.size() > 1 && p[0] == '0')) return std::nullopt;
        unsigned n = 0;
        for (char c : p) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + unsigned(c - '0');
        }
        if (n > 255) return std::nullopt;
        value = (value << 8) | n;
    }
    return value;
}

std::string ipv4_text(std::uint32_t v) {
    return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 255) + "." + std::to_string((v >> 8) & 255) +
           "." + std::to_string(v & 255);
}

constexpr std::uint32_t ip(unsigned a, unsigned b, unsigned c, unsigned d) { return (a << 24) | (b << 16) | (c << 8) | d; }

// An address range in CIDR form: the leading `prefix` bits of base are fixed and the rest are
// free.
struct Block {
    std::uint32_t base;
    int prefix;
    bool contains(std::uint32_t v) const {
        const std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t(0) << (32 - prefix);
        return (v & mask) == (base & mask);
    }
};

// The blocks that are not globally reachable, but for the shared address
// space 100.64.0.0/10, which a shop's network does not use for printers.
constexpr Block PRIVATE_BLOCKS[] = {
    {ip(0, 0, 0, 0), 8},      {ip(10, 0, 0, 0), 8},     {ip(127, 0, 0, 0), 8},   {ip(169, 254, 0, 0), 16},
    {ip(172, 16, 0, 0), 12},  {ip(192, 0, 0, 0), 24},   {ip(192, 0, 0, 170), 31}, {ip(192, 0, 2, 0), 24},
    {ip(192, 168, 0, 0), 16}, {ip(198, 18, 0, 0), 15},  {ip(198, 51, 100, 0), 24}, {ip(203, 0, 113, 0), 24},
    {ip(240, 0, 0, 0), 4},    {ip(255, 255, 255, 255), 32},
};
constexpr std::uint32_t GLOBAL_IN_PRIVATE[] = {ip(192, 0, 0, 9), ip(192, 0, 0, 10)};

// Stands in for an address that cannot be parsed. As 999 is above 255, it sorts after every valid
// IPv4 address.
const std::vector<long long> INVALID_KEY = {999, 999, 999, 999};

}  // namespace

// Stripping turns a name or address of mere blanks into an empty one, and print_jewelry_tag
// chooses the route by testing for empty.
ThermalPrinterManager::ThermalPrinterManager(std::string printer_name_, std::string printer_ip_,
                                             ThermalPrinterOptions options)
    : printer_name(text::strip(printer_name_)), printer_ip(text::strip(printer_ip_)), options_(std::move(options)) {}

PrinterNetwork& ThermalPrinterManager::network() const {
    // The reference outlives the temporary shared_ptr because system_printer_network keeps its own
    // copy in a static, and options_ keeps the other.
    return options_.network ? *options_.network : *system_printer_network();
}

std::string ThermalPrinterManager::zpl_label(const std::string& product_name, const std::string& barcode_val,
                                             const std::string& karat, const std::string& weight,
                                             const std::string& price) {
    // Width and length are in dots: at 8 dots per millimetre, 320 by 200 is the same 40 by 25 mm
    // that the TSPL label states. The values pass through zpl_field, so they cannot add commands
    // between ^XA and ^XZ.
    return text::join({"^XA", "^PW320", "^LL200", zpl_field("^FO20,20^A0N,25,25", tag_name(product_name)),
                       zpl_field("^FO20,50^A0N,20,20", karat), zpl_field("^FO180,50^A0N,20,20", weight),
                       zpl_field("^FO20,80^A0N,20,20", price), zpl_field("^FO50,110^BCN,50,Y,N,N", barcode_val),
                       "^XZ"},
                      "\n");
}

std::string ThermalPrinterManager::tspl_label(const std::string& product_name, const std::string& barcode_val,
                                              const std::string& karat, const std::string& weight,
                                              const std::string& price) {
    // The size and gap set up the label and CLS empties the image buffer, so these must come
    // before the drawing commands. PRINT comes last because it prints what the buffer then holds.
    return "SIZE 40 mm, 25 mm\nGAP 2 mm, 0 mm\nDIRECTION 1\nCLS\n" + tspl_text("20,20", "TSS24.BF2", tag_name(product_name)) +
           tspl_text("20,50", "3", karat) + tspl_text("180,50", "3", weight) + tspl_text("20,80", "3", price) +
           "BARCODE 50,110,\"128\",40,1,0,2,2," + tspl_string(barcode_val) + "\nPRINT 1,1\n";
}

bool ThermalPrinterManager::print_jewelry_tag(const std::string& product_name, const std::string& barcode_val,
                                              const std::string& karat, const std::string& weight,
                                              const std::string& price, const std::string& language) {
    // The comparison is exact: anything but "ZPL", lower case included, gives TSPL.
    const std::string raw = language == "ZPL" ? zpl_label(product_name, barcode_val, karat, weight, price)
                                              : tspl_label(product_name, barcode_val, karat, weight, price);
    // The address wins when both are set, and a failed network send is not tried again on the
    // named printer.
    if (!printer_ip.empty()) return _print_network(raw);
    if (!printer_name.empty()) return _print_usb(raw);
    log().error("Ne yazici adi ne de IP adresi belirtilmis.");
    return false;
}

bool ThermalPrinterManager::_print_network(const std::string& raw_bytes) {
    try {
        auto connection = network().connect(printer_ip, options_.port, options_.send_timeout);
        // Success means the bytes were handed to the network, not that a tag came out: nothing is
        // read back from the printer.
        connection->send_all(raw_bytes);
        return true;
    } catch (const std::exception& e) {
        log().error("Ag yazicisina gonderilemedi (" + printer_ip + "): " + e.what());
        return false;
    }
}

bool ThermalPrinterManager::_print_usb(const std::string& raw_bytes) {
    const bool windows = on_windows();
    // Logs and returns false, so that a failing step can end the method in one statement. The name
    // is stripped of control characters to keep the log entry on one line.
    auto fail = [&](const std::string& reason) {
        log().error("USB yaziciya gonderilemedi (" + inert(printer_name) + "): " + reason);
        return false;
    };
    try {
        if (windows) {
            // A spooler from the options comes first; the system's may be null, which is checked
            // next.
            const auto spooler = options_.spooler ? options_.spooler : system_print_spooler();
            if (!spooler) {
                log().error("Windows yazdirma icin yazici biriktirici arayuzu (winspool) gerekli.");
                return false;
            }
            print_raw_job(*spooler, printer_name, DOCUMENT_NAME, raw_bytes);
            return true;
        }
        if (has_control(printer_name)) return fail("Yazici adi kontrol karakteri iceriyor");
        QProcess lpr;
        // The arguments go to lpr as a list without a shell, so blanks or quotes in the name need
        // no escaping. The -l option sends the data unfiltered, so the printer commands arrive
        // unchanged.
        lpr.start(QStringLiteral("lpr"), {QStringLiteral("-P"), QString::fromStdString(printer_name), QStringLiteral("-l")});
        if (!lpr.waitForStarted(-1)) return fail(lpr.errorString().toStdString());
        lpr.write(raw_bytes.data(), qint64(raw_bytes.size()));
        // Ends lpr's standard input. Without it lpr would go on waiting for data, and the wait
        // below, which has no time limit, would not return.
        lpr.closeWriteChannel();
        lpr.waitForFinished(-1);
        // A job lpr refused was not printed.
        if (lpr.exitStatus() != QProcess::NormalExit) return fail("lpr ended abnormally");
        if (lpr.exitCode() != 0) return fail("lpr exit status " + std::to_string(lpr.exitCode()));
        return true;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

std::vector<std::string> ThermalPrinterManager::get_available_printers() {
    std::vector<std::string> names;
    try {
        if (on_windows()) {
            const auto spooler = options_.spooler ? options_.spooler : system_print_spooler();
            if (!spooler) {
                log().warning("Yazici biriktirici arayuzu (winspool) bulunamadi; yerel yazicilar listelenemiyor.");
                return names;
            }
            for (const std::string& n : spooler->enum_local_printers()) names.push_back(n);
            return names;
        }
        QProcess lpstat;
        lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-p")});
        // Caught at the end of this method: a missing lpstat is logged and the list comes back
        // empty.
        if (!lpstat.waitForStarted(-1)) throw PrinterPlatformError(lpstat.errorString().toStdString());
        lpstat.waitForFinished(-1);
        const std::string output = lpstat.readAllStandardOutput().toStdString();
        for (const std::string& line : text::split(output, '\n')) {
            if (!text::starts_with(line, "printer")) continue;
            // The name is the second word: "printer Tag1 is idle" gives Tag1.
            const std::vector<std::string> pieces = text::split(line, ' ');
            if (pieces.size() > 1) names.push_back(pieces[1]);
        }
    } catch (const std::exception& e) {
        log().error(std::string("Yazici listesi alinamadi: ") + e.what());
    }
    return names;
}

bool ThermalPrinterManager::_is_scannable_local_ip(const std::optional<std::string>& ip_addr) {
    // No value is treated like an empty text, which does not parse and so gives false.
    const auto v = parse_ipv4(text::strip(ip_addr.value_or("")));
    if (!v) return false;
    if (Block{ip(127, 0, 0, 0), 8}.contains(*v) || Block{ip(224, 0, 0, 0), 4}.contains(*v) || *v == 0) return false;
    if (std::find(std::begin(GLOBAL_IN_PRIVATE), std::end(GLOBAL_IN_PRIVATE), *v) != std::end(GLOBAL_IN_PRIVATE))
        return false;
    return std::any_of(std::begin(PRIVATE_BLOCKS), std::end(PRIVATE_BLOCKS),
                       [&](const Block& b) { return b.contains(*v); });
}

std::vector<std::string> ThermalPrinterManager::get_local_ipv4_addresses() {
    // A set, because the route and the host name often lead to the same address.
    std::set<std::string> found;
    auto keep = [&](const std::string& address) {
        const std::string a = text::strip(address);
        if (_is_scannable_local_ip(a)) found.insert(a);
    };
    try {
        keep(network().routed_local_address());
    } catch (const std::exception&) {
        // No route: the host name's addresses still count.
    }
    try {
        // Has its own try block, so that a host name that does not resolve leaves the routed
        // address in the result.
        for (const std::string& a : network().resolve_ipv4(network().host_name())) keep(a);
    } catch (const std::exception&) {
    }
    return {found.begin(), found.end()};
}

std::vector<std::string> ThermalPrinterManager::_build_candidate_ip_pool() {
    std::set<std::uint32_t> pool;
    for (const std::string& local : get_local_ipv4_addresses()) {
        const auto v = parse_ipv4(local);
        if (!v) continue;
        const std::uint32_t network24 = *v & 0xFFFFFF00u;
        for (std::uint32_t host = 1; host <= 254; ++host)
            if ((network24 | host) != *v) pool.insert(network24 | host);
    }
    std::vector<std::string> out;
    out.reserve(pool.size());
    for (std::uint32_t a : pool) out.push_back(ipv4_text(a));
    return out;
}

PrinterRecord ThermalPrinterManager::make_printer_record(const std::string& ip_addr, const std::string& hostname) {
    return {ip_addr, hostname, hostname.empty() ? ip_addr + " - Port 9100 acik" : hostname + " (" + ip_addr + ")"};
}

std::optional<PrinterRecord> ThermalPrinterManager::_probe_network_printer(const std::string& ip_addr, double timeout) {
    try {
        // Seconds to whole milliseconds, at least one: 0.35 gives 350, and 0.0001 would round to 0
        // but becomes 1.
        const auto ms = std::chrono::milliseconds(std::max<long long>(1, std::llround(timeout * 1000)));
        try {
            network().connect(ip_addr, options_.port, ms);  // closed at once; nothing sent
        } catch (const std::exception&) {
            return std::nullopt;
        }
        std::string hostname;
        // An open port is enough for a record. When the name look-up fails, the host name stays
        // empty and the address serves as the label.
        try {
            hostname = text::strip(network().reverse_lookup(ip_addr));
        } catch (const std::exception&) {
        }
        return make_printer_record(ip_addr, hostname);
    } catch (...) {
        // This runs as part of a thread function in probe_candidates, and an exception that left
        // it would end the program.
        return std::nullopt;
    }
}

std::vector<long long> ThermalPrinterManager::_sort_ip_key(const std::string& ip_addr) {
    std::vector<long long> key;
    for (const std::string& piece : text::split(ip_addr, '.')) {
        std::string p = text::strip(piece);
        // from_chars does not accept a leading plus sign, so one is removed first.
        if (!p.empty() && p[0] == '+') p.erase(0, 1);
        long long n = 0;
        const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), n);
        // The whole piece must be a number: for "12a" parsing stops before the end, and the
        // address gets the invalid key.
        if (p.empty() || ec != std::errc() || end != p.data() + p.size()) return INVALID_KEY;
        key.push_back(n);
    }
    return key;
}

std::vector<PrinterRecord> ThermalPrinterManager::probe_candidates(const std::vector<std::string>& candidates,
                                                                   double timeout, int max_workers) {
    if (candidates.empty()) return {};
    // The number of threads is the smallest of the three, but at least one even if max_workers is
    // zero or negative. With 253 candidates and 100 workers asked for, 64 run.
    const int wanted = std::min({max_workers, MAX_PROBE_THREADS, int(candidates.size())});
    const std::size_t threads = std::size_t(std::max(1, wanted));
    // Has its full size before the threads start and is not resized. A thread writes just the
    // slots whose index it drew, so no lock is needed.
    std::vector<std::optional<PrinterRecord>> results(candidates.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::unique_ptr<QThread>> pool;
    for (std::size_t t = 0; t < threads; ++t) {
        // The threads hold references to this method's locals and call network() at the same time,
        // so a network given in the options must bear concurrent calls.
        pool.emplace_back(QThread::create([&] {
            for (std::size_t i; (i = next++) < candidates.size();) results[i] = _probe_network_printer(candidates[i], timeout);
        }));
        pool.back()->start();
    }
    // All threads must have ended before results is read and before the locals they refer to go
    // out of scope.
    for (auto& thread : pool) thread->wait();

    std::vector<PrinterRecord> found;
    for (auto& r : results)
        if (r) found.push_back(std::move(*r));
    // Stable, so records with equal keys, such as unparsable addresses, keep the order of the
    // candidates.
    std::stable_sort(found.begin(), found.end(), [](const PrinterRecord& a, const PrinterRecord& b) {
        return _sort_ip_key(a.ip) < _sort_ip_key(b.ip);
    });
    return found;
}

std::vector<PrinterRecord> ThermalPrinterManager::discover_network_printers(double timeout, int max_workers) {
    // Blocks until the whole pool is probed. If 253 addresses stay silent, 64 threads need about
    // four time-outs; a smaller max_workers takes proportionally longer.
    return probe_candidates(_build_candidate_ip_pool(), timeout, max_workers);
}

}  // namespace varnek::hardware
