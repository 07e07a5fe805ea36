// The app's backend client against the real reference server: the boot scene and the web
// layer post every form to a waymark-server running in this process on a loopback port with
// a fresh demo database, and the answers are decoded with the app's own records.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/SceneNames.h"
#include "app/backend/APIManager.h"
#include "app/backend/BackendSettings.h"
#include "app/backend/OperationCatalog.h"
#include "app/backend/ResponseRecords.h"
#include "app/map/GeneralNumberText.h"
#include "platform/engine/BackgroundWork.h"
#include "platform/engine/Engine.h"
#include "platform/engine/NumberText.h"
#include "platform/nav/Popup.h"
#include "platform/storage/Storage.h"
#include "platform/web/WebRequest.h"
#include "platform/web/WebSettings.h"
#include "scene/BootScene.h"
#include "server/core/DemoAccount.h"
#include "server/core/ServerOptions.h"
#include "server/core/WaymarkServer.h"
#include "server/storage/Database.h"
#include "tests/server/DemoData.h"
#include "tests/support/AppAgainstServer.h"
#include "tests/support/EngineFrames.h"
#include "tests/support/TestImages.h"

namespace {

namespace fs = std::filesystem;
using app::APIManager;
using app::BackendSettings;
using app::TextCallback;
using platform::Engine;

// The whole text the tool prints when a probe off this machine fails: compared exactly, with a
// newline added, in one test, and required to be absent when the address that does not answer is
// on loopback.
constexpr const char* kNoInternet = "Please check your internet connection!";

// A position as the app's general number text writes it (shortest round-trip, ".").
std::string NumberText(double value) { return app::GeneralNumberText(value); }

// The position text of the map screen: five decimals, as the app writes it.
std::string Fixed5(double value) { return platform::FixedText(value, 5).value(); }

// A body that does not parse is recorded as a failure together with its text, but the test goes on
// with an empty R{}. So callers assert on status_code or on the size of data before they index
// into it; a bare data[0] after a failed decode would read past an empty list.
template <class R>
R Decode(const std::string& body) {
  auto record = app::FromJson<R>(body);
  EXPECT_TRUE(record) << record.error() << "\nbody: " << body;
  return std::move(record).value_or(R{});
}

using Place = server::testing::PlaceInfo;
using server::testing::LocalTime;

// Two views of one server: the engine and APIManager go through HTTP as the app does, while db
// opens the same database file directly. Tests use db to read what answers withhold (password
// hashes, QR texts), to arrange rows for other users, and to count what a request really stored.
class EndToEnd : public testsupport::AppAgainstServer {
 protected:
  // The largest burst in these tests is the nine orders the booking test starts together, which
  // stays below this count.
  void Configure(server::ServerOptions& options) override { options.threads = 16; }
  // The order matters: the clock is set first, then the base fixture provides the server, and only
  // then can its folder and database path be read and the boot scene be loaded against it.
  void SetUp() override {
    // Saturday 2030-06-15 10:20 local on the server's clock, which the day and slot rules read.
    SetServerTime(LocalTime(2030, 6, 15, 10, 20));
    AppAgainstServer::SetUp();
    // An ASSERT or a skip inside the base SetUp leaves only that function, so control comes back
    // here either way. Without this check the rest would open a database and load a scene for a
    // server that may not be there.
    if (IsSkipped() || HasFatalFailure()) return;
    dir = server.Folder().string();
    auto opened = db.Open(server.Database());
    ASSERT_TRUE(opened) << opened.error();
    engine = std::make_unique<Engine>();
    // The scenes have to be registered before the boot scene can be loaded by name.
    scene::RegisterScenes(*engine);
    ASSERT_TRUE(engine->LoadSceneNow(scene::kBootScene));
    // A few frames let the scene begin its start-up work. Waiting for InFlight() == 0 straight
    // after the load could succeed because nothing had been started yet, and the probe would then
    // run into the first call.
    for (int i = 0; i < 3; ++i) engine->Tick(1.0 / 60);
    ASSERT_TRUE(RunUntil([] { return platform::BackgroundWork::InFlight() == 0; })) << "start-up probe";
    // A popup here means the start-up probe failed, and the test ends with that reason instead of
    // at its first operation.
    ASSERT_FALSE(Internet().IsShown()) << InternetText();
  }

  // Frames of 1/60 s, as the app's main loop runs them.
  bool RunUntil(const std::function<bool()>& done, double seconds = 60) {
    return testsupport::RunFramesUntil(*engine, done, seconds);
  }

  // Starts one operation and runs frames until its callback has the body. A late answer of a
  // timed-out call lands in its own shared slot, never in a dead stack frame.
  std::string Call(const std::function<void(APIManager&, TextCallback)>& start) {
    auto body = std::make_shared<std::optional<std::string>>();
    // A popup left over from an earlier call would satisfy the wait below at once and be taken for
    // the outcome of this one, so it is hidden before the operation starts.
    Internet().Hide();
    start(APIManager::Instance(), [body](const std::string& b) { *body = b; });
    // Either outcome ends the wait, the body or the popup, so a failed connection is reported
    // right away and not after the full 60 seconds.
    const bool done = RunUntil([&] { return body->has_value() || Internet().IsShown(); });
    EXPECT_TRUE(done) << "no answer in time";
    EXPECT_TRUE(body->has_value()) << "internet popup instead of an answer: " << InternetText();
    // Without an answer the result is "", which Decode then reports as a second failure; the first
    // one names the cause.
    return body->value_or("");
  }

  // Several operations in flight at once; their bodies in the order they were started.
  std::vector<std::string> CallAll(const std::vector<std::function<void(APIManager&, TextCallback)>>& starts) {
    // One slot for each operation, sized here and not resized afterwards, so an index stays valid
    // whatever order the answers arrive in. Each callback holds the shared vector and its own i by
    // value and can still write after this function has returned.
    auto bodies = std::make_shared<std::vector<std::optional<std::string>>>(starts.size());
    Internet().Hide();
    for (std::size_t i = 0; i < starts.size(); ++i)
      starts[i](APIManager::Instance(), [bodies, i](const std::string& b) { (*bodies)[i] = b; });
    auto all = [&] {
      for (const auto& b : *bodies)
        if (!b) return false;
      // With no operations started this is true at once, and the result is an empty list.
      return true;
    };
    // One popup ends the wait for all of them, even if others would still have been answered; the
    // next line then fails because slots are empty.
    EXPECT_TRUE(RunUntil([&] { return all() || Internet().IsShown(); })) << "no answers in time";
    EXPECT_TRUE(all()) << "internet popup: " << InternetText();
    std::vector<std::string> out;
    // A missing body becomes "" so that the positions still match those of `starts`.
    for (const auto& b : *bodies) out.push_back(b.value_or(""));
    return out;
  }

  // Does not judge the answer: a refused login is a normal record with status_code "0", which lets
  // the same helper serve the tests of wrong and outdated passwords.
  app::LoginResponse Login(const std::string& email, const std::string& password) {
    return Decode<app::LoginResponse>(
        Call([&](APIManager& api, TextCallback cb) { api.OnLoginClick(email, password, cb); }));
  }

  // Logs in through the app for the id. The EXPECT does not stop the test, so after an answer
  // without a data row the caller goes on with "" as its user id, and the checks that follow fail
  // as well.
  std::string DemoId() {
    auto login = Login(server::kDemoEmail, server::kDemoPassword);
    EXPECT_EQ(login.status_code, "1") << login.message;
    return login.data.empty() ? "" : login.data[0].id;
  }

