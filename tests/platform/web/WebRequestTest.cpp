/*
 * Drives WebRequest against an HTTP server running in the test's own process and checks both ends:
 * what the caller reads back and what the server recorded. A test registers its routes first, then
 * builds a request, sends it, polls until it is done and only then compares result, status, text
 * and error. The web settings are shared by the whole process, so the fixture saves them before a
 * test and puts them back after it. The later cases chain two requests with SendAfter, where the
 * way the first one ends decides whether the second reaches the server.
 */
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <thread>

#include "platform/engine/BackgroundWork.h"
#include "platform/web/WebRequest.h"
#include "platform/web/WebSettings.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TestImages.h"

namespace platform::web {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testsupport::RecordedField;
using testsupport::RecordedRequest;
using testsupport::TestHttpServer;

// Polls like the main loop does, once per "frame", up to a deadline.
bool WaitDone(const WebRequest& request, std::chrono::milliseconds limit = 30s) {
  // The steady clock cannot jump when the system time is set, so the limit holds as real elapsed
  // time.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!request.IsDone() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  // Asked once more after the loop, so a request that finishes during the last sleep before the
  // deadline still counts as done.
  return request.IsDone();
}

// The predicate runs at least twice, even when it holds at once: once to leave the loop and once
// for the return value. It must therefore be repeatable and keep its answer once it has turned
// true.
template <typename Predicate>
bool Eventually(Predicate predicate, std::chrono::milliseconds limit = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!predicate() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  return predicate();
}

// A loopback port that nobody listens on: bound once by us, then released.
int UnusedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroing the address leaves the port at 0, which asks the kernel to pick a free one. A fixed
  // number could already be taken on the machine running the tests.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  // This length goes in as the size of the buffer and comes back as the size written. The call
  // that uses it replaces the port 0 in the address with the one the kernel chose.
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  // The socket address holds the port in network byte order, so it is turned back into host order
  // before it goes into a URL.
  return ntohs(address.sin_port);
}

// Built from the iterator range and not from a C string, so zero bytes inside pictures survive and
// comparisons cover the full length.
std::string AsString(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// GoogleTest builds a new fixture for each test, so routes and recorded requests do not carry over
// from one test to the next. The parameterized suites below derive from it to get the same server
// and settings handling.
class WebRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.IsListening());
    saved_ = GetWebSettings();
  }
  // Restoring here and not at the end of a test body matters because a failed ASSERT leaves the
  // body early, and short time-outs left behind would then reach the tests that follow.
  void TearDown() override { SetWebSettings(saved_); }

  // Sends a request and waits for it; the request is returned for inspection.
  std::unique_ptr<WebRequest> Run(std::unique_ptr<WebRequest> request) {
    request->Send();
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which this function cannot
    // do. After a time-out the caller therefore still gets the request, unfinished, and its own
    // checks run on it.
    EXPECT_TRUE(WaitDone(*request)) << "request did not finish";
    return request;
  }

  // Handlers capture the fixture or this server by reference. Requests are locals of the test
  // body, so they are destroyed before the server they talk to.
  TestHttpServer server_;
  WebSettings saved_;
};

TEST_F(WebRequestTest, GetDeliversBodyAndStatus) {
  server_.Get("/hello", TestHttpServer::Reply(200, "hello body"));
  auto request = WebRequest::Get(server_.Url("/hello?x=1"));
  // Only the kind of request is expected here: the host, path and query do not appear in the
  // description.
  EXPECT_EQ(request->Describe(), "GET request");
  request->Send();
  request->Send();  // a second Send must not send again
  ASSERT_TRUE(WaitDone(*request));

  EXPECT_EQ(request->GetResult(), WebRequest::Result::Success);
  EXPECT_EQ(request->ResponseCode(), 200);
  EXPECT_EQ(request->Text(), "hello body");
  EXPECT_EQ(AsString(request->Bytes()), "hello body");
  EXPECT_EQ(request->Error(), "");
  EXPECT_EQ(request->Texture(), nullptr);
  EXPECT_EQ(request->Url(), server_.Url("/hello?x=1"));

  const auto seen = server_.Requests();
  // Exactly one recorded request is what proves that the second Send did nothing. The size is
  // asserted fatally because the lines after it index into the list.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].path, "/hello");
  EXPECT_EQ(seen[0].query, "x=1");
}

