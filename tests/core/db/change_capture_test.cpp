// Change capture: the derived record id, the table-name check, the payload
// encoding, the per-thread replay flag, and the event writers and snapshot
// reads against the real server.

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "core/db/change_capture.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/tenant_manager.h"
#include "db_fixture.h"

namespace varnek::db {
namespace {

// Profile and key are trimmed and lower-cased before the id is derived, so spelling variants of
// one setting share a record id. The literal pins the derivation itself: any change to it would
// give an already known setting a different id.
TEST(SettingRecordId, KnownValueAndNormalisation) {
    EXPECT_EQ(setting_record_id("p", "k"), "ba8f5233-ca50-972c-a01e-5023a4a847d8");
    EXPECT_EQ(setting_record_id("  P ", "K\t"), setting_record_id("p", "k"));
    EXPECT_EQ(setting_record_id("", ""), setting_record_id("  ", " "));
    // Unicode case mapping, not the Turkish one: "İ" lower-cases to "i̇".
    EXPECT_EQ(setting_record_id("ŞUBE", "k"), setting_record_id("şube", "k"));
    // Two empty parts are accepted and still give a full id of 36 characters with hyphens in the
    // UUID positions.
    const std::string id = setting_record_id("", "");
    ASSERT_EQ(id.size(), 36u);
    for (std::size_t pos : {8u, 13u, 18u, 23u}) EXPECT_EQ(id[pos], '-');
    // The "agenda:" prefix is part of the key, which keeps an agenda note apart from a setting
    // with the same key.
    EXPECT_NE(setting_record_id("p", "agenda:k"), setting_record_id("p", "k"));
}

// A table name cannot be bound as a statement parameter, so it has to pass this check first.
// Letters outside ASCII, digits and underscores pass, but underscores alone do not: "___" is
// refused just as the empty name is.
TEST(SafeIdentifier, Cases) {
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {{"stock_items", true}, {"app_settings", true}, {"şube_notları", true}, {"t1", true},
                 {"", false},           {"___", false},         {"a b", false},         {"a`b", false},
                 {"a.b", false},        {"a-b", false},         {"a;b", false},         {"a'b", false}};
    for (const auto& c : cases) EXPECT_EQ(_is_safe_identifier(c.name), c.safe) << c.name;
}

TEST(SyncJson, EncodesRowValues) {
    Map row{{"amount", DecimalText{"12.5000"}},
            {"at", *DateTime::from_parts(2024, 3, 1, 14, 5, 9)},
            {"at_us", *DateTime::from_parts(2024, 3, 1, 14, 5, 9, 120)},
            {"day", Date{2024, 3, 1}},
            {"name", "Işık"},
            {"n", 3},
            {"f", 2.0},
            {"none", Value()},
            {"ok", true},
            {"list", List{1, "ç"}}};
    // The exact text fixes key order, the space after each comma and colon, and unescaped letters.
    // A decimal becomes a quoted string so that "12.5000" keeps its zeros, 2.0 keeps its point,
    // and a time shows its fraction when there is one: 120 microseconds give ".000120".
    EXPECT_EQ(sync_json_encode(row),
              "{\"amount\": \"12.5000\", \"at\": \"2024-03-01T14:05:09\", \"at_us\": \"2024-03-01T14:05:09.000120\", "
              "\"day\": \"2024-03-01\", \"name\": \"Işık\", \"n\": 3, \"f\": 2.0, \"none\": null, \"ok\": true, "
              "\"list\": [1, \"ç\"]}");
    // Bytes have no form in this encoding and throw instead of being converted. The next check
    // puts them two lists deep, so the refusal has to hold at any level the encoder descends to.
    EXPECT_THROW(sync_json_encode(Map{{"blob", Bytes{"\x01\x02"}}}), InvalidValueError);
    EXPECT_THROW(sync_json_encode(List{List{Bytes{"x"}}}), InvalidValueError);
}

TEST(ReplayFlag, NestsRestoresOnErrorAndIsPerThread) {
    EXPECT_FALSE(is_sync_replay_mode());
    {
        SyncReplayScope outer;
        EXPECT_TRUE(is_sync_replay_mode());
        {
            // A scope can also switch the flag off. Its end puts back the value it found, here
            // true, instead of simply clearing the flag.
            SyncReplayScope inner(false);
            EXPECT_FALSE(is_sync_replay_mode());
        }
        EXPECT_TRUE(is_sync_replay_mode());
        // Starting from true makes the later check meaningful: it passes only if the new thread
        // really read false. The join comes before the read, so the two threads do not race on the
        // variable.
        bool other_thread = true;
        std::thread([&] { other_thread = is_sync_replay_mode(); }).join();
        EXPECT_FALSE(other_thread);
    }
    EXPECT_FALSE(is_sync_replay_mode());
    // The scope is left by stack unwinding here, so the flag has to be restored by its destructor
    // and not by code at the end of the block.
    EXPECT_THROW(
        {
            SyncReplayScope scope;
            throw std::runtime_error("boom");
        },
        std::runtime_error);
    EXPECT_FALSE(is_sync_replay_mode());
}

TEST(ProfileSync, FollowsTheCloudAccountRecord) {
    test::set_profile_sync(false);
    EXPECT_FALSE(_is_profile_sync_enabled());
    test::set_profile_sync(true);
    EXPECT_TRUE(_is_profile_sync_enabled());
    test::set_profile_sync(false);
    // A manager whose account file does not exist answers false and does not throw.
    EXPECT_FALSE(TenantManager("/nonexistent/dir/cloud_account.json").is_profile_sync_enabled());
}

TEST(ProfileSync, AskedOncePerOperation) {
    test::set_profile_sync(false);
    {
        SyncCheckScope operation;
        // This first question settles the answer for the whole scope. Without that, a switch half
        // way could leave one operation with some of its changes captured and others not.
        EXPECT_FALSE(change_events_enabled());
        test::set_profile_sync(true);  // appears half way: the operation keeps its answer
        EXPECT_FALSE(change_events_enabled());
        {
            SyncCheckScope inner;  // a nested operation is part of the outer one
            EXPECT_FALSE(change_events_enabled());
        }
        // The end of the inner scope must not drop the answer held by the outer one, or this call
        // would ask again and get true.
        EXPECT_FALSE(change_events_enabled());
    }
    EXPECT_TRUE(change_events_enabled());  // outside: asked anew
    {
        // A new scope does not inherit the previous answer. It holds true just as firmly as the
        // first held false, even after the account record is removed.
        SyncCheckScope next;
        EXPECT_TRUE(change_events_enabled());
        test::set_profile_sync(false);
        EXPECT_TRUE(change_events_enabled());
    }
    EXPECT_FALSE(change_events_enabled());
}

class ChangeCaptureDb : public test::DbTest {
protected:
    // Queues a change of depot r1 with no before image and no cursor. The result is the
    // transaction id of the stored event, or nothing when the event was skipped.
    std::optional<std::string> queue(std::string_view action, std::optional<std::string> record_id = "r1",
                                     std::optional<std::string> tx = std::nullopt) {
        return queue_row_sync_event(adapter(), "depots", profile_id_, action, record_id, std::nullopt,
                                    Row{{"id", "r1"}}, nullptr, tx);
    }
    // With a cursor the insert belongs to the caller's transaction. Tests of this suite share one
    // schema and rows are not removed between them, so fixed ids must differ from test to test.
    void insert_depot(const std::string& id, const std::string& profile, Cursor* c = nullptr) {
        const char* sql = "INSERT INTO depots (id, profile_id, name) VALUES (%s, %s, %s)";
        if (c)
            c->execute(sql, {id, profile, "Merkez"});
        else
            adapter().execute(sql, {id, profile, "Merkez"});
    }
};

// The action is trimmed and upper-cased before it is compared, so " update " is stored as UPDATE.
// Unknown or empty actions are skipped without an error, and nothing is written.
TEST_F(ChangeCaptureDb, ActionsAreNormalisedOrSkipped) {
    struct Case {
        std::optional<std::string> action;
        const char* stored;  // nullptr: skipped
    } cases[] = {{" update ", "UPDATE"}, {"add", "ADD"}, {"Delete", "DELETE"}, {"rollback", "ROLLBACK"},
                 {"upsert", nullptr},    {"", nullptr}};
    for (const auto& c : cases) {
        // Events pile up over the loop, so each case is measured against the count just before it.
        // The newest event is the last row because events() sorts by queue id.
        const auto before = events().size();
        auto tx = queue(c.action.value_or(""));
        const Rows rows = events();
        if (c.stored) {
            ASSERT_TRUE(tx) << *c.action;
            ASSERT_EQ(rows.size(), before + 1);
            EXPECT_EQ(rows.back().get("action_type"), Value(c.stored));
            EXPECT_EQ(rows.back().get("transaction_uuid"), Value(*tx));
        } else {
            EXPECT_FALSE(tx) << *c.action;
            EXPECT_EQ(rows.size(), before);
        }
    }
}

TEST_F(ChangeCaptureDb, PayloadShapeIdsAndSkips) {
    // A missing record id is stored as empty text, and an empty transaction id counts as not
    // given, so a new one of 36 characters is made.
    auto tx1 = queue("ADD", std::nullopt, "");
    auto tx2 = queue("ADD");
    ASSERT_TRUE(tx1 && tx2);
    EXPECT_EQ(tx1->size(), 36u);
    EXPECT_NE(*tx1, *tx2);
    EXPECT_EQ(queue("ADD", "r1", "given-tx"), "given-tx");
    const Rows rows = events();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].get("record_id"), Value(""));
    EXPECT_EQ(rows[0].get("table_name"), Value("depots"));
    const Map& payload = rows[0].get("payload").as_map();
    EXPECT_EQ(payload.keys(), (std::vector<std::string>{"profile_id", "before", "after", "meta"}));
    EXPECT_EQ(payload.get("profile_id"), Value(profile_id_));
    EXPECT_TRUE(payload.get("before").is_null());
    EXPECT_EQ(payload.get("meta"), Value(Map{}));