  // Read from the database and not through a search, because search answers leave the QR text
  // empty and the check-in tests need it along with the reward and the exact position.
  Place DemoPlace(const std::string& name) { return server::testing::ReadDemoPlace(db, name); }

  // The query takes exactly one parameter, ?1, and gives an integer in its first column. COUNT and
  // SUM without grouping give a row even when nothing matches, so -1 stands apart from a real
  // count of 0 and points at a query that did not run.
  int64_t Count(const std::string& sql, const std::string& param) {
    server::Statement st = db.Prepare(sql);
    st.Bind(1, param);
    return st.Step() ? st.Int(0) : -1;
  }

  // A QR check-in as the scanner composes it: the cleaned code, the position as number text,
  // radius "100", the date and a two-digit time.
  app::OrderPlaceResponse QrCheckin(const std::string& userId, const std::string& qr, double lat, double lng) {
    // The two empty texts are the collectible id and the place id: the QR text alone names the
    // place here, while the collectible and calendar check-ins further down leave the code empty
    // and fill one of those. The date sent is fixed at 2030-06-15 whatever the server's clock
    // says, which the next-day case relies on.
    return Decode<app::OrderPlaceResponse>(Call([&](APIManager& api, TextCallback cb) {
      api.OnCheckin(qr, userId, "", "", NumberText(lat), NumberText(lng), "100", "2030-06-15", "10:20:07", cb);
    }));
  }

  // A picture URL fetched through the app's web layer, decoded as the picture loader does.
  static std::unique_ptr<platform::web::WebRequest> FetchPicture(const std::string& url) {
    // Polls the request itself and runs no engine frames, for at most 10 seconds. The outcome is
    // left to the caller, because one test wants a decoded texture and another wants a 404.
    auto picture = platform::web::WebRequest::GetTexture(url);
    picture->Send();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!picture->IsDone() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(picture->IsDone()) << url;
    return picture;
  }

  // Set in SetUp, once the server exists; WaymarkCallTool puts the tool's config folder and its
  // captured output under it.
  std::string dir;  // the server's scratch folder
  server::Database db;
};

// ---- accounts ---------------------------------------------------------------------------

TEST_F(EndToEnd, RegisterWithPhotoThenLogIn) {
  // The sides differ, 12 by 9, so a picture decoded with width and height exchanged cannot pass.
  // The returned value has both the encoded bytes to upload and the pixels to expect back.
  const auto png = testsupport::MakePng(testsupport::PngKind::Rgba8, 12, 9);
  const std::string email = "nour@example.eg";
  const std::string password = "Sphinx-at-dawn-42";
  auto reg = Decode<app::RegisterResponse>(Call([&](APIManager& api, TextCallback cb) {
    api.OnRegisterButtonClick("Nour", "Hassan", "07-05-1994", "Female", "+20 122 555 0101", email, password, png.bytes,
                              "Zamalek, Cairo", "Guide", "Single", cb);
  }));
  // These two stop the test on failure, since everything below reads data[0].
  ASSERT_EQ(reg.status_code, "1") << reg.message;
  ASSERT_EQ(reg.data.size(), 1u);
  const app::Datum& user = reg.data[0];
  EXPECT_FALSE(user.id.empty());
  EXPECT_EQ(user.firstname, "Nour");
  EXPECT_EQ(user.surname, "Hassan");
  EXPECT_EQ(user.birthdate, "07-05-1994");
  // The plus sign and the spaces must come back as typed; form decoding that takes + for a space
  // would change this number.
  EXPECT_EQ(user.phone_number, "+20 122 555 0101");
  EXPECT_EQ(user.email, email);
  EXPECT_EQ(user.relationship_status, "Single");
  EXPECT_EQ(user.password, "") << "an answer never carries the password";

  // Stored hashed, never in the clear.
  {
    // The stored hash is in no answer, so the row is read directly, found by the id that the
    // registration returned.
    server::Statement st = db.Prepare("SELECT password_hash FROM users WHERE id = ?1");
    st.Bind(1, user.id);
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.Text(0).find(password), std::string::npos);
    // rfind with position 0 matches only at the start, so this is a prefix test: an encoded
    // Argon2id hash begins with its algorithm's name.
    EXPECT_EQ(st.Text(0).rfind("$argon2id$", 0), 0u) << st.Text(0);
  }

  // The picture URL serves the uploaded picture's pixels (the server stores them encoded
  // afresh, not the bytes sent), and the app's web layer decodes it.
  ASSERT_EQ(user.profile_photo.rfind(server->PublicUrl(), 0), 0u) << user.profile_photo;
  // The URL comes from the answer, so this also shows that the address given to the app can be
  // fetched as it stands.
  auto picture = FetchPicture(user.profile_photo);
  ASSERT_EQ(picture->GetResult(), platform::web::WebRequest::Result::Success) << picture->Error();
  ASSERT_NE(picture->Texture(), nullptr);
  EXPECT_EQ(picture->Texture()->rgba, png.expected.rgba);
  EXPECT_EQ(picture->Texture()->width, 12);
  EXPECT_EQ(picture->Texture()->height, 9);
  EXPECT_EQ(picture->Texture()->rgba, png.expected.rgba);

  // A second way to the same account: the login must give the id and picture URL that the
  // registration gave.
  auto login = Login(email, password);
  ASSERT_EQ(login.status_code, "1") << login.message;
  ASSERT_EQ(login.data.size(), 1u);
  EXPECT_EQ(login.data[0].id, user.id);
  EXPECT_EQ(login.data[0].password, "");
  EXPECT_EQ(login.data[0].profile_photo, user.profile_photo);
  EXPECT_EQ(login.total_rewardpoint, 0);
  // This total is text while the reward total of the same record is a number; the check-in history
  // has them the other way round.
  EXPECT_EQ(login.total_checkin, "0");
  // The totals of categories and collectibles describe the demo data and are there for a new
  // account too; only the used_ counts belong to the user, and they start at 0.
  EXPECT_EQ(login.total_category, 6);
  EXPECT_EQ(login.used_category, 0);
  EXPECT_EQ(login.total_collectable, 64);
  EXPECT_EQ(login.used_collectable, 0);

  // Refusals: status "0" with a message for the user, and nothing about the account.
  struct Refusal {
    // The request is kept as a function so that it is sent inside the loop, under its own
    // SCOPED_TRACE, and not while the table is being built.
    const char* what;
    std::function<std::string()> call;
  };
  const std::vector<Refusal> refusals = {
      {"taken e-mail",
       [&] {
         return Call([&](APIManager& api, TextCallback cb) {
           api.OnRegisterButtonClick("Other", "Person", "01-01-2000", "Male", "1", email, "another-pass", {}, "", "",
                                     "", cb);
         });
       }},
      {"taken e-mail in other case",
       [&] {
         return Call([&](APIManager& api, TextCallback cb) {
           // Differs from the stored address only in upper and lower case, and must still count as
           // taken.
           api.OnRegisterButtonClick("Other", "Person", "01-01-2000", "Male", "1", "NOUR@Example.eg", "x", {}, "", "",
                                     "", cb);
         });
       }},
      {"wrong password",
       [&] {
         // Differs from the right password only in its first letter, s for S: case is ignored in
         // the e-mail but not in the password.
         return Call([&](APIManager& api, TextCallback cb) { api.OnLoginClick(email, "sphinx-at-dawn-42", cb); });
       }},
      {"unknown e-mail",
       [&] {
         // Sends a password that is right for another account, so the unknown address is the only
         // reason to refuse.
         return Call([&](APIManager& api, TextCallback cb) { api.OnLoginClick("nobody@example.eg", password, cb); });
       }},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.what);
    const std::string body = r.call();
    // Login refusals are decoded as a registration answer too, because only status_code, message
    // and data are looked at.
    auto answer = Decode<app::RegisterResponse>(body);
    EXPECT_EQ(answer.status_code, "0") << body;
    EXPECT_FALSE(answer.message.empty());
    EXPECT_TRUE(answer.data.empty());
    // Looks through the raw body, so an id placed in a field that the record does not know would
    // be found as well.
    EXPECT_EQ(body.find(user.id), std::string::npos);
  }
  // The two refused registrations must not have left a row, and the one written in other case
  // would be counted here too.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM users WHERE email = ?1", email), 1);  // the column is case-blind
}

