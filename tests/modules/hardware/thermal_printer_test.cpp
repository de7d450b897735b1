// Tag printing: the label texts, the network send to a loopback printer,
// the local print system through fake lpr / lpstat programs first on PATH,
// and the Windows spooler's call order through a fake spooler.

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <filesystem>
#include <sys/stat.h>

#include "core/runtime_platform.h"
#include "modules/hardware/thermal_printer.h"
#include "support/log_capture.h"
#include "support/test_env.h"

namespace varnek::hardware {
namespace {

using varnek::test::LogCapture;
// Checked together with the level in the log tests, so a record from another logger cannot make
// them pass.
const std::string LOGGER = "modules.hardware.thermal_printer";

// The label expected for name VARNEK and barcode 8690001 with the other values empty. An empty
// value still gets its field line, so the label keeps nine lines, and no line feed follows the
// last one.
const std::string VARNEK_ZPL =
    "^XA\n^PW320\n^LL200\n^FO20,20^A0N,25,25^FDVARNEK^FS\n^FO20,50^A0N,20,20^FD^FS\n^FO180,50^A0N,20,20^FD^FS\n"
    "^FO20,80^A0N,20,20^FD^FS\n^FO50,110^BCN,50,Y,N,N^FD8690001^FS\n^XZ";
// The same tag in the other language: ten lines, and here the last one does end in a line feed.
// The send tests compare whole labels, so that difference matters.
const std::string VARNEK_TSPL =
    "SIZE 40 mm, 25 mm\nGAP 2 mm, 0 mm\nDIRECTION 1\nCLS\nTEXT 20,20,\"TSS24.BF2\",0,1,1,\"VARNEK\"\n"
    "TEXT 20,50,\"3\",0,1,1,\"\"\nTEXT 180,50,\"3\",0,1,1,\"\"\nTEXT 20,80,\"3\",0,1,1,\"\"\n"
    "BARCODE 50,110,\"128\",40,1,0,2,2,\"8690001\"\nPRINT 1,1\n";

// A label printer on loopback: takes one connection and reads it whole.
class LoopbackPrinter {
public:
    // Port 0 lets the system pick a free port, so tests do not collide; port() tells which one it
    // was. A constructor cannot use ASSERT_TRUE, which returns from the function, hence
    // EXPECT_TRUE.
    LoopbackPrinter() { EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0)); }
    int port() const { return server_.serverPort(); }
    // Called after the print call has returned, on the same thread. That works because the
    // listening socket completes the connection and the system holds the sent bytes until they are
    // read here.
    std::string received() {
        if (!server_.hasPendingConnections() && !server_.waitForNewConnection(5000)) return "<no connection>";
        // The server still owns the socket it hands out as its parent; deleting it here first is
        // allowed, as a Qt child removes itself from its parent.
        std::unique_ptr<QTcpSocket> peer(server_.nextPendingConnection());
        QByteArray data;
        // The sender closing its connection marks the end of a label, not a length or a last
        // command. Bytes already buffered when it closes are still taken.
        while (peer->state() == QAbstractSocket::ConnectedState || peer->bytesAvailable() > 0) {
            data += peer->readAll();
            // No event loop runs in the test, so this wait is what lets the socket notice new data
            // and the disconnect.
            if (peer->state() == QAbstractSocket::ConnectedState) peer->waitForReadyRead(2000);
        }
        data += peer->readAll();
        return data.toStdString();
    }

private:
    QTcpServer server_;
};

ThermalPrinterOptions on_port(int port) {
    ThermalPrinterOptions o;
    o.port = port;
    return o;
}

// The language is matched exactly: only "ZPL" in capitals gives the ZPL label, while "zpl", the
// empty text and the unknown "EPL" all give TSPL.
TEST(TagPrinting, LoopbackPrinterReceivesTheLabelOfTheChosenLanguage) {
    struct Case {
        std::string language;
        std::string label;
    };
    for (const Case& c : std::vector<Case>{{"ZPL", VARNEK_ZPL}, {"zpl", VARNEK_TSPL}, {"", VARNEK_TSPL},
                                           {"TSPL", VARNEK_TSPL}, {"EPL", VARNEK_TSPL}}) {
        // A new printer for each case gives it its own port and one connection, so labels of two
        // cases cannot mix.
        LoopbackPrinter printer;
        // With a name as well, only the network is used.
        ThermalPrinterManager manager("  Zebra  ", " 127.0.0.1 ", on_port(printer.port()));
        // Both values are stored without their surrounding blanks; the address could not be used
        // for a connection otherwise.
        EXPECT_EQ(manager.printer_ip, "127.0.0.1");
        EXPECT_EQ(manager.printer_name, "Zebra");
        EXPECT_TRUE(manager.print_jewelry_tag("VARNEK", "8690001", "", "", "", c.language)) << c.language;
        EXPECT_EQ(printer.received(), c.label) << "language " << c.language;
    }
}