// The server decodes the fields as a PHP backend would: names, values and order intact,
// whatever characters the values hold.
TEST_F(WebRequestTest, UrlEncodedPostArrivesFieldByFieldInOrder) {
  // The answer is JSON handed over as plain text: the test expects it back character for
  // character, with no parsing on the way.
  server_.Post("/api/form.php", TestHttpServer::Reply(200, "{\"status_code\":\"1\"}", "application/json"));
  const std::vector<std::pair<std::string, std::string>> fields = {
      {"token", "Zk7pXqTe2LwR9vNcHs4MbYd8JgAoF"},
      {"name",
       "Mar\xC3\xAD"
       "a \xD8\xB9\xD9\x84\xD9\x8A"},  // UTF-8, Latin and Arabic
      {"and", "a&b"},
      {"equals", "x=y"},
      {"plus", "1+1"},
      {"space", "two words"},
      {"empty", ""},
      {"percent", "100%"},
  };
  WebForm form;
  // Ampersand, equals, plus, space and percent all have a meaning in url-encoded text. Were "a&b"
  // sent unescaped, the server would split it into two fields, and "1+1" would arrive as "1 1".
  for (const auto& [name, value] : fields) form.AddField(name, value);
  auto request = WebRequest::Post(server_.Url("/api/form.php"), form);
  EXPECT_EQ(request->Describe(), "POST form request (url-encoded)");
  request = Run(std::move(request));

  ASSERT_EQ(request->GetResult(), WebRequest::Result::Success) << request->Error();
  EXPECT_EQ(request->Text(), "{\"status_code\":\"1\"}");
  const auto seen = server_.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].contentType, "application/x-www-form-urlencoded");
  // This compares the raw body with the form's own encoding, while the loop below compares the
  // decoded fields with the input. The first alone would pass with a wrong encoder, since both
  // sides would be wrong alike.
  EXPECT_EQ(seen[0].body, form.UrlEncoded());
  ASSERT_EQ(seen[0].fields.size(), fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(seen[0].fields[i].name, fields[i].first) << "field " << i;
    EXPECT_EQ(seen[0].fields[i].value, fields[i].second) << "field " << i;
  }
}

// A file in the form turns the whole request into multipart. The file is added between text
// fields, so that a sender which grouped texts and files apart would fail on the order.
TEST_F(WebRequestTest, MultipartKeepsPartOrderAndFileBytes) {
  server_.Post("/api/profile.php", TestHttpServer::Reply(200, "ok"));
  // Binary content with zero bytes and something that looks like a boundary line.
  std::vector<std::uint8_t> photo = {0x89, 'P', 'N', 'G', 0, 0, 0, '\r', '\n', '-', '-', 0xFF, 0};
  WebForm form;
  for (int i = 1; i <= 8; ++i) form.AddField("f" + std::to_string(i), "v" + std::to_string(i));
  form.AddBinaryData("photo", photo, "photo.png", "image/png");
  form.AddField("after", "a&b c");
  form.AddField("token", "t");
  auto request = WebRequest::Post(server_.Url("/api/profile.php"), form);
  EXPECT_EQ(request->Describe(), "POST form request (multipart)");
  request = Run(std::move(request));

  ASSERT_EQ(request->GetResult(), WebRequest::Result::Success) << request->Error();
  const auto seen = server_.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_THAT(seen[0].contentType, StartsWith("multipart/form-data; boundary="));
  const std::vector<RecordedField>& parts = seen[0].fields;
  // Eight numbered fields, the file and two fields after it make 8 + 1 + 2 = 11 parts. The file
  // therefore sits at index 8 and the last two at 9 and 10.
  ASSERT_EQ(parts.size(), 11u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(parts[i].name, "f" + std::to_string(i + 1));
    EXPECT_EQ(parts[i].value, "v" + std::to_string(i + 1));
    EXPECT_FALSE(parts[i].isFile);
  }
  const RecordedField& file = parts[8];  // the backend reads the file in ninth position
  EXPECT_EQ(file.name, "photo");
  EXPECT_TRUE(file.isFile);
  EXPECT_EQ(file.fileName, "photo.png");
  EXPECT_EQ(file.contentType, "image/png");
  // The sample has zero bytes in the middle and at its end, so a copy that stopped at a zero or
  // trimmed the tail would differ here.
  EXPECT_EQ(file.value, AsString(photo));
  EXPECT_EQ(parts[9].name, "after");
  EXPECT_EQ(parts[9].value, "a&b c");
  EXPECT_EQ(parts[10].name, "token");
}

