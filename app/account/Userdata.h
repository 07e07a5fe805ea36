#pragma once
// The profile screen: refreshes the user by a silent re-login each time it is shown, shows
// the name, picture and totals, fills the edit form, counts the check-ins, and sends the
// profile edit and the password change.
#include <string>

#include "app/account/Singleton.h"
#include "app/backend/Fulluserdata.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

namespace app {

class Userdata : public Singleton<Userdata> {
 public:
  using Text = platform::Weak<platform::ui::Text>;
  using Input = platform::Weak<platform::ui::InputField>;
  using Picture = platform::Weak<platform::ui::Image>;
  using Choice = platform::Weak<platform::ui::Dropdown>;

  Fulluserdata _loginresponse;  // the user shown, as the shell held it at the last refresh

  Text _Username, _Fullname, _name, _usercoin, _totalcoins, _totalcheckin, _total_category, _checkInTotalCategory,
      _used_category, _total_collectable, _used_collectable;
  Picture _profilephoto, _ProfileScreenImage, _EditProfileImage;
  Input _newname, _newsurname, _emailaddress, mobilenumber, address, profession;
  Text _newbirthdate;
  Choice _gender, _relationship;
  Input _Oldpassword, _newPassword, _confirmPassword;
  Text _testId, _testPassword;

  void OnReloadProfile();
  void SetLoginResponse();
  void CheckInResponse(const std::string& message);
  void LoadImages(const std::string& ImageUrl);
  void EditProfileClick();
  void EditProfileMessage(const std::string& message);
  void ChangePasswordClick();
  void ChangePasswordResponse(const std::string& message);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Refresh();
  platform::Routine WaitForUser();
};

}  // namespace app