// Each case runs the same values through both label builders and compares only the lines that
// carry them, because each language has its own escaping.
TEST(TagPrinting, ValuesOnTheLabel) {
    struct Case {
        const char* name;
        std::string product, barcode, karat;
        std::string zpl_name_line, zpl_karat_line, zpl_barcode_line;
        std::string tspl_name_line, tspl_barcode_line;
    };
    // The name is cut by characters, not bytes: "Çeyrek Altın Şı" is 15 characters but 19 bytes in
    // UTF-8. The cut comes before the escaping: "A^XZ^XA~JR" has 10 characters and grows to 16 as
    // A_5EXZ_5EXA_7EJR, yet is kept whole. ^FH appears only on fields that hold an escape, and
    // then a plain underscore must be escaped too, as _5F. In TSPL a quote becomes \["] while ^
    // and ~ stay as they are.
    const std::vector<Case> cases = {
        {"a long Turkish name cut to 15 characters", "Çeyrek Altın Şık Küpe", "1", "22 Ayar",
         "^FO20,20^A0N,25,25^FDÇeyrek Altın Şı^FS", "^FO20,50^A0N,20,20^FD22 Ayar^FS", "^FO50,110^BCN,50,Y,N,N^FD1^FS",
         "TEXT 20,20,\"TSS24.BF2\",0,1,1,\"Çeyrek Altın Şı\"", "BARCODE 50,110,\"128\",40,1,0,2,2,\"1\""},
        {"15 characters kept whole", "ĞÜŞİÖÇğüşıöçabc", "2", "",
         "^FO20,20^A0N,25,25^FDĞÜŞİÖÇğüşıöçabc^FS", "^FO20,50^A0N,20,20^FD^FS", "^FO50,110^BCN,50,Y,N,N^FD2^FS",
         "TEXT 20,20,\"TSS24.BF2\",0,1,1,\"ĞÜŞİÖÇğüşıöçabc\"", "BARCODE 50,110,\"128\",40,1,0,2,2,\"2\""},
        {"format commands in values are escaped", "A^XZ^XA~JR", "86_90^FS", "22~",
         "^FO20,20^A0N,25,25^FH^FDA_5EXZ_5EXA_7EJR^FS", "^FO20,50^A0N,20,20^FH^FD22_7E^FS",
         "^FO50,110^BCN,50,Y,N,N^FH^FD86_5F90_5EFS^FS", "TEXT 20,20,\"TSS24.BF2\",0,1,1,\"A^XZ^XA~JR\"",
         "BARCODE 50,110,\"128\",40,1,0,2,2,\"86_90^FS\""},
        {"line breaks and control characters dropped", "Yüzük\r\n^XZ", "869\n0001", "14\x01",
         "^FO20,20^A0N,25,25^FH^FDYüzük_5EXZ^FS", "^FO20,50^A0N,20,20^FD14^FS", "^FO50,110^BCN,50,Y,N,N^FD8690001^FS",
         "TEXT 20,20,\"TSS24.BF2\",0,1,1,\"Yüzük^XZ\"", "BARCODE 50,110,\"128\",40,1,0,2,2,\"8690001\""},
        {"a quote inside a TSPL text", "22\" \"PRINT", "A\"B", "",
         "^FO20,20^A0N,25,25^FD22\" \"PRINT^FS", "^FO20,50^A0N,20,20^FD^FS", "^FO50,110^BCN,50,Y,N,N^FDA\"B^FS",
         "TEXT 20,20,\"TSS24.BF2\",0,1,1,\"22\\[\"] \\[\"]PRINT\"", "BARCODE 50,110,\"128\",40,1,0,2,2,\"A\\[\"]B\""},
    };
    // Splits at line feeds and keeps a last piece that has none. So the ZPL label gives 9 lines,
    // and the TSPL label, which ends in a line feed, gives 10 without an empty one after them.
    auto lines = [](const std::string& label) {
        std::vector<std::string> out;
        std::size_t start = 0;
        // Moves start just past each line feed found; the loop stops when none is left, with start
        // at the beginning of the rest.
        for (std::size_t p; (p = label.find('\n', start)) != std::string::npos; start = p + 1)
            out.push_back(label.substr(start, p - start));
        if (start < label.size()) out.push_back(label.substr(start));
        return out;
    };
    for (const Case& c : cases) {
        const auto zpl = lines(ThermalPrinterManager::zpl_label(c.product, c.barcode, c.karat, "", ""));
        // Stops the test before the indexes below could run past the end. The count also shows
        // that a line feed inside a value did not add a line to the label.
        ASSERT_EQ(zpl.size(), 9u) << c.name;
        // Three set-up lines come first, so the name is at 3, the karat at 4 and, after weight and
        // price, the barcode at 7.
        EXPECT_EQ(zpl[3], c.zpl_name_line) << c.name;
        EXPECT_EQ(zpl[4], c.zpl_karat_line) << c.name;
        EXPECT_EQ(zpl[7], c.zpl_barcode_line) << c.name;
        const auto tspl = lines(ThermalPrinterManager::tspl_label(c.product, c.barcode, c.karat, "", ""));
        ASSERT_EQ(tspl.size(), 10u) << c.name;
        // TSPL has four set-up lines, which puts the name at 4 and the barcode at 8, before the
        // final PRINT.
        EXPECT_EQ(tspl[4], c.tspl_name_line) << c.name;
        EXPECT_EQ(tspl[8], c.tspl_barcode_line) << c.name;
    }
    // Weight and price sit in their own places.
    EXPECT_NE(ThermalPrinterManager::zpl_label("a", "b", "", "3,45 gr", "1.250 TL").find(
                  "^FO180,50^A0N,20,20^FD3,45 gr^FS\n^FO20,80^A0N,20,20^FD1.250 TL^FS"),
              std::string::npos);
    // Searching for both lines as one text also fixes their order: weight at x 180 on the karat's
    // row 50, then price on row 80.
    EXPECT_NE(ThermalPrinterManager::tspl_label("a", "b", "", "3,45 gr", "1.250 TL").find(
                  "TEXT 180,50,\"3\",0,1,1,\"3,45 gr\"\nTEXT 20,80,\"3\",0,1,1,\"1.250 TL\"\n"),
              std::string::npos);
}

