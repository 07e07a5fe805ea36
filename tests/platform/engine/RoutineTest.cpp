/*
 * Checks when coroutine routines start, what their waits hold out for and what ends them, and then
 * how the clock turns an instant into a local date. Runner's routines do little but append to a
 * log, and the fixture moves the engine on by ticks of a chosen length. The log's entries and
 * their order after a number of ticks therefore show when each routine resumed. Time passes only
 * through Tick, so no test sleeps.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "tests/support/ScopedTimeZone.h"

using namespace platform;

namespace {

class Runner : public Component {
 public:
  std::vector<std::string> log;
  bool flag = false;

  // The tag is taken by value so that the coroutine keeps its own copy; a reference to the
  // caller's temporary would dangle after the first wait.
  Routine Timed(double s, std::string tag) {
    log.emplace_back(tag + ":begin");
    co_await WaitForSeconds(s);
    // Logs the frame of the resumption, so a test can check the exact tick and not just the order.
    log.emplace_back(tag + ":end@" + std::to_string(gameObject().engine().clock().FrameCount()));
  }
  Routine Frames() {
    log.emplace_back("f0");
    co_await NextFrame();
    log.emplace_back("f1");
    co_await NextFrame();
    log.emplace_back("f2");
  }
  Routine Until() {
    // The predicate reads the flag through this, so it must not be called once the Runner is gone.
    co_await WaitUntil([this] { return flag; });
    log.emplace_back("until");
  }
  Routine Realtime() {
    co_await WaitForSecondsRealtime(1);
    log.emplace_back("real");
  }
  Routine EndOfFrameOnce() {
    co_await EndOfFrame();
    log.emplace_back("eof");
  }
  Routine Forever(std::string tag) {
    for (;;) {
      co_await WaitForSeconds(1);
      log.emplace_back(tag);
    }
  }
  Routine StopsItself() {
    co_await NextFrame();
    StopCoroutine("self");
    log.emplace_back("after-stop-call");  // still runs to its next wait
    co_await NextFrame();
    log.emplace_back("never");
  }
};

struct RoutineTest : ::testing::Test {
  // Members are initialised in this order: the engine must exist before it creates the object, and
  // the object before it takes the component.
  Engine e;
  GameObject* o = e.CreateGameObject("o");
  Runner* r = o->AddComponent<Runner>();
  // 0.125 s is exact in binary, so waits of whole seconds end on a known frame.
  void Frames(int n, double dt = 0.125) {
    for (int i = 0; i < n; ++i) e.Tick(dt);
  }
};

TEST_F(RoutineTest, RunsToFirstWaitAtOnceThenResumesWhenTimeIsUp) {
  r->StartCoroutine(r->Timed(0.3, "t"));
  EXPECT_EQ(r->log, (std::vector<std::string>{"t:begin"}));
  // Two ticks make 0.25 s, still short of 0.3 s.
  Frames(2);
  EXPECT_EQ(r->log.size(), 1u);
  Frames(1);  // time 0.375 >= 0.3
  EXPECT_EQ(r->log.back(), "t:end@3");
}

TEST_F(RoutineTest, ZeroSecondsAndNextFrameNeverCompleteInTheSameFrame) {
  r->StartCoroutine(r->Frames());
  // A wait of zero seconds is already over when it begins, yet it must hold until the next tick.
  r->StartCoroutine(r->Timed(0, "z"));
  EXPECT_EQ(r->log, (std::vector<std::string>{"f0", "z:begin"}));
  Frames(1);
  EXPECT_EQ(r->log, (std::vector<std::string>{"f0", "z:begin", "f1", "z:end@1"}));
  Frames(1);
  EXPECT_EQ(r->log.back(), "f2");
  EXPECT_EQ(e.RunningRoutineCount(), 0u);
}

TEST_F(RoutineTest, ScaledWaitFollowsTimeScaleRealtimeDoesNot) {
  e.clock().SetTimeScale(0.5);
  r->StartCoroutine(r->Timed(1, "s"));
  r->StartCoroutine(r->Realtime());
  Frames(8);  // 1 s real, 0.5 s scaled
  EXPECT_EQ(r->log, (std::vector<std::string>{"s:begin", "real"}));
  // 16 ticks are 2 s of real time but 1 s at half speed, so the scaled wait ends on frame 16.
  Frames(8);
  EXPECT_EQ(r->log.back(), "s:end@16");
}

TEST_F(RoutineTest, PredicateAndEndOfFrame) {
  r->StartCoroutine(r->Until());
  r->StartCoroutine(r->EndOfFrameOnce());
  Frames(3);
  EXPECT_EQ(r->log, (std::vector<std::string>{"eof"}));
  r->flag = true;
  Frames(1);
  EXPECT_EQ(r->log.back(), "until");
}

TEST_F(RoutineTest, StopByHandleByNameAndFromInside) {
  RoutineHandle a = r->StartCoroutine(r->Forever("a"));
  r->StartCoroutine(r->Forever("b"), "named");
  r->StartCoroutine(r->StopsItself(), "self");
  Frames(8);  // 1 s: a and b once each
  r->StopCoroutine(a);
  r->StopCoroutine("named");
  // Another 3 s, in which each Forever still running would log three more entries.
  Frames(24);
  std::vector<std::string> expected{"after-stop-call", "a", "b"};
  // Both loops come due in the same frame; sorting leaves their order out of the check.
  std::sort(r->log.begin(), r->log.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(r->log, expected);
  EXPECT_EQ(e.RunningRoutineCount(), 0u);
}

TEST_F(RoutineTest, DestroyedOrDeactivatedOwnerNeverRunsAgain) {
  r->StartCoroutine(r->Forever("x"));
  Frames(8);
  ASSERT_EQ(r->log.size(), 1u);
  o->SetActive(false);
  // Activating the object again must not bring the stopped routine back.
  o->SetActive(true);
  Frames(20);
  EXPECT_EQ(r->log.size(), 1u) << "deactivation stops routines for good";
  r->StartCoroutine(r->Forever("y"));
  // The Runner goes with its object, so from here only the engine is asked, not r.
  e.Destroy(o);
  Frames(20);  // the frame and its locals are gone with the object
  EXPECT_EQ(e.RunningRoutineCount(), 0u);
  EXPECT_EQ(e.ObjectCount(), 0u);
}

TEST_F(RoutineTest, InactiveComponentStartsNothing) {
  o->SetActive(false);
  EXPECT_FALSE(r->StartCoroutine(r->Forever("z")));
  EXPECT_TRUE(r->log.empty());
}

TEST(Clock, LocalDateFollowsTheEngineClockFromAFixedStart) {
  Engine e;
  std::tm tm{};
  // tm_year counts from 1900 and tm_mon from 0, so this is 28 February 2026, 30 seconds before
  // midnight.
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 1;
  tm.tm_mday = 28;
  tm.tm_hour = 23;
  tm.tm_min = 59;
  tm.tm_sec = 30;
  // A negative value lets mktime work out whether daylight saving time applies.
  tm.tm_isdst = -1;
  e.clock().SetWallClockStart(std::chrono::system_clock::from_time_t(std::mktime(&tm)));
  EXPECT_EQ(e.clock().LocalNow().day, 28);
  EXPECT_EQ(e.clock().LocalNow().daysInMonth, 28);
  // 31 s after 23:59:30 is 00:00:01, and as 2026 is no leap year the next day is 1 March.
  e.Tick(31);
  const LocalDateTime now = e.clock().LocalNow();
  EXPECT_EQ(now.month, 3);
  EXPECT_EQ(now.day, 1);
  EXPECT_EQ(now.hour, 0);
  EXPECT_EQ(now.second, 1);
}

// POSIX writes a zone's offset west of Greenwich: "<+03>-3" is three hours ahead of UTC.
TEST(Clock, AFixedOffsetZoneTurnsAnInstantTheRightWay) {
  struct Case {
    const char* tz;
    int day, hour, daysInMonth;
  };
  // 2030-06-15 00:30 UTC.
  const auto instant = std::chrono::system_clock::from_time_t(1907713800);
  testsupport::ScopedTimeZone zone("UTC");
  // Five hours behind UTC, 00:30 on the 15th is 19:30 on the 14th. All offsets are whole hours, so
  // the minute stays 30.
  for (const Case& c :
       {Case{"UTC0", 15, 0, 30}, Case{"<+03>-3", 15, 3, 30}, Case{"<-05>5", 14, 19, 30}, Case{"<-01>1", 14, 23, 30}}) {
    SCOPED_TRACE(c.tz);
    testsupport::ScopedTimeZone::Set(c.tz);
    const LocalDateTime local = Clock::ToLocal(instant);
    EXPECT_EQ(local.month, 6);
    EXPECT_EQ(local.day, c.day);
    EXPECT_EQ(local.hour, c.hour);
    EXPECT_EQ(local.minute, 30);
    EXPECT_EQ(local.daysInMonth, c.daysInMonth);
  }
}

}  // namespace