// A file with no bytes must still arrive as a part with its name and file name; leaving it out
// would make the form one field short.
TEST_F(WebRequestTest, MultipartSendsAnEmptyFilePart) {
  server_.Post("/upload", TestHttpServer::Reply(200, "ok"));
  WebForm form;
  form.AddField("id", "7");
  form.AddBinaryData("photo", {}, "empty.png", "image/png");
  auto request = Run(WebRequest::Post(server_.Url("/upload"), form));

  ASSERT_EQ(request->GetResult(), WebRequest::Result::Success) << request->Error();
  const auto seen = server_.Requests();
  ASSERT_EQ(seen.size(), 1u);
  ASSERT_EQ(seen[0].fields.size(), 2u);
  EXPECT_EQ(seen[0].fields[1].name, "photo");
  EXPECT_EQ(seen[0].fields[1].fileName, "empty.png");
  EXPECT_EQ(seen[0].fields[1].value, "");
}

struct StatusCase {
  int status;
  WebRequest::Result result;
  const char* error;  // the status line for protocol errors
};

// Each status becomes a test of its own with a new fixture and server, so no case can inherit a
// connection from the one before.
class StatusTest : public WebRequestTest, public ::testing::WithParamInterface<StatusCase> {};

// Any HTTP answer is kept whole; 4xx/5xx are protocol errors named by their status line.
TEST_P(StatusTest, MapsStatusToResultAndKeepsTheBody) {
  const StatusCase c = GetParam();
  const std::string body = "<html><body>status " + std::to_string(c.status) + "</body></html>";
  server_.Post("/s", TestHttpServer::Reply(c.status, body, "text/html"));
  WebForm form;
  form.AddField("a", "1");
  auto request = Run(WebRequest::Post(server_.Url("/s"), form));

  EXPECT_EQ(request->GetResult(), c.result);
  EXPECT_EQ(request->ResponseCode(), c.status);
  EXPECT_EQ(request->Error(), c.error);
  // HTTP gives a 204 answer no body, so the text reads empty even though the route was handed one.
  // For the other statuses, errors included, the page must come through unchanged.
  EXPECT_EQ(request->Text(), c.status == 204 ? "" : body);
}

// The generated test names come from the status, such as Status404, and must be unique within the
// suite. A second case with the same status would need another naming rule.
INSTANTIATE_TEST_SUITE_P(
    Statuses, StatusTest,
    ::testing::Values(StatusCase{200, WebRequest::Result::Success, ""},
                      StatusCase{204, WebRequest::Result::Success, ""},
                      StatusCase{400, WebRequest::Result::ProtocolError, "HTTP/1.1 400 Bad Request"},
                      StatusCase{404, WebRequest::Result::ProtocolError, "HTTP/1.1 404 Not Found"},
                      StatusCase{500, WebRequest::Result::ProtocolError, "HTTP/1.1 500 Internal Server Error"},
                      StatusCase{503, WebRequest::Result::ProtocolError, "HTTP/1.1 503 Service Unavailable"}),
    [](const auto& info) { return "Status" + std::to_string(info.param.status); });

