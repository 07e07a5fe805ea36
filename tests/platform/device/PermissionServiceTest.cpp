/*
 * Checks how a permission request travels from the service to an answer source and back. Most
 * tests plug in a prompt that stores the reply callback, so a request stays pending until the test
 * calls that callback; the service's grants, its pending count and the request object are then
 * compared. Other cases get their answer without a prompt: from an earlier grant, from a fixed
 * table, or from a service built with no source.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/device/PermissionService.h"

namespace platform::device {
namespace {

// The app's own permission prompt: it keeps the open question until the "user" taps.
struct Prompt {
  std::vector<std::string> shown;
  std::optional<PermissionReply> open;
  // The returned callback captures this, so the Prompt has to stay in place and outlive every call
  // the service makes to it.
  PermissionAnswerSource Source() {
    return [this](const std::string& name, PermissionReply reply) {
      shown.push_back(name);
      // Only the newest reply is kept, and calling it does not clear it, which lets a test tap
      // twice on the same question.
      open = reply;
    };
  }
};

TEST(PermissionServiceTest, AwaitableRequestCompletesWhenTheUserAnswers) {
  Prompt prompt;
  PermissionService service(prompt.Source());
  const std::string fine(kFineLocation);
  EXPECT_FALSE(service.HasUserAuthorizedPermission(fine));
  const PermissionRequestPtr request = service.RequestUserPermissionAsync(kFineLocation);
  EXPECT_FALSE(request->IsDone());
  EXPECT_EQ(request->Answer(), PermissionAnswer::Pending);
  EXPECT_EQ(request->Name(), fine);
  EXPECT_EQ(service.PendingRequests(), 1u);

  ASSERT_TRUE(prompt.open.has_value());
  (*prompt.open)(true);
  EXPECT_TRUE(request->IsDone());
  EXPECT_TRUE(request->Granted());
  EXPECT_TRUE(service.HasUserAuthorizedPermission(kFineLocation));
  (*prompt.open)(false);  // a second tap changes nothing
  EXPECT_TRUE(service.HasUserAuthorizedPermission(kFineLocation));
  EXPECT_EQ(service.PendingRequests(), 0u);
}

TEST(PermissionServiceTest, DeniedStaysNotGrantedAndCanBeAskedAgain) {
  Prompt prompt;
  PermissionService service(prompt.Source());
  const PermissionRequestPtr first = service.RequestUserPermissionAsync(kCamera);
  (*prompt.open)(false);
  EXPECT_TRUE(first->IsDone());
  EXPECT_EQ(first->Answer(), PermissionAnswer::Denied);
  EXPECT_FALSE(service.HasUserAuthorizedPermission(kCamera));
  const PermissionRequestPtr second = service.RequestUserPermissionAsync(kCamera);
  EXPECT_FALSE(second->IsDone());
  // Two entries show that a denial is not cached: the second request reaches the source again
  // instead of finishing with the old answer.
  EXPECT_EQ(prompt.shown, (std::vector<std::string>{std::string(kCamera), std::string(kCamera)}));
}

TEST(PermissionServiceTest, JoinsOpenRequestsAndSkipsGrantedOnes) {
  Prompt prompt;
  PermissionService service(prompt.Source());
  service.SetGranted(kCoarseLocation, true);
  const PermissionRequestPtr granted = service.RequestUserPermissionAsync(kCoarseLocation);
  EXPECT_TRUE(granted->Granted());  // at once, nobody asked

  service.RequestUserPermission(kFineLocation);  // fire and forget
  const PermissionRequestPtr joined = service.RequestUserPermissionAsync(kFineLocation);
  // Two requests for one name, but the source ran once; the second waits on the question already
  // open.
  EXPECT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(service.AskedPermissions(), (std::vector<std::string>{std::string(kFineLocation)}));
  (*prompt.open)(true);
  EXPECT_TRUE(joined->Granted());  // the forgotten request's answer reaches the joined one

  service.SetGranted(kCoarseLocation, false);
  EXPECT_FALSE(service.HasUserAuthorizedPermission(kCoarseLocation));
}

TEST(PermissionServiceTest, ScenarioAnswersAndNoAnswerSource) {
  PermissionService scenario(PermissionService::FixedAnswers(
      {{std::string(kFineLocation), true}, {std::string(kCamera), false}}, /*otherwise=*/false));
  EXPECT_TRUE(scenario.RequestUserPermissionAsync(kFineLocation)->Granted());
  EXPECT_EQ(scenario.RequestUserPermissionAsync(kCamera)->Answer(), PermissionAnswer::Denied);
  // This name is missing from the table, so the otherwise value, false, decides.
  EXPECT_EQ(scenario.RequestUserPermissionAsync(kRecordAudio)->Answer(), PermissionAnswer::Denied);
  EXPECT_TRUE(scenario.HasUserAuthorizedPermission(kFineLocation));
  EXPECT_FALSE(scenario.HasUserAuthorizedPermission(kCamera));

  // With no source to ask, a request ends as Denied at once rather than staying pending forever.
  PermissionService nobody;
  const PermissionRequestPtr r = nobody.RequestUserPermissionAsync(kCamera);
  EXPECT_EQ(r->Answer(), PermissionAnswer::Denied);
  EXPECT_EQ(nobody.PendingRequests(), 0u);
}

TEST(PermissionServiceTest, AnswerAfterTheServiceIsGoneIsDropped) {
  Prompt prompt;
  // Declared outside the block so that the request outlives the service and can still be
  // inspected.
  PermissionRequestPtr request;
  {
    PermissionService service(prompt.Source());
    request = service.RequestUserPermissionAsync(kCamera);
  }
  ASSERT_TRUE(prompt.open.has_value());
  (*prompt.open)(true);  // must not touch the destroyed service
  EXPECT_FALSE(request->IsDone());
}

}  // namespace
}  // namespace platform::device
