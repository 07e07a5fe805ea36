/*
 * Owns a scanner from enable to disable; each update drives it first, then reports one error per
 * enable and hands a changed texture to the image.
 */
#include "platform/scanner/CameraPicture.h"

#include "platform/engine/Debug.h"

namespace platform::scanner {

void CameraPicture::OnEnable() {
  camera_ = std::make_unique<BarcodeScanner>();
  camera_->StartCamera();
  errorShown_ = false;
}

void CameraPicture::OnDisable() {
  camera_.reset();
  shown_.reset();
}

void CameraPicture::Update() {
  if (!camera_) return;
  camera_->Update();
  if (!camera_->CameraError().empty() && !errorShown_) {
    errorShown_ = true;
    Debug::LogError("camera: " + camera_->CameraError());
    if (auto* label = message.Get()) label->text = camera_->CameraError();
  }
  TexturePtr texture = camera_->CameraTexture();
  auto* image = picture.Get();
  // Without an image shown_ stays as it was, so an image set later still gets the current texture.
  if (!image || !texture || texture == shown_) return;
  shown_ = texture;
  image->sprite = Sprite::Whole(texture);
}

}  // namespace platform::scanner