TEST(TagPrinting, TurkishNameReachesThePrinterAsUtf8) {
    LoopbackPrinter printer;
    ThermalPrinterManager manager("", "127.0.0.1", on_port(printer.port()));
    // No language is given, and the ^FD looked for below shows that the default is ZPL.
    ASSERT_TRUE(manager.print_jewelry_tag("Şahane Çeyrek Altın Küpe", "8690002", "22", "1,75", "4.500"));
    const std::string got = printer.received();
    // The bytes are spelled out so that the check does not depend on how this source is encoded.
    // The literals are split because "a" and "e" are hex digits and would otherwise be read as
    // part of the escape before them. The name ends at "A", its 15th character.
    EXPECT_NE(got.find("^FD\xC5\x9E" "ahane \xC3\x87" "eyrek A^FS"), std::string::npos) << got;
}

// A network layer whose connect records its time-out and fails as a printer
// that never answers would.
class SilentNetwork : public PrinterNetwork {
public:
    // One entry for each connect, so its size also tells how many attempts were made.
    std::vector<std::chrono::milliseconds> timeouts;
    std::string host_name() override { return "kasa"; }
    std::vector<std::string> resolve_ipv4(const std::string&) override { return {}; }
    std::string reverse_lookup(const std::string&) override { return ""; }
    std::string routed_local_address() override { throw PrinterPlatformError("no route"); }
    std::unique_ptr<PrinterConnection> connect(const std::string&, int, std::chrono::milliseconds t) override {
        // Recorded before the throw, or the failed attempt would leave no trace.
        timeouts.push_back(t);
        throw PrinterPlatformError("Socket operation timed out");
    }
};

