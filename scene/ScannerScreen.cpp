#include "scene/ScannerScreen.h"

#include "app/checkin/ContinuousDemo.h"

namespace scene {

GameObject* BuildScannerScreen(Engine& e, Transform* screens) {
  GameObject* screen = MakeNode(e, screens, names::screen::kScanner);
  screen->SetActive(false);
  Transform* s = &screen->transform();
  auto* demo = screen->AddComponent<app::ContinuousDemo>();
  OnClick(MakeButton(e, s, "Back", "Back"), demo, [](app::ContinuousDemo& d) { d.ClickBack(); });
  demo->Image = MakeImage(e, s, "CameraPicture");
  demo->CameraMessage = MakeText(e, s, "CameraMessage", "");
  demo->TextHeader = MakeText(e, s, "Codes", "");
  return screen;
}

}  // namespace scene