// Registers, edits with a new photo, edits again without one, then changes the password. What the
// edits stored is not read from their own answers but from the login with the new password, so
// that one record shows the result of the whole chain.
TEST_F(EndToEnd, ProfileEditPasswordChangeAndForgotPassword) {
  // Two pictures of different size and pixel format, so the pixels served at the end tell which
  // upload was kept.
  const auto first = testsupport::MakePng(testsupport::PngKind::Rgb8, 6, 4);
  const auto second = testsupport::MakePng(testsupport::PngKind::Palette8, 5, 7);
  const std::string email = "karim@example.eg";
  auto reg = Decode<app::RegisterResponse>(Call([&](APIManager& api, TextCallback cb) {
    api.OnRegisterButtonClick("Karim", "Adel", "02-11-1988", "Male", "0100", email, "old-secret", first.bytes, "Giza",
                              "Driver", "Married", cb);
  }));
  ASSERT_EQ(reg.status_code, "1") << reg.message;
  // Copied before the edits: its picture URL is needed later to show that the first picture has
  // been replaced. at(0) throws on an empty list, which fails the test and does not read past the
  // end.
  const app::Datum user = reg.data.at(0);

  // The edit form carries every field; a new photo replaces the old picture.
  auto edit = Decode<app::UpdateProfileResponse>(Call([&](APIManager& api, TextCallback cb) {
    api.OnEditProfileClick(user.id, "Karim", "Adel Mansour", "02-11-1988", "Male", "0111", email, second.bytes,
                           "Dokki, Giza", "Tour driver", "Married", cb);
  }));
  ASSERT_EQ(edit.status_code, "1") << edit.message;
  // No photo picked since the start: the empty file part keeps the stored picture.
  auto keep = Decode<app::UpdateProfileResponse>(Call([&](APIManager& api, TextCallback cb) {
    api.OnEditProfileClick(user.id, "Karim", "Adel Mansour", "02-11-1988", "Male", "0111", email, {}, "Dokki, Giza",
                           "Tour driver", "Married", cb);
  }));
  ASSERT_EQ(keep.status_code, "1") << keep.message;

  // Password change: the old password must be right.
  auto change = [&](const std::string& oldPassword, const std::string& newPassword) {
    // Uses the id from the registration, so it can be called with any pair of passwords without
    // logging in first.
    return Decode<app::ChnagePassResponse>(Call(
        [&](APIManager& api, TextCallback cb) { api.OnChangePasswordClick(user.id, oldPassword, newPassword, cb); }));
  };
  // The wrong attempt comes first, while old-secret is still valid. If it went through, the next
  // line would fail, because old-secret would no longer be the current password.
  EXPECT_EQ(change("not-it", "new-secret").status_code, "0");
  ASSERT_EQ(change("old-secret", "new-secret").status_code, "1");
  // The change must also end the old password, not just add a second one that works.
  EXPECT_EQ(Login(email, "old-secret").status_code, "0");
  auto login = Login(email, "new-secret");
  ASSERT_EQ(login.status_code, "1") << login.message;
  const app::Datum& now = login.data.at(0);
  EXPECT_EQ(now.surname, "Adel Mansour");
  EXPECT_EQ(now.phone_number, "0111");
  EXPECT_EQ(now.address, "Dokki, Giza");
  EXPECT_EQ(now.profession, "Tour driver");
  ASSERT_FALSE(now.profile_photo.empty());
  // A replaced picture gets an address of its own, so a client that kept the first picture under
  // the old URL does not show it for the new one.
  EXPECT_NE(now.profile_photo, user.profile_photo);
  auto picture = FetchPicture(now.profile_photo);
  ASSERT_EQ(picture->GetResult(), platform::web::WebRequest::Result::Success) << picture->Error();
  ASSERT_NE(picture->Texture(), nullptr);
  // Pixels of the second upload, although the last edit sent no photo: the empty file part left
  // the picture alone.
  EXPECT_EQ(picture->Texture()->rgba, second.expected.rgba);
  EXPECT_EQ(picture->Texture()->rgba, second.expected.rgba);
  EXPECT_EQ(FetchPicture(user.profile_photo)->ResponseCode(), 404) << "the replaced picture is gone";

  // Forgot password reads "status" and answers alike for known and unknown addresses.
  auto forgot = [&](const std::string& address) {
    return Decode<app::ForgetPassResponse>(
        Call([&](APIManager& api, TextCallback cb) { api.OnForgetPasswordclick(address, cb); }));
  };
  auto known = forgot(email);
  auto unknown = forgot("nobody@example.eg");
  EXPECT_EQ(known.status, "1");
  EXPECT_EQ(unknown.status, "1");
  // Together with the equal status this keeps the form from telling whether an address has an
  // account.
  EXPECT_EQ(known.message, unknown.message);
  // Text that is no e-mail address at all can be refused openly, as that says nothing about
  // accounts.
  EXPECT_EQ(forgot("not an address").status, "0");
}

// ---- search and check-around ------------------------------------------------------------

