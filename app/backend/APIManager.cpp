/*
 * Turns a call with plain values into one POST and hands the answer's text back through a
 * callback. An entry method wraps its arguments in a closure for Run; the matching Load routine
 * lists them in the order of its table row and calls Send, which builds the form; Post waits for
 * the connectivity check and then for the answer. The row supplies what differs between
 * operations: endpoint file, popups, log lines and summary. Each request owns its probe and
 * transfer and nothing queues them, so several may overlap and answer in any order.
 */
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

// Looks up a row by the name of its entry method. The Load routines are plain functions, not
// coroutines, so an unknown name throws straight through the entry method to its caller, before
// the request is started. Post keeps the returned reference until the request ends, so the rows
// must stay in place that long.
const Operation& APIManager::Row(std::string_view entry) {
  if (const Operation* op = FindOperation(entry)) return *op;
  throw std::invalid_argument("no backend operation " + std::string(entry));  // a programming error
}

// The two parts are joined as they are, so any slash between them has to be in BASEURL or in the
// row's file. The setting is read again on each call.
std::string APIManager::Endpoint(const Operation& op) { return BackendSettings::Current().BASEURL + op.file; }
// These getters go through the same Row and Endpoint calls as a request, so a change to a row's
// file reaches both.
std::string APIManager::LOGINURL() { return Endpoint(Row("OnLoginClick")); }
std::string APIManager::REGISTERURL() { return Endpoint(Row("OnRegisterButtonClick")); }
std::string APIManager::EDITPROFILEURL() { return Endpoint(Row("OnEditProfileClick")); }
std::string APIManager::CHANGEPASURL() { return Endpoint(Row("OnChangePasswordClick")); }
std::string APIManager::SEARCHURL() { return Endpoint(Row("OnSearch")); }
std::string APIManager::CHECKURL() { return Endpoint(Row("OnCheckAvailable")); }
std::string APIManager::ORDERURL() { return Endpoint(Row("OnOrderPlace")); }
std::string APIManager::CHECKINLISTURL() { return Endpoint(Row("OnCheckinListInfo")); }
std::string APIManager::CALENDERURL() { return Endpoint(Row("OncalenderClick")); }
std::string APIManager::COLPROURL() { return Endpoint(Row("OnCollprogressclick")); }
std::string APIManager::CATPROURL() { return Endpoint(Row("OnCategoryprogressclick")); }
std::string APIManager::CHECKINURL() { return Endpoint(Row("OnCheckin")); }
std::string APIManager::FORGOTURL() { return Endpoint(Row("OnForgetPasswordclick")); }
std::string APIManager::GOOGLEURL() { return Endpoint(Row("OnGoolePlaceAdded")); }

// ---- connectivity ---------------------------------------------------------------------------

void APIManager::Start() { CheckInternet(); }

// Only a failed check is visible to the user; a successful one does nothing.
void APIManager::CheckInternet() {
  CheckInternetConnection([](bool reachable) {
    if (!reachable) UIManager::Instance().ShowInternetPop(kNoInternet);
  });
}

void APIManager::CheckInternetConnection(FlagCallback callback) {
  StartCoroutine(checkInternetConnection(std::move(callback)));
}

// The probe lives in the coroutine's frame, so the reference in the wait condition stays valid
// across suspensions. The callback is called for both outcomes and without a null test, so it must
// be set.
Routine APIManager::checkInternetConnection(FlagCallback callback) {
  ConnectivityProbe probe;
  co_await WaitUntil([&probe] { return probe.IsDone(); });
  callback(probe.Reachable());
}

// ---- the request runner -----------------------------------------------------------------------

void APIManager::Run(std::function<Routine()> load) {
  // The routine checks connectivity itself, so its POST can be ready the moment the check
  // answers; it lives in this component's own list, so `this` is alive while it runs.
  StartCoroutine(load());
}

// The way in for code that already holds a row. op is captured by reference and Post goes on using
// it, so it must outlive the request.
void APIManager::Invoke(const Operation& op, std::vector<ArgumentValue> values, TextCallback message) {
  Run([=, this, &op] { return Send(op, values, message); });
}

// Not a coroutine: it builds the form and the summary at once and moves them into Post's frame.
// That is why the closure given to Run may be gone while the request is still waiting.
Routine APIManager::Send(const Operation& op, std::vector<ArgumentValue> values, TextCallback message) {
  // Has to come before the form is built, because the next statement moves values away.
  std::string summary = op.summary.empty() ? std::string() : Summary(op, values);
  // USERTOKEN is read when the form is built and goes to BuildForm for each operation, login
  // included.
  return Post(op, BuildForm(op, std::move(values), BackendSettings::Current().USERTOKEN), std::move(summary),
              std::move(message));
}

