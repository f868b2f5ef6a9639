// Staff profiles and PIN login.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commands/users.h"
#include "test_support.h"

using namespace commands;  // the commands under test

using namespace testing_support;

namespace {

// Each test starts on its own migrated database, so the row counts and the SELECTs without a WHERE
// clause below see just the profiles that test made.
class Users : public DataFolderTest {
  protected:
    // Unwraps the result, so a refused creation fails the test and throws instead of handing back
    // an unusable User. The default PIN has four bytes and passes the length check.
    User make(const std::string& name, const std::string& role, const std::string& pin = "1234") {
        return expect_ok(create_user(state_, name, pin, role, std::nullopt));
    }
};

}  // namespace

TEST_F(Users, CreateChecksInOrderAndWritesNothingOnRefusal) {
    // The rows fix the order of the checks: name, then PIN, then role. The first row breaks all
    // three rules and expects the name error; the third has a good name but a bad PIN and role and
    // expects the PIN error. "Admin" shows that roles are matched with their case.
    struct Case {
        const char* name;
        const char* pin;
        const char* role;
        const char* error;
    } cases[] = {
        {"   ", "1", "chefe", "O nome não pode estar vazio."},
        {"\u3000\u00a0", "1234", "admin", "O nome não pode estar vazio."},
        {"Ana", "123", "chefe", "O PIN deve ter entre 4 e 6 dígitos."},
        {"Ana", "1234567", "admin", "O PIN deve ter entre 4 e 6 dígitos."},
        {"Ana", "éééé", "admin", "O PIN deve ter entre 4 e 6 dígitos."},  // 8 bytes
        {"Ana", "1234", "Admin", "Nível de permissão inválido."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(expect_error(create_user(state_, c.name, c.pin, c.role, std::nullopt)), c.error)
            << c.name << "/" << c.pin << "/" << c.role;
    }
    // One count after the loop covers every refused case, since nothing removes rows in between.
    EXPECT_EQ(count("users"), 0);
}

TEST_F(Users, CreateAcceptsByteLengthsAndKeepsSpaces) {
    // PIN length is measured in bytes: "ééé" is three characters but six bytes, just inside the
    // upper limit, and "abcd" passes because digits are not demanded.
    for (const char* pin : {"abcd", "ééé", "123456"}) {
        const User user = expect_ok(create_user(state_, " Ana ", pin, "barber", "preset-1"));
        EXPECT_EQ(user.name, " Ana ");
        EXPECT_EQ(user.avatar_url, "preset-1");
        EXPECT_EQ(user.service_commissions, std::nullopt);
        EXPECT_EQ(user.show_in_agenda, 1);
        // The blank check ignores surrounding spaces but the name is stored with them. The row is
        // read as well as the reply, because a reply could merely echo the argument.
        EXPECT_EQ(scalar("SELECT name FROM users WHERE id = '" + user.id + "'"), " Ana ");
        EXPECT_TRUE(login_by_pin(state_, user.id, pin).ok()) << pin;
    }
}

TEST_F(Users, ListInCreationOrderWithKeysInOrder) {
    EXPECT_TRUE(expect_ok(get_users(state_)).empty());
    const User a = make("Ana", "admin");
    const User b = make("Bruno", "barber");
    const User c = make("Caio", "barber");
    const auto users = expect_ok(get_users(state_));
    // A fatal check, because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(users.size(), 3u);
    EXPECT_EQ(users[0].id, a.id);
    EXPECT_EQ(users[1].id, b.id);
    EXPECT_EQ(users[2].id, c.id);
    Json j;
    to_json(j, users[0]);
    // Comparing the whole text pins the key order, the nulls for absent values and the flag
    // written as the number 1.
    EXPECT_EQ(j.dump(), R"({"id":")" + a.id +
                            R"(","name":"Ana","role":"admin","avatar_url":null,)"
                            R"("service_commissions":null,"show_in_agenda":1})");
}

