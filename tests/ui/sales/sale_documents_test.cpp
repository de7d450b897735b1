// The counter-sale print button on a fixture page of the fake host against
// the real server: the choice of document, the request handed to the
// document service, the A4 documents written through it, the refusals,
// and the 80 mm thermal receipt.

#include "ui/sales/sale_documents.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <filesystem>
#include <regex>

#include "core/datetime.h"
#include "modules/documents/document_service.h"
#include "modules/documents/pdf_document.h"
#include "modules/tax/tax_engine.h"
#include "support/fake_file_opener.h"
#include "support/fake_host.h"
#include "support/fake_prompter.h"
#include "support/fake_save_dialog.h"
#include "support/log_capture.h"
#include "support/pdf_tools.h"
#include "support/profile_db.h"
#include "support/test_env.h"
#include "ui/documents/window_document_dialogs.h"

namespace varnek::ui {
namespace {

using varnek::test::pdf_info_field;
using varnek::test::pdf_pages_text;

// Subtotals are quantity times unit price: 2500, 2 x 4300 = 8600 and 3 x 3000 = 9000, together
// 20100. With the fixture's 20 percent KDV (4020) that makes 24120, the total the tests expect.
// The names carry Turkish letters, and the 24-character third one is long enough to be cut on the
// thermal receipt.
List gold_cart() {
    return List{Map{{"type", "22 Ayar Bilezik"}, {"quantity", 1.0}, {"unit_price", 2500.0}, {"subtotal", 2500.0}},
                Map{{"type", "Çeyrek Altın Ğ"}, {"quantity", 2.0}, {"unit_price", 4300.0}, {"subtotal", 8600.0}},
                Map{{"type", "Gram Altın 24 Ayar Külçe"}, {"quantity", 3.0}, {"unit_price", 3000.0},
                    {"subtotal", 9000.0}}};
}

// Drives SaleDocuments through its hooks: the cart, its currency and the tax snapshot come from
// lambdas over fixture fields, while the document service, the tax engine and the database are
// real. A test scripts the answers of the fake picker and save dialog, prints, then reads the PDF
// text back.
class SaleDocumentsTest : public varnek::test::ProfileDbTest {
protected:
    SaleDocumentsTest() : ProfileDbTest(/*change_capture=*/true) {}
    void SetUp() override {
        // The base comes first because data_, which the host and the service are built on, belongs
        // to it.
        ProfileDbTest::SetUp();
        host = std::make_unique<varnek::test::FakeHost>(*data_);
        dialogs = std::make_unique<WindowDocumentDialogs>(host.get());
        auto& settings = host->managers.settings;
        settings.set_setting("company_name", "Altın Sarayı");
        settings.set_setting("tax_office", "Kadıköy");
        settings.set_setting("tax_number", "1234567890");
        // The service is handed the host's settings and texts and the dialogs by reference or
        // pointer, so all of those must exist before it. TearDown releases them in the reverse
        // order.
        service = std::make_unique<documents::DocumentService>(*data_, settings, *dialogs, &host->lang_);
        printer = std::make_unique<SaleDocuments>(host->screen, service.get());
        // Records the key asked for, then returns a copy of that cart. A key with no entry gets an
        // empty cart from the map's operator[], so a page without a prepared cart behaves as an
        // empty one.
        printer->cart_of = [this](const std::string& key) {
            cart_keys.push_back(key);
            return carts[key];
        };
        printer->cart_currency = [](const List&) { return std::string("TRY"); };
        // Stands in for the page's own tax step: kind and direction are ignored, and the real
        // engine applies one 20 percent KDV to whatever cart arrives.
        printer->tax_snapshot = [this](const std::string&, const std::string&, const List& cart,
                                       const SaleDocuments::PageWidgets& widgets) {
            snapshot_widgets = widgets.size();
            List items;
            // Cart lines hold the name under "type" and the count under "quantity", while the
            // engine's items use "name" and "qty", so the fields are renamed here.
            for (const Value& l : cart)
                items.push_back(Map{{"name", l.as_map().get("type")}, {"qty", l.as_map().get("quantity")},
                                    {"unit_price", l.as_map().get("unit_price")}});
            Map s = tax::TaxEngine::compute_snapshot(
                Value(items), Value("TRY"),
                Value(List{Map{{"id", "kdv"}, {"name", "KDV"}, {"rate", 20}, {"type", "percent"}}}));
            // Extras are written last so that they win over computed values; a test injects
            // "tax_error" this way.
            for (const auto& [k, v] : snapshot_extra) s.set(k, v);
            return s;
        };
        folder = varnek::test::make_temp_dir("print");
        carts["Product_Sale"] = gold_cart();
        page("Product", "Sale");
    }
    void TearDown() override {
        // The reverse of the construction order: the printer holds a pointer to the service, and
        // the service was built from the dialogs and the host.
        printer.reset();
        service.reset();
        dialogs.reset();
        host.reset();
        ProfileDbTest::TearDown();
    }
    // The counter-sale page's person choice and total label.
    void page(const std::string& kind, const std::string& direction, const std::string& person = "Ayşe Yılmaz",
              const std::string& total = "24.120,00 TRY") {
        // Both widgets are children of the host, which deletes them; the page's map holds plain
        // pointers. The combo is editable so that a name missing from its list can stand in it.
        // The default total is the gold cart with its tax, as ready-made text.
        auto* combo = new QComboBox(host.get());
        combo->setEditable(true);
        combo->setEditText(QString::fromStdString(person));
        auto* label = new QLabel(QString::fromStdString(total), host.get());
        auto& widgets = host->page_set.sale->stock_widgets[kind][direction];
        widgets["person_combo"] = combo;
        widgets["total_amount_label"] = label;
    }
    // The last number given out for this profile and document type, or 0 when no counter row
    // exists yet.
    std::int64_t counter(const std::string& kind) {
        const auto row = db().fetch_one("SELECT last_no FROM document_counters WHERE profile_id=%s AND doc_type=%s",
                                        {profile_, kind});
        return row ? row->get("last_no").as_int() : 0;
    }