    // A payload of none is stored as an empty object.
    enqueue_sync_event(adapter(), "depots", "ADD", "x", std::nullopt);
    // This event is read directly from the table: its payload has no profile_id, so events()
    // cannot find it.
    EXPECT_EQ(adapter().fetch_one("SELECT payload_json FROM local_sync_queue ORDER BY id DESC LIMIT 1")
                  ->get("payload_json")
                  .to_text(),
              "{}");

    // A bad table name makes the writer return nothing, as an unknown action does, and adds no
    // row.
    for (const char* bad : {"bad-name", "", "__"})
        EXPECT_FALSE(queue_row_sync_event(adapter(), bad, profile_id_, "ADD", "r", std::nullopt, std::nullopt));
    {
        SyncReplayScope replay;
        EXPECT_FALSE(queue("ADD"));
        bool queued_elsewhere = false;
        // Replay silences the thread that opened the scope. A change queued by another thread at
        // the same moment is still captured.
        std::thread([&] { queued_elsewhere = queue("ADD").has_value(); }).join();
        EXPECT_TRUE(queued_elsewhere);
    }
    test::set_profile_sync(false);
    EXPECT_FALSE(queue("ADD"));
    test::set_profile_sync(true);
    EXPECT_TRUE(queue("ADD"));
    // Three events came from the first calls, one from the other thread and one after sync was
    // switched back on. The empty payload belongs to no profile and is not counted.
    EXPECT_EQ(events().size(), 5u);
}

