#pragma once
// The three registration steps behind the shell: the year list of the birth date, each
// step's checks, the registration with the picked photo, and its answer. It works on the
// form controls that the scene sets on UIManager, which owns it and forwards the methods
// the scene binds to it.
#include <string>

namespace app {

class UIManager;

class RegistrationForm {
 public:
  explicit RegistrationForm(UIManager& shell) : shell_(shell) {}
  RegistrationForm(const RegistrationForm&) = delete;
  RegistrationForm& operator=(const RegistrationForm&) = delete;

  // This year and the 150 before it, newest first, after the scene's own entries.
  void FillYears();
  void StepOne();
  void StepTwo();
  void StepThree();
  void TakeAnswer(const std::string& message);

 private:
  UIManager& shell_;  // the owner; this form is its member and lives exactly as long
};

}  // namespace app
