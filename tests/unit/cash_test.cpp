/*
 * Exercises the cash register from opening to closing, the movements booked on it, and the debits
 * that withdrawals for a user leave behind. Commands run either directly on state_ or by name with
 * JSON arguments through call_ok and call_error, and SQL queries then show what reached the
 * tables. A register has to be open before it can be closed, and only one is open at a time, so
 * tests that need several close each before opening the next. Many cases also check that a refused
 * command left no rows behind. The balance arithmetic is tested once more on its own, without a
 * database.
 */
#include "commands/cash.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shop_test_support.h"

using namespace commands;  // the commands under test

namespace {

using testing_support::expect_error;
using testing_support::expect_ok;

constexpr const char* kAlreadyOpen = "Já existe um caixa aberto.";
constexpr const char* kNoneOpen = "Nenhum caixa está aberto no momento.";

// Seeds two users, because the user ids stored with registers and movements are foreign keys: an
// id such as "ghost" makes the command fail.
class CashTest : public testing_support::ShopTest {
  protected:
    void SetUp() override {
        ShopTest::SetUp();
        add_user("u1", "Ana");
        add_user("u2", "Bruno");
    }
    // Opens as u1 and returns the new register's id, which movements need. It fails the test if a
    // register is already open.
    std::string open(double amount = 100.0) const {
        return expect_ok(open_cash_register(state_, "u1", amount));
    }
    // The description is always "mov", a text the debit test looks for later. Leaving out the user
    // books a movement that belongs to nobody and creates no debit.
    void move(const std::string& register_id, const std::string& type, double amount,
              const std::optional<std::string>& user = std::nullopt) const {
        expect_ok(create_cash_transaction(state_, register_id, type, amount, "mov", user));
    }
};

TEST_F(CashTest, StatusIsNullUntilARegisterOpensThenItsId) {
    // No open register is a success without a value, not an error; through the table the same
    // answer arrives as JSON null.
    EXPECT_EQ(expect_ok(get_cash_status(state_)), std::nullopt);
    EXPECT_TRUE(call_ok("get_cash_status", "{}").is_null());

    const std::string id = open();
    EXPECT_EQ(expect_ok(get_cash_status(state_)), id);
    EXPECT_EQ(call_ok("get_cash_status", "{}"), id);
    EXPECT_EQ(scalar("SELECT opened_by || '|' || status FROM cash_registers"), "u1|open");
    // The three closing columns stay NULL together until the register is closed.
    EXPECT_EQ(scalar("SELECT closed_at IS NULL AND final_amount IS NULL AND closed_by IS NULL "
                     "FROM cash_registers"),
              "1");
}

TEST_F(CashTest, SecondOpeningIsRefusedAndWritesNothing) {
    open();
    // Another user and another amount make no difference: the limit of one open register holds for
    // the whole shop, not per user.
    EXPECT_EQ(expect_error(open_cash_register(state_, "u2", 5.0)), kAlreadyOpen);
    EXPECT_EQ(call_error("open_cash_register", R"({"openedBy":"u2","initialAmount":5})"),
              kAlreadyOpen);
    EXPECT_EQ(count("cash_registers"), 1);
}

// Zero and negative amounts are accepted. Each round closes its register, as the next opening
// would be refused otherwise, and with no movements the closing balance is the opening amount.
TEST_F(CashTest, FloatIsStoredAsSent) {
    const std::pair<double, const char*> cases[] = {
        {0.0, "0.00"}, {-10.0, "-10.00"}, {12.75, "12.75"}};
    for (const auto& [amount, stored] : cases) {
        const std::string id = open(amount);
        // Formatting with two decimals inside SQL gives a fixed text to compare, so -10 reads
        // "-10.00".
        EXPECT_EQ(scalar("SELECT printf('%.2f', initial_amount) FROM cash_registers WHERE id = '" +
                         id + "'"),
                  stored);
        EXPECT_DOUBLE_EQ(expect_ok(close_cash_register(state_, "u1")), amount);
    }
}

TEST_F(CashTest, OpeningByAnUnknownUserFailsWithTheForeignKeyText) {
    // The database's own message reaches the caller unchanged, and the failed insert leaves no
    // row.
    EXPECT_EQ(expect_error(open_cash_register(state_, "ghost", 1.0)),
              "FOREIGN KEY constraint failed");
    EXPECT_EQ(count("cash_registers"), 0);
}

// Starting from 100, the entry and the sale add 50 and 80 and the withdrawal takes 30, which gives
// 200. The closer is u2 although u1 opened the register, so the two user columns cannot be mixed
// up unnoticed.
TEST_F(CashTest, ClosingStoresTheBalanceOfFloatEntriesSalesAndWithdrawals) {
    const std::string id = open(100.0);
    move(id, "entry", 50.0);
    move(id, "sale", 80.0);
    move(id, "withdrawal", 30.0);

    EXPECT_EQ(call_ok("close_cash_register", R"({"closedBy":"u2"})"), 200.0);
    // SQLite writes a REAL joined into text with its decimal point, hence "200.0".
    EXPECT_EQ(scalar("SELECT final_amount || '|' || status || '|' || closed_by FROM "
                     "cash_registers"),
              "200.0|closed|u2");
    EXPECT_EQ(scalar("SELECT closed_at IS NOT NULL FROM cash_registers"), "1");
    EXPECT_EQ(expect_ok(get_cash_status(state_)), std::nullopt);
}

TEST_F(CashTest, RegisterWithoutMovementsClosesAtItsFloat) {
    open(42.5);
    EXPECT_DOUBLE_EQ(expect_ok(close_cash_register(state_, "u1")), 42.5);
}

// The same message covers a register that was never opened and one already closed. The unchanged
// closed_at shows that a second closing does not touch the old row.
TEST_F(CashTest, ClosingWithNothingOpenFailsAndWritesNothing) {
    EXPECT_EQ(expect_error(close_cash_register(state_, "u1")), kNoneOpen);
    open();
    expect_ok(close_cash_register(state_, "u1"));
    const std::string before = scalar("SELECT closed_at FROM cash_registers");
    EXPECT_EQ(call_error("close_cash_register", R"({"closedBy":"u1"})"), kNoneOpen);
    EXPECT_EQ(scalar("SELECT closed_at FROM cash_registers"), before);
}

TEST_F(CashTest, ClosingByAnUnknownUserLeavesTheRegisterOpen) {
    const std::string id = open();
    // The failing update must not leave the register half closed: the status still gives its id.
    EXPECT_EQ(expect_error(close_cash_register(state_, "ghost")), "FOREIGN KEY constraint failed");
    EXPECT_EQ(expect_ok(get_cash_status(state_)), id);
}

TEST_F(CashTest, UnreadableOpenRegisterIsNoRegisterAtAll) {
    // A blob id cannot be read as text: the status is null and closing finds nothing open.
    exec(
        "INSERT INTO cash_registers (id, opened_at, initial_amount, status, opened_by) "
        "VALUES (X'0102', 'x', 1.0, 'open', 'u1')");
    EXPECT_EQ(expect_ok(get_cash_status(state_)), std::nullopt);
    EXPECT_EQ(expect_error(close_cash_register(state_, "u1")), kNoneOpen);
}

// A movement is accepted for a closed register, yet counts only for the register it names. The
// open one therefore closes at 10, not at 109.
TEST_F(CashTest, MovementOfAClosedRegisterStaysThereAndLeavesTheOpenBalanceAlone) {
    const std::string closed = open(100.0);
    expect_ok(close_cash_register(state_, "u1"));
    open(10.0);
    move(closed, "entry", 99.0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM cash_transactions WHERE register_id = '" + closed + "'"),
              "1");
    EXPECT_DOUBLE_EQ(expect_ok(close_cash_register(state_, "u1")), 10.0);
}

// The last column is the number of debits expected: it takes both the type "withdrawal" and a user
// to get one.
TEST_F(CashTest, OnlyAWithdrawalForAUserCreatesADebit) {
    const std::string id = open();
    struct Case {
        const char* type;
        std::optional<std::string> user;
        int debits;
    };
    const Case cases[] = {{"withdrawal", "u2", 1},
                          {"withdrawal", std::nullopt, 0},
                          {"entry", "u2", 0},
                          {"sale", "u2", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Both tables are emptied in each round, so the counts below belong to that case alone.
        exec("DELETE FROM cash_debits");
        exec("DELETE FROM cash_transactions");
        expect_ok(create_cash_transaction(state_, id, c.type, 25.0, "Vale", c.user));
        EXPECT_EQ(count("cash_transactions"), 1);
        // The user is stored on the movement itself in every case, also when no debit follows from
        // it.
        EXPECT_EQ(scalar("SELECT COALESCE(user_id, 'NULL') FROM cash_transactions"),
                  c.user.value_or("NULL"));
        EXPECT_EQ(count("cash_debits"), c.debits);
    }
}

TEST_F(CashTest, DebitCarriesTheNameAmountAndTimeOfItsWithdrawal) {
    const std::string id = open();
    move(id, "withdrawal", 25.0, "u2");
    // The debit keeps a copy of the user's name beside the id and starts out as pending.
    EXPECT_EQ(scalar("SELECT user_id || '|' || user_name || '|' || amount || '|' || description "
                     "|| '|' || status FROM cash_debits"),
              "u2|Bruno|25.0|mov|pending");
    // Each table holds a single row here, so the unconditioned join compares just that pair.
    EXPECT_EQ(scalar("SELECT d.created_at = t.created_at FROM cash_debits d, cash_transactions t"),
              "1");
    EXPECT_EQ(scalar("SELECT settled_at IS NULL AND settled_by IS NULL FROM cash_debits"), "1");
}

TEST_F(CashTest, DebitOfAUserWhoseNameCannotBeReadIsUnknown) {
    const std::string id = open();
    // The name is a blob, which cannot be read as text. The withdrawal still succeeds, and its
    // debit gets the fallback name.
    exec("INSERT INTO users (id, name, pin_hash, role) VALUES ('u3', X'00', 'x', 'barber')");
    move(id, "withdrawal", 5.0, "u3");
    EXPECT_EQ(scalar("SELECT user_name FROM cash_debits"), "Desconhecido");
}

// The comparison is case-sensitive and made by a CHECK constraint of the table. A user is passed
// so that "Withdrawal" would show up as a debit if it were taken for a withdrawal.
TEST_F(CashTest, MovementTypeMustMatchExactly) {
    const std::string id = open();
    for (const char* type : {"Withdrawal", "ENTRY", "Sale", "refund", ""}) {
        SCOPED_TRACE(type);
        // Only the start is compared, since SQLite adds details of the constraint after it.
        EXPECT_THAT(expect_error(create_cash_transaction(state_, id, type, 5.0, "x", "u2")),
                    ::testing::StartsWith("CHECK constraint failed"));
    }
    EXPECT_EQ(count("cash_transactions"), 0);
    EXPECT_EQ(count("cash_debits"), 0);
}

// Each call has one unknown id and is otherwise valid. The empty braces in the first stand for no
// user.
TEST_F(CashTest, MovementForAnUnknownRegisterOrUserIsRefused) {
    const std::string id = open();
    EXPECT_EQ(expect_error(create_cash_transaction(state_, "nope", "entry", 5.0, "x", {})),
              "FOREIGN KEY constraint failed");
    EXPECT_EQ(expect_error(create_cash_transaction(state_, id, "withdrawal", 5.0, "x", "ghost")),
              "FOREIGN KEY constraint failed");
    EXPECT_EQ(count("cash_transactions"), 0);
    EXPECT_EQ(count("cash_debits"), 0);
}

// The trigger lets the withdrawal be written and then makes the debit insert fail. ABORT undoes
// only the failing statement, so an empty cash_transactions shows that both inserts share one
// transaction that is rolled back.
TEST_F(CashTest, FailingDebitKeepsNoWithdrawalBehind) {
    const std::string id = open();
    exec(
        "CREATE TRIGGER no_debits BEFORE INSERT ON cash_debits "
        "BEGIN SELECT RAISE(ABORT, 'debits are off'); END");
    EXPECT_EQ(expect_error(create_cash_transaction(state_, id, "withdrawal", 5.0, "x", "u2")),
              "debits are off");
    EXPECT_EQ(count("cash_transactions"), 0);
    EXPECT_EQ(count("cash_debits"), 0);
}

TEST_F(CashTest, MovementThroughTheTableTakesUserIdAbsentOrNull) {
    const std::string id = open();
    // Each fragment is placed before the closing brace of the arguments. All three calls book a
    // withdrawal, but only the last names a user, hence three movements and one debit.
    for (const char* user : {"", R"(,"userId":null)", R"(,"userId":"u2")"}) {
        EXPECT_TRUE(call_ok("create_cash_transaction",
                            R"({"registerId":")" + id +
                                R"(","transactionType":"withdrawal","amount":7.5,)"
                                R"("description":"Vale")" +
                                user + "}")
                        .is_null());
    }
    EXPECT_EQ(count("cash_transactions"), 3);
    EXPECT_EQ(count("cash_debits"), 1);
}