TEST_F(EndToEnd, SearchByPartOfANameFindsCategoryPlacesWithoutQrTexts) {
  const std::string id = DemoId();
  ASSERT_FALSE(id.empty());
  // Read before any search so that each answer can be checked against the real QR texts. The size
  // is asserted because an empty list would make the leak check below pass without checking
  // anything.
  std::vector<std::string> codes;
  {
    server::Statement st = db.Prepare("SELECT code FROM qr_codes");
    while (st.Step()) codes.push_back(st.Text(0));
  }
  ASSERT_EQ(codes.size(), 32u);

  // mustFind is a minimum and further hits are allowed, but each hit must contain inEveryName. A
  // search that returned all places would meet the first condition and fail the second.
  struct Case {
    std::string search;
    std::vector<std::string> mustFind;
    std::string inEveryName;  // lower case
  };
  // The rows cover a lower-case part of a name, capitals, a plural set of hits, and blanks around
  // the word, which have to be trimmed for the last one to match.
  const std::vector<Case> cases = {
      {"pyramid", {"Great Pyramid of Giza", "Red Pyramid", "Step Pyramid of Djoser"}, "pyramid"},
      {"GIZA", {"Great Pyramid of Giza", "Great Sphinx of Giza"}, "giza"},
      {"Temple", {"Karnak Temple", "Luxor Temple", "Temple of Edfu"}, "temple"},
      {"  museum ", {"Egyptian Museum", "Nubian Museum"}, "museum"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.search);
    const std::string body = Call([&](APIManager& api, TextCallback cb) { api.OnSearch(id, c.search, cb); });
    auto answer = Decode<app::CategoryResponse>(body);
    ASSERT_EQ(answer.status_code, "1") << answer.message;
    ASSERT_FALSE(answer.data.empty());
    std::vector<std::string> names;
    for (const auto& place : answer.data) {
      names.push_back(place.name);
      std::string lower = place.name;
      // tolower is defined only for values of unsigned char and EOF; a char above 127 can be
      // negative, hence the cast before the call.
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_NE(lower.find(c.inEveryName), std::string::npos) << place.name;
      EXPECT_FALSE(place.id.empty());
      EXPECT_FALSE(place.category.category_name.empty()) << place.name;
      EXPECT_FALSE(place.category.category_dark_image.empty());
      EXPECT_FALSE(place.dark_image.empty());
      EXPECT_EQ(place.qr, "") << "the QR text is the proof of presence";
      // stod throws on empty text or text that is no number, so these lines also check that each
      // place carries a usable position.
      EXPECT_NE(std::stod(place.lattitude), 0.0);
      EXPECT_NE(std::stod(place.longitude), 0.0);
    }
    for (const auto& wanted : c.mustFind)
      EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
    // The raw body is searched for all 32 codes, which also covers fields that the record does not
    // decode.
    for (const auto& code : codes) EXPECT_EQ(body.find(code), std::string::npos) << "answer leaks " << code;
  }

  // No hit: refused with a message. Pattern characters are plain text, not wildcards.
  for (const char* search : {"zzz-nowhere", "%", "_", "\\", "' OR '1'='1", "x%' OR name LIKE '%"}) {
    // If % reached the query as a wildcard it would match all places, and the last text, put
    // unescaped between quotes, would do the same. Either would answer status "1" with data, not
    // the refusal expected here.
    SCOPED_TRACE(search);
    auto answer =
        Decode<app::CategoryResponse>(Call([&](APIManager& api, TextCallback cb) { api.OnSearch(id, search, cb); }));
    EXPECT_EQ(answer.status_code, "0");
    EXPECT_FALSE(answer.message.empty());
    EXPECT_TRUE(answer.data.empty());
  }
}

