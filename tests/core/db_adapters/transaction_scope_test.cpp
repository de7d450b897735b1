// Lending connections and the transaction scope, against the real server.
#include <atomic>
#include <thread>

#include "adapter_fixture.h"

namespace varnek::db::test {
namespace {

// These tests cover who gets a connection, when its work is committed and how it returns to the
// pool. A transaction scope commits when its block ends and rolls back when the block throws,
// while plain lending of a cursor or connection leaves the commit to the holder. Nearly all of
// them run on the real server, and many finish by checking that no connection is still lent. The
// pool tests use small sizes and short waits to force exhaustion, reuse and reconnection. This
// error type lets a test recognise its own exception when it comes back out of a scope.
struct BlockError : std::runtime_error {
    BlockError() : std::runtime_error("block failed") {}
};

using TransactionScope = AdapterTest;

TEST_F(TransactionScope, CommitsWhenTheBlockEnds) {
    db().transaction_scope([](Cursor& c) {
        c.execute("INSERT INTO items (name) VALUES (%s)", {Value("ring")});
        c.execute("INSERT INTO items (name) VALUES (%s)", {Value("chain")});
    });
    // The read runs after the scope has ended, so finding the second row shows that the block was
    // committed, not just executed.
    const auto row = db().fetch_one("SELECT name FROM items WHERE name = %s", {Value("chain")});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->get("name"), Value("chain"));
    EXPECT_EQ(lent(), 0);
}

TEST_F(TransactionScope, RollsBackAndPassesTheSameErrorOn) {
    try {
        db().transaction_scope([&](Cursor& c) {
            c.execute("INSERT INTO items (name) VALUES (%s)", {Value("ring")});
            throw BlockError();
        });
        FAIL() << "the error did not reach the caller";
    } catch (const BlockError& e) {
        // The caller gets the block's own exception type and text, not a database error wrapped
        // around it.
        EXPECT_STREQ(e.what(), "block failed");
    }
    EXPECT_EQ(count_items(), 0);
    EXPECT_EQ(lent(), 0);
}

TEST_F(TransactionScope, StatementErrorKeepsItsErrnoAndRollsBack) {
    try {
        db().transaction_scope([](Cursor& c) {
            c.execute("INSERT INTO items (name) VALUES (%s)", {Value("ring")});
            c.execute("INSERT INTO no_such_table VALUES (1)");
        });
        FAIL();
    } catch (const DatabaseError& e) {
        // 1146 with state 42S02 is MySQL's code for a missing table. Both have to survive the
        // rollback, and the row inserted before the error must be gone.
        EXPECT_EQ(e.errnum(), 1146u);
        EXPECT_EQ(e.sqlstate(), "42S02");
    }
    EXPECT_EQ(count_items(), 0);
    EXPECT_EQ(lent(), 0);
}

TEST_F(TransactionScope, TransactionReturnsTheBlockValue) {
    const auto id = db().transaction([](Cursor& c) {
        c.execute("INSERT INTO items (name) VALUES (%s)", {Value("ring")});
        // The generated id belongs to this cursor, so it is read inside the block and handed out
        // as the block's result.
        return c.lastrowid();
    });
    EXPECT_GT(id, 0);
    EXPECT_EQ(count_items(), 1);
}

TEST_F(TransactionScope, InnerScopeCommitsOnItsOwn) {
    EXPECT_THROW(db().transaction_scope([&](Cursor& outer) {
        outer.execute("INSERT INTO items (name) VALUES (%s)", {Value("outer")});
        // The inner scope borrows a second connection and is not a savepoint of the outer one. Its
        // row therefore stays when the outer block fails, and nesting takes two connections from
        // the pool.
        db().transaction_scope(
            [](Cursor& inner) { inner.execute("INSERT INTO items (name) VALUES (%s)", {Value("inner")}); });
        throw BlockError();
    }),
                 BlockError);
    const Rows rows = db().fetch_all("SELECT name FROM items");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].get("name"), Value("inner"));
}

TEST_F(TransactionScope, ReadsOutsideTheScopeDoNotSeeItsRows) {
    db().transaction_scope([&](Cursor& c) {
        c.execute("INSERT INTO items (name) VALUES (%s)", {Value("ring")});
        // fetch_one borrows another connection and cannot see uncommitted rows. Code that must
        // read its own writes has to use the scope's cursor, as the next lines do.
        EXPECT_FALSE(db().fetch_one("SELECT id FROM items"));
        c.execute("SELECT COUNT(*) AS n FROM items");
        EXPECT_EQ(c.fetchone()->get("n"), Value(1));
    });
    EXPECT_EQ(count_items(), 1);
}

