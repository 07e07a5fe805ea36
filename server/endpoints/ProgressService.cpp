/*
 * Answers how far a user has come, as a page of categories or collectibles with a count beside
 * each and the user's overall totals. Both endpoints hand their own SELECT to ReadProgress, which
 * checks the user, then the range, reads the rows and last the totals. The first check that fails
 * puts a refusal in the result, and the endpoint returns that text unchanged. Otherwise the rows
 * arrive as finished JSON text and are placed in the reply beside the totals.
 */
#include "server/endpoints/ProgressService.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/engine/Result.h"
#include "platform/json/JsonWriter.h"
#include "server/endpoints/ApiReply.h"
#include "server/endpoints/Records.h"
#include "server/endpoints/RequestContext.h"
#include "server/http/FormInput.h"
#include "server/storage/Database.h"

namespace server {
namespace {

// The most rows one answer holds. A wider range is shortened to this without a refusal, so a
// client may get fewer rows than it asked for.
constexpr int64_t kMaxPage = 1001;

struct Page {
  bool descending = false;
  int64_t offset = 0;
  int64_t count = 0;
};

// The page asked for, or the refusal's text.
platform::Result<Page> ReadPage(const FormInput& form) {
  std::string sort = form.Trimmed("sort");
  Page page;
  if (sort.empty() || sort == "A" || sort == "a") {
    page.descending = false;
  } else if (sort == "D" || sort == "d") {
    page.descending = true;
  } else {
    return platform::Failure("Unknown sort order, expected A or D");
  }
  auto start = FormInput::ParseInteger(form.Get("start").value_or(""));
  auto end = FormInput::ParseInteger(form.Get("end").value_or(""));
  // Both numbers are tested for presence before they are dereferenced, so this order of conditions
  // must stay.
  if (!start || !end || *start < 0 || *end < *start) {
    return platform::Failure("Please give the range as start and end positions, start not after end");
  }
  page.offset = *start;
  // Both ends are inclusive, hence the + 1: start 10 and end 19 give offset 10 and 10 rows, start
  // 5 and end 5 give one row, and 0 to 5000 is cut to 1001.
  page.count = std::min(*end - *start + 1, kMaxPage);
  return page;
}

// Runs a progress query (columns id, name, dark image, light image, count) for one page of
// the user's list, as a JSON array's text; empty when the database failed.
std::optional<std::string> ProgressRows(RequestContext& ctx, const std::string& sql, const std::string& userId,
                                        const Page& page) {
  Statement st = ctx.db.Prepare(sql);
  // The numbers tie three places together: ?1 stands inside the caller's SELECT, while ?2 and ?3
  // are in the LIMIT and OFFSET that ReadProgress appends.
  st.Bind(1, userId).Bind(2, page.count).Bind(3, page.offset);
  platform::json::JsonWriter rows;
  rows.BeginArray();
  while (st.Step()) {
    rows.BeginObject();
    // The count and the id go out as JSON strings although they are integers; the totals in the
    // reply around them are written as numbers.
    rows.Key("count").String(std::to_string(st.Int(4)));
    rows.Key("dark_image").String(ctx.PictureUrl(st.Text(2)));
    rows.Key("id").String(std::to_string(st.Int(0)));
    rows.Key("light_image").String(ctx.PictureUrl(st.Text(3)));
    rows.Key("name").String(st.Text(1));
    rows.EndObject();
  }
  // The loop ends both after the last row and on an error. Without this test a list broken off
  // halfway would be sent as if it were complete.
  if (st.Failed()) return std::nullopt;
  rows.EndArray();
  return rows.Text();
}

// What both progress answers share: the user, the page asked for, its rows (`select` sorted by
// `name` without regard to case, then by `id`, either way round) and the user's totals; or the
// refusal to answer with.
struct ProgressPage {
  std::string rows;  // a JSON array's text
  UserTotals totals;
  // Once this is set, the rows are empty and the totals zero, so callers must look here first.
  std::optional<std::string> refusal;
};

// `select`, `name` and `id` are pasted into the SQL text, so they must be constants from the code
// and not form input. The SELECT has to use ?1 for the user, yield the five columns in the order
// ProgressRows reads them, and end where an ORDER BY may follow.
ProgressPage ReadProgress(RequestContext& ctx, const FormInput& form, const char* select, const char* name,
                          const char* id) {
  ProgressPage out;
  const std::string userId = form.Trimmed("user_id");
  if (!Records::UserExists(ctx.db, userId)) {
    out.refusal = ApiReply::Refuse("Unknown user, please log in again");
    return out;
  }
  auto page = ReadPage(form);
  if (!page) {
    out.refusal = ApiReply::Refuse(page.error());
    return out;
  }
  const char* order = page->descending ? " DESC" : " ASC";
  // The id breaks ties between equal names. Without it their order could differ from one query to
  // the next, and a row could show up on two pages or on none. For "D" on categories the tail
  // sorts by name DESC, then c.id DESC.
  const std::string sql = std::string(select) + " ORDER BY " + ctx.db.CaseBlindOrder(name) + order + ", " + id + order +
                          " LIMIT ?2 OFFSET ?3";
  auto rows = ProgressRows(ctx, sql, userId, *page);
  if (!rows) {
    out.refusal = ApiReply::Refuse("The progress could not be read, please try again");
    return out;
  }
  out.rows = std::move(*rows);
  // The totals cover the user's whole history, not just the page, and are read by a separate
  // statement after the rows.
  out.totals = Records::Totals(ctx.db, userId);
  return out;
}

}  // namespace

std::string ProgressService::CategoryProgress(RequestContext& ctx, const FormInput& form) {
  // Counting in a subquery keeps categories without a check-in in the list, with 0. Check-ins that
  // have no matching place drop out through the join.
  const char* select =
      "SELECT c.id, c.name, c.dark_image, c.light_image, (SELECT COUNT(*) FROM checkins k JOIN places p"
      " ON p.id = k.place_id WHERE k.user_id = ?1 AND p.category_id = c.id)"
      " FROM categories c";
  ProgressPage progress = ReadProgress(ctx, form, select, "c.name", "c.id");
  if (progress.refusal) return *progress.refusal;
  const UserTotals& totals = progress.totals;
  platform::json::JsonWriter reply;
  // The rows are JSON text already, so they go in raw; written as a string they would arrive
  // quoted and escaped.
  reply.BeginObject().Key("data").Raw(progress.rows);
  ApiReply::Status(
      reply, true,
      std::to_string(totals.usedCategories) + " of " + std::to_string(totals.totalCategories) + " categories visited");
  reply.Key("total_category").Int(totals.totalCategories);
  reply.Key("used_category").Int(totals.usedCategories);
  reply.EndObject();
  return reply.Text();
}

std::string ProgressService::CollectibleProgress(RequestContext& ctx, const FormInput& form) {
  // The user is matched in the join's ON, not in a WHERE, so collectibles this user has not
  // gathered stay in the list; COALESCE turns their missing `times` into 0.
  const char* select =
      "SELECT k.id, k.name, k.dark_image, k.light_image, COALESCE(g.times, 0) FROM collectibles k"
      " LEFT JOIN collected g ON g.collectible_id = k.id AND g.user_id = ?1";
  ProgressPage progress = ReadProgress(ctx, form, select, "k.name", "k.id");
  if (progress.refusal) return *progress.refusal;
  const UserTotals& totals = progress.totals;
  platform::json::JsonWriter reply;
  reply.BeginObject().Key("data").Raw(progress.rows);
  ApiReply::Status(reply, true,
                   std::to_string(totals.usedCollectables) + " of " + std::to_string(totals.totalCollectables) +
                       " collectables gathered");
  reply.Key("total_collectable").Int(totals.totalCollectables);
  reply.Key("used_collectable").Int(totals.usedCollectables);
  reply.EndObject();
  return reply.Text();
}

}  // namespace server