// Adds four debits whose dates run d1, d3, d2, d4, so neither the id nor the insertion order can
// pass for the order by date. The settled rows d2 and d3 have no settled_at or settled_by.
class CashDebitsTest : public CashTest {
  protected:
    void SetUp() override {
        CashTest::SetUp();
        exec(
            "INSERT INTO cash_debits (id, user_id, user_name, amount, description, status, "
            "created_at) VALUES "
            "('d1', 'u1', 'Ana', 10, 'a', 'pending', '2026-03-01T10:00:00-03:00'),"
            "('d2', 'u2', 'Bruno', 20, 'b', 'settled', '2026-03-03T10:00:00-03:00'),"
            "('d3', 'u1', 'Ana', 30, 'c', 'settled', '2026-03-02T10:00:00-03:00'),"
            "('d4', 'u2', 'Bruno', 40, 'd', 'pending', '2026-03-04T10:00:00-03:00')");
    }
    // Reduces the reply to its ids, in the order received, so one comparison checks both filter
    // and sorting.
    std::vector<std::string> ids(const std::optional<std::string>& user,
                                 const std::optional<std::string>& status) const {
        std::vector<std::string> out;
        for (const CashDebit& d : expect_ok(get_cash_debits(state_, user, status))) {
            out.push_back(d.id);
        }
        return out;
    }
};

