// What a server the app does not control can make the network layer do: an answer without
// end, a picture whose header claims gigapixels, a redirect that would carry a form to
// another host, a backend reached over plain http. Each must end the request with a text
// that says why, and never cost more than the caps allow.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/ImageCodec.h"
#include "platform/web/PictureHeader.h"
#include "platform/web/UrlOrigin.h"
#include "platform/web/WebRequest.h"
#include "platform/web/WebSettings.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TestImages.h"

namespace platform::web {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using testsupport::RecordedRequest;
using testsupport::TestHttpServer;

// Polls once per millisecond and reads the state once more after the loop, so a request that ends
// right at the deadline still counts as done. The steady clock keeps the limit independent of
// changes to the system time.
bool WaitDone(const WebRequest& request, std::chrono::milliseconds limit = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!request.IsDone() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  return request.IsDone();
}

// Copies by range, not as a C string, so zero bytes inside a picture survive.
std::string AsString(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Has no file part, so it travels url-encoded. The redirect test below looks for the password
// value in the answer to tell whether the form came along.
WebForm LoginForm() {
  WebForm form;
  form.AddField("email", "demo@waymark.test");
  form.AddField("password", "secret");
  form.AddField("token", "Zk7pXqTe2LwR9vNcHs4MbYd8JgAoF");
  return form;
}

// Bytes as fast as the socket takes them, until the client goes away (or the server stops).
void StreamWithoutEnd(httplib::DataSink& sink) {
  // Built once and then only read, so several server threads can send from it at the same time.
  static const std::string chunk(64 * 1024, 'x');
  // A failed write is the only way out, so the handler's thread stays busy for as long as the
  // client keeps reading.
  while (sink.write(chunk.data(), chunk.size())) {
  }
}

// Each test gets its own pair of servers, so routes and request counts start fresh. The web
// settings outlive a test, which is why they are saved before it and put back after it.
class WebHostileServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.IsListening());
    ASSERT_TRUE(elsewhere_.IsListening());
    saved_ = GetWebSettings();
    server_.Get("/endless", [](const RecordedRequest&, httplib::Response& response) {
      // A chunked answer announces no length, so the client can notice the excess only by counting
      // the bytes that arrive.
      response.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
        StreamWithoutEnd(sink);
        // Reached only after a write has failed; false tells the server library to give the answer
        // up.
        return false;
      });
    });
    server_.Post("/endless", [](const RecordedRequest&, httplib::Response& response) {
      response.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink& sink) {
        StreamWithoutEnd(sink);
        return false;
      });
    });
    // Declares ten gigabytes up front, then streams.
    server_.Get("/declared", [](const RecordedRequest&, httplib::Response& response) {
      // The first factor is a size_t so that the whole product is computed in that type: 10 * 1024
      // * 1024 * 1024 is 10737418240, more than a 32-bit int holds.
      response.set_content_provider(size_t{10} * 1024 * 1024 * 1024, "image/png",
                                    [](size_t, size_t, httplib::DataSink& sink) {
                                      StreamWithoutEnd(sink);
                                      return false;
                                    });
    });
  }
  void TearDown() override { SetWebSettings(saved_); }

  // Takes the request over and hands the same one back once it has ended. The check is an EXPECT
  // because the fatal ASSERT macros can be used only in functions that return void.
  std::unique_ptr<WebRequest> Run(std::unique_ptr<WebRequest> request) {
    request->Send();
    EXPECT_TRUE(WaitDone(*request)) << "request did not finish";
    return request;
  }

  TestHttpServer server_;
  TestHttpServer elsewhere_;  // another port: another origin
  WebSettings saved_;
};

// ---- bounded answers -----------------------------------------------------------------------

