/*
 * Holds the built-in tables of themes, permission keys and currencies, and builds the address of
 * the rates document from a setting. Each table is a function-local static, built on the first
 * call and then shared as a const reference, so it does not depend on the start-up order of other
 * static objects and its elements keep their addresses. Theme look-ups are plain linear scans over
 * small lists. The address depends on the settings file, so it is built anew on each call.
 */
#include "core/config/constants.h"

#include "core/config/app_config.h"
#include "core/text.h"

namespace varnek::config {

// The match is exact and case-sensitive. Themes made by basic() lack background_alt, tertiary and
// border, so those roles give an empty string for them, and callers must be ready for that.
std::string Theme::colour(const std::string& role) const {
    for (const auto& [r, c] : colours)
        if (r == role) return c;
    return "";
}

namespace {

// The seven roles every theme has, in their usual order.
ColourMap basic(const char* primary, const char* secondary, const char* background, const char* text_dark,
                const char* text_light, const char* danger, const char* warning) {
    // The seven parameters have the same type, so swapped arguments would still compile; the pairs
    // here fix which colour each position stands for.
    return {{"primary", primary},     {"secondary", secondary}, {"background", background},
            {"text_dark", text_dark}, {"text_light", text_light}, {"danger", danger},
            {"warning", warning}};
}

}  // namespace

const std::vector<Theme>& APP_THEMES() {
    // The calls to basic() give seven roles each; Modern Dark Gold is listed by hand because it
    // has ten. find_app_theme returns the first match, so names must stay distinct.
    static const std::vector<Theme> kThemes = {
        {"Green Harmony", basic("#285430", "#5F8D4E", "#F1F8E9", "#000000", "#FFFFFF", "#D32F2F", "#FFC107")},
        {"Modern Dark Gold",
         {{"primary", "#D4AF37"},
          {"secondary", "#4F4F4F"},
          {"background", "#212121"},
          {"background_alt", "#333333"},
          {"text_dark", "#FFFFFF"},
          {"text_light", "#FFFFFF"},
          {"tertiary", "#6E6E6E"},
          {"border", "#555555"},
          {"danger", "#CF6679"},
          {"warning", "#FFCA28"}}},
        {"Ocean Blue", basic("#0D47A1", "#1976D2", "#E3F2FD", "#000000", "#FFFFFF", "#D32F2F", "#FFC107")},
        {"Royal Purple", basic("#4A148C", "#7B1FA2", "#F3E5F5", "#000000", "#FFFFFF", "#D32F2F", "#FFC107")},
        {"Ruby Red", basic("#B71C1C", "#D32F2F", "#FFEBEE", "#000000", "#FFFFFF", "#B71C1C", "#FFC107")},
        {"Sunset Orange", basic("#E65100", "#F57C00", "#FFF3E0", "#000000", "#FFFFFF", "#D32F2F", "#E65100")},
        {"Golden Sun", basic("#F57F17", "#FBC02D", "#FFFDE7", "#000000", "#000000", "#D32F2F", "#F57F17")},
        {"Classic Dark", basic("#212121", "#424242", "#303030", "#FFFFFF", "#FFFFFF", "#E53935", "#FFB300")},
    };
    return kThemes;
}

// The pointer leads into the static table, so it stays valid until the program ends and must not
// be deleted.
const Theme* find_app_theme(const std::string& name) {
    for (const auto& t : APP_THEMES())
        if (t.name == name) return &t;
    return nullptr;
}

const std::vector<PermissionCategory>& SUB_TAB_PERMISSIONS() {
    static const std::vector<PermissionCategory> kPermissions = {
        {"cat_shopping",
         {{"perm_product_purchase", "Altın Alış"},
          {"perm_product_sale", "Altın Satış"},
          {"perm_scrap_purchase", "Hurda Alış"},
          {"perm_scrap_sale", "Hurda Satış"},
          {"perm_ziynet_purchase", "Ziynet Alış"},
          {"perm_ziynet_sale", "Ziynet Satış"}}},
        {"cat_finance",
         {{"perm_add_income", "Gelir Ekle"},
          {"perm_add_expense", "Gider Ekle"},
          {"perm_transfer", "Hesaplar Arası Transfer"},
          {"perm_scheduled", "Vadeli İşlemler"},
          {"perm_cash_view", "Nakit Kasalar (Görüntüleme)"},
          {"perm_card_view", "Kart Hesapları (Görüntüleme)"},
          {"perm_exchange", "Döviz İşlemleri"}}},
        {"cat_stocks",
         {{"perm_stock_product", "Altın Stoğu"},
          {"perm_def_product", "Altın Tanımlama"},
          {"perm_stock_scrap", "Hurda Stoğu"},
          {"perm_def_scrap", "Hurda Tanımlama"},
          {"perm_stock_ziynet", "Ziynet Stoğu"},
          {"perm_def_ziynet", "Ziynet Tanımlama"},
          {"perm_depots", "Depolar (Yönetim & Özet)"}}},
        {"cat_crm",
         {{"perm_accounts", "Cari Hesaplar (Borç/Alacak)"},
          {"perm_contacts", "Müşteri Yönetimi (Kişi Ekle/Sil)"}}},
        {"cat_services", {{"perm_repair", "Tamir Takip"}, {"perm_services", "Hizmetler (Diğer)"}}},
        {"cat_tools",
         {{"perm_reports", "Raporlama"},
          {"perm_agenda", "Ajanda"},
          {"perm_search", "Arama / Barkod Sorgu"},
          {"perm_calculator", "Hesap Makinesi"},
          {"perm_zakat", "Zekat Hesaplama (Mağaza)"},
          {"perm_zakat_guest", "Zekat Hesaplama (Müşteri)"}}},
    };
    return kPermissions;
}

const std::vector<std::string>& SUPPORTED_CURRENCIES() {
    static const std::vector<std::string> kCurrencies = {"TRY", "USD", "EUR", "GBP"};
    return kCurrencies;
}

std::string ZOZEZAZU_API_URL() {
    std::string host = text::strip(get_global_setting("rates_host", Value(DEFAULT_RATES_HOST)).to_text());
    // A setting made of blanks strips to nothing and would leave an address without a host, so the
    // built-in host takes its place. The setting must be a bare host name, since scheme and path
    // are added around it.
    if (host.empty()) host = DEFAULT_RATES_HOST;
    return "https://" + host + RATES_DOCUMENT_PATH;
}

}  // namespace varnek::config