// The redirect leads to a path with no route, so the final answer is a 404. Had the request
// stopped at the first answer, the code would read 302.
TEST_F(WebRequestTest, FollowsRedirectsAndReportsTheFinalAnswer) {
  server_.Get("/old", [&](const RecordedRequest&, httplib::Response& response) {
    response.set_redirect(server_.Url("/missing"), 302);
  });
  auto request = Run(WebRequest::Get(server_.Url("/old")));
  EXPECT_EQ(request->GetResult(), WebRequest::Result::ProtocolError);
  EXPECT_EQ(request->ResponseCode(), 404);
  EXPECT_EQ(request->Error(), "HTTP/1.1 404 Not Found");
}

TEST_F(WebRequestTest, RefusedConnectionIsAConnectionErrorWithCurlsText) {
  auto request = Run(WebRequest::Get("http://127.0.0.1:" + std::to_string(UnusedPort()) + "/"));
  EXPECT_EQ(request->GetResult(), WebRequest::Result::ConnectionError);
  EXPECT_EQ(request->ResponseCode(), 0);
  EXPECT_THAT(request->Error(), HasSubstr("Couldn't connect to server"));
  EXPECT_TRUE(request->Text().empty());
}

TEST_F(WebRequestTest, UnresolvedHostIsAConnectionError) {
  WebSettings settings;
  settings.connectTimeoutMs = 3000;  // bounded even where a resolver would hang
  // The limit stays well below the 30 seconds that WaitDone allows, so even a stuck lookup ends as
  // a finished request with an error and not as a failed wait.
  settings.totalTimeoutMs = 5000;
  SetWebSettings(settings);
  auto request = Run(WebRequest::Get("http://nonexistent.invalid/"));
  EXPECT_EQ(request->GetResult(), WebRequest::Result::ConnectionError);
  EXPECT_EQ(request->ResponseCode(), 0);
  // Which text appears depends on the machine's resolver: a prompt negative answer gives the
  // first, a lookup that outlasts the limits gives the second.
  EXPECT_THAT(request->Error(), ::testing::AnyOf(HasSubstr("Could not resolve host"), HasSubstr("timed out")));
}

// A file URL would otherwise let the caller read from the local disk. The empty bytes check that
// no content came along with the error.
TEST_F(WebRequestTest, NonHttpSchemesAreRefused) {
  auto request = Run(WebRequest::GetTexture("file:///etc/hostname"));
  EXPECT_EQ(request->GetResult(), WebRequest::Result::ConnectionError);
  EXPECT_FALSE(request->Error().empty());
  EXPECT_TRUE(request->Bytes().empty());
}

TEST_F(WebRequestTest, TotalTimeOutEndsASlowAnswer) {
  server_.Get("/slow", [&](const RecordedRequest&, httplib::Response& response) {
    // The answer waits 5 s against a total time-out of 300 ms, so the time-out comes first by a
    // wide margin even on a slow machine.
    server_.Pause(5s);
    response.set_content("late", "text/plain");
  });
  WebSettings settings;
  settings.totalTimeoutMs = 300;
  SetWebSettings(settings);
  auto request = WebRequest::Get(server_.Url("/slow"));
  request->Send();
  SetWebSettings(saved_);  // settings are taken when the request is sent

  // Before the answer, the request reads as still running and empty.
  EXPECT_FALSE(request->IsDone());
  EXPECT_EQ(request->GetResult(), WebRequest::Result::InProgress);
  EXPECT_EQ(request->ResponseCode(), 0);
  EXPECT_TRUE(request->Text().empty());

  ASSERT_TRUE(WaitDone(*request));
  EXPECT_EQ(request->GetResult(), WebRequest::Result::ConnectionError);
  EXPECT_THAT(request->Error(), HasSubstr("timed out"));
  EXPECT_TRUE(request->Text().empty());
}

