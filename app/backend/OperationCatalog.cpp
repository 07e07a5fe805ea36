#include "app/backend/OperationCatalog.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "app/backend/APIManager.h"

namespace app {

namespace {
using Source = OperationField::Source;

// An empty part when no photo was picked: the backend finds the part in its place.
constexpr const char* kPhotoFileName = "Profilephot.png";
// Sent with each photo part whatever file the bytes came from: neither the name nor the type is
// derived from the data.
constexpr const char* kPhotoContentType = "image/png";

constexpr OperationField Token() { return {.name = "token", .source = Source::Token}; }
// Here `value` holds an argument's name, not its content; ArgumentIndex turns it into a position
// when the form is built. The two names may differ: Arg("surname", "lastname") posts the
// `lastname` argument under the field name "surname".
constexpr OperationField Arg(const char* field, const char* argument) {
  return {.name = field, .source = Source::Argument, .value = argument};
}
// Same member as in Arg, other meaning: `value` is itself the text sent and is not looked up among
// the arguments.
constexpr OperationField Fixed(const char* field, const char* value) {
  return {.name = field, .source = Source::Constant, .value = value};
}
// Besides sending the value as a file part, this source is what TakesBytes looks for, so it also
// decides that "@path" is read from disk for this argument.
constexpr OperationField Photo(const char* field, const char* argument) {
  return {.name = field, .source = Source::Photo, .value = argument};
}
}  // namespace

const std::vector<Operation>& Operations() {
  // Built on first use, so an operation started during start-up finds it ready.
  static const std::vector<Operation> kOperations = {
      {.id = OperationId::Login,
       .entry = "OnLoginClick",
       .file = "login.php",
       .arguments = {{"email", "e-mail address"}, {"password", "password"}},
       .form = {Token(), Arg("email", "email"), Arg("password", "password")},
       .requestLabel = "Login API",
       .logsBody = false},
      {.id = OperationId::Register,
       .entry = "OnRegisterButtonClick",
       .file = "signup.php",
       .arguments = {{"firstname", "first name"},
                     {"lastname", "last name"},
                     {"birthdate", "birth date (day-month-year)"},
                     {"gender", "gender"},
                     {"mobilenumber", "phone number"},
                     {"emailaddress", "e-mail address"},
                     {"password", "password"},
                     {"profilephoto", "photo file (@FILE)"},
                     {"address", "address"},
                     {"professnion", "profession"},
                     {"relationship", "relationship status"}},
       .form = {Token(), Arg("firstname", "firstname"), Arg("surname", "lastname"), Arg("birthdate", "birthdate"),
                Arg("gender", "gender"), Arg("phone_number", "mobilenumber"), Arg("email", "emailaddress"),
                Arg("password", "password"), Photo("profile_photo", "profilephoto"), Arg("address", "address"),
                Arg("profession", "professnion"), Arg("relationship_status", "relationship")},
       .logsConnected = false,
       .requestLabel = "Login API",
       .logsBody = false,
       .logsPhoto = true,
       .summary = {"firstname", "lastname", "birthdate", "gender", "mobilenumber", "emailaddress", "address",
                   "professnion", "relationship"}},
      {.id = OperationId::EditProfile,
       .entry = "OnEditProfileClick",
       .file = "update_profile.php",
       .arguments = {{"ID", "user id"},
                     {"firstname", "first name"},
                     {"lastname", "last name"},
                     {"birthdate", "birth date (day-month-year)"},
                     {"gender", "gender"},
                     {"mobilenumber", "phone number"},
                     {"emailaddress", "e-mail address"},
                     {"profilephoto", "photo file (@FILE)"},
                     {"address", "address"},
                     {"professnion", "profession"},
                     {"relationship", "relationship status"}},
       .form = {Token(), Arg("id", "ID"), Arg("firstname", "firstname"), Arg("surname", "lastname"),
                Arg("birthdate", "birthdate"), Arg("gender", "gender"), Arg("phone_number", "mobilenumber"),
                Arg("email", "emailaddress"), Photo("profile_photo", "profilephoto"), Arg("address", "address"),
                Arg("profession", "professnion"), Arg("relationship_status", "relationship")},
       .logsConnected = false,
       .requestLabel = "Edit"},
      // The search and the collectibles around share one endpoint, told apart by "sortby";
      // both send the user id before the token.
      {.id = OperationId::Search,
       .entry = "OnSearch",
       .file = "getplacebyname.php",
       .arguments = {{"UserID", "user id"}, {"search", "place name"}},
       .form = {Arg("user_id", "UserID"), Token(), Fixed("sortby", "category"), Arg("name", "search")},
       .showsPopup = false,
       .logsConnected = false,
       .logsNotConnected = false,
       .requestLabel = "search",
       .extraFrame = true,
       .hidesPopup = false},
      {.id = OperationId::ChangePassword,
       .entry = "OnChangePasswordClick",
       .file = "change_password.php",
       .arguments = {{"UserID", "user id"}, {"oldPassword", "current password"}, {"_newpassword", "new password"}},
       .form = {Token(), Arg("id", "UserID"), Arg("old_password", "oldPassword"), Arg("password", "_newpassword")},
       .logsConnected = false,
       .requestLabel = "change password"},
      {.id = OperationId::CheckAvailable,
       .entry = "OnCheckAvailable",
       .file = "slotavailable.php",
       .arguments = {{"userid", "user id"},
                     {"placeid", "place id"},
                     {"date", "date (YYYY-M-D)"},
                     {"starttime", "start time (H:MM)"},
                     {"endtime", "end time (H:MM)"}},
       .form = {Token(), Arg("user_id", "userid"), Arg("place_id", "placeid"), Arg("date", "date"),
                Arg("start_time", "starttime"), Arg("end_time", "endtime")},
       .requestLabel = "Login API"},
      {.id = OperationId::OrderPlace,
       .entry = "OnOrderPlace",
       .file = "placeorder.php",
       .arguments = {{"userid", "user id"},
                     {"placeid", "place id"},
                     {"date", "date (YYYY-M-D)"},
                     {"starttime", "start time (H:MM)"},
                     {"endtime", "end time (H:MM)"},
                     {"type", "order type (category or google_place)"}},
       .form = {Token(), Arg("user_id", "userid"), Arg("place_id", "placeid"), Arg("date", "date"),
                Arg("start_time", "starttime"), Arg("end_time", "endtime"), Arg("type", "type")},
       .requestLabel = "Login API"},
      {.id = OperationId::CheckinList,
       .entry = "OnCheckinListInfo",
       .file = "checkin_list.php",
       .arguments = {{"UserID", "user id"}, {"_Start", "first position"}, {"_end", "last position"}},
       .form = {Token(), Arg("user_id", "UserID"), Arg("start", "_Start"), Arg("end", "_end")},
       .showsPopup = false,
       .requestLabel = "Check In Api",
       .answerPrefix = "Check In Response: ",
       .hidesPopup = false},
      // The app passes the longitude as `latitude` and the latitude as `longitude`, and the
      // backend reads them that way round: the help says what the backend takes.
      {.id = OperationId::CheckAround,
       .entry = "OnCheckAround",
       .file = "getplacebyname.php",
       .arguments = {{"UserID", "user id"},
                     {"latitude", "longitude in degrees"},
                     {"longitude", "latitude in degrees"},
                     {"radius", "radius in metres"},
                     {"type", "collectible type (QR or AR)"}},
       .form = {Arg("user_id", "UserID"), Token(), Fixed("sortby", "collectable"), Arg("lattitude", "latitude"),
                Arg("longitude", "longitude"), Arg("radius", "radius"), Arg("collectable_Type", "type")},
       .showsPopup = false,
       .logsConnected = false,
       .answerPrefix = "Check Around Data: ",
       .extraFrame = true},
      {.id = OperationId::Calendar,
       .entry = "OncalenderClick",
       .file = "next_checkins.php",
       .arguments = {{"userid", "user id"},
                     {"month", "month (1-12)"},
                     {"year", "year"},
                     {"type", "place type (all, category or google_place)"}},
       .form = {Token(), Arg("user_id", "userid"), Arg("month", "month"), Arg("year", "year"),
                Arg("place_type", "type")}},
      {.id = OperationId::CollectibleProgress,
       .entry = "OnCollprogressclick",
       .file = "collectable_process.php",
       .arguments = {{"userid", "user id"},
                     {"shortBy", "sort order (A or D)"},
                     {"start", "first position"},
                     {"end", "last position"}},
       .form = {Token(), Arg("user_id", "userid"), Arg("sort", "shortBy"), Arg("start", "start"), Arg("end", "end")},
       .answerPrefix = "Load Coll Progress  :"},
      {.id = OperationId::CategoryProgress,
       .entry = "OnCategoryprogressclick",
       .file = "category_progress.php",
       .arguments = {{"userid", "user id"},
                     {"shortBy", "sort order (A or D)"},
                     {"start", "first position"},
                     {"end", "last position"}},
       .form = {Token(), Arg("user_id", "userid"), Arg("sort", "shortBy"), Arg("start", "start"), Arg("end", "end")},
       .answerPrefix = "Load cat :"},
      {.id = OperationId::ForgotPassword,
       .entry = "OnForgetPasswordclick",
       .file = "forgotpassword.php",
       .arguments = {{"emailaddress", "e-mail address"}},
       .form = {Token(), Arg("email", "emailaddress")}},
      {.id = OperationId::GooglePlaceAdded,
       .entry = "OnGoolePlaceAdded",
       .file = "google_place.php",
       .arguments = {{"userid", "user id"},
                     {"Placename", "place name"},
                     {"latitude", "latitude in degrees"},
                     {"longitude", "longitude in degrees"}},
       .form = {Token(), Arg("user_id", "userid"), Arg("place_name", "Placename"), Arg("lat", "latitude"),
                Arg("lng", "longitude")},
       .answerPrefix = "Load cat :"},
      // One of the code, the collectible and the booked place is given; the google place id
      // comes before the position among the arguments but after the radius in the form.
      {.id = OperationId::Checkin,
       .entry = "OnCheckin",
       .file = "checkin.php",
       .arguments = {{"QRCode", "QR code text (or empty)"},
                     {"userID", "user id"},
                     {"PlaceID", "collectible id (or empty)"},
                     {"googleplaceid", "booked place id (or empty)"},
                     {"latitude", "latitude in degrees"},
                     {"longitude", "longitude in degrees"},
                     {"radius", "radius in metres"},
                     {"current_date", "date (YYYY-MM-DD)"},
                     {"current_time", "time (HH:MM:SS)"}},
       .form = {Token(), Arg("qr", "QRCode"), Arg("user_id", "userID"), Arg("place_id", "PlaceID"),
                Arg("lattitude", "latitude"), Arg("longitude", "longitude"), Arg("radius", "radius"),
                Arg("google_place_id", "googleplaceid"), Arg("current_date", "current_date"),
                Arg("current_time", "current_time")},
       .answerPrefix = "Load cat :"},
  };
  return kOperations;
}

const Operation& OperationOf(OperationId id) {
  // The rows are checked once to stand in OperationId order, so a row is found by its place.
  static const bool kInOrder = [] {
    const auto& rows = Operations();
    if (rows.size() != kOperationCount) return false;
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (static_cast<std::size_t>(rows[i].id) != i) return false;
    return true;
  }();
  const auto index = static_cast<std::size_t>(id);
  if (!kInOrder || index >= kOperationCount)
    throw std::logic_error("the operation table is not in OperationId order");  // a fault of the table
  return Operations()[index];
}

// Compares text, not pointers, and is case-sensitive. The result is null for an unknown name, so
// callers must test it before use.
const Operation* FindOperation(std::string_view entry) {
  for (const auto& op : Operations())
    if (entry == op.entry) return &op;
  return nullptr;
}

// For OnLoginClick "email" gives 0, "password" gives 1 and any other name gives 2, one past the
// last argument. A caller must therefore be ready for that index: BuildForm adds a spare slot for
// it, and Summary checks the range.
std::size_t ArgumentIndex(const Operation& op, std::string_view name) {
  std::size_t i = 0;
  while (i < op.arguments.size() && name != op.arguments[i].name) ++i;
  return i;
}

// Derived from the form, since the argument list does not say which values are bytes. In
// OnRegisterButtonClick the Photo field names `profilephoto`, which resolves to 7, so the answer
// is true for 7 and false for the other positions.
bool TakesBytes(const Operation& op, std::size_t argument) {
  for (const auto& field : op.form)
    if (field.source == Source::Photo && ArgumentIndex(op, field.value) == argument) return true;
  return false;
}

namespace {
// The variant has two alternatives, so once text is ruled out the value must be bytes. They are
// copied one for one, without any change of encoding.
std::string TextOf(const ArgumentValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  const auto& bytes = std::get<std::vector<std::uint8_t>>(value);
  return std::string(bytes.begin(), bytes.end());
}
// Takes an rvalue so that a photo's buffer is moved instead of copied, which leaves the source
// value emptied of its content. Text is copied byte by byte, so an empty string gives an empty
// file part.
std::vector<std::uint8_t> BytesOf(ArgumentValue&& value) {
  if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&value)) return std::move(*bytes);
  const auto& text = std::get<std::string>(value);
  return std::vector<std::uint8_t>(text.begin(), text.end());
}
}  // namespace

