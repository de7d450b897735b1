// The created-barcodes dialog: what it lists, the label PDF it writes and
// opens (read back with the poppler tools and a scanner), and the thermal
// tags it sends with the printer the settings name.

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTime>
#include <filesystem>

#include "modules/documents/pdf_document.h"
#include "barcode_fixture.h"
#include "support/barcode_tools.h"
#include "support/fake_file_opener.h"
#include "support/fake_save_dialog.h"
#include "support/log_capture.h"
#include "support/pdf_tools.h"
#include "ui/dialogs/barcodes/created_barcodes_dialog.h"
#include "ui/stock/barcode_created_opener.h"

namespace varnek::ui::barcodes::test {
namespace {

// Records every tag and answers from a list (true when it runs out).
struct TagLog {
    // RecordingPrinter fills this by position, and the fields are all strings, so a changed order
    // would still compile and put values under the wrong names. The first two come from the
    // printer's constructor, the rest from the print call.
    struct Tag {
        std::string printer_name, printer_ip, product, barcode, karat, weight, price, language;
    };
    std::vector<Tag> tags;
    // Answers go by position: results[0] belongs to the first tag in the list, results[1] to the
    // second.
    std::vector<bool> results;
};

// Takes the place of a real tag printer. It writes to a log owned by the fixture, because the
// factory hands the printer itself over to its caller and the test needs the tags afterwards.
class RecordingPrinter : public TagPrinter {
public:
    RecordingPrinter(TagLog& log, std::string name, std::string ip) : log_(log), name_(std::move(name)), ip_(std::move(ip)) {}
    bool print_jewelry_tag(const std::string& product, const std::string& barcode, const std::string& karat,
                           const std::string& weight, const std::string& price, const std::string& language) override {
        log_.tags.push_back({name_, ip_, product, barcode, karat, weight, price, language});
        // The position of the tag just recorded picks its answer. With {true, false, true} the
        // second tag fails and a fourth would succeed. Clearing the tags starts the answers again
        // from the first.
        const std::size_t i = log_.tags.size() - 1;
        return i < log_.results.size() ? log_.results[i] : true;
    }

private:
    TagLog& log_;
    std::string name_, ip_;
};

// Surrounds the dialog with recorders for its outside contacts: printer, save dialog, file viewer
// and message boxes. Tests queue an answer first, click a button and then read what was recorded.
class CreatedBarcodes : public BarcodeDbTest {
protected:
    void SetUp() override {
        BarcodeDbTest::SetUp();
        // The factory is global and the lambda holds this fixture, so TearDown has to take it out
        // again before the fixture goes.
        set_tag_printer_factory([this](const std::string& name, const std::string& ip) {
            return std::make_unique<RecordingPrinter>(tags, name, ip);
        });
        // A new id in the name keeps a file from another test or run from being mistaken for this
        // one.
        pdf = ::testing::TempDir() + "/created_" + varnek::test::new_id() + ".pdf";
    }
    void TearDown() override {
        set_tag_printer_factory(nullptr);
        // Removing a file that does not exist is no error, so tests that write no PDF can share
        // this.
        std::filesystem::remove(pdf);
        BarcodeDbTest::TearDown();
    }
    TagLog tags;
    std::string pdf;
    varnek::test::FakeSaveDialog save;
    varnek::test::RecordingOpener opener;
};

TEST_F(CreatedBarcodes, ListsTheCodesWithTheirCountAndButtons) {
    // The window has no texts of its own yet, so the English defaults are expected.
    BarcodeCreatedDialog dialog(std::vector<std::string>{"SYS-0A1B2C3D", "ABC/013", "8690000123456"}, window.get());
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Generated Barcodes");
    EXPECT_EQ(dialog.minimumWidth(), 500);
    EXPECT_EQ(dialog.minimumHeight(), 400);
    const auto labels = dialog.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text().toStdString(), "<b>3 barcodes created:</b>");
    ASSERT_EQ(dialog.list_widget->count(), 3);
    EXPECT_EQ(dialog.list_widget->item(1)->text().toStdString(), "ABC/013");
    EXPECT_EQ(dialog.pdf_button->text().toStdString(), "Print (PDF)");
    EXPECT_EQ(dialog.thermal_button->text().toStdString(), "Print (Thermal)");
    EXPECT_TRUE(dialog.ok_button->isDefault());
    dialog.ok_button->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // The window's language table names the texts.
    window->lang_ = config::SafeLangDict(Map{{"generated_barcodes_title", "Oluşturulan Barkodlar"},
                                             {"generated_barcodes_info", "{count} barkod oluşturuldu:"},
                                             {"ok", "Tamam"}});
    // A single code may be passed as a plain value instead of a list; it is listed and counted as
    // one.
    BarcodeCreatedDialog turkish(Value("TEK-1"), window.get());
    EXPECT_EQ(turkish.windowTitle().toStdString(), "Oluşturulan Barkodlar");
    // The dialog fills in {count} and adds the bold tags itself, since the table's text has none.
    EXPECT_EQ(turkish.findChildren<QLabel*>()[0]->text().toStdString(), "<b>1 barkod oluşturuldu:</b>");
    EXPECT_EQ(turkish.ok_button->text().toStdString(), "Tamam");
    ASSERT_EQ(turkish.list_widget->count(), 1);
}

TEST_F(CreatedBarcodes, PdfLabelsOnePagePerCodeOpenedWithTheViewer) {
    const std::vector<std::string> codes = {"SYS-0A1B2C3D", "ABC/013", "8690000123456"};
    BarcodeCreatedDialog dialog(codes, window.get());
    dialog.list_widget->setCurrentRow(2);  // a selection does not narrow the print
    // The answer must be queued before the click, because the save dialog is asked while the click
    // is being handled.
    save.answers.push_back(pdf);
    // The suggested name holds the current hour and minute. The clock is read on both sides of the
    // click, so a minute that turns in between does not fail the test.
    const QTime before = QTime::currentTime();
    dialog.pdf_button->click();
    const QTime after = QTime::currentTime();

    ASSERT_EQ(save.asked.size(), 1u);
    EXPECT_EQ(save.asked[0].parent, &dialog);
    EXPECT_EQ(save.asked[0].caption, "Etiketleri Kaydet");
    EXPECT_EQ(save.asked[0].filter, "PDF (*.pdf)");
    EXPECT_TRUE(save.asked[0].suggested == label_file_suggestion(before.hour(), before.minute()) ||
                save.asked[0].suggested == label_file_suggestion(after.hour(), after.minute()));
    EXPECT_TRUE(prompter.shown.empty());
    // The viewer gets exactly the path the save dialog answered.
    EXPECT_EQ(opener.opened, std::vector<std::string>{pdf});

    EXPECT_EQ(varnek::test::pdf_info_field(pdf, "Pages"), "3");
    // Each page is checked in two ways: its printed text must contain the code, and its drawn
    // symbol must scan back to it.
    const std::vector<std::string> texts = varnek::test::pdf_pages_text(pdf);
    const std::vector<QImage> pages = varnek::test::render_pdf_pages(pdf, 600);
    ASSERT_EQ(texts.size(), 3u);
    ASSERT_EQ(pages.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NE(texts[i].find("VARNEK"), std::string::npos);
        EXPECT_NE(texts[i].find(codes[i]), std::string::npos);
        // Comparing with a one-element list also demands that the page carries exactly one symbol,
        // and page i must belong to code i.
        EXPECT_EQ(varnek::test::decode_symbols(pages[i]), std::vector<std::string>{codes[i]});
    }
}

TEST_F(CreatedBarcodes, SuggestedNameIsTheHourAndMinute) {
    EXPECT_EQ(label_file_suggestion(14, 35), "Barkodlar_1435.pdf");
    // Hour and minute are padded to two digits each, so 9:05 gives 0905 and not 95.
    EXPECT_EQ(label_file_suggestion(9, 5), "Barkodlar_0905.pdf");
    EXPECT_EQ(label_file_suggestion(0, 0), "Barkodlar_0000.pdf");
}

TEST_F(CreatedBarcodes, PdfStopsWithoutCanvasOrFileAndReportsAFailedWrite) {
    BarcodeCreatedDialog dialog(Value("ONE-1"), window.get());
    // Cancelled save dialog: nothing written, nothing said.
    dialog.pdf_button->click();
    // No answer was queued, which the fake save dialog treats as cancelled.
    EXPECT_EQ(save.asked.size(), 1u);
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_TRUE(opener.opened.empty());

    // No canvas: the critical box, no save dialog.
    documents::HAS_PDF_CANVAS = false;
    dialog.pdf_button->click();
    // The flag is global, so it is put back before the checks: a failing ASSERT leaves the test at
    // once and would keep it off for later tests.
    documents::HAS_PDF_CANVAS = true;
    // Still one from the first click, so the canvas is checked before the user is asked for a file
    // name.
    EXPECT_EQ(save.asked.size(), 1u);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "critical");
    EXPECT_EQ(prompter.shown[0].title, "Hata");
    EXPECT_NE(prompter.shown[0].text.find("PDF"), std::string::npos);

