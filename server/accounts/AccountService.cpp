#include "server/accounts/AccountService.h"

#include <array>
#include <iostream>
#include <optional>
#include <string>

#include "server/accounts/Crypto.h"
#include "server/accounts/EmailAddress.h"
#include "server/accounts/EmailChange.h"
#include "server/accounts/Mailer.h"
#include "server/accounts/PasswordReset.h"
#include "server/accounts/Throttle.h"
#include "server/core/CivilTime.h"
#include "server/endpoints/ApiReply.h"
#include "server/endpoints/Records.h"
#include "server/endpoints/RequestContext.h"
#include "server/http/FormInput.h"
#include "server/media/MediaStore.h"
#include "server/media/PngCodec.h"
#include "server/storage/Database.h"

namespace server {
namespace {

constexpr size_t kMaxEmail = EmailAddress::kMaxLength;
constexpr size_t kMaxPassword = Crypto::kMaxPasswordBytes;
constexpr size_t kMaxProfileText = 256;
// The app sends its photo at 512 pixels a side at most; the rest is room for other clients.
constexpr uint32_t kMaxPhotoSide = 2048;
constexpr int64_t kResetLifetimeMinutes = 60;

constexpr std::array<const char*, 9> kProfileFields = {"firstname",    "surname", "birthdate",  "gender",
                                                       "phone_number", "address", "profession", "relationship_status",
                                                       "email"};

const char* kBadLogin = "Invalid e-mail address or password";
const char* kNoDatabase = "The server cannot reach its database, please try again";
const char* kEmailTaken = "This e-mail address is already registered";
const char* kProfileUpdated = "Profile updated successfully";
// The same whether or not the new address has an account: the change's mails tell only the
// owners of the addresses.
const char* kEmailChangeAsked =
    "Profile updated. A confirmation link has been sent to the new e-mail address; the address changes once the "
    "link is opened.";
const char* kForgotAnswer =
    "If this e-mail address belongs to an account, password reset instructions have been sent to it";

// Checks the lengths of the profile texts; returns the name of a field that is too long.
std::optional<std::string> TooLongField(const FormInput& form) {
  for (const char* name : kProfileFields) {
    auto value = form.Get(name);
    size_t limit = std::string(name) == "email" ? kMaxEmail : kMaxProfileText;
    if (value && value->size() > limit) return std::string(name);
  }
  return std::nullopt;
}

// A photo is checked in two steps: its header before anything else (a few bytes), its pixels
// only once the request has proved worth it (the account exists, the address is free).
struct Photo {
  const std::string* bytes = nullptr;  // null: no picture sent
  PngCodec::Check check = PngCodec::Check::kValid;
  std::string clean;  // once its pixels are checked: the picture encoded afresh, what is stored
};

Photo ReadPhotoHeader(const FormInput& form) {
  const FormInput::FilePart* part = form.File("profile_photo");
  if (part == nullptr || part->content.empty()) return {};
  return Photo{&part->content, PngCodec::CheckHeader(part->content, kMaxPhotoSide), {}};
}

void CheckPhotoPixels(Photo& photo) {
  if (photo.bytes != nullptr && photo.check == PngCodec::Check::kValid) {
    photo.check = PngCodec::CheckAndReencode(*photo.bytes, kMaxPhotoSide, photo.clean);
  }
}

std::optional<std::string> PhotoRefusal(const Photo& photo) {
  switch (photo.check) {
    case PngCodec::Check::kValid:
      return std::nullopt;
    case PngCodec::Check::kNotPng:
      return ApiReply::Refuse("The profile photo must be a PNG picture");
    case PngCodec::Check::kTooLarge:
      return ApiReply::Refuse("The profile photo must be at most " + std::to_string(kMaxPhotoSide) + " by " +
                              std::to_string(kMaxPhotoSide) + " pixels");
    case PngCodec::Check::kBusy:
      return ApiReply::Refuse("The server is busy, please try again");
  }
  return std::nullopt;
}

std::int64_t EpochSeconds(const RequestContext& ctx) {
  return std::chrono::duration_cast<std::chrono::seconds>(ctx.now.time_since_epoch()).count();
}

std::string Minutes(std::int64_t seconds) {
  const std::int64_t minutes = std::max<std::int64_t>(1, (seconds + 59) / 60);
  return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

// The refusal for a client over one of the hourly limits, or nothing. Counts the attempt when
// it is let through.
std::optional<std::string> OverHourlyLimit(RequestContext& ctx, std::string_view kind, const std::string& email,
                                           int perAddress, int perEmail, const char* what) {
  constexpr int kHour = 3600;
  const std::int64_t now = EpochSeconds(ctx);
  const std::string byAddress = std::string(kind) + "-address";
  const std::string byEmail = std::string(kind) + "-email";
  // Counted and recorded under one lock, so requests sent at once cannot all pass the count,
  // whichever server process each reaches.
  Transaction tx(ctx.db, "attempts:" + std::string(kind));
  if (Throttle::Count(ctx.db, byAddress, ctx.client, now - kHour) >= perAddress ||
      Throttle::Count(ctx.db, byEmail, email, now - kHour) >= perEmail) {
    return ApiReply::Refuse(std::string("Too many ") + what + ", please try again in an hour");
  }
  Throttle::Record(ctx.db, byAddress, ctx.client, now);
  Throttle::Record(ctx.db, byEmail, email, now);
  tx.Commit();
  return std::nullopt;
}

std::string LoginAnswer(const RequestContext& ctx, const std::string& userId, const std::string& message) {
  auto datum = Records::UserDatum(ctx, userId);
  if (!datum) return ApiReply::Refuse("The account could not be read, please try again");
  UserTotals totals = Records::Totals(ctx.db, userId);
  platform::json::JsonWriter reply;
  reply.BeginObject().Key("data").BeginArray().Raw(*datum).EndArray();
  ApiReply::Status(reply, true, message);
  reply.Key("total_category").Int(totals.totalCategories);
  reply.Key("total_checkin").String(std::to_string(totals.checkins));
  reply.Key("total_collectable").Int(totals.totalCollectables);
  reply.Key("total_rewardpoint").Int(totals.rewardPoints);
  reply.Key("used_category").Int(totals.usedCategories);
  reply.Key("used_collectable").Int(totals.usedCollectables);
  reply.EndObject();
  return reply.Text();
}

}  // namespace

std::string AccountService::Login(RequestContext& ctx, const FormInput& form) {
  std::string typed = form.Trimmed("email");
  std::string password = form.Get("password").value_or("");
  if (typed.empty() || password.empty()) return ApiReply::Refuse("Please enter your e-mail address and password");
  std::optional<std::string> email = EmailAddress::Normalize(typed);
  if (!email || password.size() > kMaxPassword) return ApiReply::Refuse(kBadLogin);
  // Guesses are counted per account and client address, so one guesser neither locks the
  // owner out elsewhere nor gets more tries by spreading them over accounts' names.
  const std::string guesser = *email + " " + ctx.client;
  const AbuseLimits& limits = ctx.limits;
  const std::int64_t now = EpochSeconds(ctx);
  {
    // Each try counts as a failure until the password proves right, and is counted under the
    // guesser's lock: guesses sent at once, to any server process, cannot all pass the count.
    Transaction tx(ctx.db, "attempts:login:" + guesser);
    if (Throttle::Count(ctx.db, "login", guesser, now - limits.loginWindowSeconds) >= limits.loginFailures) {
      const std::int64_t wait =
          Throttle::SecondsUntilBelow(ctx.db, "login", guesser, limits.loginFailures, now, limits.loginWindowSeconds);
      return ApiReply::Refuse("Too many failed logins for this account from your address, please try again in " +
                              Minutes(wait));
    }
    Throttle::Record(ctx.db, "login", guesser, now);
    tx.Commit();
  }
  auto failed = [] { return ApiReply::Refuse(kBadLogin); };
  std::string userId;
  std::string hash;
  {
    Statement st = ctx.db.Prepare("SELECT id, password_hash FROM users WHERE email = ?1");
    st.Bind(1, *email);
    if (st.Step()) {
      userId = st.Text(0);
      hash = st.Text(1);
    }
  }
  // The check waits its turn for a hashing slot without holding a database connection.
  bool verified = false;
  const bool known = !userId.empty();
  if (!ctx.WithoutDatabase([&] {
        if (known) {
          verified = Crypto::VerifyPassword(hash, password);
        } else {
          Crypto::VerifyAgainstDummy(password);
        }
      })) {
    return ApiReply::Refuse(kNoDatabase);
  }
  Crypto::Wipe(password);
  if (!verified) return failed();
  Throttle::Forget(ctx.db, "login", guesser);
  return LoginAnswer(ctx, userId, "Login successful");
}

std::string AccountService::Signup(RequestContext& ctx, const FormInput& form) {
  if (form.Trimmed("email").empty()) return ApiReply::Refuse("Please enter your e-mail address");
  std::optional<std::string> email = EmailAddress::Normalize(form.Trimmed("email"));
  std::string password = form.Get("password").value_or("");
  if (!email) return ApiReply::Refuse("Please enter a valid e-mail address");
  if (password.empty()) return ApiReply::Refuse("Please enter a password");
  if (password.size() > kMaxPassword) return ApiReply::Refuse("The password is too long");
  if (auto field = TooLongField(form)) return ApiReply::Refuse("The field " + *field + " is too long");
  Photo photo = ReadPhotoHeader(form);
  if (auto refusal = PhotoRefusal(photo)) return *refusal;
  if (auto refusal = OverHourlyLimit(ctx, "signup", *email, ctx.limits.signupsPerAddress, ctx.limits.signupsPerEmail,
                                     "sign-ups from your address or for this e-mail address")) {
    return *refusal;
  }

  {
    Statement st = ctx.db.Prepare("SELECT 1 FROM users WHERE email = ?1");
    st.Bind(1, *email);
    if (st.Step()) return ApiReply::Refuse(kEmailTaken);
  }
  CheckPhotoPixels(photo);
  if (auto refusal = PhotoRefusal(photo)) return *refusal;
  std::optional<std::string> hash;
  const bool reconnected = ctx.WithoutDatabase([&] { hash = Crypto::HashPassword(password); });
  Crypto::Wipe(password);
  if (!reconnected) return ApiReply::Refuse(kNoDatabase);
  if (!hash) return ApiReply::Refuse("The account could not be created, please try again");

  std::string photoName;
  if (photo.bytes != nullptr) {
    if (!ctx.media.HasRoomFor(photo.clean.size()))
      return ApiReply::Refuse("The server has no room for more photos, please try again later");
    auto stored = ctx.media.StoreNew("profile", photo.clean);
    if (!stored) return ApiReply::Refuse("The profile photo could not be stored, please try again");
    photoName = *stored;
  }
  std::string userId = Crypto::RandomHex(16);
  std::string now = FormatDateTime(ToLocal(ctx.now));
  Transaction tx(ctx.db, "email:" + *email);
  Statement insert = ctx.db.Prepare(
      "INSERT INTO users (id, email, password_hash, firstname, surname, birthdate, gender, phone_number, "
      "profile_photo, address, profession, relationship_status, created_at, updated_at, email_typed) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?13, ?14)");
  insert.Bind(1, userId).Bind(2, *email).Bind(3, *hash).Bind(14, form.Trimmed("email"));
  insert.Bind(4, form.Trimmed("firstname")).Bind(5, form.Trimmed("surname")).Bind(6, form.Trimmed("birthdate"));
  insert.Bind(7, form.Trimmed("gender")).Bind(8, form.Trimmed("phone_number")).Bind(9, photoName);
  insert.Bind(10, form.Trimmed("address")).Bind(11, form.Trimmed("profession"));
  insert.Bind(12, form.Trimmed("relationship_status")).Bind(13, now);
  bool inserted = tx.Ok() && insert.Run() && tx.Commit();
  if (!inserted) {
    if (!photoName.empty()) ctx.media.Remove(photoName);
    if (insert.ConstraintViolated()) return ApiReply::Refuse(kEmailTaken);
    return ApiReply::Refuse("The account could not be created, please try again");
  }
  auto datum = Records::UserDatum(ctx, userId);
  platform::json::JsonWriter reply;
  reply.BeginObject().Key("data").BeginArray();
  if (datum) reply.Raw(*datum);
  reply.EndArray();
  ApiReply::Status(reply, true, "Registration successful");
  reply.EndObject();
  return reply.Text();
}

std::string AccountService::UpdateProfile(RequestContext& ctx, const FormInput& form) {
  std::string userId = form.Trimmed("id");
  if (userId.empty()) return ApiReply::Refuse("Missing user id");
  if (auto field = TooLongField(form)) return ApiReply::Refuse("The field " + *field + " is too long");
  // Empty: the form keeps the stored address. `email` is its normal form, `typed` the text to show.
  std::string email;
  const std::string typed = form.Trimmed("email");
  if (!typed.empty()) {
    std::optional<std::string> normal = EmailAddress::Normalize(typed);
    if (!normal) return ApiReply::Refuse("Please enter a valid e-mail address");
    email = *normal;
  }
  Photo photo = ReadPhotoHeader(form);
  if (auto refusal = PhotoRefusal(photo)) return *refusal;

  std::string oldPhoto;
  std::string oldEmail;
  std::string oldTyped;
  {
    Statement st = ctx.db.Prepare("SELECT profile_photo, email, COALESCE(email_typed, email) FROM users WHERE id = ?1");
    st.Bind(1, userId);
    if (!st.Step()) return ApiReply::Refuse("Unknown user");
    oldPhoto = st.Text(0);
    oldEmail = EmailAddress::Normalize(st.Text(1)).value_or(st.Text(1));
    oldTyped = st.Text(2);
  }
  // The form carries the stored address on every save; only a different one is a change, and
  // the address it asks for waits for its link (see EmailChange). Each change is counted per
  // client address and per account, whether the address is taken or not; saving again with
  // the address already waiting asks for nothing new.
  const bool changing = !email.empty() && email != oldEmail;
  // The same address spelt anew (letter case, composed letters) is shown as now typed at once.
  const bool respelt = !email.empty() && !changing && typed != oldTyped;
  const bool waiting = changing && EmailChange::IsWaiting(ctx, userId, email);
  if (changing && !waiting) {
    if (auto refusal = OverHourlyLimit(ctx, "email-change", userId, ctx.limits.emailChangesPerAddress,
                                       ctx.limits.emailChangesPerAccount, "e-mail address changes")) {
      return *refusal;
    }
  }
  CheckPhotoPixels(photo);
  if (auto refusal = PhotoRefusal(photo)) return *refusal;
  std::string newPhoto;
  if (photo.bytes != nullptr) {
    if (!ctx.media.HasRoomFor(photo.clean.size()))
      return ApiReply::Refuse("The server has no room for more photos, please try again later");
    auto stored = ctx.media.StoreNew("profile", photo.clean);
    if (!stored) return ApiReply::Refuse("The profile photo could not be stored, please try again");
    newPhoto = *stored;
  }

  Transaction tx(ctx.db, "user:" + userId);
  bool ok = tx.Ok();
  // A field that the form does not carry keeps its stored value (a NULL parameter).
  Statement update = ctx.db.Prepare(
      "UPDATE users SET firstname = COALESCE(?1, firstname), surname = COALESCE(?2, surname), "
      "birthdate = COALESCE(?3, birthdate), gender = COALESCE(?4, gender), "
      "phone_number = COALESCE(?5, phone_number), address = COALESCE(?6, address), "
      "profession = COALESCE(?7, profession), relationship_status = COALESCE(?8, relationship_status), "
      "profile_photo = COALESCE(?9, profile_photo), email_typed = COALESCE(?12, email_typed), updated_at = ?10 "
      "WHERE id = ?11");
  for (size_t i = 0; i < 8; ++i) {
    const char* name = kProfileFields[i];
    int index = static_cast<int>(i) + 1;
    if (form.Has(name)) {
      update.Bind(index, form.Trimmed(name));
    } else {
      update.BindNull(index);
    }
  }
  if (newPhoto.empty()) {
    update.BindNull(9);
  } else {
    update.Bind(9, newPhoto);
  }
  update.Bind(10, FormatDateTime(ToLocal(ctx.now))).Bind(11, userId);
  if (respelt) {
    update.Bind(12, typed);
  } else {
    update.BindNull(12);
  }
  ok = ok && update.Run();
  std::string token;
  if (ok && changing && !waiting) {
    token = EmailChange::Record(ctx, userId, email, typed);
    ok = !token.empty();
  }
  if (!ok || !tx.Commit()) {
    if (!newPhoto.empty()) ctx.media.Remove(newPhoto);
    return ApiReply::Refuse("The profile could not be updated, please try again");
  }
  if (!newPhoto.empty() && !oldPhoto.empty()) ctx.media.Remove(oldPhoto);
  if (!token.empty()) EmailChange::SendMails(ctx, userId, oldEmail, email, typed, token);
  return ApiReply::Accept(changing ? kEmailChangeAsked : kProfileUpdated);
}

std::string AccountService::ChangePassword(RequestContext& ctx, const FormInput& form) {
  std::string userId = form.Trimmed("id");
  std::string oldPassword = form.Get("old_password").value_or("");
  std::string newPassword = form.Get("password").value_or("");
  if (userId.empty()) return ApiReply::Refuse("Missing user id");
  if (oldPassword.empty() || newPassword.empty()) return ApiReply::Refuse("Please enter the old and the new password");
  if (oldPassword.size() > kMaxPassword || newPassword.size() > kMaxPassword) {
    return ApiReply::Refuse("The password is too long");
  }
  std::string hash;
  {
    Statement st = ctx.db.Prepare("SELECT password_hash FROM users WHERE id = ?1");
    st.Bind(1, userId);
    if (!st.Step()) return ApiReply::Refuse("Unknown user");
    hash = st.Text(0);
  }
  bool verified = false;
  std::optional<std::string> newHash;
  if (!ctx.WithoutDatabase([&] {
        verified = Crypto::VerifyPassword(hash, oldPassword);
        if (verified) newHash = Crypto::HashPassword(newPassword);
        Crypto::Wipe(oldPassword);
        Crypto::Wipe(newPassword);
      })) {
    return ApiReply::Refuse(kNoDatabase);
  }
  if (!verified) return ApiReply::Refuse("The old password is not correct");
  if (!newHash) return ApiReply::Refuse("The password could not be changed, please try again");
  Transaction tx(ctx.db, "user:" + userId);
  Statement update = ctx.db.Prepare("UPDATE users SET password_hash = ?1, updated_at = ?2 WHERE id = ?3");
  update.Bind(1, *newHash).Bind(2, FormatDateTime(ToLocal(ctx.now))).Bind(3, userId);
  // Reset links asked for before were meant for the old password: one in a mailbox someone
  // else reads must not undo this change. Links to confirm a new address die as well, so an
  // owner told of a change they did not ask for ends it by changing the password.
  Statement links = ctx.db.Prepare("UPDATE password_resets SET used = 1 WHERE user_id = ?1 AND used = 0");
  links.Bind(1, userId);
  if (!tx.Ok() || !update.Run() || !links.Run() || !EmailChange::EndLinks(ctx.db, userId) || !tx.Commit()) {
    return ApiReply::Refuse("The password could not be changed, please try again");
  }
  return ApiReply::Accept("Password changed successfully");
}

std::string AccountService::ForgotPassword(RequestContext& ctx, const FormInput& form) {
  if (form.Trimmed("email").empty()) return ApiReply::WithStatus(false, "Please enter your e-mail address");
  std::optional<std::string> normal = EmailAddress::Normalize(form.Trimmed("email"));
  if (!normal) return ApiReply::WithStatus(false, "Please enter a valid e-mail address");
  const std::string& email = *normal;
  // The same refusal whether the address has an account or not.
  bool enoughMailed = false;
  {
    // Counted and recorded under one lock, so requests sent at once cannot all pass the count.
    constexpr int kHour = 3600;
    const std::int64_t now = EpochSeconds(ctx);
    Transaction tx(ctx.db, "attempts:reset");
    if (Throttle::Count(ctx.db, "reset-address", ctx.client, now - kHour) >= ctx.limits.resetsPerAddress) {
      return ApiReply::WithStatus(false,
                                  "Too many password reset requests from your address, please try again in an hour");
    }
    // Past the limit for one e-mail the links already mailed are still live: the owner is
    // answered as usual and no further mail is sent, so strangers asking for the same address
    // neither fill its mailbox nor lock its owner out.
    enoughMailed = Throttle::Count(ctx.db, "reset-email", email, now - kHour) >= ctx.limits.resetsPerEmail;
    Throttle::Record(ctx.db, "reset-address", ctx.client, now);
    if (!enoughMailed) Throttle::Record(ctx.db, "reset-email", email, now);
    if (!tx.Commit()) return ApiReply::WithStatus(false, "The request could not be recorded, please try again");
  }
  if (enoughMailed) return ApiReply::WithStatus(true, kForgotAnswer);

  std::optional<std::string> userId;
  {
    Statement st = ctx.db.Prepare("SELECT id FROM users WHERE email = ?1");
    st.Bind(1, email);
    if (st.Step()) userId = st.Text(0);
  }
  // Only a digest of the one-time token is kept; the token itself goes out in the mail.
  std::string token = Crypto::RandomHex(32);
  // Stamped in UTC: every server of the deployment reads the expiry alike, whatever its zone.
  const CivilDateTime requested = ToUtc(ctx.now);
  int64_t nowMinutes = MinutesSinceEpoch(requested);
  Transaction tx(ctx.db, "email:" + email);
  Statement insert = ctx.db.Prepare(
      "INSERT INTO password_resets (email, user_id, token_hash, requested_at, expires_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5)");
  insert.Bind(1, email);
  if (userId) {
    insert.Bind(2, *userId);
  } else {
    insert.BindNull(2);
  }
  insert.Bind(3, Crypto::Digest(token)).Bind(4, FormatDateTime(requested));
  CivilDateTime expiry = CivilFromMinutes(nowMinutes + kResetLifetimeMinutes);
  insert.Bind(5, FormatDateTime(expiry));
  if (!tx.Ok() || !insert.Run() || !tx.Commit()) {
    return ApiReply::WithStatus(false, "The request could not be recorded, please try again");
  }
  // A full queue answers like a sent mail: anything else would tell which addresses exist.
  if (userId && (ctx.mailer == nullptr || !ctx.mailer->Enqueue(PasswordReset::MailFor(ctx, email, token)))) {
    std::cerr << "waymark-server: the reset mail to " << email << " could not be queued" << std::endl;
  }
  return ApiReply::WithStatus(true, kForgotAnswer);
}

}  // namespace server