TEST_F(ChangeCaptureDb, RowValuesKeepDecimalsDatesAndLetters) {
    const std::string id = "11111111-1111-4111-8111-111111111111";
    adapter().execute(
        "INSERT INTO stock_movements (id, profile_id, date, item_type, product_name, operation_type, quantity) "
        "VALUES (%s, %s, %s, %s, %s, %s, %s)",
        {id, profile_id_, *DateTime::from_parts(2024, 3, 1, 14, 5, 9), "Altın", "Işıl bilezik", "Satış", 12.5});
    // The snapshot goes into the event as it was read. The quantity 12.5 comes back from its
    // column with four decimals and reaches the payload as the string "12.5000".
    auto row = fetch_row_snapshot_by_id(adapter(), "stock_movements", id, profile_id_);
    ASSERT_TRUE(row);
    queue_row_sync_event(adapter(), "stock_movements", profile_id_, "ADD", id, std::nullopt, row);
    const std::string text = adapter()
                                 .fetch_one("SELECT payload_json FROM local_sync_queue ORDER BY id DESC LIMIT 1")
                                 ->get("payload_json")
                                 .to_text();
    const Value after = json::parse(text)["after"];
    EXPECT_EQ(after["quantity"], Value("12.5000"));
    EXPECT_EQ(after["date"], Value("2024-03-01T14:05:09"));
    // The raw text is searched because parsing would hide a difference between plain letters and
    // escaped ones.
    EXPECT_NE(text.find("Işıl bilezik"), std::string::npos) << text;

    Row with_bytes = *row;
    with_bytes.set("blob", Bytes{"\x00\x01"});
    // An image that cannot be encoded raises an error to the caller, unlike a bad table name or
    // action, which is skipped quietly.
    EXPECT_THROW(queue_row_sync_event(adapter(), "stock_movements", profile_id_, "ADD", id, std::nullopt, with_bytes),
                 InvalidValueError);
}

