#pragma once
// The birth-date popup of the profile edit: day, month and year lists preset from the stored
// birth date, whose choice goes back into the edit form as one text.
#include "platform/engine/Component.h"
#include "platform/ui/Dropdown.h"

namespace app {

class SetBirthDate : public platform::Component {
 public:
  platform::Weak<platform::ui::Dropdown> _Date, _Month, _Year;

  void YesClik();
  void Noclick();

 protected:
  void OnEnable() override;

 private:
  void Hide();
  int sceneYearEntries_ = -1;  // entries the scene gave the year list, before the years
};

}  // namespace app
