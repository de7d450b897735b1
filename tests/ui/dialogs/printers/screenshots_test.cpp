// A picture of the label printer search after a scan that found three
// printers, one with a name, for a look at the layout under a real X
// server. Runs only when VARNEK_SCREENSHOT_DIR names a folder (outside the
// repository), e.g. with QT_QPA_PLATFORM=xcb and LC_ALL=tr_TR.UTF-8 under
// xvfb-run -a, filtered to Screenshots*.

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "support/loopback_printers.h"
#include "support/screenshots.h"
#include "ui/dialogs/printers/printer_discovery_dialog.h"

namespace varnek::ui::test {
namespace {

TEST(Screenshots, PrinterDiscoveryWithThreePrintersFound) {
    const auto folder = varnek::test::screenshot_folder();
    if (!folder) GTEST_SKIP() << "VARNEK_SCREENSHOT_DIR is not set";
    varnek::test::LoopbackPrinters printers({"127.0.0.12", "127.0.0.5", "127.0.0.30"});
    printers.network->names["127.0.0.5"] = "zebra-vitrin.magaza.local";
    ThermalPrinterDiscoveryDialog d(nullptr, printers.probes({"127.0.0.1", "127.0.0.2"}, 40));
    d.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.use_btn->isEnabled(); }, 10000));
    EXPECT_EQ(d.result_list->count(), 3);
    EXPECT_TRUE(varnek::test::save_screenshot(d, *folder, "printer_discovery.png"));
}

}  // namespace
}  // namespace varnek::ui::test
