// The table of backend operations against what reads it: the client's entry methods, the
// reference server's routes, and `waymark call`'s listing and argument checks. The form and
// log of every row on the wire are checked against a stand-in server in APIManagerTest.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "app/backend/APIManager.h"
#include "app/backend/OperationCatalog.h"
#include "platform/engine/Engine.h"
#include "server/endpoints/Routes.h"

namespace {

using app::APIManager;
using app::Operation;
using Source = app::OperationField::Source;

// Which parameters of an entry method are bytes, without the callback.
template <class R, class... P>
std::vector<bool> BytesParameters(R (APIManager::*)(P...)) {
  static_assert(std::is_same_v<std::tuple_element_t<sizeof...(P) - 1, std::tuple<P...>>, app::TextCallback>,
                "the callback comes last");
  std::vector<bool> bytes = {std::is_same_v<P, std::vector<std::uint8_t>>...};
  bytes.pop_back();
  return bytes;
}

struct EntryCase {
  app::OperationId id;
  std::string entry;
  std::vector<bool> method;  // the entry method's parameters
};

using enum app::OperationId;
const std::vector<EntryCase> kEntries = {
    {Login, "OnLoginClick", BytesParameters(&APIManager::OnLoginClick)},
    {Register, "OnRegisterButtonClick", BytesParameters(&APIManager::OnRegisterButtonClick)},
    {EditProfile, "OnEditProfileClick", BytesParameters(&APIManager::OnEditProfileClick)},
    {Search, "OnSearch", BytesParameters(&APIManager::OnSearch)},
    {ChangePassword, "OnChangePasswordClick", BytesParameters(&APIManager::OnChangePasswordClick)},
    {CheckAvailable, "OnCheckAvailable", BytesParameters(&APIManager::OnCheckAvailable)},
    {OrderPlace, "OnOrderPlace", BytesParameters(&APIManager::OnOrderPlace)},
    {CheckinList, "OnCheckinListInfo", BytesParameters(&APIManager::OnCheckinListInfo)},
    {CheckAround, "OnCheckAround", BytesParameters(&APIManager::OnCheckAround)},
    {Calendar, "OncalenderClick", BytesParameters(&APIManager::OncalenderClick)},
    {CollectibleProgress, "OnCollprogressclick", BytesParameters(&APIManager::OnCollprogressclick)},
    {CategoryProgress, "OnCategoryprogressclick", BytesParameters(&APIManager::OnCategoryprogressclick)},
    {ForgotPassword, "OnForgetPasswordclick", BytesParameters(&APIManager::OnForgetPasswordclick)},
    {GooglePlaceAdded, "OnGoolePlaceAdded", BytesParameters(&APIManager::OnGoolePlaceAdded)},
    {Checkin, "OnCheckin", BytesParameters(&APIManager::OnCheckin)},
};

// The entry methods hand their values to the row in argument order: a row with another
// count, or bytes in another place, would post the wrong value under a field. Every id has
// its row at its own place, under the entry name that a caller by name types.
TEST(OperationTable, EveryRowMatchesItsIdAndEntryMethod) {
  ASSERT_EQ(app::Operations().size(), app::kOperationCount);
  ASSERT_EQ(kEntries.size(), app::kOperationCount);
  std::set<std::string> names;
  for (const auto& c : kEntries) {
    SCOPED_TRACE(c.entry);
    const Operation& op = app::OperationOf(c.id);
    EXPECT_EQ(op.id, c.id);
    EXPECT_EQ(op.entry, c.entry);
    EXPECT_EQ(app::FindOperation(c.entry), &op);
    EXPECT_TRUE(names.insert(op.entry).second) << "twice";
    ASSERT_EQ(op.arguments.size(), c.method.size());
    for (std::size_t i = 0; i < c.method.size(); ++i) EXPECT_EQ(app::TakesBytes(op, i), c.method[i]) << i;
  }
  // Names are matched whole and with their case.
  for (const char* typed : {"", "OnLogin", "onloginclick", "OnLoginClick ", "OnCheckinList"})
    EXPECT_EQ(app::FindOperation(typed), nullptr) << typed;
}

// A field naming no argument would post an empty value; an argument no field names would
// be dropped without a word.
TEST(OperationTable, EveryArgumentIsPostedOnceAndEveryNameResolves) {
  for (const auto& op : app::Operations()) {
    SCOPED_TRACE(op.entry);
    std::vector<int> posted(op.arguments.size(), 0);
    int tokens = 0;
    for (const auto& field : op.form) {
      SCOPED_TRACE(field.name);
      if (field.source == Source::Token) ++tokens;
      if (field.source == Source::Constant) {
        EXPECT_NE(field.value, nullptr);
      }
      if (field.source != Source::Argument && field.source != Source::Photo) continue;
      const std::size_t i = app::ArgumentIndex(op, field.value);
      ASSERT_LT(i, op.arguments.size()) << "no argument " << field.value;
      ++posted[i];
    }
    EXPECT_EQ(tokens, 1);
    for (std::size_t i = 0; i < posted.size(); ++i) EXPECT_EQ(posted[i], 1) << op.arguments[i].name;
    for (const char* name : op.summary) EXPECT_LT(app::ArgumentIndex(op, name), op.arguments.size()) << name;
  }
}

// The app and the reference server agree on the wire: every row posts to a file the server
// serves, every file the server serves has a row, and every field the server reads there is
// one that a row posting to that file sends. A field renamed on one side only fails here.
TEST(OperationTable, TheServerReadsOnlyFieldsTheRowsSend) {
  std::map<std::string, std::set<std::string>> sent;  // by file
  for (const auto& op : app::Operations()) {
    SCOPED_TRACE(op.entry);
    EXPECT_NE(server::FindFormRoute(op.file), nullptr) << op.file;
    for (const auto& field : op.form) sent[op.file].insert(field.name);
  }
  std::set<std::string> served;
  for (const server::Route& route : server::FormRoutes()) {
    SCOPED_TRACE(route.file);
    EXPECT_TRUE(served.insert(route.file).second) << "served twice";
    ASSERT_TRUE(sent.count(route.file)) << "no row posts here";
    EXPECT_EQ(server::FindFormRoute(route.file), &route);
    const std::set<std::string>& fields = sent[route.file];
    EXPECT_TRUE(fields.count("token"));
    for (const char* name : route.fields) EXPECT_TRUE(fields.count(name)) << "read but never sent: " << name;
  }
  EXPECT_EQ(served.size(), sent.size());
  EXPECT_EQ(server::FindFormRoute("login"), nullptr);
  EXPECT_EQ(server::FindFormRoute(""), nullptr);
}

// `waymark call` alone lists each row with its help texts; a call with the wrong count
// answers with the same list and starts nothing.
TEST(OperationTable, ListingAndArgumentCountOfEveryRow) {
  platform::Engine engine;
  auto& api = *engine.CreateGameObject("APIManager")->AddComponent<APIManager>();
  for (const auto& op : app::Operations()) {
    SCOPED_TRACE(op.entry);
    std::string list;
    for (const auto& argument : op.arguments) {
      const std::string help = argument.help;
      EXPECT_FALSE(help.empty());
      EXPECT_EQ(help.find_first_of("<>"), std::string::npos) << help;
      list += (list.empty() ? "<" : " <") + help + ">";
    }
    EXPECT_EQ(app::Usage(op), std::string(op.entry) + " " + list);
    const std::size_t n = op.arguments.size();
    const std::string expected =
        std::string(op.entry) + " takes " + std::to_string(n) + (n == 1 ? " argument: " : " arguments: ") + list;
    for (const std::size_t count : {n - 1, n + 1}) {
      const platform::Result<void> started =
          app::InvokeOperation(api, op.entry, std::vector<std::string>(count, "x"),
                               [](const std::string&) { ADD_FAILURE() << "no answer expected"; });
      EXPECT_FALSE(started);
      EXPECT_EQ(started.error(), expected);
    }
  }
  const platform::Result<void> unknown = app::InvokeOperation(api, "OnLogin", {"a", "b"}, {});
  EXPECT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "unknown operation OnLogin");
  EXPECT_EQ(engine.RunningRoutineCount(), 0u);
}

}  // namespace
