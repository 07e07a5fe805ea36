/*
 * Lets other code run a backend operation without handling connections or waits: arguments go in
 * by value and the answer comes out through a callback. An entry method starts the Load routine of
 * its operation, which ends in the private Send and Post; Invoke goes to Send directly for code
 * that holds a table row. The work runs as coroutines of this one component, so it must stay alive
 * until the answers are in. Methods and table are tied together by the names given to Row, which
 * have to change on both sides at once.
 */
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

// The shared instance owns the running requests. Apart from _text it declares no data of its own,
// so overlapping requests meet only in that label and in the shell's popups.
class APIManager : public Singleton<APIManager> {
 public:
  // Shown when the probe reaches nothing, by CheckInternet and Post alike. A transfer that fails
  // after the check shows its own error text instead.
  static constexpr const char* kNoInternet = "Please check your internet connection!";

  // May stay unset. Post writes it after the connectivity check has passed, so a request stopped
  // by that check leaves the earlier text in place.
  platform::Weak<platform::ui::Text> _text;  // filled with a summary of a registration

  // Endpoint addresses: the backend base URL setting and the operation's file.
  static std::string LOGINURL();
  // The getters are static because an address needs only the settings and the table, not the
  // component or a logged-in user.
  static std::string REGISTERURL();
  static std::string EDITPROFILEURL();
  static std::string CHANGEPASURL();
  static std::string SEARCHURL();
  static std::string CHECKURL();
  static std::string ORDERURL();
  static std::string CHECKINLISTURL();
  static std::string CALENDERURL();
  static std::string COLPROURL();
  static std::string CATPROURL();
  static std::string CHECKINURL();
  static std::string FORGOTURL();
  static std::string GOOGLEURL();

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

  // The waiting routines, started by the entry methods: each checks connectivity, then posts
  // its operation's form and hands the answer on.
  platform::Routine LoadLoginInfromation(std::string email, std::string password, TextCallback message);
  // Takes the same values in the same order as its entry method. Calling it gives a routine that
  // still has to be started, which Run does for the entry methods.
  platform::Routine LoadRegisterInformation(std::string firstname, std::string lastname, std::string birthdate,
                                            std::string gender, std::string mobilenumber, std::string emailaddress,
                                            std::string password, std::vector<std::uint8_t> profilephoto,
                                            std::string address, std::string professnion, std::string relationship,
                                            TextCallback message);
  // ID comes first and there is no password, so its argument order differs from that of
  // LoadRegisterInformation.
  platform::Routine LoadUpdateProfile(std::string ID, std::string firstname, std::string lastname,
                                      std::string birthdate, std::string gender, std::string mobilenumber,
                                      std::string emailaddress, std::vector<std::uint8_t> profilephoto,
                                      std::string address, std::string professnion, std::string relationship,
                                      TextCallback message);
  platform::Routine LoadSearchingResult(std::string UserID, std::string searchstring, TextCallback message);
  platform::Routine LoadChangepasswordResponse(std::string UserID, std::string oldPassword, std::string _newpassword,
                                               TextCallback message);
  platform::Routine LoadCheckAvailabilty(std::string userid, std::string placeid, std::string date,
                                         std::string starttime, std::string endtime, TextCallback message);
  platform::Routine LoadOrderplace(std::string userid, std::string placeid, std::string date, std::string starttime,
                                   std::string endtime, std::string type, TextCallback message);
  platform::Routine LoadCheckInInformation(std::string UserID, std::string _Start, std::string _end,
                                           TextCallback message);
  platform::Routine LoadCollectablesResult(std::string UserID, std::string latitude, std::string longitude,
                                           std::string radius, std::string type, TextCallback message);
  platform::Routine LoadCalenderInformation(std::string userid, std::string month, std::string year, std::string type,
                                            TextCallback message);
  platform::Routine LoadOnCollProgress(std::string userid, std::string shortBy, std::string start, std::string end,
                                       TextCallback message);
  platform::Routine LoadOnCatProgress(std::string userid, std::string shortBy, std::string start, std::string end,
                                      TextCallback message);
  platform::Routine LoadForgetPass(std::string emailaddress, TextCallback message);
  platform::Routine LoadOnGooglePlaceAdded(std::string userid, std::string Placename, std::string latitude,
                                           std::string longitude, TextCallback message);
  platform::Routine LoadOnCheckin(std::string QRCode, std::string userID, std::string PlaceID,
                                  std::string googleplaceid, std::string latitude, std::string longitude,
                                  std::string radius, std::string current_date, std::string current_time,
                                  TextCallback message);

  // Runs any operation of the table with its values in argument order, as its entry method
  // would.
  void Invoke(const Operation& op, std::vector<ArgumentValue> values, TextCallback message);

 protected:
  // Makes one check as the component starts, so the user can learn of a missing connection before
  // the first request.
  void Start() override;

 private:
  // Starts the routine that `load` makes.
  void Run(std::function<platform::Routine()> load);
  // The form and the registration's summary, and the routine that sends them.
  platform::Routine Send(const Operation& op, std::vector<ArgumentValue> values, TextCallback message);
  // The connectivity check; if it passes, the popup, the logs and the POST, whose answer goes
  // to `message`.
  platform::Routine Post(const Operation& op, platform::web::WebForm form, std::string summary, TextCallback message);
  // Either returns a real row or throws std::invalid_argument, so its callers need no null test.
  static const Operation& Row(std::string_view entry);
  // Used by the address getters and by Post, so the rule for building an address is kept in one
  // place.
  static std::string Endpoint(const Operation& op);
};

}  // namespace app