    // The fakes are plain members, so they exist before SetUp builds the host and outlive
    // everything TearDown releases.
    varnek::test::FakePrompter prompter;
    varnek::test::FakeSaveDialog save;
    varnek::test::RecordingOpener opener;
    std::unique_ptr<varnek::test::FakeHost> host;
    std::unique_ptr<WindowDocumentDialogs> dialogs;
    std::unique_ptr<documents::DocumentService> service;
    std::unique_ptr<SaleDocuments> printer;
    // Keyed by kind and direction joined with an underscore, such as "Product_Sale".
    std::map<std::string, List> carts;
    std::vector<std::string> cart_keys;
    std::size_t snapshot_widgets = 0;
    // Merged over the next snapshots until a test empties it again.
    Map snapshot_extra;
    std::string folder;
};

TEST_F(SaleDocumentsTest, AnInvoiceAndAReceiptOfATaxedGoldSaleCart) {
    const std::vector<std::string> labels = {"Invoice (A4)", "Retail Receipt (A4)", "Thermal Receipt (Legacy)"};
    // Choices and save paths are queues used up in order: the first print takes the invoice and
    // fatura.pdf, the second the receipt and fis.pdf.
    host->choices = {labels[0], labels[1]};
    save.answers = {folder + "/fatura.pdf", folder + "/fis.pdf"};
    printer->_print_pos_invoice("Product", "Sale");
    printer->_print_pos_invoice("Product", "Sale");
    // The streamed text is evaluated only when the check fails, so shown[0] is not touched while
    // the list is empty.
    EXPECT_TRUE(prompter.shown.empty()) << prompter.shown[0].text;
    ASSERT_EQ(host->offered.size(), 2u);
    EXPECT_EQ(host->offered[0], labels);
    EXPECT_EQ(host->pickers[0], "Document Type | Select the document type to print:");
    EXPECT_EQ(cart_keys[0], "Product_Sale");
    // The two are the person combo and the total label set up by page().
    EXPECT_EQ(snapshot_widgets, 2u) << "the page's widgets reach the snapshot";
    ASSERT_EQ(save.asked.size(), 2u);
    EXPECT_EQ(save.asked[0].caption, "Belge Kaydet");
    EXPECT_EQ(save.asked[0].parent, host.get());
    EXPECT_EQ(opener.opened, (std::vector<std::string>{folder + "/fatura.pdf", folder + "/fis.pdf"}));

    const std::string year = std::to_string(Date::today().year);
    const std::string invoice = pdf_pages_text(folder + "/fatura.pdf").at(0);
    EXPECT_NE(pdf_info_field(folder + "/fatura.pdf", "Page size").find("(A4)"), std::string::npos);
    // The grand total is 20100 + 4020 worked out from the snapshot. It is written without a
    // thousands dot, unlike the label's "24.120,00 TRY", which shows that the label was not simply
    // copied.
    for (const std::string& t : {std::string("Invoice"), "Document No: DOC-" + year + "-1",
                                 std::string("Customer: Ayşe Yılmaz"), std::string("Note: Product Satış"),
                                 std::string("KDV %20"), std::string("Grand Total"), std::string("24120,00 TRY")})
        EXPECT_NE(invoice.find(t), std::string::npos) << t << " in\n" << invoice;
    EXPECT_NE(pdf_pages_text(folder + "/fis.pdf").at(0).find("Retail Sales Receipt"), std::string::npos);
    // Invoices and receipts count separately, so the second print starts its own series at 1
    // instead of continuing with 2.
    EXPECT_EQ(counter("invoice"), 1);
    EXPECT_EQ(counter("receipt"), 1);
    // One queued change for each of the two counters. The profile is read out of the JSON payload
    // so that rows of other profiles do not count.
    EXPECT_EQ(db().fetch_one("SELECT COUNT(*) AS n FROM local_sync_queue WHERE table_name='document_counters' AND "
                             "JSON_UNQUOTE(JSON_EXTRACT(payload_json, '$.profile_id'))=%s",
                             {profile_})
                  ->get("n")
                  .as_int(),
              2);
}

TEST_F(SaleDocumentsTest, TheRequestFollowsThePage) {
    struct Case {
        const char* kind;
        const char* direction;
        const char* source;
        const char* note;
    };
    // Scrap keeps its own source in both directions; for the other kinds a sale draws on "gold"
    // and a purchase on "stock". The note joins the kind with the Turkish word for the direction.
    const Case cases[] = {{"Product", "Sale", "gold", "Product Satış"},
                          {"Ziynet", "Sale", "gold", "Ziynet Satış"},
                          {"Ziynet", "Purchase", "stock", "Ziynet Alış"},
                          {"Product", "Purchase", "stock", "Product Alış"},
                          {"Scrap", "Sale", "scrap", "Scrap Satış"},
                          {"Scrap", "Purchase", "scrap", "Scrap Alış"}};
    for (const Case& c : cases) {
        const Map r = SaleDocuments::document_request(c.kind, c.direction, "Ali", Map{{"currency", "USD"}}, "EUR", "TRY");
        EXPECT_EQ(r.get("source"), Value(c.source)) << c.kind << c.direction;
        EXPECT_EQ(r.get("note"), Value(c.note));
    }
    const Map r = SaleDocuments::document_request("Product", "Sale", "Ali", Map{{"currency", "USD"}}, "EUR", "TRY");
    std::vector<std::string> keys;
    for (const auto& [k, v] : r) keys.push_back(k);
    // The vectors compare in order, so this fixes the sequence of the keys as well as their names.
    // It is not alphabetical: the map must keep the order of insertion.
    EXPECT_EQ(keys, (std::vector<std::string>{"source", "customer", "currency", "payment_method", "note", "tax_snapshot"}));
    EXPECT_EQ(r.get("customer"), Value(Map{{"name", "Ali"}}));
    // The currency falls through three places: the snapshot's USD wins, without it the fifth
    // argument (EUR), and when that is empty the last one (GBP).
    EXPECT_EQ(r.get("currency"), Value("USD"));
    EXPECT_EQ(r.get("payment_method"), Value(""));
    EXPECT_EQ(SaleDocuments::document_request("Product", "Sale", "", Map{}, "EUR", "TRY").get("currency"), Value("EUR"));
    EXPECT_EQ(SaleDocuments::document_request("Product", "Sale", "", Map{}, "", "GBP").get("currency"), Value("GBP"));
    // An empty name yields an empty customer map, not one holding an empty "name".
    EXPECT_EQ(SaleDocuments::document_request("Product", "Sale", "", Map{}, "", "GBP").get("customer"), Value(Map{}));
}

TEST_F(SaleDocumentsTest, RefusalsBeforeTheDocumentService) {
    // An empty cart warns before the choice.
    carts["Product_Sale"] = List{};
    printer->_print_pos_invoice("Product", "Sale");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "warning");
    EXPECT_EQ(prompter.shown[0].title, "Warning");
    EXPECT_EQ(prompter.shown[0].text, "Cart is empty, document cannot be created.");
    // No picker was opened, which proves that the cart is checked before the choice.
    EXPECT_TRUE(host->offered.empty());
    prompter.shown.clear();

