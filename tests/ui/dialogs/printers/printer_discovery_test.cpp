// The label printer search against TCP listeners on loopback: the local
// addresses, the candidate pool and the reverse look-up are injected, the
// probes are real connections to 127.0.0.x. Results in address order with
// and without a name, the texts of an empty scan, a line without an
// address, one scan at a time, cancelling a slowed scan, and a failing one.

#include "ui/dialogs/printers/printer_discovery_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <functional>
#include <memory>
#include <utility>

#include "support/fake_prompter.h"
#include "support/loopback_printers.h"

namespace varnek::ui::test {
namespace {

// Drives the real dialog and its worker while the network around them is scripted, and checks what
// the user ends up seeing. The dialog starts a scan without being asked, so a test first waits for
// the worker to appear and then for it to be gone. Fixture and probes share one network object:
// its names and delays are set before the dialog is built, and its connect counter tells how much
// was probed. The delays keep a scan running long enough to start a second one, cancel it or close
// the window.
class PrinterDiscovery : public ::testing::Test {
protected:
    // Only .5 gets a name; .9 stays nameless, so one scan yields both forms of a result line.
    void SetUp() override { printers.network->names["127.0.0.5"] = "zebra-kasa"; }

    PrinterDiscoveryProbes probes() const { return printers.probes(); }
    static std::vector<std::string> lines(const ThermalPrinterDiscoveryDialog& d) {
        std::vector<std::string> out;
        for (int i = 0; i < d.result_list->count(); ++i) out.push_back(d.result_list->item(i)->text().toStdString());
        return out;
    }
    // Both conditions are needed: the button shows that the dialog is ready again, the null worker
    // that the old one is gone. Before the first scan the worker is null as well, so callers wait
    // for it to appear first, or this could return at once.
    static bool wait_for_scan(ThermalPrinterDiscoveryDialog& d) {
        return QTest::qWaitFor([&] { return d.scan_btn->isEnabled() && !d.worker; }, 10000);
    }

    varnek::test::LoopbackPrinters printers{{"127.0.0.9", "127.0.0.5"}};
    // Must stay below printers, since members are initialised in declaration order and this one
    // copies its pointer.
    std::shared_ptr<varnek::test::LoopbackPrinterNetwork> network = printers.network;
    varnek::test::FakePrompter prompter;
};

TEST_F(PrinterDiscovery, PrintersAreListedInAddressOrderWithAndWithoutAName) {
    // Without this delay the order of arrival could match the address order by chance, and the
    // sorting would go untested.
    network->lookup_delays_ms["127.0.0.5"] = 200;  // .9 answers first
    ThermalPrinterDiscoveryDialog d(nullptr, probes());
    EXPECT_EQ(d.windowTitle(), "Termal Yazici Ag Taramasi");
    EXPECT_FALSE(d.use_btn->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.worker != nullptr; }, 2000)) << "the scan starts as the dialog opens";
    ASSERT_TRUE(wait_for_scan(d));
    // The first line has the form "name (address)", the second the address with a note on the open
    // port.
    EXPECT_EQ(lines(d), (std::vector<std::string>{"zebra-kasa (127.0.0.5)", "127.0.0.9 - Port 9100 acik"}));
    EXPECT_EQ(network->connects, 20);
    EXPECT_EQ(d.result_list->currentRow(), 0);
    EXPECT_TRUE(d.use_btn->isEnabled());
    EXPECT_TRUE(d.progress->isHidden());
    EXPECT_EQ(d.info_label->text(), "Bulunan cihazlar listelendi. Secip kullanabilirsiniz.");
    EXPECT_EQ(d.local_ip_label->text(), "Tarama cikis IP'leri: 127.0.0.1");

