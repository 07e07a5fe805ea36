#include "app/backend/APIManager.h"

#include <stdexcept>

#include "app/account/UIManager.h"
#include "app/backend/BackendSettings.h"
#include "app/backend/ConnectivityProbe.h"
#include "platform/engine/Debug.h"
#include "platform/web/WebRequest.h"

namespace app {

using platform::Debug;
using platform::Routine;
using platform::WaitUntil;
using platform::web::WebForm;
using platform::web::WebRequest;

namespace {
// entry, file, popup, connected, not-connected, request label, answer prefix, body, extra frame, hide
const std::vector<OperationTraits> kOperations = {
    {"OnLoginClick", "login.php", true, true, true, "Login API", "Data: ", false, false, true},
    {"OnRegisterButtonClick", "signup.php", true, false, true, "Login API", "Data: ", false, false, true},
    {"OnEditProfileClick", "update_profile.php", true, false, true, "Edit", "Data: ", true, false, true},
    {"OnSearch", "getplacebyname.php", false, false, false, "search", "Data: ", true, true, false},
    {"OnChangePasswordClick", "change_password.php", true, false, true, "change password", "Data: ", true, false,
     true},
    {"OnCheckAvailable", "slotavailable.php", true, true, true, "Login API", "Data: ", true, false, true},
    {"OnOrderPlace", "placeorder.php", true, true, true, "Login API", "Data: ", true, false, true},
    {"OnCheckinListInfo", "checkin_list.php", false, true, true, "Check In Api", "Check In Response: ", true, false,
     false},
    {"OnCheckAround", "getplacebyname.php", false, false, true, nullptr, "Check Around Data: ", true, true, true},
    {"OncalenderClick", "next_checkins.php", true, true, true, nullptr, "Data: ", true, false, true},
    {"OnCollprogressclick", "collectable_process.php", true, true, true, nullptr, "Load Coll Progress  :", true, false,
     true},
    {"OnCategoryprogressclick", "category_progress.php", true, true, true, nullptr, "Load cat :", true, false, true},
    {"OnForgetPasswordclick", "forgotpassword.php", true, true, true, nullptr, "Data: ", true, false, true},
    {"OnGoolePlaceAdded", "google_place.php", true, true, true, nullptr, "Load cat :", true, false, true},
    {"OnCheckin", "checkin.php", true, true, true, nullptr, "Load cat :", true, false, true},
};
}  // namespace

const std::vector<OperationTraits>& APIManager::AllOperations() { return kOperations; }

const OperationTraits& APIManager::Traits(const std::string& entry) {
  for (const auto& op : kOperations)
    if (entry == op.entry) return op;
  throw std::invalid_argument("no backend operation " + entry);  // a programming error
}

std::string APIManager::Endpoint(const char* file) { return BackendSettings::Current().BASEURL + file; }
std::string APIManager::LOGINURL() { return Endpoint("login.php"); }
std::string APIManager::REGISTERURL() { return Endpoint("signup.php"); }
std::string APIManager::EDITPROFILEURL() { return Endpoint("update_profile.php"); }
std::string APIManager::CHANGEPASURL() { return Endpoint("change_password.php"); }
std::string APIManager::SEARCHURL() { return Endpoint("getplacebyname.php"); }
std::string APIManager::CHECKURL() { return Endpoint("slotavailable.php"); }
std::string APIManager::ORDERURL() { return Endpoint("placeorder.php"); }
std::string APIManager::CHECKINLISTURL() { return Endpoint("checkin_list.php"); }
std::string APIManager::CALENDERURL() { return Endpoint("next_checkins.php"); }
std::string APIManager::COLPROURL() { return Endpoint("collectable_process.php"); }
std::string APIManager::CATPROURL() { return Endpoint("category_progress.php"); }
std::string APIManager::CHECKINURL() { return Endpoint("checkin.php"); }
std::string APIManager::FORGOTURL() { return Endpoint("forgotpassword.php"); }
std::string APIManager::GOOGLEURL() { return Endpoint("google_place.php"); }

// ---- connectivity ---------------------------------------------------------------------------

void APIManager::Start() { CheckInternet(); }

void APIManager::CheckInternet() {
  CheckInternetConnection([](bool reachable) {
    if (!reachable) UIManager::Instance().ShowInternetPop(kNoInternet);
  });
}

void APIManager::CheckInternetConnection(FlagCallback callback) {
  StartCoroutine(checkInternetConnection(std::move(callback)));
}

Routine APIManager::checkInternetConnection(FlagCallback callback) {
  ConnectivityProbe probe;
  co_await WaitUntil([&probe] { return probe.IsDone(); });
  callback(probe.Reachable());
}

// ---- the request runner -----------------------------------------------------------------------

void APIManager::Run(const OperationTraits& op, std::function<Routine()> load) {
  // The flag callback runs inside this component's own routine, so `this` is alive then.
  CheckInternetConnection([this, &op, load = std::move(load)](bool reachable) {
    if (!reachable) {
      if (op.logsNotConnected) Debug::Log("not connected");
      UIManager::Instance().ShowInternetPop(kNoInternet);
      return;
    }
    if (op.showsPopup) UIManager::Instance().ShowLoading();
    if (op.logsConnected) Debug::Log("connected");
    StartCoroutine(load());
  });
}

Routine APIManager::Send(const OperationTraits& op, WebForm form, TextCallback message) {
  // The request lives in this frame: if the object dies, the frame goes and the transfer
  // is cancelled with it, so no answer reaches a receiver that is gone.
  auto request = WebRequest::Post(Endpoint(op.file), std::move(form));
  if (op.requestLabel) Debug::Log(std::string(op.requestLabel) + " " + request->Describe());
  request->Send();
  co_await WaitUntil([r = request.get()] { return r->IsDone(); });
  if (op.extraFrame) co_await platform::NextFrame();
  if (op.hidesPopup) UIManager::Instance().HideLoading();
  if (request->GetResult() == WebRequest::Result::ConnectionError) {
    Debug::Log(request->Error());
    UIManager::Instance().ShowInternetPop(request->Error());
    co_return;
  }
  // Copied out first: the callback may start other operations or destroy screens.
  const std::string body = request->Text();
  Debug::Log(op.logsBody ? op.answerPrefix + body : std::string(op.answerPrefix));
  if (message) message(body);
}

// ---- the operations -----------------------------------------------------------------------------
//
// Each waiting routine lists its form in the order the backend reads it; the two profile
// operations carry the photo as a file part in ninth place.

namespace {
using Field = std::pair<const char*, std::string>;

void AddFields(WebForm& form, std::initializer_list<Field> fields) {
  for (const auto& [name, value] : fields) form.AddField(name, value);
}
WebForm Form(std::initializer_list<Field> fields) {
  WebForm form;
  AddFields(form, fields);
  return form;
}
std::string Token() { return BackendSettings::Current().USERTOKEN; }
// An empty part when no photo was picked: the backend finds the part in its place.
void AddPhoto(WebForm& form, std::vector<std::uint8_t> photo) {
  form.AddBinaryData("profile_photo", std::move(photo), "Profilephot.png", "image/png");
}
}  // namespace

void APIManager::OnLoginClick(std::string email, std::string password, TextCallback message) {
  Run(Traits("OnLoginClick"), [=, this] { return LoadLoginInfromation(email, password, message); });
}

Routine APIManager::LoadLoginInfromation(std::string email, std::string password, TextCallback message) {
  return Send(Traits("OnLoginClick"), Form({{"token", Token()}, {"email", email}, {"password", password}}),
              std::move(message));
}

void APIManager::OnRegisterButtonClick(std::string firstname, std::string lastname, std::string birthdate,
                                       std::string gender, std::string mobilenumber, std::string emailaddress,
                                       std::string password, std::vector<std::uint8_t> profilephoto,
                                       std::string address, std::string professnion, std::string relationship,
                                       TextCallback message) {
  Run(Traits("OnRegisterButtonClick"), [=, this] {
    return LoadRegisterInformation(firstname, lastname, birthdate, gender, mobilenumber, emailaddress, password,
                                   profilephoto, address, professnion, relationship, message);
  });
}

Routine APIManager::LoadRegisterInformation(std::string firstname, std::string lastname, std::string birthdate,
                                            std::string gender, std::string mobilenumber, std::string emailaddress,
                                            std::string password, std::vector<std::uint8_t> profilephoto,
                                            std::string address, std::string professnion, std::string relationship,
                                            TextCallback message) {
  Debug::Log("Photo :::byte[]");
  if (platform::ui::Text* label = _text.Get())
    label->text = firstname + " " + lastname + " " + birthdate + " " + gender + " " + mobilenumber + " " +
                  emailaddress + " " + address + " " + professnion + " " + relationship;
  WebForm form = Form({{"token", Token()},
                       {"firstname", firstname},
                       {"surname", lastname},
                       {"birthdate", birthdate},
                       {"gender", gender},
                       {"phone_number", mobilenumber},
                       {"email", emailaddress},
                       {"password", password}});
  AddPhoto(form, std::move(profilephoto));
  AddFields(form, {{"address", address}, {"profession", professnion}, {"relationship_status", relationship}});
  return Send(Traits("OnRegisterButtonClick"), std::move(form), std::move(message));
}

void APIManager::OnEditProfileClick(std::string ID, std::string firstname, std::string lastname,
                                    std::string birthdate, std::string gender, std::string mobilenumber,
                                    std::string emailaddress, std::vector<std::uint8_t> profilephoto,
                                    std::string address, std::string professnion, std::string relationship,
                                    TextCallback message) {
  Run(Traits("OnEditProfileClick"), [=, this] {
    return LoadUpdateProfile(ID, firstname, lastname, birthdate, gender, mobilenumber, emailaddress, profilephoto,
                             address, professnion, relationship, message);
  });
}

Routine APIManager::LoadUpdateProfile(std::string ID, std::string firstname, std::string lastname,
                                      std::string birthdate, std::string gender, std::string mobilenumber,
                                      std::string emailaddress, std::vector<std::uint8_t> profilephoto,
                                      std::string address, std::string professnion, std::string relationship,
                                      TextCallback message) {
  WebForm form = Form({{"token", Token()},
                       {"id", ID},
                       {"firstname", firstname},
                       {"surname", lastname},
                       {"birthdate", birthdate},
                       {"gender", gender},
                       {"phone_number", mobilenumber},
                       {"email", emailaddress}});
  AddPhoto(form, std::move(profilephoto));
  AddFields(form, {{"address", address}, {"profession", professnion}, {"relationship_status", relationship}});
  return Send(Traits("OnEditProfileClick"), std::move(form), std::move(message));
}

void APIManager::OnSearch(std::string UserID, std::string search, TextCallback message) {
  Run(Traits("OnSearch"), [=, this] { return LoadSearchingResult(UserID, search, message); });
}

Routine APIManager::LoadSearchingResult(std::string UserID, std::string searchstring, TextCallback message) {
  return Send(Traits("OnSearch"),
              Form({{"user_id", UserID}, {"token", Token()}, {"sortby", "category"}, {"name", searchstring}}),
              std::move(message));
}

void APIManager::OnChangePasswordClick(std::string UserID, std::string oldPassword, std::string _newpassword,
                                       TextCallback message) {
  Run(Traits("OnChangePasswordClick"),
      [=, this] { return LoadChangepasswordResponse(UserID, oldPassword, _newpassword, message); });
}

Routine APIManager::LoadChangepasswordResponse(std::string UserID, std::string oldPassword, std::string _newpassword,
                                               TextCallback message) {
  return Send(Traits("OnChangePasswordClick"),
              Form({{"token", Token()}, {"id", UserID}, {"old_password", oldPassword}, {"password", _newpassword}}),
              std::move(message));
}

void APIManager::OnCheckAvailable(std::string userid, std::string placeid, std::string date, std::string starttime,
                                  std::string endtime, TextCallback message) {
  Run(Traits("OnCheckAvailable"),
      [=, this] { return LoadCheckAvailabilty(userid, placeid, date, starttime, endtime, message); });
}

Routine APIManager::LoadCheckAvailabilty(std::string userid, std::string placeid, std::string date,
                                         std::string starttime, std::string endtime, TextCallback message) {
  return Send(Traits("OnCheckAvailable"),
              Form({{"token", Token()},
                    {"user_id", userid},
                    {"place_id", placeid},
                    {"date", date},
                    {"start_time", starttime},
                    {"end_time", endtime}}),
              std::move(message));
}

void APIManager::OnOrderPlace(std::string userid, std::string placeid, std::string date, std::string starttime,
                              std::string endtime, std::string type, TextCallback message) {
  Run(Traits("OnOrderPlace"),
      [=, this] { return LoadOrderplace(userid, placeid, date, starttime, endtime, type, message); });
}

Routine APIManager::LoadOrderplace(std::string userid, std::string placeid, std::string date, std::string starttime,
                                   std::string endtime, std::string type, TextCallback message) {
  return Send(Traits("OnOrderPlace"),
              Form({{"token", Token()},
                    {"user_id", userid},
                    {"place_id", placeid},
                    {"date", date},
                    {"start_time", starttime},
                    {"end_time", endtime},
                    {"type", type}}),
              std::move(message));
}

void APIManager::OnCheckinListInfo(std::string UserID, std::string _Start, std::string _end, TextCallback message) {
  Run(Traits("OnCheckinListInfo"), [=, this] { return LoadCheckInInformation(UserID, _Start, _end, message); });
}

Routine APIManager::LoadCheckInInformation(std::string UserID, std::string _Start, std::string _end,
                                           TextCallback message) {
  return Send(Traits("OnCheckinListInfo"),
              Form({{"token", Token()}, {"user_id", UserID}, {"start", _Start}, {"end", _end}}), std::move(message));
}

void APIManager::OnCheckAround(std::string UserID, std::string latitude, std::string longitude, std::string radius,
                               std::string type, TextCallback message) {
  Run(Traits("OnCheckAround"),
      [=, this] { return LoadCollectablesResult(UserID, latitude, longitude, radius, type, message); });
}

Routine APIManager::LoadCollectablesResult(std::string UserID, std::string latitude, std::string longitude,
                                           std::string radius, std::string type, TextCallback message) {
  return Send(Traits("OnCheckAround"),
              Form({{"user_id", UserID},
                    {"token", Token()},
                    {"sortby", "collectable"},
                    {"lattitude", latitude},
                    {"longitude", longitude},
                    {"radius", radius},
                    {"collectable_Type", type}}),
              std::move(message));
}

void APIManager::OncalenderClick(std::string userid, std::string month, std::string year, std::string type,
                                 TextCallback message) {
  Run(Traits("OncalenderClick"), [=, this] { return LoadCalenderInformation(userid, month, year, type, message); });
}

Routine APIManager::LoadCalenderInformation(std::string userid, std::string month, std::string year, std::string type,
                                            TextCallback message) {
  return Send(Traits("OncalenderClick"),
              Form({{"token", Token()}, {"user_id", userid}, {"month", month}, {"year", year}, {"place_type", type}}),
              std::move(message));
}

void APIManager::OnCollprogressclick(std::string userid, std::string shortBy, std::string start, std::string end,
                                     TextCallback message) {
  Run(Traits("OnCollprogressclick"), [=, this] { return LoadOnCollProgress(userid, shortBy, start, end, message); });
}

Routine APIManager::LoadOnCollProgress(std::string userid, std::string shortBy, std::string start, std::string end,
                                       TextCallback message) {
  return Send(Traits("OnCollprogressclick"),
              Form({{"token", Token()}, {"user_id", userid}, {"sort", shortBy}, {"start", start}, {"end", end}}),
              std::move(message));
}

void APIManager::OnCategoryprogressclick(std::string userid, std::string shortBy, std::string start, std::string end,
                                         TextCallback message) {
  Run(Traits("OnCategoryprogressclick"),
      [=, this] { return LoadOnCatProgress(userid, shortBy, start, end, message); });
}

Routine APIManager::LoadOnCatProgress(std::string userid, std::string shortBy, std::string start, std::string end,
                                      TextCallback message) {
  return Send(Traits("OnCategoryprogressclick"),
              Form({{"token", Token()}, {"user_id", userid}, {"sort", shortBy}, {"start", start}, {"end", end}}),
              std::move(message));
}

void APIManager::OnForgetPasswordclick(std::string emailaddress, TextCallback message) {
  Run(Traits("OnForgetPasswordclick"), [=, this] { return LoadForgetPass(emailaddress, message); });
}

Routine APIManager::LoadForgetPass(std::string emailaddress, TextCallback message) {
  return Send(Traits("OnForgetPasswordclick"), Form({{"token", Token()}, {"email", emailaddress}}),
              std::move(message));
}

void APIManager::OnGoolePlaceAdded(std::string userid, std::string Placename, std::string latitude,
                                   std::string longitude, TextCallback message) {
  Run(Traits("OnGoolePlaceAdded"),
      [=, this] { return LoadOnGooglePlaceAdded(userid, Placename, latitude, longitude, message); });
}

Routine APIManager::LoadOnGooglePlaceAdded(std::string userid, std::string Placename, std::string latitude,
                                           std::string longitude, TextCallback message) {
  return Send(Traits("OnGoolePlaceAdded"),
              Form({{"token", Token()}, {"user_id", userid}, {"place_name", Placename}, {"lat", latitude},
                    {"lng", longitude}}),
              std::move(message));
}

void APIManager::OnCheckin(std::string QRCode, std::string userID, std::string PlaceID, std::string googleplaceid,
                           std::string latitude, std::string longitude, std::string radius, std::string current_date,
                           std::string current_time, TextCallback message) {
  Run(Traits("OnCheckin"), [=, this] {
    return LoadOnCheckin(QRCode, userID, PlaceID, googleplaceid, latitude, longitude, radius, current_date,
                         current_time, message);
  });
}

// The argument order (google place id before the position) is not the field order.
Routine APIManager::LoadOnCheckin(std::string QRCode, std::string userID, std::string PlaceID,
                                  std::string googleplaceid, std::string latitude, std::string longitude,
                                  std::string radius, std::string current_date, std::string current_time,
                                  TextCallback message) {
  return Send(Traits("OnCheckin"),
              Form({{"token", Token()},
                    {"qr", QRCode},
                    {"user_id", userID},
                    {"place_id", PlaceID},
                    {"lattitude", latitude},
                    {"longitude", longitude},
                    {"radius", radius},
                    {"google_place_id", googleplaceid},
                    {"current_date", current_date},
                    {"current_time", current_time}}),
              std::move(message));
}

}  // namespace app
