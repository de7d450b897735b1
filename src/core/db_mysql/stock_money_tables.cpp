// The stock ledger (depots, categories, products, stock rows, barcode
// history, movement log) and the money ledger (accounts, transactions,
// scheduled transactions).

#include "core/db_mysql/schema_tables.h"

namespace varnek::db::tables {

// The shared header has to be included first: its extern declaration gives this constexpr object
// external linkage, which a namespace-scope constant lacks by default, so schema_tables() can link
// to it. The body ends without a comma because create_table_statement puts one before each index
// it appends. A depot row blocks the removal of its profile even when is_deleted is set.
constexpr TableDefinition depots{"depots", R"(
    id CHAR(36) PRIMARY KEY,
    profile_id CHAR(36),
    name VARCHAR(100),
    is_deleted TINYINT(1) DEFAULT 0,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    updated_at DATETIME DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,
    CONSTRAINT fk_depots_profiles FOREIGN KEY (profile_id) REFERENCES profiles(id) ON DELETE RESTRICT)"};

// Categories vanish with their profile instead of blocking its removal. With no is_deleted column,
// removing one is a real delete, and a product's category_id, which has no foreign key, keeps the
// old id.
constexpr TableDefinition categories{"categories", R"(
    id CHAR(36) PRIMARY KEY,
    profile_id CHAR(36),
    name VARCHAR(100),
    CONSTRAINT fk_cats_profiles FOREIGN KEY (profile_id) REFERENCES profiles(id) ON DELETE CASCADE)"};

// DECIMAL(19, 4) leaves 15 digits before the point. The currency defaults apply when an insert
// omits the column; an explicit NULL stays NULL.
constexpr TableDefinition product_definitions{"product_definitions", R"(
    id CHAR(36) PRIMARY KEY,
    profile_id CHAR(36),
    stock_type VARCHAR(20),
    name VARCHAR(150),
    category_id CHAR(36),
    barcode_header VARCHAR(50),
    karat_purity VARCHAR(50),
    workmanship_fee DECIMAL(19, 4) DEFAULT 0,
    workmanship_currency VARCHAR(10) DEFAULT 'TRY',
    default_purchase_price DECIMAL(19, 4) DEFAULT 0,
    default_sale_price DECIMAL(19, 4) DEFAULT 0,
    purchase_currency VARCHAR(10) DEFAULT 'TRY',
    sale_currency VARCHAR(10) DEFAULT 'TRY',
    default_weight_gr DECIMAL(19, 4) DEFAULT 0,
    is_active TINYINT(1) DEFAULT 1,
    is_deleted TINYINT(1) DEFAULT 0,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    updated_at DATETIME DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,
    CONSTRAINT fk_products_profiles FOREIGN KEY (profile_id) REFERENCES profiles(id) ON DELETE RESTRICT)"};

// The purchase price is part of the unique key, so the same item bought at 100 and at 105 takes
// two rows. The server treats NULLs in a unique key as distinct, so rows with a NULL depot or
// barcode never collide. is_deleted is not in the key: a row flagged deleted still occupies its
// combination.
constexpr TableDefinition stock_items{"stock_items", R"(
    id CHAR(36) PRIMARY KEY,
    profile_id CHAR(36),
    depot_id CHAR(36),
    stock_type VARCHAR(20) DEFAULT 'Product',
    item_type_name VARCHAR(150),
    quantity DECIMAL(19, 4) DEFAULT 0,
    quantity_gr DECIMAL(19, 4) DEFAULT 0,
    purchase_price_base DECIMAL(19, 4) DEFAULT 0,
    unique_barcode VARCHAR(100),
    is_deleted TINYINT(1) DEFAULT 0,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    updated_at DATETIME DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,
    CONSTRAINT fk_stock_profiles FOREIGN KEY (profile_id) REFERENCES profiles(id) ON DELETE RESTRICT,
    UNIQUE KEY idx_unique_stock_kind (profile_id, depot_id, item_type_name, stock_type, purchase_price_base,
        unique_barcode))"};

// One row carries both the purchase and the sale of a piece. The server moves updated_at when a
// column value changes, which is what the profile_id, updated_at lookup index relies on. Barcodes
// are not unique here.
constexpr TableDefinition barcode_history{"barcode_history", R"(
    id CHAR(36) PRIMARY KEY,
    profile_id CHAR(36),
    barcode VARCHAR(100),
    product_type VARCHAR(100),
    gram DECIMAL(19, 4) DEFAULT 0,
    karat VARCHAR(50),
    buy_date DATETIME,
    buy_from VARCHAR(150),
    buy_price DECIMAL(19, 4) DEFAULT 0,
    buy_method VARCHAR(50),
    is_sold TINYINT(1) DEFAULT 0,
    sell_date DATETIME,
    sell_to VARCHAR(150),
    sell_price DECIMAL(19, 4) DEFAULT 0,
    sell_method VARCHAR(50),
    movements_json LONGTEXT,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    updated_at DATETIME DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,
    CONSTRAINT fk_barcode_profiles FOREIGN KEY (profile_id) REFERENCES profiles(id) ON DELETE RESTRICT)"};

// The writer supplies date, which is NULL if omitted, while created_at is the server's insertion
// time. Names are stored as text, so a line stays readable after its stock row changes.
constexpr TableDefinition stock_movements{"stock_movements", R"(
    id CHAR(36) PRIMARY KEY,
    profile_id CHAR(36),
    date DATETIME,
    item_type VARCHAR(50),
    product_name VARCHAR(150),
    operation_type VARCHAR(50),
    quantity DECIMAL(19, 4),
    source VARCHAR(100),
    destination VARCHAR(100),
    description TEXT,
    user VARCHAR(100),
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    CONSTRAINT fk_moves_profiles FOREIGN KEY (profile_id) REFERENCES profiles(id) ON DELETE CASCADE)"};

// No balance is stored here. This table must be created before financial_transactions, whose
// foreign key names it.
constexpr TableDefinition financial_accounts{"financial_accounts", R"(
    id CHAR(36) PRIMARY KEY,
    profile_id CHAR(36),
    name VARCHAR(100),
    type VARCHAR(20),
    is_deleted TINYINT(1) DEFAULT 0,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    updated_at DATETIME DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,
    CONSTRAINT fk_accounts_profiles FOREIGN KEY (profile_id) REFERENCES profiles(id) ON DELETE RESTRICT)"};

// An account with transactions cannot be removed, even if they are all flagged deleted. The lookup
// indexes that start with account_id also give the account foreign key the index it needs.
// transaction_date has no time of day, so order within a day has to come from created_at.
constexpr TableDefinition financial_transactions{"financial_transactions", R"(
    id CHAR(36) PRIMARY KEY,
    profile_id CHAR(36),
    account_id CHAR(36),
    transaction_date DATE,
    transaction_type VARCHAR(20),
    amount DECIMAL(19, 4) DEFAULT 0,
    currency VARCHAR(10),
    base_amount DECIMAL(19, 4) DEFAULT 0,
    description TEXT,
    related_person_id CHAR(36),
    related_record_id CHAR(36),
    is_deleted TINYINT(1) DEFAULT 0,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    updated_at DATETIME DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,
    CONSTRAINT fk_trans_profiles FOREIGN KEY (profile_id) REFERENCES profiles(id) ON DELETE RESTRICT,
    CONSTRAINT fk_trans_accounts FOREIGN KEY (account_id) REFERENCES financial_accounts(id) ON DELETE RESTRICT)"};

// The person is held by name, not id, so a rename elsewhere does not reach these rows. A plan
// inserted without a status starts as 'Pending'.
constexpr TableDefinition scheduled_transactions{"scheduled_transactions", R"(
    id CHAR(36) PRIMARY KEY,
    profile_id CHAR(36),
    due_date DATE,
    transaction_type VARCHAR(20),
    amount DECIMAL(19, 4) DEFAULT 0,
    currency VARCHAR(10),
    description TEXT,
    target VARCHAR(100),
    person_full_name VARCHAR(150),
    status VARCHAR(20) DEFAULT 'Pending',
    is_deleted TINYINT(1) DEFAULT 0,
    created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
    updated_at DATETIME DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,
    CONSTRAINT fk_st_profiles FOREIGN KEY (profile_id) REFERENCES profiles(id) ON DELETE RESTRICT)"};

}  // namespace varnek::db::tables