// Each case sends one position and compares the complete list of names, so a wrong radius, a wrong
// kind of item or a wrong order all show up in the same check.
TEST_F(EndToEnd, CheckAroundTakesTheSwappedPositionAsTheAppSendsIt) {
  const std::string id = DemoId();
  const Place pyramid = DemoPlace("Great Pyramid of Giza");
  struct Case {
    const char* what;
    std::string latitudeArg;   // what the app passes as `latitude`: the longitude text
    std::string longitudeArg;  // and as `longitude`: the latitude text
    std::string type;
    std::vector<std::string> expected;  // names, nearest first
  };
  // Five decimals move a point by about half a metre at most: 0.000005 degrees of latitude times
  // 111320 is 0.56 m. That does not matter against a radius of 100 m.
  const std::vector<Case> cases = {
      {"QR near", Fixed5(pyramid.lng), Fixed5(pyramid.lat), "QR", {"Great Pyramid of Giza"}},
      {"AR near",
       Fixed5(pyramid.lng),
       Fixed5(pyramid.lat),
       "AR",
       {"Golden Scarab of Great Pyramid of Giza", "Eye of Horus of Great Pyramid of Giza"}},
      {"QR far (Red Sea)", Fixed5(35.0), Fixed5(26.0), "QR", {}},
      {"AR far (Red Sea)", Fixed5(35.0), Fixed5(26.0), "AR", {}},
      // Sent the plain way round the point lies near Alexandria, where nothing is within 100 m.
      {"QR unswapped", Fixed5(pyramid.lat), Fixed5(pyramid.lng), "QR", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string body = Call([&](APIManager& api, TextCallback cb) {
      api.OnCheckAround(id, c.latitudeArg, c.longitudeArg, "100", c.type, cb);
    });
    auto answer = Decode<app::CategoryResponse>(body);
    // Nothing nearby is a good answer with an empty list, unlike a search without a hit, which is
    // refused with "0".
    ASSERT_EQ(answer.status_code, "1") << answer.message;
    std::vector<std::string> names;
    for (const auto& item : answer.data) {
      names.push_back(item.name);
      EXPECT_EQ(item.qr, "");
      // Answers carry positions the ordinary way round: lattitude is the latitude.
      EXPECT_NEAR(std::stod(item.lattitude), pyramid.lat, 0.001);
      // 0.001 degrees of latitude is about 111 m, enough for an item inside the 100 m radius.
      // Latitude and longitude differ by about a degree at Giza, so an answer with the two
      // exchanged would miss by far.
      EXPECT_NEAR(std::stod(item.longitude), pyramid.lng, 0.001);
      if (c.type == "AR") {
        EXPECT_FALSE(item.ar.empty());
        EXPECT_EQ(item.place_type, "AR");
      }
    }
    // Compares order as well as content. For the far and the unswapped cases the expected list is
    // empty, so this line and the status are all that is checked there.
    EXPECT_EQ(names, c.expected);
  }
}

// ---- check-in ---------------------------------------------------------------------------

TEST_F(EndToEnd, QrCheckinInsideTheRadiusOnceADayCreditsTheReward) {
  // The steps build on one another: each attempt is followed by a count of stored check-ins (0, 1,
  // still 1, and 3 at the end), so a refusal that stored a row anyway would be noticed.
  const std::string id = DemoId();
  const Place pyramid = DemoPlace("Great Pyramid of Giza");
  const Place sphinx = DemoPlace("Great Sphinx of Giza");
  const std::string checkins = "SELECT COUNT(*) FROM checkins WHERE user_id = ?1";

  // 250 m north: outside the 100 m radius.
  auto far = QrCheckin(id, pyramid.qr, pyramid.lat + 250.0 / 111320.0, pyramid.lng);
  // One degree of latitude is about 111320 m, so the offset is 250 / 111320 = 0.00225 degrees; the
  // 40 m below come to 0.00036. Moving north only keeps the sum simple, as a degree of longitude
  // gets shorter away from the equator.
  EXPECT_EQ(far.status_code, "0");
  EXPECT_NE(far.message.find("too far"), std::string::npos) << far.message;
  EXPECT_EQ(Count(checkins, id), 0);

  // 40 m north: inside.
  auto near = QrCheckin(id, pyramid.qr, pyramid.lat + 40.0 / 111320.0, pyramid.lng);
  EXPECT_EQ(near.status_code, "1") << near.message;
  EXPECT_FALSE(near.message.empty());
  EXPECT_EQ(Count(checkins, id), 1);
  // The credited points are stored with the check-in and must equal the place's own reward. SUM
  // over no rows is NULL, which COALESCE turns into 0.
  EXPECT_EQ(Count("SELECT COALESCE(SUM(reward_point), 0) FROM checkins WHERE user_id = ?1", id), pyramid.reward);

  // The same place again on the same day: refused, nothing credited.
  auto again = QrCheckin(id, pyramid.qr, pyramid.lat, pyramid.lng);
  // Sent from the exact position of the place, so distance cannot be the reason; only the check-in
  // made earlier that day can.
  EXPECT_EQ(again.status_code, "0");
  EXPECT_FALSE(again.message.empty());
  EXPECT_EQ(Count(checkins, id), 1);

  // An unknown code is refused.
  auto unknown = QrCheckin(id, "WAYMARK-not-a-code", pyramid.lat, pyramid.lng);
  EXPECT_EQ(unknown.status_code, "0");

  // Another place the same day counts on its own.
  auto second = QrCheckin(id, sphinx.qr, sphinx.lat, sphinx.lng);
  // The once-a-day rule is for each place, not for the user as a whole.
  EXPECT_EQ(second.status_code, "1") << second.message;

  auto history = Decode<app::CheckInListResponse>(
      Call([&](APIManager& api, TextCallback cb) { api.OnCheckinListInfo(id, "0", "9", cb); }));
  ASSERT_EQ(history.status_code, "1") << history.message;
  // The reward total is text here and the check-in total a number, the reverse of the login
  // record, so the sum has to be turned into text before comparing.
  EXPECT_EQ(history.total_rewardpoint, std::to_string(pyramid.reward + sphinx.reward));
  EXPECT_EQ(history.total_checkin, 2);
  EXPECT_EQ(history.total_fav_place, "2");
  EXPECT_EQ(history.used_category, 1);  // both are pyramids and tombs
  ASSERT_EQ(history.checkin_data.size(), 2u);
  ASSERT_EQ(history.map_data.size(), 2u);
  std::vector<std::string> names;
  for (const auto& entry : history.checkin_data) {
    names.push_back(entry.name);
    EXPECT_EQ(entry.type, "qr");
    EXPECT_EQ(entry.category.category_name, "Pyramids and Tombs");
    // Compared by prefix because the date text may go on with a time.
    EXPECT_EQ(entry.date.rfind("2030-06-15", 0), 0u) << entry.date;
  }
  // Sorted first so that the check holds whichever of the two visits the history lists first.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Great Pyramid of Giza", "Great Sphinx of Giza"}));

  // The login totals agree.
  auto login = Login(server::kDemoEmail, server::kDemoPassword);
  EXPECT_EQ(login.total_rewardpoint, pyramid.reward + sphinx.reward);
  EXPECT_EQ(login.total_checkin, "2");

  // The next day the first place can be checked in at again.
  serverTime->fetch_add(86400);
  // 86400 seconds is one day. QrCheckin still sends 2030-06-15 as its date, so acceptance here
  // shows that the once-a-day rule goes by the server's clock and not by the date in the form.
  auto nextDay = QrCheckin(id, pyramid.qr, pyramid.lat, pyramid.lng);
  EXPECT_EQ(nextDay.status_code, "1") << nextDay.message;
  // Two at the pyramid on different days and one at the sphinx.
  EXPECT_EQ(Count(checkins, id), 3);
}

// ---- booking and calendar ---------------------------------------------------------------

TEST_F(EndToEnd, AvailabilityOrderAndCalendarOfAFutureSlot) {
  // The test goes through one day's bookings in order: a crowd fills two slots, the user reads the
  // availability, books, sees the visit in the calendar, and finally checks in from it. Later
  // steps depend on the rows left by earlier ones.
  const std::string id = DemoId();
  const Place karnak = DemoPlace("Karnak Temple");

  // Other visitors: three hold 13:00 (busy), six hold 14:00 (full). They are arranged in the
  // database and book through the app like anyone else.
  std::vector<std::string> crowd;
  // The crowd never logs in, since an order carries just the user id, so 'x' can stand where a
  // password hash would be. ?3 is used twice and fills both time columns.
  for (int i = 0; i < 6; ++i) {
    const std::string userId = "crowd" + std::to_string(i);
    server::Statement st =
        db.Prepare("INSERT INTO users (id, email, password_hash, created_at, updated_at) VALUES (?1, ?2, 'x', ?3, ?3)");
    st.Bind(1, userId).Bind(2, userId + "@example.eg").Bind(3, "2030-06-01 09:00:00");
    ASSERT_TRUE(st.Run()) << st.Error();
    crowd.push_back(userId);
  }
  // The lambdas hold crowd and karnak by reference and i by value. The references are good because
  // CallAll starts all the orders before it returns, while both are still in scope.
  std::vector<std::function<void(APIManager&, TextCallback)>> orders;
  for (int i = 0; i < 6; ++i) {
    orders.emplace_back([&, i](APIManager& api, TextCallback cb) {
      api.OnOrderPlace(crowd[i], karnak.id, "2030-6-16", "14:00", "15:00", "category", cb);
    });
    // Users 0 to 2 hold 13:00-14:00 as well as 14:00-15:00: slots that only touch at 14:00 do not
    // clash. That makes three bookings at 13:00 and six at 14:00, nine orders in all.
    if (i < 3)
      orders.emplace_back([&, i](APIManager& api, TextCallback cb) {
        api.OnOrderPlace(crowd[i], karnak.id, "2030-6-16", "13:00", "14:00", "category", cb);
      });
  }
  // Sent together, the nine orders must all succeed, whatever order the server handles them in.
  for (const auto& body : CallAll(orders)) EXPECT_EQ(Decode<app::OrderPlaceResponse>(body).status_code, "1") << body;

  auto available = [&] {
    return Decode<app::CheckAvailabilityResponse>(Call([&](APIManager& api, TextCallback cb) {
      api.OnCheckAvailable(id, karnak.id, "2030-6-16", "12:00", "13:00", cb);
    }));
  };
  auto slots = available();
  ASSERT_EQ(slots.status_code, "1") << slots.message;
  // The asked hour is current_slot; first_slot is the hour before it, and second, third and fourth
  // are the hours after. Asking for 12:00 therefore shows 11:00 to 16:00.
  EXPECT_EQ(slots.first_slot, "11:00-12:00");
  EXPECT_EQ(slots.first_slot_sign, "green");
  EXPECT_EQ(slots.current_slot, "12:00-13:00");
  EXPECT_EQ(slots.current_slot_sign, "green");
  EXPECT_EQ(slots.second_slot, "13:00-14:00");
  // Three bookings make a slot blue, six make it red, and the slots that nobody booked are green.
  EXPECT_EQ(slots.second_slot_sign, "blue");
  EXPECT_EQ(slots.third_slot, "14:00-15:00");
  EXPECT_EQ(slots.third_slot_sign, "red");
  EXPECT_EQ(slots.fourth_slot, "15:00-16:00");
  EXPECT_EQ(slots.fourth_slot_sign, "green");

  auto order = [&](const std::string& date, const std::string& start, const std::string& end) {
    return Decode<app::OrderPlaceResponse>(Call(
        [&](APIManager& api, TextCallback cb) { api.OnOrderPlace(id, karnak.id, date, start, end, "category", cb); }));
  };
  auto booked = order("2030-6-16", "12:00", "13:00");
  ASSERT_EQ(booked.status_code, "1") << booked.message;
  EXPECT_FALSE(booked.message.empty());

  auto calendar = [&](const std::string& month, const std::string& year) {
    return Decode<app::CalenderApiResponse>(
        Call([&](APIManager& api, TextCallback cb) { api.OncalenderClick(id, month, year, "all", cb); }));
  };
  auto june = calendar("6", "2030");
  ASSERT_EQ(june.status_code, "1") << june.message;
  // The crowd has nine orders at the same temple in the same month, so an answer that did not
  // filter by user would hold ten entries.
  ASSERT_EQ(june.checkin_data.size(), 1u) << "only the user's own visits";
  const auto& entry = june.checkin_data[0];
  EXPECT_EQ(entry.name, "Karnak Temple");
  EXPECT_EQ(entry.place_id, karnak.id);
  // Sent as 2030-6-16 and given back with two-digit months; the checks below that pick entries by
  // date rely on this form.
  EXPECT_EQ(entry.date, "2030-06-16");
  EXPECT_EQ(entry.start_time, "12:00");
  EXPECT_EQ(entry.end_time, "13:00");
  EXPECT_EQ(entry.day, "Sunday");
  EXPECT_EQ(entry.category.category_name, "Temples");
  EXPECT_FALSE(entry.status.empty());
  // One step in the month and one in the year, to show that both parts of the date filter count.
  EXPECT_TRUE(calendar("7", "2030").checkin_data.empty());
  EXPECT_TRUE(calendar("6", "2031").checkin_data.empty());

  // The same slot again, in either form, and a slot that has passed are refused.
  struct Refused {
    // As functions, the requests run one after another in the loop below, after the first booking
    // is in place, and a failure is reported under the name of its case.
    const char* what;
    std::function<std::string()> status;
  };
  // The second case, 12:30-13:30, shares half an hour with the visit held from 12:00 to 13:00. The
  // last two lie before the server's clock, which stands at 10:20 on the 15th.
  const std::vector<Refused> refused = {
      {"order again", [&] { return order("2030-6-16", "12:00", "13:00").status_code; }},
      {"overlapping half hour", [&] { return order("2030-6-16", "12:30", "13:30").status_code; }},
      {"availability of a held slot", [&] { return available().status_code; }},
      {"earlier today", [&] { return order("2030-6-15", "9:00", "10:00").status_code; }},
      {"yesterday", [&] { return order("2030-6-14", "12:00", "13:00").status_code; }},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.status(), "0");
  }
  // Still the one booking from above: none of the refused orders left a row.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM orders WHERE user_id = ?1", id), 1);

  // After 23:00 the booking screen offers "24:00" to "1:00" on the same date: midnight.
  auto midnight = Decode<app::CheckAvailabilityResponse>(Call([&](APIManager& api, TextCallback cb) {
    api.OnCheckAvailable(id, karnak.id, "2030-6-16", "24:00", "1:00", cb);
  }));
  ASSERT_EQ(midnight.status_code, "1") << midnight.message;
  // Hours wrap after 24:00 and carry no leading zero, so the slot after 24:00-1:00 is 1:00-2:00.
  EXPECT_EQ(midnight.first_slot, "23:00-24:00");
  EXPECT_EQ(midnight.current_slot, "24:00-1:00");
  EXPECT_EQ(midnight.second_slot, "1:00-2:00");
  // The end, 1:00, is smaller than the start, 24:00, as plain numbers, and the order must be taken
  // all the same.
  EXPECT_EQ(order("2030-6-16", "24:00", "1:00").status_code, "1");

  // A visit booked for later today, then checked in from its calendar entry on the spot.
  ASSERT_EQ(order("2030-6-15", "11:00", "12:00").status_code, "1");
  auto today = calendar("6", "2030");
  // Points into today.checkin_data, so `today` has to stay alive and unchanged while visit is
  // used. By now the calendar also holds the noon and midnight visits of the 16th, hence the
  // choice by date.
  const app::CalenderCheckinData* visit = nullptr;
  for (const auto& e : today.checkin_data)
    if (e.date == "2030-06-15") visit = &e;
  ASSERT_NE(visit, nullptr);
  // On the spot a few minutes into the booked hour: a calendar check-in proves presence only
  // while its slot runs.
  SetServerTime(LocalTime(2030, 6, 15, 11, 5));
  auto checkin = Decode<app::OrderPlaceResponse>(Call([&](APIManager& api, TextCallback cb) {
    // QR text and collectible id are empty; the place id from the calendar entry names the visit,
    // and the position must still be that of the place.
    api.OnCheckin("", id, "", visit->place_id, NumberText(karnak.lat), NumberText(karnak.lng), "100", "2030-06-15",
                  "11:05:30", cb);
  }));
  ASSERT_EQ(checkin.status_code, "1") << checkin.message;
  // The loop binds to a data member of the returned record, which keeps the temporary record alive
  // until the loop ends. Going through a function that returns a reference would not.
  for (const auto& e : calendar("6", "2030").checkin_data) {
    SCOPED_TRACE(e.date);
    // Compares two yes-or-no values, so it fails both when the visit of the 15th is not marked and
    // when one of the 16th is marked by mistake.
    EXPECT_EQ(e.status == "visited", e.date == "2030-06-15") << e.status;
  }
}