TEST_F(TransactionScope, CursorAndConnectionLendingNeverCommit) {
    // Neither this lend nor the next one commits, so both rows are discarded on return.
    db().get_cursor([](Cursor& c) { c.execute("INSERT INTO items (name) VALUES (%s)", {Value("a")}); });
    db().get_connection([](Connection& conn) {
        auto c = conn.cursor();
        c->execute("INSERT INTO items (name) VALUES (%s)", {Value("b")});
    });
    EXPECT_EQ(count_items(), 0);
    db().get_connection([](Connection& conn) {
        auto c = conn.cursor();
        c->execute("INSERT INTO items (name) VALUES (%s)", {Value("c")});
        c->close();
        // The holder's own commit is what keeps this row, so the final count is 1.
        conn.commit();
    });
    EXPECT_EQ(count_items(), 1);
    EXPECT_EQ(lent(), 0);
}

TEST_F(TransactionScope, ConnectsAgainAfterClose) {
    db().close();
    EXPECT_FALSE(db().is_connected());
    EXPECT_EQ(db().pool(), nullptr);
    // No explicit connect is needed: the first use after close builds a new pool.
    db().transaction_scope([](Cursor& c) { c.execute("INSERT INTO items (name) VALUES (%s)", {Value("x")}); });
    EXPECT_TRUE(db().is_connected());
    EXPECT_NE(db().pool(), nullptr);
    // The schema step runs once per connect, here once for the fixture and once after the close.
    EXPECT_EQ(db().schema_runs, 2);
    EXPECT_EQ(count_items(), 1);
}

TEST_F(TransactionScope, ConnectionLentAcrossCloseStillWorks) {
    db().get_connection([&](Connection& conn) {
        // Closing must not cut off a connection that is in use; the holder can go on until the
        // block ends.
        db().close();
        auto c = conn.cursor();
        c->execute("SELECT 1 AS one");
        EXPECT_EQ(c->fetchone()->get("one"), Value(1));
    });
    EXPECT_EQ(count_items(), 0);  // connects again
}

// A commit that fails is reported, and nothing of the block stays.
TEST_F(TransactionScope, FailedCommitRaisesAndLeavesNothing) {
    try {
        db().transaction_scope([](Cursor& c) {
            c.execute("INSERT INTO items (name) VALUES (%s)", {Value("lost")});
            c.execute("SELECT CONNECTION_ID() AS id");
            // The block ends normally after its own connection is killed from outside, so the
            // commit is the first step to meet the dead connection. That singles out a failing
            // commit from a failing statement.
            admin_query("KILL " + c.fetchone()->get("id").to_text());
        });
        FAIL() << "a failed commit was reported as success";
    } catch (const ConnectionError&) {
    }
    EXPECT_EQ(count_items(), 0);
    EXPECT_EQ(lent(), 0);
}

TEST(TransactionScopeBase, BaseAdapterCannotConnect) {
    BaseDBAdapter base(varnek::test::test_db_config());
    // The base class offers these entry points but no way to connect, so each has to fail with the
    // same message instead of reaching the block.
    const std::vector<std::pair<const char*, std::function<void()>>> entries = {
        {"transaction_scope", [&] { base.transaction_scope([](Cursor&) {}); }},
        {"get_cursor", [&] { base.get_cursor([](Cursor&) {}); }},
        {"get_connection", [&] { base.get_connection([](Connection&) {}); }},
    };
    for (const auto& [name, enter] : entries) {
        try {
            enter();
            ADD_FAILURE() << name << " did not fail";
        } catch (const NotImplementedError& e) {
            EXPECT_STREQ(e.what(), "BaseDBAdapter.connect must be implemented") << name;
        }
    }
}

TEST(AdapterSettings, RuntimeOptionsAreKeptApart) {
    Map given{{"host", "127.0.0.1"}, {"_cloud_mode", true}, {"database", "Other"}, {"_x", 3}};
    BaseDBAdapter a(given, "Varnk");
    // The caller's map is changed after construction, and the adapter must still show the old
    // host, so it cannot depend on that map.
    given.set("host", "changed");
    // The database given in the settings loses to the constructor's name, and keys that start with
    // an underscore move to the runtime options.
    EXPECT_EQ(a.db_config(), (Map{{"host", "127.0.0.1"}, {"database", "Varnk"}}));
    EXPECT_EQ(a.runtime_options(), (Map{{"_cloud_mode", true}, {"_x", 3}}));
}

// ---- the pool --------------------------------------------------------------