TEST_F(ChangeCaptureDb, EventOnCursorRollsBackWithTheCaller) {
    EXPECT_THROW(adapter().transaction_scope([&](Cursor& c) {
        insert_depot("d-rolled-back", profile_id_, &c);
        // Passing the cursor puts the event in the same transaction as the row it describes. When
        // the caller fails, both disappear, so the queue cannot announce a row that was never
        // committed.
        queue_row_sync_event(adapter(), "depots", profile_id_, "ADD", "d-rolled-back", std::nullopt,
                             Row{{"id", "d-rolled-back"}}, &c);
        throw std::runtime_error("caller fails");
    }),
                 std::runtime_error);
    EXPECT_TRUE(events().empty());
    EXPECT_FALSE(fetch_row_snapshot_by_id(adapter(), "depots", "d-rolled-back"));
}

TEST_F(ChangeCaptureDb, SnapshotReads) {
    const std::string other = add_profile("Başka şube");
    insert_depot("snap-1", profile_id_);
    adapter().execute("UPDATE depots SET is_deleted = 1 WHERE id = %s", {"snap-1"});
    insert_depot("snap-2", other);

    EXPECT_FALSE(fetch_row_snapshot_by_id(adapter(), "depots", std::nullopt));
    EXPECT_FALSE(fetch_row_snapshot_by_id(adapter(), "depots", ""));
    // An unsafe name gives no row, while a well-formed name of a table that does not exist,
    // further down, reaches the server and throws DatabaseError.
    EXPECT_FALSE(fetch_row_snapshot_by_id(adapter(), "depots; DROP TABLE depots", "snap-1"));
    // Soft-deleted rows are still returned, so the state after a soft delete can be captured.
    auto soft = fetch_row_snapshot_by_id(adapter(), "depots", "snap-1", profile_id_);
    ASSERT_TRUE(soft);
    EXPECT_EQ(soft->get("is_deleted").as_int(), 1);
    // A given profile limits the read to its own rows; an empty profile, as in the next check,
    // lifts that limit.
    EXPECT_FALSE(fetch_row_snapshot_by_id(adapter(), "depots", "snap-2", profile_id_));
    EXPECT_TRUE(fetch_row_snapshot_by_id(adapter(), "depots", "snap-2", ""));
    EXPECT_THROW(fetch_row_snapshot_by_id(adapter(), "no_such_table", "x"), DatabaseError);

    adapter().transaction_scope([&](Cursor& c) {
        insert_depot("snap-3", profile_id_, &c);
        // The uncommitted row is visible through the cursor that wrote it. The same read without
        // the cursor runs outside the transaction and finds nothing.
        EXPECT_TRUE(fetch_row_snapshot_by_id(adapter(), "depots", "snap-3", profile_id_, &c));
        EXPECT_FALSE(fetch_row_snapshot_by_id(adapter(), "depots", "snap-3", profile_id_));
    });
}

TEST_F(ChangeCaptureDb, RowsByIds) {
    const std::string other = add_profile("Diğer şube");
    insert_depot("a", profile_id_);
    insert_depot("b", profile_id_);
    insert_depot("c", other);
    // The empty id and the repeated "a" are dropped, and "c" belongs to another profile, so five
    // given ids lead to two rows, keyed by id.
    auto rows = fetch_rows_by_ids(adapter(), "depots", profile_id_, {"a", "", "a", "b", "c"});
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows.contains("a") && rows.contains("b"));
    // An empty id list gives an empty result, not a statement with an empty IN list, which the
    // server would reject.
    EXPECT_TRUE(fetch_rows_by_ids(adapter(), "depots", profile_id_, {}).empty());
    EXPECT_TRUE(fetch_rows_by_ids(adapter(), "dep-ots", profile_id_, {"a"}).empty());
    adapter().transaction_scope([&](Cursor& c) {
        EXPECT_EQ(fetch_rows_by_ids(adapter(), "depots", profile_id_, {"a", "b"}, &c).size(), 2u);
    });
}

}  // namespace
}  // namespace varnek::db