// An absent filter lets everything through, whereas an empty string is a real value that matches
// no row. Text containing quotes and OR is likewise compared as a plain value and finds nothing.
TEST_F(CashDebitsTest, FiltersCombineAndNewestComesFirst) {
    struct Case {
        std::optional<std::string> user;
        std::optional<std::string> status;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, {"d4", "d2", "d3", "d1"}},
        {std::nullopt, "pending", {"d4", "d1"}},
        {"u1", std::nullopt, {"d3", "d1"}},
        {"u2", "settled", {"d2"}},
        {"", std::nullopt, {}},
        {std::nullopt, "", {}},
        {"u1' OR '1'='1", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user.value_or("-") + " / " + c.status.value_or("-"));
        EXPECT_EQ(ids(c.user, c.status), c.expected);
    }
}

TEST_F(CashDebitsTest, RepliesEveryKeyInOrderThroughTheTable) {
    expect_ok(settle_cash_debit(state_, "d1", "u2"));
    // For u1 the newer d3 comes first, so d1, settled just before, is the second element. A null
    // status filter counts as absent.
    const auto reply = call_ok("get_cash_debits", R"({"filterUserId":"u1","filterStatus":null})");
    ASSERT_EQ(reply.size(), 2u);
    const auto& d1 = reply[1];
    std::vector<std::string> keys;
    for (const auto& item : d1.items()) keys.push_back(item.key());
    // The order of the keys is part of what is checked, so moving a field in the reply makes this
    // fail.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "user_id", "user_name", "amount", "description",
                                              "status", "settled_at", "settled_by", "created_at"}));
    EXPECT_EQ(d1["id"], "d1");
    EXPECT_EQ(d1["amount"], 10.0);
    EXPECT_EQ(d1["status"], "settled");
    EXPECT_EQ(d1["settled_by"], "Bruno");
    EXPECT_TRUE(d1["settled_at"].is_string());
    // This is d3, inserted as settled but without a time: the missing value is sent as null and
    // the key stays.
    EXPECT_TRUE(reply[0]["settled_at"].is_null());
    EXPECT_EQ(call_ok("get_cash_debits", "{}").size(), 4u);
}

