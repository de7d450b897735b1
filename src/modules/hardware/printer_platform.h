#pragma once
// What the tag printer needs of the machine, behind two small interfaces so
// that tests put fakes in their place: the network (host name, forward and
// reverse look-up, the address the machine routes through, TCP connections)
// and the Windows print spooler (a RAW job, the local printers).

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnek::hardware {

// A failure of the network or the spooler; what() is the reason logged.
class PrinterPlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One open TCP connection; closed when destroyed.
class PrinterConnection {
public:
    virtual ~PrinterConnection() = default;
    // Sends every byte within the time-out given at connect; throws
    // PrinterPlatformError otherwise.
    virtual void send_all(const std::string& bytes) = 0;
};

class PrinterNetwork {
public:
    virtual ~PrinterNetwork() = default;
    virtual std::string host_name() = 0;
    // The IPv4 addresses a host name resolves to (stream sockets). Throws
    // when it cannot be resolved.
    virtual std::vector<std::string> resolve_ipv4(const std::string& host) = 0;
    // The primary name of an address, or "" when it has none. May throw.
    virtual std::string reverse_lookup(const std::string& ip) = 0;
    // The local address the machine would route public traffic through (a
    // UDP connect, which sends nothing). Throws without a route.
    virtual std::string routed_local_address() = 0;
    // An IPv4 TCP connection; `timeout` bounds the connect and each send.
    // Throws PrinterPlatformError on refusal, time-out or any other failure.
    virtual std::unique_ptr<PrinterConnection> connect(const std::string& host, int port,
                                                       std::chrono::milliseconds timeout) = 0;
};

// The machine's own network, over Qt's sockets and look-ups. Safe to use
// from several threads at once as long as each runs a Qt thread.
std::shared_ptr<PrinterNetwork> system_printer_network();

// The Windows print spooler, call for call.
class PrintSpooler {
public:
    using Handle = std::uintptr_t;
    virtual ~PrintSpooler() = default;
    // Each throws PrinterPlatformError when the spooler refuses.
    virtual Handle open_printer(const std::string& name) = 0;
    virtual void start_doc(Handle printer, const std::string& document_name, const std::string& data_type) = 0;
    virtual void start_page(Handle printer) = 0;
    virtual void write(Handle printer, const std::string& bytes) = 0;
    virtual void end_page(Handle printer) = 0;
    virtual void end_doc(Handle printer) = 0;
    virtual void close_printer(Handle printer) = 0;
    // The names of the local printers, in the spooler's order.
    virtual std::vector<std::string> enum_local_printers() = 0;
};

// The spooler of this machine: the Windows one in a Windows build, none
// (null) anywhere else.
std::shared_ptr<PrintSpooler> system_print_spooler();

// Sends one RAW job through a spooler: open, document, page, write, end
// page, end document; the printer is closed whatever step fails, and the
// failure passes on.
void print_raw_job(PrintSpooler& spooler, const std::string& printer_name, const std::string& document_name,
                   const std::string& bytes);

}  // namespace varnek::hardware