TEST_F(Users, UpdateTestsRoleBeforePinAndPinOnlyWhenGiven) {
    const User ana = make("Ana", "admin", "1111");
    // PIN and role are both wrong here and the role error wins, the reverse of create_user.
    EXPECT_EQ(expect_error(update_user(state_, ana.id, "Ana", std::string("123"), "chefe",
                                       std::nullopt, std::nullopt)),
              "Nível de permissão inválido.");
    // An empty string counts as a given PIN of length zero and is refused; only nullopt means
    // "keep the stored one".
    EXPECT_EQ(expect_error(update_user(state_, ana.id, "Ana 2", std::string(""), "admin",
                                       std::nullopt, std::nullopt)),
              "O PIN deve ter entre 4 e 6 dígitos.");
    EXPECT_EQ(scalar("SELECT name FROM users"), "Ana");

    // Without a PIN the stored one stays.
    expect_ok(update_user(state_, ana.id, "Ana", std::nullopt, "admin", std::nullopt, 0));
    EXPECT_TRUE(login_by_pin(state_, ana.id, "1111").ok());
    // With one it changes.
    expect_ok(update_user(state_, ana.id, "Ana", std::string("2222"), "admin", std::nullopt, 0));
    // The old PIN must fail as well as the new one succeed, or an unchanged hash would go
    // unnoticed.
    EXPECT_EQ(expect_error(login_by_pin(state_, ana.id, "1111")), "PIN incorreto. Acesso negado.");
    EXPECT_TRUE(login_by_pin(state_, ana.id, "2222").ok());
}

TEST_F(Users, UpdateRewritesAgendaFlagAndAvatarAndReadsOverridesBack) {
    const User ana = make("Ana", "admin");
    // Starts from values that differ from what the update writes, so a rewritten column can be
    // told from one left alone.
    exec("UPDATE users SET show_in_agenda = 0, avatar_url = 'x'");
    expect_ok(update_user_commissions(state_, ana.id, "{\"s1\":40}"));
    const User updated = expect_ok(
        update_user(state_, ana.id, "Ana", std::nullopt, "admin", std::nullopt, std::nullopt));
    // Absent arguments do not mean "keep": a missing flag becomes 1 and a missing avatar becomes
    // null. A caller that wants the old values must send them again.
    EXPECT_EQ(updated.show_in_agenda, 1);
    EXPECT_EQ(updated.avatar_url, std::nullopt);
    // The overrides are no argument of update_user, so the reply can only have them from the
    // stored row.
    EXPECT_EQ(updated.service_commissions, "{\"s1\":40}");
    // IFNULL is needed because joining a NULL with || would turn the whole text into NULL.
    EXPECT_EQ(scalar("SELECT show_in_agenda || ':' || IFNULL(avatar_url, 'null') FROM users"),
              "1:null");
}

TEST_F(Users, UpdateOfUnknownIdEchoesArgumentsAndChangesNothing) {
    make("Ana", "admin");
    // An unknown id is not an error; the reply is built from the arguments, with null overrides
    // because there is no row to read them from.
    const User reply =
        expect_ok(update_user(state_, "nobody", "Zé", std::nullopt, "barber", "a", 0));
    EXPECT_EQ(reply.id, "nobody");
    EXPECT_EQ(reply.name, "Zé");
    EXPECT_EQ(reply.service_commissions, std::nullopt);
    EXPECT_EQ(reply.show_in_agenda, 0);
    EXPECT_EQ(scalar("SELECT name FROM users"), "Ana");
}

TEST_F(Users, OnlyAdministratorMayBecomeBarber) {
    const User ana = make("Ana", "admin");
    expect_ok(
        update_user(state_, ana.id, "Ana", std::nullopt, "barber", std::nullopt, std::nullopt));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM users WHERE role = 'admin'"), "0");
}

TEST_F(Users, DeleteKeepsTheLastAdministrator) {
    const User a = make("Ana", "admin");
    const User b = make("Bia", "admin");
    // With two administrators the first may go. That leaves Bia as the only one, so her deletion
    // is refused.
    EXPECT_TRUE(delete_user(state_, a.id).ok());
    EXPECT_EQ(expect_error(delete_user(state_, b.id)),
              "Operação negada: O sistema precisa de pelo menos 1 administrador.");
    EXPECT_EQ(expect_error(delete_user(state_, "nobody")), "Query returned no rows");
    // A barber goes without any count, even as the last profile of all.
    exec("DELETE FROM users");
    const User c = make("Caio", "barber");
    EXPECT_TRUE(delete_user(state_, c.id).ok());
    EXPECT_EQ(count("users"), 0);
}