    // A folder that does not exist, then a viewer that cannot start.
    varnek::test::LogCapture log;
    save.answers.push_back(::testing::TempDir() + "/no/such/folder/labels.pdf");
    dialog.pdf_button->click();
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].kind, "critical");
    // Only the beginning is compared, because the reason that follows comes from the failed write.
    EXPECT_EQ(prompter.shown[1].text.rfind("Yazdırma işlemi başarısız: ", 0), 0u);
    EXPECT_TRUE(log.any_contains("Barkod basma hatası: "));

    opener.fail = true;
    // The path is a good one again, so the failure can only come from the viewer. Its own message,
    // "no viewer", ends up behind the same prefix.
    save.answers.push_back(pdf);
    dialog.pdf_button->click();
    ASSERT_EQ(prompter.shown.size(), 3u);
    EXPECT_EQ(prompter.shown[2].text, "Yazdırma işlemi başarısız: no viewer");
    EXPECT_EQ(dialog.result(), 0);  // nothing closed the dialog
}

TEST_F(CreatedBarcodes, PrinterSettingNamesAnAddressOrAPrinter) {
    struct Case {
        const char* setting;
        const char* name;
        const char* ip;
    } cases[] = {
        {"  192.168.1.50  ", "", "192.168.1.50"},
        {"999.999.999.999", "", "999.999.999.999"},
        {"192.168.1", "192.168.1", ""},
        {"192.168.1.1234", "192.168.1.1234", ""},
        {"10.0.0.a", "10.0.0.a", ""},
        {"Zebra_ZD220", "Zebra_ZD220", ""},
    };
    m().settings.set_setting("printer_type", Value(""));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        tags.tags.clear();
        m().settings.set_setting("printer_name", Value(c.setting));
        // The dialog is built after the setting is stored, with a new one for each case, so no
        // case can see the setting of the one before.
        BarcodeCreatedDialog dialog(Value("A1"), window.get());
        dialog.thermal_button->click();
        // An ASSERT, because the lines below index the first tag.
        ASSERT_EQ(tags.tags.size(), 1u);
        EXPECT_EQ(tags.tags[0].printer_name, c.name);
        EXPECT_EQ(tags.tags[0].printer_ip, c.ip);
        EXPECT_EQ(tags.tags[0].language, "ZPL");  // an empty type prints ZPL
    }
}