// A place found on the map gets an id of its own on the first call and the same one on repeats;
// that id then has to work in a booking like the id of a demo place.
TEST_F(EndToEnd, GeocoderPlaceRegistersOnceAndCanBeBooked) {
  const std::string id = DemoId();
  auto add = [&](const std::string& name, const std::string& lat, const std::string& lng) {
    return Decode<app::GooglePlaceAddResponse>(
        Call([&](APIManager& api, TextCallback cb) { api.OnGoolePlaceAdded(id, name, lat, lng, cb); }));
  };
  // Latitude first, then longitude: this form takes the position the plain way round, unlike the
  // check-around form.
  auto first = add("Cafe Riche", "30.0480526", "31.2389961");
  ASSERT_EQ(first.status_code, "1") << first.message;
  ASSERT_FALSE(first.data.place_id.empty());
  // stoll throws on text that does not start with a number, so the id must be numeric as well as
  // positive.
  EXPECT_GT(std::stoll(first.data.place_id), 0);
  EXPECT_EQ(first.data.name, "Cafe Riche");
  EXPECT_EQ(first.data.user_id, id);
  // The app sends no such id, so the value comes from the server; the row count further down looks
  // the place up by it.
  EXPECT_FALSE(first.data.g_place_id.empty());
  EXPECT_FALSE(first.data.dark_image.empty());

  struct Case {
    const char* what;
    std::string name, lat, lng;
    bool same;
  };
  // A place is the same when both name and position agree, with case ignored in the name. The last
  // two rows change one of the two at a time, and each must give a new id.
  const std::vector<Case> cases = {
      {"same place", "Cafe Riche", "30.0480526", "31.2389961", true},
      {"name in other case", "CAFE RICHE", "30.0480526", "31.2389961", true},
      {"same name elsewhere", "Cafe Riche", "31.2001", "29.9187", false},
      {"other name here", "Groppi", "30.0480526", "31.2389961", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto again = add(c.name, c.lat, c.lng);
    ASSERT_EQ(again.status_code, "1") << again.message;
    EXPECT_EQ(again.data.place_id == first.data.place_id, c.same) << again.data.place_id;
  }
  // The first call and the two repeats that count as the same place must share one row.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM places WHERE g_place_id = ?1", first.data.g_place_id), 1);

  // The booking goes on with the returned id, as a map-search place.
  auto order = Decode<app::OrderPlaceResponse>(Call([&](APIManager& api, TextCallback cb) {
    // The kind is "google_place" here and "category" for the demo places; the start is on the half
    // hour to show that slots need not begin on a full one.
    api.OnOrderPlace(id, first.data.place_id, "2030-6-20", "9:30", "10:30", "google_place", cb);
  }));
  ASSERT_EQ(order.status_code, "1") << order.message;
  auto june = Decode<app::CalenderApiResponse>(
      Call([&](APIManager& api, TextCallback cb) { api.OncalenderClick(id, "6", "2030", "all", cb); }));
  ASSERT_EQ(june.checkin_data.size(), 1u);
  EXPECT_EQ(june.checkin_data[0].name, "Cafe Riche");
  // Sent as 9:30 and given back with two digits, like the date.
  EXPECT_EQ(june.checkin_data[0].start_time, "09:30");
  EXPECT_EQ(june.checkin_data[0].category.category_name, "");

  // Refused registrations.
  EXPECT_EQ(add("", "30.0", "31.0").status_code, "0");
  // Latitude ends at 90 degrees, so 95 is no place on earth; the line above has a good position
  // but no name.
  EXPECT_EQ(add("Nowhere", "95.0", "31.0").status_code, "0");
}

// ---- progress ---------------------------------------------------------------------------

TEST_F(EndToEnd, ProgressCountsFollowCheckinsAndCollections) {
  const std::string id = DemoId();
  auto categories = [&] {
    return Decode<app::CategoryProgressResponse>(
        Call([&](APIManager& api, TextCallback cb) { api.OnCategoryprogressclick(id, "A", "0", "99", cb); }));
  };
  auto collectibles = [&] {
    return Decode<app::CollProgress>(
        Call([&](APIManager& api, TextCallback cb) { api.OnCollprogressclick(id, "A", "0", "99", cb); }));
  };
  // Works for both progress lists, as each item has a name and a count. All return statements of a
  // lambda must give the same type, hence std::string and not a bare literal; "missing" equals no
  // number, so an absent name fails with a readable value.
  auto countOf = [](const auto& data, const std::string& name) {
    for (const auto& item : data)
      if (item.name == name) return item.count;
    return std::string("missing");
  };

  auto cat0 = categories();
  ASSERT_EQ(cat0.status_code, "1") << cat0.message;
  EXPECT_EQ(cat0.total_category, 6);
  EXPECT_EQ(cat0.used_category, 0);
  // Categories without a visit are listed as well, with count "0", so the list is complete from
  // the start.
  ASSERT_EQ(cat0.data.size(), 6u);
  for (const auto& c : cat0.data) {
    EXPECT_EQ(c.count, "0") << c.name;
    EXPECT_FALSE(c.id.empty());
    EXPECT_FALSE(c.dark_image.empty());
  }
  auto col0 = collectibles();
  ASSERT_EQ(col0.status_code, "1") << col0.message;
  EXPECT_EQ(col0.total_collectable, 64);
  EXPECT_EQ(col0.used_collectable, 0);
  // The range 0 to 99 is wide enough to bring all 64 in one page.
  EXPECT_EQ(col0.data.size(), 64u);

  // One QR check-in at a temple, one collectible collected near it.
  const Place karnak = DemoPlace("Karnak Temple");
  ASSERT_EQ(QrCheckin(id, karnak.qr, karnak.lat, karnak.lng).status_code, "1");
  std::string collectibleId, collectibleName;
  double cLat = 0, cLng = 0;
  {
    server::Statement st = db.Prepare("SELECT id, name, lat, lng FROM collectibles WHERE place_id = ?1 ORDER BY id");
    st.Bind(1, karnak.id);
    // The first collectible by id, collected from its own stored position, so the distance is
    // zero.
    ASSERT_TRUE(st.Step());
    collectibleId = std::to_string(st.Int(0));
    collectibleName = st.Text(1);
    cLat = st.Real(2);
    cLng = st.Real(3);
  }
  auto collected = Decode<app::OrderPlaceResponse>(Call([&](APIManager& api, TextCallback cb) {
    // The third argument carries the collectible id, with code and place id empty. The QR check-in
    // made at the same temple that day must not stand in the way.
    api.OnCheckin("", id, collectibleId, "", NumberText(cLat), NumberText(cLng), "100", "2030-06-15", "10:21:00", cb);
  }));
  ASSERT_EQ(collected.status_code, "1") << collected.message;

  auto cat1 = categories();
  EXPECT_EQ(cat1.used_category, 1);
  // Still "1" after both the check-in and the collection: collecting counts in the collectibles
  // list and adds nothing to the category.
  EXPECT_EQ(countOf(cat1.data, "Temples"), "1");
  EXPECT_EQ(countOf(cat1.data, "Museums"), "0");
  auto col1 = collectibles();
  EXPECT_EQ(col1.used_collectable, 1);
  EXPECT_EQ(countOf(col1.data, collectibleName), "1");

  // Paging and order: the first two of the descending list.
  auto page = Decode<app::CategoryProgressResponse>(
      Call([&](APIManager& api, TextCallback cb) { api.OnCategoryprogressclick(id, "D", "0", "1", cb); }));
  // Asking for "0" to "1" gives two entries, so both ends of the range are included.
  ASSERT_EQ(page.data.size(), 2u);
  EXPECT_EQ(page.data[0].name, "Temples");
  EXPECT_EQ(page.data[1].name, "Pyramids and Tombs");
}

// ---- token ------------------------------------------------------------------------------

TEST_F(EndToEnd, AWrongTokenIsRefusedForEveryKindOfOperation) {
  // The login for the id has to come before the token is spoiled, or it would be refused too and
  // leave the id empty.
  const std::string id = DemoId();
  const Place pyramid = DemoPlace("Great Pyramid of Giza");
  BackendSettings::Current().USERTOKEN = "not-the-token";
  struct Case {
    std::string entry;
    std::vector<std::string> args;
  };
  // Apart from the token, each request is good: the login has the right password, and the check-in
  // has the real code at its own place. So the token is the only reason left for a refusal.
  const std::vector<Case> cases = {
      {"OnLoginClick", {server::kDemoEmail, server::kDemoPassword}},
      {"OnSearch", {id, "giza"}},
      {"OnCheckAround", {id, Fixed5(pyramid.lng), Fixed5(pyramid.lat), "100", "QR"}},
      {"OnCheckin",
       {pyramid.qr, id, "", "", NumberText(pyramid.lat), NumberText(pyramid.lng), "100", "2030-06-15", "10:20:00"}},
      {"OnOrderPlace", {id, pyramid.id, "2030-6-16", "12:00", "13:00", "category"}},
      {"OnForgetPasswordclick", {server::kDemoEmail}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    const std::string body = Call([&](APIManager& api, TextCallback cb) {
      // Runs the operation by name with its arguments as texts, as `waymark call` takes them. The
      // ASSERT leaves only this lambda; Call would then wait without a request in flight until its
      // time is up and report that too.
      const platform::Result<void> started = app::InvokeOperation(api, c.entry, c.args, cb);
      ASSERT_TRUE(started) << started.error();
    });
    // One record type serves all operations, as only status_code and message are read.
    auto answer = Decode<app::OrderPlaceResponse>(body);
    EXPECT_EQ(answer.status_code, "0") << body;
    EXPECT_EQ(answer.message, "Invalid token");
    EXPECT_EQ(body.find("\"data\""), std::string::npos) << body;
    // This operation's own record reads "status" and not status_code, so the refusal has to be
    // present under both names.
    if (c.entry == "OnForgetPasswordclick") {
      EXPECT_EQ(Decode<app::ForgetPassResponse>(body).status, "0");
    }
  }
  // The refusal must come before anything is written: neither the check-in nor the order may have
  // left a row.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM checkins WHERE user_id = ?1", id), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM orders WHERE user_id = ?1", id), 0);
}

// ---- `waymark call` ---------------------------------------------------------------------

struct ToolRun {
  // -1 stays for a run that did not end by itself, which no real exit status can equal.
  int exitCode = -1;
  std::string out;
  std::string err;
};

// A missing file reads as "", just like an empty one. Binary mode keeps the bytes as the tool
// wrote them, which matters for the check on the last newline.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A loopback port that nobody listens on: bound, read and closed again.
int ClosedPort() {
  // Port 0 lets the system choose a free one, and getsockname tells which. The socket is closed
  // without ever listening, so a connection there is refused quickly. On failure the result is -1,
  // which the caller asserts against.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  ::close(fd);
  return port;
}

// The server keeps running in the test process while the tool is a process of its own, so the two
// meet only over loopback. The test thread blocks in std::system meanwhile, and no engine frames
// are needed for the answer.
class WaymarkCallTool : public EndToEnd {
 protected:
  // Runs the built tool with a private config folder, so no user config or stored login
  // reaches it. Every argument here is a fixed text or a path under our temp folder.
  ToolRun Run(const std::vector<std::string>& args) {
    // `timeout` ends a hanging run after 60 seconds and then exits with 124, which no test here
    // accepts as success.
    std::string command = "XDG_CONFIG_HOME='" + dir + "/tool-config' timeout 60 '" + Binary() + "'";
    // Single quotes keep blanks and $ literal for the shell, but a single quote inside an argument
    // would end the quoting, so arguments must not contain one.
    for (const auto& a : args) command += " '" + a + "'";
    // The two streams go to separate files, overwritten by each run, because the tests check that
    // one is empty while the other is not. Input from /dev/null means the tool cannot sit waiting
    // for a line.
    command += " >'" + dir + "/tool.out' 2>'" + dir + "/tool.err' </dev/null";
    ToolRun run;
    const int status = std::system(command.c_str());
    // system() gives a wait status and not the exit code itself; only a run that exited normally
    // has one to extract.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile(dir + "/tool.out");
    run.err = ReadFile(dir + "/tool.err");
    return run;
  }
  static std::string Binary() { return std::string(WAYMARK_BIN_DIR) + "/waymark"; }

  // The backend options before `call` (as a user types them) or after it.
  static std::vector<std::string> Args(bool optionsFirst, const std::string& base, const std::string& probe,
                                       const std::vector<std::string>& call) {
    std::vector<std::string> options = {"--base-url", base, "--probe-url", probe};
    std::vector<std::string> args;
    // Exactly one of the two branches adds the options, so the same command can be tried in both
    // orders with nothing else changed.
    if (optionsFirst) args = options;
    args.emplace_back("call");
    if (!optionsFirst) args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), call.begin(), call.end());
    return args;
  }
};

