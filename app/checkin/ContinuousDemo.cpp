#include "app/checkin/ContinuousDemo.h"

#include <algorithm>
#include <cmath>

#include "app/SceneNames.h"
#include "app/backend/DecodeAnswer.h"
#include "app/backend/ResponseRecords.h"
#include "app/checkin/CheckInCall.h"
#include "platform/device/Device.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/nav/Navigation.h"
#include "platform/ui/RectTransform.h"

namespace app {

using platform::Debug;

namespace {
constexpr double kPauseAfterRead = 8;
constexpr std::size_t kHeaderLimit = 250;
constexpr float kPictureSide = 800;
}  // namespace

// The separators vanish without a replacement, so a/b\c becomes abc.
std::string ContinuousDemo::CleanCode(std::string text) {
  std::erase(text, '\\');
  std::erase(text, '/');
  return text;
}

double ContinuousDemo::Now() { return gameObject().engine().clock().RealtimeSinceStartup(); }

void ContinuousDemo::Awake() {
  auto& screen = platform::device::Device::Current().screen;
  screen.SetAutorotateToPortrait(false);
  screen.SetAutorotateToPortraitUpsideDown(false);
}

// The first time the screen shows, and again each time the user comes back to it after
// leaving it with ClickBack, which released the camera.
void ContinuousDemo::OnEnable() {
  if (!scanner) OpenCamera();
}

void ContinuousDemo::OpenCamera() {
  scanner = std::make_unique<platform::scanner::BarcodeScanner>();
  scanner->StartCamera();
  auto* label = CameraMessage.Get();
  if (label) label->text.clear();
  if (!scanner->CameraError().empty()) {
    // No camera is no reason to fail: the screen says why it stays dark, and the back control
    // still works. The picture's place would be an empty white square: it goes until a camera
    // is ready.
    Debug::LogError("camera: " + scanner->CameraError());
    if (label) label->text = scanner->CameraError();
    if (auto* picture = Image.Get()) picture->gameObject().SetActive(false);
  }
  platform::Weak<ContinuousDemo> self(this);
  ready_ = scanner->OnReady().Connect([self] {
    if (ContinuousDemo* demo = self.Get()) demo->OnReady();
  });
}

void ContinuousDemo::OnReady() {
  if (!scanner) return;
  if (auto* picture = Image.Get()) {
    picture->gameObject().SetActive(true);
    platform::Transform& t = picture->gameObject().transform();
    t.localEulerAngles = scanner->CameraRotationAngles();
    t.localScale = scanner->CameraScale();
    if (auto* rect = picture->gameObject().GetComponent<platform::ui::RectTransform>())
      rect->sizeDelta = {kPictureSide, kPictureSide};
    ShowPicture();
  }
  // 0 means "no start due", so a camera ready at the very first instant still counts as due.
  RestartTime = std::max(Now(), std::nextafter(0.0, 1.0));
}

void ContinuousDemo::ShowPicture() {
  auto* picture = Image.Get();
  platform::TexturePtr texture = scanner ? scanner->CameraTexture() : nullptr;
  // This runs every frame, so a new sprite is made only when the scanner hands out a different
  // texture.
  if (!picture || !texture || texture == shownTexture_) return;
  shownTexture_ = texture;
  picture->sprite = platform::Sprite::Whole(texture);
}

void ContinuousDemo::Update() {
  if (!scanner) return;
  scanner->Update();
  ShowPicture();
  if (scanner && RestartTime != 0 && RestartTime < Now()) {
    StartScanner();
    // Clearing the time makes the start a one-shot: no second scan begins until a read or a ready
    // event sets it again.
    RestartTime = 0;
  }
}

void ContinuousDemo::StartScanner() {
  if (!scanner) return;
  platform::Weak<ContinuousDemo> self(this);
  scanner->Scan([self](const std::string& type, const std::string& text) {
    if (ContinuousDemo* demo = self.Get()) demo->OnRead(type, text);
  });
}

void ContinuousDemo::OnRead(const std::string& type, const std::string& text) {
  _latlong = UIManager::Instance()._latlong;
  if (scanner) scanner->Stop();
  if (auto* header = TextHeader.Get()) {
    if (header->text.size() > kHeaderLimit) header->text.clear();
    header->text += "Found: " + type + " / " + text + "\n";
  }
  SendCheckIn(CheckInPlace::ByQRCode(CleanCode(text)), UIManager::Instance().UserHistoryData._data.id, _latlong,
              gameObject().engine().clock().LocalNow(), TimeLine::Silent,
              BindText(this, &ContinuousDemo::OnCheckInResponse));
  RestartTime += Now() + kPauseAfterRead;
  auto& feedback = platform::device::Device::Current().feedback;
  feedback.PlaySound(Audio);
  feedback.Vibrate();
}

void ContinuousDemo::OnCheckInResponse(const std::string& message) {
  auto decoded = DecodeAnswer<OrderPlaceResponse>(message, "QR check-in response");
  if (!decoded) return;
  UIManager::Instance().ShowInternetPop(decoded->message);
}

// Back to the map screen, logged in as before and with the position the map already has:
// only the camera goes, released here rather than by starting the app's scenes anew.
void ContinuousDemo::ClickBack() {
  ReleaseCamera();
  platform::nav::Navigation::Send(names::event::kCloseScanner);
}

void ContinuousDemo::ReleaseCamera() {
  // The last frame goes with the camera, so that coming back never shows an old picture.
  if (auto* picture = Image.Get()) picture->sprite.reset();
  shownTexture_.reset();
  ready_.Disconnect();
  scanner.reset();
  RestartTime = 0;  // no scan is due without a camera
}

}  // namespace app
