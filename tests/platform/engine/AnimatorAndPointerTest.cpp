// The animator's parameters and switch, and the pointer-over-UI question, which the UI layer
// answers through the test it registers: the latest live registration answers, and with none
// the pointer is over nothing.
#include <gtest/gtest.h>

#include "platform/engine/Animator.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EventSystem.h"
#include "platform/engine/Input.h"

using namespace platform;

namespace {

TEST(AnimatorTest, BooleanParametersAreKeptByNameAndStartFalse) {
  Engine engine;
  auto* animator = engine.CreateGameObject("Coin")->AddComponent<Animator>();
  EXPECT_FALSE(animator->GetBool("OnSelected"));
  animator->SetBool("OnSelected", true);
  animator->SetBool("Spin", false);
  EXPECT_TRUE(animator->GetBool("OnSelected"));
  EXPECT_FALSE(animator->GetBool("Spin"));
  animator->SetBool("OnSelected", false);
  EXPECT_FALSE(animator->GetBool("OnSelected"));
}

TEST(EventSystemTest, TheLatestLiveTestAnswersForThePointer) {
  Input::Reset();
  EXPECT_FALSE(EventSystem::IsPointerOverGameObject()) << "nothing laid out";
  Vec2 asked{-1, -1};
  {
    auto left = EventSystem::SetPointerTest([&](Vec2 p) {
      asked = p;
      return p.x < 100;
    });
    Input::SetMousePosition({40, 700});
    EXPECT_TRUE(EventSystem::IsPointerOverGameObject());
    EXPECT_EQ(asked, (Vec2{40, 700}));
    {
      auto never = EventSystem::SetPointerTest([](Vec2) { return false; });
      EXPECT_FALSE(EventSystem::IsPointerOverGameObject());
    }
    EXPECT_TRUE(EventSystem::IsPointerOverGameObject()) << "the earlier test answers again";
    // A finger down is the pointer, as on a phone.
    Input::BeginTouch(0, {500, 10});
    Engine engine;
    engine.Tick(1.0 / 30);
    EXPECT_FALSE(EventSystem::IsPointerOverGameObject());
    EXPECT_EQ(asked, (Vec2{500, 10}));
  }
  EXPECT_FALSE(EventSystem::IsPointerOverGameObject()) << "ended with its registration";
  Input::Reset();
}

}  // namespace