TEST_F(CreatedBarcodes, ThermalTagsForEveryCodeAndTheirOutcome) {
    m().settings.set_setting("printer_name", Value("192.168.1.50"));
    m().settings.set_setting("printer_type", Value("TSPL"));
    BarcodeCreatedDialog dialog(std::vector<std::string>{"A1", "B2", "C3"}, window.get());
    dialog.thermal_button->click();
    ASSERT_EQ(tags.tags.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(tags.tags[i].product, "VARNEK");
        EXPECT_EQ(tags.tags[i].barcode, std::vector<std::string>({"A1", "B2", "C3"})[i]);
        // The joined text is empty only if karat, weight and price are all empty, so one check
        // covers the three.
        EXPECT_EQ(tags.tags[i].karat + tags.tags[i].weight + tags.tags[i].price, "");
        EXPECT_EQ(tags.tags[i].language, "TSPL");
    }
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "information");
    EXPECT_EQ(prompter.shown[0].title, "Basarili");
    EXPECT_EQ(prompter.shown[0].text, "Barkodlar termal yaziciya gonderildi.");

    // The second tag is not sent: the other two still are.
    tags.tags.clear();
    // These answers fit only because the tags were cleared: with the three old ones still there
    // the next tag would be number four, past the end of the list, and would succeed.
    tags.results = {true, false, true};
    dialog.thermal_button->click();
    EXPECT_EQ(tags.tags.size(), 3u);
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].kind, "warning");
    EXPECT_EQ(prompter.shown[1].title, "Uyari");
    // The number in the text counts the failed tags, not those sent.
    EXPECT_EQ(prompter.shown[1].text, "Bazi barkodlar yazdirilamadi: 1 adet.");
}

TEST_F(CreatedBarcodes, NoPrinterWithoutASettingOrASettingsStore) {
    BarcodeCreatedDialog unset(Value("A1"), window.get());
    unset.thermal_button->click();
    // A setting of spaces only counts as no printer at all, since it is trimmed before it is used.
    m().settings.set_setting("printer_name", Value("   "));
    unset.thermal_button->click();
    // A parent that is no window has no settings store, whatever is stored.
    m().settings.set_setting("printer_name", Value("Zebra"));
    // Declared before the dialog so that it is destroyed last. A parent that went first would try
    // to delete a child living on the stack.
    QWidget stranger;
    BarcodeCreatedDialog orphan(Value("A1"), &stranger);
    orphan.thermal_button->click();
    EXPECT_TRUE(tags.tags.empty());
    // One warning for each of the three clicks.
    ASSERT_EQ(prompter.shown.size(), 3u);
    for (const auto& box : prompter.shown) {
        EXPECT_EQ(box.kind, "warning");
        EXPECT_EQ(box.title, "Uyari");
        EXPECT_EQ(box.text, "Termal yazici adi/IP tanimli degil. Ayarlardan yazici bilgisini girin.");
    }
}

TEST_F(CreatedBarcodes, IsTheOpenerOfTheStockScreens) {
    install_created_barcodes_dialog();
    std::vector<std::string> shown_codes;
    // The handler plays the user. It copies the codes out because the dialog is not at hand once
    // the opener has returned, and the cast throws if another type of dialog is shown.
    prompter.dialogs.push_back([&](QDialog& d) {
        shown_codes = dynamic_cast<BarcodeCreatedDialog&>(d).barcode_data;
        EXPECT_EQ(d.parentWidget(), window.get());
        return int(QDialog::Accepted);
    });
    open_barcode_created_dialog({"A1", "B2"}, window.get());
    // The opener is global. It is taken out before the checks so that a failed ASSERT cannot leave
    // it installed for later tests.
    set_barcode_created_opener(nullptr);
    EXPECT_EQ(shown_codes, (std::vector<std::string>{"A1", "B2"}));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "Generated Barcodes");
}

}  // namespace
}  // namespace varnek::ui::barcodes::test