TEST_F(WebHostileServerTest, AnAnswerWithoutEndStopsAtItsCap) {
  // Each case holds a factory instead of a request, so a request is created only when its turn
  // comes and is gone before the next one starts.
  struct Case {
    const char* name;
    std::function<std::unique_ptr<WebRequest>()> make;
    const char* error;
  };
  // The cap follows the kind of request, not the content type of the answer: /declared calls
  // itself image/png, yet a plain GET of it stops at 16 MiB, while GetTexture on the same route is
  // allowed 32 MiB.
  const Case cases[] = {
      {"GET, chunked", [&] { return WebRequest::Get(server_.Url("/endless")); }, "the answer is larger than 16 MiB"},
      {"form POST, chunked", [&] { return WebRequest::Post(server_.Url("/endless"), LoginForm()); },
       "the answer is larger than 16 MiB"},
      {"GET, declared length", [&] { return WebRequest::Get(server_.Url("/declared")); },
       "the answer is larger than 16 MiB"},
      {"picture, chunked", [&] { return WebRequest::GetTexture(server_.Url("/endless")); },
       "the picture is larger than 32 MiB"},
      {"picture, declared length", [&] { return WebRequest::GetTexture(server_.Url("/declared")); },
       "the picture is larger than 32 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = Run(c.make());
    EXPECT_EQ(request->GetResult(), WebRequest::Result::ConnectionError);
    EXPECT_EQ(request->Error(), c.error);
    // What had arrived before the cap was hit is not handed out: the caller sees an empty body,
    // not a cut one.
    EXPECT_TRUE(request->Bytes().empty());
    EXPECT_EQ(request->Texture(), nullptr);
  }
}

// libjpeg skips bytes that are no marker (with a warning) and reads on: so must the header.
std::vector<std::uint8_t> WithStrayBytes(std::vector<std::uint8_t> jpeg) {
  // The search starts behind the two-byte start marker and looks for FF C0, the baseline frame
  // header. A picture without one comes back unchanged.
  for (std::size_t i = 2; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      // 12 00 is no marker at all, FF 00 is an escaped data byte, and the closing FF FF are fill
      // bytes that run straight into the FF of the real marker. A header reader has to get past
      // all three forms.
      const std::uint8_t stray[] = {0x12, 0x00, 0xFF, 0x00, 0xFF, 0xFF};
      jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(i), std::begin(stray), std::end(stray));
      // Needed for the loop to end: the insertion moves the same marker six bytes on, where the
      // search would find it again and insert once more.
      break;
    }
  }
  return jpeg;
}

// Takes a real 8 x 8 JPEG and overwrites only the size in its frame header, so the file stays a
// few hundred bytes or so of valid structure around a false claim.
std::vector<std::uint8_t> JpegClaiming(std::uint16_t width, std::uint16_t height) {
  std::vector<std::uint8_t> jpeg = testsupport::MakeJpeg(8, 8, 10, 20, 30);
  // The bound keeps i + 8, the last byte written below, inside the data.
  for (std::size_t i = 2; i + 9 <= jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      // After the two marker bytes come two of segment length and one of sample precision, so the
      // height starts at i + 5 and the width at i + 7, each with its high byte first. 65000 is
      // 0xFDE8 and is stored as FD E8.
      jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(height);
      jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(width);
      break;
    }
  }
  return jpeg;
}

// A few kilobytes that would make the decoder allocate gigabytes are turned away by their
// header; a header within the limit goes on to the decoder as before.
TEST_F(WebHostileServerTest, APictureClaimingTooManyPixelsIsRefusedBeforeDecoding) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    WebRequest::Result result;
    const char* error;
  };
  // The limit is 4096 x 4096 = 16777216 pixels. 4097 x 4096 is 16781312, the smallest step over it
  // with that height. 65000 x 65000 is 4225000000, which no longer fits a signed 32-bit int, so
  // the product must be formed in a wider type to be compared correctly.
  const Case cases[] = {
      {"PNG 30000 x 30000", testsupport::MakePngHeaderOnly(30000, 30000), WebRequest::Result::ConnectionError,
       "picture too large: 30000 x 30000 pixels (at most 16777216)"},
      {"PNG 4097 x 4096", testsupport::MakePngHeaderOnly(4097, 4096), WebRequest::Result::ConnectionError,
       "picture too large: 4097 x 4096 pixels (at most 16777216)"},
      {"JPEG 65000 x 65000", JpegClaiming(65000, 65000), WebRequest::Result::ConnectionError,
       "picture too large: 65000 x 65000 pixels (at most 16777216)"},
      {"JPEG 65000 x 65000 behind stray bytes", WithStrayBytes(JpegClaiming(65000, 65000)),
       WebRequest::Result::ConnectionError, "picture too large: 65000 x 65000 pixels (at most 16777216)"},
      // Within the limit: decoded (and found broken), so no texture but no refusal either.
      {"PNG 64 x 64 without pixel data", testsupport::MakePngHeaderOnly(64, 64), WebRequest::Result::Success, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The route is registered again for each case and the newest registration has to win;
    // otherwise the later cases would be answered with the first picture and report 30000 x 30000.
    server_.Get("/bomb", TestHttpServer::Reply(200, AsString(c.bytes), "image/png"));
    auto request = Run(WebRequest::GetTexture(server_.Url("/bomb")));
    EXPECT_EQ(request->GetResult(), c.result);
    EXPECT_EQ(request->Error(), c.error);
    // Holds for the accepted case too: Success speaks of the transfer, and a picture that cannot
    // be decoded shows only as a missing texture.
    EXPECT_EQ(request->Texture(), nullptr);
  }
}

