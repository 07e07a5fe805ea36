// The check-around answered on the I/O threads from their own read connections, and written as
// text while its rows are read: the same bytes as a worker's answer, and no wait behind the
// workers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/core/DemoAccount.h"
#include "server/endpoints/ApiReply.h"
#include "server/endpoints/PlaceService.h"
#include "server/http/FormInput.h"
#include "server/storage/Database.h"
#include "tests/server/ServerFixture.h"

namespace server::testing {
namespace {

std::string Text(double value) { return std::to_string(value); }

class AroundAnswer : public ServerFixture {
 protected:
  void Configure(ServerOptions& options) override {
    // Picture URLs name the address: two servers on one database answer alike only under one.
    options.publicUrl = "http://waymark.test";
    options.threads = workers_;
  }

  // A second server on the same database whose requests all go to its workers.
  std::unique_ptr<WaymarkServer> StartWorkersOnly() {
    ServerOptions options = server_.options;  // the same storage, which the start has named
    options.seedDemo = false;
    options.readsOnIoThreads = false;
    auto other = std::make_unique<WaymarkServer>(options);
    if (auto started = other->Start(); !started) {
      ADD_FAILURE() << started.error();
      return nullptr;
    }
    return other;
  }

  std::string DemoUserId() {
    auto login = Post("login.php", {{"email", kDemoEmail}, {"password", kDemoPassword}});
    const auto& data = login["data"].IsArray() ? login["data"][0] : login["data"];
    return StringOf(data["id"]);
  }