// Dropping the handle must abort the transfer itself (the server sees the peer go), not
// merely ignore its answer.
TEST_F(WebRequestTest, DroppingARequestMidTransferAbortsIt) {
  // The flag is shared and not a plain local because the server's thread may still be inside the
  // provider when the test body returns. The copies captured by the handlers keep it alive.
  auto peerGone = std::make_shared<std::atomic<bool>>(false);
  server_.Get("/stream", [this, peerGone](const RecordedRequest&, httplib::Response& response) {
    response.set_chunked_content_provider("application/octet-stream",
                                          [this, peerGone](size_t, httplib::DataSink& sink) {
                                            const std::string chunk(1024, 'x');
                                            // A failed write is how the server learns that the
                                            // client closed the connection. Returning false then
                                            // ends the stream, while a plain true would keep the
                                            // provider being called.
                                            if (!sink.write(chunk.data(), chunk.size())) {
                                              peerGone->store(true);
                                              return false;
                                            }
                                            return server_.Pause(5ms);  // ends by itself once the server stops
                                          });
  });
  auto request = WebRequest::Get(server_.Url("/stream"));
  request->Send();
  ASSERT_TRUE(server_.WaitForRequests(1, 30s));
  std::this_thread::sleep_for(50ms);  // let some chunks flow
  EXPECT_FALSE(request->IsDone());
  request.reset();
  // The server notices the closed connection only at a later write, some milliseconds after the
  // drop, so the flag has to be polled and not read once.
  EXPECT_TRUE(Eventually([&] { return peerGone->load(); }));
}

// Each request is destroyed at the end of its loop turn, straight after Send, so the drop can fall
// at any early stage of the transfer. Fifty turns give the different timings a chance to occur.
TEST_F(WebRequestTest, DroppingRightAfterSendIsSafe) {
  server_.Get("/quick", TestHttpServer::Reply(200, "quick"));
  for (int i = 0; i < 50; ++i) {
    auto request = WebRequest::Get(server_.Url("/quick"));
    request->Send();
  }
  // The layer still works afterwards.
  auto request = Run(WebRequest::Get(server_.Url("/quick")));
  EXPECT_EQ(request->Text(), "quick");
}

TEST_F(WebRequestTest, TwoRequestsInFlightCompleteWithTheirOwnBodies) {
  // The slow answer waits until the server has seen the second request: it only finishes
  // early when both were on the wire at once.
  server_.Post("/first", [&](const RecordedRequest&, httplib::Response& response) {
    // This blocks the first answer until the second request has arrived, so the server must handle
    // the two at the same time. If the layer sent them one after the other, the wait would run out
    // and the text would say "first, alone".
    const bool both = server_.WaitForRequests(2, 30s);
    response.set_content(both ? "first, both in flight" : "first, alone", "text/plain");
  });
  server_.Post("/second", TestHttpServer::Reply(200, "second"));
  WebForm form;
  form.AddField("a", "1");
  auto first = WebRequest::Post(server_.Url("/first"), form);
  auto second = WebRequest::Post(server_.Url("/second"), form);
  first->Send();
  second->Send();
  ASSERT_TRUE(WaitDone(*first));
  ASSERT_TRUE(WaitDone(*second));
  EXPECT_EQ(first->Text(), "first, both in flight");
  EXPECT_EQ(second->Text(), "second");
}

TEST_F(WebRequestTest, SentUnfinishedRequestsCountAsWorkInFlight) {
  server_.Get("/held", [&](const RecordedRequest&, httplib::Response& response) {
    server_.Pause(5s);
    response.set_content("held", "text/plain");
  });
  server_.Get("/quick", TestHttpServer::Reply(200, "quick"));
  // The counter belongs to the process and not to this fixture, so the exact numbers below hold
  // only if nothing is left in flight from earlier tests.
  ASSERT_EQ(platform::BackgroundWork::InFlight(), 0u);
  auto unsent = WebRequest::Get(server_.Url("/quick"));
  // Creating a request is not enough to count as work; only sending it is.
  EXPECT_EQ(platform::BackgroundWork::InFlight(), 0u);

  auto held = WebRequest::Get(server_.Url("/held"));
  held->Send();
  auto quick = WebRequest::Get(server_.Url("/quick"));
  quick->Send();
  EXPECT_EQ(platform::BackgroundWork::InFlight(), 2u);
  ASSERT_TRUE(WaitDone(*quick));
  // The finished request still exists as an object here, so the count follows the state of the
  // transfer and not the lifetime of the handle.
  EXPECT_EQ(platform::BackgroundWork::InFlight(), 1u);
  held.reset();  // a dropped request no longer counts
  EXPECT_EQ(platform::BackgroundWork::InFlight(), 0u);
}