// Calls the header reader directly, without a server. Missing, cut or foreign data must give
// nullopt, not a size of zero or a guess.
TEST(PictureHeaderTest, ReadsTheDeclaredSizeOrNothing) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::optional<PictureSize> size;
  };
  const std::vector<std::uint8_t> png = testsupport::MakePng(testsupport::PngKind::Rgb8, 7, 3).bytes;
  const std::vector<std::uint8_t> jpeg = testsupport::MakeJpeg(9, 5, 1, 2, 3);
  // The PNG is cut after 20 bytes: 8 of signature, 4 of chunk length, 4 of chunk type and 4 of
  // width, so the height is missing. Half a size must count as none.
  const Case cases[] = {
      {"PNG", png, PictureSize{7, 3}},
      {"PNG cut inside its header", std::vector<std::uint8_t>(png.begin(), png.begin() + 20), std::nullopt},
      {"JPEG", jpeg, PictureSize{9, 5}},
      {"grey JPEG", testsupport::MakeJpeg(4, 6, 9, 9, 9, true), PictureSize{4, 6}},
      {"JPEG with stray bytes before its frame header", WithStrayBytes(jpeg), PictureSize{9, 5}},
      {"JPEG cut before its frame header", std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + 12), std::nullopt},
      {"text", {'<', 'h', 't', 'm', 'l', '>'}, std::nullopt},
      {"nothing", {}, std::nullopt},
  };
  // The premise of the stray-bytes case: the decoder reads through them to the frame.
  const Result<Texture> strayDecoded = DecodeImage(WithStrayBytes(jpeg));
  // Fatal, since the width below is read through the result. If the decoder ever stopped at stray
  // bytes, the header reader would no longer have to read past them either.
  ASSERT_TRUE(strayDecoded) << strayDecoded.error();
  EXPECT_EQ(strayDecoded->width, 9);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<PictureSize> size = ReadPictureSize(c.bytes);
    // Once both sides agree on having a value, the check of size alone also covers the access to
    // c.size below.
    ASSERT_EQ(size.has_value(), c.size.has_value());
    if (size) {
      EXPECT_EQ(size->width, c.size->width);
      EXPECT_EQ(size->height, c.size->height);
    }
  }
}

// ---- redirects -------------------------------------------------------------------------------

// Whatever the status, a form never follows a redirect to another origin: the other server
// sees nothing, and the request ends saying why.
TEST_F(WebHostileServerTest, AFormNeverFollowsARedirectToAnotherOrigin) {
  // The other server answers both methods because a redirect can turn a POST into a GET. Whichever
  // way a form was carried over, the request would then end in Success and fail the checks below.
  elsewhere_.Post("/api/login.php", TestHttpServer::Reply(200, "{\"status_code\":\"1\"}"));
  elsewhere_.Get("/api/login.php", TestHttpServer::Reply(200, "{\"status_code\":\"1\"}"));
  for (const int status : {301, 302, 303, 307, 308}) {
    SCOPED_TRACE(status);
    // The handler refers to the loop's status, so the request has to end within the same pass; Run
    // waits for that.
    server_.Post("/api/login.php", [&](const RecordedRequest&, httplib::Response& response) {
      response.set_redirect(elsewhere_.Url("/api/login.php"), status);
    });
    auto request = Run(WebRequest::Post(server_.Url("/api/login.php"), LoginForm()));
    EXPECT_EQ(request->GetResult(), WebRequest::Result::ConnectionError);
    // The text names the target by scheme, host and port only; the path of the redirect is left
    // out.
    EXPECT_EQ(request->Error(),
              "refused a redirect of a form to another origin: http://127.0.0.1:" + std::to_string(elsewhere_.Port()));
  }
  // Counted once for all five statuses, so a single request slipping through in one of them is
  // enough to fail.
  EXPECT_EQ(elsewhere_.RequestCount(), 0u);
}