  int workers_ = 4;
};

struct Request {
  const char* what;
  std::string target;  // under /api/, with any query
  std::string contentType;
  std::string body;
};

std::string Form(const Fields& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += "&";
    body += httplib::detail::encode_query_param(name) + "=" + httplib::detail::encode_query_param(value);
  }
  return body;
}

// The map screen's ask for the QR places within 100 m of `place`, with the token.
std::string QrAroundForm(const PlaceInfo& place) {
  return Form({{"token", kDefaultToken},
               {"sortby", "collectable"},
               {"lattitude", Text(place.lng)},
               {"longitude", Text(place.lat)},
               {"radius", "100"},
               {"collectable_Type", "QR"}});
}

TEST_F(AroundAnswer, IoThreadsAnswerEveryFormByteForByteAsTheWorkersDo) {
  std::unique_ptr<WaymarkServer> workers = StartWorkersOnly();
  ASSERT_NE(workers, nullptr);
  const PlaceInfo pyramid = Place("Great Pyramid of Giza");
  const std::string lat = Text(pyramid.lat);
  const std::string lng = Text(pyramid.lng);
  const std::string token = kDefaultToken;
  auto around = [&](const std::string& lattitude, const std::string& longitude, const std::string& radius,
                    const std::string& type) {
    return Form({{"user_id", ""},
                 {"token", token},
                 {"sortby", "collectable"},
                 {"lattitude", lattitude},
                 {"longitude", longitude},
                 {"radius", radius},
                 {"collectable_Type", type}});
  };
  const std::string form = "application/x-www-form-urlencoded";
  const std::vector<Request> requests = {
      {"QR within 100 m", "getplacebyname.php", form, around(lng, lat, "100", "QR")},
      {"QR within 50 km", "getplacebyname.php", form, around(lng, lat, "50000", "QR")},
      {"QR past the largest radius", "getplacebyname.php", form, around(lng, lat, "900000", "QR")},
      {"AR within 100 m", "getplacebyname.php", form, around(lng, lat, "100", "AR")},
      {"AR within 50 km", "getplacebyname.php", form, around(lng, lat, "50000", "AR")},
      {"a lower-case type", "getplacebyname.php", form, around(lng, lat, "5000", " qr ")},
      {"nothing around", "getplacebyname.php", form, around(lat, lng, "100", "QR")},
      {"over the antimeridian", "getplacebyname.php", form, around("179.9999", "10", "50000", "AR")},
      {"no position", "getplacebyname.php", form, around("", lat, "100", "QR")},
      {"a latitude past the pole", "getplacebyname.php", form, around(lng, "91", "100", "QR")},
      {"no radius", "getplacebyname.php", form, around(lng, lat, "-1", "QR")},
      {"an unknown type", "getplacebyname.php", form, around(lng, lat, "100", "XR")},
      {"a wrong token", "getplacebyname.php", form,
       Form({{"token", "nope"}, {"sortby", "collectable"}, {"lattitude", lng}, {"longitude", lat}, {"radius", "9"}})},
      {"no token", "getplacebyname.php", form, "sortby=collectable&lattitude=31&longitude=29&radius=9"},
      {"a name search", "getplacebyname.php", form, Form({{"token", token}, {"sortby", "category"}, {"name", "py"}})},
      {"no sortby", "getplacebyname.php", form, Form({{"token", token}})},
      {"text that is not UTF-8", "getplacebyname.php", form, "token=" + token + "&sortby=collectable&radius=%FF"},
      {"the form in the query", "getplacebyname.php?" + around(lng, lat, "1000", "QR"), form, ""},
      {"a multipart form", "getplacebyname.php", "multipart/form-data; boundary=XyZ",
       "--XyZ\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\n" + token +
           "\r\n--XyZ\r\nContent-Disposition: form-data; name=\"sortby\"\r\n\r\ncollectable\r\n"
           "--XyZ\r\nContent-Disposition: form-data; name=\"lattitude\"\r\n\r\n" +
           lng + "\r\n--XyZ\r\nContent-Disposition: form-data; name=\"longitude\"\r\n\r\n" + lat +
           "\r\n--XyZ\r\nContent-Disposition: form-data; name=\"radius\"\r\n\r\n100\r\n"
           "--XyZ\r\nContent-Disposition: form-data; name=\"collectable_Type\"\r\n\r\nQR\r\n--XyZ--\r\n"},
      {"a large multipart form", "getplacebyname.php", "multipart/form-data; boundary=XyZ",
       "--XyZ\r\nContent-Disposition: form-data; name=\"pad\"\r\n\r\n" + std::string(20000, 'x') +
           "\r\n--XyZ\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\n" + token +
           "\r\n--XyZ\r\nContent-Disposition: form-data; name=\"sortby\"\r\n\r\ncollectable\r\n--XyZ--\r\n"},
      {"a form over the URL-encoded limit", "getplacebyname.php", form,
       around(lng, lat, "100", "QR") + "&pad=" + std::string(9000, 'x')},
      {"an encoded path", "getplacebyname%2Ephp", form, around(lng, lat, "100", "QR")},
      {"an unknown file", "getplacesbyname.php", form, around(lng, lat, "100", "QR")},
  };
  httplib::Client other("127.0.0.1", workers->Port());
  other.set_read_timeout(20);
  int accepted = 0;
  for (const Request& request : requests) {
    SCOPED_TRACE(request.what);
    const std::string path = "/api/" + request.target;
    auto fast = client_->Post(path, request.body, request.contentType);
    auto slow = other.Post(path, request.body, request.contentType);
    ASSERT_TRUE(fast);
    ASSERT_TRUE(slow);
    EXPECT_EQ(fast->status, slow->status);
    EXPECT_EQ(fast->get_header_value("Content-Type"), slow->get_header_value("Content-Type"));
    EXPECT_EQ(fast->get_header_value("Content-Length"), slow->get_header_value("Content-Length"));
    EXPECT_EQ(fast->body, slow->body);
    // Written as text, the answer is still the one its tree would dump to: members in the
    // same order, strings escaped alike.
    const auto tree = JsonDocument::Parse(fast->body);
    ASSERT_TRUE(tree) << tree.error() << ": " << fast->body;
    EXPECT_EQ(tree->Dump(), fast->body);
    if ((*tree)["status_code"] == "1" && (*tree)["data"].Size() > 0) ++accepted;
  }
  EXPECT_GE(accepted, 6);  // the table reaches places and collectibles, not only refusals
}

TEST_F(AroundAnswer, StoredTextThatNeedsEscapingIsWrittenAsTheTreeWroteIt) {
  std::unique_ptr<WaymarkServer> workers = StartWorkersOnly();
  ASSERT_NE(workers, nullptr);
  const PlaceInfo pyramid = Place("Great Pyramid of Giza");
  const int64_t placeId = std::stoll(pyramid.id);
  // Quotes, backslashes, control characters, letters beyond ASCII and broken UTF-8, in every
  // kind of column an answer carries.
  const std::vector<std::string> texts = {R"(a "quoted" \ name)", "tab\tnew\nline\x01\x1f",
                                          "\xD8\xA7\xD9\x84\xD9\x87\xD8\xB1\xD9\x85 \xF0\x9F\x97\xBF",
                                          "broken \xC3 and \xFF\xFE", ""};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const bool utf8 = FormInput::IsValidUtf8(text);
    if (!utf8 && TestStorage::WantsPostgres()) continue;  // it stores valid UTF-8 alone
    {
      Statement st = Db().Prepare(
          "UPDATE places SET name = ?1, address = ?1, description = ?1, dark_image = ?1, created_at = ?1 "
          "WHERE id = ?2");
      st.Bind(1, text).Bind(2, placeId);
      ASSERT_TRUE(st.Run()) << st.Error();
      Statement category = Db().Prepare(
          "UPDATE categories SET name = ?1, light_image = ?1 WHERE id = (SELECT category_id FROM places WHERE id = "
          "?2)");
      category.Bind(1, text).Bind(2, placeId);
      ASSERT_TRUE(category.Run()) << category.Error();
      Statement collectible = Db().Prepare("UPDATE collectibles SET name = ?1, ar_image = ?1 WHERE place_id = ?2");
      collectible.Bind(1, text).Bind(2, placeId);
      ASSERT_TRUE(collectible.Run()) << collectible.Error();
    }
    httplib::Client other("127.0.0.1", workers->Port());
    for (const char* type : {"QR", "AR"}) {
      const std::string body = Form({{"token", kDefaultToken},
                                     {"sortby", "collectable"},
                                     {"lattitude", Text(pyramid.lng)},
                                     {"longitude", Text(pyramid.lat)},
                                     {"radius", "300"},
                                     {"collectable_Type", type}});
      auto fast = client_->Post("/api/getplacebyname.php", body, "application/x-www-form-urlencoded");
      auto slow = other.Post("/api/getplacebyname.php", body, "application/x-www-form-urlencoded");
      ASSERT_TRUE(fast);
      ASSERT_TRUE(slow);
      EXPECT_EQ(fast->body, slow->body);
      const auto tree = JsonDocument::Parse(fast->body);
      ASSERT_TRUE(tree) << tree.error() << ": " << fast->body;
      ASSERT_EQ((*tree)["status_code"], "1") << fast->body;
      ASSERT_GT((*tree)["data"].Size(), 0U);
      EXPECT_EQ(tree->Dump(), fast->body);
      if (utf8) {
        EXPECT_EQ((*tree)["data"][0]["name"], text);
      }
    }
  }
}