// The settler is looked up as a user id first: "u2" is stored as "Bruno", while a text that
// matches no user is stored as given.
TEST_F(CashDebitsTest, SettlingStoresTheSettlersNameOrTheGivenText) {
    expect_ok(settle_cash_debit(state_, "d1", "u2"));
    EXPECT_EQ(scalar("SELECT status || '|' || settled_by FROM cash_debits WHERE id = 'd1'"),
              "settled|Bruno");

    // The debit is already settled here; settling it again succeeds and replaces the settler.
    EXPECT_TRUE(call_ok("settle_cash_debit", R"({"debitId":"d1","settledBy":"Caixa da frente"})")
                    .is_null());
    EXPECT_EQ(scalar("SELECT settled_by FROM cash_debits WHERE id = 'd1'"), "Caixa da frente");

    // The other debits have no settler, and joining text with NULL gives NULL, so this value
    // changes as soon as one of them gains a settler.
    const std::string before = scalar(
        "SELECT group_concat(status || settled_by, ',') FROM "
        "cash_debits WHERE id <> 'd1'");
    // An unknown debit id is not an error: the call replies null and no other row changes.
    EXPECT_TRUE(call_ok("settle_cash_debit", R"({"debitId":"none","settledBy":"u1"})").is_null());
    EXPECT_EQ(scalar("SELECT group_concat(status || settled_by, ',') FROM cash_debits WHERE id "
                     "<> 'd1'"),
              before);
}

// Calls the arithmetic directly, because the table refuses types such as "refund" and "Sale" and
// they could not be stored. Both are ignored: 100 + 50 + 80 - 30 = 200. Without movements the
// opening amount comes back, even a negative one.
TEST(RegisterBalance, AddsEntriesAndSalesAndSubtractsWithdrawalsOnly) {
    const std::vector<cash::Movement> movements = {
        {"entry", 50.0}, {"sale", 80.0}, {"withdrawal", 30.0}, {"refund", 1000.0}, {"Sale", 7.0}};
    EXPECT_DOUBLE_EQ(cash::register_balance(100.0, movements), 200.0);
    EXPECT_DOUBLE_EQ(cash::register_balance(-5.0, {}), -5.0);
}

}  // namespace