// Three ways to fail: a refused connection, a connect that times out, and no target at all. Each
// block has its own log capture, so a line from one cannot satisfy another.
TEST(TagPrinting, NetworkFailuresGiveFalseAndTheirLogLine) {
    int closed_port = 0;
    {
        // Listens only to learn a free port. The probe closes at the end of this block, so nothing
        // is listening there when the manager connects.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closed_port = probe.serverPort();
    }
    {
        LogCapture log;
        ThermalPrinterManager manager("Yerel", "127.0.0.1", on_port(closed_port));
        EXPECT_FALSE(manager.print_jewelry_tag("VARNEK", "8690001", "", "", ""));
        // The reason comes from the system and its wording varies, so the loop asks only for the
        // fixed prefix with some text after it.
        bool logged = false;
        for (const auto& r : log.records())
            logged |= r.logger == LOGGER && r.level == LogLevel::Error &&
                      r.message.rfind("Ag yazicisina gonderilemedi (127.0.0.1): ", 0) == 0 &&
                      r.message.size() > std::string("Ag yazicisina gonderilemedi (127.0.0.1): ").size();
        EXPECT_TRUE(logged) << "refused; and no fall-back to the local printer";
    }
    {
        LogCapture log;
        // Shared with the manager through the options, so the test can read the recorded time-outs
        // after the print call.
        auto silent = std::make_shared<SilentNetwork>();
        ThermalPrinterOptions options;
        options.network = silent;
        ThermalPrinterManager manager("", "192.168.1.50", options);
        EXPECT_FALSE(manager.print_jewelry_tag("VARNEK", "8690001", "", "", ""));
        // Exactly one attempt: a time-out is not tried again. The assert also guards the index
        // below.
        ASSERT_EQ(silent->timeouts.size(), 1u);
        EXPECT_EQ(silent->timeouts[0], std::chrono::milliseconds(5000)) << "the connect is bounded by 5 s";
        EXPECT_TRUE(log.has(LOGGER, LogLevel::Error, "Ag yazicisina gonderilemedi (192.168.1.50): Socket operation timed out"));
    }
    {
        LogCapture log;
        // Blanks are trimmed to nothing, so this counts as neither a name nor an address.
        ThermalPrinterManager manager("   ", "  ");
        EXPECT_FALSE(manager.print_jewelry_tag("VARNEK", "8690001", "", "", ""));
        EXPECT_TRUE(log.has(LOGGER, LogLevel::Error, "Ne yazici adi ne de IP adresi belirtilmis."));
    }
}

// Fake programs first on PATH for the local print system. Each records its
// arguments and its standard input in files beside it.
class LocalPrintSystem : public ::testing::Test {
protected:
    // The old PATH stays behind the fake directory, because the fake scripts themselves need cat
    // from the system.
    void SetUp() override {
        bin = varnek::test::make_temp_dir("bin");
        saved_path = qgetenv("PATH");
        qputenv("PATH", QByteArray::fromStdString(bin) + ":" + saved_path);
    }
    // The environment belongs to the whole process, so a PATH left changed would reach the tests
    // that run later.
    void TearDown() override { qputenv("PATH", saved_path); }

    // Writes a shell script and marks it executable; without that bit a search along PATH would
    // not run it.
    void program(const std::string& name, const std::string& body) {
        const std::string path = bin + "/" + name;
        varnek::test::write_file(path, "#!/bin/sh\n" + body);
        ::chmod(path.c_str(), 0755);
    }
    // Writes one argument to a line, so an argument with a space in it can be told from two. The
    // script reads its input to the end before it exits with the given status.
    void fake_lpr(int exit_status) {
        program("lpr", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + bin + "/lpr.args'\ncat > '" + bin +
                           "/lpr.input'\nexit " + std::to_string(exit_status) + "\n");
    }
    std::string recorded(const std::string& file) {
        return std::filesystem::exists(bin + "/" + file) ? varnek::test::read_file(bin + "/" + file) : "<none>";
    }
    // Hides any real lpr or lpstat of the machine. The scripts lose cat as well, so PATH has to be
    // put back before a fake that uses it runs.
    void only_fakes_on_path() { qputenv("PATH", QByteArray::fromStdString(bin)); }

    std::string bin;
    QByteArray saved_path;
};