    // A double click takes the current line, as the use button does.
    d.result_list->setCurrentRow(1);
    // The signal carries the item of row 0 while row 1 is current. Getting .9 below proves that
    // the slot reads the current row and ignores the item it is handed.
    emit d.result_list->itemDoubleClicked(d.result_list->item(0));
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.selected_printer_ip, "127.0.0.9");
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(PrinterDiscovery, NoLocalAddressGivesTheNoResultTexts) {
    ThermalPrinterDiscoveryDialog d(nullptr, printers.machine_probes());
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.worker != nullptr; }, 2000));
    ASSERT_TRUE(wait_for_scan(d));
    EXPECT_EQ(d.local_ip_label->text(), "Tarama cikis IP'leri: Yerel IPv4 algilanamadi");
    EXPECT_EQ(d.info_label->text(), "Agda otomatik bulunan bir termal yazici yok.\n"
                                    "IP'yi elle girebilir veya yazicinin ayni agda oldugunu kontrol edebilirsiniz.");
    EXPECT_EQ(d.result_list->count(), 0);
    EXPECT_FALSE(d.use_btn->isEnabled());
    // With no local address to start from, the scan ends normally without trying a single
    // connection.
    EXPECT_EQ(network->connects, 0);
}

TEST_F(PrinterDiscovery, ALineWithoutAnAddressOrNoLineKeepsTheDialogOpen) {
    ThermalPrinterDiscoveryDialog d(nullptr, probes());
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.worker != nullptr; }, 2000));
    ASSERT_TRUE(wait_for_scan(d));
    d.result_list->clear();
    // Called directly, so the check does not depend on whether clearing the list changed the state
    // of the button.
    d._use_selected();
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().title, "Secim Gerekli");
    // A hand-made result with a name but no address: the name is trimmed for the list, and the
    // missing address is noticed only when the line is used.
    d._on_scan_finished({"10.0.0.2", "192.168.1.20"}, QVariantList{QVariantMap{{"display_name", "  Etiket  "}}});
    EXPECT_EQ(d.local_ip_label->text(), "Tarama cikis IP'leri: 10.0.0.2, 192.168.1.20");
    EXPECT_EQ(lines(d), std::vector<std::string>{"Etiket"});
    // click() does nothing on a disabled button, so the warning below also shows that such a line
    // leaves the button enabled.
    d.use_btn->click();
    EXPECT_EQ(prompter.shown.back().kind, "warning");
    EXPECT_EQ(prompter.shown.back().title, "Gecersiz Kayit");
    EXPECT_EQ(prompter.shown.back().text, "Secilen kayittan IP bilgisi okunamadi.");
    // 0 is the initial result and also the value of Rejected; here it means that the dialog was
    // not accepted.
    EXPECT_EQ(d.result(), 0);
    EXPECT_TRUE(d.selected_printer_ip.empty());
}

TEST_F(PrinterDiscovery, AScanStartedWhileOneRunsDoesNothing) {
    // Slow look-ups keep the first scan running while the second start is tried.
    network->lookup_delay_ms = 300;
    ThermalPrinterDiscoveryDialog d(nullptr, probes());
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.worker != nullptr; }, 2000));
    // Kept only to compare addresses; it is never dereferenced, as the worker may be deleted
    // later.
    ThermalPrinterDiscoveryWorker* first = d.worker;
    EXPECT_FALSE(d.scan_btn->isEnabled());
    d.start_scan();
    EXPECT_EQ(d.worker.data(), first);
    ASSERT_TRUE(wait_for_scan(d));
    EXPECT_EQ(network->connects, 20) << "one scan only";
}