TEST_F(WebRequestTest, SequentialRequestsReuseTheConnection) {
  server_.Get("/a", TestHttpServer::Reply(200, "a"));
  server_.Post("/b", TestHttpServer::Reply(200, "b"));
  auto probe = Run(WebRequest::Get(server_.Url("/a")));
  WebForm form;
  form.AddField("x", "y");
  auto post = Run(WebRequest::Post(server_.Url("/b"), form));
  ASSERT_EQ(post->GetResult(), WebRequest::Result::Success);
  const auto seen = server_.Requests();
  ASSERT_EQ(seen.size(), 2u);
  // The remote port is the client's end of the connection as the server sees it. Two connections
  // open together cannot share it, so equal ports mean the second request travelled on the first
  // one's connection.
  EXPECT_EQ(seen[0].remotePort, seen[1].remotePort) << "a new connection was opened";
}

TEST_F(WebRequestTest, GetTextureDecodesPngAndJpeg) {
  // The width and height differ, here 5 by 4 and below 8 by 6, so a decoder that swapped them
  // would be caught.
  const testsupport::TestPicture png = testsupport::MakePng(testsupport::PngKind::Rgba8, 5, 4);
  const std::vector<std::uint8_t> jpeg = testsupport::MakeJpeg(8, 6, 30, 160, 220);
  server_.Get("/p.png", TestHttpServer::Reply(200, AsString(png.bytes), "image/png"));
  server_.Get("/p.jpg", TestHttpServer::Reply(200, AsString(jpeg), "image/jpeg"));

  auto pngRequest = WebRequest::GetTexture(server_.Url("/p.png"));
  EXPECT_EQ(pngRequest->Describe(), "GET texture request");
  auto jpegRequest = WebRequest::GetTexture(server_.Url("/p.jpg"));
  pngRequest->Send();
  jpegRequest->Send();
  ASSERT_TRUE(WaitDone(*pngRequest));
  ASSERT_TRUE(WaitDone(*jpegRequest));

  ASSERT_EQ(pngRequest->GetResult(), WebRequest::Result::Success);
  ASSERT_NE(pngRequest->Texture(), nullptr);
  EXPECT_EQ(pngRequest->Texture()->width, 5);
  EXPECT_EQ(pngRequest->Texture()->height, 4);
  // PNG is lossless, so the pixels must match exactly. The downloaded file itself also stays
  // available through Bytes, undecoded.
  EXPECT_EQ(pngRequest->Texture()->rgba, png.expected.rgba);
  EXPECT_EQ(pngRequest->Bytes(), png.bytes);

  ASSERT_NE(jpegRequest->Texture(), nullptr);
  EXPECT_EQ(jpegRequest->Texture()->width, 8);
  EXPECT_EQ(jpegRequest->Texture()->height, 6);
  // JPEG is lossy, so the first pixel may differ from the colour it was made with by up to 6 per
  // channel: a red of 30 passes anywhere from 24 to 36.
  EXPECT_NEAR(jpegRequest->Texture()->rgba[0], 30, 6);
  EXPECT_NEAR(jpegRequest->Texture()->rgba[1], 160, 6);
  EXPECT_NEAR(jpegRequest->Texture()->rgba[2], 220, 6);
}