    // A cancelled choice does nothing.
    carts["Product_Sale"] = gold_cart();
    // No choice has been queued, and the fake host treats that as a cancelled picker.
    printer->_print_pos_invoice("Product", "Sale");
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_TRUE(save.asked.empty());

    // Chosen taxes that could not be computed: no tax document, no number.
    snapshot_extra = Map{{"tax_error", "rate is not a number"}};
    host->choices = {"Invoice (A4)"};
    printer->_print_pos_invoice("Product", "Sale");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "Vergi Hatası");
    EXPECT_EQ(prompter.shown[0].text, "Vergi hesaplanamadı:\nrate is not a number");
    // The refusal has to come before a number is drawn; otherwise a failed print would leave a gap
    // in the invoice series.
    EXPECT_EQ(counter("invoice"), 0);
    prompter.shown.clear();
    snapshot_extra = Map{};

    // Without a document service.
    SaleDocuments without(host->screen, nullptr);
    // Only the cart hook is wired, so the refusal has to come without help from the currency and
    // snapshot hooks of the fixture.
    without.cart_of = printer->cart_of;
    host->choices = {"Retail Receipt (A4)"};
    without._print_pos_invoice("Product", "Sale");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "critical");
    EXPECT_EQ(prompter.shown[0].title, "Hata");
    EXPECT_EQ(prompter.shown[0].text, "Belge servisi başlatılamadı (document_service yok).");
    EXPECT_EQ(carts["Product_Sale"].size(), 3u) << "the cart is unchanged";
}