// Form, summary and callback are taken by value because the frame must own what it uses after a
// wait; op stays a reference to the row.
Routine APIManager::Post(const Operation& op, WebForm form, std::string summary, TextCallback message) {
  // The POST is handed over together with the connectivity check and goes out from the
  // network thread as soon as the check succeeds, instead of a frame later from here; when
  // the check fails it is never sent. Everything the user or the log sees keeps its order.
  // Both requests live in this frame: if the object dies, the frame goes and the transfers
  // are cancelled with it, so no answer reaches a receiver that is gone.
  ConnectivityProbe probe;
  auto request = WebRequest::Post(Endpoint(op), std::move(form));
  request->SendAfter(probe.Request());
  co_await WaitUntil([&probe] { return probe.IsDone(); });
  // Leaves before ShowLoading, so this path has no loading popup to take down. The caller's
  // callback is not told.
  if (!probe.Reachable()) {
    if (op.logsNotConnected) Debug::Log("not connected");
    UIManager::Instance().ShowInternetPop(kNoInternet);
    co_return;
  }
  // Showing and hiding are separate flags of the row, so an operation can leave the popup up after
  // its answer.
  if (op.showsPopup) UIManager::Instance().ShowLoading();
  if (op.logsConnected) Debug::Log("connected");
  if (op.logsPhoto) Debug::Log("Photo :::byte[]");
  // Rows without a summary leave the label's text alone, and an unset label is skipped.
  if (!op.summary.empty())
    if (platform::ui::Text* label = _text.Get()) label->text = summary;
  // The test is needed because building a std::string from a null pointer is undefined.
  if (op.requestLabel) Debug::Log(std::string(op.requestLabel) + " " + request->Describe());
  // The condition only borrows the pointer; request stays owned by this frame and outlives the
  // wait.
  co_await WaitUntil([r = request.get()] { return r->IsDone(); });
  // Such rows let one more frame pass before the popup is hidden and the callback runs.
  if (op.extraFrame) co_await platform::NextFrame();
  // Comes before the error test, so a failed transfer takes the loading popup down too.
  if (op.hidesPopup) UIManager::Instance().HideLoading();
  // Only a ConnectionError ends here. Any other result goes on to the callback with its body, so a
  // receiver must be ready for text that is not the answer it expects.
  if (request->GetResult() == WebRequest::Result::ConnectionError) {
    Debug::Log(request->Error());
    UIManager::Instance().ShowInternetPop(request->Error());
    co_return;
  }
  // Copied out first: the callback may start other operations or destroy screens.
  const std::string body = request->Text();
  // Without logsBody only the prefix is logged, which keeps that operation's answer out of this
  // log line.
  Debug::Log(op.logsBody ? op.answerPrefix + body : std::string(op.answerPrefix));
  // A null callback is allowed: the operation still runs and its answer is dropped.
  if (message) message(body);
}

// ---- the operations -----------------------------------------------------------------------------
//
// Each entry method checks connectivity and starts its waiting routine; the routine hands its
// values, in argument order, to the table-driven path.

void APIManager::OnLoginClick(std::string email, std::string password, TextCallback message) {
  // The closure copies the arguments. Its copies are const, so the Load routine gets copies of its
  // own that it is free to move from. The entry methods below work the same way.
  Run([=, this] { return LoadLoginInfromation(email, password, message); });
}

// Values are identified by position alone: email is value 0 and password is value 1.
Routine APIManager::LoadLoginInfromation(std::string email, std::string password, TextCallback message) {
  return Send(Row("OnLoginClick"), {std::move(email), std::move(password)}, std::move(message));
}

void APIManager::OnRegisterButtonClick(std::string firstname, std::string lastname, std::string birthdate,
                                       std::string gender, std::string mobilenumber, std::string emailaddress,
                                       std::string password, std::vector<std::uint8_t> profilephoto,
                                       std::string address, std::string professnion, std::string relationship,
                                       TextCallback message) {
  Run([=, this] {
    return LoadRegisterInformation(firstname, lastname, birthdate, gender, mobilenumber, emailaddress, password,
                                   profilephoto, address, professnion, relationship, message);
  });
}

// The photo is value 7, counted from 0, and goes in as bytes; the other ten are strings, so two of
// them in the wrong order would still compile.
Routine APIManager::LoadRegisterInformation(std::string firstname, std::string lastname, std::string birthdate,
                                            std::string gender, std::string mobilenumber, std::string emailaddress,
                                            std::string password, std::vector<std::uint8_t> profilephoto,
                                            std::string address, std::string professnion, std::string relationship,
                                            TextCallback message) {
  return Send(Row("OnRegisterButtonClick"),
              {std::move(firstname), std::move(lastname), std::move(birthdate), std::move(gender),
               std::move(mobilenumber), std::move(emailaddress), std::move(password), std::move(profilephoto),
               std::move(address), std::move(professnion), std::move(relationship)},
              std::move(message));
}

