/*
 * Runs a cycle of scanning, reading and pausing, driven by Update. Start opens the camera, the
 * ready event sets RestartTime, and Update begins a scan once that time has passed; a read stops
 * the scanner, sends the check-in and sets RestartTime anew. The scanner's callbacks hold the
 * component weakly, and the scanner pointer doubles as the running flag: once Back empties it, the
 * per-frame work does nothing.
 */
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

void ContinuousDemo::Start() {
  scanner = std::make_unique<platform::scanner::BarcodeScanner>();
  scanner->StartCamera();
  if (!scanner->CameraError().empty()) {
    // No camera is no reason to fail: the screen says why it stays dark, and the back control
    // still works.
    Debug::LogError("camera: " + scanner->CameraError());
    if (auto* label = CameraMessage.Get()) label->text = scanner->CameraError();
  }
  platform::Weak<ContinuousDemo> self(this);
  ready_ = scanner->OnReady().Connect([self] {
    if (ContinuousDemo* demo = self.Get()) demo->OnReady();
  });
}

void ContinuousDemo::OnReady() {
  if (!scanner) return;
  if (auto* picture = Image.Get()) {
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
    // Tested before the new line is added, so the text can run past 250 by one entry; the next
    // read then starts it afresh.
    if (header->text.size() > kHeaderLimit) header->text.clear();
    header->text += "Found: " + type + " / " + text + "\n";
  }
  SendCheckIn(CheckInPlace::ByQRCode(CleanCode(text)), UIManager::Instance().UserHistoryData._data.id,
              {_latlong.latitude, _latlong.longitude}, gameObject().engine().clock().LocalNow(), TimeLine::Silent,
              BindText(this, &ContinuousDemo::OnCheckInResponse));
  // Update leaves RestartTime at 0 after starting a scan, so the sum is then simply the present
  // time plus the pause: a read at 20 seconds gives 28.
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

void ContinuousDemo::ClickBack() { StartCoroutine(Back(), "ClickBack"); }

// The order matters: the picture references are dropped and the ready event disconnected before
// the scanner goes, so by then this component neither refers to its texture nor listens to it.
// Update finds no scanner during the short wait.
platform::Routine ContinuousDemo::Back() {
  Image = {};
  shownTexture_.reset();
  ready_.Disconnect();
  scanner.reset();
  co_await platform::WaitForSeconds(0.1);
  gameObject().engine().LoadScene(names::scene::kBoot);
}

}  // namespace app
