#include "app/account/UIManager.h"

#include "platform/device/Device.h"
#include "platform/engine/Debug.h"

namespace app {

using platform::nav::Popup;

void UIManager::Start() {
  // Ordered as the device starts the shell: screen first, then the popups.
  KeepScreenAwake();
  FetchPopups();
}

void UIManager::KeepScreenAwake() {
  platform::device::Device::Current().screen.SetSleepTimeout(platform::device::ScreenSettings::kNeverSleep);
}

void UIManager::FetchPopups() {
  InternetPopup = Popup::Find("InternetPopup");
  LoadingPopup = Popup::Find("LoadingPopup");
  HelpPopup = Popup::Find("HelpPopup");
  EditPopup = Popup::Find("EditProfilePopup");
  CheckInPopup = Popup::Find("CheckInPopup");
  WillnotPopup = Popup::Find("WillnotPopup");
  RewardQRPopup = Popup::Find("RewardQRPopup");
  RewardARPopup = Popup::Find("RewardARPopup");
  CantSeeRewardPopup = Popup::Find("CantSeeRewardPopup");
  TermConditionPopup = Popup::Find("TermUse");
}

void UIManager::ShowPopup(const platform::Weak<Popup>& popup, const char* name) {
  if (Popup* p = popup.Get()) {
    p->Show();
  } else {
    platform::Debug::LogError(std::string("Popup not in the scene: ") + name);
  }
}

void UIManager::ShowInternetPop(const std::string& message) {
  // Called by requests that may finish before Start fetched the popups.
  if (!InternetPopup) InternetPopup = Popup::Find("InternetPopup");
  if (Popup* p = InternetPopup.Get()) {
    p->SetLabels({message});
    p->Show();
  } else {
    platform::Debug::LogError("Popup not in the scene: InternetPopup; message: " + message);
  }
}

void UIManager::ShowLoading() {
  if (!LoadingPopup) LoadingPopup = Popup::Find("LoadingPopup");
  if (Popup* p = LoadingPopup.Get()) p->Show();
}

void UIManager::HideLoading() {
  if (!LoadingPopup) LoadingPopup = Popup::Find("LoadingPopup");
  if (Popup* p = LoadingPopup.Get()) p->Hide();
}

void UIManager::ShowHelpPopUp() { ShowPopup(HelpPopup, "HelpPopup"); }
void UIManager::ShowEditProfilePopup() { ShowPopup(EditPopup, "EditProfilePopup"); }
void UIManager::ShowCheckInPopup() { ShowPopup(CheckInPopup, "CheckInPopup"); }
void UIManager::ShowWillnotPopup() { ShowPopup(WillnotPopup, "WillnotPopup"); }
void UIManager::ShowRewardQRPopup() { ShowPopup(RewardQRPopup, "RewardQRPopup"); }
void UIManager::ShowRewardARPopup() { ShowPopup(RewardARPopup, "RewardARPopup"); }
void UIManager::ShowCantSeeRewardPopup() { ShowPopup(CantSeeRewardPopup, "CantSeeRewardPopup"); }
void UIManager::ShowTermAndConditionPopup() { ShowPopup(TermConditionPopup, "TermUse"); }

void UIManager::Setforgetpassword(bool active) {
  if (platform::GameObject* panel = _forgetpassword.Get()) panel->SetActive(active);
}

}  // namespace app
