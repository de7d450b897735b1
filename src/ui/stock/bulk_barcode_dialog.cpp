/*
 * Creates a batch of barcodes for one product and turns them into a PDF of labels, saved where the
 * user chooses or opened with a print script. The codes pass through the list widget:
 * generate_preview asks the stock manager for them and fills the list, and print_labels takes its
 * labels from there, so the codes printed are the ones shown. If the list is empty, print_labels
 * runs the preview first.
 */
#include "ui/stock/bulk_barcode_dialog.h"

#include <QDir>
#include <QSaveFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <sys/stat.h>

#include "core/config/app_config.h"
#include "core/text.h"
#include "modules/documents/barcode_labels.h"
#include "modules/documents/file_opener.h"
#include "modules/documents/pdf_open_action.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_manager.h"
#include "modules/stock/stock_module.h"
#include "ui/prompter.h"
#include "ui/save_dialog.h"

namespace varnek::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The product text of the combo: up to its first "(", blanks removed.
std::string product_text(const QComboBox* combo) {
    const QString t = combo->currentText();
    const qsizetype paren = t.indexOf('(');
    return (paren < 0 ? t : t.left(paren)).trimmed().toStdString();
}

// Counts whole code points and not UTF-16 units, so a character stored as two units is not cut in
// half. The smaller of n and the length keeps a short text from being read past its end.
std::string first_characters(const std::string& text, int n) {
    const QList<uint> chars = q(text).toUcs4();
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), std::min<qsizetype>(n, chars.size()))
        .toStdString();
}

}  // namespace

BulkBarcodeDialog::BulkBarcodeDialog(stock::ProductDefinitionManager& product_manager,
                                     stock::StockManager& stock_manager, QWidget* parent)
    : QDialog(parent), product_manager_(product_manager), stock_manager_(stock_manager) {
    setWindowTitle("Toplu Barkod Basımı");
    setMinimumSize(450, 550);
    _init_ui();
}