TEST_F(LocalPrintSystem, LprGetsTheDestinationRawFlagAndTheLabel) {
    fake_lpr(0);
    ThermalPrinterManager manager("Zebra GK420");
    EXPECT_TRUE(manager.print_jewelry_tag("VARNEK", "8690001", "", "", "", "ZPL"));
    // The name with a space arrives as one argument after -P, not split into two.
    EXPECT_EQ(recorded("lpr.args"), "-P\nZebra GK420\n-l\n");
    EXPECT_EQ(recorded("lpr.input"), VARNEK_ZPL);
}

TEST_F(LocalPrintSystem, LprFailuresGiveFalse) {
    struct Case {
        const char* name;
        int exit_status;  // -1: no lpr at all, -2: lpr killed
        std::string printer;
        // The name as the log line shows it: the line feed is taken out, so "Zebra\n-o x" reads
        // "Zebra-o x" and the message stays on one line.
        std::string logged_name;
        // Looked for anywhere in the message; left empty where the system words the reason, and an
        // empty text is found in every message.
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"rejected job", 1, "Zebra", "Zebra", "lpr exit status 1"},
        {"no lpr", -1, "Zebra", "Zebra", ""},
        {"lpr killed", -2, "Zebra", "Zebra", "lpr ended abnormally"},
        {"name with a line feed refused before lpr runs", 0, "Zebra\n-o x", "Zebra-o x",
         "Yazici adi kontrol karakteri iceriyor"},
    };
    for (const Case& c : cases) {
        // Clears what the previous case left; removing a file that is not there does no harm.
        std::filesystem::remove(bin + "/lpr");
        // An old recording would make the last case look as if lpr had run.
        std::filesystem::remove(bin + "/lpr.args");
        // For -2 the script kills its own shell, so it ends by a signal and has no exit status to
        // report. For -1 the PATH is narrowed, or a real lpr could be found instead.
        if (c.exit_status >= 0) fake_lpr(c.exit_status);
        else if (c.exit_status == -2) program("lpr", "cat > /dev/null\nkill -9 $$\n");
        else only_fakes_on_path();
        LogCapture log;
        ThermalPrinterManager manager(c.printer);
        EXPECT_FALSE(manager.print_jewelry_tag("VARNEK", "8690001", "", "", "")) << c.name;
        // Put back inside the loop, since the next case needs cat again.
        qputenv("PATH", QByteArray::fromStdString(bin) + ":" + saved_path);
        const std::string prefix = "USB yaziciya gonderilemedi (" + c.logged_name + "): ";
        bool logged = false;
        for (const auto& r : log.records())
            logged |= r.logger == LOGGER && r.level == LogLevel::Error && r.message.rfind(prefix, 0) == 0 &&
                      r.message.find(c.reason) != std::string::npos && r.message.find('\n') == std::string::npos;
        EXPECT_TRUE(logged) << c.name;
        // Only the refused name has status 0: its lpr would have succeeded, so the missing
        // recording shows that it was never started.
        if (c.exit_status == 0) {
            EXPECT_EQ(recorded("lpr.args"), "<none>") << c.name;
        }
    }
}

TEST_F(LocalPrintSystem, LpstatListsThePrinters) {
    // Only lines that start with "printer" and go on with a name count. The alert line, the
    // default destination and the bare "printer" are passed over.
    program("lpstat",
            "echo 'printer Zebra_GK420 is idle.  enabled since Sat 19 Dec 2026'\n"
            "echo '\tAlerts: none'\n"
            "echo 'printer TSC-TE200 disabled since Fri 18 Dec 2026 -'\n"
            "echo 'system default destination: Zebra_GK420'\n"
            "echo 'printer'\n");
    ThermalPrinterManager manager;
    // A disabled printer is listed too, and the order is that of the output.
    EXPECT_EQ(manager.get_available_printers(), (std::vector<std::string>{"Zebra_GK420", "TSC-TE200"}));

    // Both steps are needed: the fake is removed, and the narrowed PATH keeps a real lpstat from
    // answering.
    only_fakes_on_path();
    std::filesystem::remove(bin + "/lpstat");
    LogCapture log;
    EXPECT_TRUE(manager.get_available_printers().empty());
    std::size_t errors = 0;
    for (const auto& r : log.records())
        if (r.logger == LOGGER && r.level == LogLevel::Error && r.message.rfind("Yazici listesi alinamadi: ", 0) == 0)
            ++errors;
    EXPECT_EQ(errors, 1u);
}