TEST_F(PrinterDiscovery, CancellingOrClosingASlowedScanEndsWithin4000MsAndNoResultArrives) {
    const std::pair<const char*, std::function<void(ThermalPrinterDiscoveryDialog&)>> ways[] = {
        {"Iptal", [](ThermalPrinterDiscoveryDialog& d) { d.cancel_btn->click(); }},
        {"closing the window", [](ThermalPrinterDiscoveryDialog& d) { d.close(); }},
    };
    // Longer than the dialog's wait of 4000 ms, so the worker is sure to outlive it.
    network->lookup_delay_ms = 5000;
    for (const auto& [way, end] : ways) {
        auto d = std::make_unique<ThermalPrinterDiscoveryDialog>(nullptr, probes());
        d->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return d->worker != nullptr; }, 2000)) << way;
        // A QPointer turns null when the worker is deleted, which is how the test sees its end
        // after the dialog is gone.
        QPointer<ThermalPrinterDiscoveryWorker> worker = d->worker;
        QSignalSpy finished(worker.data(), &ThermalPrinterDiscoveryWorker::finished_scan);
        QSignalSpy failed(worker.data(), &ThermalPrinterDiscoveryWorker::failed_scan);
        QTest::qWait(300);  // the two printers' look-ups are under way
        QElapsedTimer clock;
        clock.start();
        end(*d);
        // After the 300 ms pause a look-up still has about 4700 ms to go, so a dialog that waited
        // for it to finish would miss this limit, as would two waits in a row.
        EXPECT_LT(clock.elapsed(), 4500) << way << ": one wait of at most 4000 ms";
        EXPECT_EQ(d->result(), QDialog::Rejected) << way;
        EXPECT_FALSE(d->isVisible()) << way;
        EXPECT_TRUE(worker) << way << ": the look-ups outlast the wait";
        d.reset();  // the dialog goes while its worker still runs
        ASSERT_TRUE(QTest::qWaitFor([&] { return worker.isNull(); }, 10000)) << way << ": the worker releases itself";
        // Runs events that are still queued, so a late signal would be counted below.
        QApplication::processEvents();
        EXPECT_EQ(finished.count(), 0) << way;
        EXPECT_EQ(failed.count(), 0) << way;
    }
}

TEST_F(PrinterDiscovery, AnInterruptionSkipsTheProbesNotYetStarted) {
    network->connect_delay_ms = 300;
    // 200 candidates against 64 threads leave 136 probes queued behind the first batch.
    ThermalPrinterDiscoveryDialog d(nullptr, printers.probes({"127.0.0.1"}, 200));
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.worker != nullptr; }, 2000));
    QPointer<ThermalPrinterDiscoveryWorker> worker = d.worker;
    QSignalSpy finished(worker.data(), &ThermalPrinterDiscoveryWorker::finished_scan);
    // Shorter than the connect delay of 300 ms, so the dialog is rejected while the first batch is
    // still connecting.
    QTest::qWait(100);
    d.reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return worker.isNull(); }, 5000));
    EXPECT_GE(network->connects, ThermalPrinterDiscoveryWorker::MAX_PROBE_THREADS) << "64 probes run at once";
    EXPECT_LT(network->connects, 200) << "the queued probes never start";
    EXPECT_EQ(finished.count(), 0);
}

TEST_F(PrinterDiscovery, AScanThatRaisesShowsItsError) {
    PrinterDiscoveryProbes p = probes();
    // Replaces the pool in this test's own copy of the probes; the text of the exception has to
    // reach the user unchanged.
    p.candidate_pool = []() -> std::vector<std::string> { throw std::runtime_error("adres havuzu kurulamadı"); };
    ThermalPrinterDiscoveryDialog d(nullptr, p);
    // Waits for the warning instead of the worker, because a scan that fails at once may be over
    // before a check could see its worker.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompter.shown.empty(); }, 5000));
    EXPECT_EQ(prompter.shown[0].kind, "warning");
    EXPECT_EQ(prompter.shown[0].title, "Ag Taramasi");
    EXPECT_EQ(prompter.shown[0].text, "Termal yazici aranamadi:\nadres havuzu kurulamadı");
    EXPECT_EQ(d.info_label->text(), "Ag taramasi sirasinda hata olustu.");
    ASSERT_TRUE(wait_for_scan(d));
    EXPECT_FALSE(d.use_btn->isEnabled());
}

}  // namespace
}  // namespace varnek::ui::test