void BulkBarcodeDialog::_init_ui() {
    auto* layout = new QVBoxLayout(this);
    auto* settings = new QGroupBox("Barkod Ayarları", this);
    auto* form = new QFormLayout(settings);
    product_combo = new QComboBox(settings);
    product_combo->setEditable(true);
    // A typed text is no product: it stays out of the list and carries no
    // prefix.
    product_combo->setInsertPolicy(QComboBox::NoInsert);
    for (const db::Record& d : product_manager_.get_all()) {
        const std::string prefix = d.text("barcode");
        // The prefix is what the codes are generated from, so a product without one cannot be
        // offered.
        if (prefix.empty()) continue;
        product_combo->addItem(q(d.text("product_name") + " (" + prefix + ")"), q(prefix));
    }
    form->addRow("Ürün Seç (Ana Barkodlu):", product_combo);
    quantity_spin = new QSpinBox(settings);
    // With at least 1 the request is never for an empty batch, and 1000 limits what one click can
    // create.
    quantity_spin->setRange(1, 1000);
    quantity_spin->setValue(10);
    form->addRow("Basılacak Adet:", quantity_spin);
    auto* preview = new QPushButton("Barkodları Oluştur / Önizle", settings);
    preview->setDefault(true);
    preview->setAutoDefault(true);
    form->addRow(preview);
    layout->addWidget(settings);

    layout->addWidget(new QLabel("Oluşturulacak Barkodlar:", this));
    list_widget = new QListWidget(this);
    layout->addWidget(list_widget, 1);

    auto* buttons = new QHBoxLayout();
    auto* save = new QPushButton(QIcon::fromTheme("document-save"), "Etiketleri Kaydet (PDF)", this);
    auto* print = new QPushButton(QIcon::fromTheme("document-print"), "Barkodları Bas (Otomatik)", this);
    print->setStyleSheet("background-color: #D32F2F; color: white; font-weight: bold; padding: 10px;");
    auto* close = new QPushButton("Kapat", this);
    for (QPushButton* b : {save, print, close}) {
        // In a dialog a push button is auto-default and would take over Enter on gaining focus.
        // Switching this off leaves the preview as the default button.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    // An exception must not leave a slot and travel through Qt's event loop, so each of the three
    // working buttons runs inside this wrapper. The connections below capture it by copy, because
    // the local ends with _init_ui.
    const auto guarded = [this](const char* name, const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception& e) {
            config::logger().exception(std::string("Bulk label handler failed (") + name + "): " + e.what(), e);
            app_prompter().critical(this, "Hata", e.what());
        }
    };
    connect(preview, &QPushButton::clicked, this, [=, this] { guarded("generate_preview", [this] { generate_preview(); }); });
    connect(save, &QPushButton::clicked, this, [=, this] { guarded("print_labels", [this] { print_labels(false); }); });
    connect(print, &QPushButton::clicked, this, [=, this] { guarded("print_labels", [this] { print_labels(true); }); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the combo's or the quantity's text field reaches the
    // dialog's default button, the preview.
}

void BulkBarcodeDialog::generate_preview() {
    // In an editable combo the current index stays on the last chosen item while the user types.
    // Data is therefore taken only if the text still equals that item's text; otherwise typing
    // another name after choosing a product would create codes with the chosen product's prefix.
    const QVariant data = product_combo->currentIndex() >= 0 &&
                                  product_combo->currentText() == product_combo->itemText(product_combo->currentIndex())
                              ? product_combo->currentData()
                              : QVariant();
    const std::string prefix = data.isValid() ? data.toString().toStdString() : std::string();
    if (prefix.empty()) {
        app_prompter().warning(this, "Uyarı", "Lütfen barkodu tanımlı bir ürün seçin.");
        return;
    }
    // The codes are generated before the list is cleared, so if this raises, the former preview
    // stays.
    const std::vector<std::string> codes = stock_manager_.generate_bulk_barcodes(prefix, quantity_spin->value());
    list_widget->clear();
    for (const std::string& c : codes) list_widget->addItem(q(c));
}

std::string BulkBarcodeDialog::auto_print_folder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // The runtime folder can be missing, for example without a login session on Linux; the user's
    // cache folder then takes its place.
    if (base.isEmpty()) base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    const std::string folder = QDir(base).filePath("varnek-labels").toStdString();
    QDir().mkpath(q(folder));
    // Readable and writable by the user alone, whatever was there before.
    ::chmod(folder.c_str(), 0700);
    return folder;
}

void BulkBarcodeDialog::print_labels(bool auto_print) {
    if (list_widget->count() == 0) generate_preview();
    // Still empty means that the preview found no product, and has warned about it, or got no
    // codes; there is nothing to print.
    if (list_widget->count() == 0) return;
    // Tested before a path is asked for, so the user does not choose a file that cannot be
    // written.
    if (!stock::HAS_BARCODE_PDF()) {
        app_prompter().critical(this, "Hata",
                                "Barkod etiketleri için PDF kütüphanesi bulunamadı.\n"
                                "Programı PDF ve Code 128 desteğiyle yeniden kurun.");
        return;
    }
    std::string path;
    const QDateTime at = now();
    if (auto_print) {
        // The time goes into the name to the second: a print at 14:05:09 gives
        // AutoPrint_Barkod_140509.pdf. The suggested name for saving stops at the minute, as the
        // user can still change it.
        path = QDir(q(auto_print_folder())).filePath("AutoPrint_Barkod_" + at.toString("HHmmss") + ".pdf").toStdString();
    } else {
        path = app_save_dialog().get_save_file_name(this, "Etiketleri Kaydet",
                                                    "Barkodlar_" + at.toString("HHmm").toStdString() + ".pdf",
                                                    "PDF (*.pdf)");
        // An empty path means that the save dialog was cancelled.
        if (path.empty()) return;
    }
    try {
        // The product text ends before the prefix in brackets, and 15 characters of it go on each
        // label: "22 Ayar Burma Bilezik (BB)" gives "22 Ayar Burma B".
        const std::string header = first_characters(product_text(product_combo), 15);
        std::vector<documents::BarcodeLabel> labels;
        for (int i = 0; i < list_widget->count(); ++i)
            labels.push_back({header, list_widget->item(i)->text().toStdString()});
        std::string pdf = documents::barcode_labels_pdf(labels);
        // Only the automatic copy gets the script that prints on opening; a file the user saves
        // must not start printing each time it is opened.
        if (auto_print) pdf = documents::with_open_action_script(pdf, documents::PRINT_ON_OPEN_SCRIPT);
        // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
        // leaves an older file of that name as it was. A short write counts as a failure too.
        QSaveFile file(q(path));
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(pdf.data(), static_cast<qint64>(pdf.size())) != static_cast<qint64>(pdf.size()) ||
            !file.commit())
            throw documents::PdfError(path + ": " + file.errorString().toStdString());
        // Opening has to wait for the commit, because until then the finished file is not at this
        // path.
        documents::app_file_opener().open(path);
        if (auto_print)
            _delayed_ctrl_p();
        else
            app_prompter().information(this, "Başarılı", "Etiketler PDF olarak kaydedildi.");
    } catch (const std::exception& e) {
        config::logger().error(std::string("Yazdırma hatası: ") + e.what());
        app_prompter().critical(this, "Hata", std::string("İşlem başarısız: ") + e.what());
    }
}

void BulkBarcodeDialog::_delayed_ctrl_p() {
    // Without a key chord sender the print script of the opened file is
    // what prints; nothing is ever typed into another program's window.
    if (!stock::HAS_KEYBOARD_AUTOMATION()) return;
}

}  // namespace varnek::ui