// `waymark call OPERATION ARG...` with the backend named after `call`, as its usage text shows.
TEST_F(WaymarkCallTool, PrintsTheAnswerBodyOrTheConnectionMessage) {
  // Without the binary the run would end with a shell-style exit code and an empty body, which
  // says far less than this message.
  ASSERT_TRUE(fs::exists(Binary())) << Binary() << " is missing: build the waymark target";
  auto ok = Run(
      Args(false, server->BaseUrl(), server->ProbeUrl(), {"OnLoginClick", server::kDemoEmail, server::kDemoPassword}));
  EXPECT_EQ(ok.exitCode, 0) << ok.err;
  auto login = Decode<app::LoginResponse>(ok.out);
  EXPECT_EQ(login.status_code, "1") << ok.out;
  ASSERT_EQ(login.data.size(), 1u) << ok.out << ok.err;
  EXPECT_EQ(login.data[0].email, server::kDemoEmail);
  EXPECT_EQ(ok.out.find(server::kDemoPassword), std::string::npos);
  // back() needs a non-empty text; the assertion on data above has already made sure of one.
  EXPECT_EQ(ok.out.back(), '\n');
  // The answer once, on standard output; the app's log lines (which quote it) stay off stderr.
  EXPECT_EQ(ok.err, "");

  // A refusal is still an answer: printed, exit 0.
  auto refused = Run(Args(false, server->BaseUrl(), server->ProbeUrl(), {"OnLoginClick", server::kDemoEmail, "wrong"}));
  EXPECT_EQ(refused.exitCode, 0) << refused.err;
  EXPECT_EQ(Decode<app::LoginResponse>(refused.out).status_code, "0") << refused.out;

  const int port = ClosedPort();
  ASSERT_GT(port, 0);
  // Used for both the backend and the probe, so the run ends at its connectivity check and the
  // login is not sent.
  const std::string closed = "http://127.0.0.1:" + std::to_string(port);
  auto offline =
      Run(Args(false, closed + "/api/", closed + "/ping", {"OnLoginClick", server::kDemoEmail, server::kDemoPassword}));
  EXPECT_NE(offline.exitCode, 0);
  EXPECT_EQ(offline.out, "");
  // A backend on this machine that does not answer is a server not running there, not a
  // network that is down; a probe elsewhere that fails still says the network's words.
  EXPECT_NE(offline.err.find("waymark: no server answers at " + closed + " (" + closed + "/ping)"), std::string::npos)
      << offline.err;
  EXPECT_EQ(offline.err.find(kNoInternet), std::string::npos) << offline.err;
  auto away = Run(Args(false, "https://backend.example.invalid/api/", "https://probe.example.invalid/ping",
                       {"OnLoginClick", server::kDemoEmail, server::kDemoPassword}));
  // Names under .invalid are reserved and do not resolve, so this fails the same way on any
  // network. The base address is https because plain http off this machine would be refused
  // earlier with another message.
  EXPECT_EQ(away.exitCode, 1);
  EXPECT_EQ(away.out, "");
  EXPECT_EQ(away.err, std::string(kNoInternet) + "\n");
}

