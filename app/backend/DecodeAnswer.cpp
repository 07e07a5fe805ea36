#include "app/backend/DecodeAnswer.h"

#include "app/account/UIManager.h"

namespace app {

void ShowRefusal(const std::string& message, UIManager* shell) {
  (shell ? *shell : UIManager::Instance()).ShowInternetPop(message);
}

}  // namespace app
