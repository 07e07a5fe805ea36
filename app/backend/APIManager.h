#pragma once
// The backend client. Every operation runs the same sequence: a connectivity check, the
// loading popup, one HTML-form POST to the operation's endpoint, and the hand-over of the
// raw answer to the caller's callback, which decodes it. Failures never reach the callback:
// they end in the internet popup.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/account/Singleton.h"
#include "app/backend/OperationCatalog.h"
#include "app/backend/TextCallback.h"
#include "platform/engine/Routine.h"
#include "platform/ui/Text.h"
#include "platform/web/WebForm.h"

namespace app {

class APIManager : public Singleton<APIManager> {
 public:
  // Shown when the probe reaches nothing, by CheckInternet and Post alike. A transfer that fails
  // after the check shows its own error text instead.
  static constexpr const char* kNoInternet = "Please check your internet connection!";

  // May stay unset. Post writes it after the connectivity check has passed, so a request stopped
  // by that check leaves the earlier text in place.
  platform::Weak<platform::ui::Text> _text;  // filled with a summary of a registration

  // Can be called again at any time after the start; each call makes a new check.
  void CheckInternet();
  // For callers that decide for themselves what a lost connection means: the callback gets true or
  // false, and no popup is shown.
  void CheckInternetConnection(FlagCallback callback);
  // Only makes the routine; CheckInternetConnection is what starts it.
  platform::Routine checkInternetConnection(FlagCallback callback);

  // As with the other operations, message gets the raw text of an acceptance and a refusal alike,
  // since the status is inside it. It is not called when the connection fails, so a caller must
  // not rely on it for clean-up.
  void OnLoginClick(std::string email, std::string password, TextCallback message);
  // The photo is taken by value, so the caller may change or free its buffer right after the call.
  // It is copied more than once on its way to the form, which counts for large pictures.
  void OnRegisterButtonClick(std::string firstname, std::string lastname, std::string birthdate, std::string gender,
                             std::string mobilenumber, std::string emailaddress, std::string password,
                             std::vector<std::uint8_t> profilephoto, std::string address, std::string professnion,
                             std::string relationship, TextCallback message);
  // There is no way to mark a detail as unchanged: the caller passes the full set, including what
  // the user did not touch.
  void OnEditProfileClick(std::string ID, std::string firstname, std::string lastname, std::string birthdate,
                          std::string gender, std::string mobilenumber, std::string emailaddress,
                          std::vector<std::uint8_t> profilephoto, std::string address, std::string professnion,
                          std::string relationship, TextCallback message);
  void OnSearch(std::string UserID, std::string search, TextCallback message);
  // Changes nothing on the device. After a success the caller has to tell the shell through
  // UIManager::PasswordChanged, as Userdata does.
  void OnChangePasswordClick(std::string UserID, std::string oldPassword, std::string _newpassword,
                             TextCallback message);
  void OnCheckAvailable(std::string userid, std::string placeid, std::string date, std::string starttime,
                        std::string endtime, TextCallback message);
  // Does not run OnCheckAvailable first; a caller that wants the answer to that before ordering
  // has to ask for it and wait.
  void OnOrderPlace(std::string userid, std::string placeid, std::string date, std::string starttime,
                    std::string endtime, std::string type, TextCallback message);
  // The range limits what comes back, so a caller that counts the entries, as Userdata does, needs
  // one wide enough for them all.
  void OnCheckinListInfo(std::string UserID, std::string _Start, std::string _end, TextCallback message);
  void OnCheckAround(std::string UserID, std::string latitude, std::string longitude, std::string radius,
                     std::string type, TextCallback message);
  void OncalenderClick(std::string userid, std::string month, std::string year, std::string type, TextCallback message);
  void OnCollprogressclick(std::string userid, std::string shortBy, std::string start, std::string end,
                           TextCallback message);
  void OnCategoryprogressclick(std::string userid, std::string shortBy, std::string start, std::string end,
                               TextCallback message);
  // The one operation with a single value besides the callback.
  void OnForgetPasswordclick(std::string emailaddress, TextCallback message);
  void OnGoolePlaceAdded(std::string userid, std::string Placename, std::string latitude, std::string longitude,
                         TextCallback message);
  // The position and radius are only sent along; this class works out no distance from them.
  void OnCheckin(std::string QRCode, std::string userID, std::string PlaceID, std::string googleplaceid,
                 std::string latitude, std::string longitude, std::string radius, std::string current_date,
                 std::string current_time, TextCallback message);

  // The waiting routines, one per operation: each checks connectivity, then posts its
  // operation's form and hands the answer on. `values` are the entry method's arguments, in
  // the order of the operation's row.
  platform::Routine LoadLoginInfromation(ArgumentValues values, TextCallback message);
  platform::Routine LoadRegisterInformation(ArgumentValues values, TextCallback message);
  platform::Routine LoadUpdateProfile(ArgumentValues values, TextCallback message);
  platform::Routine LoadSearchingResult(ArgumentValues values, TextCallback message);
  platform::Routine LoadChangepasswordResponse(ArgumentValues values, TextCallback message);
  platform::Routine LoadCheckAvailabilty(ArgumentValues values, TextCallback message);
  platform::Routine LoadOrderplace(ArgumentValues values, TextCallback message);
  platform::Routine LoadCheckInInformation(ArgumentValues values, TextCallback message);
  platform::Routine LoadCollectablesResult(ArgumentValues values, TextCallback message);
  platform::Routine LoadCalenderInformation(ArgumentValues values, TextCallback message);
  platform::Routine LoadOnCollProgress(ArgumentValues values, TextCallback message);
  platform::Routine LoadOnCatProgress(ArgumentValues values, TextCallback message);
  platform::Routine LoadForgetPass(ArgumentValues values, TextCallback message);
  platform::Routine LoadOnGooglePlaceAdded(ArgumentValues values, TextCallback message);
  platform::Routine LoadOnCheckin(ArgumentValues values, TextCallback message);

  // Starts the operation's waiting routine. Every entry method comes here, and so does a call
  // by name (`InvokeOperation`), so the two cannot part ways.
  void Invoke(OperationId id, ArgumentValues values, TextCallback message);

 protected:
  // Makes one check as the component starts, so the user can learn of a missing connection before
  // the first request.
  void Start() override;

 private:
  // The operation's waiting routine, chosen by its id.
  platform::Routine WaitingRoutine(OperationId id, ArgumentValues values, TextCallback message);
  // The form and the registration's summary, and the routine that sends them.
  platform::Routine Send(OperationId id, ArgumentValues values, TextCallback message);
  // The connectivity check; if it passes, the popup, the logs and the POST, whose answer goes
  // to `message`.
  platform::Routine Post(const Operation& op, platform::web::WebForm form, std::string summary, TextCallback message);
};

}  // namespace app