// Carries the same details as a registration, but with ID in front and without the password, which
// has its own operation.
void APIManager::OnEditProfileClick(std::string ID, std::string firstname, std::string lastname, std::string birthdate,
                                    std::string gender, std::string mobilenumber, std::string emailaddress,
                                    std::vector<std::uint8_t> profilephoto, std::string address,
                                    std::string professnion, std::string relationship, TextCallback message) {
  Run([=, this] {
    return LoadUpdateProfile(ID, firstname, lastname, birthdate, gender, mobilenumber, emailaddress, profilephoto,
                             address, professnion, relationship, message);
  });
}

// The photo is value 7 here as well, but the details before it are shifted by one: firstname is
// value 1, not 0, and emailaddress is 6, not 5. The two lists cannot be swapped.
Routine APIManager::LoadUpdateProfile(std::string ID, std::string firstname, std::string lastname,
                                      std::string birthdate, std::string gender, std::string mobilenumber,
                                      std::string emailaddress, std::vector<std::uint8_t> profilephoto,
                                      std::string address, std::string professnion, std::string relationship,
                                      TextCallback message) {
  return Send(Row("OnEditProfileClick"),
              {std::move(ID), std::move(firstname), std::move(lastname), std::move(birthdate), std::move(gender),
               std::move(mobilenumber), std::move(emailaddress), std::move(profilephoto), std::move(address),
               std::move(professnion), std::move(relationship)},
              std::move(message));
}

// An empty search text is not stopped here; it goes out like any other.
void APIManager::OnSearch(std::string UserID, std::string search, TextCallback message) {
  Run([=, this] { return LoadSearchingResult(UserID, search, message); });
}

Routine APIManager::LoadSearchingResult(std::string UserID, std::string searchstring, TextCallback message) {
  return Send(Row("OnSearch"), {std::move(UserID), std::move(searchstring)}, std::move(message));
}

// Neither password is checked here for being empty or equal; Userdata tests its fields before it
// calls this.
void APIManager::OnChangePasswordClick(std::string UserID, std::string oldPassword, std::string _newpassword,
                                       TextCallback message) {
  Run([=, this] { return LoadChangepasswordResponse(UserID, oldPassword, _newpassword, message); });
}

// Old comes before new. Swapped, they would still compile, and the backend would get the new
// password as the old one.
Routine APIManager::LoadChangepasswordResponse(std::string UserID, std::string oldPassword, std::string _newpassword,
                                               TextCallback message) {
  return Send(Row("OnChangePasswordClick"), {std::move(UserID), std::move(oldPassword), std::move(_newpassword)},
              std::move(message));
}

// Date and times are passed on as the strings given, so the caller formats them, and an end before
// the start is not rejected here.
void APIManager::OnCheckAvailable(std::string userid, std::string placeid, std::string date, std::string starttime,
                                  std::string endtime, TextCallback message) {
  Run([=, this] { return LoadCheckAvailabilty(userid, placeid, date, starttime, endtime, message); });
}

Routine APIManager::LoadCheckAvailabilty(std::string userid, std::string placeid, std::string date,
                                         std::string starttime, std::string endtime, TextCallback message) {
  return Send(Row("OnCheckAvailable"),
              {std::move(userid), std::move(placeid), std::move(date), std::move(starttime), std::move(endtime)},
              std::move(message));
}

void APIManager::OnOrderPlace(std::string userid, std::string placeid, std::string date, std::string starttime,
                              std::string endtime, std::string type, TextCallback message) {
  Run([=, this] { return LoadOrderplace(userid, placeid, date, starttime, endtime, type, message); });
}

// The first five values are in the same order as in LoadCheckAvailabilty; type is added at the
// end.
Routine APIManager::LoadOrderplace(std::string userid, std::string placeid, std::string date, std::string starttime,
                                   std::string endtime, std::string type, TextCallback message) {
  return Send(Row("OnOrderPlace"),
              {std::move(userid), std::move(placeid), std::move(date), std::move(starttime), std::move(endtime),
               std::move(type)},
              std::move(message));
}

// The bounds are text, such as the "0" and "1000" that Userdata sends. One call makes one request;
// a longer list is not fetched in further parts.
void APIManager::OnCheckinListInfo(std::string UserID, std::string _Start, std::string _end, TextCallback message) {
  Run([=, this] { return LoadCheckInInformation(UserID, _Start, _end, message); });
}

Routine APIManager::LoadCheckInInformation(std::string UserID, std::string _Start, std::string _end,
                                           TextCallback message) {
  return Send(Row("OnCheckinListInfo"), {std::move(UserID), std::move(_Start), std::move(_end)}, std::move(message));
}

