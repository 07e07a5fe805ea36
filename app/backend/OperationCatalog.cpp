#include "app/backend/OperationCatalog.h"

#include <fstream>
#include <iterator>

namespace app {

const std::vector<OperationSignature>& OperationSignatures() {
  static const std::vector<OperationSignature> kSignatures = {
      {"OnLoginClick", {"email", "password"}},
      {"OnRegisterButtonClick",
       {"firstname", "lastname", "birthdate", "gender", "mobilenumber", "emailaddress", "password", "profilephoto",
        "address", "professnion", "relationship"}},
      {"OnEditProfileClick",
       {"ID", "firstname", "lastname", "birthdate", "gender", "mobilenumber", "emailaddress", "profilephoto",
        "address", "professnion", "relationship"}},
      {"OnSearch", {"UserID", "search"}},
      {"OnChangePasswordClick", {"UserID", "oldPassword", "_newpassword"}},
      {"OnCheckAvailable", {"userid", "placeid", "date", "starttime", "endtime"}},
      {"OnOrderPlace", {"userid", "placeid", "date", "starttime", "endtime", "type"}},
      {"OnCheckinListInfo", {"UserID", "_Start", "_end"}},
      {"OnCheckAround", {"UserID", "latitude", "longitude", "radius", "type"}},
      {"OncalenderClick", {"userid", "month", "year", "type"}},
      {"OnCollprogressclick", {"userid", "shortBy", "start", "end"}},
      {"OnCategoryprogressclick", {"userid", "shortBy", "start", "end"}},
      {"OnForgetPasswordclick", {"emailaddress"}},
      {"OnGoolePlaceAdded", {"userid", "Placename", "latitude", "longitude"}},
      {"OnCheckin",
       {"QRCode", "userID", "PlaceID", "googleplaceid", "latitude", "longitude", "radius", "current_date",
        "current_time"}},
  };
  return kSignatures;
}

namespace {
// "@path" reads the file; anything else is taken as the bytes of the text itself.
bool ReadBytes(const std::string& arg, std::vector<std::uint8_t>& out, std::string& error) {
  if (arg.empty() || arg[0] != '@') {
    out.assign(arg.begin(), arg.end());
    return true;
  }
  std::ifstream in(arg.substr(1), std::ios::binary);
  if (!in) {
    error = "cannot read " + arg.substr(1);
    return false;
  }
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}
}  // namespace

bool InvokeOperation(APIManager& api, const std::string& entry, const std::vector<std::string>& a,
                     TextCallback cb, std::string& error) {
  const OperationSignature* sig = nullptr;
  for (const auto& s : OperationSignatures())
    if (s.entry == entry) sig = &s;
  if (!sig) {
    error = "unknown operation " + entry;
    return false;
  }
  if (a.size() != sig->arguments.size()) {
    error = entry + " takes " + std::to_string(sig->arguments.size()) + " arguments:";
    for (const auto& n : sig->arguments) error += " " + n;
    return false;
  }
  std::vector<std::uint8_t> photo;
  if (entry == "OnLoginClick") api.OnLoginClick(a[0], a[1], cb);
  else if (entry == "OnRegisterButtonClick") {
    if (!ReadBytes(a[7], photo, error)) return false;
    api.OnRegisterButtonClick(a[0], a[1], a[2], a[3], a[4], a[5], a[6], photo, a[8], a[9], a[10], cb);
  } else if (entry == "OnEditProfileClick") {
    if (!ReadBytes(a[7], photo, error)) return false;
    api.OnEditProfileClick(a[0], a[1], a[2], a[3], a[4], a[5], a[6], photo, a[8], a[9], a[10], cb);
  } else if (entry == "OnSearch") api.OnSearch(a[0], a[1], cb);
  else if (entry == "OnChangePasswordClick") api.OnChangePasswordClick(a[0], a[1], a[2], cb);
  else if (entry == "OnCheckAvailable") api.OnCheckAvailable(a[0], a[1], a[2], a[3], a[4], cb);
  else if (entry == "OnOrderPlace") api.OnOrderPlace(a[0], a[1], a[2], a[3], a[4], a[5], cb);
  else if (entry == "OnCheckinListInfo") api.OnCheckinListInfo(a[0], a[1], a[2], cb);
  else if (entry == "OnCheckAround") api.OnCheckAround(a[0], a[1], a[2], a[3], a[4], cb);
  else if (entry == "OncalenderClick") api.OncalenderClick(a[0], a[1], a[2], a[3], cb);
  else if (entry == "OnCollprogressclick") api.OnCollprogressclick(a[0], a[1], a[2], a[3], cb);
  else if (entry == "OnCategoryprogressclick") api.OnCategoryprogressclick(a[0], a[1], a[2], a[3], cb);
  else if (entry == "OnForgetPasswordclick") api.OnForgetPasswordclick(a[0], cb);
  else if (entry == "OnGoolePlaceAdded") api.OnGoolePlaceAdded(a[0], a[1], a[2], a[3], cb);
  else if (entry == "OnCheckin") api.OnCheckin(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], cb);
  return true;
}

}  // namespace app
