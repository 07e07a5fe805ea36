#pragma once
// The names by which the app and its scene find each other: popups, UI game events, tags and
// screens. Controllers address things by them and the scene builds under them, so each text
// is typed once, here; platform/ never sees them.
#include <string>

#include "platform/engine/Camera.h"

namespace app::names {

// The canvas and its two sections: the screens and the popups over them.
inline constexpr const char* kCanvas = "Canvas";
inline constexpr const char* kScreens = "Screens";
inline constexpr const char* kPopups = "Popups";

// Named popups (platform::nav::Popup::Find).
namespace popup {
inline constexpr const char* kInternet = "InternetPopup";  // the app's message box
inline constexpr const char* kLoading = "LoadingPopup";
inline constexpr const char* kHelp = "HelpPopup";
inline constexpr const char* kEditProfile = "EditProfilePopup";
inline constexpr const char* kCheckIn = "CheckInPopup";
inline constexpr const char* kWillnot = "WillnotPopup";
inline constexpr const char* kRewardQR = "RewardQRPopup";
inline constexpr const char* kRewardAR = "RewardARPopup";
inline constexpr const char* kCantSeeReward = "CantSeeRewardPopup";
inline constexpr const char* kTermUse = "TermUse";
inline constexpr const char* kDialogue = "Dialogue";
inline constexpr const char* kBirthdate = "BirthdatePopup";
inline constexpr const char* kTraffic = "TrafficPopup";  // busy levels around a chosen slot
// The pictures folder offered for a photo where the desktop has no file chooser.
inline constexpr const char* kPhotoPicker = "PhotoPickerPopup";
}  // namespace popup

// UI game events (platform::nav::Navigation::Send).
namespace event {
inline constexpr const char* kNoRemember = "NoRemember";
// The automatic login at start did not log the user in: the login form takes over.
inline constexpr const char* kAutoLoginFailed = "AutoLoginFailed";
inline constexpr const char* kLoginSuccess = "LoginSuccess";
inline constexpr const char* kOpenRegister = "OpenRegister";
inline constexpr const char* kRegisterTwo = "RegisterTwo";
inline constexpr const char* kRegisterThree = "RegisterThree";
inline constexpr const char* kOpenProfile = "OpenProfile";
inline constexpr const char* kCloseProfile = "CloseProfile";
inline constexpr const char* kLocationAR = "LocationAR";
inline constexpr const char* kCloseLocationAR = "CloseLocationAR";  // back from the camera view
inline constexpr const char* kScanQR = "ScanQR";
inline constexpr const char* kCloseScanner = "CloseScanner";  // back from the QR scanner
inline constexpr const char* kOpenCalendar = "OpenCalendar";
inline constexpr const char* kCloseCalendar = "CloseCalendar";
inline constexpr const char* kOpenHistory = "OpenHistory";
inline constexpr const char* kCloseHistory = "CloseHistory";
inline constexpr const char* kOpenCategoryProgress = "OpenCategoryProgress";
inline constexpr const char* kCloseCategoryProgress = "CloseCategoryProgress";
inline constexpr const char* kOpenCollectibleProgress = "OpenCollectibleProgress";
inline constexpr const char* kCloseCollectibleProgress = "CloseCollectibleProgress";
inline constexpr const char* kCategoryClick = "CategoryClick";  // a search result chosen: book a slot
inline constexpr const char* kTimeSet = "TimeSet";              // a slot was ordered
inline constexpr const char* kCloseBooking = "CloseBooking";
}  // namespace event

// Scene tags.
namespace tag {
// The engine's own: Camera::main() answers the camera the scene tags with it.
inline constexpr const char* kMainCamera = platform::Camera::kMainCameraTag;
inline constexpr const char* kPlaceMarker = "PlaceMarker";  // every marker a spawner places
}  // namespace tag

// Scenes the engine loads by name.
namespace scene {
inline constexpr const char* kBoot = "Boot";  // the app's start scene
}  // namespace scene

// Screens under the canvas's "Screens".
namespace screen {
inline constexpr const char* kSplash = "Splash";
inline constexpr const char* kLogin = "Login";
inline constexpr const char* kRegister1 = "Register1";
inline constexpr const char* kRegister2 = "Register2";
inline constexpr const char* kRegister3 = "Register3";
inline constexpr const char* kMap = "Map";
inline constexpr const char* kProfile = "Profile";
inline constexpr const char* kCalendar = "Calendar";
inline constexpr const char* kHistory = "History";
inline constexpr const char* kCategoryProgress = "CategoryProgress";
inline constexpr const char* kCollectibleProgress = "CollectibleProgress";
inline constexpr const char* kBooking = "Booking";
inline constexpr const char* kScanner = "Scanner";
inline constexpr const char* kCameraView = "CameraView";  // the collectibles around the user
// Hidden notes beside the screens: what the client last sent at a registration, and the
// size of the photo the picker read. For debugging, never shown.
inline constexpr const char* kRegisterSummary = "RegisterSummary";
inline constexpr const char* kPhotoBytes = "PhotoBytes";
}  // namespace screen

// A screen's path from the scene's root ("Canvas/Screens/Login"), for finding it and, with
// "/" and their names, what is on it.
inline std::string ScreensPath() { return std::string(kCanvas) + "/" + kScreens; }
inline std::string ScreenPath(const char* screen) { return ScreensPath() + "/" + screen; }
// A popup's path from the scene's root, likewise.
inline std::string PopupsPath() { return std::string(kCanvas) + "/" + kPopups; }
inline std::string PopupPath(const char* popup) { return PopupsPath() + "/" + popup; }

// The login form's fields and controls on its screen.
namespace login {
inline constexpr const char* kEmail = "Email";
inline constexpr const char* kPassword = "Password";
inline constexpr const char* kRemember = "Remember";  // keep the login for the next start
inline constexpr const char* kLoginButton = "LoginButton";
}  // namespace login

// Objects the builders and the controllers find by name.
namespace object {
inline constexpr const char* kWorld = "World";             // the root of the 3D scene
inline constexpr const char* kMainCamera = "Main Camera";  // the map's camera, under the world
inline constexpr const char* kMainCameraPath = "World/Main Camera";
inline constexpr const char* kMap = "Map";                    // the map screen's map, under the world
inline constexpr const char* kUserMarker = "UserMarker";      // the user's dot on that map
inline constexpr const char* kSecondCamera = "SecondCamera";  // the camera of the second map
inline constexpr const char* kSecondMap = "SecondMap";
inline constexpr const char* kBottomDrawer = "BottomDrawer";                      // the map screen's drawer of buttons
inline constexpr const char* kMapDrawerPath = "Canvas/Screens/Map/BottomDrawer";  // for finding its buttons
}  // namespace object

// An object's path under the world ("World/Map").
inline std::string WorldPath(const char* object) { return std::string(object::kWorld) + "/" + object; }

}  // namespace app::names
