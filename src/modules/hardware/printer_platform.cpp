/*
 * Carries out the printer code's network and spooler calls with blocking Qt sockets and look-ups
 * and, on Windows, the winspool API. Failures that these calls report become PrinterPlatformError
 * with the system's own reason, so callers need to know neither Qt nor Windows error codes. A
 * connection is handed out once it is established and owns its socket from then on. A raw print
 * job runs against the abstract spooler, which lets it work with a fake as well as with the
 * Windows one.
 */
#include "modules/hardware/printer_platform.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QTcpSocket>
#include <QUdpSocket>

#ifdef _WIN32
#include <windows.h>
#include <winspool.h>
#endif

namespace varnek::hardware {
namespace {

// Any routable public address does: a UDP connect only picks the route.
constexpr const char* ROUTE_PROBE_ADDRESS = "8.8.8.8";
constexpr int ROUTE_PROBE_PORT = 80;

class QtConnection : public PrinterConnection {
public:
    QtConnection(std::unique_ptr<QTcpSocket> socket, std::chrono::milliseconds timeout)
        : socket_(std::move(socket)), timeout_(timeout) {}
    ~QtConnection() override {
        // Asks for an orderly close first. If the socket is still closing after that, abort drops
        // it at once, so destruction does not wait for the peer.
        socket_->disconnectFromHost();
        if (socket_->state() != QAbstractSocket::UnconnectedState) socket_->abort();
    }

    void send_all(const std::string& bytes) override {
        // The write merely queues the bytes in Qt's buffer; the loop below pushes them out without
        // needing an event loop.
        if (socket_->write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
            throw PrinterPlatformError(socket_->errorString().toStdString());
        // One wait may send just part of the buffer, hence the loop. The time-out starts afresh
        // with each wait.
        while (socket_->bytesToWrite() > 0)
            if (!socket_->waitForBytesWritten(int(timeout_.count())))
                throw PrinterPlatformError(socket_->errorString().toStdString());
    }

private:
    std::unique_ptr<QTcpSocket> socket_;
    std::chrono::milliseconds timeout_;
};

class QtPrinterNetwork : public PrinterNetwork {
public:
    std::string host_name() override { return QHostInfo::localHostName().toStdString(); }

    std::vector<std::string> resolve_ipv4(const std::string& host) override {
        const QHostInfo info = QHostInfo::fromName(QString::fromStdString(host));
        if (info.error() != QHostInfo::NoError) throw PrinterPlatformError(info.errorString().toStdString());
        std::vector<std::string> out;
        // IPv6 addresses are skipped, so a host that has no others gives an empty list rather than
        // an error.
        for (const QHostAddress& a : info.addresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol) out.push_back(a.toString().toStdString());
        return out;
    }

    std::string reverse_lookup(const std::string& ip) override {
        // Given a literal address instead of a name, fromName does a reverse look-up.
        const QHostInfo info = QHostInfo::fromName(QString::fromStdString(ip));
        if (info.error() != QHostInfo::NoError) throw PrinterPlatformError(info.errorString().toStdString());
        // Without a name the look-up gives the address back.
        const std::string name = info.hostName().toStdString();
        return name == ip ? std::string() : name;
    }

    std::string routed_local_address() override {
        QUdpSocket socket;
        socket.connectToHost(QHostAddress(QString::fromLatin1(ROUTE_PROBE_ADDRESS)), ROUTE_PROBE_PORT);
        if (!socket.waitForConnected(1000)) throw PrinterPlatformError(socket.errorString().toStdString());
        // Connecting made the system choose a route and bind the socket, so its local address is
        // that of the outgoing interface.
        const QHostAddress local = socket.localAddress();
        if (local.isNull()) throw PrinterPlatformError("No local address");
        return local.toString().toStdString();
    }