platform::web::WebForm BuildForm(const Operation& op, ArgumentValues values, const std::string& token) {
  // One more than the arguments: a field naming no argument (a fault of the table) and a
  // value the caller left out both go as an empty value.
  values.resize(op.arguments.size() + 1);
  platform::web::WebForm form;
  for (const auto& field : op.form) {
    switch (field.source) {
      case Source::Token:
        form.AddField(field.name, token);
        break;
      case Source::Constant:
        form.AddField(field.name, field.value);
        break;
      case Source::Argument:
        form.AddField(field.name, TextOf(values[ArgumentIndex(op, field.value)]));
        break;
      case Source::Photo:
        form.AddBinaryData(field.name, BytesOf(std::move(values[ArgumentIndex(op, field.value)])), kPhotoFileName,
                           kPhotoContentType);
        break;
    }
  }
  return form;
}

std::string Summary(const Operation& op, const ArgumentValues& values) {
  std::string text;
  for (const char* name : op.summary) {
    if (!text.empty()) text += ' ';
    const std::size_t i = ArgumentIndex(op, name);
    if (i < values.size()) text += TextOf(values[i]);
  }
  return text;
}

namespace {
// "<e-mail address> <password>": help texts hold blanks, so each goes in brackets.
std::string ArgumentList(const Operation& op) {
  std::string list;
  // Each argument adds at least its brackets, so the list is empty for the first one alone, and
  // that one gets no leading blank.
  for (const auto& argument : op.arguments) list += std::string(list.empty() ? "<" : " <") + argument.help + ">";
  return list;
}

// "@path" reads the file; anything else is taken as the bytes of the text itself.
platform::Result<std::vector<std::uint8_t>> ReadBytes(const std::string& arg) {
  // An empty argument means no photo and gives no bytes. A leading '@' is always taken as the file
  // marker, so literal text cannot start with it.
  if (arg.empty() || arg[0] != '@') return std::vector<std::uint8_t>(arg.begin(), arg.end());
  // Binary mode keeps the image bytes as they are; text mode would translate line ends on Windows.
  std::ifstream in(arg.substr(1), std::ios::binary);
  if (!in) return platform::Failure("cannot read " + arg.substr(1));
  // Stream buffer iterators deliver the raw characters, whereas formatted extraction would skip
  // bytes that look like white space.
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

std::string Usage(const Operation& op) { return std::string(op.entry) + " " + ArgumentList(op); }

platform::Result<void> InvokeOperation(APIManager& api, const std::string& entry, const std::vector<std::string>& args,
                                       TextCallback callback) {
  const Operation* op = FindOperation(entry);
  if (!op) return platform::Failure("unknown operation " + entry);
  const std::size_t count = op->arguments.size();
  if (args.size() != count)
    return platform::Failure(entry + " takes " + std::to_string(count) + (count == 1 ? " argument: " : " arguments: ") +
                             ArgumentList(*op));
  ArgumentValues values;
  for (std::size_t i = 0; i < count; ++i) {
    if (!TakesBytes(*op, i)) {
      values.emplace_back(args[i]);
      continue;
    }
    auto bytes = ReadBytes(args[i]);
    if (!bytes) return platform::Failure(bytes.error());
    values.emplace_back(*std::move(bytes));
  }
  api.Invoke(op->id, std::move(values), std::move(callback));
  return {};
}

}  // namespace app
