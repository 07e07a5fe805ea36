// More requests than a host has connections: the ones past that wait in the network layer
// until a connection is free, per host, and the easy handles of ended transfers are used
// again. These cases check that nothing of that shows: every request still ends with its
// own answer, a busy host holds back no other host, every way a transfer ends frees its
// place, and a reused handle carries nothing over from the request before.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/web/WebRequest.h"
#include "platform/web/WebSettings.h"
#include "tests/support/TestHttpServer.h"

namespace platform::web {
namespace {

using namespace std::chrono_literals;
using testsupport::RecordedRequest;
using testsupport::TestHttpServer;
using testsupport::TestHttpServerOptions;

bool WaitDone(const WebRequest& request, std::chrono::milliseconds limit = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!request.IsDone() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  return request.IsDone();
}

TestHttpServerOptions ManyThreads() {
  TestHttpServerOptions options;
  options.threads = 64;  // more than the layer ever opens to one host
  return options;
}

WebForm Numbered(int i) {
  WebForm form;
  form.AddField("i", std::to_string(i));
  return form;
}

// Answers with the form's "i", so each request can be matched to its own answer.
TestHttpServer::Handler EchoNumber() {
  return [](const RecordedRequest& request, httplib::Response& response) {
    const auto* field = request.Field("i");
    response.set_content(field != nullptr ? "answer " + field->value : "no number", "text/plain");
  };
}

class WebRequestQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.IsListening());
    saved_ = GetWebSettings();
  }
  void TearDown() override {
    release_ = true;
    SetWebSettings(saved_);
  }

  // A route whose answers wait until the test lets them go (or a minute passes: a safety net).
  void HoldRoute(const std::string& path) {
    server_.Post(path, [this](const RecordedRequest&, httplib::Response& response) {
      const auto deadline = std::chrono::steady_clock::now() + 60s;
      while (!release_ && std::chrono::steady_clock::now() < deadline && server_.Pause(2ms)) {
      }
      response.set_content("released", "text/plain");
    });
  }

  TestHttpServer server_{ManyThreads()};
  std::atomic<bool> release_{false};
  WebSettings saved_;
};

TEST_F(WebRequestQueueTest, AHundredRequestsToOneHostEachGetTheirOwnAnswer) {
  server_.Post("/echo", EchoNumber());
  std::vector<std::unique_ptr<WebRequest>> requests;
  for (int i = 0; i < 100; ++i) {
    requests.push_back(WebRequest::Post(server_.Url("/echo"), Numbered(i)));
    requests.back()->Send();
  }
  // Every third is dropped at once, most of them while still waiting for a connection.
  for (int i = 0; i < 100; i += 3) requests[i].reset();
  for (int i = 0; i < 100; ++i) {
    if (!requests[i]) continue;
    ASSERT_TRUE(WaitDone(*requests[i])) << "request " << i;
    EXPECT_EQ(requests[i]->GetResult(), WebRequest::Result::Success) << requests[i]->Error();
    EXPECT_EQ(requests[i]->Text(), "answer " + std::to_string(i));
  }
}

TEST_F(WebRequestQueueTest, AHostWithEveryConnectionBusyHoldsBackNoOtherHost) {
  HoldRoute("/held");
  std::vector<std::unique_ptr<WebRequest>> held;
  for (int i = 0; i < 12; ++i) {  // more than one host's connections: some wait
    held.push_back(WebRequest::Post(server_.Url("/held"), Numbered(i)));
    held.back()->Send();
  }
  ASSERT_TRUE(server_.WaitForRequests(8, 30s));

  TestHttpServer other;
  other.Post("/echo", EchoNumber());
  auto elsewhere = WebRequest::Post(other.Url("/echo"), Numbered(7));
  elsewhere->Send();
  ASSERT_TRUE(WaitDone(*elsewhere)) << "the other host waited behind the busy one";
  EXPECT_EQ(elsewhere->Text(), "answer 7");
  for (const auto& request : held) EXPECT_FALSE(request->IsDone());

  release_ = true;
  for (const auto& request : held) {
    ASSERT_TRUE(WaitDone(*request));
    EXPECT_EQ(request->Text(), "released");
  }
}