    std::unique_ptr<PrinterConnection> connect(const std::string& host, int port,
                                               std::chrono::milliseconds timeout) override {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QString::fromStdString(host), quint16(port), QIODevice::ReadWrite,
                              QAbstractSocket::IPv4Protocol);
        if (!socket->waitForConnected(int(timeout.count()))) {
            // Read before abort, so that the exception carries the reason of the failed connect.
            const std::string reason = socket->errorString().toStdString();
            socket->abort();
            throw PrinterPlatformError(reason);
        }
        return std::make_unique<QtConnection>(std::move(socket), timeout);
    }
};

#ifdef _WIN32
std::wstring wide(const std::string& text) {
    const QString q = QString::fromStdString(text);
    return q.toStdWString();
}

// Reads the calling thread's last error code, so it must run right after the failed call, before
// another Windows call can replace the code.
std::string last_error(const char* call) {
    return std::string(call) + " failed (error " + std::to_string(GetLastError()) + ")";
}

class WindowsSpooler : public PrintSpooler {
public:
    Handle open_printer(const std::string& name) override {
        HANDLE h = nullptr;
        // A local copy, because OpenPrinterW takes a pointer to non-const characters.
        std::wstring n = wide(name);
        if (!OpenPrinterW(n.data(), &h, nullptr)) throw PrinterPlatformError(last_error("OpenPrinter"));
        return reinterpret_cast<Handle>(h);
    }
    void start_doc(Handle printer, const std::string& document_name, const std::string& data_type) override {
        std::wstring doc = wide(document_name), type = wide(data_type);
        // The structure just points into doc and type, which must therefore outlive the call. The
        // null in the middle is the output file: the job goes to the printer, not into a file.
        DOC_INFO_1W info{doc.data(), nullptr, type.data()};
        // Returns the job number on success, so zero is the failure.
        if (StartDocPrinterW(handle(printer), 1, reinterpret_cast<LPBYTE>(&info)) == 0)
            throw PrinterPlatformError(last_error("StartDocPrinter"));
    }
    void start_page(Handle printer) override {
        if (!StartPagePrinter(handle(printer))) throw PrinterPlatformError(last_error("StartPagePrinter"));
    }
    void write(Handle printer, const std::string& bytes) override {
        DWORD written = 0;
        // A short write counts as a failure too, since a label cut off in the middle of a command
        // is useless to the printer.
        if (!WritePrinter(handle(printer), const_cast<char*>(bytes.data()), DWORD(bytes.size()), &written) ||
            written != bytes.size())
            throw PrinterPlatformError(last_error("WritePrinter"));
    }
    void end_page(Handle printer) override {
        if (!EndPagePrinter(handle(printer))) throw PrinterPlatformError(last_error("EndPagePrinter"));
    }
    void end_doc(Handle printer) override {
        if (!EndDocPrinter(handle(printer))) throw PrinterPlatformError(last_error("EndDocPrinter"));
    }
    // The result is ignored: this also runs while another failure is being passed on, and throwing
    // here would replace that one.
    void close_printer(Handle printer) override { ClosePrinter(handle(printer)); }

    std::vector<std::string> enum_local_printers() override {
        DWORD needed = 0, count = 0;
        // First of two calls: without a buffer it just reports the size needed, so its failure is
        // expected and not checked.
        EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 1, nullptr, 0, &needed, &count);
        std::vector<BYTE> buffer(needed);
        if (needed == 0) return {};
        if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 1, buffer.data(), needed, &needed, &count))
            throw PrinterPlatformError(last_error("EnumPrinters"));
        std::vector<std::string> names;
        // The name pointers in these records lead back into buffer, so the names are copied out
        // before it is freed.
        const auto* info = reinterpret_cast<const PRINTER_INFO_1W*>(buffer.data());
        for (DWORD i = 0; i < count; ++i) names.push_back(QString::fromWCharArray(info[i].pName).toStdString());
        return names;
    }

private:
    static HANDLE handle(Handle h) { return reinterpret_cast<HANDLE>(h); }
};
#endif

}  // namespace

std::shared_ptr<PrinterNetwork> system_printer_network() {
    // One instance shared by the whole process. It has no data members, so callers share no state
    // through it.
    static const auto network = std::make_shared<QtPrinterNetwork>();
    return network;
}

std::shared_ptr<PrintSpooler> system_print_spooler() {
#ifdef _WIN32
    static const auto spooler = std::make_shared<WindowsSpooler>();
    return spooler;
#else
    return nullptr;
#endif
}

void print_raw_job(PrintSpooler& spooler, const std::string& printer_name, const std::string& document_name,
                   const std::string& bytes) {
    // Outside the try block: when opening fails there is no handle to close.
    const PrintSpooler::Handle printer = spooler.open_printer(printer_name);
    try {
        // The RAW type makes the spooler pass the bytes on as they are, which printer command
        // languages need.
        spooler.start_doc(printer, document_name, "RAW");
        spooler.start_page(printer);
        spooler.write(printer, bytes);
        spooler.end_page(printer);
        spooler.end_doc(printer);
    } catch (...) {
        // Closing is the sole clean-up; end_page and end_doc are not called after a failed step.
        spooler.close_printer(printer);
        throw;
    }
    spooler.close_printer(printer);
}

}  // namespace varnek::hardware
