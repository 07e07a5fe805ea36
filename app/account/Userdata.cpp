/*
 * Shows the logged-in user on the profile screen and sends changes to the profile and the
 * password. When the screen is enabled it waits, if need be, for a user, copies the shell's record
 * into _loginresponse and asks the shell for a silent re-login. SetLoginResponse copies the record
 * again and fills the controls, so it belongs after the shell's record has been renewed. Requests
 * go out through APIManager, and their answers come back as text to methods of this class. The
 * copy also supplies the user id for those requests, so it must be filled before one is sent.
 */
#include "app/account/Userdata.h"

#include "app/account/GalaryManager.h"
#include "app/account/UIManager.h"
#include "app/backend/APIManager.h"
#include "app/backend/DecodeAnswer.h"
#include "app/backend/PictureLoader.h"
#include "app/map/Mapmanager.h"
#include "platform/engine/Debug.h"
#include "platform/ui/ControlValues.h"

namespace app {

using platform::Debug;

namespace {
using platform::ui::SelectedTextOf;
using platform::ui::TextOf;

// These helpers skip a control that is unset or destroyed, which lets SetLoginResponse fill
// whatever is there without a check on each line.
void SetText(const Userdata::Text& label, const std::string& text) {
  if (auto* t = label.Get()) t->text = text;
}
void SetInput(const Userdata::Input& field, const std::string& text) {
  if (auto* f = field.Get()) f->SetText(text);
}
// The stored value is matched with the text of the entries, not with an index, so the list's
// wording has to agree with what the backend stores.
void SelectText(const Userdata::Choice& choice, const std::string& text) {
  if (auto* d = choice.Get()) d->SelectByText(text);
}
}  // namespace

void Userdata::OnEnable() {
  // Shown before anyone logged in (no credentials to re-login with): wait for a user.
  if (UIManager::Instance().HasUser()) {
    Refresh();
  } else {
    // The name is what OnDisable stops the routine by, so the two strings must stay the same.
    StartCoroutine(WaitForUser(), "WaitForUser");
  }
}

// A screen hidden before the login thus does not refresh while it is hidden, and the next OnEnable
// begins a wait of its own.
void Userdata::OnDisable() { StopCoroutine("WaitForUser"); }

platform::Routine Userdata::WaitForUser() {
  // The shell is looked up anew at each check, so no reference to it is held while the routine is
  // suspended.
  co_await platform::WaitUntil([] { return UIManager::Instance().HasUser(); });
  Refresh();
}

void Userdata::Refresh() {
  Debug::Log("set...................................");
  // This is a copy: later changes to the shell's record reach this screen through the next copy,
  // here or in SetLoginResponse.
  _loginresponse = UIManager::Instance().UserHistoryData;
  OnReloadProfile();
}

void Userdata::OnReloadProfile() {
  UIManager& ui = UIManager::Instance();
  SetText(_testId, ui.ReloadLoginID);
  // Shows one asterisk per character instead of the password, so six characters appear as ******.
  SetText(_testPassword, std::string(ui.ReloadPassword.size(), '*'));
  ui.ReloadProfile();
}

void Userdata::SetLoginResponse() {
  // Taken again because the copy made by Refresh dates from before the re-login.
  _loginresponse = UIManager::Instance().UserHistoryData;
  const Datum& user = _loginresponse._data;
  // With the first name Ann and the surname Lee, _Username and _Fullname read "Ann Lee", while
  // _name further down reads "Hi, Ann".
  SetText(_Username, user.firstname + " " + user.surname);
  SetInput(_newname, user.firstname);
  SetInput(_newsurname, user.surname);
  SetText(_newbirthdate, user.birthdate);
  SetInput(_emailaddress, user.email);
  SelectText(_gender, user.gender);
  SelectText(_relationship, user.relationship_status);
  SetInput(mobilenumber, user.phone_number);
  SetInput(address, user.address);
  SetInput(profession, user.profession);
  // An empty picture address starts no load, and the three images keep what they show.
  if (!user.profile_photo.empty()) LoadImages(user.profile_photo);
  SetText(_name, "Hi, " + user.firstname);
  SetText(_Fullname, user.firstname + " " + user.surname);
  SetText(_usercoin, std::to_string(_loginresponse.total_rewardpoint));
  SetText(_totalcoins, std::to_string(_loginresponse.total_rewardpoint));
  SetText(_total_category, std::to_string(_loginresponse.total_category));
  SetText(_checkInTotalCategory, std::to_string(_loginresponse.total_category));
  SetText(_total_collectable, std::to_string(_loginresponse.total_collectable));
  SetText(_used_category, std::to_string(_loginresponse.used_category));
  SetText(_used_collectable, std::to_string(_loginresponse.used_collectable));
  // The list is requested with the bounds "0" and "1000", and CheckInResponse uses nothing of it
  // but the number of entries.
  APIManager::Instance().OnCheckinListInfo(user.id, "0", "1000", BindText(this, &Userdata::CheckInResponse));
}

void Userdata::CheckInResponse(const std::string& message) {
  auto decoded = DecodeAccepted<CheckInListResponse>(message, "check-in list response");
  // With an answer that is not decoded, or a status other than "1", the label keeps its earlier
  // text.
  if (decoded && decoded->status_code == "1") SetText(_totalcheckin, std::to_string(decoded->map_data.size()));
}

void Userdata::LoadImages(const std::string& ImageUrl) {
  Debug::Log("url before" + ImageUrl);
  const std::string url = WithoutBackslashes(ImageUrl);
  Debug::Log("url after" + url);
  // The picture arrives later, when this screen may be gone. The callback therefore holds a weak
  // reference and gives up when it yields null.
  platform::Weak<Userdata> self(this);
  StartCoroutine(
      LoadPicture({url,
                   [self](platform::SpritePtr sprite) {
                     Userdata* u = self.Get();
                     if (!u) return;
                     // One loaded sprite serves all three images, so the picture is fetched once.
                     for (const auto* target : {&u->_profilephoto, &u->_EditProfileImage, &u->_ProfileScreenImage})
                       if (auto* image = target->Get()) {
                         image->sprite = sprite;
                         image->color = platform::Color::White();  // the picture as it is
                       }
                   },
                   false, false}),
      "LoadImages");
}

void Userdata::EditProfileClick() {
  Debug::Log("newsurname" + TextOf(_newsurname));
  // Nearly all arguments are text, so the compiler would not notice two of them swapped: the order
  // must follow the parameters of OnEditProfileClick, with the phone number before the e-mail
  // address. The birth date is read from a label and is sent empty when that label is missing.
  APIManager::Instance().OnEditProfileClick(
      _loginresponse._data.id, TextOf(_newname), TextOf(_newsurname), _newbirthdate ? _newbirthdate->text : "",
      SelectedTextOf(_gender), TextOf(mobilenumber), TextOf(_emailaddress), GalaryManager::Instance()._bytes,
      TextOf(address), TextOf(profession), SelectedTextOf(_relationship),
      BindText(this, &Userdata::EditProfileMessage));
}

void Userdata::EditProfileMessage(const std::string& message) {
  auto decoded = DecodeAnswer<UpdateProfileResponse>(message, "profile update response");
  if (!decoded) return;
  // The status decides just the log entry; the backend's message is shown for success and failure
  // alike.
  if (decoded->status_code != "0") Debug::Log("Profile Updated");
  Mapmanager::Instance().ShowDialoguePopup(decoded->message);
}

void Userdata::ChangePasswordClick() {
  const std::string oldPassword = TextOf(_Oldpassword);
  const std::string newPassword = TextOf(_newPassword);
  const std::string confirmation = TextOf(_confirmPassword);
  // One empty field ends the click without a message or a request. The comparison below therefore
  // never sees two empty passwords as a match.
  if (oldPassword.empty() || newPassword.empty() || confirmation.empty()) return;
  if (newPassword != confirmation) {
    Mapmanager::Instance().ShowDialoguePopup("Password mismatch");
    return;
  }
  APIManager::Instance().OnChangePasswordClick(_loginresponse._data.id, oldPassword, newPassword,
                                               BindText(this, &Userdata::ChangePasswordResponse));
}

void Userdata::ChangePasswordResponse(const std::string& message) {
  auto decoded = DecodeAnswer<ChnagePassResponse>(message, "password change response");
  if (!decoded) return;
  // Status "0" is taken as a refusal: its message is shown and the login keeps the old password.
  // Any other status counts as accepted.
  if (decoded->status_code == "0") {
    Mapmanager::Instance().ShowDialoguePopup(decoded->message);
    return;
  }
  UIManager::Instance().PasswordChanged(TextOf(_newPassword));
  UIManager::Instance().ShowInternetPop(decoded->message);
  Debug::Log("Profile Updated");
}

}  // namespace app
