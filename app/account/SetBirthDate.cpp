/*
 * Lets the user choose a birth date from three lists in a popup. Each time it is enabled it
 * rebuilds the year list and presets the lists from the date in Userdata, split at '-' into day,
 * month and year. YesClik joins the choice in the same order into the edit form's label, and both
 * buttons hide the popup.
 */
#include "app/account/SetBirthDate.h"

#include "app/SceneNames.h"
#include "app/account/Userdata.h"
#include "app/map/Mapmanager.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/NumberText.h"
#include "platform/ui/ControlValues.h"

namespace app {

namespace {
using platform::ui::SelectedTextOf;
// A missing part, or one that matches no entry, leaves the first entry chosen.
void Preset(platform::ui::Dropdown* d, const std::vector<std::string>& parts, std::size_t index) {
  if (d) d->SelectByText(index < parts.size() ? parts[index] : std::string());
}
}  // namespace

void SetBirthDate::OnEnable() {
  if (auto* years = _Year.Get()) {
    // The years are added once, however often the popup opens.
    if (sceneYearEntries_ < 0) sceneYearEntries_ = static_cast<int>(years->options.size());
    // Cuts off the years of the previous opening: with one scene entry, 152 options shrink back to
    // 1 before the 151 years are added again.
    years->options.resize(static_cast<std::size_t>(sceneYearEntries_));
    const int now = gameObject().engine().clock().LocalNow().year;
    std::vector<std::string> texts;
    for (int y = now; y >= now - 150; --y) texts.push_back(platform::IntText(y));
    years->AddOptions(texts);
  }
  // Comes after the years are added, because a year can only be matched against entries already in
  // the list.
  const auto parts = platform::SplitText(Userdata::Instance()._loginresponse._data.birthdate, '-');
  Preset(_Date.Get(), parts, 0);
  Preset(_Month.Get(), parts, 1);
  Preset(_Year.Get(), parts, 2);
  platform::Debug::Log("year" + (parts.size() > 2 ? parts[2] : std::string()));
}

void SetBirthDate::YesClik() {
  // Only the label takes the choice; the stored date stays, so reopening the popup presets that
  // one again.
  if (auto* label = Userdata::Instance()._newbirthdate.Get())
    label->text = SelectedTextOf(_Date) + "-" + SelectedTextOf(_Month) + "-" + SelectedTextOf(_Year);
  Hide();
}

void SetBirthDate::Noclick() { Hide(); }

void SetBirthDate::Hide() {
  if (auto* p = platform::nav::Popup::Find(Mapmanager::Instance().BirthPopup, names::popup::kBirthdate)) p->Hide();
}

}  // namespace app