TEST_F(WebRequestTest, GetTextureWithoutAPictureHasNoTexture) {
  const testsupport::TestPicture png = testsupport::MakePng(testsupport::PngKind::Rgb8, 2, 2);
  server_.Get("/page", TestHttpServer::Reply(200, "<html>not a picture</html>", "text/html"));
  server_.Get("/gone.png", TestHttpServer::Reply(404, AsString(png.bytes), "image/png"));

  auto page = Run(WebRequest::GetTexture(server_.Url("/page")));
  // The result speaks only of the transfer. A body that is no picture is still a success, so
  // callers have to check the texture for null as well.
  EXPECT_EQ(page->GetResult(), WebRequest::Result::Success);
  EXPECT_EQ(page->Texture(), nullptr);
  EXPECT_EQ(page->Text(), "<html>not a picture</html>");

  // A picture delivered with an error status is not taken as the picture.
  auto gone = Run(WebRequest::GetTexture(server_.Url("/gone.png")));
  EXPECT_EQ(gone->GetResult(), WebRequest::Result::ProtocolError);
  EXPECT_EQ(gone->Error(), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(gone->Texture(), nullptr);
}

// ---- SendAfter: a request that goes out only once another has succeeded -----------------------

std::size_t Seen(const TestHttpServer& server, const std::string& path) {
  // Counts per path, because with two routes in play the server's total would not tell which of
  // the requests had arrived.
  std::size_t count = 0;
  for (const RecordedRequest& request : server.Requests()) count += request.path == path ? 1 : 0;
  return count;
}

// How the first request ends decides whether the second reaches the server at all.
struct GateCase {
  // Serves as the ending of the generated test name, so it must be unique and hold only letters,
  // digits or underscores.
  const char* name;
  int status;         // the first's answer; 0: nobody listens
  bool secondIsSent;  // and so answered
};

// A route whose answer waits until `release` (or five seconds pass).
void HoldGet(TestHttpServer& server, const std::string& path, const std::atomic<bool>& release) {
  // The handler keeps references to the server and the flag, so both must stay alive until the
  // answer has gone out. The loop also ends when Pause reports that the server is stopping.
  server.Get(path, [&server, &release](const RecordedRequest&, httplib::Response& response) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!release && std::chrono::steady_clock::now() < deadline && server.Pause(2ms)) {
    }
    response.set_content("slow", "text/plain");
  });
}

// GoogleTest finds this by its name and argument type when it prints a parameter. Without it the
// case would show up as raw bytes in the test output.
void PrintTo(const GateCase& c, std::ostream* out) { *out << c.name; }

class SendAfterTest : public WebRequestTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(SendAfterTest, TheSecondGoesOutOnlyWhenTheFirstSucceeded) {
  const GateCase& c = GetParam();
  // A 204 carries no body: one sent anyway would stay on the connection, and the next request
  // there would read it as its answer.
  server_.Get("/gate", TestHttpServer::Reply(c.status == 0 ? 200 : c.status, c.status == 204 ? "" : "gate"));
  server_.Post("/second", TestHttpServer::Reply(200, "second"));
  // Status 0 stands for no answer at all, so the first request goes to a port without a listener
  // and the /gate route stays unused.
  auto first = WebRequest::Get(c.status == 0 ? "http://127.0.0.1:" + std::to_string(UnusedPort()) + "/gate"
                                             : server_.Url("/gate"));
  first->Send();
  WebForm form;
  form.AddField("a", "1");
  auto second = WebRequest::Post(server_.Url("/second"), std::move(form));
  // Called in place of Send, and only after the first has been sent. The first may already have
  // ended by now or still be running; the outcome must be the same.
  second->SendAfter(*first);
  ASSERT_TRUE(WaitDone(*second));
  // The second cannot finish ahead of the request it depends on, so once it is done the first must
  // be done too, whichever way it ended.
  EXPECT_TRUE(first->IsDone());
  if (c.secondIsSent) {
    EXPECT_EQ(second->GetResult(), WebRequest::Result::Success) << second->Error();
    EXPECT_EQ(second->Text(), "second");
    EXPECT_EQ(Seen(server_, "/second"), 1U);
  } else {
    EXPECT_EQ(second->GetResult(), WebRequest::Result::ConnectionError);
    EXPECT_THAT(second->Error(), StartsWith("not sent"));
    // The error text alone would not prove that nothing went out; the server's own record does.
    EXPECT_EQ(Seen(server_, "/second"), 0U);
  }
}

