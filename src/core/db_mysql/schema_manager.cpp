#include "core/db_mysql/schema_manager.h"

#include <exception>

#include "core/db_adapters/base_db_adapter.h"
#include "core/db_mysql/random_id.h"
#include "core/logging.h"

namespace varnek::db {

namespace {

const Logger& log() {
    static const Logger logger = get_logger("core.db_mysql");
    return logger;
}

// Runs one step whose failure must not stop the ones after it.
template <typename F>
void guarded(F&& step) {
    try {
        step();
    } catch (...) {
    }
}

// Columns that older databases lack, in the order they are added.
struct ColumnAddition {
    const char* table;
    const char* column;
    const char* definition;
};

constexpr ColumnAddition kColumnAdditions[] = {
    {"profiles", "updated_at", "DATETIME DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP"},
    {"product_definitions", "workmanship_fee", "DECIMAL(19, 4) DEFAULT 0"},
    {"product_definitions", "workmanship_currency", "VARCHAR(10) DEFAULT 'TRY'"},
    {"product_definitions", "purchase_currency", "VARCHAR(10) DEFAULT 'TRY'"},
    {"product_definitions", "sale_currency", "VARCHAR(10) DEFAULT 'TRY'"},
    {"stock_items", "stock_type", "VARCHAR(20) DEFAULT 'Product'"},
};

constexpr const char* kBackfillProfileUpdatedAt =
    "UPDATE profiles\n"
    "SET updated_at = COALESCE(updated_at, created_at, NOW())\n"
    "WHERE updated_at IS NULL";

// A stock row takes the kind of the live product definition of its
// profile that carries its name. A row whose own kind defines that name
// keeps its kind: gold and scrap may share a name, and without that test
// such a row would change kind at every start. A row that would meet a row
// of the same key in the other kind is left as it is (IGNORE) rather than
// failing the whole back-fill.
constexpr const char* kRealignStockType =
    "UPDATE IGNORE stock_items si\n"
    "JOIN product_definitions pd\n"
    "ON pd.profile_id = si.profile_id\n"
    "AND pd.name = si.item_type_name\n"
    "AND pd.is_deleted = 0\n"
    "SET si.stock_type = pd.stock_type\n"
    "WHERE si.profile_id IS NOT NULL\n"
    "AND (si.stock_type IS NULL OR si.stock_type = '' OR si.stock_type <> pd.stock_type)\n"
    "AND NOT EXISTS (SELECT 1 FROM product_definitions own WHERE own.profile_id = si.profile_id\n"
    "AND own.name = si.item_type_name AND own.is_deleted = 0 AND own.stock_type = si.stock_type)";

}  // namespace

SchemaManager::SchemaManager(BaseDBAdapter& db) : SchemaManager(db, schema_tables()) {}

SchemaManager::SchemaManager(BaseDBAdapter& db, std::vector<TableDefinition> tables)
    : db_(db), tables_(std::move(tables)) {}

void SchemaManager::init_schema() {
    create_tables();
    run_migrations();
}

void SchemaManager::create_tables() {
    log().info("Veritabanı şeması kontrol ediliyor...");
    // One scope, so the foreign-key switch acts on the connection that
    // runs the statements and is switched back on before it is returned.
    db_.transaction_scope([this](Cursor& cursor) {
        guarded([&] { cursor.execute("SET FOREIGN_KEY_CHECKS=0"); });
        for (std::size_t i = 0; i < tables_.size(); ++i) {
            const bool is_agenda = i + 1 == tables_.size();
            try {
                cursor.execute(create_table_statement(tables_[i]));
            } catch (const std::exception& e) {
                if (!is_agenda) log().warning(std::string("Tablo oluşturma uyarısı: ") + e.what());
            } catch (...) {
                if (!is_agenda) log().warning("Tablo oluşturma uyarısı: unknown error");
            }
        }
        guarded([&] { cursor.execute("SET FOREIGN_KEY_CHECKS=1"); });
    });
    log().info("Şema yapılandırması tamamlandı.");
}

void SchemaManager::alter_silently(const std::string& sql) {
    guarded([&] {
        db_.get_connection([&](Connection& conn) {
            auto cursor = conn.cursor();
            cursor->execute(sql);
            cursor->close();
            conn.commit();
        });
    });
}

void SchemaManager::_ensure_column_exists(const std::string& table_name, const std::string& column_name,
                                         const std::string& definition) {
    // No look-up first: the server refuses a column that exists, and that
    // refusal is dropped like any other error.
    alter_silently("ALTER TABLE " + table_name + " ADD COLUMN " + column_name + " " + definition);
}

void SchemaManager::run_migrations() {
    // Products no longer carry a tax rate of their own.
    alter_silently("ALTER TABLE product_definitions DROP COLUMN vat_rate");
    guarded([&] { db_.invalidate_table_columns_cache("product_definitions"); });
    guarded([&] {
        db_.execute_non_query("DELETE FROM app_settings WHERE setting_key IN ('default_vat_rate', 'vat_mode')");
    });

    for (const auto& c : kColumnAdditions) _ensure_column_exists(c.table, c.column, c.definition);

    // The depot index now holds the soft-delete flag under a new name.
    alter_silently("ALTER TABLE stock_items DROP INDEX idx_stock_profile_type_depot");
    // The stock row key now holds the kind, so gold and scrap of one name,
    // cost and depot are rows of their own. The new key comes first: the
    // profile's foreign key needs an index on profile_id at every moment.
    alter_silently("ALTER TABLE stock_items ADD UNIQUE KEY idx_unique_stock_kind (profile_id, depot_id, "
                   "item_type_name, stock_type, purchase_price_base, unique_barcode)");
    alter_silently("ALTER TABLE stock_items DROP INDEX idx_unique_stock");
    // Tables made before the lookup indexes get them now; an index that
    // exists is refused by its name and left as it is.
    for (const auto& index : lookup_indexes()) {
        alter_silently("ALTER TABLE " + std::string(index.table) + " ADD INDEX " + std::string(index.name) +
                       " (" + std::string(index.columns) + ")");
    }

    guarded([&] { db_.invalidate_table_columns_cache("product_definitions"); });
    guarded([&] { db_.invalidate_table_columns_cache("stock_items"); });

    // Both back-fills or neither.
    guarded([&] {
        db_.transaction_scope([](Cursor& cursor) {
            cursor.execute(kBackfillProfileUpdatedAt);
            cursor.execute(kRealignStockType);
        });
    });

    guarded([&] {
        if (!db_.fetch_one("SELECT device_id FROM sync_state LIMIT 1")) {
            db_.execute_non_query("INSERT INTO sync_state (last_pulled_event_id, device_id) VALUES (%s, %s)",
                                  {Value(0), Value(new_uuid4())});
        }
    });
}

}  // namespace varnek::db