class PoolTest : public AdapterTest {
protected:
    void SetUp() override {
        schema_ = varnek::test::unique_schema("pool");
        // Two connections are enough for nested lending and few enough to run out quickly.
        adapter_ = std::make_unique<ProbeAdapter>(config_with_pool(2), schema_);
        // The limits are set before connecting. Tests that need a longer wait close and connect
        // again after changing it.
        adapter_->pool_wait_limit_ = std::chrono::milliseconds(200);
        adapter_->reconnect_delay_ = std::chrono::milliseconds(10);
        adapter_->connect();
        db().execute("CREATE TABLE items (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(64) NOT NULL)");
    }
    std::string connection_id(Cursor& c) {
        c.execute("SELECT CONNECTION_ID() AS id");
        // The id is returned as text so that it can be joined into a KILL statement.
        return c.fetchone()->get("id").to_text();
    }
};

TEST_F(PoolTest, ExhaustedPoolWaitsThenFailsClearly) {
    db().get_connection([&](Connection&) {
        db().get_connection([&](Connection&) {
            EXPECT_EQ(lent(), 2);
            try {
                // Both connections are held by the enclosing blocks, so this read waits out the
                // 200 ms limit and then fails with a message instead of hanging.
                db().fetch_one("SELECT 1");
                ADD_FAILURE() << "a third connection was lent from a pool of 2";
            } catch (const DatabaseError& e) {
                EXPECT_NE(std::string(e.what()).find("tukendi"), std::string::npos) << e.what();
            }
        });
    });
    EXPECT_EQ(lent(), 0);
}

