/*
 * Sends the app's backend requests and hands the answer text to the caller's callback. An entry
 * method packs its arguments and calls Invoke, which picks the operation's routine by id; that
 * routine goes through Send, where the form is built, to Post, the coroutine that does the
 * waiting. What differs between operations, such as the endpoint, the log lines and the use of the
 * loading popup, comes from the operation's row, so Post is the same for all. Without a connection
 * the user gets a popup and the callback is not run, so callers must not count on being called
 * back.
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

namespace {
// The two parts are joined as they are, with no separator added, so the slash between them has to
// be part of BASEURL or of the file name.
std::string Endpoint(const Operation& op) { return BackendSettings::Current().BASEURL + op.file; }
}  // namespace

// ---- connectivity ---------------------------------------------------------------------------

void APIManager::Start() { CheckInternet(); }

void APIManager::CheckInternet() {
  // A successful check at start leaves no trace; the user hears just of a failed one.
  CheckInternetConnection([](bool reachable) {
    if (!reachable) UIManager::Instance().ShowInternetPop(kNoInternet);
  });
}

// Returns at once; the result comes later through the callback, true for reachable and false for
// not. The callback is called without a test for an empty one, so the caller must supply a real
// function.
void APIManager::CheckInternetConnection(FlagCallback callback) {
  StartCoroutine(checkInternetConnection(std::move(callback)));
}

Routine APIManager::checkInternetConnection(FlagCallback callback) {
  ConnectivityProbe probe;
  // The lambda may hold the probe by reference because the probe lives in the coroutine's frame,
  // which stays in place while the routine is suspended.
  co_await WaitUntil([&probe] { return probe.IsDone(); });
  callback(probe.Reachable());
}

// ---- the request runner -----------------------------------------------------------------------

void APIManager::Invoke(OperationId id, ArgumentValues values, TextCallback message) {
  // The routine checks connectivity itself, so its POST can be ready the moment the check
  // answers; it lives in this component's own list, so `this` is alive while it runs.
  StartCoroutine(WaitingRoutine(id, std::move(values), std::move(message)));
}

// This is a plain function and not a coroutine, as are the Load routines and Send. The form is
// therefore already built, with the token of that moment, when Invoke hands the finished routine
// to StartCoroutine; just the body of Post runs over several frames.
Routine APIManager::WaitingRoutine(OperationId id, ArgumentValues values, TextCallback message) {
  using enum OperationId;
  // There is no default case, so a compiler that warns about unhandled enumerators points out a
  // new operation that was not added here. A new one also needs its Load routine, its entry method
  // and its row.
  switch (id) {
    case Login:
      return LoadLoginInfromation(std::move(values), std::move(message));
    case Register:
      return LoadRegisterInformation(std::move(values), std::move(message));
    case EditProfile:
      return LoadUpdateProfile(std::move(values), std::move(message));
    case Search:
      return LoadSearchingResult(std::move(values), std::move(message));
    case ChangePassword:
      return LoadChangepasswordResponse(std::move(values), std::move(message));
    case CheckAvailable:
      return LoadCheckAvailabilty(std::move(values), std::move(message));
    case OrderPlace:
      return LoadOrderplace(std::move(values), std::move(message));
    case CheckinList:
      return LoadCheckInInformation(std::move(values), std::move(message));
    case CheckAround:
      return LoadCollectablesResult(std::move(values), std::move(message));
    case Calendar:
      return LoadCalenderInformation(std::move(values), std::move(message));
    case CollectibleProgress:
      return LoadOnCollProgress(std::move(values), std::move(message));
    case CategoryProgress:
      return LoadOnCatProgress(std::move(values), std::move(message));
    case ForgotPassword:
      return LoadForgetPass(std::move(values), std::move(message));
    case GooglePlaceAdded:
      return LoadOnGooglePlaceAdded(std::move(values), std::move(message));
    case Checkin:
      return LoadOnCheckin(std::move(values), std::move(message));
  }
  // Reached just by a number cast to OperationId. Since nothing has been suspended yet, the
  // exception goes straight to the code that called Invoke.
  throw std::logic_error("no backend operation with this id");  // not an OperationId
}

// Turns an operation's id and values into the form and the summary text that Post needs, so that
// Post no longer depends on the argument list.
Routine APIManager::Send(OperationId id, ArgumentValues values, TextCallback message) {
  const Operation& op = OperationOf(id);
  // The summary has to be made before the next statement, which moves the values into the form.
  // Operations whose row has no summary get an empty text.
  std::string summary = op.summary.empty() ? std::string() : Summary(op, values);
  return Post(op, BuildForm(op, std::move(values), BackendSettings::Current().USERTOKEN), std::move(summary),
              std::move(message));
}

// The form, the summary and the callback come by value because the coroutine outlives the call
// that made it. The row comes by reference, so it must stay in existence until the request is
// over.
Routine APIManager::Post(const Operation& op, WebForm form, std::string summary, TextCallback message) {
  // The POST is handed over together with the connectivity check and goes out from the
  // network thread as soon as the check succeeds, instead of a frame later from here; when
  // the check fails it is never sent. Everything the user or the log sees keeps its order.
  // Both requests live in this frame: if the object dies, the frame goes and the transfers
  // are cancelled with it, so no answer reaches a receiver that is gone.
  ConnectivityProbe probe;
  auto request = WebRequest::Post(Endpoint(op), std::move(form));
  // The request is declared after the probe it waits for, so when the frame is destroyed the
  // request goes first and the probe second.
  request->SendAfter(probe.Request());
  co_await WaitUntil([&probe] { return probe.IsDone(); });
  // The loading popup has not been shown yet at this point, so leaving here needs no HideLoading.
  if (!probe.Reachable()) {
    if (op.logsNotConnected) Debug::Log("not connected");
    UIManager::Instance().ShowInternetPop(kNoInternet);
    co_return;
  }
  // By now the POST may be on its way or even answered, since it did not wait for this routine. In
  // that case the wait below ends quickly and the popup is shown just briefly.
  if (op.showsPopup) UIManager::Instance().ShowLoading();
  if (op.logsConnected) Debug::Log("connected");
  if (op.logsPhoto) Debug::Log("Photo :::byte[]");
  // The test is on the row and not on the built text: an operation without a summary leaves the
  // label as the last one set it.
  if (!op.summary.empty())
    if (platform::ui::Text* label = _text.Get()) label->text = summary;
  // A row without a request label logs nothing about the request here.
  if (op.requestLabel) Debug::Log(std::string(op.requestLabel) + " " + request->Describe());
  co_await WaitUntil([r = request.get()] { return r->IsDone(); });
  // Some rows ask for one more frame between the end of the transfer and the steps below, which
  // delays hiding the popup as well as the callback.
  if (op.extraFrame) co_await platform::NextFrame();
  // Hiding comes before the result is looked at, so the popup also goes away when the transfer
  // failed. Showing and hiding are separate flags of the row: one that shows the popup without
  // hiding it leaves that to its caller.
  if (op.hidesPopup) UIManager::Instance().HideLoading();
  // Just a connection error ends the operation here. With any other result the received text goes
  // on to the callback, which has to judge the answer by its content.
  if (request->GetResult() == WebRequest::Result::ConnectionError) {
    Debug::Log(request->Error());
    UIManager::Instance().ShowInternetPop(request->Error());
    co_return;
  }
  // Copied out first: the callback may start other operations or destroy screens.
  const std::string body = request->Text();
  // A row that does not log its body leaves just the prefix in the log, which still marks that the
  // answer came.
  Debug::Log(op.logsBody ? op.answerPrefix + body : std::string(op.answerPrefix));
  // An operation may be started without a callback; its answer is then logged and dropped.
  if (message) message(body);
}

// ---- the operations -----------------------------------------------------------------------------
//
// Each entry method hands its arguments, in order, to the operation's waiting routine, which
// runs the operation's row.

void APIManager::OnLoginClick(std::string email, std::string password, TextCallback message) {
  // The values go in the order of the parameters, here the address first and the password second.
  // They carry no names, so their position is all that tells them apart later.
  Invoke(OperationId::Login, {std::move(email), std::move(password)}, std::move(message));
}

void APIManager::OnRegisterButtonClick(std::string firstname, std::string lastname, std::string birthdate,
                                       std::string gender, std::string mobilenumber, std::string emailaddress,
                                       std::string password, std::vector<std::uint8_t> profilephoto,
                                       std::string address, std::string professnion, std::string relationship,
                                       TextCallback message) {
  // Eleven values, with the photo's bytes in eighth place among texts. The password stands just
  // before them, in seventh.
  Invoke(OperationId::Register,
         {std::move(firstname), std::move(lastname), std::move(birthdate), std::move(gender), std::move(mobilenumber),
          std::move(emailaddress), std::move(password), std::move(profilephoto), std::move(address),
          std::move(professnion), std::move(relationship)},
         std::move(message));
}

void APIManager::OnEditProfileClick(std::string ID, std::string firstname, std::string lastname, std::string birthdate,
                                    std::string gender, std::string mobilenumber, std::string emailaddress,
                                    std::vector<std::uint8_t> profilephoto, std::string address,
                                    std::string professnion, std::string relationship, TextCallback message) {
  // Also eleven values with the photo in eighth place: the user id added at the front makes up for
  // the password, which is not part of an edit. Fields before the photo thus sit one place later
  // than in a registration, the first name second instead of first.
  Invoke(OperationId::EditProfile,
         {std::move(ID), std::move(firstname), std::move(lastname), std::move(birthdate), std::move(gender),
          std::move(mobilenumber), std::move(emailaddress), std::move(profilephoto), std::move(address),
          std::move(professnion), std::move(relationship)},
         std::move(message));
}

void APIManager::OnSearch(std::string UserID, std::string search, TextCallback message) {
  Invoke(OperationId::Search, {std::move(UserID), std::move(search)}, std::move(message));
}

void APIManager::OnChangePasswordClick(std::string UserID, std::string oldPassword, std::string _newpassword,
                                       TextCallback message) {
  // The old password goes before the new one; both are text, so a swap would compile. The
  // comparison with the confirmation is done by the caller, and the confirmation is not sent.
  Invoke(OperationId::ChangePassword, {std::move(UserID), std::move(oldPassword), std::move(_newpassword)},
         std::move(message));
}

void APIManager::OnCheckAvailable(std::string userid, std::string placeid, std::string date, std::string starttime,
                                  std::string endtime, TextCallback message) {
  // These five values are also the first five of OnOrderPlace, in the same order.
  Invoke(OperationId::CheckAvailable,
         {std::move(userid), std::move(placeid), std::move(date), std::move(starttime), std::move(endtime)},
         std::move(message));
}

void APIManager::OnOrderPlace(std::string userid, std::string placeid, std::string date, std::string starttime,
                              std::string endtime, std::string type, TextCallback message) {
  // The type comes sixth, after the five values that OnCheckAvailable sends too.
  Invoke(OperationId::OrderPlace,
         {std::move(userid), std::move(placeid), std::move(date), std::move(starttime), std::move(endtime),
          std::move(type)},
         std::move(message));
}

void APIManager::OnCheckinListInfo(std::string UserID, std::string _Start, std::string _end, TextCallback message) {
  // The bounds are text and are passed on unchecked; the profile screen, for example, sends "0"
  // and "1000".
  Invoke(OperationId::CheckinList, {std::move(UserID), std::move(_Start), std::move(_end)}, std::move(message));
}

void APIManager::OnCheckAround(std::string UserID, std::string latitude, std::string longitude, std::string radius,
                               std::string type, TextCallback message) {
  // Position and radius arrive as text already, so their number format is settled by the caller.
  Invoke(OperationId::CheckAround,
         {std::move(UserID), std::move(latitude), std::move(longitude), std::move(radius), std::move(type)},
         std::move(message));
}

void APIManager::OncalenderClick(std::string userid, std::string month, std::string year, std::string type,
                                 TextCallback message) {
  Invoke(OperationId::Calendar, {std::move(userid), std::move(month), std::move(year), std::move(type)},
         std::move(message));
}

void APIManager::OnCollprogressclick(std::string userid, std::string shortBy, std::string start, std::string end,
                                     TextCallback message) {
  // Takes the same four values in the same order as OnCategoryprogressclick; the operation id
  // alone decides which progress is asked for.
  Invoke(OperationId::CollectibleProgress, {std::move(userid), std::move(shortBy), std::move(start), std::move(end)},
         std::move(message));
}

void APIManager::OnCategoryprogressclick(std::string userid, std::string shortBy, std::string start, std::string end,
                                         TextCallback message) {
  Invoke(OperationId::CategoryProgress, {std::move(userid), std::move(shortBy), std::move(start), std::move(end)},
         std::move(message));
}

void APIManager::OnForgetPasswordclick(std::string emailaddress, TextCallback message) {
  Invoke(OperationId::ForgotPassword, {std::move(emailaddress)}, std::move(message));
}

void APIManager::OnGoolePlaceAdded(std::string userid, std::string Placename, std::string latitude,
                                   std::string longitude, TextCallback message) {
  // The place's name stands between the user id and the position, with the latitude before the
  // longitude.
  Invoke(OperationId::GooglePlaceAdded,
         {std::move(userid), std::move(Placename), std::move(latitude), std::move(longitude)}, std::move(message));
}

void APIManager::OnCheckin(std::string QRCode, std::string userID, std::string PlaceID, std::string googleplaceid,
                           std::string latitude, std::string longitude, std::string radius, std::string current_date,
                           std::string current_time, TextCallback message) {
  // Here the scanned code comes first and the user id second, while the other operations that send
  // a user id put it first. The nine values are all text, so nothing but this order keeps them
  // apart.
  Invoke(OperationId::Checkin,
         {std::move(QRCode), std::move(userID), std::move(PlaceID), std::move(googleplaceid), std::move(latitude),
          std::move(longitude), std::move(radius), std::move(current_date), std::move(current_time)},
         std::move(message));
}

// ---- the waiting routines -------------------------------------------------------------------------

Routine APIManager::LoadLoginInfromation(ArgumentValues values, TextCallback message) {
  // This and the routines below differ just in the id they pass to Send. The id must be the one
  // whose case in WaitingRoutine leads here, or the values would be sent with another operation's
  // row.
  return Send(OperationId::Login, std::move(values), std::move(message));
}
Routine APIManager::LoadRegisterInformation(ArgumentValues values, TextCallback message) {
  return Send(OperationId::Register, std::move(values), std::move(message));
}
Routine APIManager::LoadUpdateProfile(ArgumentValues values, TextCallback message) {
  return Send(OperationId::EditProfile, std::move(values), std::move(message));
}
Routine APIManager::LoadSearchingResult(ArgumentValues values, TextCallback message) {
  return Send(OperationId::Search, std::move(values), std::move(message));
}
Routine APIManager::LoadChangepasswordResponse(ArgumentValues values, TextCallback message) {
  return Send(OperationId::ChangePassword, std::move(values), std::move(message));
}
Routine APIManager::LoadCheckAvailabilty(ArgumentValues values, TextCallback message) {
  return Send(OperationId::CheckAvailable, std::move(values), std::move(message));
}
Routine APIManager::LoadOrderplace(ArgumentValues values, TextCallback message) {
  return Send(OperationId::OrderPlace, std::move(values), std::move(message));
}
Routine APIManager::LoadCheckInInformation(ArgumentValues values, TextCallback message) {
  // The values are handed on by move through each of these steps, so none of the routines may read
  // them after the call to Send.
  return Send(OperationId::CheckinList, std::move(values), std::move(message));
}
Routine APIManager::LoadCollectablesResult(ArgumentValues values, TextCallback message) {
  return Send(OperationId::CheckAround, std::move(values), std::move(message));
}
Routine APIManager::LoadCalenderInformation(ArgumentValues values, TextCallback message) {
  return Send(OperationId::Calendar, std::move(values), std::move(message));
}
Routine APIManager::LoadOnCollProgress(ArgumentValues values, TextCallback message) {
  return Send(OperationId::CollectibleProgress, std::move(values), std::move(message));
}
Routine APIManager::LoadOnCatProgress(ArgumentValues values, TextCallback message) {
  return Send(OperationId::CategoryProgress, std::move(values), std::move(message));
}
Routine APIManager::LoadForgetPass(ArgumentValues values, TextCallback message) {
  return Send(OperationId::ForgotPassword, std::move(values), std::move(message));
}
Routine APIManager::LoadOnGooglePlaceAdded(ArgumentValues values, TextCallback message) {
  return Send(OperationId::GooglePlaceAdded, std::move(values), std::move(message));
}
Routine APIManager::LoadOnCheckin(ArgumentValues values, TextCallback message) {
  // What comes back is the coroutine made by Post; it gets its turns from the StartCoroutine call
  // in Invoke, so calling this routine without starting its result is not enough to complete a
  // check-in.
  return Send(OperationId::Checkin, std::move(values), std::move(message));
}

}  // namespace app