// A spooler that records its calls and can refuse one of them.
class FakeSpooler : public PrintSpooler {
public:
    std::vector<std::string> calls;
    std::string refuse;  // the call that throws
    // Set only when the write is not refused.
    std::string written;
    std::vector<std::string> printers{"ZDesigner GK420t", "XP-360B"};

    Handle open_printer(const std::string& name) override {
        step("open " + name);
        // A recognisable handle: the 42 in the recorded start_doc and close calls shows that the
        // manager passes on what open returned.
        return 42;
    }
    void start_doc(Handle h, const std::string& doc, const std::string& type) override {
        step("start_doc " + std::to_string(h) + " " + doc + " " + type);
    }
    void start_page(Handle) override { step("start_page"); }
    void write(Handle, const std::string& bytes) override {
        step("write");
        written = bytes;
    }
    void end_page(Handle) override { step("end_page"); }
    void end_doc(Handle) override { step("end_doc"); }
    // Does not go through step, so closing is recorded but can never be refused.
    void close_printer(Handle h) override { calls.push_back("close " + std::to_string(h)); }
    std::vector<std::string> enum_local_printers() override {
        step("enum");
        return printers;
    }

private:
    // Records first and refuses afterwards, so the refused call is the last one before any close.
    void step(const std::string& call) {
        calls.push_back(call);
        // Compares the beginning only, so "open" matches "open Kasa Yazıcı". An empty refuse would
        // match every call, hence the second condition.
        if (call.rfind(refuse, 0) == 0 && !refuse.empty()) throw PrinterPlatformError(refuse + " refused");
    }
};

TEST(WindowsSpooler, RawJobCallOrderAndClosingOnEveryPath) {
    // Under these names the manager prints through the spooler instead of lpr. The object lives to
    // the end of the test and so covers all three blocks.
    ScopedSystemNames windows("Windows", "AMD64");
    const std::vector<std::string> all = {"open Kasa Yazıcı", "start_doc 42 Varnek Barcode RAW", "start_page", "write",
                                          "end_page", "end_doc", "close 42"};
    {
        auto spooler = std::make_shared<FakeSpooler>();
        ThermalPrinterOptions options;
        options.spooler = spooler;
        ThermalPrinterManager manager("Kasa Yazıcı", "", options);
        EXPECT_TRUE(manager.print_jewelry_tag("VARNEK", "8690001", "", "", "", "TSPL"));
        // Compared before the printers are listed, because that call adds "enum" to the same list.
        EXPECT_EQ(spooler->calls, all);
        EXPECT_EQ(spooler->written, VARNEK_TSPL);
        EXPECT_EQ(manager.get_available_printers(), spooler->printers);
    }
    // A refused write comes after the open, so the handle must still be closed, though end_page
    // and end_doc are skipped. A refused open gave no handle.
    for (const std::string refused : {"write", "open"}) {
        auto spooler = std::make_shared<FakeSpooler>();
        spooler->refuse = refused;
        ThermalPrinterOptions options;
        options.spooler = spooler;
        LogCapture log;
        ThermalPrinterManager manager("Kasa Yazıcı", "", options);
        EXPECT_FALSE(manager.print_jewelry_tag("VARNEK", "8690001", "", "", "")) << refused;
        EXPECT_TRUE(log.has(LOGGER, LogLevel::Error, "USB yaziciya gonderilemedi (Kasa Yazıcı): " + refused + " refused"));
        if (refused == "write")
            EXPECT_EQ(spooler->calls, (std::vector<std::string>{all[0], all[1], all[2], all[3], "close 42"}));
        else
            EXPECT_EQ(spooler->calls, (std::vector<std::string>{all[0]})) << "nothing to close";
    }
    {
        // This build has no spooler of its own.
        LogCapture log;
        ThermalPrinterManager manager("Kasa Yazıcı");
        EXPECT_FALSE(manager.print_jewelry_tag("VARNEK", "8690001", "", "", ""));
        EXPECT_TRUE(manager.get_available_printers().empty());
        // The loop takes the records of both calls together: at least one error and one warning
        // must be among them.
        bool error = false, warning = false;
        for (const auto& r : log.records()) {
            error |= r.logger == LOGGER && r.level == LogLevel::Error;
            warning |= r.logger == LOGGER && r.level == LogLevel::Warning;
        }
        EXPECT_TRUE(error);
        EXPECT_TRUE(warning);
    }
}

}  // namespace
}  // namespace varnek::hardware