TEST_F(SaleDocumentsTest, TheThermalReceiptOfThreeLines) {
    host->managers.settings.set_setting("shop_name", "İpek Şık Kuyumculuk");
    host->managers.settings.set_setting("shop_phone", "0212 555 01 02");
    host->choices = {"Thermal Receipt (Legacy)"};
    save.answers = {folder + "/fis.pdf"};
    printer->_print_pos_invoice("Product", "Sale");
    EXPECT_TRUE(prompter.shown.empty()) << prompter.shown[0].text;
    ASSERT_EQ(save.asked.size(), 1u);
    EXPECT_EQ(save.asked[0].caption, "Fiş Kaydet");
    EXPECT_EQ(save.asked[0].filter, "PDF Files (*.pdf)");
    // The suggested name holds eight digits and then six; regex_match requires the whole name to
    // fit, extension included.
    EXPECT_TRUE(std::regex_match(save.asked[0].suggested, std::regex("Fis_[0-9]{8}_[0-9]{6}\\.pdf")));
    EXPECT_EQ(opener.opened, std::vector<std::string>{folder + "/fis.pdf"});
    EXPECT_EQ(pdf_info_field(folder + "/fis.pdf", "Pages"), "1");
    // The width is 80 mm: 80 / 25.4 x 72 = 226.772 points. The height for these three lines comes
    // to 146 mm.
    EXPECT_EQ(pdf_info_field(folder + "/fis.pdf", "Page size"), "226.772 x 413.858 pts");
    const std::string text = pdf_pages_text(folder + "/fis.pdf").at(0);
    // Turkish letters such as İ, Ş, ı and Ğ are replaced by plain ones while Ç stays. Quantities
    // show three decimals and prices a comma for thousands. The long name keeps 18 characters and
    // gains two dots. The total is the page label's text as it stands.
    for (const char* t : {"Ipek Sik Kuyumculuk", "Tel: 0212 555 01 02", "Sayin: Ayse Yilmaz", "Islem: Satis Fisi",
                          "Çeyrek Altin G", "2.000 x 4,300", "8,600", "Gram Altin 24 Ayar..", "TOPLAM:",
                          "24.120,00 TRY", "tesekkur ederiz."})
        EXPECT_NE(text.find(t), std::string::npos) << t << " in\n" << text;
    EXPECT_EQ(counter("invoice") + counter("receipt"), 0) << "the thermal receipt carries no number";
}