TEST_F(WebHostileServerTest, AFormFollowsARedirectWithinItsOrigin) {
  // Echoes the password field, which shows whether the form was sent again after the redirect or
  // only the address was followed.
  server_.Post("/api/new.php", [](const RecordedRequest& request, httplib::Response& response) {
    const auto* password = request.Field("password");
    response.set_content(std::string("posted ") + (password ? password->value : "nothing"), "text/plain");
  });
  server_.Get("/api/result.php", TestHttpServer::Reply(200, "fetched"));
  server_.Post("/api/moved.php", [&](const RecordedRequest&, httplib::Response& response) {
    response.set_redirect(server_.Url("/api/new.php"), 307);
  });
  server_.Post("/api/done.php", [&](const RecordedRequest&, httplib::Response& response) {
    response.set_redirect("/api/result.php", 303);  // relative: the same origin
  });
  // Redirects to itself within the same origin, so the origin rule never stops it and only the
  // limit on the number of redirects can.
  server_.Post("/api/loop.php", [&](const RecordedRequest&, httplib::Response& response) {
    response.set_redirect(server_.Url("/api/loop.php"), 307);
  });

  auto kept = Run(WebRequest::Post(server_.Url("/api/moved.php"), LoginForm()));
  EXPECT_EQ(kept->GetResult(), WebRequest::Result::Success) << kept->Error();
  EXPECT_EQ(kept->Text(), "posted secret");  // 307 keeps the method and the form

  auto turned = Run(WebRequest::Post(server_.Url("/api/done.php"), LoginForm()));
  EXPECT_EQ(turned->GetResult(), WebRequest::Result::Success) << turned->Error();
  EXPECT_EQ(turned->Text(), "fetched");  // 303 turns into a GET
  // Taken before the loop request below, whose POSTs would otherwise be the last ones recorded. At
  // this point the last entry is the GET that the 303 led to.
  const auto seen = server_.Requests();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().method, "GET");
  // The form must not travel along once the method has changed to GET.
  EXPECT_TRUE(seen.back().body.empty());

  auto loop = Run(WebRequest::Post(server_.Url("/api/loop.php"), LoginForm()));
  EXPECT_EQ(loop->GetResult(), WebRequest::Result::ConnectionError);
  EXPECT_THAT(loop->Error(), HasSubstr("redirects followed"));
}

// A picture carries no form: it may come from wherever its address sends it.
TEST_F(WebHostileServerTest, APictureFollowsARedirectToAnotherOrigin) {
  const testsupport::TestPicture png = testsupport::MakePng(testsupport::PngKind::Rgba8, 3, 2);
  elsewhere_.Get("/cdn/p.png", TestHttpServer::Reply(200, AsString(png.bytes), "image/png"));
  server_.Get("/media/p.png", [&](const RecordedRequest&, httplib::Response& response) {
    response.set_redirect(elsewhere_.Url("/cdn/p.png"), 302);
  });
  auto request = Run(WebRequest::GetTexture(server_.Url("/media/p.png")));
  ASSERT_EQ(request->GetResult(), WebRequest::Result::Success) << request->Error();
  ASSERT_NE(request->Texture(), nullptr);
  // Comparing pixels proves that the picture came from the other server, not merely that some
  // picture was decoded.
  EXPECT_EQ(request->Texture()->rgba, png.expected.rgba);
}

// ---- plain http ------------------------------------------------------------------------------