// A transfer that ended in any way must give its host's place back: were one way missed, a
// host would run out of places after a few such endings and its requests would wait for good.
TEST_F(WebRequestQueueTest, EveryWayATransferEndsFreesItsPlace) {
  server_.Post("/error", TestHttpServer::Reply(500, "broken"));
  server_.Post("/moved", [this](const RecordedRequest&, httplib::Response& response) {
    response.set_redirect(server_.Url("/echo"), 307);
  });
  server_.Post("/away", [](const RecordedRequest&, httplib::Response& response) {
    response.set_redirect("http://127.0.0.2:9/elsewhere", 307);
  });
  server_.Post("/slow", [this](const RecordedRequest&, httplib::Response& response) {
    server_.Pause(6s);
    response.set_content("late", "text/plain");
  });
  server_.Post("/echo", EchoNumber());

  struct Ending {
    const char* path;
    WebRequest::Result result;
  };
  const std::vector<Ending> endings = {
      {"/error", WebRequest::Result::ProtocolError},    // an HTTP error answer
      {"/moved", WebRequest::Result::Success},          // a redirect followed within the origin
      {"/away", WebRequest::Result::ConnectionError},   // a redirect refused
      {"/slow", WebRequest::Result::ConnectionError},   // the time-out
      {"/missing", WebRequest::Result::ProtocolError},  // no route: 404
  };
  // Only the slow one runs on a short time-out, and that still far below the answer's wait:
  // the other endings must never meet it, however slow the machine.
  WebSettings shortTimeout;
  shortTimeout.totalTimeoutMs = 1500;
  // Two rounds of each, more than a host's connections in all.
  for (int round = 0; round < 2; ++round) {
    for (const Ending& ending : endings) {
      if (std::string_view(ending.path) == "/slow") SetWebSettings(shortTimeout);
      auto request = WebRequest::Post(server_.Url(ending.path), Numbered(round));
      request->Send();
      SetWebSettings(saved_);
      ASSERT_TRUE(WaitDone(*request)) << ending.path;
      EXPECT_EQ(request->GetResult(), ending.result) << ending.path << ": " << request->Error();
    }
    // And transfers dropped while they run.
    HoldRoute("/held");
    const std::size_t seen = server_.RequestCount();
    auto dropped = WebRequest::Post(server_.Url("/held"), Numbered(round));
    dropped->Send();
    ASSERT_TRUE(server_.WaitForRequests(seen + 1, 30s));
    dropped.reset();
  }

  // A full host's worth at once, and more: all of them must still start.
  std::vector<std::unique_ptr<WebRequest>> after;
  for (int i = 0; i < 12; ++i) {
    after.push_back(WebRequest::Post(server_.Url("/echo"), Numbered(i)));
    after.back()->Send();
  }
  for (int i = 0; i < 12; ++i) {
    ASSERT_TRUE(WaitDone(*after[i])) << "request " << i << " never started";
    EXPECT_EQ(after[i]->Text(), "answer " + std::to_string(i));
  }
}

// One after the other, each request takes the handle the one before it gave back.
TEST_F(WebRequestQueueTest, AReusedHandleCarriesNothingOverFromTheRequestBefore) {
  server_.Post("/form", EchoNumber());
  server_.Get("/page", TestHttpServer::Reply(200, "page"));
  server_.Get("/hop", [this](const RecordedRequest&, httplib::Response& response) {
    response.set_redirect(server_.Url("/page"), 302);
  });

  WebForm withFile;
  withFile.AddField("i", "5");
  withFile.AddBinaryData("photo", {1, 2, 3}, "p.png", "image/png");

  struct Step {
    std::string name;
    std::function<std::unique_ptr<WebRequest>()> make;
    std::string method;
    std::string contentTypeStart;  // empty: the request has no body
    std::string answer;
  };
  const std::vector<Step> steps = {
      {"multipart post", [&] { return WebRequest::Post(server_.Url("/form"), withFile); }, "POST",
       "multipart/form-data", "answer 5"},
      {"get after multipart", [&] { return WebRequest::Get(server_.Url("/page")); }, "GET", "", "page"},
      {"url-encoded post", [&] { return WebRequest::Post(server_.Url("/form"), Numbered(6)); }, "POST",
       "application/x-www-form-urlencoded", "answer 6"},
      {"get after url-encoded", [&] { return WebRequest::Get(server_.Url("/hop")); }, "GET", "", "page"},
      {"post after a followed redirect", [&] { return WebRequest::Post(server_.Url("/form"), Numbered(7)); }, "POST",
       "application/x-www-form-urlencoded", "answer 7"},
  };
  for (const Step& step : steps) {
    server_.ClearRequests();
    auto request = step.make();
    request->Send();
    ASSERT_TRUE(WaitDone(*request)) << step.name;
    EXPECT_EQ(request->GetResult(), WebRequest::Result::Success) << step.name << ": " << request->Error();
    EXPECT_EQ(request->Text(), step.answer) << step.name;
    const auto seen = server_.Requests();
    ASSERT_FALSE(seen.empty()) << step.name;
    const RecordedRequest& first = seen.front();
    EXPECT_EQ(first.method, step.method) << step.name;
    if (step.contentTypeStart.empty()) {
      EXPECT_EQ(first.contentType, "") << step.name;
      EXPECT_EQ(first.body, "") << step.name;
    } else {
      EXPECT_THAT(first.contentType, ::testing::StartsWith(step.contentTypeStart)) << step.name;
    }
  }

  // A short time-out of one request does not stay with the handle for the next.
  server_.Get("/slowish", [this](const RecordedRequest&, httplib::Response& response) {
    server_.Pause(3s);
    response.set_content("in time", "text/plain");
  });
  // The answer waits far longer than the short time-out, so that one surely runs out.
  WebSettings shortTimeout;
  shortTimeout.totalTimeoutMs = 300;
  SetWebSettings(shortTimeout);
  auto hurried = WebRequest::Get(server_.Url("/slowish"));
  hurried->Send();
  SetWebSettings(saved_);
  ASSERT_TRUE(WaitDone(*hurried));
  EXPECT_EQ(hurried->GetResult(), WebRequest::Result::ConnectionError);
  auto patient = WebRequest::Get(server_.Url("/slowish"));
  patient->Send();
  ASSERT_TRUE(WaitDone(*patient));
  EXPECT_EQ(patient->GetResult(), WebRequest::Result::Success) << patient->Error();
  EXPECT_EQ(patient->Text(), "in time");
}

}  // namespace
}  // namespace platform::web