TEST_F(PoolTest, WaitingBorrowerGetsAReturnedConnection) {
    // The wait is made long so that a slow machine does not turn the waiting thread's request into
    // an exhaustion error.
    db().pool_wait_limit_ = std::chrono::seconds(20);
    db().close();
    db().connect();
    std::atomic<bool> done{false};
    // The thread is declared outside the lends and joined after both end. Joining inside would
    // block the very return it is waiting for.
    std::thread waiter;
    db().get_connection([&](Connection&) {
        db().get_connection([&](Connection&) {
            waiter = std::thread([&] {
                db().execute("INSERT INTO items (name) VALUES (%s)", {Value("late")});
                done = true;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // After 100 ms the insert must still be pending, because both connections are held.
            EXPECT_FALSE(done.load());
        });
    });
    waiter.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(count_items(), 1);
}

TEST_F(PoolTest, ReturnedConnectionIsResetAndSettingsApplied) {
    db().close();
    // With a pool of one, the second borrower must get the same connection, so anything left
    // behind in the session would be visible.
    adapter_ = std::make_unique<ProbeAdapter>(config_with_pool(1), schema_);
    std::string first;
    db().get_cursor([&](Cursor& c) {
        first = connection_id(c);
        // The session is changed in three ways: a user variable, the commit mode and the character
        // set. Each one is checked after the return.
        c.execute("SET @left_over = 1, autocommit = 1, NAMES latin1");
        c.execute("INSERT INTO items (name) VALUES (%s)", {Value("autocommitted")});
    });
    db().get_cursor([&](Cursor& c) {
        EXPECT_EQ(connection_id(c), first);  // the same pooled connection
        c.execute("SELECT @left_over AS v, @@autocommit AS ac, @@character_set_client AS cs");
        const Row r = *c.fetchone();
        EXPECT_TRUE(r.get("v").is_null());
        EXPECT_EQ(r.get("ac"), Value(0));
        EXPECT_EQ(r.get("cs"), Value("utf8mb4"));
    });
}

// A return to the pool costs the reset alone: the server gives the session
// its character set and autocommit back, so no settings follow it, and a
// transaction on a connection that answered moments ago sends no ping.
TEST_F(PoolTest, AReturnIsOneRoundTripAndAFreshConnectionIsNotPinged) {
    db().close();
    adapter_ = std::make_unique<ProbeAdapter>(config_with_pool(1), schema_);
    std::string id;
    db().get_cursor([&](Cursor& c) { id = connection_id(c); });  // first return: checks the reset once
    // The counter is read after the first return, so the one-time check of the reset is not
    // included.
    const long long admin_before = global_status("Com_admin_commands");
    const auto commands = commands_of_during(id, [&] {
        db().transaction_scope(
            [&](Cursor& c) { c.execute("INSERT INTO items (name) VALUES (%s)", {Value("one trip")}); });
        db().get_cursor([&](Cursor& c) {
            c.execute("SELECT @@autocommit AS ac, @@character_set_client AS cs, @@character_set_results AS cr");
            const Row r = *c.fetchone();
            EXPECT_EQ(r.get("ac"), Value(0));
            EXPECT_EQ(r.get("cs"), Value("utf8mb4"));
            EXPECT_EQ(r.get("cr"), Value("utf8mb4"));
        });
    });
    std::vector<std::string> queries;
    for (const auto& [type, text] : commands)
        if (type == "Query") queries.push_back(text);
    // No settings and no other statement besides the holders' own.
    ASSERT_EQ(queries.size(), 3u) << ::testing::PrintToString(commands);
    EXPECT_NE(queries[0].find("INSERT INTO items"), std::string::npos);
    EXPECT_EQ(queries[1], "COMMIT");
    EXPECT_NE(queries[2].find("@@autocommit"), std::string::npos);
    // Commands outside the log (resets, pings): the two returns alone.
    EXPECT_EQ(global_status("Com_admin_commands") - admin_before, 2);
    EXPECT_EQ(count_items(), 1);
}

TEST_F(PoolTest, LostPooledConnectionIsOpenedAgain) {
    std::string first;
    db().get_cursor([&](Cursor& c) { first = connection_id(c); });
    // Getting the same id again shows that the pool kept this connection, so the kill below hits
    // the one it would lend next.
    db().get_cursor([&](Cursor& c) { EXPECT_EQ(connection_id(c), first); });
    admin_query("KILL " + first);
    db().transaction_scope([&](Cursor& c) {
        // By the time the block's first statement answers, it has to be running on a replacement
        // connection.
        EXPECT_NE(connection_id(c), first);
        c.execute("INSERT INTO items (name) VALUES (%s)", {Value("after")});
    });
    EXPECT_EQ(count_items(), 1);
}

TEST_F(PoolTest, ReconnectThatKeepsFailingRaisesConnectionError) {
    // A separate account is used so that reconnecting can be made to fail while the server itself
    // keeps running.
    const std::string user = "lost_" + schema_;
    admin_query("CREATE USER '" + user + "'@'127.0.0.1' IDENTIFIED BY 'pw'");
    admin_query("GRANT ALL ON `" + schema_ + "`.* TO '" + user + "'@'127.0.0.1'");
    Map config = config_with_pool(1);
    config.set("user", user);
    config.set("password", "pw");
    ProbeAdapter own(config, schema_);
    own.reconnect_delay_ = std::chrono::milliseconds(10);
    std::string id;
    own.get_cursor([&](Cursor& c) { id = connection_id(c); });
    // The account is dropped before the kill. Dropping it does not end its open session, and the
    // other order could let a reconnect succeed in between.
    admin_query("DROP USER '" + user + "'@'127.0.0.1'");
    admin_query("KILL " + id);
    try {
        // The connection has to be checked before the block is entered, so reaching this body is
        // itself a failure.
        own.transaction_scope([](Cursor&) { ADD_FAILURE() << "the block ran on a dead connection"; });
        FAIL();
    } catch (const ConnectionError& e) {
        EXPECT_STREQ(e.what(), "Veritabani baglantisi koptu ve yeniden saglanamadi.");
        try {
            // This throws the stored cause if there is one. Without a cause it simply returns, and
            // the next line reports that.
            std::rethrow_if_nested(e);
            ADD_FAILURE() << "no cause";
        } catch (const DatabaseError& cause) {
            EXPECT_EQ(cause.errnum(), 1045u);  // access denied
        }
    }
    // A borrow that fails must not leave the connection counted as lent, or this pool of one would
    // stay exhausted.
    EXPECT_EQ(own.pool()->lent(), 0);
}

TEST_F(PoolTest, ManyThreadsShareTheAdapter) {
    // Six threads share two connections, so some have to wait their turn; the short limit of the
    // fixture could fail them.
    db().pool_wait_limit_ = std::chrono::seconds(20);
    db().close();
    db().connect();
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        // The thread number is captured by value because the loop changes it while earlier threads
        // are running.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 15; ++i) {
                db().transaction_scope([&](Cursor& c) {
                    c.execute("INSERT INTO items (name) VALUES (%s)", {Value("t" + std::to_string(t))});
                });
                // The column cache is shared by the threads, so it is read here while the others
                // are also using it.
                db().has_column("items", "name");
            }
        });
    }
    // Threads must finish before the rows are counted. Six threads with 15 inserts each give the
    // expected 90.
    for (auto& th : threads) th.join();
    EXPECT_EQ(count_items(), 90);
    EXPECT_EQ(lent(), 0);
}

}  // namespace
}  // namespace varnek::db::test