// Coordinates and radius arrive as text, so their number format and unit are up to the caller.
void APIManager::OnCheckAround(std::string UserID, std::string latitude, std::string longitude, std::string radius,
                               std::string type, TextCallback message) {
  Run([=, this] { return LoadCollectablesResult(UserID, latitude, longitude, radius, type, message); });
}

// This operation has no address getter above; Post finds its endpoint from the row.
Routine APIManager::LoadCollectablesResult(std::string UserID, std::string latitude, std::string longitude,
                                           std::string radius, std::string type, TextCallback message) {
  return Send(Row("OnCheckAround"),
              {std::move(UserID), std::move(latitude), std::move(longitude), std::move(radius), std::move(type)},
              std::move(message));
}

void APIManager::OncalenderClick(std::string userid, std::string month, std::string year, std::string type,
                                 TextCallback message) {
  Run([=, this] { return LoadCalenderInformation(userid, month, year, type, message); });
}

// month stands before year, and both are strings, so the order has to be kept by hand.
Routine APIManager::LoadCalenderInformation(std::string userid, std::string month, std::string year, std::string type,
                                            TextCallback message) {
  return Send(Row("OncalenderClick"), {std::move(userid), std::move(month), std::move(year), std::move(type)},
              std::move(message));
}

void APIManager::OnCollprogressclick(std::string userid, std::string shortBy, std::string start, std::string end,
                                     TextCallback message) {
  Run([=, this] { return LoadOnCollProgress(userid, shortBy, start, end, message); });
}

Routine APIManager::LoadOnCollProgress(std::string userid, std::string shortBy, std::string start, std::string end,
                                       TextCallback message) {
  return Send(Row("OnCollprogressclick"), {std::move(userid), std::move(shortBy), std::move(start), std::move(end)},
              std::move(message));
}

void APIManager::OnCategoryprogressclick(std::string userid, std::string shortBy, std::string start, std::string end,
                                         TextCallback message) {
  Run([=, this] { return LoadOnCatProgress(userid, shortBy, start, end, message); });
}

// Takes the same values in the same order as LoadOnCollProgress. Only the row name tells the two
// apart, so a wrong name copied between them would run the other operation without an error.
Routine APIManager::LoadOnCatProgress(std::string userid, std::string shortBy, std::string start, std::string end,
                                      TextCallback message) {
  return Send(Row("OnCategoryprogressclick"), {std::move(userid), std::move(shortBy), std::move(start), std::move(end)},
              std::move(message));
}

// Needs no user id, so it can run before anyone has logged in.
void APIManager::OnForgetPasswordclick(std::string emailaddress, TextCallback message) {
  Run([=, this] { return LoadForgetPass(emailaddress, message); });
}

Routine APIManager::LoadForgetPass(std::string emailaddress, TextCallback message) {
  // The inner braces build a list of one value, the form in which Send takes its arguments.
  return Send(Row("OnForgetPasswordclick"), {std::move(emailaddress)}, std::move(message));
}

// The unusual spelling is also the key passed to Row. Renaming the method does no harm by itself,
// but the key must stay one that the table knows, or Row throws.
void APIManager::OnGoolePlaceAdded(std::string userid, std::string Placename, std::string latitude,
                                   std::string longitude, TextCallback message) {
  Run([=, this] { return LoadOnGooglePlaceAdded(userid, Placename, latitude, longitude, message); });
}

Routine APIManager::LoadOnGooglePlaceAdded(std::string userid, std::string Placename, std::string latitude,
                                           std::string longitude, TextCallback message) {
  return Send(Row("OnGoolePlaceAdded"),
              {std::move(userid), std::move(Placename), std::move(latitude), std::move(longitude)}, std::move(message));
}

// The code comes first and userID second, while the other operations that take a user id start
// with it.
void APIManager::OnCheckin(std::string QRCode, std::string userID, std::string PlaceID, std::string googleplaceid,
                           std::string latitude, std::string longitude, std::string radius, std::string current_date,
                           std::string current_time, TextCallback message) {
  Run([=, this] {
    return LoadOnCheckin(QRCode, userID, PlaceID, googleplaceid, latitude, longitude, radius, current_date,
                         current_time, message);
  });
}

// Date and time are the caller's; no clock is read here, so a slow connectivity check does not
// change what is sent.
Routine APIManager::LoadOnCheckin(std::string QRCode, std::string userID, std::string PlaceID,
                                  std::string googleplaceid, std::string latitude, std::string longitude,
                                  std::string radius, std::string current_date, std::string current_time,
                                  TextCallback message) {
  return Send(Row("OnCheckin"),
              {std::move(QRCode), std::move(userID), std::move(PlaceID), std::move(googleplaceid), std::move(latitude),
               std::move(longitude), std::move(radius), std::move(current_date), std::move(current_time)},
              std::move(message));
}

}  // namespace app