// Sends `request` on a fresh connection, closes the sending side, and returns the status line
// and header lines of the answer.
std::string AnswerHead(int port, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval wait{60, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    ::shutdown(fd, SHUT_WR);
    char buffer[4096];
    while (answer.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      answer.append(buffer, static_cast<size_t>(got));
    }
  }
  ::close(fd);
  return answer.substr(0, answer.find("\r\n\r\n") + 2);
}

TEST_F(AroundAnswer, HeaderLinesComeInNameOrderWhateverTheAnswer) {
  const std::string form = Form({{"token", kDefaultToken},
                                 {"sortby", "collectable"},
                                 {"lattitude", "31.134202"},
                                 {"longitude", "29.979235"},
                                 {"radius", "100"},
                                 {"collectable_Type", "QR"}});
  auto post = [&form](const char* version) {
    return std::string("POST /api/getplacebyname.php ") + version +
           "\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(form.size()) + "\r\n\r\n" + form;
  };
  auto around = client_->Post("/api/getplacebyname.php", form, "application/x-www-form-urlencoded");
  ASSERT_TRUE(around);
  const std::string aroundLength = "Content-Length: " + std::to_string(around->body.size()) + "\r\n";
  const std::string json = "Content-Type: application/json; charset=utf-8\r\n";
  const std::string kept = "Keep-Alive: timeout=2, max=1000000\r\n";
  const std::string ping = "Content-Length: 131\r\nContent-Type: text/html; charset=utf-8\r\n";
  struct Case {
    const char* what;
    std::string request;
    std::string head;
  };
  const std::vector<Case> cases = {
      {"the probe, kept alive", "GET /ping HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 200 OK\r\n" + ping + kept},
      {"the probe's head", "HEAD /ping HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 200 OK\r\n" + ping + kept},
      {"the probe, closed", "GET /ping HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
       "HTTP/1.1 200 OK\r\nConnection: close\r\n" + ping},
      {"a check-around, kept alive", post("HTTP/1.1"), "HTTP/1.1 200 OK\r\n" + aroundLength + json + kept},
      {"a check-around over HTTP/1.0", post("HTTP/1.0"),
       "HTTP/1.1 200 OK\r\nConnection: close\r\n" + aroundLength + json},
      {"an unknown address", "GET /api/x HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 404 Not Found\r\nContent-Length: 47\r\n" + json + kept},
      {"a picture, with lines of its own", "GET /media/place_default_dark.png HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 200 OK\r\nCache-Control: public, max-age=3600\r\nContent-Length: 502\r\nContent-Type: "
       "image/png\r\n" +
           kept + "X-Content-Type-Options: nosniff\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AnswerHead(server_->Port(), c.request), c.head);
  }
}

// The check-arounds an I/O thread has in hand share one read of the database, which ends with
// them: a change stored before a request is sent is in its answer, and the log's frames can
// all be copied back into the database file while the phones keep asking.
TEST_F(AroundAnswer, AReadSharedByABatchEndsWithIt) {
  if (TestStorage::WantsPostgres())
    GTEST_SKIP() << "a batch shares one read on SQLite; PostgreSQL's readers keep no read open";
  const PlaceInfo pyramid = Place("Great Pyramid of Giza");
  const std::string form = QrAroundForm(pyramid);
  auto nameAround = [&](httplib::Client& client) {
    auto answer = client.Post("/api/getplacebyname.php", form, "application/x-www-form-urlencoded");
    if (!answer) return std::string("(no answer)");
    auto tree = JsonDocument::Parse(answer->body);
    if (!tree || !(*tree)["data"].IsArray() || (*tree)["data"].Size() == 0) return answer->body;
    return std::string((*tree)["data"][0]["name"].String().value_or(""));
  };
  Database writer;
  auto opened = writer.Open(dir_ + "/waymark.db", /*migrate=*/false);
  ASSERT_TRUE(opened) << opened.error();
  auto rename = [&](const std::string& name) {
    Statement st = writer.Prepare("UPDATE places SET name = ?1 WHERE id = ?2");
    st.Bind(1, name).Bind(2, static_cast<int64_t>(std::stoll(pyramid.id)));
    return st.Run();
  };
  // Several connections, so that every I/O thread reads, each kept alive across the changes.
  std::vector<std::unique_ptr<httplib::Client>> clients;
  for (int i = 0; i < 8; ++i) {
    clients.push_back(std::make_unique<httplib::Client>("127.0.0.1", server_->Port()));
    clients.back()->set_keep_alive(true);
    clients.back()->set_tcp_nodelay(true);
    clients.back()->set_read_timeout(60);
  }
  for (int round = 0; round < 20; ++round) {
    const std::string name = "Pyramid, change " + std::to_string(round);
    ASSERT_TRUE(rename(name));
    for (auto& client : clients) ASSERT_EQ(nameAround(*client), name) << "round " << round;
  }

  // Phones keep asking on other threads while a passive checkpoint, which waits for no one,
  // tries to copy the whole log: a reader that kept its snapshot past its batch would hold
  // back the frames written after it for good.
  std::atomic<bool> stop{false};
  std::vector<std::thread> phones;
  for (int i = 0; i < 4; ++i) {
    phones.emplace_back([&, i] {
      while (!stop) static_cast<void>(nameAround(*clients[static_cast<size_t>(i)]));
    });
  }
  bool copied = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int round = 0; !copied && std::chrono::steady_clock::now() < deadline; ++round) {
    ASSERT_TRUE(rename("Pyramid, busy " + std::to_string(round)));
    for (int attempt = 0; attempt < 50 && !copied; ++attempt) {
      int logFrames = -1, copiedFrames = -1;
      const int rc = sqlite3_wal_checkpoint_v2(writer.SqliteHandle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames,
                                               &copiedFrames);
      copied = rc == SQLITE_OK && logFrames > 0 && copiedFrames == logFrames;
      if (!copied) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  stop = true;
  for (std::thread& phone : phones) phone.join();
  EXPECT_TRUE(copied) << "the log was never copied back whole while the check-arounds ran";
}

class AroundOnOneWorker : public AroundAnswer {
 protected:
  void SetUp() override {
    workers_ = 1;
    AroundAnswer::SetUp();
  }
};

TEST_F(AroundOnOneWorker, IsAnsweredWhileTheOnlyWorkerWaitsForTheWriteLock) {
  const std::string userId = DemoUserId();
  ASSERT_FALSE(userId.empty());
  const PlaceInfo pyramid = Place("Great Pyramid of Giza");
  // Registrations of one user are counted one after the other under that user's lock, which a
  // transaction here now holds (on SQLite the one write lock): the next registration takes
  // the server's one worker and waits until it ends.
  auto writer = std::make_unique<Database>();
  auto opened = writer->Open(server_->Options().dbPath, /*migrate=*/false);
  ASSERT_TRUE(opened) << opened.error();
  auto hold = std::make_unique<Transaction>(*writer, "user:" + userId);
  ASSERT_TRUE(hold->Ok());
  auto registering = std::async(std::launch::async, [&] {
    httplib::Client client("127.0.0.1", server_->Port());
    client.set_read_timeout(120);
    return client.Post("/api/google_place.php",
                       Form({{"token", kDefaultToken},
                             {"user_id", userId},
                             {"place_name", "A cafe"},
                             {"lat", "30.0444"},
                             {"lng", "31.2357"}}),
                       "application/x-www-form-urlencoded");
  });
  // The HTTP layer holds a body's bytes until its handler is done: once they show, that
  // request is with the worker or queued for it, ahead of anything sent after.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (server_->BufferedBytes() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_GT(server_->BufferedBytes(), 0u);

  JsonDocument around = Post("getplacebyname.php", {{"user_id", userId},
                                                    {"sortby", "collectable"},
                                                    {"lattitude", Text(pyramid.lng)},
                                                    {"longitude", Text(pyramid.lat)},
                                                    {"radius", "100"},
                                                    {"collectable_Type", "QR"}});
  EXPECT_EQ(around["status_code"].String().value_or(""), "1") << around.Dump();
  EXPECT_EQ(around["data"].Size(), 1u);
  EXPECT_EQ(registering.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
      << "the check-around waited for the worker";

  hold.reset();
  auto registered = registering.get();
  ASSERT_TRUE(registered);
  EXPECT_EQ(JsonDocument::Parse(registered->body).value_or(JsonDocument())["status_code"], "1") << registered->body;
}

// Past the most rows an answer holds, the nearest are kept, in order, ties by id: at the
// limit, one row short of it and one past it, whichever way the rows were read.
TEST_F(AroundAnswer, PastTheMostRowsTheNearestAreKeptInOrder) {
  Database& db = Db();
  const double lat = 10.0;
  const double lng = 10.0;
  auto add = [&](int i) {
    Statement st = db.Prepare(
        "INSERT INTO places (name, lat, lng, place_type, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, 'QR', '2030-01-01 00:00:00', '2030-01-01 00:00:00')");
    // Two places at each position, so that equal distances come in pairs.
    st.Bind(1, "Crowd " + std::to_string(i)).Bind(2, lat + (i / 2) * 1e-6).Bind(3, lng);
    return st.Run();
  };
  int added = 0;
  for (const int total : {499, 500, 501, 520}) {
    SCOPED_TRACE(total);
    while (added < total) ASSERT_TRUE(add(added++));
    const JsonDocument answer = Post("getplacebyname.php", {{"sortby", "collectable"},
                                                            {"lattitude", Text(lng)},
                                                            {"longitude", Text(lat)},
                                                            {"radius", "1000"},
                                                            {"collectable_Type", "QR"}});
    const auto nearest = PlaceService::QrPlacesAround(db, lat, lng, 1000, 500, PlaceService::Lookup::kFullScan);
    ASSERT_EQ(nearest.size(), static_cast<size_t>(std::min(total, 500)));
    ASSERT_TRUE(answer["data"].IsArray()) << answer.Dump().substr(0, 300);
    ASSERT_EQ(answer["data"].Size(), nearest.size());
    for (size_t i = 0; i < nearest.size(); ++i) {
      ASSERT_EQ(answer["data"][i]["id"].String().value_or(""), std::to_string(nearest[i].first)) << "row " << i;
    }
  }
}

// Check-arounds sent at once, from many phones at many places, each get the answer to their
// own form, as a worker would give it, however the I/O threads interleave their reads.
TEST_F(AroundAnswer, ManyAtOnceEachGetTheAnswerToTheirOwnForm) {
  std::unique_ptr<WaymarkServer> workers = StartWorkersOnly();
  ASSERT_NE(workers, nullptr);
  std::vector<std::string> forms;
  for (const char* name : {"Great Pyramid of Giza", "Cairo Tower", "Karnak Temple"}) {
    const PlaceInfo place = Place(name);
    for (const char* radius : {"50", "300", "2000", "20000", "50000"}) {
      forms.push_back(Form({{"token", kDefaultToken},
                            {"sortby", "collectable"},
                            {"lattitude", Text(place.lng)},
                            {"longitude", Text(place.lat)},
                            {"radius", radius},
                            {"collectable_Type", "QR"}}));
    }
  }
  std::vector<std::string> expected;
  httplib::Client other("127.0.0.1", workers->Port());
  other.set_read_timeout(60);
  std::set<std::string> distinct;
  for (const std::string& form : forms) {
    auto answer = other.Post("/api/getplacebyname.php", form, "application/x-www-form-urlencoded");
    ASSERT_TRUE(answer);
    expected.push_back(answer->body);
    distinct.insert(answer->body);
  }
  ASSERT_GE(distinct.size(), 6u);  // the forms' answers differ, so a mix-up would show
  constexpr int kPhones = 16;
  constexpr int kEach = 30;
  std::atomic<int> wrong{0};
  std::atomic<int> failed{0};
  std::vector<std::thread> phones;
  for (int p = 0; p < kPhones; ++p) {
    phones.emplace_back([&, p] {
      httplib::Client client("127.0.0.1", server_->Port());
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      client.set_read_timeout(60);
      for (int i = 0; i < kEach; ++i) {
        const size_t which = static_cast<size_t>(p * 7 + i * 3) % forms.size();
        auto answer = client.Post("/api/getplacebyname.php", forms[which], "application/x-www-form-urlencoded");
        if (!answer) {
          ++failed;
        } else if (answer->body != expected[which]) {
          ++wrong;
        }
      }
    });
  }
  for (std::thread& phone : phones) phone.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(wrong.load(), 0);
}

// On PostgreSQL the I/O threads read through connections of their own; when the database drops
// them (a restart, an administrator), the check-around is answered by the workers, alike.
TEST_F(AroundAnswer, ACheckAroundOutlivesTheIoThreadsDatabaseConnections) {
  if (!TestStorage::WantsPostgres()) GTEST_SKIP() << "SQLite's readers are files: nothing drops them";
  const PlaceInfo pyramid = Place("Great Pyramid of Giza");
  const std::string form = QrAroundForm(pyramid);
  auto before = client_->Post("/api/getplacebyname.php", form, "application/x-www-form-urlencoded");
  ASSERT_TRUE(before);
  ASSERT_NE(before->body.find(R"("status_code":"1")"), std::string::npos) << before->body;
  {
    Database admin;
    auto opened = admin.Open(server_->Options().dbPath, /*migrate=*/false);
    ASSERT_TRUE(opened) << opened.error();
    // This process's readers alone: other servers share the database.
    Statement drop =
        admin.Prepare("SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE application_name = ?1");
    drop.Bind(1, "waymark-server " + std::to_string(::getpid()) + " I/O reader");
    ASSERT_TRUE(drop.Step()) << drop.Error();
    EXPECT_GE(drop.Int(0), 1);
  }
  // Every I/O thread finds its connection gone, on connections of their own.
  for (int i = 0; i < 16; ++i) {
    httplib::Client client("127.0.0.1", server_->Port());
    client.set_read_timeout(60);
    auto after = client.Post("/api/getplacebyname.php", form, "application/x-www-form-urlencoded");
    ASSERT_TRUE(after) << i;
    EXPECT_EQ(after->status, 200);
    EXPECT_EQ(after->body, before->body) << i;
  }
}

}  // namespace
}  // namespace server::testing
