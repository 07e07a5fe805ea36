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
  if (request->GetResult() == platform::web::Result::ConnectionError) {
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

namespace {
constexpr const char* kPhotoField = "profile_photo";
constexpr const char* kPhotoFile = "Profilephot.png";
constexpr const char* kPhotoType = "image/png";
}  // namespace

void APIManager::OnLoginClick(std::string email, std::string password, TextCallback message) {
  Run(Traits("OnLoginClick"), [=, this] { return LoadLoginInfromation(email, password, message); });
}

Routine APIManager::LoadLoginInfromation(std::string email, std::string password, TextCallback message) {
  WebForm form;
  form.AddField("token", BackendSettings::Current().USERTOKEN);
  form.AddField("email", email);
  form.AddField("password", password);
  return Send(Traits("OnLoginClick"), std::move(form), std::move(message));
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
  WebForm form;
  form.AddField("token", BackendSettings::Current().USERTOKEN);
  form.AddField("firstname", firstname);
  form.AddField("surname", lastname);
  form.AddField("birthdate", birthdate);
  form.AddField("gender", gender);
  form.AddField("phone_number", mobilenumber);
  form.AddField("email", emailaddress);
  form.AddField("password", password);
  // An empty part when no photo was picked: the backend finds the part in its place.
  form.AddBinaryData(kPhotoField, std::move(profilephoto), kPhotoFile, kPhotoType);
  form.AddField("address", address);
  form.AddField("profession", professnion);
  form.AddField("relationship_status", relationship);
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
  WebForm form;
  form.AddField("token", BackendSettings::Current().USERTOKEN);
  form.AddField("id", ID);
  form.AddField("firstname", firstname);
  form.AddField("surname", lastname);
  form.AddField("birthdate", birthdate);
  form.AddField("gender", gender);
  form.AddField("phone_number", mobilenumber);
  form.AddField("email", emailaddress);
  form.AddBinaryData(kPhotoField, std::move(profilephoto), kPhotoFile, kPhotoType);
  form.AddField("address", address);
  form.AddField("profession", professnion);
  form.AddField("relationship_status", relationship);
  return Send(Traits("OnEditProfileClick"), std::move(form), std::move(message));
}

void APIManager::OnSearch(std::string UserID, std::string search, TextCallback message) {
  Run(Traits("OnSearch"), [=, this] { return LoadSearchingResult(UserID, search, message); });
}

Routine APIManager::LoadSearchingResult(std::string UserID, std::string searchstring, TextCallback message) {
  WebForm form;
  form.AddField("user_id", UserID);
  form.AddField("token", BackendSettings::Current().USERTOKEN);
  form.AddField("sortby", "category");
  form.AddField("name", searchstring);
  return Send(Traits("OnSearch"), std::move(form), std::move(message));
}

void APIManager::OnChangePasswordClick(std::string UserID, std::string oldPassword, std::string _newpassword,
                                       TextCallback message) {
  Run(Traits("OnChangePasswordClick"),
      [=, this] { return LoadChangepasswordResponse(UserID, oldPassword, _newpassword, message); });
}

Routine APIManager::LoadChangepasswordResponse(std::string UserID, std::string oldPassword, std::string _newpassword,
                                               TextCallback message) {
  WebForm form;
  form.AddField("token", BackendSettings::Current().USERTOKEN);
  form.AddField("id", UserID);
  form.AddField("old_password", oldPassword);
  form.AddField("password", _newpassword);
  return Send(Traits("OnChangePasswordClick"), std::move(form), std::move(message));
}

void APIManager::OnCheckAvailable(std::string userid, std::string placeid, std::string date, std::string starttime,
                                  std::string endtime, TextCallback message) {
  Run(Traits("OnCheckAvailable"),
      [=, this] { return LoadCheckAvailabilty(userid, placeid, date, starttime, endtime, message); });
}

Routine APIManager::LoadCheckAvailabilty(std::string userid, std::string placeid, std::string date,
                                         std::string starttime, std::string endtime, TextCallback message) {
  WebForm form;
  form.AddField("token", BackendSettings::Current().USERTOKEN);
  form.AddField("user_id", userid);
  form.AddField("place_id", placeid);
  form.AddField("date", date);
  form.AddField("start_time", starttime);
  form.AddField("end_time", endtime);
  return Send(Traits("OnCheckAvailable"), std::move(form), std::move(message));
}

void APIManager::OnOrderPlace(std::string userid, std::string placeid, std::string date, std::string starttime,
                              std::string endtime, std::string type, TextCallback message) {
  Run(Traits("OnOrderPlace"),
      [=, this] { return LoadOrderplace(userid, placeid, date, starttime, endtime, type, message); });
}

Routine APIManager::LoadOrderplace(std::string userid, std::string placeid, std::string date, std::string starttime,
                                   std::string endtime, std::string type, TextCallback message) {
  WebForm form;
  form.AddField("token", BackendSettings::Current().USERTOKEN);
  form.AddField("user_id", userid);
  form.AddField("place_id", placeid);
  form.AddField("date", date);
  form.AddField("start_time", starttime);
  form.AddField("end_time", endtime);
  form.AddField("type", type);
  return Send(Traits("OnOrderPlace"), std::move(form), std::move(message));
}

void APIManager::OnCheckinListInfo(std::string UserID, std::string _Start, std::string _end, TextCallback message) {
  Run(Traits("OnCheckinListInfo"), [=, this] { return LoadCheckInInformation(UserID, _Start, _end, message); });
}

Routine APIManager::LoadCheckInInformation(std::string UserID, std::string _Start, std::string _end,
                                           TextCallback message) {
  WebForm form;
  form.AddField("token", BackendSettings::Current().USERTOKEN);
  form.AddField("user_id", UserID);
  form.AddField("start", _Start);
  form.AddField("end", _end);
  return Send(Traits("OnCheckinListInfo"), std::move(form), std::move(message));
}

void APIManager::OnCheckAround(std::string UserID, std::string latitude, std::string longitude, std::string radius,
                               std::string type, TextCallback message) {
  Run(Traits("OnCheckAround"),
      [=, this] { return LoadCollectablesResult(UserID, latitude, longitude, radius, type, message); });
}

Routine APIManager::LoadCollectablesResult(std::string UserID, std::string latitude, std::string longitude,
                                           std::string radius, std::string type, TextCallback message) {
  WebForm form;
  form.AddField("user_id", UserID);
  form.AddField("token", BackendSettings::Current().USERTOKEN);
  form.AddField("sortby", "collectable");
  form.AddField("lattitude", latitude);
  form.AddField("longitude", longitude);
  form.AddField("radius", radius);
  form.AddField("collectable_Type", type);
  return Send(Traits("OnCheckAround"), std::move(form), std::move(message));
}

void APIManager::OncalenderClick(std::string userid, std::string month, std::string year, std::string type,
                                 TextCallback message) {
  Run(Traits("OncalenderClick"), [=, this] { return LoadCalenderInformation(userid, month, year, type, message); });
}

Routine APIManager::LoadCalenderInformation(std::string userid, std::string month, std::string year, std::string type,
                                            TextCallback message) {
  WebForm form;
  form.AddField("token", BackendSettings::Current().USERTOKEN);
  form.AddField("user_id", userid);
  form.AddField("month", month);
  form.AddField("year", year);
  form.AddField("place_type", type);
  return Send(Traits("OncalenderClick"), std::move(form), std::move(message));
}

namespace {
WebForm ProgressForm(const std::string& userid, const std::string& shortBy, const std::string& start,
                     const std::string& end) {
  WebForm form;
  form.AddField("token", BackendSettings::Current().USERTOKEN);
  form.AddField("user_id", userid);
  form.AddField("sort", shortBy);
  form.AddField("start", start);
  form.AddField("end", end);
  return form;
}
}  // namespace

void APIManager::OnCollprogressclick(std::string userid, std::string shortBy, std::string start, std::string end,
                                     TextCallback message) {
  Run(Traits("OnCollprogressclick"), [=, this] { return LoadOnCollProgress(userid, shortBy, start, end, message); });
}

Routine APIManager::LoadOnCollProgress(std::string userid, std::string shortBy, std::string start, std::string end,
                                       TextCallback message) {
  return Send(Traits("OnCollprogressclick"), ProgressForm(userid, shortBy, start, end), std::move(message));
}

void APIManager::OnCategoryprogressclick(std::string userid, std::string shortBy, std::string start, std::string end,
                                         TextCallback message) {
  Run(Traits("OnCategoryprogressclick"),
      [=, this] { return LoadOnCatProgress(userid, shortBy, start, end, message); });
}

Routine APIManager::LoadOnCatProgress(std::string userid, std::string shortBy, std::string start, std::string end,
                                      TextCallback message) {
  return Send(Traits("OnCategoryprogressclick"), ProgressForm(userid, shortBy, start, end), std::move(message));
}

void APIManager::OnForgetPasswordclick(std::string emailaddress, TextCallback message) {
  Run(Traits("OnForgetPasswordclick"), [=, this] { return LoadForgetPass(emailaddress, message); });
}

Routine APIManager::LoadForgetPass(std::string emailaddress, TextCallback message) {
  WebForm form;
  form.AddField("token", BackendSettings::Current().USERTOKEN);
  form.AddField("email", emailaddress);
  return Send(Traits("OnForgetPasswordclick"), std::move(form), std::move(message));
}

void APIManager::OnGoolePlaceAdded(std::string userid, std::string Placename, std::string latitude,
                                   std::string longitude, TextCallback message) {
  Run(Traits("OnGoolePlaceAdded"),
      [=, this] { return LoadOnGooglePlaceAdded(userid, Placename, latitude, longitude, message); });
}

Routine APIManager::LoadOnGooglePlaceAdded(std::string userid, std::string Placename, std::string latitude,
                                           std::string longitude, TextCallback message) {
  WebForm form;
  form.AddField("token", BackendSettings::Current().USERTOKEN);
  form.AddField("user_id", userid);
  form.AddField("place_name", Placename);
  form.AddField("lat", latitude);
  form.AddField("lng", longitude);
  return Send(Traits("OnGoolePlaceAdded"), std::move(form), std::move(message));
}

void APIManager::OnCheckin(std::string QRCode, std::string userID, std::string PlaceID, std::string googleplaceid,
                           std::string latitude, std::string longitude, std::string radius, std::string current_date,
                           std::string current_time, TextCallback message) {
  Run(Traits("OnCheckin"), [=, this] {
    return LoadOnCheckin(QRCode, userID, PlaceID, googleplaceid, latitude, longitude, radius, current_date,
                         current_time, message);
  });
}

Routine APIManager::LoadOnCheckin(std::string QRCode, std::string userID, std::string PlaceID,
                                  std::string googleplaceid, std::string latitude, std::string longitude,
                                  std::string radius, std::string current_date, std::string current_time,
                                  TextCallback message) {
  WebForm form;
  form.AddField("token", BackendSettings::Current().USERTOKEN);
  form.AddField("qr", QRCode);
  form.AddField("user_id", userID);
  form.AddField("place_id", PlaceID);
  form.AddField("lattitude", latitude);
  form.AddField("longitude", longitude);
  form.AddField("radius", radius);
  form.AddField("google_place_id", googleplaceid);
  form.AddField("current_date", current_date);
  form.AddField("current_time", current_time);
  return Send(Traits("OnCheckin"), std::move(form), std::move(message));
}

}  // namespace app