INSTANTIATE_TEST_SUITE_P(FirstEnds, SendAfterTest,
                         ::testing::Values(GateCase{"WithSuccess", 200, true},
                                           GateCase{"WithAnEmptySuccess", 204, true},
                                           GateCase{"WithAnHttpError", 503, false}, GateCase{"WithNoAnswer", 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebRequestTest, SendAfterWaitsForTheFirstAndTakesOneThatEndedAlready) {
  std::atomic<bool> release{false};
  HoldGet(server_, "/slow", release);
  server_.Get("/second", TestHttpServer::Reply(200, "second"));
  auto first = WebRequest::Get(server_.Url("/slow"));
  first->Send();
  auto second = WebRequest::Get(server_.Url("/second"));
  second->SendAfter(*first);
  ASSERT_TRUE(server_.WaitForRequests(1, 30s));
  // Shows that nothing happens, so it needs some time to pass: a second request sent too early
  // would reach the server within this pause and be counted.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Seen(server_, "/second"), 0U) << "went out before the first had its answer";
  EXPECT_FALSE(second->IsDone());
  release = true;
  ASSERT_TRUE(WaitDone(*second));
  EXPECT_EQ(second->Text(), "second");

  // A first request that has ended already lets the next one go at once.
  auto third = WebRequest::Get(server_.Url("/second"));
  third->SendAfter(*second);
  ASSERT_TRUE(WaitDone(*third));
  EXPECT_EQ(third->GetResult(), WebRequest::Result::Success);
}

TEST_F(WebRequestTest, DroppingEitherSideOfSendAfterSendsNothingMore) {
  std::atomic<bool> release{false};
  HoldGet(server_, "/slow", release);
  server_.Get("/second", TestHttpServer::Reply(200, "second"));

  // The first dropped while it runs: the second ends, unsent.
  auto first = WebRequest::Get(server_.Url("/slow"));
  first->Send();
  auto second = WebRequest::Get(server_.Url("/second"));
  second->SendAfter(*first);
  ASSERT_TRUE(server_.WaitForRequests(1, 30s));
  // The wait above makes sure the first is already being answered, so this drops a running
  // transfer and not one still to start. The second must then end by itself, or its owner would
  // poll it for ever.
  first.reset();
  ASSERT_TRUE(WaitDone(*second));
  EXPECT_EQ(second->GetResult(), WebRequest::Result::ConnectionError);
  EXPECT_THAT(second->Error(), HasSubstr("cancelled"));

  // The second dropped while it waits: the first still ends, and the second never goes out.
  auto gate = WebRequest::Get(server_.Url("/slow"));
  gate->Send();
  auto dropped = WebRequest::Get(server_.Url("/second"));
  dropped->SendAfter(*gate);
  dropped.reset();
  release = true;
  ASSERT_TRUE(WaitDone(*gate));
  EXPECT_EQ(gate->Text(), "slow");
  // The gate has succeeded, which is the moment a follower would go out. The pause gives a dropped
  // one that was still sent time to show up in the count.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Seen(server_, "/second"), 0U);
}

TEST_F(WebRequestTest, SendAfterAnUnsentRequestIsRefused) {
  auto first = WebRequest::Get(server_.Url("/never"));
  auto second = WebRequest::Get(server_.Url("/second"));
  // A request that was never sent has no end to wait for, so the call is expected to throw at once
  // and not leave the second waiting without limit.
  EXPECT_THROW(second->SendAfter(*first), std::logic_error);
}

}  // namespace
}  // namespace platform::web