// The same call with the backend options typed before `call`, the order of most tools'
// global options (`waymark --base-url URL call OnLoginClick ...`).
TEST_F(WaymarkCallTool, AcceptsTheBackendOptionsBeforeCall) {
  ASSERT_TRUE(fs::exists(Binary())) << Binary() << " is missing: build the waymark target";
  auto ok = Run(
      Args(true, server->BaseUrl(), server->ProbeUrl(), {"OnLoginClick", server::kDemoEmail, server::kDemoPassword}));
  EXPECT_EQ(ok.exitCode, 0) << ok.err;
  // Parsed here without Decode so that a failure shows standard error as well: if the options were
  // not understood, the reason would be there and the body empty.
  auto login = app::FromJson<app::LoginResponse>(ok.out);
  ASSERT_TRUE(login) << "stdout: " << ok.out << "\nstderr: " << ok.err;
  EXPECT_EQ(login->status_code, "1");

  // Operation arguments that look like options are the operation's own: this password is
  // posted and refused, not taken as a setting.
  auto optionLike =
      Run(Args(true, server->BaseUrl(), server->ProbeUrl(), {"OnLoginClick", server::kDemoEmail, "--base-url"}));
  // Taken as an option, the last word would lack its value and the tool would stop with status 2.
  // Exit 0 with a refused login shows that it was posted as the password.
  EXPECT_EQ(optionLike.exitCode, 0) << optionLike.err;
  EXPECT_EQ(Decode<app::LoginResponse>(optionLike.out).status_code, "0") << optionLike.out;
}

}  // namespace