TEST_F(Users, DeleteRefusedWhileRecordsNameTheProfile) {
    make("Ana", "admin");
    const User bruno = make("Bruno", "barber");
    exec("INSERT INTO clients (id, name, phone) VALUES ('c', 'Caio', '1')");
    exec(
        "INSERT INTO appointments (id, client_id, user_id, service_id, start_time, duration) "
        "VALUES ('a', 'c', '" +
        bruno.id + "', 's1', '2026-01-01 09:00', 30)");
    exec(
        "INSERT INTO cash_debits (id, user_id, user_name, amount, description) VALUES "
        "('d', '" +
        bruno.id + "', 'Bruno', 10, 'vale')");
    // The cash debit blocks the deletion through its foreign key. The appointment, which would
    // have gone with the profile, must still be there after the refusal.
    EXPECT_EQ(expect_error(delete_user(state_, bruno.id)), "FOREIGN KEY constraint failed");
    EXPECT_EQ(count("appointments"), 1);
    // Removing just the debit is enough, which shows that the appointment was not what blocked the
    // deletion.
    exec("DELETE FROM cash_debits");
    EXPECT_TRUE(delete_user(state_, bruno.id).ok());
    EXPECT_EQ(count("appointments"), 0);  // appointments go with the profile
}

TEST_F(Users, LoginTellsNothingAboutMissingProfiles) {
    const User ana = make("Ana", "admin", "4321");
    // The length check comes before the profile matters: a three-byte PIN gets the length error
    // even for an unknown id.
    EXPECT_EQ(expect_error(login_by_pin(state_, "nobody", "123")),
              "O PIN deve ter entre 4 e 6 dígitos.");
    // An unknown id and a wrong PIN give the same text, so the reply does not reveal whether a
    // profile exists.
    EXPECT_EQ(expect_error(login_by_pin(state_, "nobody", "1234")),
              "PIN incorreto. Acesso negado.");
    EXPECT_EQ(expect_error(login_by_pin(state_, ana.id, "1234")), "PIN incorreto. Acesso negado.");
    const User logged = expect_ok(login_by_pin(state_, ana.id, "4321"));
    EXPECT_EQ(logged.name, "Ana");
    EXPECT_EQ(logged.role, "admin");
}

TEST_F(Users, PinIsStoredSaltedAndNeverInClear) {
    // Both profiles get the same PIN, so a difference between their hashes can't come from the
    // PIN.
    const User a = make("Ana", "admin", "1234");
    const User b = make("Bia", "barber", "1234");
    const std::string hash_a = scalar("SELECT pin_hash FROM users WHERE id = '" + a.id + "'");
    const std::string hash_b = scalar("SELECT pin_hash FROM users WHERE id = '" + b.id + "'");
    EXPECT_THAT(hash_a, ::testing::StartsWith("$argon2id$"));
    EXPECT_NE(hash_a, hash_b);  // salted
    EXPECT_EQ(hash_a.find("1234"), std::string::npos);
}

TEST_F(Users, LegacyHashStillVerifiesAndIsUpgradedAtLogin) {
    // The SHA-256 of "1234" in hex, as older databases stored it.
    const std::string legacy = "03ac674216f3e15c761ee1a5e255f067953623c8b388b4459e13f978d7c846f4";
    // Inserted by SQL because create_user stores the newer hash format.
    exec("INSERT INTO users (id, name, pin_hash, role) VALUES ('old', 'Ana', '" + legacy +
         "', 'admin')");
    EXPECT_EQ(expect_error(login_by_pin(state_, "old", "4321")), "PIN incorreto. Acesso negado.");
    EXPECT_EQ(scalar("SELECT pin_hash FROM users"), legacy);  // a failed login changes nothing
    expect_ok(login_by_pin(state_, "old", "1234"));
    // The upgrade needs the PIN in clear, which is at hand only during a login that succeeds.
    EXPECT_THAT(scalar("SELECT pin_hash FROM users"), ::testing::StartsWith("$argon2id$"));
    // This second login checks the PIN against the upgraded hash, not the legacy one.
    EXPECT_TRUE(login_by_pin(state_, "old", "1234").ok());
}

TEST_F(Users, CommissionOverridesAreStoredUnread) {
    const User ana = make("Ana", "admin");
    // The text is never parsed on the way in, so even broken JSON comes back byte for byte. An
    // unknown id, as in the last check, is accepted without an error.
    expect_ok(update_user_commissions(state_, ana.id, "not json {"));
    EXPECT_EQ(expect_ok(get_users(state_))[0].service_commissions, "not json {");
    EXPECT_TRUE(update_user_commissions(state_, "nobody", "{}").ok());
}
