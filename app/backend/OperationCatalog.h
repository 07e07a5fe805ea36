#pragma once
// The backend operations, one row each: the entry name, the endpoint, the arguments in
// order, the form in the order the backend reads it, and how the request runner treats the
// operation. The client's entry methods and `waymark call` both run an operation through
// this table, so an operation is described in one place only. Code names an operation by its
// `OperationId`; the entry name is only looked up where a person types it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/backend/TextCallback.h"
#include "platform/engine/Result.h"
#include "platform/web/WebForm.h"

namespace app {

class APIManager;

// The operations, in the order of the table's rows.
enum class OperationId : std::uint8_t {
  Login,
  Register,
  EditProfile,
  Search,
  ChangePassword,
  CheckAvailable,
  OrderPlace,
  CheckinList,
  CheckAround,
  Calendar,
  CollectibleProgress,
  CategoryProgress,
  ForgotPassword,
  GooglePlaceAdded,
  Checkin,  // the last: kOperationCount counts from it
};
inline constexpr std::size_t kOperationCount = static_cast<std::size_t>(OperationId::Checkin) + 1;

struct OperationArgument {
  const char* name;  // the entry method's parameter, as the form rows refer to it
  const char* help;  // what a caller passes, for `waymark call`'s listing
};

// One form field. Its value is the API token, a fixed text, or one of the operation's
// arguments: as text, or (Photo) its bytes as the photo's file part.
struct OperationField {
  enum class Source { Token, Constant, Argument, Photo };
  const char* name;
  Source source;
  const char* value = nullptr;  // the constant, or the argument's name
};

struct Operation {
  OperationId id;
  const char* entry;  // "OnLoginClick"
  const char* file;   // "login.php", under the backend base URL
  std::vector<OperationArgument> arguments;
  std::vector<OperationField> form;  // in sending order
  // Where the operation departs from the common sequence of the request runner.
  bool showsPopup = true;              // loading popup after a successful check
  bool logsConnected = true;           // "connected" after a successful check
  bool logsNotConnected = true;        // "not connected" after a failed check
  const char* requestLabel = nullptr;  // logged with the request's description
  const char* answerPrefix = "Data: ";
  bool logsBody = true;     // false where the answer carries the user's password
  bool extraFrame = false;  // one more frame after completion
  bool hidesPopup = true;   // hides the loading popup when done
  // Registration also notes the photo in the log and shows these arguments, joined by
  // blanks, in the client's `_text` label.
  bool logsPhoto = false;
  std::vector<const char*> summary = {};
};

// An argument's value: text, or the bytes of a photo.
using ArgumentValue = std::variant<std::string, std::vector<std::uint8_t>>;
// One value per argument of an operation, in the row's argument order.
using ArgumentValues = std::vector<ArgumentValue>;

// The rows, in OperationId order.
const std::vector<Operation>& Operations();
const Operation& OperationOf(OperationId id);
// The row whose entry name a person typed (`waymark call OnLoginClick ...`); null when none.
const Operation* FindOperation(std::string_view entry);

// Position of the named argument, or the argument count when the row names none such.
std::size_t ArgumentIndex(const Operation& op, std::string_view name);
bool TakesBytes(const Operation& op, std::size_t argument);  // posted as the photo

// The form of one call; `values` holds one value per argument, in argument order.
platform::web::WebForm BuildForm(const Operation& op, ArgumentValues values, const std::string& token);
// The registration's label text: the summary arguments joined by blanks.
std::string Summary(const Operation& op, const ArgumentValues& values);

// "OnLoginClick <e-mail address> <password>": one line of `waymark call`'s listing.
std::string Usage(const Operation& op);

// Calls a backend operation by its entry-method name with text arguments, for tools that
// speak the app's protocol without its screens (`waymark call`). An argument "@FILE" passes
// that file's bytes where the operation takes bytes (the profile photo). Starts the
// operation on the path its entry method takes (`APIManager::Invoke`), or fails without
// starting anything when the name or argument count is wrong or a photo file cannot be read.
platform::Result<void> InvokeOperation(APIManager& api, const std::string& entry, const std::vector<std::string>& args,
                                       TextCallback callback);

}  // namespace app