TEST_F(WebHostileServerTest, AFormGoesOverPlainHttpOnlyToLoopback) {
  server_.Post("/api/login.php", TestHttpServer::Reply(200, "ok"));
  auto local =
      Run(WebRequest::Post("http://localhost:" + std::to_string(server_.Port()) + "/api/login.php", LoginForm()));
  EXPECT_EQ(local->GetResult(), WebRequest::Result::Success) << local->Error();

  // Refused before any connection is tried: no name is looked up, no packet leaves.
  for (const char* url : {"http://192.0.2.1/api/login.php", "http://127.0.0.1.example.invalid/api/login.php",
                          "http://backend.example.invalid:8080/api/login.php"}) {
    SCOPED_TRACE(url);
    auto request = Run(WebRequest::Post(url, LoginForm()));
    EXPECT_EQ(request->GetResult(), WebRequest::Result::ConnectionError);
    EXPECT_THAT(request->Error(), HasSubstr("refused to send a form over plain http"));
    // The message also has to name https, so that whoever reads it learns what is accepted.
    EXPECT_THAT(request->Error(), HasSubstr("https"));
  }

  // A lab backend switched on by hand: the form goes out (and here finds no such host).
  WebSettings lab;
  // Lifts the plain http rule for forms. The time-outs keep the test short where a name lookup
  // would hang, and TearDown brings the saved settings back.
  lab.allowInsecureHttp = true;
  lab.connectTimeoutMs = 3000;
  lab.totalTimeoutMs = 5000;
  SetWebSettings(lab);
  auto request = Run(WebRequest::Post("http://backend.example.invalid/api/login.php", LoginForm()));
  EXPECT_EQ(request->GetResult(), WebRequest::Result::ConnectionError);
  // The request still fails, but the wording may differ with the resolver, so the test only rules
  // out the refusal that was seen above.
  EXPECT_THAT(request->Error(), ::testing::Not(HasSubstr("plain http")));
}

// An origin is scheme, host and port. InClear is true for http to a host that is not loopback, the
// case in which a form is refused by default.
TEST(UrlOriginTest, OriginsAndWhatCountsAsLoopback) {
  struct Case {
    const char* url;
    const char* origin;  // empty: not a URL
    bool loopback;
    bool inClear;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/api/", "http://127.0.0.1:8080", true, false},
      {"http://127.1.2.3/api/", "http://127.1.2.3:80", true, false},
      {"http://LOCALHOST/api/", "http://localhost:80", true, false},
      {"http://[::1]:9000/", "http://[::1]:9000", true, false},
      {"https://example.com/api/", "https://example.com:443", false, false},
      {"HTTPS://Example.COM:443/x?y", "https://example.com:443", false, false},
      {"http://example.com/api/", "http://example.com:80", false, true},
      {"http://127.0.0.1.example.com/", "http://127.0.0.1.example.com:80", false, true},
      {"http://128.0.0.1/", "http://128.0.0.1:80", false, true},
      {"http://[::2]/", "http://[::2]:80", false, true},
      {"http://10.0.0.1/", "http://10.0.0.1:80", false, true},
      {"not a url", "", false, false},
      {"", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const Result<UrlOrigin> origin = UrlOrigin::Parse(c.url);
    // An empty origin in the table means that parsing must fail, so success and a non-empty text
    // have to go together.
    ASSERT_EQ(static_cast<bool>(origin), std::string(c.origin) != "") << origin.error();
    // For rejected addresses there is no origin to ask, so the last two columns play no part in
    // those rows.
    if (!origin) continue;
    EXPECT_EQ(origin->Text(), c.origin);
    EXPECT_EQ(origin->IsLoopback(), c.loopback);
    EXPECT_EQ(origin->InClear(), c.inClear);
  }
  // Origins compare after the port has been filled in, so a missing port equals an explicit 80,
  // and the differing paths do not matter. The results are dereferenced unchecked, so only
  // addresses that parse belong here.
  EXPECT_EQ(*UrlOrigin::Parse("http://127.0.0.1/a"), *UrlOrigin::Parse("http://127.0.0.1:80/b"));
  EXPECT_FALSE(*UrlOrigin::Parse("http://127.0.0.1:80/") == *UrlOrigin::Parse("http://127.0.0.1:81/"));
  // The host is the same, but scheme and default port differ, so going from http to https changes
  // the origin.
  EXPECT_FALSE(*UrlOrigin::Parse("http://example.com/") == *UrlOrigin::Parse("https://example.com/"));
}

}  // namespace
}  // namespace platform::web