TEST_F(SaleDocumentsTest, ThermalReceiptRefusalsAndFailures) {
    // A purchase page without a person and a cancelled save.
    carts["Scrap_Purchase"] = gold_cart();
    page("Scrap", "Purchase", "  ");
    // Calls the thermal path directly, without the document picker. With no save answer queued the
    // dialog counts as cancelled, so it is asked once and nothing is opened or reported.
    printer->_print_pos_invoice_legacy("Scrap", "Purchase");
    EXPECT_EQ(save.asked.size(), 1u);
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_TRUE(prompter.shown.empty());
    save.answers = {folder + "/alis.pdf"};
    printer->_print_pos_invoice_legacy("Scrap", "Purchase");
    const std::string text = pdf_pages_text(folder + "/alis.pdf").at(0);
    // The person was two blanks, which count as no name, so the receipt falls back to a general
    // word for customer.
    EXPECT_NE(text.find("Sayin: Musteri"), std::string::npos);
    EXPECT_NE(text.find("Islem: Alis Fisi"), std::string::npos);
    // The default shop name, centred, is wider than the paper; its middle shows.
    EXPECT_NE(text.find("KUYUMCU MUHASEBE"), std::string::npos) << text;
    // No shop_phone was set in this test, and the line is left out rather than printed with
    // nothing after it.
    EXPECT_EQ(text.find("Tel:"), std::string::npos);

    // An empty cart.
    printer->_print_pos_invoice_legacy("Ziynet", "Sale");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "Cart is empty, receipt cannot be created.");
    prompter.shown.clear();

    // A file that cannot be written.
    save.answers = {"/nonexistent-folder/fis.pdf"};
    varnek::test::LogCapture log;
    printer->_print_pos_invoice_legacy("Product", "Sale");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "Hata");
    // Searching backwards from position 0 makes this a test for the beginning of the text; the
    // reason after the prefix is left open.
    EXPECT_EQ(prompter.shown[0].text.rfind("Fis olusturulamadi: ", 0), 0u) << prompter.shown[0].text;
    EXPECT_TRUE(log.any_contains("Fis basma hatasi: "));
    prompter.shown.clear();

    // Without the PDF canvas nothing is asked.
    documents::HAS_PDF_CANVAS = false;
    const std::size_t asked = save.asked.size();
    printer->_print_pos_invoice_legacy("Product", "Sale");
    // The flag is global, so it is put back right after the call. A failing ASSERT below returns
    // from the test at once and would otherwise leave it off for later tests.
    documents::HAS_PDF_CANVAS = true;
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "critical");
    EXPECT_EQ(prompter.shown[0].title, "Hata");
    EXPECT_EQ(save.asked.size(), asked);
}

}  // namespace
}  // namespace varnek::ui
