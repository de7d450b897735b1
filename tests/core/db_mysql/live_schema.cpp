/*
 * Turns what INFORMATION_SCHEMA says about one schema into a map from table name to plain texts,
 * so that two layouts can be compared by string equality. The queries run one after another into
 * the same map: tables and columns first, then foreign keys, indexes and checks as entries of the
 * keys set. Foreign keys must be read before indexes, because their names decide which indexes are
 * left out.
 */
#include "live_schema.h"

#include "core/db_adapters/base_db_adapter.h"
#include "core/text.h"

namespace varnek::test {

namespace {

std::string text_of(const Row& row, const char* column) { return row.get(column).to_text(); }

// Builds one text per column, so a changed type, default or nullability shows as a changed string:
// a nullable VARCHAR(5) called note with default 'a' gives "note varchar(5) default 'a'".
std::string column_text(const Row& r) {
    std::string out = text_of(r, "COLUMN_NAME") + " " + text_of(r, "COLUMN_TYPE");
    if (text_of(r, "IS_NULLABLE") == "NO") out += " not null";
    // MariaDB reports the default as expression text. A nullable column without one reads as the
    // bare word NULL, which is dropped here, while string literals keep their quotes.
    const Value& def = r.get("COLUMN_DEFAULT");
    if (!def.is_null() && def.to_text() != "NULL")
        out += " default " + (def.to_text() == "current_timestamp()" ? std::string("now") : def.to_text());
    const std::string extra = text::lower_ascii(text_of(r, "EXTRA"));
    if (extra.find("auto_increment") != std::string::npos) out += " auto_increment";
    if (extra.find("on update current_timestamp") != std::string::npos) out += " on update now";
    return out;
}

}  // namespace

std::map<std::string, LiveTable> read_live_schema(db::BaseDBAdapter& db, const std::string& schema) {
    std::map<std::string, LiveTable> out;
    for (const auto& r : db.fetch_all("SELECT TABLE_NAME, ENGINE, TABLE_COLLATION FROM INFORMATION_SCHEMA.TABLES "
                                      "WHERE TABLE_SCHEMA = %s",
                                      {schema})) {
        auto& t = out[text_of(r, "TABLE_NAME")];
        t.engine = text_of(r, "ENGINE");
        t.collation = text_of(r, "TABLE_COLLATION");
    }
    for (const auto& r : db.fetch_all("SELECT TABLE_NAME, COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, COLUMN_DEFAULT, EXTRA "
                                      "FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = %s "
                                      "ORDER BY TABLE_NAME, ORDINAL_POSITION",
                                      {schema}))
        out[text_of(r, "TABLE_NAME")].columns.push_back(column_text(r));

    // Foreign keys: "FK name (cols) table(cols) RULE".
    std::map<std::pair<std::string, std::string>, std::pair<std::vector<std::string>, std::vector<std::string>>> fk_cols;
    for (const auto& r : db.fetch_all("SELECT TABLE_NAME, CONSTRAINT_NAME, COLUMN_NAME, REFERENCED_COLUMN_NAME "
                                      "FROM INFORMATION_SCHEMA.KEY_COLUMN_USAGE "
                                      "WHERE TABLE_SCHEMA = %s AND REFERENCED_TABLE_NAME IS NOT NULL "
                                      "ORDER BY TABLE_NAME, CONSTRAINT_NAME, ORDINAL_POSITION",
                                      {schema})) {
        // The ordinal order of the query keeps both lists parallel, so the n-th local column pairs
        // with the n-th referenced one in a composite key.
        auto& cols = fk_cols[{text_of(r, "TABLE_NAME"), text_of(r, "CONSTRAINT_NAME")}];
        cols.first.push_back(text_of(r, "COLUMN_NAME"));
        cols.second.push_back(text_of(r, "REFERENCED_COLUMN_NAME"));
    }
    std::map<std::string, std::set<std::string>> fk_names;
    for (const auto& r : db.fetch_all("SELECT TABLE_NAME, CONSTRAINT_NAME, REFERENCED_TABLE_NAME, DELETE_RULE "
                                      "FROM INFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = %s",
                                      {schema})) {
        const std::string table = text_of(r, "TABLE_NAME"), name = text_of(r, "CONSTRAINT_NAME");
        const auto& cols = fk_cols[{table, name}];
        // The delete rule comes from this view and the columns from the one before, giving for
        // example "FK fk_settings_profiles (profile_id) profiles(id) CASCADE".
        out[table].keys.insert("FK " + name + " (" + text::join(cols.first, ", ") + ") " +
                               text_of(r, "REFERENCED_TABLE_NAME") + "(" + text::join(cols.second, ", ") + ") " +
                               text_of(r, "DELETE_RULE"));
        fk_names[table].insert(name);
    }

    // Indexes, without those the server made by itself for a foreign key.
    std::map<std::pair<std::string, std::string>, std::pair<bool, std::vector<std::string>>> indexes;
    for (const auto& r : db.fetch_all("SELECT TABLE_NAME, INDEX_NAME, NON_UNIQUE, COLUMN_NAME "
                                      "FROM INFORMATION_SCHEMA.STATISTICS WHERE TABLE_SCHEMA = %s "
                                      "ORDER BY TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX",
                                      {schema})) {
        auto& idx = indexes[{text_of(r, "TABLE_NAME"), text_of(r, "INDEX_NAME")}];
        // There is one row per indexed column and each repeats the index's flag, so setting it
        // again changes nothing.
        idx.first = text_of(r, "NON_UNIQUE") == "0";
        idx.second.push_back(text_of(r, "COLUMN_NAME"));
    }
    // InnoDB names the index it adds for a foreign key after the constraint, so a plain index with
    // such a name is skipped. Primary and unique keys are tested first and are listed whatever
    // their name.
    for (const auto& [key, idx] : indexes) {
        const auto& [table, name] = key;
        const std::string cols = "(" + text::join(idx.second, ", ") + ")";
        if (name == "PRIMARY") out[table].keys.insert("PRIMARY " + cols);
        else if (idx.first) out[table].keys.insert("UNIQUE " + name + " " + cols);
        else if (!fk_names[table].count(name)) out[table].keys.insert("INDEX " + name + " " + cols);
    }

    for (const auto& r : db.fetch_all("SELECT TABLE_NAME, CONSTRAINT_NAME, CHECK_CLAUSE "
                                      "FROM INFORMATION_SCHEMA.CHECK_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = %s",
                                      {schema}))
        out[text_of(r, "TABLE_NAME")].keys.insert("CHECK " + text_of(r, "CONSTRAINT_NAME") + " " +
                                                  text_of(r, "CHECK_CLAUSE"));
    return out;
}

}  // namespace varnek::test
