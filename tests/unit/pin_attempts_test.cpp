// Wrong PINs slow the next attempts of their profile down: the counter on its own, then the login
// and the profile made at the login screen, on a clock the tests move by hand.
#include <gtest/gtest.h>

#include "app/pin_attempts.h"
#include "commands/users.h"
#include "test_support.h"

using namespace std::chrono_literals;
using namespace testing_support;
using std::chrono::seconds;

namespace {

constexpr const char* kWrongPin = "PIN incorreto. Acesso negado.";

// A clock that stands still until a test moves it.
class FakeClock {
  public:
    app::PinAttempts::Clock source() {
        return [this] { return now_; };
    }
    void advance(std::chrono::steady_clock::duration by) { now_ += by; }

  private:
    std::chrono::steady_clock::time_point now_ = std::chrono::steady_clock::time_point{} + 1h;
};

class PinAttemptsTest : public ::testing::Test {
  protected:
    void fail(const std::string& profile, int times) {
        for (int i = 0; i < times; ++i) attempts_.record_failure(profile);
    }

    FakeClock clock_;
    app::PinAttempts attempts_{clock_.source()};
};

TEST_F(PinAttemptsTest, FiveFailuresInARowStartAWaitThatDoublesUpToFifteenMinutes) {
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(attempts_.record_failure("ana"), 0s) << i;
    EXPECT_EQ(attempts_.wait_left("ana"), 0s);
    // Each further failure comes once the previous wait is over.
    for (const seconds wait : {30s, 60s, 120s, 240s, 480s, 900s, 900s}) {
        EXPECT_EQ(attempts_.record_failure("ana"), wait);
        EXPECT_EQ(attempts_.wait_left("ana"), wait);
        clock_.advance(wait - 1s);
        EXPECT_EQ(attempts_.wait_left("ana"), 1s);
        clock_.advance(1s);
        EXPECT_EQ(attempts_.wait_left("ana"), 0s);
    }
}

TEST_F(PinAttemptsTest, WhatIsLeftOfAWaitIsRoundedUpToWholeSeconds) {
    fail("ana", 5);
    clock_.advance(29s + 200ms);
    EXPECT_EQ(attempts_.wait_left("ana"), 1s);
    clock_.advance(800ms);
    EXPECT_EQ(attempts_.wait_left("ana"), 0s);
}

TEST_F(PinAttemptsTest, ASuccessStartsTheCountAfresh) {
    fail("ana", 5);
    clock_.advance(30s);
    attempts_.record_success("ana");
    fail("ana", 4);
    EXPECT_EQ(attempts_.wait_left("ana"), 0s);
    EXPECT_EQ(attempts_.record_failure("ana"), 30s);
}

TEST_F(PinAttemptsTest, AFailureDuringAWaitNeitherCountsNorLengthensIt) {
    fail("ana", 5);
    clock_.advance(10s);
    EXPECT_EQ(attempts_.record_failure("ana"), 20s);
    clock_.advance(20s);
    EXPECT_EQ(attempts_.record_failure("ana"), 60s);
}

TEST_F(PinAttemptsTest, EachProfileCountsAlone) {
    fail("ana", 5);
    fail("rui", 4);
    EXPECT_EQ(attempts_.wait_left("ana"), 30s);
    EXPECT_EQ(attempts_.wait_left("rui"), 0s);
    EXPECT_EQ(attempts_.wait_left("bia"), 0s);
}

TEST(PinWaitText, SaysHowLongInMinutesAndSeconds) {
    const struct {
        seconds wait;
        const char* text;
    } cases[] = {
        {1s, "Muitas tentativas. Tente novamente em 1 segundo."},
        {30s, "Muitas tentativas. Tente novamente em 30 segundos."},
        {60s, "Muitas tentativas. Tente novamente em 1 minuto."},
        {61s, "Muitas tentativas. Tente novamente em 1 minuto e 1 segundo."},
        {150s, "Muitas tentativas. Tente novamente em 2 minutos e 30 segundos."},
        {900s, "Muitas tentativas. Tente novamente em 15 minutos."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(commands::pin_wait_text(c.wait), c.text) << c.wait.count();
}

// The commands on a data folder, counting on the fake clock.
class LoginWaits : public DataFolderTest {
  protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        state_with_clock_.db_path = state_.db_path;
        state_with_clock_.media_dir = state_.media_dir;
        state_with_clock_.backup_dir = state_.backup_dir;
    }

    std::string make(const std::string& name, const std::string& role, const std::string& pin) {
        return expect_ok(commands::create_user(state(), name, pin, role, std::nullopt)).id;
    }
    // The reply of a login: the profile's name, or the refusal's text.
    std::string login(const std::string& id, const std::string& pin) {
        auto user = commands::login_by_pin(state(), id, pin);
        return user.ok() ? user->name : user.error();
    }
    // The reply of a profile made at the login screen: its role, or the refusal's text.
    std::string walk_up(const std::string& name, const std::optional<std::string>& admin_pin) {
        auto user = commands::create_user_at_login(state(), name, "1357", admin_pin);
        return user.ok() ? user->role : user.error();
    }
    const app::AppState& state() const { return state_with_clock_; }

    FakeClock clock_;
    // The paths are the data folder's, set once it exists.
    app::AppState state_with_clock_{{}, {}, {}, {}, {}, app::PinAttempts(clock_.source())};
};

TEST_F(LoginWaits, AProfileThatMustWaitIsRefusedEvenItsRightPin) {
    const std::string ana = make("Ana", "admin", "1234");
    const std::string rui = make("Rui", "barber", "5678");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(login(ana, "0000"), kWrongPin);
    EXPECT_EQ(login(ana, "0000"), "Muitas tentativas. Tente novamente em 30 segundos.");
    clock_.advance(12s);
    EXPECT_EQ(login(ana, "1234"), "Muitas tentativas. Tente novamente em 18 segundos.");
    EXPECT_EQ(login(rui, "5678"), "Rui");

    clock_.advance(18s);
    EXPECT_EQ(login(ana, "1234"), "Ana");
    // The success started the count afresh.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(login(ana, "0000"), kWrongPin);
}

TEST_F(LoginWaits, OnlyAWrongPinOfAProfileIsCounted) {
    const std::string ana = make("Ana", "admin", "1234");
    // A PIN of the wrong length is refused before any profile's PIN is looked at.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(login(ana, "12"), "O PIN deve ter entre 4 e 6 dígitos.");
    // A missing profile has nothing to protect, and nothing is kept for it.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(login("nobody", "0000"), kWrongPin);
    EXPECT_EQ(login(ana, "1234"), "Ana");
}

TEST_F(LoginWaits, TheFirstProfileAtTheLoginIsTheOwnerAndAnyLaterOneNeedsAnAdministrator) {
    EXPECT_EQ(walk_up("Lia", std::nullopt), "admin");
    const std::string lia = expect_ok(commands::get_users(state()))[0].id;
    EXPECT_EQ(expect_ok(commands::login_by_pin(state(), lia, "1357")).role, "admin");

    make("Ana", "admin", "1234");
    make("Rui", "barber", "5678");
    EXPECT_EQ(walk_up("Caio", "1357"), "barber");  // Lia's PIN
    EXPECT_EQ(walk_up("Davi", "1234"), "barber");  // Ana's
    EXPECT_EQ(count("users"), 5);

    // With the administrators made professionals, the next profile is the owner again.
    exec("UPDATE users SET role = 'barber'");
    EXPECT_EQ(walk_up("Eva", std::nullopt), "admin");
}

TEST_F(LoginWaits, AWalkUpProfileWithoutTheAdministratorsPinIsNotMadeAndCounts) {
    const std::string ana = make("Ana", "admin", "1234");
    make("Rui", "barber", "5678");
    EXPECT_EQ(expect_error(commands::create_user_at_login(state(), " ", "1357", "1234")),
              "O nome não pode estar vazio.");
    EXPECT_EQ(expect_error(commands::create_user_at_login(state(), "Caio", "13", "1234")),
              "O PIN deve ter entre 4 e 6 dígitos.");
    // Missing, empty, wrong, a professional's and a length that no PIN has: four failures of Ana.
    for (const std::optional<std::string>& admin_pin :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("9999"), std::optional<std::string>("5678")}) {
        EXPECT_EQ(walk_up("Caio", admin_pin), kWrongPin) << admin_pin.value_or("(none)");
    }
    EXPECT_EQ(walk_up("Caio", "1234567"), "Muitas tentativas. Tente novamente em 30 segundos.");
    EXPECT_EQ(count("users"), 2);
    // The failures were Ana's: her login waits too, and so does her consent.
    EXPECT_EQ(login(ana, "1234"), "Muitas tentativas. Tente novamente em 30 segundos.");
    EXPECT_EQ(walk_up("Caio", "1234"), "Muitas tentativas. Tente novamente em 30 segundos.");

    clock_.advance(30s);
    EXPECT_EQ(walk_up("Caio", "1234"), "barber");
    EXPECT_EQ(login(ana, "0000"), kWrongPin);  // the consent started her count afresh
}

TEST_F(LoginWaits, WithTwoAdministratorsEitherMayConsentAndAWrongPinCountsForBoth) {
    const std::string ana = make("Ana", "admin", "1234");
    const std::string bia = make("Bia", "admin", "4321");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(walk_up("Caio", "0000"), kWrongPin);
    EXPECT_EQ(walk_up("Caio", "0000"), "Muitas tentativas. Tente novamente em 30 segundos.");
    EXPECT_EQ(login(ana, "1234"), "Muitas tentativas. Tente novamente em 30 segundos.");
    EXPECT_EQ(login(bia, "4321"), "Muitas tentativas. Tente novamente em 30 segundos.");

    clock_.advance(30s);
    ASSERT_EQ(login(ana, "1234"), "Ana");
    ASSERT_EQ(login(bia, "4321"), "Bia");
    for (int i = 0; i < 5; ++i) login(ana, "0000");
    // While Ana waits her PIN is not tried; a wrong PIN is Bia's failure alone, and she may still
    // consent.
    EXPECT_EQ(walk_up("Caio", "1234"), kWrongPin);
    EXPECT_EQ(walk_up("Caio", "4321"), "barber");
    EXPECT_EQ(login(ana, "1234"), "Muitas tentativas. Tente novamente em 30 segundos.");
}

}  // namespace
