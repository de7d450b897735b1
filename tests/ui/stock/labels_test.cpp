// The label of the selected gold definition and the bulk label dialog:
// the files written (pages, texts, symbols), the boxes, the save dialog's
// suggestion and the auto-print file in the user's own folder.

#include <QFile>
#include <filesystem>

#include "definitions_fixture.h"
#include "modules/documents/pdf_document.h"
#include "support/barcode_tools.h"
#include "support/fake_file_opener.h"
#include "support/fake_save_dialog.h"
#include "support/pdf_tools.h"
#include "support/test_env.h"
#include "ui/stock/bulk_barcode_dialog.h"

namespace varnek::ui::test {
namespace {

// Checks labels by reading back the PDF files that were written: page text, barcodes decoded from
// rendered pages, and raw bytes for the print script. The first fixture adds a temporary folder, a
// fake save dialog and an opener that records paths; the second builds the bulk dialog on top of
// it. In that dialog the preview fills a list of codes and printing works from the list, so the
// two steps share state. The clock is fixed at this moment because file names and a generated code
// are derived from it.
const QDateTime AT(QDate(2026, 12, 19), QTime(14, 5, 42));

class LabelsTest : public DefinitionsTest {
protected:
    // The flag is global and one test turns it off. Restoring it here, which happens even after a
    // failed assertion, keeps it from spoiling later tests.
    void TearDown() override {
        documents::HAS_PDF_CANVAS = true;
        DefinitionsTest::TearDown();
    }
    std::string folder = varnek::test::make_temp_dir("labels");
    // Hands out queued answers in order and notes each request. With no answer queued it acts like
    // a cancelled dialog, which several tests rely on.
    varnek::test::FakeSaveDialog saves;
    varnek::test::RecordingOpener opener;
};

TEST_F(LabelsTest, TheSelectedDefinitionsLabelIsSavedAndOpened) {
    add_definition("Product", "Bilezik", {{"default_sale_price", 2500.0}, {"default_weight_gr", 5.25},
                                          {"karat_purity", "22 Ayar"}});
    open();
    // The definition has no barcode, so one is built from the name and the clock: BIL from Bilezik
    // and 0542 from 14:05:42.
    screen().now = [] { return AT; };
    select("Product", "Bilezik");
    saves.answers = {folder + "/etiket.pdf"};
    screen()._print_selected_barcode_label("Product");

    ASSERT_EQ(saves.asked.size(), 1u);
    EXPECT_EQ(saves.asked[0].caption, "Etiketi Kaydet");
    EXPECT_EQ(saves.asked[0].suggested, "etiket_Bilezik_BIL0542.pdf");
    EXPECT_EQ(saves.asked[0].filter, "PDF Files (*.pdf)");
    EXPECT_EQ(opener.opened, std::vector<std::string>{folder + "/etiket.pdf"});
    EXPECT_TRUE(prompter.shown.empty());
    const auto pages = varnek::test::pdf_pages_text(folder + "/etiket.pdf");
    ASSERT_EQ(pages.size(), 1u);
    // The shop name runs past the edges of the label, its middle stays on it.
    for (const char* shown : {"KUYUMCU", "2,500", "5.25 gr", "22 Ayar"})
        EXPECT_NE(pages[0].find(shown), std::string::npos) << shown;
    const auto images = varnek::test::render_pdf_pages(folder + "/etiket.pdf");
    ASSERT_EQ(images.size(), 1u);
    // Decoding the rendered page proves that the bars carry the same code as the suggested file
    // name, which the page text could not show.
    EXPECT_EQ(varnek::test::decode_symbols(images[0]), std::vector<std::string>{"BIL0542"});
}

TEST_F(LabelsTest, TheLabelsEarlyExitsAndItsErrorBox) {
    add_definition("Product", "Yüzük", {{"barcode", "ЖЖ-1"}});
    open();
    // Nothing selected: the warning naming a product.
    screen()._print_selected_barcode_label("Product");
    ASSERT_EQ(boxes_of("warning").size(), 1u);
    EXPECT_EQ(boxes_of("warning")[0].title, text("warning"));
    // Other kinds, a cancelled save: nothing at all.
    select("Product", "Yüzük");
    prompter.shown.clear();
    // With Scrap no save dialog opens; the single request counted below comes from the Product
    // call that follows.
    screen()._print_selected_barcode_label("Scrap");
    screen()._print_selected_barcode_label("Product");
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(saves.asked.size(), 1u);
    // A code Code 128 cannot carry: the box, no file, no viewer.
    saves.answers = {folder + "/etiket.pdf"};
    screen()._print_selected_barcode_label("Product");
    ASSERT_EQ(boxes_of("critical").size(), 1u);
    EXPECT_EQ(boxes_of("critical")[0].title, text("error"));
    EXPECT_EQ(boxes_of("critical")[0].text.rfind("Etiket oluşturulamadı: ", 0), 0u);
    // A failed label must not leave a partial file under the chosen name.
    EXPECT_FALSE(std::filesystem::exists(folder + "/etiket.pdf"));
    EXPECT_TRUE(opener.opened.empty());
    // Without the PDF canvas only the warning.
    documents::HAS_PDF_CANVAS = false;
    prompter.shown.clear();
    screen()._print_selected_barcode_label("Product");
    EXPECT_EQ(boxes_of("warning").size(), 1u);
    // Still two requests, so the missing canvas is noticed before the user is asked for a file
    // name.
    EXPECT_EQ(saves.asked.size(), 2u);
}

class BulkLabelsTest : public LabelsTest {
protected:
    std::unique_ptr<BulkBarcodeDialog> dialog() {
        // The dialog has an owner here and a Qt parent as well. This works because the test's
        // pointer is destroyed before the window, and a destroyed child removes itself from its
        // parent.
        auto d = std::make_unique<BulkBarcodeDialog>(window->services().product_manager,
                                                     window->services().stock_manager, window.get());
        d->now = [] { return AT; };
        return d;
    }
    std::vector<std::string> listed(BulkBarcodeDialog& d) {
        std::vector<std::string> out;
        for (int i = 0; i < d.list_widget->count(); ++i) out.push_back(d.list_widget->item(i)->text().toStdString());
        return out;
    }
};

TEST_F(BulkLabelsTest, ProductsWithAPrefixNumberTheirNextCodes) {
    add_definition("Product", "Bilezik", {{"barcode", "ABC"}});
    add_definition("Product", "Eski Kolye", {{"barcode", "EK"}, {"is_active", false}});
    // Has no barcode and is therefore not offered; the other three definitions make up the count
    // checked below.
    add_definition("Product", "Yüzük");
    add_definition("Product", "Künye", {{"barcode", "KN"}});
    open();
    const std::string depot = add_depot("Kasa");
    // The highest number after the slash decides the next code, so 007 and 012 lead to 013. X1 is
    // not a number and must be skipped without upsetting the numbering.
    for (const char* code : {"ABC/007", "ABC/012", "ABC/X1"}) add_stock("Product", depot, "Bilezik", 1, code);
    add_stock("Product", depot, "Künye", 1, "KN/999");

    auto d = dialog();
    EXPECT_EQ(d->windowTitle(), "Toplu Barkod Basımı");
    // In the catalogue's order, inactive definitions included.
    ASSERT_EQ(d->product_combo->count(), 3);
    // Searches by the prefix kept as item data, since the visible text joins name and prefix.
    const int abc = d->product_combo->findData("ABC");
    ASSERT_GE(abc, 0);
    EXPECT_EQ(d->product_combo->itemText(abc), "Bilezik (ABC)");
    EXPECT_GE(d->product_combo->findData("EK"), 0);
    EXPECT_EQ(d->quantity_spin->minimum(), 1);
    EXPECT_EQ(d->quantity_spin->maximum(), 1000);
    EXPECT_EQ(d->quantity_spin->value(), 10);

    d->product_combo->setCurrentIndex(abc);
    d->quantity_spin->setValue(3);
    d->generate_preview();
    EXPECT_EQ(listed(*d), (std::vector<std::string>{"ABC/013", "ABC/014", "ABC/015"}));
    // No stock carries the prefix EK, so its numbering starts at 001.
    d->product_combo->setCurrentIndex(d->product_combo->findData("EK"));
    d->generate_preview();
    EXPECT_EQ(listed(*d), (std::vector<std::string>{"EK/001", "EK/002", "EK/003"}));
    d->product_combo->setCurrentIndex(d->product_combo->findData("KN"));
    d->quantity_spin->setValue(1);
    d->generate_preview();
    // Three digits are a minimum width and not a limit: 999 is followed by 1000.
    EXPECT_EQ(listed(*d), std::vector<std::string>{"KN/1000"});

    // A typed text carries no prefix.
    d->product_combo->setEditText("Bilezik");
    // Bilezik is a real product name, but the matching item reads Bilezik (ABC). The preview
    // refuses and does not guess the product from the typed text.
    d->generate_preview();
    ASSERT_EQ(boxes_of("warning").size(), 1u);
    EXPECT_EQ(boxes_of("warning")[0].title, "Uyarı");
    EXPECT_EQ(boxes_of("warning")[0].text, "Lütfen barkodu tanımlı bir ürün seçin.");
}

TEST_F(BulkLabelsTest, SavedLabelsCarryTheProductTextOverEachCode) {
    // The heading stops before the opening bracket. The codes are BRM/001 and BRM/002, so a 22 in
    // the page text would point to the name.
    add_definition("Product", "Bilezik Burma (22) Özel", {{"barcode", "BRM"}});
    add_definition("Product", "Uzun Adlı Bir Kolye Modeli", {{"barcode", "KLY"}});
    open();
    auto d = dialog();
    d->product_combo->setCurrentIndex(d->product_combo->findData("BRM"));
    d->quantity_spin->setValue(2);
    d->generate_preview();
    // Cancelled: nothing written, nothing said.
    d->print_labels(false);
    EXPECT_TRUE(prompter.shown.empty());
    ASSERT_EQ(saves.asked.size(), 1u);
    EXPECT_EQ(saves.asked[0].caption, "Etiketleri Kaydet");
    EXPECT_EQ(saves.asked[0].suggested, "Barkodlar_1405.pdf");
    EXPECT_EQ(saves.asked[0].filter, "PDF (*.pdf)");

    saves.answers = {folder + "/a.pdf", folder + "/b.pdf"};
    d->print_labels(false);
    // Another product chosen after the preview heads the same codes.
    d->product_combo->setCurrentIndex(d->product_combo->findData("KLY"));
    // The codes come from the list made by the preview, the heading from the product selected at
    // the moment of printing.
    d->print_labels(false);
    const auto a = varnek::test::pdf_pages_text(folder + "/a.pdf");
    const auto b = varnek::test::pdf_pages_text(folder + "/b.pdf");
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_NE(a[0].find("Bilezik Burma"), std::string::npos);
    EXPECT_EQ(a[0].find("22"), std::string::npos);
    // The heading is cut to 15 characters, exactly the length of this text; the next check makes
    // sure that the sixteenth is gone.
    EXPECT_NE(b[1].find("Uzun Adlı Bir K"), std::string::npos);
    EXPECT_EQ(b[1].find("Uzun Adlı Bir Ko"), std::string::npos);
    EXPECT_NE(b[1].find("BRM/002"), std::string::npos);
    const auto images = varnek::test::render_pdf_pages(folder + "/a.pdf");
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(varnek::test::decode_symbols(images[1]), std::vector<std::string>{"BRM/002"});
    EXPECT_EQ(opener.opened, (std::vector<std::string>{folder + "/a.pdf", folder + "/b.pdf"}));
    ASSERT_EQ(boxes_of("information").size(), 2u);
    EXPECT_EQ(boxes_of("information")[0].title, "Başarılı");
    EXPECT_EQ(boxes_of("information")[0].text, "Etiketler PDF olarak kaydedildi.");
    // A file saved by the user must not start printing when it is opened; the print script belongs
    // to auto-print.
    EXPECT_EQ(varnek::test::read_file(folder + "/a.pdf").find("/OpenAction"), std::string::npos);
}

TEST_F(BulkLabelsTest, AutoPrintWritesIntoTheUsersOwnFolderWithThePrintScript) {
    add_definition("Product", "Bilezik", {{"barcode", "ABC"}});
    open();
    auto d = dialog();
    // The default of 10 would give ten pages, while the page count at the end expects one.
    d->quantity_spin->setValue(1);
    // An empty list is filled by the preview first.
    d->print_labels(true);
    d->print_labels(true);  // the same second: the same file, overwritten
    const std::string folder_path = BulkBarcodeDialog::auto_print_folder();
    const std::string file = folder_path + "/AutoPrint_Barkod_140542.pdf";
    EXPECT_EQ(opener.opened, (std::vector<std::string>{file, file}));
    EXPECT_TRUE(saves.asked.empty());
    EXPECT_TRUE(prompter.shown.empty());
    // The owner has full rights, group and others none. The mask drops special bits such as setgid
    // before the comparison.
    EXPECT_EQ(std::filesystem::status(folder_path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    // Not the temporary folder every user shares.
    EXPECT_NE(std::filesystem::path(folder_path).parent_path(), std::filesystem::temp_directory_path());
    const std::string pdf = varnek::test::read_file(file);
    EXPECT_NE(pdf.find("/OpenAction"), std::string::npos);
    // The script is stored uncompressed, so a plain search finds it. Its parentheses are escaped
    // with a backslash inside the PDF string, and the C++ literal doubles each backslash.
    EXPECT_NE(pdf.find("/JS (this.print\\({bUI:true,bSilent:false,bShrinkToFit:true}\\);)"), std::string::npos);
    EXPECT_EQ(varnek::test::pdf_info_field(file, "Pages"), "1");
}

TEST_F(BulkLabelsTest, TheOpenerRunsTheDialogModally) {
    open();
    screen()._open_bulk_barcode_dialog();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "dialog");
    EXPECT_EQ(prompter.shown[0].title, "Toplu Barkod Basımı");
}

}  // namespace
}  // namespace varnek::ui::test
